/*
 * Carries the editor from start to exit: it claims the single instance, builds the shell, the
 * dialog services and the frame, runs the command line's requests, and takes it all down in a
 * fixed order. Requests of this start and those handed over by a second one both go through
 * ExecuteRequests, which opens or prints. The symbol editor is made in the constructor, before
 * shell and frame exist, so its callbacks look these up when they are called. Print requests,
 * preview and page setup share one printer object, so what one sets the next one finds.
 */
#include "schematic/shell/ui/drav_app.h"
#include "schematic/shell/editor_menus.h"

#include "common/korvalen_file_dialog.h"
#include "common/single_instance.h"
#include "platform/automation_bus.h"
#include "platform/message_service.h"
#include "platform/paths.h"
#include "platform/qt_text.h"
#include "platform/text.h"
#include "schematic/dialogs/ui/symbol_choice_dialogs.h"
#include "schematic/document/drawing.h"
#include "schematic/model/config.h"
#include "schematic/model/page.h"
#include "schematic/shell/about.h"
#include "schematic/shell/autosave_recovery.h"
#include "schematic/shell/doc_manager.h"
#include "schematic/shell/editor_app.h"
#include "schematic/shell/main_frame_rules.h"
#include "schematic/shell/preferences.h"
#include "schematic/shell/print_file.h"
#include "schematic/shell/recent_symbols.h"
#include "schematic/shell/ui/about_sheet.h"
#include "schematic/shell/ui/child_frame.h"
#include "schematic/shell/ui/doc_manager_qt.h"
#include "schematic/shell/ui/editor_shell_qt.h"
#include "schematic/shell/ui/main_frame.h"
#include "schematic/shell/ui/part_db_update_dialog.h"
#include "schematic/shell/ui/splash_window.h"
#include "schematic/symedit/ui/symbol_edit_frame.h"
#include "schematic/symedit/ui/symbol_editor_window.h"
#include "schematic/view/ui/drav_page_view.h"
#include "schematic/view/ui/print_job.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSessionManager>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace drav5 {

using korvalen::AbsolutePath;

CDrav5App::CDrav5App(std::string programFolder) : m_programFolder(std::move(programFolder))
{
    // The commands object is given a plain pointer to this window, so the window is made first
    // and, in the destructor, released second.
    m_symbolEditor = MakeSymbolEditor();
    m_symbols =
        std::make_unique<schematic::SymbolEditCommands>(MakeSymbolHost(), m_symbolEditor.get(), m_recentSymbols);
}

CDrav5App::~CDrav5App()
{
    // The editor's window goes before the drawings it may refer to.
    m_symbols.reset();
    m_symbolEditor.reset();
    m_splash.reset();
    // The list is written back only if it was loaded. A start that ended early, such as a shell
    // registration or a hand-over, still has an empty list here and would wipe the stored one.
    if (m_recentSymbolsLoaded)
        schematic::SaveRecentSymbols(schematic::kEditorProfile, m_recentSymbols);
    if (m_instanceRegistered)
        platform::revokeActiveObject(kInstanceProgId);
    // The drawings close while the frame still stands. The frame goes next, and the context lets
    // go of the shell before the shell is destroyed, so that it does not keep a dead pointer.
    if (m_shell)
        m_shell->CloseAllDrawings();
    m_frame.reset();
    m_context.SetShell(nullptr);
    m_shell.reset();
    m_context.SetDialogServices(nullptr);
    m_context.SetAutoDeleteRunner(nullptr);
}

// ---- start-up --------------------------------------------------------------------

