/*
 * Puts modal Qt windows over the models for grids, margins, plot names and axis legends, with two
 * plain dialogs for picture types and file properties. Control signals feed the model, and
 * ShowModel, Reload or ShowCurrent copies its state back to the controls, so the rules stay in the
 * models. The Run functions build the dialog on the stack and block in exec. Grid and margin
 * choices gather in the model and reach the document from the Run function after OK, while the
 * rename and legend models are given the document or plot itself.
 */
#include "viewer/dialogs/ui/plot_dialogs.h"

#include "common/dialogs/ui/color_dialogs_ui.h"

#include "viewer/document/graph_doc.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QVBoxLayout>

namespace viewerdlg {

namespace {

// The accepted signal reaches accept() as a virtual call, so a dialog that overrides it, as the
// margins, rename and legends windows do, can refuse OK and stay open.
QDialogButtonBox* ok_cancel(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

std::uint32_t window_colour()
{
    return korvalen::ValueOfColor(QPalette().color(QPalette::Base));
}

} // namespace

// --- Grid Characteristics

CGridDlg::CGridDlg(QWidget* parent, GridModel model) : QDialog(parent), model_(std::move(model))
{
    setWindowTitle("Grid Characteristics");
    // The colour goes in as the picker's starting choice and comes back changed only on OK. An
    // invalid QColor is how the picker reports Cancel. The buttons look this function up at click
    // time, so a replacement set after construction takes effect.
    choose_colour = [this](std::uint32_t& colour) {
        const QColor c = QColorDialog::getColor(korvalen::ColorOfValue(colour), this);
        if (!c.isValid())
            return false;
        colour = korvalen::ValueOfColor(c);
        return true;
    };
    auto* top = new QGridLayout(this);
    auto* show = new QGroupBox("Show", this);
    auto* show_column = new QVBoxLayout(show);
    // The position in this list is the box's index everywhere: in boxes_, in the values of
    // ShowModel and in the connections below. Indices 0 to 2 land in the "Show" group and 3 to 6
    // in "Apply To", so a new entry means changing all of these together.
    const char* texts[7] = {"Major Division Lines",
                            "Minor Division Lines",
                            "Tick Marks",
                            "All Open Graph Documents",
                            "All Graphs in the Active Graph Document",
                            "The Selected Graph",
                            "All New Graphs"};
    auto* apply = new QGroupBox("Apply To", this);
    auto* apply_column = new QVBoxLayout(apply);
    for (int i = 0; i < 7; ++i) {
        boxes_[static_cast<std::size_t>(i)] = new QCheckBox(texts[i], this);
        (i < 3 ? show_column : apply_column)->addWidget(boxes_[static_cast<std::size_t>(i)]);
    }
    auto* colours = new QGroupBox("Change Color", this);
    auto* colour_column = new QVBoxLayout(colours);
    const char* colour_texts[4] = {"Background...", "Border...", "Major Lines...", "Minor Lines..."};
    // The button's index is also the model's colour number: paintEvent uses 0 for the background
    // and 1 for the border.
    for (int i = 0; i < 4; ++i) {
        auto* b = new QPushButton(colour_texts[i], this);
        colour_buttons_[static_cast<std::size_t>(i)] = b;
        colour_column->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, i] {
            // The picker works on a copy, so Cancel leaves the model's colour as it was.
            std::uint32_t c = model_.Colour(i);
            if (choose_colour(c)) {
                model_.SetColour(i, c);
                update();
            }
        });
    }
    // This widget draws nothing itself. It only reserves a place in the layout, and the dialog
    // paints the sample there.
    sample_ = new QWidget(this);
    sample_->setMinimumSize(120, 100);
    top->addWidget(sample_, 0, 0);
    top->addWidget(show, 0, 1);
    top->addWidget(colours, 1, 0);
    top->addWidget(apply, 1, 1);
    top->addWidget(ok_cancel(this), 2, 0, 1, 2);
    for (int i = 0; i < 3; ++i)
        connect(boxes_[static_cast<std::size_t>(i)], &QCheckBox::clicked, this, [this] { ShowClicked(); });
    // The signal is clicked, not toggled, because setChecked in ShowModel would emit toggled and
    // call back into the model. These two boxes reload the window, since the model may then allow
    // or bar other boxes; the last two only store their state.
    connect(boxes_[3], &QCheckBox::clicked, this, [this](bool on) {
        model_.SetAllDocuments(on);
        ShowModel();
    });
    connect(boxes_[4], &QCheckBox::clicked, this, [this](bool on) {
        model_.SetActiveDocument(on);
        ShowModel();
    });
    connect(boxes_[5], &QCheckBox::clicked, this, [this](bool on) { model_.SetSelectedGraph(on); });
    connect(boxes_[6], &QCheckBox::clicked, this, [this](bool on) { model_.SetNewGraphs(on); });
    ShowModel();
}

