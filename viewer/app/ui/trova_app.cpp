/*
 * Runs the viewer from its start to its end: it claims the single instance, serves the bus
 * objects, builds the main frame and carries out the command line. It owns the open documents,
 * while program_ and the main frame hold plain pointers to them, so opening and closing go through
 * AdoptDocument and CloseDocument, which keep all three in step. InitInstance sets up the parts in
 * an order they depend on, and the destructor takes them down in reverse. Much of the rest answers
 * requests from documents, scripts and the probe by passing them to the frame, its tool windows or
 * the Add Waveform dialog's model. The frame is missing early in the start and in the last step of
 * the end, so these answers have a result for that case too.
 */
#include "viewer/app/ui/trova_app.h"

#include "common/korvalen_file_dialog.h"
#include "common/recent_folders.h"
#include "common/single_instance.h"
#include "platform/automation_bus.h"
#include "platform/message_service.h"
#include "platform/paths.h"
#include "platform/qt_text.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "viewer/app/trova_app_rules.h"
#include "viewer/app/ui/child_frame.h"
#include "viewer/app/ui/graph_printing.h"
#include "viewer/app/ui/main_frame.h"
#include "viewer/app/ui/main_frame_parts.h"
#include "viewer/app/ui/main_frame_windows.h"
#include "viewer/app/window_state.h"
#include "viewer/dialogs/filter_list.h"
#include "viewer/dialogs/ui/add_trace_dlg.h"
#include "viewer/dialogs/ui/cursor_bar.h"
#include "viewer/dialogs/ui/graph_view.h"
#include "viewer/document/graph_doc.h"
#include "viewer/document/script_bridge.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QImage>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace trova {

namespace {

std::uint32_t icon_style(graphdoc::ViewerShell::Icon icon)
{
    using Icon = graphdoc::ViewerShell::Icon;
    switch (icon) {
    case Icon::Information: return platform::mb::IconInformation;
    case Icon::Warning: return platform::mb::IconWarning;
    case Icon::Error: return platform::mb::IconError;
    case Icon::Question: return platform::mb::IconQuestion;
    }
    // Reached only by a value outside the enum; the box then gets no icon flag.
    return 0;
}

// Equal text is enough, so two equal names match even when no such file exists. Otherwise the file
// system decides, which also matches a relative and an absolute path or a link to the same file;
// with ec an error counts as different instead of throwing.
bool same_file(const std::string& a, const std::string& b)
{
    std::error_code ec;
    return a == b || std::filesystem::equivalent(a, b, ec);
}

} // namespace

CTrovaApp::CTrovaApp(std::string program_folder)
    : program_folder_(std::move(program_folder)), install_root_(InstallRootFromProgramFolder(program_folder_)),
      program_(this, program_folder_)
{
    // presence_ comes first because link_ is built on the object it points to.
    presence_ = std::make_unique<viewershell::WatchedLauncherPresence>();
    link_ = std::make_unique<graphdoc::SuiteLink>(*presence_, *this);
    probe_ = std::make_shared<CTrova5Probe>(*this);
    graph_server_ = std::make_shared<CTrovaGraphServer>(*this);
}

CTrovaApp::~CTrovaApp()
{
    // The objects are revoked first, so that no new client finds a viewer that is being taken
    // down. The documents close while the frame still stands, as CloseDocument removes their child
    // frames from it. The poll goes before the hooks it points to, and the hooks before the frame,
    // whose dialog model they were built on.
    RevokeServedObjects();
    if (frame_)
        frame_->hide();
    CloseAllDocuments(false);
    poll_.reset();
    poll_hooks_.reset();
    frame_.reset();
}

std::string CTrovaApp::HelpFilePath() const
{
    return platform::installFolderPath(platform::InstallFolder::Help) + "/Trova5.html";
}

// --- Start-up -------------------------------------------------------------------

bool CTrovaApp::ClaimSingleInstance(const CommandLine& line, std::optional<int>& exit_code)
{
    // The object other starts and clients reach: the first callback takes a handed-over command
    // line, the second lists the titles of the open documents. Both use this, so
    // RevokeServedObjects has to run before the app is gone.
    instance_ = std::make_shared<korvalen::CInstanceObject>(
        [this](const std::vector<std::string>& arguments) {
            // An unreadable line is refused here, while the caller still waits for the answer;
            // what goes wrong later, when the queued commands run, no longer reaches it.
            const CommandLine handed = ParseCommandLine(arguments);
            if (!handed.error.empty())
                return false;
            korvalen::RefusePrintsThatWouldReplace(handed.commands);
            // Runs after the call has answered, so that the caller is free.
            QTimer::singleShot(0, QApplication::instance(), [this, commands = handed.commands] {
                BringMainWindowToFront();
                ExecuteShellCommands(commands);
            });
            return true;
        },
        [this] {
            std::vector<std::string> titles;
            for (const auto& doc : documents_)
                titles.push_back(doc->Title());
            return titles;
        });
    std::string error;
    // The running viewer has a working folder of its own.
    const std::vector<std::string> handed = CommandArguments(korvalen::WithAbsolutePaths(line.commands));
    // True lets the start go on, and exit_code is set only together with false. A registered name
    // is noted for RevokeServedObjects. In the other cases instance_ is dropped, and
    // EndWithLastClient then counts no clients for it.
    switch (korvalen::ClaimSingleInstance(kInstanceProgId, instance_, handed, &error)) {
    case korvalen::InstanceClaim::Registered: registered_.push_back(kInstanceProgId); return true;
    case korvalen::InstanceClaim::RunAlone: instance_.reset(); return true;
    case korvalen::InstanceClaim::HandedOver:
        instance_.reset();
        exit_code = kExitOk;
        return false;
    case korvalen::InstanceClaim::Failed: break;
    }
    instance_.reset();
    std::fprintf(stderr, "Trova5: the running viewer did not take the request: %s\n", error.c_str());
    exit_code = kExitStartFailed;
    return false;
}