std::optional<int> CDrav5App::InitInstance(const CommandLine& line)
{
    // A returned value is an exit code and ends the start at once; nullopt means that the start
    // succeeded. Registration comes before the instance claim, so it works the same whether or not
    // an editor is running.
    if (line.registerShell || line.unregisterShell)
        return RegisterShell(line);
    if (const auto ended = ClaimSingleInstance(line))
        return ended;
    m_shell = std::make_unique<CQtEditorShell>(m_context, *this);
    m_context.SetShell(m_shell.get());
    // The parent window is asked for at each use, because the frame is made only further down.
    m_dialogs = std::make_unique<schematic::QtDialogServices>([this]() -> QWidget* { return MainFrame(); });
    m_context.SetDialogServices(m_dialogs.get());
    m_context.SetAutoDeleteRunner(&m_autoDeleteWindow);
    m_splashState.Enable(line.SplashAllowed());
    LoadStartPreferences();
    LoadRecentSymbols();
    m_frame = std::make_unique<CMainFrame>(*this);
    const bool placed = m_frame->LoadPlacement();
    m_shell->LoadRecentFiles();
    // A start that is not interactive stops here with everything built but the frame not shown and
    // no request run.
    if (!line.Interactive())
        return std::nullopt;
    // The frame stays hidden: printing needs its child windows and views, not a visible window.
    // The result of the requests becomes the exit code.
    if (line.OnlyPrinting())
        return ExecuteRequests(line.requests) ? kExitOk : kExitStartFailed;
    if (line.requests.empty())
        OnFileNew();
    else if (!ExecuteRequests(line.requests))
        return kExitStartFailed;
    if (placed && m_frame->isMaximized())
        m_frame->showMaximized();
    else
        m_frame->show();
    // The splash comes after the requests, so the files opened at the start do not hide it. It is
    // built on the frame, which is why the destructor drops it first.
    if (m_splashState.BeginShow())
        m_splash = std::make_unique<CStartupSplashWnd>(m_splashState, m_frame.get());
    // With the frame as context object, Qt drops the connection when the frame is destroyed, so
    // the handler cannot run on a dead frame.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, m_frame.get(),
                     [this](QSessionManager& manager) { m_frame->CommitData(manager); });
    return std::nullopt;
}

// The stored settings over the built-in ones, and the autosave interval,
// before the frame and its timers exist.
void CDrav5App::LoadStartPreferences()
{
    m_context.Preferences() = schematic::BuiltInPreferences();
    schematic::LoadPreferences(m_context.Preferences());
    schematic::LoadAutoSaveInterval(m_context);
}

// Returns nullopt when this process is to go on as an editor, either registered or alone, and an
// exit code when it is to end.
std::optional<int> CDrav5App::ClaimSingleInstance(const CommandLine& line)
{
    m_instance = std::make_shared<korvalen::CInstanceObject>(
        [this](const std::vector<std::string>& arguments) { return TakeHandedOver(arguments); },
        [this] { return DrawingTitles(); });
    // The running editor has a working folder of its own.
    const std::vector<std::string> handed = CommandArguments(korvalen::WithAbsolutePaths(line.requests));
    std::string error;
    switch (korvalen::ClaimSingleInstance(kInstanceProgId, m_instance, handed, &error)) {
    // m_instance is kept in this case alone, since later starts call it. The flag tells the
    // destructor to revoke the registration; an editor that runs alone has none to revoke.
    case korvalen::InstanceClaim::Registered: m_instanceRegistered = true; return std::nullopt;
    case korvalen::InstanceClaim::RunAlone: m_instance.reset(); return std::nullopt;
    case korvalen::InstanceClaim::HandedOver: m_instance.reset(); return kExitOk;
    case korvalen::InstanceClaim::Failed: break;
    }
    m_instance.reset();
    std::fprintf(stderr, "Drav5: the running editor did not take the request: %s\n", error.c_str());
    return kExitStartFailed;
}

