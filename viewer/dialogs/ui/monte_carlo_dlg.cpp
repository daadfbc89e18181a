/*
 * Shows simulation result data in two windows, Monte Carlo and a Sweep window derived from it, and
 * lets the user pick data, functions and axes to plot. The choices and plotting actions belong to
 * a model: an action button reads the widgets into it, calls one model method and, in most
 * handlers, redraws from it. A tree selection goes to the model directly, guarded by a flag that
 * silences the handler while code fills the tree. A separate source class answers questions about
 * plots by forwarding them to the Add Waveform model and an import driver.
 */
#include "viewer/dialogs/ui/monte_carlo_dlg.h"

#include "common/dialogs/ui/sorted_lists.h"
#include "platform/dispatch_client.h"
#include "platform/qt_text.h"
#include "viewer/dialogs/add_trace_model.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace viewerdlg {

// --- The source over the Add Waveform dialog

std::int32_t AddTraceMonteSource::PlotVectors(const std::string& plot, std::string& list)
{
    // The driver is fetched anew for each call and may be absent, either because no getter is set
    // or because the getter returns null. In that case 17 is returned in place of a driver result
    // and the list is left untouched.
    platform::CImportFilterDriver* driver = driver_ ? driver_() : nullptr;
    return driver ? driver->Vectors(plot, list) : 17;
}

std::string AddTraceMonteSource::UsableModifiers(const std::string& plot)
{
    platform::CImportFilterDriver* driver = driver_ ? driver_() : nullptr;
    // Without a driver the answer is an empty string.
    return driver ? driver->UsableModifiers(plot) : std::string();
}

std::vector<std::string> AddTraceMonteSource::SourcePlots() const
{
    return add_trace_.Analyses();
}

// The second argument is ignored; the plot name alone selects the analysis.
void AddTraceMonteSource::SelectSourcePlot(const std::string& plot, const std::string&)
{
    add_trace_.SetAnalysisByName(plot);
}

void AddTraceMonteSource::SetRescaleMode(int mode)
{
    add_trace_.SetRescaleMode(mode);
}

// --- Monte Carlo

CMonteCarloDlg::CMonteCarloDlg(std::unique_ptr<CMonteCarloModel> model, QWidget* parent)
    : QDialog(parent), model_(std::move(model))
{
    setWindowTitle(QStringLiteral("Monte Carlo"));
    // The window stays open beside the rest of the program, and Done merely hides it, so its model
    // and selections survive until Refresh shows it again.
    setModal(false);
    x_axis_ = new CSortedComboBox(this);
    x_modifier_ = new QComboBox(this);
    y_modifier_ = new QComboBox(this);
    functions_ = new CSortedListBox(this);
    tree_ = new QTreeWidget(this);
    tree_->setHeaderHidden(true);
    data_ = new CSortedListBox(this);
    // The three text fields are loaded from the model only here. ShowModel does not write them, so
    // what the user types is not replaced by a redraw.
    cursor_function_ = new QLineEdit(platform::toQString(model_->cursor_function), this);
    user_script_ = new QLineEdit(platform::toQString(model_->user_script), this);
    plot_name_ = new QLineEdit(platform::toQString(model_->plot_name), this);
    add_function_ = new QPushButton(QStringLiteral("Add Function\nto Plot   ------>"), this);
    plot_all_ = new QPushButton(QStringLiteral("Plot All Cases"), this);
    auto* histogram = new QPushButton(QStringLiteral("Histogram"), this);
    auto* probability = new QPushButton(QStringLiteral("Probability"), this);
    auto* report = new QPushButton(QStringLiteral("Report"), this);
    auto* done = new QPushButton(QStringLiteral("Done"), this);

    auto* left = new QGridLayout;
    left->addWidget(y_modifier_, 0, 0, 1, 2);
    left->addWidget(new QLabel(QStringLiteral("Vector Argument"), this), 1, 0);
    left->addWidget(new QLabel(QStringLiteral("Functions"), this), 1, 1);
    left->addWidget(tree_, 2, 0);
    left->addWidget(functions_, 2, 1);
    left->addWidget(new QLabel(QStringLiteral("Cursor Function"), this), 3, 0);
    left->addWidget(cursor_function_, 3, 1);
    left->addWidget(new QLabel(QStringLiteral("User Script"), this), 4, 0);
    left->addWidget(user_script_, 4, 1);
    left->addWidget(new QLabel(QStringLiteral("Plot Name"), this), 5, 0);
    left->addWidget(plot_name_, 5, 1);
    left->addWidget(new QLabel(QStringLiteral("X Axis:"), this), 6, 0);
    auto* x_row = new QHBoxLayout;
    x_row->addWidget(x_axis_, 1);
    x_row->addWidget(x_modifier_);
    left->addLayout(x_row, 6, 1);
    left->addWidget(plot_all_, 7, 0, 1, 2);
    auto* right = new QVBoxLayout;
    right->addWidget(add_function_);
    right->addWidget(new QLabel(QStringLiteral("Select Data to Plot"), this));
    right->addWidget(data_, 1);
    // Histogram, Probability and Report share one container so that the sweep window can hide them
    // with a single call.
    monte_only_ = new QWidget(this);
    auto* monte = new QHBoxLayout(monte_only_);
    auto* plot_group = new QGroupBox(QStringLiteral("Plot"), monte_only_);
    auto* plot_layout = new QVBoxLayout(plot_group);
    plot_layout->addWidget(histogram);
    plot_layout->addWidget(probability);
    auto* tolerance = new QGroupBox(QStringLiteral("Show Tolerance"), monte_only_);
    (new QVBoxLayout(tolerance))->addWidget(report);
    monte->addWidget(plot_group);
    monte->addWidget(tolerance);
    right->addWidget(monte_only_);
    right->addWidget(done);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right, 1);

    // Turns a model method into a click handler that reads, acts and redraws. The inner lambda
    // captures the method pointer by value because this helper is gone once the constructor
    // returns. The method's bool result is not used.
    const auto act = [this](bool (CMonteCarloModel::*action)()) {
        return [this, action] {
            ReadControls();
            (model_.get()->*action)();
            ShowModel();
        };
    };
    connect(add_function_, &QPushButton::clicked, this, act(&CMonteCarloModel::AddFunctionToPlot));
    connect(plot_all_, &QPushButton::clicked, this, act(&CMonteCarloModel::PlotAllCases));
    connect(histogram, &QPushButton::clicked, this, act(&CMonteCarloModel::Histogram));
    connect(probability, &QPushButton::clicked, this, act(&CMonteCarloModel::Probability));
    connect(report, &QPushButton::clicked, this, act(&CMonteCarloModel::Report));
    connect(done, &QPushButton::clicked, this, &QDialog::hide);
    // This signal also fires when code clears or fills the tree, hence the flag. The item carries
    // its index in the model's tree under UserRole, and -1 stands for no item.
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (filling_)
            return;
        model_->SelectTreeItem(item ? item->data(0, Qt::UserRole).toInt() : -1);
        ShowModel();
    });
    // ReadControls comes first so that the new axis and any other pending choice are in the model
    // before the boxes are cleared and refilled.
    connect(x_axis_, &QComboBox::activated, this, [this](int) {
        ReadControls();
        ShowModel();
    });
}