void CTrovaApp::RegisterServedObjects()
{
    if (!platform::sessionBusAvailable())
        return;
    // Each object is registered on its own: when one name is refused, the other is still served
    // and the viewer still starts. Only names that were registered go into registered_, so a name
    // held by another process is not revoked at the end.
    for (auto [prog_id, object] : {std::pair<const char*, std::shared_ptr<platform::Dispatch>>{kProbeProgId, probe_},
                                   {kGraphProgId, graph_server_}}) {
        std::string error;
        if (platform::registerActiveObject(prog_id, object, &error))
            registered_.push_back(prog_id);
        else
            std::fprintf(stderr, "Trova5: %s is not served: %s\n", prog_id, error.c_str());
    }
}

// A viewer started for its objects ends when the last client lets them go.
void CTrovaApp::EndWithLastClient()
{
    if (!platform::sessionBusAvailable())
        return;
    std::vector<std::shared_ptr<platform::Dispatch>> served = {probe_, graph_server_};
    if (instance_)
        served.push_back(instance_);
    // Called when any one of the objects loses its last client, so all of them are counted again:
    // a client that still holds the graph server keeps the viewer running after the probe is let
    // go. The quit is queued, so that the release finishes before the event loop ends.
    auto check = [served] {
        for (const auto& object : served)
            if (platform::clientReferenceCount(object) > 0)
                return;
        QTimer::singleShot(0, QApplication::instance(), [] { QApplication::quit(); });
    };
    for (const auto& object : served)
        platform::setLastClientReleaseHandler(object, check);
}

// A viewer whose session bus goes away ends: the session it served has
// ended (a batch's private bus, a closed desktop session), and no client can
// reach it or let its objects go. Qt has no signal for the loss, so the
// connection is looked at once a second.
void CTrovaApp::EndWithSessionBus()
{
    // Without a bus at the start there is nothing to lose, and the viewer runs on as an ordinary
    // program. The watch is only for a bus that was there and went away.
    if (!platform::sessionBusAvailable())
        return;
    bus_watch_ = std::make_unique<QTimer>();
    QObject::connect(bus_watch_.get(), &QTimer::timeout, [] {
        if (!platform::sessionBusAvailable())
            QApplication::quit();
    });
    bus_watch_->start(1000);
}

void CTrovaApp::RevokeServedObjects()
{
    // Clearing the list makes a second call do nothing.
    for (const std::string& prog_id : registered_)
        platform::revokeActiveObject(prog_id);
    registered_.clear();
}

// Returns an exit code when the process is to end at once, and no value when the caller is to go
// on into the event loop. The order matters: the instance claim comes before anything is loaded,
// so a start that hands its line over ends early; preferences and recent files come before the
// frame; the frame comes before the poll and before the commands, which open their documents in
// it.
std::optional<int> CTrovaApp::InitInstance(const CommandLine& line)
{
    std::optional<int> exit_code;
    const bool picture_run = !line.picture_path.empty();
    // A picture run skips the claim, so it does its work in its own process even while another
    // viewer is running. For the same reason it serves no objects further down.
    if (!picture_run && !ClaimSingleInstance(line, exit_code))
        return exit_code;
    program_.Preferences().Load(12);
    recent_files_ = LoadRecentFiles();
    viewerdlg::FilterList::WriteBuiltInEntries();
    interactive_ = line.Interactive();
    // True for a line with at least one command and no Open among them. The test for an empty line
    // is needed because all_of is true for an empty range: two prints give true, an open and a
    // print give false, and no commands give false.
    const bool only_printing =
        !line.commands.empty() && std::all_of(line.commands.begin(), line.commands.end(),
                                              [](const ShellCommand& c) { return c.kind != ShellCommand::Kind::Open; });
    // Before the main frame: its Add Waveform dialog opens the launcher's
    // running simulation, or else the project's output, as it is created.
    const bool viewer_for_launcher = interactive_ && !only_printing && !picture_run;
    if (viewer_for_launcher)
        link_->OpenBillboardIfLauncher();
    frame_ = std::make_unique<CMainFrame>(*this, interactive_);
    prompts_.SetParent(frame_.get());
    // The poll keeps a plain pointer to the hooks, and the hooks work on the dialog model inside
    // the frame, so the three are made in this order.
    poll_hooks_ = std::make_unique<AddWaveformPollHooks>(frame_->AddTraceDialog()->Model());
    poll_ = std::make_unique<viewershell::ViewerMailboxPoll>(*link_, poll_hooks_.get(), this);
    poll_->SetResults(this);
    if (!picture_run) {
        // Watched from before the objects are served: a client may end the
        // bus as soon as it sees them.
        EndWithSessionBus();
        RegisterServedObjects();
    }
    // A viewer started for its objects stops here: the frame exists, so that clients can use the
    // dialog's model and the child frames, but it is not shown, and no commands are run. It lives
    // until the last client lets go.
    if (!interactive_) {
        EndWithLastClient();
        return std::nullopt;
    }
    // A start without commands gets an empty graph to work in. If any command fails, the start
    // ends with an error before the window is shown, although the commands after the failed one
    // have still been run.
    if (line.commands.empty())
        OnFileNew();
    else if (!ExecuteShellCommands(line.commands))
        return kExitStartFailed;
    if (only_printing)
        return kExitOk;
    // Comes after the commands, so that the graphs and output files named on the line are already
    // open. The window is not shown.
    if (picture_run)
        return RunPicture(line);
    frame_->ShowWindowEx();
    frame_->OnStartupComplete();
    initialized_ = true;
    // Set only once the window is up; print, picture and served starts return before this.
    poll_->SetInitialized(true);
    return std::nullopt;
}

