// Script runs of a graph document: lines lower-cased outside quotes and
// re-spaced around their operators, run one by one in the document's
// context, stopped by an error, and judged for whether the graph needs a
// repaint.
#include "viewer/document/graph_doc.h"
#include "viewer/document/script_bridge.h"

#include "common/text_utils.h"
#include "platform/text.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <list>
#include <optional>
#include <strings.h>
#include <system_error>
#include <utility>
#include <vector>

namespace graphdoc {

namespace {

// Category of commands whose repaint depends on the cursor they move.
constexpr int kCursorCommandCategory = 2;

// Takes the first line off the text: up to a CR (a CR LF pair counts as
// one line end) or a lone LF.
std::string take_line(std::string& text)
{
    const std::size_t end = text.find_first_of("\r\n");
    std::string line = text.substr(0, end);
    if (end == std::string::npos)
        text.clear();
    else
        text.erase(0, std::min(text.size(),
                               end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1)));
    return line;
}

bool is_operator(char c)
{
    return std::strchr("%&*+-/=^|", c) != nullptr;
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Restores the working folder and rescale mode and lowers the run depth when
// a run ends, however it ends.
class RunScope {
public:
    RunScope(CTrovaDoc& document, int& depth) : document_(document), depth_(depth)
    {
        ++depth_;
        rescale_mode_ = document.Program().Preferences().Values().rescale_mode;
        std::error_code error;
        folder_ = std::filesystem::current_path(error);
        const std::string& program_folder = document.Program().ProgramFolder();
        if (!program_folder.empty())
            std::filesystem::current_path(program_folder, error);
    }
    ~RunScope()
    {
        document_.Program().Preferences().Edit().rescale_mode = rescale_mode_;
        std::error_code error;
        if (!folder_.empty())
            std::filesystem::current_path(folder_, error);
        --depth_;
    }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    CTrovaDoc& document_;
    int& depth_;
    int rescale_mode_ = 2;
    std::filesystem::path folder_;
};

// The end of the blank-separated word that starts at from (a quoted
// stretch belongs to the word).
std::size_t word_end(const std::string& line, std::size_t from)
{
    bool quoted = false;
    std::size_t at = from;
    for (; at < line.size(); ++at) {
        if (line[at] == '"')
            quoted = !quoted;
        else if (!quoted && (line[at] == ' ' || line[at] == '\t'))
            break;
    }
    return at;
}

std::size_t skip_blanks(const std::string& line, std::size_t from)
{
    while (from < line.size() && (line[from] == ' ' || line[from] == '\t'))
        ++from;
    return from;
}

} // namespace

void LowerCaseScriptLine(std::string& line)
{
    const std::size_t start = skip_blanks(line, 0);
    const std::size_t command_end = word_end(line, start);
    std::string command = line.substr(start, command_end - start);
    LowerCaseOutsideQuotes(command);
    // load and runs read files named by all their words, setsource opens
    // one, write writes one named by its first.
    std::size_t kept_end = command_end;
    if (command == "load" || command == "runs" || command == "setsource")
        kept_end = line.size();
    else if (command == "write")
        kept_end = word_end(line, skip_blanks(line, command_end));
    // A source comment (" // " and the file the vector came from) keeps its
    // case too: the file is named by it.
    const std::size_t comment = line.find(" // ", command_end);
    const std::size_t lowered_end = comment == std::string::npos ? line.size() : comment;
    // Both parts keep their lengths: they go back in place.
    line.replace(start, command.size(), command);
    if (kept_end < lowered_end) {
        std::string rest = line.substr(kept_end, lowered_end - kept_end);
        LowerCaseOutsideQuotes(rest);
        line.replace(kept_end, rest.size(), rest);
    }
}

std::string CScriptBridge::RespaceOperators(const std::string& line)
{
    if (line.empty() || line[0] == '*' || line[0] == ';' || line.find("printtext") != std::string::npos)
        return line;
    std::string out;
    out.reserve(line.size() + 16);
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == 'e' && i > 0 && is_digit(line[i - 1]) && i + 2 < line.size() &&
            (line[i + 1] == '+' || line[i + 1] == '-') && is_digit(line[i + 2])) {
            out += c;
            out += line[++i];
            continue;
        }
        const bool comparison = c == '!' || c == '<' || c == '>';
        if (!comparison && !is_operator(c)) {
            out += c;
            continue;
        }
        if (!out.empty() && out.back() != ' ')
            out += ' ';
        out += c;
        if (comparison && i + 1 < line.size() && line[i + 1] == '=')
            out += line[++i];
        if (i + 1 < line.size() && line[i + 1] != ' ')
            out += ' ';
    }
    return out;
}

