/*
 * Shows the Add Waveform dialog as a view over CAddTraceModel, which receives the dialog itself
 * for its callbacks. The constructor builds the widgets, connects their signals to the model and
 * then filters key presses so that the program's shortcuts work while the dialog has the focus.
 * Reload carries state the other way, from the model into the controls. The flags reloading_ and
 * tree_event_ keep these two directions from feeding each other. Tree rows hold addresses of the
 * model's VectorItem objects, so they are usable only while those objects stay in place.
 */
#include "viewer/dialogs/ui/add_trace_dlg.h"

#include "platform/message_service.h"
#include "platform/qt_text.h"
#include "viewer/dialogs/ui/value_prompt_dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace viewerdlg {

namespace {

using platform::toQString;

// Qt::UserRole is the first role Qt leaves to applications, so the stored address does not collide
// with the text or icon of a row.
constexpr int kItemRole = Qt::UserRole;

// Builds the row and, by recursion, its whole subtree; addChild gives each child row to its
// parent. The row keeps the item's address, not a copy, so callers must pass items that outlive
// the rows, never temporaries.
QTreeWidgetItem* make_item(const VectorItem& item)
{
    auto* q = new QTreeWidgetItem(QStringList{toQString(item.text)});
    q->setData(0, kItemRole, QVariant::fromValue(reinterpret_cast<quintptr>(&item)));
    for (const VectorItem& child : item.children)
        q->addChild(make_item(child));
    return q;
}

// Searches depth first and compares addresses only, so wanted is never dereferenced. A null wanted
// matches no row, since each row made by make_item stores a real address.
QTreeWidgetItem* find_item(QTreeWidgetItem* q, const VectorItem* wanted)
{
    if (reinterpret_cast<const VectorItem*>(q->data(0, kItemRole).value<quintptr>()) == wanted)
        return q;
    for (int i = 0; i < q->childCount(); ++i)
        if (QTreeWidgetItem* found = find_item(q->child(i), wanted))
            return found;
    return nullptr;
}

QTreeWidget* make_tree(QWidget* parent)
{
    auto* tree = new QTreeWidget(parent);
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(true);
    return tree;
}

} // namespace

// The model gets this dialog before Build has created any widget, so the model's constructor must
// not call back into functions that use the controls.
CAddTraceDlg::CAddTraceDlg(graphdoc::ViewerProgram& program, const graphdoc::SuiteLink* link,
                           std::string program_folder, QWidget* parent)
    : QDialog(parent), link_(link), program_folder_(std::move(program_folder)),
      model_(std::make_unique<CAddTraceModel>(program, *this))
{
    setWindowTitle("Add Waveform");
    setModal(false);
    Build();
    ConnectControls();
    // Has to follow Build, because findChildren sees only widgets that exist by now. The dialog is
    // not among its own children and needs the separate call below.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    installEventFilter(this);
}

bool CAddTraceDlg::ForwardKey(const QKeyEvent& key)
{
    // These keys stay with the dialog: they move the focus, press buttons, close it or walk
    // through lists. They are turned away before either handler is asked.
    static constexpr int kDialogKeys[] = {Qt::Key_Control, Qt::Key_Shift,  Qt::Key_Tab,   Qt::Key_Backtab,
                                          Qt::Key_Escape,  Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space,
                                          Qt::Key_Up,      Qt::Key_Down};
    for (int k : kDialogKeys)
        if (key.key() == k)
            return false;
    if (shortcut_handler && shortcut_handler(key.key(), key.modifiers()))
        return true;
    // Only printable text goes to the hot key handler. An arrow key such as Left has empty text,
    // and Ctrl with a letter gives a control character, so both fall through to the dialog.
    const QString text = key.text();
    return hot_key_handler && !text.isEmpty() && text != " " && text.at(0).isPrint() && hot_key_handler(text);
}

