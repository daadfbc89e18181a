// The Part Browser's modeless "Find" window over PartFindModel: a match
// makes the browser select the part whose record holds it.
#pragma once

#include "browser/partbrowser/part_find.h"

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;

namespace browser {

class CPartFindDlg : public QDialog {
public:
    // onFound receives the database offset of a match.
    CPartFindDlg(PartFindModel& model, std::function<void(std::uint32_t)> onFound, QWidget* parent);

    // Shows the window at a record (see PartFindModel::ShowAtLine); with
    // takeNumber the record's part number becomes the search text and is
    // selected. A typed character replaces the search text first.
    void ShowAt(std::uint32_t offset, int line, bool takeNumber, const QString& typed);

    void OnFindFirst();
    void OnFindNext();
    void OnFindPrevious();

private:
    void Found(long offset);

    PartFindModel& model_;
    std::function<void(std::uint32_t)> onFound_;
    QLineEdit* search_ = nullptr;
    QLineEdit* name_ = nullptr;
    QPushButton* next_ = nullptr;
};

} // namespace browser
