// The File page as a widget: the plot of the file's points on the left, the
// path with "Browse...", the read-only extents and the division counts on
// the right, the buttons below. The file is read again whenever the path
// editor loses the focus to a control other than Cancel, Browse or Help.
#pragma once

#include "browser/generators/file_page.h"
#include "browser/generators/ui/generator_page_base.h"

#include <functional>
#include <string>

class QLineEdit;
class QPushButton;
class QSpinBox;

namespace browser::generators {

class FilePageWidget : public GeneratorPageBase {
public:
    FilePageWidget(FilePage& model, HelpFunction help);

    bool ExchangeData(bool save) override;
    // Asks for a points file; empty: the user cancelled. The default shows
    // an open-file dialog.
    std::function<std::string()> choosePath;
    // Reads the file named by the path and shows it.
    bool LoadPointsFile();
    // The close box cancels the page as its Cancel button does.
    void OnCancel() override { model_.Cancel(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void InitializeFields() override;
    void OkClicked() override;
    void CancelClicked() override;
    void DeleteClicked() override;
    void Browse();

    FilePage& model_;
    QWidget* plot_;
    QLineEdit* path_;
    QPushButton* browse_;
    QLineEdit* yMax_;
    QLineEdit* yMin_;
    QLineEdit* tMax_;
    QSpinBox* yDivisions_;
    QSpinBox* tDivisions_;
    bool writing_ = false;
};

} // namespace browser::generators