void CGridDlg::ShowClicked()
{
    // The three states go over together, and ShowModel then displays what the model made of them.
    model_.SetShow(boxes_[0]->isChecked(), boxes_[1]->isChecked(), boxes_[2]->isChecked());
    ShowModel();
}

void CGridDlg::ShowModel()
{
    // The order must follow the box indices given in the constructor.
    const bool values[7] = {model_.Major(),
                            model_.Minor(),
                            model_.Ticks(),
                            model_.Targets().all_documents,
                            model_.Targets().this_document,
                            model_.Targets().current_plot,
                            model_.Targets().future_graphs};
    for (int i = 0; i < 7; ++i)
        boxes_[static_cast<std::size_t>(i)]->setChecked(values[i]);
    // Boxes 0 and 6 and colour buttons 0 and 1 have no rule here and stay enabled.
    boxes_[1]->setEnabled(model_.MinorEnabled());
    boxes_[2]->setEnabled(model_.TicksEnabled());
    boxes_[3]->setEnabled(model_.AllDocumentsEnabled());
    boxes_[4]->setEnabled(model_.ActiveDocumentEnabled());
    boxes_[5]->setEnabled(model_.SelectedGraphEnabled());
    colour_buttons_[2]->setEnabled(model_.MajorColourEnabled());
    colour_buttons_[3]->setEnabled(model_.MinorColourEnabled());
    update();
}

QRect CGridDlg::SampleRect() const
{
    // The geometry is relative to the parent, which is the dialog, so it fits a painter opened on
    // the dialog without any mapping.
    return sample_->geometry();
}

void CGridDlg::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter p(this);
    const QRect r = SampleRect();
    p.setBrush(korvalen::ColorOfValue(model_.Colour(0)));
    p.setPen(QPen(korvalen::ColorOfValue(model_.Colour(1)), 2));
    p.drawRect(r);
    // Set after the border is drawn, so that the grid lines end inside the frame instead of
    // running over it.
    p.setClipRect(r.adjusted(1, 1, -2, -2));
    // QRect's right() and bottom() name the last pixel, and the added 1 turns them into outer
    // edges: a sample at left 10 and 120 wide has right() 129 and is passed as 10 to 130.
    for (const SampleLine& l : model_.SampleLines({r.left(), r.top(), r.right() + 1, r.bottom() + 1})) {
        p.setPen(QPen(korvalen::ColorOfValue(l.colour), l.pen_width));
        p.drawLine(l.x1, l.y1, l.x2, l.y2);
    }
}

bool RunGridDialog(QWidget* parent, graphdoc::CTrovaDoc& document)
{
    // A reference to the program's preferences, whose remembered targets preset the "Apply To"
    // boxes.
    graphdoc::GraphPreferences& prefs = document.Program().Preferences();
    CGridDlg dlg(parent, GridModel(document, prefs.grid_targets, window_colour()));
    if (dlg.exec() != QDialog::Accepted)
        return false;
    ApplyGridChoice(document.Program(), document, dlg.Model().Targets(), dlg.Model().Choice());
    return true;
}

// --- Set Margins

CMarginsDlg::CMarginsDlg(QWidget* parent, std::array<int, 4> margins) : QDialog(parent), model_(margins)
{
    setWindowTitle("Set Margins");
    auto* top = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    const char* names[4] = {"Left:", "Top:", "Right:", "Bottom:"};
    for (int side = 0; side < 4; ++side) {
        auto* spin = new QSpinBox(this);
        // The range comes before the value because a spin box clamps what it is given to its
        // current range. The unit is a tenth of an inch, so 5 means half an inch.
        spin->setRange(0, MarginsModel::kMaxMargin);
        spin->setValue(model_.Margin(side));
        spin->setAlignment(Qt::AlignRight);
        // Only the inner line edit is made read-only: typing is blocked, while the spin arrows
        // still step the value.
        spin->findChild<QLineEdit*>()->setReadOnly(true);
        spins_[static_cast<std::size_t>(side)] = spin;
        auto* zero = new QPushButton("Set to 0", this);
        zeros_[static_cast<std::size_t>(side)] = zero;
        // Both the model and the spin box are set here. A step on the arrows, by contrast, reaches
        // the model only in accept().
        connect(zero, &QPushButton::clicked, this, [this, side] {
            model_.SetToZero(side);
            spins_[static_cast<std::size_t>(side)]->setValue(0);
        });
        grid->addWidget(new QLabel(names[side], this), side, 0);
        grid->addWidget(spin, side, 1);
        grid->addWidget(new QLabel("x 0.1 inch", this), side, 2);
        grid->addWidget(zero, side, 3);
    }
    top->addLayout(grid);
    top->addWidget(ok_cancel(this));
}

