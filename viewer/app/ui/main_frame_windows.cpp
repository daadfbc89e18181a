/*
 * Connects the main frame with its tool windows: the Scaling dialog, the run dialogs opened from
 * Add Waveform, two tool bar lists and a digital viewer for each document. Menu, dialog and tool
 * bar events arrive through connections made here, while the frame calls in when documents or
 * plots change; both routes end in refreshing the dialogs, lists or viewer windows from the state
 * the host gives. The lists share a flag that tells refilling from a user's choice, and plot
 * refills are put off to the event loop. ForgetDocument must run for a document that goes, because
 * the dialog and the viewer map keep pointers to it.
 */
#include "viewer/app/ui/main_frame_windows.h"

#include "common/dialogs/ui/custom_tool_bar.h"
#include "platform/message_service.h"
#include "platform/qt_text.h"
#include "platform/registry.h"
#include "viewer/app/trova_app_rules.h"
#include "viewer/app/window_state.h"
#include "viewer/dialogs/add_trace_model.h"
#include "viewer/dialogs/ui/add_trace_dlg.h"
#include "viewer/dialogs/ui/monte_carlo_dlg.h"
#include "viewer/dialogs/ui/scaling_dlg.h"
#include "viewer/digital/digital_viewer.h"
#include "viewer/digital/ui/digital_setup_dialog.h"
#include "viewer/digital/ui/digital_view.h"
#include "viewer/document/graph_doc.h"
#include "viewer/document/viewer_program.h"
#include "viewer/graph/graph_trace.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QMenu>
#include <QTimer>

