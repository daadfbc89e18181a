// The "Global Colors" and "Fill Type" dialogs of the drawing editors, over
// the rules of common/dialogs/color_dialogs.h.
#pragma once

#include "common/dialogs/color_dialogs.h"

#include <QDialog>

#include <array>
#include <functional>

class QButtonGroup;

namespace korvalen {

class CGlobalColorsDlg : public QDialog {
public:
    // record: the caller's three colours, written back by OK only.
    CGlobalColorsDlg(QWidget* parent, GlobalColors* record);
    int DoModal();
    const GlobalColorsModel& model() const { return model_; }
    // Asks for a colour, starting from the one given; false when cancelled.
    // The system colour dialog by default; tests set their own.
    std::function<bool(std::uint32_t& color)> choose_color;

    void accept() override;

private:
    void set_color(ColorSlot slot);
    void on_default();

    GlobalColorsModel model_;
    std::array<QWidget*, 3> swatches_{};
};

class CFillTypeDlg : public QDialog {
public:
    CFillTypeDlg(QWidget* parent, int fill_type);
    int DoModal();
    // After DoModal returned 1 (OK): the choice.
    int fill_type;
    // The "Help" button.
    std::function<void()> on_help;

    void accept() override;
    int checked() const;

private:
    QButtonGroup* group_;
};

// 0x00BBGGRR and back.
QColor ColorOfValue(std::uint32_t value);
std::uint32_t ValueOfColor(const QColor& color);

} // namespace korvalen
