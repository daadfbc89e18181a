// The "Footprint Pin Assignment" window over PinAssignmentEdit: the part's
// texts, the footprint name and its definitions, the parts per component,
// the pin grid with its in-place editing, and the "*PINOUT" and "*SWAP"
// lines. OK builds the pinout line, asks which parts take a renamed
// footprint and stores; Cancel leaves the document as it was.
#pragma once

#include "browser/dialogs/pin_assignment_edit.h"

#include <QDialog>
#include <QTableWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QSpinBox;

namespace browser {

// The pin grid: Tab walks down a column, then to the next column's top.
class PinGridTable : public QTableWidget {
public:
    std::function<std::optional<components::GridCell>(components::GridCell)> nextCell;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
};

class CFootprintPinDlg : public QDialog {
public:
    static constexpr int kPart = 1475;
    static constexpr int kType = 1521;
    static constexpr int kSubType = 1520;
    static constexpr int kDetails = 1522;
    static constexpr int kFootprint = 1487;
    static constexpr int kPartsPerComponent = 1016;
    static constexpr int kGrid = 1527;
    static constexpr int kPinout = 1534;
    static constexpr int kSwap = 1535;
    static constexpr int kMakeSwappable = 1528;
    static constexpr int kClearSwap = 1529;
    static constexpr int kUpdatePinout = 1536;

    explicit CFootprintPinDlg(PinAssignmentEdit& edit, QWidget* parent = nullptr);

    // Whether OK stored a change.
    bool stored() const { return stored_; }
    void accept() override;

private:
    bool ReadFields();
    void ShowGrid();
    void ShowLines();
    void ShowFootprints();
    void OnCellChanged(int row, int column);

    PinAssignmentEdit& edit_;
    bool stored_ = false;
    bool showing_ = false;
    QLineEdit* part_;
    QLineEdit* type_;
    QLineEdit* subType_;
    QLineEdit* details_;
    QComboBox* footprint_;
    QSpinBox* slots_;
    PinGridTable* grid_;
    QLineEdit* pinout_;
    QLineEdit* swap_;
};

// Opens the window on a part of the document with its definition (-1 for
// none), the part database of the install root giving Type, Sub Tp and
// Details. runModal runs the window and answers QDialog::Accepted or
// Rejected. Answers 1 (OK) or 2 (Cancel); pinoutChanged, when given, says
// whether OK stored a change.
int RunPinAssignment(SpiceDoc& doc, int partId, int definition, const std::function<int(QDialog&)>& runModal,
                     bool* changed = nullptr);

} // namespace browser