void CMarginsDlg::accept()
{
    // The first side refused stops the loop and keeps the window open, with the focus on the side
    // that Read names, which is taken from its result and not from the loop counter.
    for (int side = 0; side < 4; ++side)
        if (const auto refused = model_.Read(side, spins_[static_cast<std::size_t>(side)]->value())) {
            spins_[static_cast<std::size_t>(*refused)]->setFocus();
            return;
        }
    QDialog::accept();
}

bool RunMarginsDialog(QWidget* parent, graphdoc::CTrovaDoc& document)
{
    // The temporary model only fetches the current margins. The dialog works on a copy of the four
    // numbers, so Cancel changes nothing.
    CMarginsDlg dlg(parent, MarginsModel(document).Margins());
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // OK alone does not mean true: the result is whatever ApplyMargins reports.
    return ApplyMargins(document, dlg.Model().Margins());
}

// --- Clipboard Picture Types

std::optional<PictureTypes> RunPictureTypesDialog(QWidget* parent, const PictureTypes& current)
{
    QDialog dlg(parent);
    dlg.setWindowTitle("Clipboard Picture Types");
    auto* top = new QVBoxLayout(&dlg);
    auto* svg = new QCheckBox("Scalable Vector Graphics (SVG)", &dlg);
    auto* png = new QCheckBox("Bitmap Picture (PNG)", &dlg);
    svg->setChecked(current.svg);
    png->setChecked(current.png);
    top->addWidget(svg);
    top->addWidget(png);
    top->addWidget(ok_cancel(&dlg));
    // An empty result means Cancel. OK with both boxes cleared still returns a value, with both
    // formats false.
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return PictureTypes{svg->isChecked(), png->isChecked()};
}

// --- Rename Plot

CRenamePlotDlg::CRenamePlotDlg(QWidget* parent, graphdoc::CTrovaDoc& document) : QDialog(parent), model_(document)
{
    setWindowTitle("Rename Plot");
    auto* top = new QVBoxLayout(this);
    combo_ = new PlotNameCombo(this);
    combo_->setEditable(true);
    // Keeps Enter from adding the typed text as a new entry, since the list must mirror the
    // model's items.
    combo_->setInsertPolicy(QComboBox::NoInsert);
    // One character beyond the limit can be typed, so a name that is too long reaches the model as
    // such and is not silently cut to a permitted length.
    combo_->lineEdit()->setMaxLength(static_cast<int>(RenamePlotModel::kMaxName) + 1);
    top->addWidget(combo_);
    top->addWidget(ok_cancel(this));
    Reload();
    // What was typed for the plot shown is kept when the list drops down,
    // before another plot is chosen from it.
    combo_->before_popup = [this] {
        model_.Commit(combo_->lineEdit()->text().toStdString());
        Reload();
    };
    connect(combo_, &QComboBox::activated, this, [this](int index) {
        model_.Select(index);
        Reload();
    });
}

void CRenamePlotDlg::Reload()
{
    // Clearing and refilling would otherwise be signalled as changes of the selection and text.
    // The refill also replaces whatever was typed, so text worth keeping must be committed to the
    // model first.
    combo_->blockSignals(true);
    combo_->clear();
    for (const auto& item : model_.Items())
        combo_->addItem(QString::fromStdString(item.text));
    combo_->setCurrentIndex(model_.Current());
    combo_->blockSignals(false);
}

void CRenamePlotDlg::accept()
{
    // When the model rejects the name the window stays open with the text still in it.
    if (model_.Accept(combo_->lineEdit()->text().toStdString()))
        QDialog::accept();
}

