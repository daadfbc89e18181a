/*
 * The dialog shows one tab of a CTracePropertiesModel at a time and leaves it to the model whether
 * a name, a tab change or OK is accepted. Picked units go to the model at once, while typed names
 * stay in the edits until focus leaves them, another tab is clicked or OK is pressed. ShowTab and
 * the focus handler write the model's names back into the edits. RunTracePropertiesDialog chooses
 * the trace, gathers the units, runs the dialog and updates the document if something changed.
 */
#include "viewer/dialogs/ui/trace_properties_dlg.h"

#include "common/dialogs/ui/color_dialogs_ui.h"

#include "platform/qt_text.h"
#include "script/script.h"
#include "viewer/dialogs/natural_order.h"
#include "viewer/document/graph_doc.h"
#include "viewer/graph/graph_plot.h"
#include "viewer/graph/graph_trace.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

namespace viewerdlg {

CTracePropertiesDlg::CTracePropertiesDlg(CTracePropertiesModel& model, QWidget* parent) : QDialog(parent), model_(model)
{
    setWindowTitle(QStringLiteral("Trace Properties"));
    tabs_ = new QTabBar(this);
    // Tabs are added in the model's order, so a tab bar index and a model tab index mean the same
    // tab.
    for (const TracePropertiesTab& tab : model.Tabs()) {
        const int i = tabs_->addTab(QString::number(tab.trace->GetWaveNumber()));
        tabs_->setTabTextColor(i, korvalen::ColorOfValue(tab.trace->GetColor()));
    }
    tabs_->setCurrentIndex(model.CurrentTab());
    auto* info = new QFormLayout;
    const char* info_captions[] = {"Data Source:", "Date and Time:", "Analysis Type:", "Spice Plot Name:"};
    // The order of the captions must match the texts array in ShowTab, which fills these labels by
    // index.
    for (int i = 0; i < 4; ++i) {
        info_[i] = new QLabel(this);
        info->addRow(QString::fromLatin1(info_captions[i]), info_[i]);
    }
    auto* axes = new QHBoxLayout;
    for (int axis = 0; axis < 2; ++axis) {
        groups_[axis] = new QGroupBox(this);
        auto* form = new QFormLayout(groups_[axis]);
        names_[axis] = new QLineEdit(groups_[axis]);
        names_[axis]->installEventFilter(this);
        units_[axis] = new QComboBox(groups_[axis]);
        form->addRow(QStringLiteral("Name:"), names_[axis]);
        const char* rows[] = {"Original Name:", "Min Value:", "Max Value:", "Number of Points:"};
        for (int r = 0; r < 4; ++r) {
            values_[axis][r] = new QLabel(groups_[axis]);
            form->addRow(QString::fromLatin1(rows[r]), values_[axis][r]);
            if (r == 0)
                form->addRow(QStringLiteral("Units:"), units_[axis]);
        }
        axes->addWidget(groups_[axis]);
        // activated is emitted for the user's picks only, so FillUnits can set the current item
        // without calling PickUnits. The item data identifies the unit, because its position in
        // the sorted list does not.
        connect(units_[axis], &QComboBox::activated, this,
                [this, axis](int index) { model_.PickUnits(axis, units_[axis]->itemData(index).toInt()); });
    }
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Leaving a name edit for Cancel checks nothing.
    cancel->setProperty("cancel", true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addLayout(info);
    layout->addLayout(axes);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &CTracePropertiesDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CTracePropertiesDlg::reject);
    // Qt emits tabBarClicked before it changes the current tab, so the model can take the names of
    // the old tab first. The index is -1 for a click beside the tabs.
    connect(tabs_, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index < 0 || index == model_.CurrentTab())
            return;
        // Keeps eventFilter from running its own name check if an edit loses focus during the
        // change; ChangeTab already receives both names.
        switching_ = true;
        if (model_.ChangeTab(index, platform::fromQString(names_[0]->text()), platform::fromQString(names_[1]->text())))
            ShowTab();
        switching_ = false;
    });
    // Putting the index back emits this signal once more, but then with the model's own tab, so it
    // ends there.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        // The tab bar follows the model: a refused change goes back.
        if (index != model_.CurrentTab())
            tabs_->setCurrentIndex(model_.CurrentTab());
    });
    ShowTab();
}

