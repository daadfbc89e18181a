// The windows of the Grid Characteristics, Set Margins, Clipboard Picture
// Types, Rename Plot, Edit Axis Legends and file properties dialogs, and
// the Run...Dialog functions through which the document's commands open
// them. Their rules are in viewer/dialogs/grid_model.h, page_dialogs.h and
// plot_name_dialogs.h.
#pragma once

#include "viewer/dialogs/grid_model.h"
#include "viewer/dialogs/page_dialogs.h"
#include "viewer/dialogs/plot_name_dialogs.h"

#include <QComboBox>
#include <QDialog>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabBar;

namespace viewerdlg {

// Grid Characteristics: the check boxes, colour buttons and the sample.
class CGridDlg : public QDialog {
public:
    CGridDlg(QWidget* parent, GridModel model);
    const GridModel& Model() const { return model_; }
    // 0..2: "Major Division Lines", "Minor Division Lines", "Tick Marks";
    // 3..6: the four "Apply To" boxes.
    QCheckBox* Box(int index) const { return boxes_[static_cast<std::size_t>(index)]; }
    // How a colour button asks for a colour (the colour dialog by default;
    // tests answer themselves). Returns false on Cancel.
    std::function<bool(std::uint32_t& colour)> choose_colour;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void ShowModel();
    void ShowClicked();
    QRect SampleRect() const;

    GridModel model_;
    std::array<QCheckBox*, 7> boxes_{};
    std::array<QPushButton*, 4> colour_buttons_{};
    QWidget* sample_ = nullptr;
};

// Set Margins: four read-only numbers stepped by spins or set to 0.
class CMarginsDlg : public QDialog {
public:
    CMarginsDlg(QWidget* parent, std::array<int, 4> margins);
    const MarginsModel& Model() const { return model_; }
    QSpinBox* Spin(int side) const { return spins_[static_cast<std::size_t>(side)]; }
    QPushButton* ZeroButton(int side) const { return zeros_[static_cast<std::size_t>(side)]; }
    void accept() override;

private:
    MarginsModel model_;
    std::array<QSpinBox*, 4> spins_{};
    std::array<QPushButton*, 4> zeros_{};
};

// An editable combo box that reports its list dropping down.
class PlotNameCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> before_popup;
    void showPopup() override
    {
        if (before_popup)
            before_popup();
        QComboBox::showPopup();
    }
};

// Rename Plot: the editable list of the document's plots.
class CRenamePlotDlg : public QDialog {
public:
    CRenamePlotDlg(QWidget* parent, graphdoc::CTrovaDoc& document);
    PlotNameCombo* Combo() const { return combo_; }
    void accept() override;

private:
    void Reload();
    RenamePlotModel model_;
    PlotNameCombo* combo_ = nullptr;
};

// Edit Axis Legends: one tab per axis legend.
class CAxisLegendsDlg : public QDialog {
public:
    CAxisLegendsDlg(QWidget* parent, graph::CGraphPlot& plot, int tab);
    const AxisLegendsModel& Model() const { return model_; }
    QTabBar* Tabs() const { return tabs_; }
    QLineEdit* Edit() const { return edit_; }
    QCheckBox* AutoBox() const { return auto_; }
    void accept() override;

private:
    void ShowCurrent();
    AxisLegendsModel model_;
    QTabBar* tabs_ = nullptr;
    QLineEdit* edit_ = nullptr;
    QCheckBox* auto_ = nullptr;
};

// --- What the document's commands call. Each runs its dialog modally and
// applies the result to the document as the dialog's rules say.

// "&Grid Characteristics...": presets the targets the program remembers;
// true after OK.
bool RunGridDialog(QWidget* parent, graphdoc::CTrovaDoc& document);
// "&Margins...": true when the margins changed.
bool RunMarginsDialog(QWidget* parent, graphdoc::CTrovaDoc& document);
// Print preview's copy with Shift: the formats chosen, none on Cancel.
std::optional<PictureTypes> RunPictureTypesDialog(QWidget* parent, const PictureTypes& current);
// "Re&name Plot...": true after OK (the views are refreshed).
bool RunRenamePlotDialog(QWidget* parent, graphdoc::CTrovaDoc& document);
// An axis legend's editor, opened at tab (0 for "Rename &Axes..."): true
// after OK (the views are refreshed).
bool RunAxisLegendsDialog(QWidget* parent, graphdoc::CTrovaDoc& document, graph::CGraphPlot& plot, int tab);
// "&File Properties": version is the graph file format version last read or
// written.
void RunFilePropertiesDialog(QWidget* parent, const graphdoc::CTrovaDoc& document, int version);

} // namespace viewerdlg
