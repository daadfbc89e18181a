// The "Std.", "Monte" and "Optimizer" run set-up windows over the rules of
// sim_setup.h: they show the values, check the integer edits and hand what
// OK accepted to those rules.
#pragma once

#include "browser/dialogs/sim_setup.h"
#include "platform/data_exchange.h"

#include <QDialog>

#include <array>
#include <functional>
#include <initializer_list>
#include <vector>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QScrollBar;

namespace browser {

// The controls the set-up windows share: a check box, an edit of a row
// (read-only for shown values), and what a scroll bar's action asks of the
// rows (SliderMove: Thumb, to the slider position).
QCheckBox* SetupCheck(const char* text, int id, bool checked);
QLineEdit* RowEdit(int id, bool readOnly);
ScrollAction ScrollActionFor(int sliderAction);
// The Param and Include boxes side by side.
QHBoxLayout* FlagRow(QCheckBox* param, QCheckBox* include);
// The headings of the row grid's columns, on its first line.
void AddColumnHeadings(QGridLayout& grid, std::initializer_list<const char*> headings);
// The scroll bar's actions go to onScroll with the slider position.
void ConnectRowScroll(QScrollBar& scroll, std::function<void(ScrollAction, int thumb)> onScroll);
// The scroll bar over rowCount rows, at the top row shown, set quietly.
void ShowRowScroll(QScrollBar& scroll, int rowCount, int topRow);
// The part list opens on the initial entry (none when below 0), whose part
// is shown at once; each entry the user chooses is shown through selectPart.
void OpenPartList(QComboBox& list, const std::vector<OptimizerPartEntry>& entries, int initial,
                  const std::function<void(int partIndex)>& selectPart);

// Reads an integer edit into value; outside the range: the range message,
// the edit gets the previous value back and the exchange fails.
void DDX_SetupInteger(platform::DataExchange& dx, int controlId, int& value, SetupIntegerRange range);

class CStdDlg : public QDialog {
public:
    CStdDlg(SpiceDoc& doc, int timeLimit, QWidget* parent = nullptr);
    // The time limit OK accepted (the caller keeps it for the session).
    int timeLimit() const { return setup_.timeLimit; }
    void accept() override;

private:
    bool Exchange();
    SpiceDoc& doc_;
    StdSetup setup_;
    QLineEdit* timeLimitEdit_;
    QCheckBox* param_;
    QCheckBox* include_;
};

class CMonteDlg : public QDialog {
public:
    explicit CMonteDlg(SpiceDoc& doc, QWidget* parent = nullptr);
    void accept() override;

private:
    SpiceDoc& doc_;
    MonteSetup setup_;
    QComboBox* distribution_;
    QCheckBox* param_;
    QCheckBox* include_;
};

class COptimizerDlg : public QDialog {
public:
    // selectPart asks the drawing to select and show a part (by index).
    COptimizerDlg(SpiceDoc& doc, OptimizerSetupMemory& memory, std::function<void(int)> selectPart,
                  QWidget* parent = nullptr);
    void accept() override;

private:
    struct DisplayRow {
        QLineEdit* refDes;
        QLineEdit* parameter;
        QLineEdit* available;
        QLineEdit* min;
        QLineEdit* max;
        QLineEdit* mean;
    };
    bool ReadShownRanges();
    void ShowRows();
    void OnScroll(ScrollAction action, int thumb);
    void OnDelete();
    void OnEditPart();
    bool CommitSetup();

    SpiceDoc& doc_;
    OptimizerSetupMemory& memory_;
    OptimizerSetup setup_;
    std::vector<OptimizerPartEntry> parts_;
    std::function<void(int)> selectPart_;
    std::array<DisplayRow, kOptimizerVisibleRows> rows_{};
    QComboBox* partList_;
    QScrollBar* scroll_;
    QCheckBox* param_;
    QCheckBox* include_;
};

// Runs one of the windows modally as the browser does: 1 for OK, 2 for
// Cancel, and for the Optimizer 100 + part index after "Edit Part".
int RunStdSetup(SpiceDoc& doc, const std::function<int(QDialog&)>& runModal);
int RunMonteSetup(SpiceDoc& doc, const std::function<int(QDialog&)>& runModal);
int RunOptimizerSetup(SpiceDoc& doc, OptimizerSetupMemory& memory, const std::function<int(QDialog&)>& runModal);

} // namespace browser
