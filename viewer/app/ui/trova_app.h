// The viewer's application object: start-up (one viewer per user session;
// a second start hands its requests to the first), settings, the documents
// and their file dialogs, shell commands, help, and the objects the viewer
// serves on the session bus. It is also the documents' way into the windows
// (graphdoc::ViewerShell).
#pragma once

#include "script/script.h"
#include "viewer/app/app_command_line.h"
#include "viewer/app/graph_server.h"
#include "viewer/app/print_layout.h"
#include "viewer/app/run_show.h"
#include "viewer/app/trova_app_rules.h"
#include "viewer/app/trova_probe.h"
#include "viewer/app/ui/graph_printing.h"
#include "viewer/dialogs/ui/value_prompt_dialogs.h"
#include "viewer/document/suite_link.h"
#include "viewer/document/viewer_program.h"
#include "viewer/shell/launcher_presence.h"
#include "viewer/shell/mailbox_poll.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QTimer;
class QWidget;

namespace graphdoc {
class CTrovaDoc;
}
namespace korvalen {
class CInstanceObject;
}
namespace viewerdlg {
class CGraphView;
}

namespace trova {

class AddWaveformPollHooks;
class CMainFrame;

inline constexpr const char* kInstanceProgId = "Trova5.Application";
inline constexpr const char* kAppVersion = "0.1";

class CTrovaApp : public graphdoc::ViewerShell,
                  public ProbeHost,
                  public GraphServerHost,
                  public viewershell::MainWindowFront,
                  public viewershell::ProjectResults {
public:
    // program_folder: the folder of the running program, ending with "/".
    explicit CTrovaApp(std::string program_folder);
    ~CTrovaApp() override;
    CTrovaApp(const CTrovaApp&) = delete;
    CTrovaApp& operator=(const CTrovaApp&) = delete;

    // The start-up. nullopt: the program runs on (its event loop follows);
    // otherwise it ends with that exit code.
    std::optional<int> InitInstance(const CommandLine& line);

    graphdoc::ViewerProgram& Program() { return program_; }
    CMainFrame* MainFrame() const { return frame_.get(); }
    bool Interactive() const { return interactive_; }
    bool Initialized() const { return initialized_; }
    const std::string& ProgramFolder() const { return program_folder_; }
    const std::string& InstallRoot() const { return install_root_; }
    std::string HelpFilePath() const;
    // The fit mode of the print preview, kept from one preview to the next.
    int fit_mode = FitToPageKeepAspect;
    // The page set-up of Print Setup, which each print preview starts from.
    PageSetup page_setup;
    // What Copy to Clipboard offers, kept for the run: a PNG picture and an
    // SVG drawing.
    bool offer_png = true;
    bool offer_svg = true;

    // --- Documents
    graphdoc::CTrovaDoc* OnFileNew(const std::string& title = {});
    void OnFileOpen();
    // Closes the empty documents, then opens the path; a ".out" file goes to
    // the Add Waveform dialog (a new graph made first when none is open)
    // and gives no document.
    graphdoc::CTrovaDoc* OpenDocumentFile(const std::string& path);
    // Save (save_as: always asking for the name); false when not saved.
    bool SaveDocument(graphdoc::CTrovaDoc& document, bool save_as);
    // Asks about a modified document (ask), then closes it; false when the
    // user cancelled.
    bool CloseDocument(graphdoc::CTrovaDoc& document, bool ask = true);
    bool CloseAllDocuments(bool ask);
    graphdoc::CTrovaDoc* GetActiveDocument() const;
    bool IsDocumentOpen(const graphdoc::CTrovaDoc* document) const { return program_.IsDocumentOpen(document); }
    graphdoc::CTrovaDoc* FindDocument(const std::string& title) const;
    int CountModifiedDocuments() const;
    void DiscardAllModifications();
    // Ctrl+N and Ctrl+O; true when handled.
    bool OnFileShortcut(int key, bool control);
    // The recent-file list (8 files), kept in the profile.
    const std::vector<std::string>& RecentFiles() const { return recent_files_; }
    void NoteRecentFile(const std::string& path);
    // The graph file dialog; the chosen path, or nullopt when cancelled.
    std::optional<std::string> DoPromptFileName(bool open, const std::string& title);

    // --- Shell commands (from the command line or a second start)
    bool ExecuteShellCommands(const std::vector<ShellCommand>& commands);
    // Prints the document on the printer (empty: the default one; a
    // "PDF" driver writes the port's file), with the program's print layout.
    bool PrintDocument(graphdoc::CTrovaDoc& document, const std::string& printer, const std::string& driver,
                       const std::string& port);
    PrintLayout LayoutFor(graphdoc::CTrovaDoc& document, bool draw_cursors) const;
    // Adds the vector of that name (ignoring case) from the Add Waveform
    // window's source to the active graph, as choosing it with the default
    // X and pressing Add does; false when the source has no such vector.
    bool AddWaveformVector(const std::string& name);
    // Writes the active graph as a PNG picture; false (with a message on
    // the error output) when there is no graph or the file cannot be written.
    bool WriteGraphPicture(const std::string& path);
    // The document's first graph view (null: none shown).
    viewerdlg::CGraphView* FirstView(const graphdoc::CTrovaDoc& document) const;

    // The placement of each document's first graph window as "Window%d"
    // (the documents numbered from 0) in the profile's preferences.
    void SaveWindowPlacements();

    // --- Help, the mailbox, the front window
    // Opens the installed help page (the topic as its anchor) in the
    // desktop's browser; a page that is not installed is reported.
    void WinHelp(unsigned data, unsigned command);
    // What opens a help page at an anchor; empty: the desktop's browser.
    std::function<bool(const std::string& file, const std::string& anchor)> open_help_file;
    void PollBillboard();
    void BringMainWindowToFront() override;
    // The open graphs of the reloaded project output take the run's results.
    void ShowRunResults(std::filesystem::file_time_type run_started) override;
    // The program's link to the launcher's mailbox and its 10 ms service.
    graphdoc::SuiteLink& SuiteLinkRef() { return *link_; }
    viewershell::ViewerMailboxPoll& MailboxPoll() { return *poll_; }

    // --- graphdoc::ViewerShell
    void MessageBox(const std::string& text, Icon icon) override;
    void MessageBoxCaptioned(const std::string& text, const std::string& caption, Icon icon) override;
    bool AskOkCancel(const std::string& text, const std::string& title) override;
    void Beep(Icon icon) override;
    void UpdateViews(graphdoc::CTrovaDoc& document) override;
    void AppendOutput(const std::string& text) override;
    void PumpMessages() override;
    bool HasUserInterface() const override { return interactive_; }
    std::string AddTraceFilterProgId() const override;
    void SetWaitCursor(bool on) override;
    void NewDocument() override { OnFileNew(); }
    graphdoc::CTrovaDoc* NewDocument(const std::string& title) override { return OnFileNew(title); }
    void ActivateDocument(graphdoc::CTrovaDoc& document) override;
    platform::DeviceCaps ScreenCaps() const override;
    platform::Point32 ViewClientSize(const graphdoc::CTrovaDoc& document) const override;
    int ScreenLogicalDpiY(const graphdoc::CTrovaDoc& document) const override;
    int ViewClientHeight(const graphdoc::CTrovaDoc& document) const override;
    bool QuitRequested() const override { return closing_; }
    std::string AccumulatorText() const override;
    void SetAccumulatorText(const std::string& text) override;
    void InvalidateViewRect(graphdoc::CTrovaDoc& document, const platform::Rect32& rect) override;
    std::string AddWaveformSource(bool whole) const override;
    bool OpenWaveformSource(const std::string& name) override;
    std::string AddTraceSourceText() const override;
    std::vector<std::string> AddTraceAnalyses() const override;
    std::string AddTraceSelectedAnalysis() const override;
    void CurrentPlotChanged(graphdoc::CTrovaDoc& document) override;
    std::unique_ptr<platform::DeviceContext> ViewClientDc(graphdoc::CTrovaDoc& document) override;
    graphdoc::SuiteLink* GetSuiteLink() const override { return link_.get(); }
    bool PromptParameterValue(const std::string& name, const std::string& reason, std::string& answer) override;
    bool PromptValue(const std::string& prompt, std::string& answer) override;
    bool PromptValues(const std::vector<std::string>& names, const std::vector<std::string>& prompts,
                      std::vector<std::string>& answers) override;
    bool AskSignificantDigits(int& calc_digits, int& legend_digits) override;
    bool AskMaxScales(int& max_scales) override;
    void CursorValuesChanged() override;
    void SetStatusText(const std::string& text) override;
    void RunDocumentCommand(graphdoc::CTrovaDoc& document, int id) override;
    bool ScriptHotKey(int key, int repeat, unsigned flags) override;
    void UpdateCursorBar(graphdoc::CTrovaDoc& document) override;
    void CursorBarDrag(graphdoc::CTrovaDoc& document, int number, double x, double y) override;
    void MouseMovedOverGraph(graphdoc::CTrovaDoc& document) override;

    // --- ProbeHost
    bool HasMainWindow() const override { return frame_ != nullptr; }
    graphdoc::CTrovaDoc* ActiveDocument() override { return GetActiveDocument(); }
    graphdoc::CTrovaDoc* MakeNewDocument() override { return OnFileNew(); }
    void RunScript(graphdoc::CTrovaDoc& document, const std::string& text, graphdoc::SourceReads reads) override;
    bool SelectAnalysis(const std::string& name, bool exact) override;
    std::string LiveResultsPath() const override;
    void ReloadSource() override;
    std::string FilterProgId() const override { return AddTraceFilterProgId(); }
    bool IsDspNode(const std::string& name) override;
    double DspScriptValue(const std::string& name) override;
    bool ResetDsp() override;
    void BeepError() override { Beep(Icon::Error); }
    void ShowRunWhenEnded(std::chrono::milliseconds since_posted) override;

    // --- GraphServerHost
    graphdoc::CTrovaDoc* ServedDocument() override;

    // The objects the program serves.
    CTrova5Probe& Probe() { return *probe_; }
    CTrovaGraphServer& GraphServer() { return *graph_server_; }

    // Set while the program closes.
    void SetClosing(bool closing) { closing_ = closing; }

private:
    // The documents open when a run ended take its results; the number that did.
    int TakeRunResults(std::filesystem::file_time_type run_started);
    // The run the editor asked to see: the main window in front, and the Add
    // Waveform window over the run's results when no graph showed them.
    void ShowRunInFront(bool graphs_took_it);
    // ShowRunWhenEnded's work for a Simulate posted at that time.
    void ShowRunPostedAt(std::filesystem::file_time_type posted);
    bool ClaimSingleInstance(const CommandLine& line, std::optional<int>& exit_code);
    int RunPicture(const CommandLine& line);
    void RegisterServedObjects();
    void RevokeServedObjects();
    void EndWithLastClient();
    void EndWithSessionBus();
    void CloseEmptyDocuments();
    graphdoc::CTrovaDoc* AdoptDocument(std::unique_ptr<graphdoc::CTrovaDoc> document);

    // The interpreter's context for what runs outside a document's own.
    script::ScriptSession session_;
    std::string program_folder_;
    std::string install_root_;
    graphdoc::ViewerProgram program_;
    std::vector<std::unique_ptr<graphdoc::CTrovaDoc>> documents_;
    // The link outlives the frame: the Add Waveform window reads its block.
    std::unique_ptr<viewershell::WatchedLauncherPresence> presence_;
    std::unique_ptr<graphdoc::SuiteLink> link_;
    viewerdlg::ScriptPromptRunner prompts_;
    // The editor's Simulate waiting for its run's end.
    RunShowRequest run_show_;
    std::unique_ptr<CMainFrame> frame_;
    std::unique_ptr<AddWaveformPollHooks> poll_hooks_;
    std::unique_ptr<viewershell::ViewerMailboxPoll> poll_;
    std::unique_ptr<QTimer> bus_watch_;
    std::shared_ptr<CTrova5Probe> probe_;
    std::shared_ptr<CTrovaGraphServer> graph_server_;
    std::shared_ptr<korvalen::CInstanceObject> instance_;
    std::vector<std::string> registered_;
    std::vector<std::string> recent_files_;
    bool interactive_ = true;
    bool initialized_ = false;
    bool closing_ = false;

    // Tool windows
public:
    void ReloadScalingDialog(graphdoc::CTrovaDoc& document) override;
    void DocumentsChanged() override;
    void UpdateModesChanged() override;
    // --- Document commands (trova_app_dialogs.cpp): the dialogs, drags and
    // bars that the documents' commands reach through their shell.
public:
    void BeginTraceDrag(graphdoc::CTrovaDoc& document) override;
    int RunTraceDrag(graphdoc::CTrovaDoc& document, const std::string& format,
                     const std::vector<std::uint8_t>& bytes) override;
    void RescaleModeChanged(int mode) override;
    void CursorBarCommand(graphdoc::CTrovaDoc& document, int bar_id) override;
    std::string CursorBarField(const graphdoc::CTrovaDoc& document, int bar_id) const override;
    void SetStatusPaneText(const std::string& text) override;
    void SetAccumulatorFromCommand(const std::string& text) override;
    std::string CommandWindowText() const override;
    void ScriptRunningChanged(bool running) override;
    void RunFileProperties(graphdoc::CTrovaDoc& document) override;
    bool RunTraceProperties(graphdoc::CTrovaDoc& document, graph::CGraphTrace* trace) override;
    bool RunAxisLegends(graphdoc::CTrovaDoc& document, graph::CGraphPlot* plot, int sequence) override;
    bool RunRenamePlotDialog(graphdoc::CTrovaDoc& document) override;
    bool RunMarginsDialog(graphdoc::CTrovaDoc& document, MarginsAnswer& margins) override;
    bool RunFontDialog(graphdoc::CTrovaDoc& document, FontAnswer& answer) override;
    bool RunExportWaveformsDialog(graphdoc::CTrovaDoc& document, ExportWaveformsAnswer& answer) override;
    bool RunLabelTextDialog(graphdoc::CTrovaDoc& document, LabelTextAnswer& answer) override;
    bool RunRichLabelDialog(graphdoc::CTrovaDoc& document, RichLabelAnswer& answer) override;
    bool RunAutoLabelTextDialog(graphdoc::CTrovaDoc& document, LabelTextAnswer& answer, AutoLabelAnswer& auto_label,
                                const std::function<std::string(const AutoLabelAnswer&)>& build_text) override;
    SourceVectorRead ReadSourceVector(const std::string& x_name, const std::string& y_name) override;
    void EditTextLabel(graphdoc::CTrovaDoc& document, graph::CBaseLabel* label) override;

private:
    // The window a document's dialogs belong to: its first graph view, else the main frame.
    QWidget* DialogParent(const graphdoc::CTrovaDoc& document) const;
};

} // namespace trova