CMonteCarloDlg::~CMonteCarloDlg() = default;

// The model is brought up to date before the window is drawn from it. Showing and raising also
// bring back a window hidden by Done.
void CMonteCarloDlg::Refresh()
{
    model_->Refresh();
    show();
    raise();
    ShowModel();
}

// The model's lists hold the texts in natural order, as the boxes do, so
// a box's row is found by its text.
void CMonteCarloDlg::ReadControls()
{
    model_->cursor_function = platform::fromQString(cursor_function_->text());
    model_->user_script = platform::fromQString(user_script_->text());
    model_->plot_name = platform::fromQString(plot_name_->text());
    // Returns the first entry whose text matches, or -1 if there is none.
    const auto index_of = [](const std::vector<McListEntry>& list, const QString& text) {
        for (std::size_t i = 0; i < list.size(); ++i)
            if (platform::toQString(list[i].text) == text)
                return static_cast<int>(i);
        return -1;
    };
    model_->SelectData(data_->currentItem() ? index_of(model_->DataList(), data_->currentItem()->text()) : -1);
    // The combo boxes are filled by appending in the model's order, so here the row number is the
    // index itself and no search by text is needed.
    model_->SelectXAxis(x_axis_->currentIndex());
    model_->SelectYModifier(y_modifier_->currentIndex());
    model_->SelectXModifier(x_modifier_->currentIndex());
    const QListWidgetItem* function = functions_->currentItem();
    int f = -1;
    // The pointer is tested in the loop condition, ahead of any use, so with no current function
    // the loop is skipped and -1 goes to the model.
    for (std::size_t i = 0; function && i < model_->Functions().size(); ++i)
        if (QString::fromStdString(model_->Functions()[i]) == function->text())
            f = static_cast<int>(i);
    model_->SelectFunction(f);
}

void CMonteCarloDlg::ShowDataList()
{
    data_->clear();
    for (const McListEntry& e : model_->DataList())
        static_cast<CSortedListBox*>(data_)->AddStringSorted(platform::toQString(e.text));
    // The model's index is used directly as a row, which works only while the sorted box and the
    // model's list are in the same order.
    data_->setCurrentRow(model_->DataSelection());
}

// The items are indexes into the model's flat tree, and a null parent means the top level. With
// roots {0} and item 0 having children {1, 2}, node 0 is added to the tree and the recursion hangs
// 1 and 2 under it. The recursion ends at items without children.
void CMonteCarloDlg::AddTreeItems(QTreeWidgetItem* parent, const std::vector<int>& items)
{
    for (const int i : items) {
        const McTreeItem& item = model_->Tree()[static_cast<std::size_t>(i)];
        auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
        node->setText(0, platform::toQString(item.text));
        // The selection handler reads this index back to tell the model which item was chosen.
        node->setData(0, Qt::UserRole, i);
        AddTreeItems(node, item.children);
        if (i == model_->TreeSelection())
            tree_->setCurrentItem(node);
    }
}

