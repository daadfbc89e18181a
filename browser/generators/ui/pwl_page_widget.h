// The PWL page as a widget: the point editor on the left, the axis fields in
// the middle, the points box and "Repeat" on the right, the buttons below.
// Every reading of the controls checks the axes ("Data Error"); OK checks
// that the times increase and selects the time of the line that does not.
#pragma once

#include "browser/generators/pwl_page.h"
#include "browser/generators/ui/generator_page_base.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

namespace browser::generators {

class PointEditorView;

class PwlPageWidget : public GeneratorPageBase {
public:
    PwlPageWidget(PwlPage& model, HelpFunction help);

    bool ExchangeData(bool save) override;
    PointEditorView& view() { return *view_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void InitializeFields() override;
    void OkClicked() override;
    void DeleteClicked() override;
    void WriteControls();
    void OnPointsTextChanged();
    void NormalizeAndRepaint();
    void NormalizeTypedLine(int caret);
    void ReadAndRepaint();
    void ShowAxesProblem(const AxesProblem& problem);
    void SelectBadLine(int line);

    PwlPage& model_;
    PointEditorView* view_;
    QLineEdit* yMax_;
    QLineEdit* yMin_;
    QLineEdit* tMax_;
    QSpinBox* yDivisions_;
    QSpinBox* tDivisions_;
    QPlainTextEdit* points_;
    QCheckBox* repeat_;
    bool writing_ = false;
};

} // namespace browser::generators