namespace {

// The PDF file a print request writes: the port for the driver "PDF", a
// file beside the drawing for "/p" when the system has no printer; empty
// when the request goes to a printer.
std::string RequestPrintFile(const ShellRequest& request, const std::string& drawingPath)
{
    if (korvalen::PrintsToFile(request))
        return request.port;
    // For a "/p" of /work/amp.dwg on a system without a default printer this gives /work/amp.pdf.
    if (request.kind == ShellRequest::Kind::Print && QPrinterInfo::defaultPrinter().isNull())
        return std::filesystem::path(drawingPath).replace_extension(".pdf").string();
    return {};
}

// Sets the printer a print request names: the PDF file it writes, else the
// default printer for "/p" or the named one for "/pt"; an empty result when
// the printer is set, else why it cannot be.
std::string ChooseRequestPrinter(QPrinter& printer, const ShellRequest& request, const std::string& printFile)
{
    if (!printFile.empty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(platform::toQString(printFile));
        return {};
    }
    // For "/p" a missing default printer has already become a PDF file in RequestPrintFile, so a
    // null result here comes from a name that the system does not know.
    const QPrinterInfo info = request.printer.empty() ? QPrinterInfo::defaultPrinter()
                                                      : QPrinterInfo::printerInfo(platform::toQString(request.printer));
    if (info.isNull())
        return "The printer " + request.printer + " is not available.";
    // The printer object is shared, and an earlier request may have left it set to PDF, so the
    // format is set back before the printer is named.
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setPrinterName(info.printerName());
    return {};
}

} // namespace

// A second start's requests run after its call has answered, so that the
// caller is free at once.
bool CDrav5App::TakeHandedOver(const std::vector<std::string>& arguments)
{
    const CommandLine handed = ParseCommandLine(arguments);
    // Until the frame exists there is nothing to run the requests in, so a hand-over that arrives
    // during the start is turned down.
    if (!handed.error.empty() || !m_frame)
        return false;
    // A print is refused when the file it would write exists: a "/p"
    // without a printer writes the PDF beside the drawing.
    korvalen::RefusePrintsThatWouldReplace(handed.requests, [](const ShellRequest& request) {
        return request.kind == ShellRequest::Kind::Open ? std::string()
                                                        : RequestPrintFile(request, AbsolutePath(request.path));
    });
    // The requests are copied into the lambda, because handed is gone by the time it runs. With
    // the frame as context object, the call is dropped if the frame is destroyed first.
    QTimer::singleShot(0, m_frame.get(), [this, requests = handed.requests] {
        BringMainWindowToFront();
        ExecuteRequests(requests);
    });
    return true;
}

// Runs before any shell or frame is built, so failures go to the error stream and the exit code,
// not to a message box.
std::optional<int> CDrav5App::RegisterShell(const CommandLine& line) const
{
    std::string error;
    const std::string program = m_programFolder + "Drav5";
    const bool done = line.registerShell
                          ? RegisterShellFileTypes(UserDataHome(), program, platform::installRoot(), &error)
                          : UnregisterShellFileTypes(UserDataHome(), &error);
    if (!done) {
        std::fprintf(stderr, "Drav5: %s\n", error.c_str());
        return kExitStartFailed;
    }
    return kExitOk;
}

// ---- requests and documents -----------------------------------------------------

bool CDrav5App::ExecuteRequests(const std::vector<ShellRequest>& requests)
{
    bool all = true;
    for (const ShellRequest& request : requests) {
        // The call stands to the left of "&& all" so that it is made even after a failure. If the
        // first of three requests fails, the other two still run and the result is false.
        if (request.kind == ShellRequest::Kind::Open)
            all = OpenDocumentFile(request.path) != nullptr && all;
        else
            all = PrintDrawing(request) && all;
    }
    return all;
}