void CMonteCarloDlg::ShowTree()
{
    // Clearing the tree and setting its current item both emit the selection signal; the flag
    // keeps that from changing the model's selection halfway through.
    filling_ = true;
    tree_->clear();
    AddTreeItems(nullptr, model_->TreeRoots());
    filling_ = false;
}

void CMonteCarloDlg::ShowModel()
{
    filling_ = true;
    ShowDataList();
    // The tree is rebuilt only when the number of roots differs or the model's tree is empty: 3
    // rows against 3 roots leaves it alone. ShowModel also runs from the tree's own selection
    // handler, and a rebuild there would delete the item just chosen and fold up open branches.
    if (tree_->topLevelItemCount() != static_cast<int>(model_->TreeRoots().size()) || model_->Tree().empty())
        ShowTree();
    functions_->clear();
    for (const std::string& f : model_->Functions())
        static_cast<CSortedListBox*>(functions_)->AddStringSorted(QString::fromStdString(f));
    functions_->setCurrentRow(model_->FunctionSelection());
    x_axis_->clear();
    for (const McListEntry& e : model_->XAxisList())
        x_axis_->addItem(platform::toQString(e.text), e.data);
    // The index is set again because clearing the box dropped it. This does not emit activated, so
    // the axis handler is not run by the redraw.
    x_axis_->setCurrentIndex(model_->XAxisSelection());
    // Both axes offer the same modifiers, but each box then gets its own selection and its own
    // visibility.
    for (QComboBox* box : {x_modifier_, y_modifier_}) {
        box->clear();
        for (const McListEntry& m : model_->Modifiers())
            box->addItem(platform::toQString(m.text), m.data);
    }
    y_modifier_->setCurrentIndex(model_->YModifierSelection());
    x_modifier_->setCurrentIndex(model_->XModifierSelection());
    y_modifier_->setVisible(model_->YModifierShown());
    x_modifier_->setVisible(model_->XModifierShown());
    plot_all_->setEnabled(model_->PlotAllEnabled());
    add_function_->setEnabled(model_->AddFunctionEnabled());
    filling_ = false;
}

// --- Sweep

CSweepResultsDlg::CSweepResultsDlg(std::unique_ptr<CSweepModel> model, QWidget* parent)
    : CMonteCarloDlg(std::move(model), parent)
{
    // The base constructor has already built the complete window, so this one changes the title,
    // hides what a sweep does not use and appends its own row.
    setWindowTitle(QStringLiteral("Sweep"));
    monte_only_->hide();
    add_function_->hide();
    sweep_function_ = new QPushButton(QStringLiteral("Add Function\nto Plot   ------>"), this);
    add_ = new QPushButton(QStringLiteral("Add"), this);
    sweep_x_ = new QComboBox(this);
    auto* row = new QHBoxLayout;
    row->addWidget(sweep_function_);
    row->addWidget(new QLabel(QStringLiteral("X Axis:"), this));
    row->addWidget(sweep_x_, 1);
    row->addWidget(add_);
    // The cast is valid because the base constructor installs a QHBoxLayout. Changing that layout
    // to a grid would break this line. The new row lands to the right of the two columns.
    static_cast<QBoxLayout*>(layout())->addLayout(row);
    connect(sweep_function_, &QPushButton::clicked, this, [this] {
        ReadControls();
        Sweep().AddFunctionToPlot();
        ShowModel();
    });
    connect(add_, &QPushButton::clicked, this, [this] {
        ReadControls();
        // ReadControls belongs to the base and does not know this combo box, so its index has to
        // be handed over separately before the model adds anything.
        Sweep().SelectSweepX(sweep_x_->currentIndex());
        Sweep().Add();
    });
    // A double click on a data row hands over the same state as the Add button, then leaves the
    // action to the model.
    connect(data_, &QListWidget::itemDoubleClicked, this, [this] {
        ReadControls();
        Sweep().SelectSweepX(sweep_x_->currentIndex());
        Sweep().DataDoubleClicked();
    });
}

void CSweepResultsDlg::Refresh()
{
    CMonteCarloDlg::Refresh();
}

void CSweepResultsDlg::ShowModel()
{
    // The base part is drawn first, then the sweep's own axis box and buttons, whose states come
    // from the sweep model.
    CMonteCarloDlg::ShowModel();
    sweep_x_->clear();
    for (const McListEntry& e : Sweep().SweepXList())
        sweep_x_->addItem(platform::toQString(e.text));
    sweep_x_->setCurrentIndex(Sweep().SweepXSelection());
    sweep_function_->setEnabled(Sweep().SweepFunctionEnabled());
    add_->setEnabled(Sweep().AddEnabled());
}

} // namespace viewerdlg