bool RunRenamePlotDialog(QWidget* parent, graphdoc::CTrovaDoc& document)
{
    // With no plots there is nothing to list, so no window opens and the caller sees the same
    // result as for Cancel.
    if (document.Plots().empty())
        return false;
    CRenamePlotDlg dlg(parent, document);
    return dlg.exec() == QDialog::Accepted;
}

// --- Edit Axis Legends

CAxisLegendsDlg::CAxisLegendsDlg(QWidget* parent, graph::CGraphPlot& plot, int tab) : QDialog(parent), model_(plot, tab)
{
    setWindowTitle("Edit Axis Legends");
    auto* top = new QVBoxLayout(this);
    // Tab positions equal positions in Axes(). The tabs are added before currentChanged is
    // connected, because adding the first tab emits it: with tab 2 requested, the handler would
    // select 0 instead.
    tabs_ = new QTabBar(this);
    for (const auto& axis : model_.Axes())
        tabs_->addTab(QString::fromStdString(axis.tab_text));
    edit_ = new QLineEdit(this);
    auto_ = new QCheckBox("Auto Generate Legend", this);
    auto* all = new QPushButton("Auto Generate All", this);
    top->addWidget(tabs_);
    top->addWidget(edit_);
    top->addWidget(auto_);
    auto* buttons = ok_cancel(this);
    buttons->addButton(all, QDialogButtonBox::ActionRole);
    top->addWidget(buttons);
    ShowCurrent();
    connect(edit_, &QLineEdit::editingFinished, this, [this] { model_.Commit(edit_->text().toStdString()); });
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        // Commit takes no axis and so must run while the model is still on the old one. After
        // SelectTab the old legend's text would go to the new tab's axis.
        model_.Commit(edit_->text().toStdString());
        model_.SelectTab(index);
        ShowCurrent();
    });
    connect(auto_, &QCheckBox::clicked, this, [this](bool on) {
        model_.Commit(edit_->text().toStdString());
        model_.SetAutomatic(on);
        ShowCurrent();
        // Once automatic is off the field can be edited, and its text is selected so that typing
        // replaces it.
        if (!on) {
            edit_->selectAll();
            edit_->setFocus();
        }
    });
    connect(all, &QPushButton::clicked, this, [this] {
        model_.GenerateAll();
        ShowCurrent();
    });
}

void CAxisLegendsDlg::ShowCurrent()
{
    // A plot without axis legends has no current entry to index.
    if (model_.Axes().empty())
        return;
    const auto& axis = model_.Axes()[static_cast<std::size_t>(model_.Current())];
    // The edit field still holds the previous text at this point. An emitted currentChanged would
    // commit that text to the axis now being shown.
    tabs_->blockSignals(true);
    tabs_->setCurrentIndex(model_.Current());
    tabs_->blockSignals(false);
    edit_->setText(QString::fromStdString(axis.legend));
    edit_->setReadOnly(axis.automatic);
    auto_->setChecked(axis.automatic);
}

void CAxisLegendsDlg::accept()
{
    // Passes on the text in the field, so an edit that has not yet been committed is not lost on
    // OK.
    model_.Accept(edit_->text().toStdString());
    QDialog::accept();
}

bool RunAxisLegendsDialog(QWidget* parent, graphdoc::CTrovaDoc& document, graph::CGraphPlot& plot, int tab)
{
    CAxisLegendsDlg dlg(parent, plot, tab);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    document.RefreshViewsAndScaling();
    return true;
}

// --- File properties

void RunFilePropertiesDialog(QWidget* parent, const graphdoc::CTrovaDoc& document, int version)
{
    const FileProperties p = ReadFileProperties(document, version);
    QDialog dlg(parent);
    dlg.setWindowTitle("Trova File Properties");
    auto* form = new QFormLayout(&dlg);
    // A read-only line edit, unlike a label, lets a long path be scrolled, selected and copied.
    auto* path = new QLineEdit(QString::fromStdString(p.path), &dlg);
    path->setReadOnly(true);
    form->addRow("Path Name:", path);
    form->addRow("Size:", new QLabel(QString::fromStdString(p.size), &dlg));
    form->addRow("Created:", new QLabel(QString::fromStdString(p.created), &dlg));
    form->addRow("Modified:", new QLabel(QString::fromStdString(p.modified), &dlg));
    form->addRow("File Version:", new QLabel(QString::fromStdString(p.version), &dlg));
    auto* ok = new QDialogButtonBox(QDialogButtonBox::Ok, &dlg);
    QObject::connect(ok, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    form->addRow(ok);
    dlg.exec();
}

} // namespace viewerdlg