// The vectors are plotted in the order given, and the first one that cannot be plotted ends the
// run, so no picture is written with a curve missing.
int CTrovaApp::RunPicture(const CommandLine& line)
{
    for (const std::string& name : line.plot_vectors)
        if (!AddWaveformVector(name)) {
            std::fprintf(stderr, "Trova5: the source has no vector %s\n", name.c_str());
            return kExitStartFailed;
        }
    return WriteGraphPicture(line.picture_path) ? kExitOk : kExitStartFailed;
}

namespace {

// Searches depth first and ignores case, so the first match in tree order wins. A folder's own
// name does not match, but its children are searched. The pointer returned points into the given
// tree and is good only as long as that tree is unchanged.
const viewerdlg::VectorItem* find_vector(const std::vector<viewerdlg::VectorItem>& items, const std::string& name)
{
    for (const viewerdlg::VectorItem& item : items) {
        if (!item.folder && platform::equalsNoCase(item.text, name))
            return &item;
        if (const viewerdlg::VectorItem* inner = find_vector(item.children, name))
            return inner;
    }
    return nullptr;
}

} // namespace

// Plots a vector the way a user would, through the Add Waveform dialog's model: the Y item by
// name, the first item of the X tree against it, then Add. The model must allow Add for this
// selection. Add gives no result here, so success is read from the active document, which must
// hold at least one plot afterwards.
bool CTrovaApp::AddWaveformVector(const std::string& name)
{
    if (!frame_)
        return false;
    viewerdlg::CAddTraceModel& model = frame_->AddTraceDialog()->Model();
    const viewerdlg::VectorItem* y = find_vector(model.YTree(), name);
    if (!y || model.XTree().empty())
        return false;
    model.SelectYItem(y);
    model.SelectXItem(&model.XTree().front());
    if (!model.AddEnabled())
        return false;
    model.Add();
    graphdoc::CTrovaDoc* doc = GetActiveDocument();
    return doc && !doc->Plots().empty();
}