namespace trova {

namespace {

constexpr const char* kDigitalPlacement = "DViewWindow";
constexpr int kDigitalFrameInset = 50;

// The Add Waveform dialog's source for the Monte Carlo and Sweep dialogs,
// with the sweep's Add and the long runs' undo switch.
class FrameMonteSource : public viewerdlg::AddTraceMonteSource {
public:
    // The driver is looked up through a function instead of being stored, so a file attached after
    // construction is found and a detached one gives null.
    FrameMonteSource(const ToolWindowsHost& host, viewerdlg::CAddTraceModel& model)
        : AddTraceMonteSource(model,
                              [&model]() -> platform::CImportFilterDriver* {
                                  return model.FilterDriver().IsAttached() ? &model.FilterDriver() : nullptr;
                              }),
          host_(host), model_(model)
    {
    }
    bool AddSweepVector(const std::string& path, const std::string& x, bool x_is_scale) override
    {
        // The vector is read before a target document is asked for, because that request may
        // create a document: a failed read then leaves no empty one behind.
        graph::CGraphTrace* trace = model_.ReadVectors(x, path, true);
        if (!trace)
            return false;
        graphdoc::CTrovaDoc* doc = host_.sweep_target_document();
        if (!doc) {
            // With no document to take the trace, this function still holds it and has to delete
            // it.
            graph::CGraphTrace::DeleteVectors(trace);
            return false;
        }
        return doc->AddSourceTrace(trace, {}, {}, model_.make_new_plot, x_is_scale, true);
    }
    void SetDocumentUndo(graphdoc::CTrovaDoc& document, bool on) override { document.SetUndoEnabled(on); }
    void SetWaitCursor(bool on) override { host_.set_wait_cursor(on); }

private:
    // Refers to the host_ member of ToolWindows, which is declared before monte_source_ and so is
    // destroyed after this object.
    const ToolWindowsHost& host_;
    viewerdlg::CAddTraceModel& model_;
};

// Reads two waveforms from the Add Waveform dialog's source: the trace it
// reads gives up its samples and is deleted.
digital::WaveformPairReader source_reader(viewerdlg::CAddTraceModel& model)
{
    // The reader keeps a reference to the model and must not be called once the Add Waveform
    // dialog is gone.
    return [&model](const std::string& x, const std::string& y) -> std::optional<WaveformSamples> {
        graph::CGraphTrace* trace = model.ReadVectors(x, y, false);
        if (!trace)
            return std::nullopt;
        // The samples have to be taken before the next line deletes the trace that holds them.
        std::optional<WaveformSamples> samples = TraceSamples(*trace);
        graph::CGraphTrace::DeleteVectors(trace);
        return samples;
    };
}

void show_viewer_message(const digital::ViewerMessage& message, bool bus)
{
    // The answer is not looked at, so Cancel on a bus message does not hold back the messages
    // after it.
    platform::messages().show(message.text, message.caption,
                              (bus ? platform::mb::OkCancel : platform::mb::Ok) | platform::mb::IconError);
}

// Takes right and bottom as lying just past the rectangle, which makes the width a plain
// difference: left 100 and right 500 give 400.
QRect rect_of(const platform::Rect32& r)
{
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

} // namespace

// The menus and the Add Waveform dialog are read from the host here, so they must be set
// beforehand. context_ is created in the initializer list because both calls in the body connect
// to it.
ToolWindows::ToolWindows(ToolWindowsHost host) : host_(std::move(host)), context_(std::make_unique<QObject>())
{
    AddMenuCommands();
    ConnectAddTrace();
}

// The frame's windows outlive this object while the frame goes: nothing
// they report may reach it afterwards.
ToolWindows::~ToolWindows()
{
    // Destroying the context first ends the signal connections and drops a plot refill still
    // waiting in its timer.
    context_.reset();
    // The bar's handler is a plain function that captures this object, so the context does not end
    // it. It is replaced by the handler for the other notifications, which keeps the buttons
    // working.
    if (bar_)
        bar_->SetNotifyHandler(other_notifications);
    // The dialogs' models read the source this object owns.
    delete monte_.data();
    // monte_source_ is destroyed only after this body, so both dialogs go while it still exists.
    // If a parent has already deleted one, its QPointer is null and the delete does nothing.
    delete sweep_.data();
}

viewerdlg::CMonteCarloDlg* ToolWindows::MonteCarloDialog() const
{
    return monte_.data();
}
viewerdlg::CSweepResultsDlg* ToolWindows::SweepDialog() const
{
    return sweep_.data();
}
QComboBox* ToolWindows::PlotCombo() const
{
    return plot_combo_.data();
}
QComboBox* ToolWindows::UpdateModeCombo() const
{
    return mode_combo_.data();
}

viewerdlg::CAddTraceModel* ToolWindows::AddTraceModel() const
{
    return host_.add_trace ? &host_.add_trace->Model() : nullptr;
}

// --- Scaling dialog -----------------------------------------------------------

viewerdlg::CScalingDlg* ToolWindows::MakeScalingDialog()
{
    // scaling_ is a plain pointer that is not cleared when the dialog dies, unlike the run
    // dialogs' pointers, so the dialog must exist for as long as this object uses it.
    scaling_ = new viewerdlg::CScalingDlg(host_.window, host_.shown_document);
    scaling_->shortcut_key = host_.shortcut_key;
    scaling_->script_hot_key = host_.script_hot_key;
    // The model reaches the document's link and label operations through these hooks. They capture
    // nothing and work on the document passed in, so a change of active document does not affect
    // them.
    viewerdlg::ScalingLinkHooks& hooks = scaling_->Model().LinkHooks();
    hooks.can_link = [](graphdoc::CTrovaDoc& doc, graph::CGraphPlot& plot) { return doc.LinkTraces(&plot); };
    hooks.set_master = [](graphdoc::CTrovaDoc& doc, graph::CGraphTrace& trace) { doc.SetMasterTrace(&trace); };
    hooks.clear_master = [](graphdoc::CTrovaDoc& doc) { doc.ClearMasterLink(); };
    hooks.create_auto_label = [](graphdoc::CTrovaDoc& doc, int plot_choice) { doc.CreateAutoLabel(plot_choice, 1); };
    scaling_->UpdateFromPlot(true);
    return scaling_;
}

bool ToolWindows::ScalingModeChanged(bool record)
{
    return scaling_ && scaling_->ModeChanged(record);
}

void ToolWindows::LoadScalingMode()
{
    if (!scaling_)
        return;
    const viewerdlg::ScalingModel& model = scaling_->Model();
    // The dialog's present mode and flag are passed as defaults, for a profile that has no entry
    // yet.
    const int mode =
        platform::getProfileInt(kProfileName, kPreferencesSection, "ScalingDlgMode", static_cast<int>(model.Mode()));
    const int standard =
        platform::getProfileInt(kProfileName, kPreferencesSection, "ScalingDlgNormIncr", model.Standard() ? 1 : 0);
    // Only 1 selects MinMax; any other stored number, such as 0 or 7, ends as ScaleOffset.
    scaling_->SetMode(mode == 1 ? viewerdlg::ScalingMode::MinMax : viewerdlg::ScalingMode::ScaleOffset);
    scaling_->SetStandardIntervals(standard != 0);
    // Records the loaded values as the saved ones, so that a later ScalingModeChanged(false)
    // compares with the profile's state.
    scaling_->ModeChanged(true);
}

void ToolWindows::SaveScalingMode()
{
    if (!scaling_)
        return;
    platform::writeProfileInt(kProfileName, kPreferencesSection, "ScalingDlgMode",
                              static_cast<int>(scaling_->Model().Mode()));
    platform::writeProfileInt(kProfileName, kPreferencesSection, "ScalingDlgNormIncr",
                              scaling_->Model().Standard() ? 1 : 0);
    // What was just written becomes the state that later changes are compared with.
    scaling_->ModeChanged(true);
}

// A redraw after a command: plot names may have changed too.
void ToolWindows::ReloadScaling(graphdoc::CTrovaDoc&)
{
    // The document passed in is not used: the dialog refreshes from the plot it was last given by
    // SetPlot.
    if (scaling_)
        scaling_->UpdateFromPlot(true);
    RequestPlotFill();
}

// --- What the frame and the application report ----------------------------------

void ToolWindows::OnActiveDocumentChanged()
{
    // Without an active document the dialog is given null for both document and plot, so it does
    // not keep the previous ones. SetPlot comes first because UpdateFromPlot reads what it set.
    if (scaling_) {
        graphdoc::CTrovaDoc* doc = host_.shown_document();
        scaling_->SetPlot(doc, doc ? doc->CurrentPlot() : nullptr);
        scaling_->UpdateFromPlot(false);
    }
    RequestPlotFill();
    FillUpdateModeCombo();
}

// Only the active document's plot is shown: a script running in another
// document does not take the windows away from the one the user sees.
void ToolWindows::OnCurrentPlotChanged(graphdoc::CTrovaDoc& document)
{
    if (host_.shown_document() != &document)
        return;
    if (scaling_) {
        scaling_->SetPlot(&document, document.CurrentPlot());
        scaling_->UpdateFromPlot(false);
    }
    RequestPlotFill();
}

void ToolWindows::OnDocumentsChanged()
{
    RequestPlotFill();
}

void ToolWindows::ForgetDocument(const graphdoc::CTrovaDoc& document)
{
    // Clears the dialog only when it shows this document; closing one in the background leaves it
    // alone.
    if (scaling_ && scaling_->Model().Document() == &document) {
        scaling_->SetPlot(nullptr, nullptr);
        scaling_->UpdateFromPlot(false);
    }
    if (const auto it = digital_.find(&document); it != digital_.end()) {
        // The placement is read from the live window, so it must be saved before the erase
        // destroys it. The erase destroys the frame before the viewer it refers to, since members
        // go in reverse order of declaration.
        if (it->second.frame)
            SaveDigitalPlacement(*it->second.frame);
        digital_.erase(it);
    }
    RequestPlotFill();
}

void ToolWindows::UpdateCommands()
{
    graphdoc::CTrovaDoc* doc = host_.shown_document();
    // The actions are null when their menu was not supplied, hence the check on each.
    for (QAction* action : {init_digital_action_.data(), digital_toggle_action_.data()})
        if (action)
            action->setEnabled(doc != nullptr);
    if (QAction* toggle = digital_toggle_action_.data()) {
        const digital::CDigiFrame* shown = doc ? DigitalFrame(*doc) : nullptr;
        // setChecked does not emit triggered, so bringing the mark up to date does not run the
        // toggle command.
        toggle->setChecked(shown && shown->isVisible());
    }
}

void ToolWindows::SaveWindowState()
{
    // All documents share one profile entry, so a single frame's placement is written and the loop
    // stops.
    for (const auto& [doc, windows] : digital_)
        if (windows.frame) {
            SaveDigitalPlacement(*windows.frame);
            return;
        }
}

// --- Menus ------------------------------------------------------------------------

void ToolWindows::AddMenuCommands()
{
    if (QMenu* actions = host_.actions_menu) {
        actions->addSeparator();
        QAction* init =
            host_.add_menu_command(actions, cmd::InitDigitalViewer, QStringLiteral("Initialize Digital &Viewer"));
        init_digital_action_ = init;
        // The document is looked up when the command runs, so it acts on the one active then, not
        // on the one active when the menu was built.
        QObject::connect(init, &QAction::triggered, context_.get(), [this] {
            if (graphdoc::CTrovaDoc* doc = host_.shown_document())
                OnInitDigitalViewer(*doc);
        });
    }
    if (QMenu* window = host_.window_menu) {
        QAction* toggle = host_.add_menu_command(window, cmd::DigitalViewer, QStringLiteral("&Digital-Data Viewer"));
        digital_toggle_action_ = toggle;
        // Qt flips the check mark before the handler runs. The handler goes by the window's
        // visibility instead, and UpdateCommands brings the mark back into line, for example after
        // a cancelled set-up.
        toggle->setCheckable(true);
        QObject::connect(toggle, &QAction::triggered, context_.get(), [this] {
            if (graphdoc::CTrovaDoc* doc = host_.shown_document())
                OnToggleDigitalViewer(*doc);
        });
    }
}

// --- Monte Carlo and Sweep dialogs ----------------------------------------------------

void ToolWindows::ConnectAddTrace()
{
    // Without the dialog monte_source_ stays null, and both Show functions for the run dialogs
    // then return at once.
    viewerdlg::CAddTraceDlg* add_trace = host_.add_trace;
    if (!add_trace)
        return;
    monte_source_ = std::make_unique<FrameMonteSource>(host_, add_trace->Model());
    QObject::connect(add_trace, &viewerdlg::CAddTraceDlg::RunDialogRequested, context_.get(),
                     [this](bool monte_carlo, bool sweep) {
                         // Monte Carlo wins if both flags are set; with neither set nothing opens.
                         if (monte_carlo)
                             ShowMonteCarloDialog();
                         else if (sweep)
                             ShowSweepDialog();
                     });
    QObject::connect(add_trace, &viewerdlg::CAddTraceDlg::RunDialogsClosing, context_.get(),
                     [this] { CloseRunDialogs(); });
}

void ToolWindows::ShowMonteCarloDialog()
{
    if (!monte_source_)
        return;
    viewerdlg::CMonteCarloDlg* dialog = monte_.data();
    // The dialog is made on the first request and reused afterwards. If it has been destroyed
    // meanwhile, the QPointer is null and a new one is made; Refresh runs in either case.
    if (!dialog) {
        dialog = new viewerdlg::CMonteCarloDlg(
            std::make_unique<viewerdlg::CMonteCarloModel>(*host_.program, *monte_source_), host_.add_trace);
        monte_ = dialog;
    }
    dialog->Refresh();
}

void ToolWindows::ShowSweepDialog()
{
    if (!monte_source_)
        return;
    viewerdlg::CSweepResultsDlg* dialog = sweep_.data();
    if (!dialog) {
        // Reads through the same source object as the Monte Carlo dialog.
        dialog = new viewerdlg::CSweepResultsDlg(
            std::make_unique<viewerdlg::CSweepModel>(*host_.program, *monte_source_), host_.add_trace);
        sweep_ = dialog;
    }
    dialog->Refresh();
}

void ToolWindows::CloseRunDialogs()
{
    // Hidden dialogs are skipped, so accept() does not signal a second time for one that is
    // already closed. The casts give both pointers the one type the list needs.
    for (QDialog* dialog : {static_cast<QDialog*>(monte_.data()), static_cast<QDialog*>(sweep_.data())})
        if (dialog && dialog->isVisible())
            dialog->accept();
}

// --- The tool bar's lists ------------------------------------------------------------

void ToolWindows::WatchToolBarLists(korvalen::CCustomToolBar& bar)
{
    bar_ = &bar;
    // The handler is set before the existing lists are asked for. Those are passed on as if the
    // bar had just announced them, with code 3, so both cases share one path.
    bar.SetNotifyHandler([this](const korvalen::ToolBarNotification& note) { OnToolBarNotification(note); });
    // Lists the bar made before it had the handler.
    for (unsigned id : {kPlotListId, kUpdateModeListId})
        if (QComboBox* list = bar.ListBoxOf(id))
            OnToolBarNotification({id, 3, list});
}

void ToolWindows::OnToolBarNotification(const korvalen::ToolBarNotification& note)
{
    const bool plots = note.id == kPlotListId, modes = note.id == kUpdateModeListId;
    // Code 3 hands over a list and code 4 takes it away. Other codes, and other controls' ids, go
    // on to other_notifications if it is set.
    if ((note.code != 3 && note.code != 4) || (!plots && !modes)) {
        if (other_notifications)
            other_notifications(note);
        return;
    }
    QPointer<QComboBox>& kept = plots ? plot_combo_ : mode_combo_;
    if (note.code == 4) {
        // Only the list being kept is forgotten: if a replacement was announced before the old
        // list goes, the replacement stays.
        if (kept == note.listBox)
            kept = nullptr;
        return;
    }
    kept = note.listBox;
    if (!kept)
        return;
    if (plots) {
        // activated is emitted for the user's choices, not when code sets the current index.
        QObject::connect(kept.data(), qOverload<int>(&QComboBox::activated), context_.get(),
                         [this](int index) { OnPlotChosen(index); });
        FillPlotCombo();
    } else {
        QObject::connect(kept.data(), qOverload<int>(&QComboBox::activated), context_.get(),
                         [this](int index) { OnUpdateModeChosen(index); });
        FillUpdateModeCombo();
    }
}

// A script that makes many plots changes the current plot at each: the
// list is filled once when the program is back in its event loop.
void ToolWindows::RequestPlotFill()
{
    // Requests made while one is waiting are merged: ten plot changes in one script give one
    // refill. Without a list there is nothing to schedule.
    if (plot_fill_pending_ || !plot_combo_)
        return;
    plot_fill_pending_ = true;
    QTimer::singleShot(0, context_.get(), [this] {
        // Cleared before the fill, so a request made during it schedules another instead of being
        // lost.
        plot_fill_pending_ = false;
        FillPlotCombo();
    });
}

void ToolWindows::FillPlotCombo()
{
    // Rebuilt even without a list. When there is one, its row i stands for entries[i], which
    // OnPlotChosen relies on, so the two must be filled together and in the same order.
    plot_choices_ = ListPlotChoices(host_.program->Documents(), host_.shown_document());
    if (!plot_combo_)
        return;
    // While this is set the choice handlers return at once, so refilling cannot be taken for the
    // user's choice.
    filling_ = true;
    plot_combo_->clear();
    for (const PlotChoice& choice : plot_choices_.entries)
        plot_combo_->addItem(platform::toQString(choice.text));
    plot_combo_->setCurrentIndex(plot_choices_.selected);
    filling_ = false;
}

void ToolWindows::OnPlotChosen(int index)
{
    if (filling_ || index < 0 || index >= static_cast<int>(plot_choices_.entries.size()))
        return;
    // Copied, so that the entry stays valid if a later step replaces plot_choices_.
    const PlotChoice choice = plot_choices_.entries[static_cast<std::size_t>(index)];
    // Refills are delayed, so the list can still name a plot or document that has gone. The
    // pointers are checked against the open documents before they are followed; a stale choice
    // only refreshes the list.
    if (!PlotStillOpen(host_.program->Documents(), choice.document, choice.plot)) {
        FillPlotCombo();
        return;
    }
    if (choice.document != host_.shown_document())
        host_.bring_document_forward(*choice.document);
    // Picking the plot that is already current changes nothing in its document, although the
    // document may just have been brought forward.
    if (choice.plot != choice.document->CurrentPlot()) {
        choice.document->SetCurrentPlot(choice.plot);
        choice.document->RefreshViewsAndScaling();
    }
    FillPlotCombo();
}

void ToolWindows::FillUpdateModeCombo()
{
    if (!mode_combo_)
        return;
    filling_ = true;
    // The entries are fixed and are added only to an empty list; later calls just move the
    // selection.
    if (mode_combo_->count() == 0)
        for (const UpdateModeEntry& entry : kUpdateModeEntries)
            mode_combo_->addItem(QString::fromLatin1(entry.text), entry.command);
    // The preference value is used directly as the row, so kUpdateModeEntries must keep the order
    // of those values: 2 selects the third entry.
    mode_combo_->setCurrentIndex(host_.program->Preferences().Values().update_mode);
    filling_ = false;
}

void ToolWindows::OnUpdateModeChosen(int index)
{
    if (filling_)
        return;
    ChooseUpdateMode(host_.program->Preferences(), index);
    // The selection is read back from the preferences, so the list shows the mode in force and not
    // merely the row clicked.
    FillUpdateModeCombo();
}

// --- Digital-data viewer ----------------------------------------------------------------

digital::DigitalViewer* ToolWindows::DigitalViewer(const graphdoc::CTrovaDoc& document) const
{
    // Uses find, because operator[] would add an empty entry for every document asked about.
    const auto it = digital_.find(&document);
    return it == digital_.end() ? nullptr : it->second.viewer.get();
}

digital::CDigiFrame* ToolWindows::DigitalFrame(const graphdoc::CTrovaDoc& document) const
{
    const auto it = digital_.find(&document);
    return it == digital_.end() ? nullptr : it->second.frame.get();
}

QWidget* ToolWindows::DialogParent() const
{
    graphdoc::CTrovaDoc* doc = host_.shown_document();
    QWidget* view = doc ? host_.graph_view_of(*doc) : nullptr;
    return view ? view : host_.window;
}

void ToolWindows::OnInitDigitalViewer(graphdoc::CTrovaDoc& document)
{
    viewerdlg::CAddTraceModel* model = AddTraceModel();
    // The entry and its viewer are created before the dialog and remain if it is cancelled. There
    // is no frame then, so the toggle command opens the set-up again.
    DigitalWindows& windows = digital_[&document];
    if (!windows.viewer)
        windows.viewer = std::make_unique<digital::DigitalViewer>(document);
    digital::CDigiInitDlg dialog(windows.viewer->Setup(), model ? model->GetSourcePath(true) : std::string(), kAppTitle,
                                 DialogParent());
    if (dialog.exec() != QDialog::Accepted)
        return;
    ApplyDigitalSetup(document, dialog.Setup());
}

bool ToolWindows::ApplyDigitalSetup(graphdoc::CTrovaDoc& document, const digital::DigitalSetup& setup)
{
    DigitalWindows& windows = digital_[&document];
    if (!windows.viewer)
        windows.viewer = std::make_unique<digital::DigitalViewer>(document);
    // Build receives only a reader, so the set-up has to be stored in the viewer first.
    windows.viewer->StoreSetup(setup);
    viewerdlg::CAddTraceModel* model = AddTraceModel();
    // With no file attached, the active simulation is opened so that the reader has something to
    // read from.
    if (model && !model->FilterDriver().IsAttached())
        model->OpenActiveSimulation(false);
    const std::vector<digital::ViewerMessage> messages =
        windows.viewer->Build(model ? source_reader(*model) : digital::WaveformPairReader());
    // Without a clock the viewer is not shown and the caller gets false, but the set-up stays
    // stored. With one, bus messages come after the window is up and the result is still true.
    if (!windows.viewer->HasClock()) {
        for (const digital::ViewerMessage& message : messages)
            show_viewer_message(message, false);
        return false;
    }
    ShowDigitalFrame(document, windows);
    for (const digital::ViewerMessage& message : messages)
        show_viewer_message(message, true);
    return true;
}

bool ToolWindows::ReopenDigitalViewer(graphdoc::CTrovaDoc& document)
{
    auto viewer = std::make_unique<digital::DigitalViewer>(document);
    // A document without buses has nothing to show, which counts as success. No map entry is made
    // for it.
    if (viewer->BusCount() == 0)
        return true;
    // The new viewer is still a local here, so a failure leaves any windows the document already
    // has as they were.
    if (!viewer->Reopen()) {
        platform::messages().show("Failed to create digital viewer window.", "Plotvane Error",
                                  platform::mb::Ok | platform::mb::IconError);
        return false;
    }
    DigitalWindows& windows = digital_[&document];
    // The old frame was built on a reference to the old viewer, so it must go before that viewer
    // is replaced.
    windows.frame.reset();
    windows.viewer = std::move(viewer);
    ShowDigitalFrame(document, windows);
    return true;
}

void ToolWindows::ShowDigitalFrame(graphdoc::CTrovaDoc& document, DigitalWindows& windows)
{
    if (!windows.frame) {
        windows.frame =
            std::make_unique<digital::CDigiFrame>(*windows.viewer, document, platform::toQString(document.Title()));
        // The starting place when no usable one is stored: 50 pixels in on each side, so a 1000 by
        // 700 main window gives 900 by 600.
        windows.frame->setGeometry(host_.window->geometry().adjusted(kDigitalFrameInset, kDigitalFrameInset,
                                                                     -kDigitalFrameInset, -kDigitalFrameInset));
        const auto bytes = platform::getProfileBinary(kProfileName, kPreferencesSection, kDigitalPlacement);
        const auto placement = bytes ? DecodePlacement(*bytes) : std::nullopt;
        // An empty or inverted rectangle is refused, for example left and right both 100, which
        // would give a window of no width.
        if (placement && placement->normalPosition.right > placement->normalPosition.left &&
            placement->normalPosition.bottom > placement->normalPosition.top)
            windows.frame->setGeometry(rect_of(placement->normalPosition));
    }
    // Done for a reused frame too, since ApplyDigitalSetup has just rebuilt the viewer behind it.
    windows.frame->View()->ResetLayout();
    windows.frame->show();
    windows.frame->raise();
    windows.frame->View()->viewport()->update();
}

void ToolWindows::OnToggleDigitalViewer(graphdoc::CTrovaDoc& document)
{
    digital::CDigiFrame* shown = DigitalFrame(document);
    if (!shown) {
        OnInitDigitalViewer(document);
        return;
    }
    if (shown->isVisible()) {
        // Hidden and not destroyed, so showing it again needs no new set-up and keeps its place.
        shown->hide();
        return;
    }
    shown->show();
    shown->raise();
}

void ToolWindows::RepaintDigitalView(const graphdoc::CTrovaDoc& document)
{
    // A hidden window is skipped, as it is painted when it is next shown.
    if (digital::CDigiFrame* shown = DigitalFrame(document); shown && shown->isVisible())
        shown->View()->viewport()->update();
}

void ToolWindows::SaveDigitalPlacement(const QWidget& window) const
{
    const QRect r = window.geometry();
    platform::WindowPlacement placement;
    placement.showCmd = 1;
    // QRect::right() is one less than left plus width, so the edges are computed here to match
    // rect_of. Left 100 and width 400 store right 500 and read back as 400; storing 499 would
    // shrink the window by a pixel each time.
    placement.normalPosition = {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    const auto bytes = EncodePlacement(placement);
    platform::writeProfileBinary(kProfileName, kPreferencesSection, kDigitalPlacement, bytes.data(), bytes.size());
}

} // namespace trova