// Opens the drawing (or takes its open window), prints all its pages with
// the print settings in force, and closes what it opened.
bool CDrav5App::PrintDrawing(const ShellRequest& request)
{
    const std::string path = AbsolutePath(request.path);
    std::error_code ec;
    // The error code form does not throw: a path that cannot be examined counts as not found and
    // gets the same message.
    if (!std::filesystem::is_regular_file(path, ec)) {
        platform::messages().show("The drawing " + request.path + " cannot be found.", "Dravmont Error",
                                  platform::mb::IconError);
        return false;
    }
    // A file that exists is replaced only when the user says so.
    const std::string printFile = RequestPrintFile(request, path);
    // Asked before the drawing is opened, so a refusal leaves nothing to close.
    if (!printFile.empty() && !korvalen::MayPrintInto(printFile, kAppName))
        return false;
    schematic::CDravDrawing* drawing = m_shell->FindDrawing(path);
    // Remembered so that a drawing the user already had open stays open after the print.
    const bool openedHere = drawing == nullptr;
    if (openedHere)
        drawing = m_shell->OpenDrawingWithRecovery(path, false);
    if (!drawing)
        return false;
    const std::vector<schematic::CChildFrame*> frames = m_frame->ChildFramesOf(*drawing);
    schematic::CDravPageView* view = frames.empty() ? nullptr : frames.front()->ActiveView();
    // The printer is chosen only once there is a page to print, so a drawing without one leaves
    // the shared printer as it was. From here on an empty problem means success.
    std::string problem = view && view->GetPage() ? ChooseRequestPrinter(Printer(), request, printFile)
                                                  : "The drawing " + request.path + " has no page to print.";
    if (problem.empty()) {
        // The page of the active view goes first and the others follow in document order: with
        // pages A, B and C and B in view, the list is B, A, C.
        std::vector<const schematic::CDravPage*> pages{view->GetPage()};
        for (const std::unique_ptr<schematic::CDravPage>& page : drawing->Pages())
            if (page.get() != view->GetPage())
                pages.push_back(page.get());
        problem = schematic::PrintPages(Printer(), *view, pages, PrintSettings(), true,
                                        {drawing->m_pageWidth, drawing->m_pageHeight});
    }
    // Done after a failed print too. view and pages point into the drawing and must not be used
    // below this line; problem is a string of its own and can still be shown.
    if (openedHere)
        m_shell->CloseDrawing(*drawing);
    if (!problem.empty())
        platform::messages().show(problem, "Dravmont Error", platform::mb::IconError);
    return problem.empty();
}

schematic::CDravDrawing* CDrav5App::OpenDocumentFile(const std::string& path)
{
    HideSplashAndActivate();
    return m_shell->OpenDrawingWithRecovery(AbsolutePath(path), false);
}

// A New with no drawing window active also looks for a backup whose
// writing was cut short.
schematic::CDravDrawing* CDrav5App::OnFileNew()
{
    const bool viewActive = m_frame && m_frame->ActiveDrawing() != nullptr;
    // The lambda makes the drawing, and schematic::OnFileNew decides about it with the help of
    // viewActive. The frame is tested first because a New can be asked for before it exists.
    return schematic::OnFileNew(viewActive, [this]() -> schematic::CDravDrawing* {
        schematic::CDravDrawing* made = m_shell->AdoptNewDrawing(m_untitled.NextTitle(DrawingTitles()));
        // The title counter hears of a new drawing only when there is one, so a failed attempt is
        // not counted.
        if (made)
            m_untitled.DocumentCreated();
        return made;
    });
}

bool CDrav5App::RunFileDialog(const schematic::FilePromptRequest& request, const std::string& title,
                              schematic::FilePromptResult& result)
{
    // Works on a copy, so the caller's request stays as it was. The facts known to the application
    // are added here: the latest recent file, the program folder and, for symbols, a library
    // folder if the caller gave none.
    schematic::FilePromptRequest filled = request;
    if (!m_shell->RecentFiles().empty())
        filled.firstRecentFile = m_shell->RecentFiles().front();
    filled.programFolder = m_programFolder;
    if (filled.symbolMode && filled.symbolLibraryFolder.empty())
        filled.symbolLibraryFolder = SymbolLibraryFolder();
    // FinishFilePrompt gets these paths to judge the chosen name against the drawings that are
    // open.
    std::vector<std::string> openPaths;
    for (const schematic::CDravDrawing* drawing : m_shell->OpenDrawings())
        openPaths.push_back(drawing->GetPathName());
    return schematic::RunDrawingFileDialog(m_frame.get(), filled, title, openPaths, result);
}