// Builds the list in natural order while the item data keeps each unit's index in the table. With
// a table of b, a, the second name goes in at position 0 with data 1. The shown vector mirrors the
// list so that the insert positions agree.
void CTracePropertiesDlg::FillUnits(int axis)
{
    QComboBox* list = units_[axis];
    list->clear();
    std::vector<std::string> shown;
    for (std::size_t i = 0; i < model_.UnitTable().size(); ++i) {
        const std::string& name = model_.UnitTable()[i].name;
        const std::size_t at = NaturalInsertIndex(shown, name);
        shown.insert(shown.begin() + static_cast<std::ptrdiff_t>(at), name);
        list->insertItem(static_cast<int>(at), platform::toQString(name), static_cast<int>(i));
    }
    const QString current = platform::toQString(model_.Tab().units[axis]);
    int found = list->findText(current);
    // A unit that is not in the table still has to be shown, so it goes on top with -1 in place of
    // a table index.
    if (found < 0) {
        list->insertItem(0, current, -1);
        found = 0;
    }
    list->setCurrentIndex(found);
}

void CTracePropertiesDlg::ShowTab()
{
    tabs_->setCurrentIndex(model_.CurrentTab());
    const TraceInformation info = model_.Information();
    const std::string* texts[] = {&info.data_source, &info.date_time, &info.analysis_type, &info.plot_name};
    for (int i = 0; i < 4; ++i)
        info_[i]->setText(platform::toQString(*texts[i]));
    for (int axis = 0; axis < 2; ++axis) {
        groups_[axis]->setTitle(QString::fromStdString(model_.GroupTitle(axis)));
        names_[axis]->setText(platform::toQString(model_.Tab().names[axis]));
        names_[axis]->setEnabled(!model_.Smith());
        units_[axis]->setEnabled(!model_.Smith());
        FillUnits(axis);
        values_[axis][0]->setText(platform::toQString(info.original_name[axis]));
        values_[axis][1]->setText(platform::toQString(info.minimum[axis]));
        values_[axis][2]->setText(platform::toQString(info.maximum[axis]));
        values_[axis][3]->setText(platform::toQString(info.points[axis]));
    }
}

// When a name edit loses focus, the model checks both names, and a refusal brings the focus back.
// The check is skipped when focus goes to the button with the "cancel" property, so a bad name
// cannot block leaving the dialog.
bool CTracePropertiesDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && !switching_ && isVisible()) {
        for (int axis = 0; axis < 2; ++axis)
            if (watched == names_[axis]) {
                QWidget* to = QApplication::focusWidget();
                const bool to_cancel = to && to->property("cancel").toBool();
                if (!to_cancel && !model_.NameEditLeft(axis, platform::fromQString(names_[0]->text()),
                                                       platform::fromQString(names_[1]->text())))
                    names_[axis]->setFocus();
                // Both edits are reloaded whatever the outcome, so they show the names the model
                // holds and not the typed text.
                for (int a = 0; a < 2; ++a)
                    names_[a]->setText(platform::toQString(model_.Tab().names[a]));
            }
    }
    return QDialog::eventFilter(watched, event);
}

// OkRefused is read after Ok, and a refusal keeps the dialog open. OK without a change closes
// through QDialog::reject directly, which bypasses the override below and so does not call the
// model's Cancel.
void CTracePropertiesDlg::accept()
{
    changed_ = model_.Ok(platform::fromQString(names_[0]->text()), platform::fromQString(names_[1]->text()));
    if (model_.OkRefused())
        return;
    if (changed_)
        QDialog::accept();
    else
        QDialog::reject();
}

// The Escape key and the window's close button come through here too, so the model's Cancel runs
// for them as well.
void CTracePropertiesDlg::reject()
{
    model_.Cancel();
    QDialog::reject();
}

bool RunTracePropertiesDialog(QWidget* parent, graphdoc::CTrovaDoc& document, graph::CGraphTrace* trace)
{
    if (!trace && document.CurrentPlot())
        trace = document.CurrentPlot()->GetCurrentTrace();
    if (!trace) {
        document.Shell().Beep(graphdoc::ViewerShell::Icon::Warning);
        return false;
    }
    // The unit kinds are read while a DocumentScope for this document is active; the inner block
    // ends that scope before the dialog runs.
    std::vector<graph::UnitKind> units;
    {
        graphdoc::DocumentScope scope(document);
        units = script::unit_rules().Kinds();
    }
    CTracePropertiesModel model(document, trace, std::move(units), document.Preferences().Values().legend_digits);
    if (model.Tabs().empty())
        return false;
    CTracePropertiesDlg dialog(model, parent);
    dialog.exec();
    if (!dialog.Changed())
        return false;
    document.SetModifiedFlag();
    document.RefreshViewsAndScaling();
    return true;
}

} // namespace viewerdlg