bool CAddTraceDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true consumes the key, so the focused control does not act on it as well. The cast
    // is valid because the event type is tested first.
    if (event->type() == QEvent::KeyPress && ForwardKey(static_cast<const QKeyEvent&>(*event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

CAddTraceDlg::~CAddTraceDlg() = default;

LauncherView CAddTraceDlg::Launcher() const
{
    return ReadLauncherView(link_);
}

void CAddTraceDlg::MessageBox(const std::string& text, const std::string& caption)
{
    // The icon depends on the exact caption "Error"; another spelling or case gives the warning
    // icon.
    const std::uint32_t icon = caption == "Error" ? platform::mb::IconError : platform::mb::IconWarning;
    platform::messages().show(text, caption, platform::mb::Ok | icon);
}

bool CAddTraceDlg::ShowDspMessage(const std::string& text, const std::string& caption)
{
    // The box is not modal, so show() returns at once and the user can go on working in the
    // dialog. It deletes itself when closed.
    auto* box = new QMessageBox(QMessageBox::Warning, toQString(caption), toQString(text), QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    // Fires for the OK button and also for CloseDspMessage, because closing a dialog ends in
    // finished too. Passing this as context drops the connection when the dialog is destroyed.
    connect(box, &QMessageBox::finished, this, [this] { model_->DspMessageClosed(); });
    dsp_message_ = box;
    box->show();
    return true;
}

void CAddTraceDlg::CloseDspMessage()
{
    if (dsp_message_)
        dsp_message_->close();
}

void CAddTraceDlg::Beep()
{
    platform::messages().beep(platform::mb::IconWarning);
}

// ---- Layout

QWidget* CAddTraceDlg::BuildSourceGroup()
{
    auto* group = new QGroupBox("Source:", this);
    auto* row = new QHBoxLayout(group);
    source_ = new QComboBox(group);
    // Keeps the width independent of the entries, so a long source text does not stretch the
    // dialog.
    source_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    browse_ = new QPushButton("&Browse...", group);
    row->addWidget(source_, 1);
    row->addWidget(browse_);
    return group;
}

QWidget* CAddTraceDlg::BuildFilterGroup()
{
    auto* group = new QGroupBox("Show:", this);
    auto* grid = new QGridLayout(group);
    for (std::size_t i = 0; i < filters_.size(); ++i) {
        // The text is a placeholder that FillNameFilters replaces. The boxes are a fixed window
        // onto a list that may be longer, and the scroll bar moves that window.
        filters_[i] = new QCheckBox(QString("filter %1").arg(i + 1), group);
        grid->addWidget(filters_[i], static_cast<int>(i), 0);
    }
    filter_scroll_ = new QScrollBar(Qt::Vertical, group);
    grid->addWidget(filter_scroll_, 0, 1, static_cast<int>(filters_.size()), 1);
    return group;
}

QWidget* CAddTraceDlg::BuildButtons()
{
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    add_ = new QPushButton("&Add", box);
    // Makes Enter press Add, which works because ForwardKey leaves Return and Enter to the dialog.
    add_->setDefault(true);
    test_points_ = new QPushButton("All Test &Pts.", box);
    monte_ = new QPushButton("Monte", box);
    done_ = new QPushButton("&Done", box);
    help_ = new QPushButton("&Help", box);
    auto* scale = new QGroupBox("Auto Scale:", box);
    auto* radios = new QVBoxLayout(scale);
    rescale_ = new QButtonGroup(this);
    int mode = 0;
    // The position in this list is the button's id: 0, 1 and 2. That id goes straight to
    // SetRescaleMode and comes back from RescaleMode, so reordering the texts would change which
    // mode each one selects.
    for (const char* text : {"New Trace Only", "With Like Traces", "Scale and Tile"}) {
        auto* radio = new QRadioButton(text, scale);
        radios->addWidget(radio);
        rescale_->addButton(radio, mode++);
    }
    new_plot_ = new QCheckBox("Make New Plot", box);
    for (QWidget* w : std::initializer_list<QWidget*>{add_, test_points_, monte_, scale, new_plot_, done_, help_})
        column->addWidget(w);
    column->addStretch(1);
    return box;
}

void CAddTraceDlg::Build()
{
    auto* grid = new QGridLayout(this);
    grid->addWidget(BuildSourceGroup(), 0, 0, 1, 2);
    auto* type_row = new QHBoxLayout;
    type_ = new QComboBox(this);
    type_row->addWidget(new QLabel("Type:", this));
    type_row->addWidget(type_, 1);
    grid->addLayout(type_row, 1, 0, 1, 2);
    grid->addWidget(BuildFilterGroup(), 2, 0);
    grid->addWidget(BuildButtons(), 2, 1, 3, 1);
    auto* trees = new QHBoxLayout;
    for (bool y : {true, false}) {
        auto* column = new QVBoxLayout;
        auto* head = new QHBoxLayout;
        // References to the member pointers, so the assignments below fill y_modifier_ and y_tree_
        // on the first pass and the x pair on the second.
        QComboBox*& modifier = y ? y_modifier_ : x_modifier_;
        QTreeWidget*& tree = y ? y_tree_ : x_tree_;
        modifier = new QComboBox(this);
        tree = make_tree(this);
        head->addWidget(new QLabel(y ? "Y Axis:" : "X Axis:", this));
        head->addWidget(modifier, 1);
        column->addLayout(head);
        column->addWidget(tree, 1);
        trees->addLayout(column);
    }
    grid->addLayout(trees, 3, 0);
}

void CAddTraceDlg::ConnectControls()
{
    connect(browse_, &QPushButton::clicked, this, &CAddTraceDlg::OnBrowse);
    // activated is emitted only for a choice by the user, so filling the box from the model does
    // not call the model again. The other combo boxes use it for the same reason.
    connect(source_, qOverload<int>(&QComboBox::activated), this, [this](int i) { model_->SelectSource(i); });
    connect(type_, qOverload<int>(&QComboBox::activated), this, [this](int i) { model_->SelectAnalysis(i); });
    for (std::size_t i = 0; i < filters_.size(); ++i)
        connect(filters_[i], &QCheckBox::clicked, this, [this, i] { model_->ApplyNameFilters(static_cast<int>(i)); });
    // Unlike activated, valueChanged also fires when the program moves the bar, hence the test of
    // reloading_.
    connect(filter_scroll_, &QScrollBar::valueChanged, this, [this](int v) {
        if (!reloading_)
            model_->ScrollNameFilters(5, v);
    });
    connect(x_modifier_, qOverload<int>(&QComboBox::activated), this, [this](int i) { model_->SelectXModifier(i); });
    connect(y_modifier_, qOverload<int>(&QComboBox::activated), this, [this](int i) { model_->SelectYModifier(i); });
    connect(y_tree_, &QTreeWidget::itemSelectionChanged, this, [this] { OnTreeSelection(true); });
    connect(x_tree_, &QTreeWidget::itemSelectionChanged, this, [this] { OnTreeSelection(false); });
    connect(y_tree_, &QTreeWidget::itemDoubleClicked, this, &CAddTraceDlg::OnDoubleClick);
    connect(x_tree_, &QTreeWidget::itemDoubleClicked, this, &CAddTraceDlg::OnDoubleClick);
    connect(rescale_, &QButtonGroup::idClicked, this, [this](int mode) { model_->SetRescaleMode(mode); });
    // The check box writes the model's field directly. Reload does not set the box from the model,
    // so a change made on the model's side would not show here.
    connect(new_plot_, &QCheckBox::toggled, this, [this](bool on) { model_->make_new_plot = on; });
    connect(add_, &QPushButton::clicked, this, [this] { model_->Add(); });
    connect(test_points_, &QPushButton::clicked, this, [this] { model_->OnAllTestPoints(); });
    // The dialog only announces the request; the flags are read at the moment of the click.
    connect(monte_, &QPushButton::clicked, this,
            [this] { emit RunDialogRequested(model_->MonteFlag(), model_->SweepFlag()); });
    connect(done_, &QPushButton::clicked, this, &CAddTraceDlg::OnDone);
    connect(help_, &QPushButton::clicked, this, &CAddTraceDlg::HelpRequested);
}

// ---- Showing the model

void CAddTraceDlg::Reload()
{
    // A nested call returns at once, so a model call made while filling cannot restart the
    // filling. OnTreeSelection and the filter scroll bar test the same flag and ignore signals
    // raised meanwhile.
    if (reloading_)
        return;
    reloading_ = true;
    FillSources();
    FillAnalyses();
    FillNameFilters();
    FillModifiers();
    // A selection in a tree changes only the buttons and modifier boxes;
    // the tree that sends the signal is not rebuilt under it.
    if (!tree_event_)
        FillTrees();
    UpdateButtons();
    reloading_ = false;
}

void CAddTraceDlg::FillSources()
{
    // Silences the box while it is cleared and refilled, since the current index passes through
    // values the user did not choose.
    const QSignalBlocker block(source_);
    source_->clear();
    for (const auto& line : model_->Sources())
        source_->addItem(toQString(line.Shown()), line.entry_index);
    source_->setCurrentIndex(model_->SelectedSource());
}

void CAddTraceDlg::FillAnalyses()
{
    const QSignalBlocker block(type_);
    type_->clear();
    for (const std::string& a : model_->Analyses())
        type_->addItem(toQString(a));
    type_->setCurrentIndex(model_->SelectedAnalysis());
}

void CAddTraceDlg::FillNameFilters()
{
    const auto& names = model_->NameFilters();
    const auto& states = model_->NameFilterStates();
    const int first = model_->FirstVisibleFilter();
    for (std::size_t i = 0; i < filters_.size(); ++i) {
        // Box i stands for name first + i: with first at 3, box 0 shows names[3] and box 1 shows
        // names[4]. Boxes that run past the end of the list are hidden below.
        const std::size_t n = static_cast<std::size_t>(first) + i;
        const QSignalBlocker block(filters_[i]);
        // With no names the first box becomes a checked, disabled "All", and the others are hidden
        // because n is never below a size of 0.
        if (names.empty() && i == 0) {
            filters_[i]->setText("All");
            filters_[i]->setChecked(true);
            filters_[i]->setEnabled(false);
            filters_[i]->show();
            continue;
        }
        filters_[i]->setVisible(n < names.size());
        filters_[i]->setEnabled(true);
        if (n < names.size()) {
            filters_[i]->setText(toQString(names[n]));
            // Only the state 1 shows as checked; any other value shows as unchecked.
            filters_[i]->setChecked(states[n] == 1);
        }
    }
    const int count = static_cast<int>(names.size());
    filter_scroll_->setVisible(count > 5);
    // The blocker comes before setRange, because a narrower range can clamp the old value and emit
    // valueChanged. With 8 names the range is 0 to 3, so the last position shows names[3] to
    // names[7]; with 5 or fewer it is 0 to 0 and the bar is hidden.
    const QSignalBlocker block(filter_scroll_);
    filter_scroll_->setRange(0, std::max(0, count - 5));
    filter_scroll_->setPageStep(5);
    filter_scroll_->setValue(first);
}

void CAddTraceDlg::FillModifiers()
{
    for (QComboBox* box : {x_modifier_, y_modifier_}) {
        const QSignalBlocker block(box);
        box->clear();
        for (const auto& m : model_->Modifiers())
            box->addItem(toQString(m.text), m.own);
    }
    // Needs no blocker, because setCurrentIndex does not emit activated, the only signal connected
    // on these boxes.
    x_modifier_->setCurrentIndex(model_->XModifierIndex());
    y_modifier_->setCurrentIndex(model_->YModifierIndex());
    x_modifier_->setVisible(model_->XModifierVisible());
    y_modifier_->setVisible(model_->YModifierVisible());
}

void CAddTraceDlg::FillTree(QTreeWidget* tree, const std::vector<VectorItem>& items, const VectorItem* selected)
{
    // Without the blocker, clear() and setCurrentItem() would report selections the user did not
    // make.
    const QSignalBlocker block(tree);
    tree->clear();
    for (const VectorItem& item : items)
        tree->addTopLevelItem(make_item(item));
    // The search is by address, so selected must point into the very items just added, not to an
    // equal copy. If nothing matches, no row is made current.
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (QTreeWidgetItem* q = find_item(tree->topLevelItem(i), selected)) {
            tree->setCurrentItem(q);
            break;
        }
}

void CAddTraceDlg::FillTrees()
{
    FillTree(y_tree_, model_->YTree(), model_->SelectedY());
    FillTree(x_tree_, model_->XTree(), model_->SelectedX());
}

void CAddTraceDlg::UpdateButtons()
{
    add_->setText(toQString(model_->AddText()));
    add_->setEnabled(model_->AddEnabled());
    test_points_->setText(toQString(model_->TestPointsText()));
    test_points_->setEnabled(model_->AllTestPointsEnabled());
    monte_->setText(toQString(model_->MonteText()));
    monte_->setEnabled(model_->MonteEnabled());
    done_->setText(toQString(model_->DoneText()));
    const QSignalBlocker block(rescale_);
    // button() returns null for an id outside the group, and then the present choice stays.
    // setChecked does not emit idClicked, so the model is not called.
    if (QAbstractButton* b = rescale_->button(model_->RescaleMode()))
        b->setChecked(true);
}

// ---- The user's choices

QMenu* CAddTraceDlg::BuildBrowseMenu()
{
    auto* menu = new QMenu(this);
    // The launcher state is read each time the menu is built, so the enabled entries match the
    // moment of the click.
    const LauncherView view = Launcher();
    const FilterList& list = model_->GetFilterList();
    for (std::size_t i = 0; i < list.Entries().size(); ++i) {
        // The command is the base plus the entry's position, so the third entry gets
        // kFilterCommandBase + 2. The same numbering identifies the two special entries, which are
        // enabled only when the launcher can supply them; the rest stay enabled.
        const int command = kFilterCommandBase + static_cast<int>(i);
        QAction* action = menu->addAction(toQString(list.Entries()[i].text));
        if (command == list.active_simulation_command)
            action->setEnabled(view.open && view.simulator_running);
        else if (command == list.project_output_command)
            action->setEnabled(view.open && !view.circuit_name.empty());
        // command is captured by value, because the action fires after this loop has ended.
        connect(action, &QAction::triggered, this, [this, command] {
            model_->CloseDspMessage();
            model_->OpenSource(command, true);
        });
    }
    return menu;
}

void CAddTraceDlg::OnBrowse()
{
    QMenu* menu = BuildBrowseMenu();
    // Blocks until an entry is chosen or the menu is dismissed.
    menu->exec(browse_->mapToGlobal(QPoint(0, 0)));
    // The menu is a child of the dialog, so without this each click would leave another one alive
    // until the dialog goes.
    menu->deleteLater();
}

void CAddTraceDlg::OnTreeSelection(bool y_tree)
{
    if (reloading_)
        return;
    QTreeWidget* tree = y_tree ? y_tree_ : x_tree_;
    QTreeWidgetItem* q = tree->currentItem();
    // With no current row the model receives null.
    const auto* item = q ? reinterpret_cast<const VectorItem*>(q->data(0, kItemRole).value<quintptr>()) : nullptr;
    // Set just for the model call. A Reload made from inside it then leaves both trees alone, so
    // the row behind this signal is not deleted while its handler runs.
    tree_event_ = true;
    if (y_tree)
        model_->SelectYItem(item);
    else
        model_->SelectXItem(item);
    tree_event_ = false;
}

void CAddTraceDlg::OnDoubleClick()
{
    // A double click follows the same condition as the Add button, and beeps where the button
    // would be disabled.
    if (model_->AddEnabled())
        model_->Add();
    else
        Beep();
}

void CAddTraceDlg::OnDone()
{
    // With the DSP filter active, Done writes the selected variable and leaves the dialog open.
    if (model_->DspFilter()) {
        model_->WriteSelectedDspVariable();
        return;
    }
    // Hides without destroying, so the model and its selections are still there when the dialog is
    // shown again.
    hide();
}

std::optional<double> CAddTraceDlg::AskNumber(const std::string& prompt)
{
    double value = 0;
    // The result is taken only if the prompt reports success, so an entered 0 stays distinct from
    // no answer.
    if (!ScriptPromptRunner(this).AskNumber(prompt, value))
        return std::nullopt;
    return value;
}

} // namespace viewerdlg