void CDrav5App::OnFileOpen()
{
    schematic::FilePromptResult result;
    if (RunFileDialog({}, "Open", result))
        OpenDocumentFile(result.path);
}

void CDrav5App::OnUpdatePartDatabase()
{
    schematic::OnUpdatePartDatabase(m_frame.get(), m_partDatabase, m_programFolder);
}

// Gives the symbol commands their way into the application. The lambdas capture this and test the
// frame when they run, since the host is made before the frame; they must not outlive this object.
schematic::SymbolCommandHost CDrav5App::MakeSymbolHost()
{
    schematic::SymbolCommandHost host;
    host.activeView = [this] {
        schematic::ActiveDrawingView active;
        if (m_frame && m_frame->ActiveDrawing()) {
            active.drawing = m_frame->ActiveDrawing();
            active.view = m_frame->ActiveChildFrame();
        }
        return active;
    };
    host.promptSymbolFile = [this]() -> std::optional<std::string> {
        schematic::FilePromptRequest request;
        request.symbolMode = true;
        schematic::FilePromptResult result;
        if (!RunFileDialog(request, "Open Symbol", result))
            return std::nullopt;
        return result.path;
    };
    // Open Symbol's file goes to the symbol editor; a drawing chosen there
    // opens as a drawing.
    host.openFile = [this](const std::string& path) {
        const std::string lower = platform::asciiLower(path);
        // The length test comes first because size() - 4 would wrap around for a shorter name.
        // "AMP.DWG" is lowered to "amp.dwg", and its last four characters, from position 3, match.
        if (lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".dwg") == 0) {
            OpenDocumentFile(path);
            return;
        }
        symedit::SymbolEditorRequest request;
        request.path = AbsolutePath(path);
        m_symbolEditor->Open(symedit::SymbolEditorMode::FreeSymbol, request);
    };
    host.askSymbolSource = [this]() -> std::optional<symedit::SymbolSource> {
        schematic::CNewSymbolSourceDlg dialog(m_frame.get());
        dialog.onHelp = [this](std::int32_t helpContext) { ShowHelpTopic(helpContext); };
        // A result other than 1 counts as a cancel and gives nullopt, so no source is chosen.
        if (dialog.DoModal() != 1)
            return std::nullopt;
        const schematic::CSymbolChoiceDlg& chosen = dialog;
        switch (chosen.Choice()) {
        case schematic::CNewSymbolSourceDlg::kWizard: return symedit::SymbolSource::Wizard;
        case schematic::CNewSymbolSourceDlg::kFromLibrary: return symedit::SymbolSource::Library;
        default: return symedit::SymbolSource::ModifyCurrent;
        }
    };
    return host;
}

std::string CDrav5App::SymbolLibraryFolder() const
{
    // getenv gives null when PATH is not set, and a string must not be built from null.
    // current_path with an error code gives an empty path instead of throwing, so the search can
    // still go on with the other folders.
    const char* searchPath = std::getenv("PATH");
    std::error_code noFolder;
    const std::string currentFolder = std::filesystem::current_path(noFolder).string();
    return FindSymlibPath(ProgramSearchFolders(m_programFolder, currentFolder, searchPath ? searchPath : ""));
}