bool CTrovaApp::WriteGraphPicture(const std::string& path)
{
    graphdoc::CTrovaDoc* doc = GetActiveDocument();
    viewerdlg::CGraphView* view = doc ? FirstView(*doc) : nullptr;
    if (!view) {
        std::fprintf(stderr, "Trova5: no graph to picture\n");
        return false;
    }
    const QImage picture = view->RenderToImage(QSize(640, 400), false);
    // The format is named, so the file is a PNG whatever ending the path has.
    if (!picture.save(QString::fromStdString(path), "PNG")) {
        std::fprintf(stderr, "Trova5: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// --- Documents ---------------------------------------------------------------------

graphdoc::CTrovaDoc* CTrovaApp::AdoptDocument(std::unique_ptr<graphdoc::CTrovaDoc> document)
{
    // The plain pointer is taken before the move, which empties the unique_ptr. The document is
    // owned and active before the frame builds a window for it, and the shell is told last, when
    // all of that is in place.
    graphdoc::CTrovaDoc* doc = document.get();
    documents_.push_back(std::move(document));
    program_.SetActiveDocument(doc);
    if (frame_)
        frame_->AddChildFrame(*doc);
    program_.Shell().DocumentsChanged();
    return doc;
}

graphdoc::CTrovaDoc* CTrovaApp::OnFileNew(const std::string& title)
{
    auto document = std::make_unique<graphdoc::CTrovaDoc>(program_);
    if (!document->OnNewDocument())
        return nullptr;
    if (!title.empty())
        document->SetPath(title);
    return AdoptDocument(std::move(document));
}

void CTrovaApp::OnFileOpen()
{
    if (const auto path = DoPromptFileName(true, "Open"))
        OpenDocumentFile(*path);
}

void CTrovaApp::CloseEmptyDocuments()
{
    // The documents are collected first because CloseDocument erases from documents_, which would
    // upset a loop running over that same vector.
    std::vector<graphdoc::CTrovaDoc*> empty;
    for (const auto& doc : documents_)
        if (doc->IsEmpty())
            empty.push_back(doc.get());
    for (graphdoc::CTrovaDoc* doc : empty) {
        doc->SetModifiedFlag(false);
        CloseDocument(*doc, false);
    }
}

// Null has two meanings: the graph could not be opened, or the path is an output file, which feeds
// the Add Waveform dialog and makes no document of its own. A caller that has to tell them apart
// asks IsOutputFileName, as ExecuteShellCommands does.
graphdoc::CTrovaDoc* CTrovaApp::OpenDocumentFile(const std::string& path)
{
    if (IsOutputFileName(path)) {
        // Waveforms from an output file need a graph to go into, so one is made when none is open.
        if (documents_.empty())
            OnFileNew();
        if (frame_ && !frame_->OpenOutputFile(path))
            MessageBox("Unable to open the output file\n" + path, Icon::Error);
        return nullptr;
    }
    // A file that is already open is brought forward instead of loaded a second time, so two
    // documents do not edit the same file. Documents without a path are left out of the
    // comparison.
    for (const auto& doc : documents_) {
        if (!doc->Path().empty() && same_file(doc->Path(), path)) {
            ActivateDocument(*doc);
            return doc.get();
        }
    }
    // The empty graphs give way only to a file that opened.
    auto document = std::make_unique<graphdoc::CTrovaDoc>(program_);
    if (!document->OnOpenDocument(path))
        return nullptr;
    // The new document is not yet in documents_, so it is not closed here even if the file it came
    // from holds an empty graph.
    CloseEmptyDocuments();
    NoteRecentFile(path);
    graphdoc::CTrovaDoc* opened = AdoptDocument(std::move(document));
    if (opened && frame_)
        frame_->GetToolWindows().ReopenDigitalViewer(*opened);
    return opened;
}

// False means nothing was saved, either because the user cancelled the dialog or because the save
// failed. CloseDocument relies on this to keep the document open.
bool CTrovaApp::SaveDocument(graphdoc::CTrovaDoc& document, bool save_as)
{
    // Stays empty for a plain save of a document that already has a path.
    std::string chosen;
    if (save_as || document.Path().empty()) {
        const auto path = DoPromptFileName(false, "Save As");
        if (!path)
            return false;
        chosen = *path;
        if (save_as)
            document.SetPath({});
    }
    if (!document.OnFileSave(chosen))
        return false;
    NoteRecentFile(document.Path());
    if (frame_)
        for (CChildFrame* child : frame_->ChildFramesOf(document))
            child->UpdateTitle();
    return true;
}

// With ask false this cannot be refused and always returns true. When it returns true the document
// has been destroyed if the app owned it, so the caller must not use its reference again.
bool CTrovaApp::CloseDocument(graphdoc::CTrovaDoc& document, bool ask)
{
    if (ask && document.IsModified()) {
        const int answer = platform::messages().show("Save changes to " + document.Title() + "?", kAppTitle,
                                                     platform::mb::YesNoCancel | platform::mb::IconWarning);
        if (answer == platform::id::Cancel)
            return false;
        // Yes followed by a cancelled file dialog counts as a cancelled close, so the changes are
        // not lost.
        if (answer == platform::id::Yes && !SaveDocument(document, false))
            return false;
    }
    document.OnCloseDocument();
    if (frame_)
        frame_->RemoveFramesOf(document);
    // The entry is looked up and the active pointer cleared while the document still lives; the
    // erase below destroys it, and program_ would otherwise be left pointing at freed memory.
    const auto it =
        std::find_if(documents_.begin(), documents_.end(), [&document](const auto& d) { return d.get() == &document; });
    if (program_.ActiveDocument() == &document)
        program_.SetActiveDocument(nullptr);
    if (it != documents_.end())
        documents_.erase(it);
    // The closed document's frames were removed above, so the frame now names the document of a
    // window that is left, or none.
    if (frame_ && !program_.ActiveDocument())
        program_.SetActiveDocument(frame_->GetActiveDocument());
    return true;
}

bool CTrovaApp::CloseAllDocuments(bool ask)
{
    // Ends because each successful close takes the last document out of the list. The first
    // refusal stops it: with three documents open and the second question cancelled, the last is
    // closed and the first two stay.
    while (!documents_.empty())
        if (!CloseDocument(*documents_.back(), ask))
            return false;
    return true;
}

graphdoc::CTrovaDoc* CTrovaApp::GetActiveDocument() const
{
    // The frame's choice comes first, as it follows the window in use. program_ answers while
    // there is no frame or the frame has no active document.
    graphdoc::CTrovaDoc* doc = frame_ ? frame_->GetActiveDocument() : nullptr;
    return doc ? doc : program_.ActiveDocument();
}

graphdoc::CTrovaDoc* CTrovaApp::FindDocument(const std::string& title) const
{
    // The qualifier is needed: inside the class the bare name finds the member, not the free
    // function. The same holds for the two functions below.
    return trova::FindDocument(program_, title);
}

int CTrovaApp::CountModifiedDocuments() const
{
    return trova::CountModifiedDocuments(program_);
}
void CTrovaApp::DiscardAllModifications()
{
    trova::DiscardAllModifications(program_);
}

// True means the key was used, even if the user then cancels the file dialog.
bool CTrovaApp::OnFileShortcut(int key, bool control)
{
    if (!control)
        return false;
    if (key == Qt::Key_N) {
        OnFileNew();
        return true;
    }
    if (key == Qt::Key_O) {
        OnFileOpen();
        return true;
    }
    return false;
}

void CTrovaApp::NoteRecentFile(const std::string& path)
{
    // The list outlives this process and its working folder, so the path is made absolute. If that
    // fails, the path is kept as it was given.
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    AddRecentFile(recent_files_, ec ? path : absolute.string());
    SaveRecentFiles(recent_files_);
}

std::optional<std::string> CTrovaApp::DoPromptFileName(bool open, const std::string& title)
{
    // Only a save proposes a name, made from the source of the Add Waveform dialog; an open starts
    // with an empty one.
    const std::string proposed = open || !frame_ ? std::string() : ProposedSaveName(AddWaveformSource(true));
    common::CKorvalenFileDlg dialog(open, "GRF", proposed, kGraphFileFilter, frame_.get(), kProfileName);
    dialog.SetTitle(title);
    // A graph is saved where it lies, else in the project's folder, else in
    // the user's home; a file is opened from the project's folder or the
    // home. Never from the program's own folder.
    const graphdoc::CTrovaDoc* active = open ? nullptr : GetActiveDocument();
    const std::string start =
        common::DocumentDialogFolder(active ? active->Path() : std::string(), {link_->ProjectFolder()});
    dialog.SetRecentFolderSection(kGraphFolderSection, start, !open, kRecentFolderCount);
    if (dialog.DoModal() != common::CKorvalenFileDlg::IDOK)
        return std::nullopt;
    return dialog.GetPathName();
}

// --- Shell commands and printing ----------------------------------------------------

PrintLayout CTrovaApp::LayoutFor(graphdoc::CTrovaDoc& document, bool draw_cursors) const
{
    // This size is used when the document has no view. Otherwise the first window's view gives it:
    // a view of 1200 by 600 makes a layout with those numbers and the app's fit mode.
    QSize view(800, 500);
    if (frame_) {
        const auto frames = frame_->ChildFramesOf(document);
        if (!frames.empty() && frames.front()->View())
            view = frames.front()->View()->size();
    }
    return {fit_mode, draw_cursors, view.width(), view.height()};
}

bool CTrovaApp::PrintDocument(graphdoc::CTrovaDoc& document, const std::string& printer_name, const std::string& driver,
                              const std::string& port)
{
    // The driver chooses the way: "PDF" in any case writes a file and takes the port as its path,
    // anything else prints to the named printer, or to the default one when the name is empty. A
    // refused PDF path returns false with no message from here; the other failures show one.
    QPrinter printer(QPrinter::HighResolution);
    if (platform::equalsNoCase(driver, "PDF")) {
        if (!korvalen::MayPrintInto(port, kAppTitle))
            return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(port));
    } else {
        const QPrinterInfo info = printer_name.empty()
                                      ? QPrinterInfo::defaultPrinter()
                                      : QPrinterInfo::printerInfo(QString::fromStdString(printer_name));
        if (info.isNull()) {
            MessageBox(printer_name.empty() ? std::string("No printer is installed.")
                                            : "The printer " + printer_name + " is not available.",
                       Icon::Error);
            return false;
        }
        printer.setPrinterName(info.printerName());
    }
    printer.setDocName(platform::toQString(document.Title()).left(31));
    // A print without a preview takes the view's own layout: the page's
    // width in the view's proportion, with the cursors.
    viewerdlg::CGraphView* view = FirstView(document);
    // LayoutFor is reached only without a view, so its size here is the fallback of 800 by 500,
    // and PrintGraph gets a null view.
    const PrintLayout layout = view ? view->DirectPrintLayout() : LayoutFor(document, true);
    if (!PrintGraph(printer, document, layout, Margins{}, view)) {
        MessageBox("Failed to start the print job.", Icon::Error);
        return false;
    }
    return true;
}

void CTrovaApp::SaveWindowPlacements()
{
    if (!frame_)
        return;
    // The number counts every document, also those without a window, so it stays the document's
    // place in the list: with three documents and no window for the second, Window0 and Window2
    // are written.
    int number = -1;
    for (const graphdoc::CTrovaDoc* doc : program_.Documents()) {
        ++number;
        const auto frames = frame_->ChildFramesOf(*doc);
        if (frames.empty())
            continue;
        const QRect g = frames.front()->geometry();
        platform::WindowPlacement placement;
        // The Win32 show commands: 3 is maximized, 1 is normal.
        placement.showCmd = frames.front()->isMaximized() ? 3 : 1;
        // Right and bottom are left plus width and top plus height, one past the last pixel as in
        // a Win32 rectangle. QRect::right() would be one less: left 10 and width 100 give 110
        // here, but 109 there.
        placement.normalPosition = {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
        const auto bytes = EncodePlacement(placement);
        platform::writeProfileBinary(kProfileName, kPreferencesSection, "Window" + std::to_string(number), bytes.data(),
                                     bytes.size());
    }
}

// Runs every command even after one has failed and returns true only if all succeeded. The result
// so far stands last in each condition, because with it in front the short circuit would skip the
// remaining commands.
bool CTrovaApp::ExecuteShellCommands(const std::vector<ShellCommand>& commands)
{
    bool ok = true;
    for (const ShellCommand& c : commands) {
        if (c.kind == ShellCommand::Kind::Open) {
            // An output file gives no document, so its null result is not counted as a failure.
            ok = (OpenDocumentFile(c.path) != nullptr || IsOutputFileName(c.path)) && ok;
            continue;
        }
        graphdoc::CTrovaDoc* open_before = nullptr;
        for (const auto& doc : documents_)
            if (!doc->Path().empty() && same_file(doc->Path(), c.path))
                open_before = doc.get();
        // A document that was already open is printed as it stands, with its unsaved changes, and
        // stays open. One opened only for the print is closed again without a question.
        graphdoc::CTrovaDoc* doc = open_before ? open_before : OpenDocumentFile(c.path);
        if (!doc) {
            ok = false;
            continue;
        }
        ok = PrintDocument(*doc, c.printer, c.driver, c.port) && ok;
        if (!open_before)
            CloseDocument(*doc, false);
    }
    return ok;
}

// --- Help, mailbox, front -------------------------------------------------------------

void CTrovaApp::WinHelp(unsigned data, unsigned command)
{
    const HelpRequest request = ClassifyHelp(data, command, {});
    std::string file = HelpFilePath();
    std::string anchor;
    switch (request.kind) {
    case HelpRequest::Kind::Nothing: return;
    case HelpRequest::Kind::Contents: break;
    case HelpRequest::Kind::Topic: anchor = std::to_string(request.topic); break;
    case HelpRequest::Kind::ScriptPage: {
        // A page such as "a.html#b" gives the file a.html and the anchor b. Without a # the
        // position is npos, so substr takes the whole name and the anchor stays empty.
        const std::size_t hash = request.page.find('#');
        file = request.page.substr(0, hash);
        anchor = hash == std::string::npos ? std::string() : request.page.substr(hash + 1);
        break;
    }
    }
    // Checked before anything is opened, so a missing page gets a message with its name and not
    // the one about a missing program.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        MessageBox("The help file " + file + " could not be found.", Icon::Warning);
        return;
    }
    // When open_help_file is set it takes the place of the desktop's own opening of the page.
    const bool opened = open_help_file ? open_help_file(file, anchor)
                                       : QDesktopServices::openUrl(platform::nativeFileUrl(file, anchor));
    if (!opened)
        MessageBox("No program is set up to show the help pages.", Icon::Warning);
}

void CTrovaApp::PollBillboard()
{
    if (poll_)
        poll_->Poll();
}

void CTrovaApp::BringMainWindowToFront()
{
    // A viewer started for its objects keeps its window hidden, even when another start hands it
    // files to open.
    if (!frame_ || !interactive_)
        return;
    if (frame_->isMinimized())
        frame_->showNormal();
    frame_->ShowWindowEx();
}

// --- ViewerShell -------------------------------------------------------------------------

void CTrovaApp::MessageBox(const std::string& text, Icon icon)
{
    platform::messages().show(text, kAppTitle, platform::mb::Ok | icon_style(icon));
}

void CTrovaApp::MessageBoxCaptioned(const std::string& text, const std::string& caption, Icon icon)
{
    platform::messages().show(text, caption, platform::mb::Ok | icon_style(icon));
}

bool CTrovaApp::AskOkCancel(const std::string& text, const std::string& title)
{
    return platform::messages().show(text, title, platform::mb::OkCancel) == platform::id::Ok;
}

void CTrovaApp::Beep(Icon icon)
{
    platform::messages().beep(icon_style(icon));
}

void CTrovaApp::UpdateViews(graphdoc::CTrovaDoc& document)
{
    if (!frame_)
        return;
    for (CChildFrame* child : frame_->ChildFramesOf(document)) {
        child->UpdateTitle();
        child->View()->Refresh();
    }
    // The digital view belongs to the tool windows and not to the child frames, so the loop above
    // does not reach it.
    frame_->GetToolWindows().RepaintDigitalView(document);
}

void CTrovaApp::AppendOutput(const std::string& text)
{
    if (frame_)
        frame_->AppendOutputText(text);
}

// Runs whatever events are waiting, including timers, queued commands and user input. Documents
// may be opened or closed before it returns, so a caller must not count on its document still
// being there.
void CTrovaApp::PumpMessages()
{
    QApplication::processEvents();
}

// The Add Waveform queries that follow ask the dialog's model inside the main frame; without a
// frame they answer with an empty value or false.
std::string CTrovaApp::AddTraceFilterProgId() const
{
    return frame_ ? frame_->AddTraceDialog()->Model().AddTraceFilterProgId() : std::string();
}

std::string CTrovaApp::AddWaveformSource(bool whole) const
{
    return frame_ ? frame_->AddTraceDialog()->Model().AddWaveformSource(whole) : std::string();
}

bool CTrovaApp::OpenWaveformSource(const std::string& name)
{
    return frame_ && frame_->AddTraceDialog()->Model().OpenFileByName(name) != 0;
}

std::string CTrovaApp::AddTraceSourceText() const
{
    return frame_ ? frame_->AddTraceDialog()->Model().AddTraceSourceText() : std::string();
}

std::vector<std::string> CTrovaApp::AddTraceAnalyses() const
{
    return frame_ ? frame_->AddTraceDialog()->Model().AddTraceAnalyses() : std::vector<std::string>();
}

std::string CTrovaApp::AddTraceSelectedAnalysis() const
{
    return frame_ ? frame_->AddTraceDialog()->Model().AddTraceSelectedAnalysis() : std::string();
}

// Qt keeps override cursors on a stack, so calls must come in pairs: two with true need two with
// false before the normal cursor is back. The check lets a false without a matching true pass
// without effect.
void CTrovaApp::SetWaitCursor(bool on)
{
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void CTrovaApp::ActivateDocument(graphdoc::CTrovaDoc& document)
{
    // Both are told, because GetActiveDocument asks the frame first and falls back on program_.
    program_.SetActiveDocument(&document);
    if (frame_)
        frame_->ActivateDocument(document);
}

platform::DeviceCaps CTrovaApp::ScreenCaps() const
{
    return platform::screenDeviceCaps();
}

// A document can have several windows; the first one stands for it wherever a size, a resolution
// or a drawing surface is needed. Null when there is no frame or the document has no window, so
// callers test the result.
viewerdlg::CGraphView* CTrovaApp::FirstView(const graphdoc::CTrovaDoc& document) const
{
    if (!frame_)
        return nullptr;
    const auto frames = frame_->ChildFramesOf(document);
    return frames.empty() ? nullptr : frames.front()->View();
}

platform::Point32 CTrovaApp::ViewClientSize(const graphdoc::CTrovaDoc& document) const
{
    if (const viewerdlg::CGraphView* view = FirstView(document))
        return {view->width(), view->height()};
    // A fixed size for a document without a view, so that callers get a height and width other
    // than zero.
    return {1000, 1000};
}

// Tries the view's own resolution first, then the screen's, and last 96 when the screen reports
// zero or less, so the result without a view is always positive.
int CTrovaApp::ScreenLogicalDpiY(const graphdoc::CTrovaDoc& document) const
{
    if (const viewerdlg::CGraphView* view = FirstView(document))
        return view->logicalDpiY();
    const int dpi = ScreenCaps().logPixelsY;
    return dpi > 0 ? dpi : 96;
}

int CTrovaApp::ViewClientHeight(const graphdoc::CTrovaDoc& document) const
{
    return ViewClientSize(document).y;
}

std::string CTrovaApp::AccumulatorText() const
{
    return frame_ ? frame_->AccumulatorText() : std::string();
}

void CTrovaApp::SetAccumulatorText(const std::string& text)
{
    if (frame_)
        frame_->SetAccumulatorText(text);
}

void CTrovaApp::InvalidateViewRect(graphdoc::CTrovaDoc& document, const platform::Rect32& rect)
{
    if (viewerdlg::CGraphView* view = FirstView(document))
        view->InvalidateRect(rect, true);
}

// The caller owns the context; it gets null when the document has no view to draw on.
std::unique_ptr<platform::DeviceContext> CTrovaApp::ViewClientDc(graphdoc::CTrovaDoc& document)
{
    viewerdlg::CGraphView* view = FirstView(document);
    return view ? view->FeedbackDc() : nullptr;
}

void CTrovaApp::CurrentPlotChanged(graphdoc::CTrovaDoc& document)
{
    // The cursor bar is shared by all documents and shows the active one, so a change in another
    // document leaves it alone. The tool windows are told in either case and get the document to
    // judge by.
    if (frame_ && frame_->CursorBar() && GetActiveDocument() == &document)
        frame_->CursorBar()->Refill();
    if (frame_)
        frame_->GetToolWindows().OnCurrentPlotChanged(document);
}

void CTrovaApp::ReloadScalingDialog(graphdoc::CTrovaDoc& document)
{
    if (frame_)
        frame_->GetToolWindows().ReloadScaling(document);
}

void CTrovaApp::DocumentsChanged()
{
    if (frame_)
        frame_->GetToolWindows().OnDocumentsChanged();
}

void CTrovaApp::UpdateModesChanged()
{
    if (frame_)
        frame_->GetToolWindows().FillUpdateModeCombo();
}

bool CTrovaApp::PromptParameterValue(const std::string& name, const std::string& reason, std::string& answer)
{
    return prompts_.PromptParameterValue(name, reason, answer);
}

bool CTrovaApp::PromptValue(const std::string& prompt, std::string& answer)
{
    return prompts_.PromptValue(prompt, answer);
}

bool CTrovaApp::PromptValues(const std::vector<std::string>& names, const std::vector<std::string>& prompts,
                             std::vector<std::string>& answers)
{
    return prompts_.PromptValues(names, prompts, answers);
}

bool CTrovaApp::AskSignificantDigits(int& calc_digits, int& legend_digits)
{
    return prompts_.AskSignificantDigits(calc_digits, legend_digits);
}

bool CTrovaApp::AskMaxScales(int& max_scales)
{
    return prompts_.AskMaxScales(max_scales);
}

void CTrovaApp::CursorValuesChanged()
{
    if (frame_ && frame_->CursorBar())
        frame_->CursorBar()->Refill();
}

void CTrovaApp::SetStatusText(const std::string& text)
{
    if (!frame_)
        return;
    // An empty text brings back the frame's standing text instead of showing a blank line.
    if (text.empty())
        frame_->ResetStatusText();
    else
        frame_->SetStatusText(&text, false);
}

void CTrovaApp::RunDocumentCommand(graphdoc::CTrovaDoc& document, int id)
{
    if (frame_)
        frame_->OnDocumentCommand(document, id);
}

// key: a character, or a virtual key with flags bit 0 for Shift.
bool CTrovaApp::ScriptHotKey(int key, int repeat, unsigned flags)
{
    if (!frame_)
        return false;
    const bool shift = (flags & 1u) != 0;
    // A key from 33 to 126 without Shift goes on as a character with key code 0; everything else
    // goes on as a key code with empty text. So 65 with flags 0 is passed as the text A, while 65
    // with flags 1 is passed as key 65 with Shift. Space, 32, lies outside the range and goes as a
    // key code. A repeat count of 2 or more is passed on as a repeated key.
    if (key > 32 && key < 127 && !shift)
        return frame_->OnScriptHotKey(0, QString(QChar(key)), false, repeat > 1);
    return frame_->OnScriptHotKey(key, QString(), shift, repeat > 1);
}

void CTrovaApp::UpdateCursorBar(graphdoc::CTrovaDoc& document)
{
    CurrentPlotChanged(document);
}

void CTrovaApp::CursorBarDrag(graphdoc::CTrovaDoc&, int number, double x, double y)
{
    // The bar is optional, so a drag without one is ignored.
    if (!frame_ || !frame_->CursorBar())
        return;
    frame_->CursorBar()->ShowDrag(number, x, y);
    frame_->CursorBar()->SetActiveCursor(number);
}

void CTrovaApp::MouseMovedOverGraph(graphdoc::CTrovaDoc&)
{
    if (frame_ && frame_->CursorBar())
        frame_->CursorBar()->ClearMessageMark();
}

// --- ProbeHost ---------------------------------------------------------------------------

void CTrovaApp::RunScript(graphdoc::CTrovaDoc& document, const std::string& text, graphdoc::SourceReads reads)
{
    // A document without a script bridge ignores the script.
    if (document.Bridge())
        document.Bridge()->ExecuteShown(text, reads);
}

bool CTrovaApp::SelectAnalysis(const std::string& name, bool exact)
{
    if (!frame_)
        return false;
    viewerdlg::CAddTraceModel& model = frame_->AddTraceDialog()->Model();
    // By exact name the model looks for that one analysis; otherwise the name is taken as a kind.
    // In both cases only a result of 1 counts as selected.
    if (exact)
        return model.SetAnalysisByName(name) == 1;
    // The model selects by the kind's number the first analysis of its kind.
    static constexpr const char* kKinds[] = {"tran", "ac", "dc", "noise"};
    // The index is the number passed to the model, so the order of kKinds must not change: "AC"
    // matches in any case and passes 1, "noise" passes 3. An unknown name selects nothing.
    for (int kind = 0; kind < static_cast<int>(std::size(kKinds)); ++kind)
        if (platform::equalsNoCase(name, kKinds[kind]))
            return model.SetAnalysisType(kind) == 1;
    return false;
}

// The open documents take the results at the end of a run whether or not anyone asked to see them.
// Only when run_show_ holds that a showing is due does the window come forward, and by then the
// graphs are up to date.
void CTrovaApp::ShowRunResults(std::filesystem::file_time_type run_started)
{
    const int took = TakeRunResults(run_started);
    if (run_show_.TakeAtRunEnd())
        ShowRunInFront(took > 0);
}

// Returns how many documents took the results, which the callers use to decide whether the Add
// Waveform dialog is needed. Zero also stands for no frame or no source.
int CTrovaApp::TakeRunResults(std::filesystem::file_time_type run_started)
{
    if (!frame_)
        return 0;
    const std::string results = frame_->AddTraceDialog()->Model().GetSourcePath(true);
    if (results.empty())
        return 0;
    // The documents open when the run ended take its results, each in its
    // own window; the list is taken first, as a document's update script
    // may open or close documents.
    std::vector<graphdoc::CTrovaDoc*> open;
    for (const auto& document : documents_)
        open.push_back(document.get());
    int took = 0;
    // The pointer is checked against the open documents before it is used, as the script of an
    // earlier document in the list may have closed this one.
    for (graphdoc::CTrovaDoc* document : open)
        if (IsDocumentOpen(document) && document->TakeNewResults(results, run_started))
            ++took;
    return took;
}

void CTrovaApp::ShowRunInFront(bool graphs_took_it)
{
    BringMainWindowToFront();
    // When no graph took the results there is nothing new to look at, so the dialog for choosing a
    // waveform is shown instead.
    if (!graphs_took_it && frame_)
        frame_->ShowAddWaveform();
}

// The editor waits for this call to return: the work is done after it.
void CTrovaApp::ShowRunWhenEnded(std::chrono::milliseconds since_posted)
{
    if (!frame_ || !link_)
        return;
    // The elapsed time becomes a point on the file clock, so that it can be compared with the
    // results file's write time: 1500 ms gives a moment 1.5 seconds ago. It is worked out now, so
    // the wait for the timer does not shift it.
    const std::filesystem::file_time_type posted = std::filesystem::file_time_type::clock::now() - since_posted;
    // The frame is the timer's context object, so the call is dropped if the frame is destroyed
    // first; ShowRunPostedAt can therefore use the frame without a test.
    QTimer::singleShot(0, frame_.get(), [this, posted] { ShowRunPostedAt(posted); });
}

void CTrovaApp::ShowRunPostedAt(std::filesystem::file_time_type posted)
{
    // Stays empty when there is no project path or the file's time cannot be read, which run_show_
    // gets as no known write time.
    std::optional<std::filesystem::file_time_type> written;
    if (const std::optional<std::string> results = link_->ProjectFilePath(".out")) {
        std::error_code error;
        const auto time = std::filesystem::last_write_time(platform::nativePathFor(*results), error);
        if (!error)
            written = time;
    }
    const IpcBillboard& b = link_->Billboard();
    // A run counts as going on only if the billboard is open, its running bit is set and its busy
    // byte is not zero. IsOpen stands first, so the bytes are not read from a closed billboard.
    const bool in_run = link_->IsOpen() &&
                        (b.byte(IpcBillboard::kSimulatorRunning) & IpcBillboard::kSimulatorRunningBit) &&
                        b.byte(IpcBillboard::kSimulatorBusy) != 0;
    const auto now = std::filesystem::file_time_type::clock::now();
    // Measured again here, so it includes the time the request waited in the event queue.
    const auto since_posted = std::chrono::duration_cast<std::chrono::milliseconds>(now - posted);
    // With any other answer nothing is shown now; ShowRunResults asks run_show_ again when a run
    // ends.
    if (run_show_.Request(now, since_posted, written, in_run) != RunShowing::Now)
        return;
    // The run ended before this viewer followed it: its results are reloaded
    // and shown as at the end of a run the poll saw.
    viewerdlg::CAddTraceModel& model = frame_->AddTraceDialog()->Model();
    // Idle, running, idle takes the model through a whole run, so it sees one begin and end
    // whatever state it was in. The reload follows, so that TakeRunResults below works with the
    // new output.
    model.OnSimulationIdle();
    model.OnSimulationRunning();
    model.OnSimulationIdle();
    model.ReloadProjectOutput();
    // The start time is set back by kStampSlack, so a file stamped slightly before the request can
    // still count as this run's result.
    ShowRunInFront(TakeRunResults(posted - RunShowRequest::kStampSlack) > 0);
}

// The project the launcher holds is the one the editor probes; without it,
// the Add Waveform dialog's source.
std::string CTrovaApp::LiveResultsPath() const
{
    if (link_)
        if (std::optional<std::string> project = link_->ProjectFilePath(".out"))
            return *project;
    return frame_ ? frame_->AddTraceDialog()->Model().GetSourcePath(true) : std::string();
}

void CTrovaApp::ReloadSource()
{
    if (frame_)
        frame_->AddTraceDialog()->Model().ReloadActiveSimulation();
}

bool CTrovaApp::IsDspNode(const std::string& name)
{
    return frame_ && frame_->AddTraceDialog()->Model().IsDspNode(name) != 0;
}

double CTrovaApp::DspScriptValue(const std::string& name)
{
    // Without a frame the value is 0.0, which looks the same as a node at zero; IsDspNode tells
    // whether the name is known.
    return frame_ ? frame_->AddTraceDialog()->Model().GetDspValue(name) : 0.0;
}

bool CTrovaApp::ResetDsp()
{
    return frame_ && frame_->AddTraceDialog()->Model().ResetDspComm();
}

// Without an active document the one opened earliest among those still open is served, so null
// means that no document is open at all.
graphdoc::CTrovaDoc* CTrovaApp::ServedDocument()
{
    graphdoc::CTrovaDoc* doc = GetActiveDocument();
    if (!doc && !documents_.empty())
        doc = documents_.front().get();
    return doc;
}

} // namespace trova
