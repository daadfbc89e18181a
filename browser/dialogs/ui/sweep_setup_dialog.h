// The "Sweep" run set-up window over the rules of sweep_setup.h: the parts
// with sweep variables four rows at a time, the two loops, and the checks
// of OK as messages.
#pragma once

#include "browser/dialogs/sweep_setup.h"

#include <QDialog>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace browser {

class CSweepDlg : public QDialog {
public:
    // selectPart asks the drawing to select and show a part (by index).
    CSweepDlg(SpiceDoc& doc, SweepSetupMemory& memory, std::function<void(int)> selectPart, QWidget* parent = nullptr);
    void accept() override;
    // Runs for "Help"; the button is hidden while it is empty.
    void SetHelp(std::function<void()> help);

private:
    struct DisplayRow {
        QLineEdit* refDes;
        QLineEdit* parameter;
        QLineEdit* name;
        QLineEdit* state;
    };
    struct LoopControls {
        QComboBox* name;
        QLineEdit* start;
        QLineEdit* stop;
        QLineEdit* step;
    };
    // Reads the controls into the rules; a refused pair of loops is told
    // and answers false.
    bool Exchange();
    void ShowLoops();
    void ShowRows();
    void OnScroll(ScrollAction action, int thumb);
    void OnEditPart();

    SweepSetup setup_;
    std::vector<OptimizerPartEntry> parts_;
    std::function<void(int)> selectPart_;
    std::function<void()> help_;
    std::array<DisplayRow, kSweepVisibleRows> rows_{};
    LoopControls outer_{};
    LoopControls inner_{};
    QComboBox* partList_;
    QScrollBar* scroll_;
    QCheckBox* param_;
    QCheckBox* include_;
    QPushButton* helpButton_;
};

// Runs the window modally: 1 for OK, 2 for Cancel, 100 + part index after
// "Edit Part".
int RunSweepSetup(SpiceDoc& doc, SweepSetupMemory& memory, const std::function<int(QDialog&)>& runModal,
                  std::function<void()> help = {});

} // namespace browser