std::unique_ptr<symedit::CSymbolEditorWindow> CDrav5App::MakeSymbolEditor()
{
    symedit::SymbolEditorEnvironment env;
    env.docSettings.userSymbolFolder = platform::installFolderPath(platform::InstallFolder::Dv) + "/MySym";
    env.docSettings.programFolder = m_programFolder;
    // Looked up once, when the window is made; a later change of PATH or of the working folder
    // does not reach these settings. RunFileDialog looks the folder up anew each time it needs it.
    env.docSettings.symbolLibraryFolder = SymbolLibraryFolder();
    // This and the callbacks below run later, when the frame may or may not exist, so they test it
    // or call methods that do.
    env.mainWindowRect = [this] { return m_frame ? m_frame->frameGeometry() : QRect(); };
    env.activeDrawing = [this] { return ActiveSymbolTarget(); };
    env.drawingOpen = [this](const schematic::CDravDrawing* drawing) { return IsDrawingOpen(drawing); };
    env.hasActiveDrawingView = [this] { return m_frame && m_frame->ActiveDrawing() != nullptr; };
    env.newDrawing = [this] { OnFileNew(); };
    env.addToRecentSymbols = [this](const std::string& path) { AddToRecentSymbols(path); };
    env.showDrawing = [this] { BringMainWindowToFront(); };
    env.showHelp = [this](std::int32_t helpContext) { ShowHelpTopic(helpContext); };
    return std::make_unique<symedit::CSymbolEditorWindow>(std::move(env));
}

std::unique_ptr<symedit::SymbolDrawingTarget> CDrav5App::ActiveSymbolTarget()
{
    schematic::CChildFrame* child = m_frame ? m_frame->ActiveChildFrame() : nullptr;
    schematic::CDravPageView* view = child ? child->ActiveView() : nullptr;
    if (!view)
        return nullptr;
    // Both lambdas and the target hold the view by plain pointer or reference, so the target may
    // be used only while that view and its drawing live. Without an active view the result is
    // null.
    schematic::DrawingSymbolTarget::Placement placement;
    placement.point = [view] { return view->PlacePoint(); };
    placement.setPoint = [view](platform::Point32 p) { view->SetPlacePoint(p); };
    return std::make_unique<schematic::DrawingSymbolTarget>(child->Drawing(), *view, std::move(placement));
}

bool CDrav5App::IsDrawingOpen(const schematic::CDravDrawing* drawing) const
{
    if (!m_shell || !drawing)
        return false;
    // Compares addresses and does not touch the drawing behind the pointer, so it can be asked
    // about one that may have been closed.
    for (const schematic::CDravDrawing* open : m_shell->OpenDrawings())
        if (open == drawing)
            return true;
    return false;
}

bool CDrav5App::CloseSymbolEditor()
{
    // An editor that is not open counts as closed. Otherwise close() returns false when the window
    // refuses, for instance over unsaved changes, and a caller that is shutting down should then
    // stop.
    return !m_symbolEditor->IsOpen() || m_symbolEditor->Frame()->close();
}

std::vector<std::string> CDrav5App::DrawingTitles() const
{
    std::vector<std::string> titles;
    if (m_shell)
        for (const schematic::CDravDrawing* drawing : m_shell->OpenDrawings())
            titles.push_back(drawing->GetTitle());
    return titles;
}

void CDrav5App::DiscardAllModifications()
{
    if (m_shell)
        for (schematic::CDravDrawing* drawing : m_shell->OpenDrawings())
            drawing->SetModifiedState(false, true, false);
}

void CDrav5App::OnActiveDrawingChanged(schematic::CDravDrawing* drawing)
{
    // The publisher tells a drawing from a later one at the same address by
    // its browser object, so it hears of every activation.
    m_activeBrowser.SetActiveDrawing(drawing);
    // The shell is told only of a real change. A null drawing is remembered here but not passed
    // on, so the shell keeps its last current drawing.
    if (drawing == m_activeDrawing)
        return;
    m_activeDrawing = drawing;
    if (drawing)
        m_shell->SetCurrentDrawing(drawing);
}

// ---- commands of the application --------------------------------------------------

QPrinter& CDrav5App::Printer()
{
    // Made on first use, since setting up a QPrinter asks the system about its printers, and then
    // kept, so that choices from page setup last until the next print.
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>();
    return *m_printer;
}