bool CScriptBridge::NeedsRefresh(const std::string& line) const
{
    const std::size_t end = line.find_first_of("(\t =\n");
    std::string word = line.substr(0, end);
    if (line.find('=') != std::string::npos)
        word = "let";
    int category;
    {
        script::ActiveScriptContext own(const_cast<script::ScriptContext&>(context_));
        category = script::command_category(word);
    }
    if (category == 0)
        return false;
    if (category != kCursorCommandCategory)
        return true;
    if (word == "homecursors")
        return document_.ShowsCursor(0) || document_.ShowsCursor(1);
    int cursor = -1;
    if (end != std::string::npos) {
        std::size_t p = end;
        while (p < line.size() && (line[p] == '(' || line[p] == ' ' || line[p] == '\t'))
            ++p;
        if (p < line.size() && (is_digit(line[p]) || line[p] == '-'))
            cursor = std::atoi(line.c_str() + p);
    }
    return document_.ShowsCursor(cursor);
}

int CScriptBridge::RunLine(const std::string& line)
{
    std::string spaced = line.find('=') != std::string::npos ? RespaceOperators(line) : line;
    if (!FilterSendScript(spaced) || spaced.empty())
        return 0;
    const int result = script::cp_evloop(spaced);
    RunRequestedUpdate();
    return result;
}

void CScriptBridge::RunRequestedUpdate()
{
    if (std::function<void()> update = std::exchange(document_.Program().requested_update, nullptr))
        update();
}

bool CScriptBridge::StopAfterLine(int& result, bool show_pending)
{
    if (script::abort_flag()) {
        document_.Shell().Beep(ViewerShell::Icon::Error);
        if (show_pending && !document_.Shell().HasUserInterface())
            document_.Shell().AppendOutput(output_.pending);
        output_.pending.clear();
        script::abort_flag_set(false);
        script::script_error_flag_set(0);
        result = 1;
        return true;
    }
    if (script::script_error_flag()) {
        script::script_error_flag_set(0);
        return true;
    }
    return false;
}

// The next line to run: from the text, then from the queued script.
bool CScriptBridge::NextLine(std::string& text, std::string& line)
{
    if (text.empty() && !queued_.empty()) {
        text = std::move(queued_);
        queued_.clear();
    }
    if (text.empty())
        return false;
    line = take_line(text);
    LowerCaseScriptLine(line);
    return true;
}

void PumpScriptMessages(ViewerShell& shell)
{
    shell.PumpMessages();
    if (shell.QuitRequested())
        throw ScriptAborted();
}

namespace {

// The words of a lower-cased line.
std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    std::size_t at = 0;
    while ((at = line.find_first_not_of(" \t", at)) != std::string::npos) {
        const std::size_t end = std::min(line.find_first_of(" \t", at), line.size());
        words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

// A vector's name without the plot before it ("ac1.v(out)": "v(out)").
std::string WithoutPlot(const std::string& name)
{
    const std::size_t dot = name.find('.');
    return dot != std::string::npos && dot < name.find('(') ? name.substr(dot + 1) : name;
}

struct PlacedTrace {
    graph::CGraphPlot* plot;
    graph::CGraphTrace* trace;
};

// The traces of the document's plot areas, shown or pending.
std::vector<PlacedTrace> PlacedTraces(const CTrovaDoc& document)
{
    std::vector<PlacedTrace> placed;
    for (const std::list<graph::CGraphPlot*>* plots : {&document.Plots(), &document.PendingPlots()})
        for (graph::CGraphPlot* plot : *plots)
            for (graph::CGraphTrace* trace : plot->Traces())
                placed.push_back({plot, trace});
    return placed;
}

bool Holds(const std::vector<PlacedTrace>& placed, const graph::CGraphTrace* trace)
{
    return std::any_of(placed.begin(), placed.end(), [&](const PlacedTrace& p) { return p.trace == trace; });
}

} // namespace

// A run that shows what its plot statements name and nothing else: a
// vector that another statement reads afresh from the data source shows as
// a trace while the run goes on (its plot area and scale are what the plot
// statements after it build on), and its trace goes when the run ends
// unless a plot statement named it.
class CScriptBridge::PlottedOnlyRun {
public:
    explicit PlottedOnlyRun(CTrovaDoc& document) : document_(document) {}

