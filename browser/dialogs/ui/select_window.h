// The "Select" window: a prompt over a sorted drop-down list of the
// caller's strings, OK and Cancel. The rules live in
// browser/exports/select_dialog.h.
#pragma once

#include "browser/exports/select_dialog.h"

#include <QDialog>

class QComboBox;
class QLabel;

namespace browser {

class CSelectDlg : public QDialog {
public:
    static constexpr int kPrompt = 1514;
    static constexpr int kList = 1067;

    explicit CSelectDlg(SelectListModel& model, QWidget* parent = nullptr);

    QComboBox* List() const { return list_; }
    QLabel* PromptLabel() const { return prompt_; }
    void accept() override;

private:
    SelectListModel& model_;
    QLabel* prompt_ = nullptr;
    QComboBox* list_ = nullptr;
};

} // namespace browser
