#pragma once
// CLineWidthDlg: "Line Width" (or the caller's caption). The default
// one-pixel width, five preset widths of the chosen units, or a custom width
// typed in points, inches or millimetres; the rules are line_width.h's.

#include "schematic/dialogs/line_width.h"

#include <QDialog>

#include <cstdint>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QRadioButton;

namespace schematic {

class CLineWidthDlg : public QDialog {
public:
    static constexpr int IDOK = 1, IDCANCEL = 2;
    static constexpr int kCustomField = 1101, kUnitLabel = 1102;

    // width in 0.01 mm; unitsButton 1096 points, 1097 inches, 1098 mm.
    CLineWidthDlg(std::int32_t width, int unitsButton, const std::string& caption = {}, QWidget* parent = nullptr);
    int DoModal();
    const LineWidthChoice& Choice() const { return m_choice; }

private:
    void OnUnits(int button);
    void OnWidthButton(int choice);
    void OnCustomButton();
    void OnCustomEdited(const QString& text);
    void ShowChoice();

    LineWidthChoice m_choice;
    QRadioButton* m_widths[kLineWidthPresets + 1];
    QRadioButton* m_custom;
    QLineEdit* m_customField;
    QLabel* m_unitLabel;
    QRadioButton* m_units[3];
};

// What the line-width window answers on OK.
struct LineWidthAnswer {
    std::int32_t width = 0; // 0.01 mm, 0 = one pixel
    int unitsButton = kLineUnitsPoints;
};

// Runs the window modally; none on Cancel. The drawing's "Line Width..."
// command of artwork and the view's wire line width use it.
std::optional<LineWidthAnswer> RunLineWidthDialog(QWidget* parent, std::int32_t width, int unitsButton,
                                                  const std::string& caption = {});

} // namespace schematic