    template <class RunLine>
    int Run(const std::string& line, RunLine run)
    {
        const std::vector<std::string> words = Words(line);
        if (!words.empty() && words.front() == "plot") {
            for (std::size_t i = 1; i < words.size(); ++i)
                plotted_.push_back(WithoutPlot(words[i]));
            return run();
        }
        const std::vector<PlacedTrace> before = PlacedTraces(document_);
        const int result = run();
        for (const PlacedTrace& p : PlacedTraces(document_))
            if (!Holds(before, p.trace))
                read_.push_back(p);
        return result;
    }

    void DropUnplottedReads()
    {
        const std::vector<PlacedTrace> now = PlacedTraces(document_);
        for (const PlacedTrace& p : read_) {
            const std::string name = platform::asciiLower(p.trace->GetVectorName(1));
            if (Holds(now, p.trace) && std::find(plotted_.begin(), plotted_.end(), name) == plotted_.end())
                document_.RemoveTraceForScript(p.plot, p.trace);
        }
    }

private:
    CTrovaDoc& document_;
    std::vector<PlacedTrace> read_;
    std::vector<std::string> plotted_;
};

int CScriptBridge::Execute(std::string text, bool* refresh, SourceReads reads)
{
    RunScope scope(document_, run_depth_);
    script::ActiveScriptContext own(context_);
    std::optional<PlottedOnlyRun> plottedOnly;
    if (reads == SourceReads::PlottedOnly)
        plottedOnly.emplace(document_);
    int result = 0;
    if (text.find("alias current") == std::string::npos)
        output_.pending.clear();
    if (refresh)
        *refresh = false;
    try {
        PumpScriptMessages(document_.Shell());
        std::string line;
        while (NextLine(text, line)) {
            if (line.empty())
                continue;
            result = plottedOnly ? plottedOnly->Run(line, [&] { return RunLine(line); }) : RunLine(line);
            if (refresh && !*refresh && NeedsRefresh(line))
                *refresh = true;
            if (StopAfterLine(result, false))
                break;
            if (document_.Shell().QuitRequested())
                throw ScriptAborted();
        }
    } catch (const std::exception&) {
        document_.Shell().MessageBox(run_depth_ == 1 ? "Script Failure" : "Script Failure during recursion",
                                     ViewerShell::Icon::Error);
        result = 1;
    }
    if (plottedOnly)
        plottedOnly->DropUnplottedReads();
    if (run_depth_ == 1)
        script::control_reset();
    SyncCurrentPlot();
    return result;
}

void CScriptBridge::ShowPendingOutput()
{
    if (!output_.pending.empty() && !document_.Shell().HasUserInterface())
        document_.Shell().AppendOutput(WithCrLf(output_.pending));
    output_.pending.clear();
}

int CScriptBridge::ExecuteShown(std::string text, SourceReads reads)
{
    document_.ClearUndoCount();
    bool changed = false;
    const int result = Execute(std::move(text), &changed, reads);
    ShowPendingOutput();
    if (changed)
        document_.RefreshViewsAndScaling();
    if (!document_.Plots().empty())
        document_.SetModifiedFlag(true);
    return result;
}

int CScriptBridge::ExecuteLines(const std::vector<std::string>& lines)
{
    script::ActiveScriptContext own(context_);
    ++run_depth_;
    int result = 0;
    output_.pending.clear();
    try {
        for (std::string line : lines) {
            if (line.empty())
                continue;
            LowerCaseScriptLine(line);
            result = RunLine(line);
            if (StopAfterLine(result, true))
                break;
        }
    } catch (const std::exception&) {
        document_.Shell().MessageBox("Script Failure", ViewerShell::Icon::Error);
        result = 1;
    }
    if (run_depth_ == 1)
        script::control_reset();
    SyncCurrentPlot();
    --run_depth_;
    return result;
}

// ---- Sendscript

namespace {

// The word after "sendscript" when the line is that command with one.
std::optional<std::string> sendscript_word(const std::string& line)
{
    constexpr std::string_view kCommand = "sendscript";
    if (line.compare(0, kCommand.size(), kCommand) != 0)
        return std::nullopt;
    const std::size_t start = skip_blanks(line, kCommand.size());
    if (start == kCommand.size() || start >= line.size())
        return std::nullopt;
    return line.substr(start, word_end(line, start) - start);
}

bool starts_with_sendscript(const std::string& line)
{
    return line.size() >= 10 && strncasecmp(line.c_str(), "sendscript", 10) == 0;
}

} // namespace

void CScriptBridge::CTrovaScriptSendScript(const std::string& word)
{
    send_state_ = strcasecmp(word.c_str(), "begin") == 0 ? kSendBegun : kSendPending;
}

int CScriptBridge::FilterSendScript(std::string& line)
{
    // A sendscript line ends a block, also one that has no line yet (so
    // that an empty block sends nothing and is not left open).
    if (starts_with_sendscript(line) && (send_state_ == kSendCollecting || send_state_ == kSendBegun)) {
        send_state_ = kSendPending;
        line.clear();
    }
    switch (send_state_) {
    case kSendCollecting: send_text_ += line + "\r\n"; return 0;
    case kSendBegun:
        send_text_ = line + "\r\n";
        send_state_ = kSendCollecting;
        return 0;
    case kSendPending:
        if (SendPending(line) == 0)
            return 0;
        break;
    default: break;
    }
    // The sendscript command itself only sets the state; the bridge takes
    // it here, so that the block starts with the next line of this run.
    if (const std::optional<std::string> word = sendscript_word(line)) {
        CTrovaScriptSendScript(*word);
        return 0;
    }
    return 1;
}

int CScriptBridge::SendPending(const std::string& line)
{
    std::string text = std::exchange(send_text_, std::string());
    send_state_ = kSendIdle;
    if (text.empty() || ConnectLauncher() != 0)
        return 1;
    ViewerShell& shell = document_.Shell();
    shell.SetWaitCursor(true);
    std::string answer;
    try {
        answer = SendToSimulator(text);
    } catch (...) {
        shell.SetWaitCursor(false);
        DisconnectLauncher();
        throw;
    }
    shell.SetWaitCursor(false);
    DisconnectLauncher();
    shell.AppendOutput(WithCrLf(answer));
    return line.empty() ? 0 : 1;
}

int CScriptBridge::ConnectLauncher()
{
    auto launcher = std::make_unique<platform::CMarriksAppDriver>();
    if (!launcher->AttachActiveObject(platform::CMarriksAppDriver::kProgId))
        return 1;
    launcher_ = std::move(launcher);
    return 0;
}

std::string CScriptBridge::SendToSimulator(const std::string& text)
{
    std::shared_ptr<platform::Dispatch> session_object = launcher_ ? launcher_->GetSpiceAdvise() : nullptr;
    if (!session_object)
        return "Connection to Tessaly4 Failed";
    platform::CSimSessionDriver session;
    session.AttachDispatch(std::move(session_object));
    std::string command = text;
    session.SendCommand(command);
    return session.GetErrorText() + session.GetOutputText();
}

void CScriptBridge::DisconnectLauncher()
{
    launcher_.reset();
}

} // namespace graphdoc
