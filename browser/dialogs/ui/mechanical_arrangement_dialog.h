// The "Mechanical Arrangement" window: the part numbers that components
// share, and for the chosen one a window of eight slot rows whose parts Move
// Up and Move Down exchange. The row rules live in
// components::MechanicalArrangement; where the rows come from and how the
// moves reach the document are the caller's (loadRows, applyMoves).
#pragma once

#include "browser/components/mechanical_arrangement.h"

#include <QDialog>

#include <array>
#include <functional>
#include <string>
#include <vector>

class QLineEdit;
class QListWidget;
class QRadioButton;
class QScrollBar;

namespace browser {

class CMechArrangeDlg : public QDialog {
public:
    static constexpr int kPartNumbers = 1441;
    static constexpr int kFirstComponentText = 1423; // 1423, 1425, ... 1437
    static constexpr int kFirstPartText = 1424;      // 1424, 1426, ... 1438
    static constexpr int kMoveUp = 1439;
    static constexpr int kMoveDown = 1440;
    static constexpr int kScrollBar = 1398;
    static constexpr int kVisibleRows = components::MechanicalArrangement::kVisibleRows;
    // The radio button of a visible row (1349 to 1352, 1354 to 1357).
    static int RowButtonId(int visibleRow) { return visibleRow < 4 ? 1349 + visibleRow : 1350 + visibleRow; }

    using RowLoader = std::function<std::vector<components::ArrangementRow>(const std::string& partNumber)>;
    using MoveApplier = std::function<void(const std::vector<components::SlotMove>& moves)>;

    // partNumbers: the distinct part numbers, in the order shown; the one
    // equal to start (ignoring case) is chosen, else the first.
    CMechArrangeDlg(std::vector<std::string> partNumbers, const std::string& start, RowLoader loadRows,
                    MoveApplier applyMoves, QWidget* parent = nullptr);

    const components::MechanicalArrangement& arrangement() const { return arrangement_; }
    void accept() override;

protected:
    // Focus on a row's Part text makes that row the current one.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ChoosePartNumber(int index);
    void ApplyMoves();
    void ShowRows();
    void FocusCurrentRow();

    RowLoader loadRows_;
    MoveApplier applyMoves_;
    components::MechanicalArrangement arrangement_;
    int chosen_ = -1;
    QListWidget* partNumbers_;
    std::array<QLineEdit*, kVisibleRows> componentTexts_{};
    std::array<QLineEdit*, kVisibleRows> partTexts_{};
    std::array<QRadioButton*, kVisibleRows> rowButtons_{};
    QScrollBar* scrollBar_;
    bool showing_ = false;
};

} // namespace browser
