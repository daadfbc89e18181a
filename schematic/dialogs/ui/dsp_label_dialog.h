#pragma once
// CDspLabelPrefsDlg: "DSP Test Point Label Preferences", and CUnitColorDlg:
// "Add / Edit Unit Color". The units with their colours, the font height,
// refresh rate and digits of DSP test-point labels, their fill and border
// colours; the rules are dsp_label_prefs.h's. OK refuses a number out of
// range with a message.

#include "schematic/dialogs/dsp_label_prefs.h"

#include <QDialog>

#include <functional>
#include <optional>

class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace schematic {

// Asks for a colour starting from the given one; none on Cancel. Unset,
// the system's colour dialog.
using UnitColorChooser = std::function<std::optional<platform::ColorRef>(platform::ColorRef start)>;

class CUnitColorDlg : public QDialog {
public:
    static constexpr int kUnitField = 1714, kColor = 1715;
    CUnitColorDlg(const std::string& name, platform::ColorRef color, UnitColorChooser chooser,
                  QWidget* parent = nullptr);
    std::string Name() const;
    platform::ColorRef Color() const { return m_color; }

private:
    QLineEdit* m_name;
    platform::ColorRef m_color;
};

class CDspLabelPrefsDlg : public QDialog {
public:
    static constexpr int IDOK = 1, IDCANCEL = 2;
    static constexpr int kUnitList = 1713, kAdd = 1703, kEdit = 1704, kDelete = 1591;
    static constexpr int kFontHeight = 1705, kRefreshRate = 1707, kDigits = 1709, kFill = 1718, kBorder = 1719;

    CDspLabelPrefsDlg(const DspLabelPrefs& prefs, QWidget* parent = nullptr);
    int DoModal();
    const DspLabelPrefs& Prefs() const { return m_prefs; }

    // The colour dialog used by the pickers and by the unit dialog.
    UnitColorChooser chooseColor;
    // Runs the unit dialog on a name and colour; none on Cancel. Unset, a
    // CUnitColorDlg.
    std::function<std::optional<UnitColor>(const UnitColor& start)> editUnit;

    void OnAdd();
    void OnEdit();
    void OnDelete();
    void accept() override;

private:
    void FillUnits(int selected);
    std::optional<UnitColor> AskUnit(const UnitColor& start);
    void ChooseInto(platform::ColorRef& color, QPushButton& swatch);

    DspLabelPrefs m_prefs;
    UnitColorList m_units;
    QListWidget* m_list;
    QSpinBox* m_fontHeight;
    QSpinBox* m_refreshRate;
    QSpinBox* m_digits;
};

} // namespace schematic