void CDrav5App::RunPrintPreview(const schematic::CDravDrawing& drawing, const std::function<void()>& runPreview)
{
    QPrinter& printer = Printer();
    // Stays empty when the output goes to a real printer, so a PDF file chosen inside the preview
    // always differs from it and is remembered.
    QString offered;
    if (printer.outputFormat() == QPrinter::PdfFormat || QPrinterInfo::availablePrinterNames().isEmpty()) {
        offered = platform::toQString(PdfPrintFile(drawing.GetPathName(), drawing.GetTitle(), m_lastChosenPdf));
        printer.setOutputFileName(offered);
    }
    runPreview();
    const QString written = printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : QString();
    // Only a name the user changed is kept. If /work/amp.pdf was offered and /out/amp.pdf was
    // written, the second is remembered and passed to PdfPrintFile next time; if the offer was
    // accepted, the old memory stays.
    if (!written.isEmpty() && written != offered)
        m_lastChosenPdf = written.toStdString();
}

void CDrav5App::DoPrintSetup(QWidget* parent)
{
    QPageSetupDialog dialog(&Printer(), parent);
    dialog.exec();
}

void CDrav5App::OnAppAbout()
{
    std::optional<int> browserVersion;
    if (m_activeDrawing && m_activeDrawing->Browser().IsAttached()) {
        // The browser is an automation object and its call can fail. The version then stays empty
        // and the sheet still opens without it.
        try {
            browserVersion = m_activeDrawing->Browser().Object()->call("BrowserVersion").toInt();
        } catch (const platform::DispatchError&) {
        }
    }
    CAboutSheet sheet(AboutVersionText(kProductVersion, browserVersion), ReadAboutComponents(m_programFolder + "Drav5"),
                      m_frame.get());
    sheet.exec();
}

void CDrav5App::ShowHelpTopic(std::int32_t contextId)
{
    const std::string path = platform::installFolderPath(platform::InstallFolder::Help) + "/Drav5.html";
    if (!std::filesystem::exists(path)) {
        platform::messages().show("The help file " + path + " was not found.", "Dravmont", platform::mb::IconWarning);
        return;
    }
    // A context of 0 or below names no topic, so the help file opens at its beginning.
    const std::string anchor = contextId > 0 ? schematic::HelpAnchor(contextId) : std::string();
    // openHelpFile, when set, takes the place of the desktop's own opener, and its result decides
    // about the message below.
    const bool opened =
        openHelpFile ? openHelpFile(path, anchor) : QDesktopServices::openUrl(platform::nativeFileUrl(path, anchor));
    if (!opened)
        platform::messages().show("No program of this desktop opens the help file " + path + ".", "Dravmont",
                                  platform::mb::IconWarning);
}

void CDrav5App::BringMainWindowToFront()
{
    if (!m_frame)
        return;
    // raise() and activateWindow() do not restore a minimized window, so that is done first.
    if (m_frame->isMinimized())
        m_frame->showNormal();
    m_frame->raise();
    m_frame->activateWindow();
}

void CDrav5App::HideSplashAndActivate()
{
    // Without a splash nothing happens, so a file opened during the start does not bring up the
    // frame before InitInstance shows it.
    if (m_splash) {
        m_splash->HideSplash();
        BringMainWindowToFront();
    }
}

} // namespace drav5

namespace drav5 {

// ---- the recent symbol files -------------------------------------------------------

void CDrav5App::LoadRecentSymbols()
{
    m_recentSymbols = schematic::LoadRecentSymbols(schematic::kEditorProfile);
    // From now on the list may be written back; the destructor and StoreRecentSymbols both check
    // this.
    m_recentSymbolsLoaded = true;
}

void CDrav5App::AddToRecentSymbols(const std::string& path)
{
    schematic::AddRecentSymbol(m_recentSymbols, path);
    StoreRecentSymbols();
}

void CDrav5App::StoreRecentSymbols()
{
    if (m_recentSymbolsLoaded)
        schematic::SaveRecentSymbols(schematic::kEditorProfile, m_recentSymbols);
    // The menu is rebuilt even when the list was not saved, so it shows what is in memory.
    if (m_frame)
        m_frame->RebuildRecentSymbolMenu();
}

} // namespace drav5
