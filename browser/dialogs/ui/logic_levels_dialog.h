// The "Mixed Signal Logic Levels" window: twelve SPICE values in edit boxes;
// OK refuses a text that is no SPICE value and keeps the window open.
#pragma once

#include <QDialog>

#include <array>

namespace browser {

class CLogicLevelsDlg : public QDialog {
public:
    // The levels in the order of the document's table.
    explicit CLogicLevelsDlg(const std::array<double, 12>& levels, QWidget* parent = nullptr);
    const std::array<double, 12>& levels() const { return levels_; }
    void accept() override;

private:
    std::array<double, 12> levels_;
    std::array<QWidget*, 12> fields_{};
};

} // namespace browser
