#include "engine/ngspice_session.h"

#include "engine/deck_preparation.h"
#include "platform/memory_ceiling.h"
#include "platform/text.h"

#include <ngspice/sharedspice.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <utility>

namespace engine {
namespace {

// An error-stream line that reports a failure (warnings and notes do not).
bool reportsError(const std::string& line)
{
    std::string text = platform::asciiLower(line);
    text.erase(0, text.find_first_not_of(" \t"));
    return text.rfind("error", 0) == 0 || text.find("simulation(s) aborted") != std::string::npos ||
           text.find("fatal") != std::string::npos;
}

// A progress line of a running analysis: "Reference value :  1.5e-03",
// which ngspice ends with a carriage return so that the next one overwrites
// it on a terminal, or "tran: 42.5%". Where such lines fall depends on the
// machine's speed, so they are no messages of the run.
bool reportsProgress(const std::string& line)
{
    if (!line.empty() && line.back() == '\r')
        return true;
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos)
        return false;
    if (line.compare(first, 15, "Reference value") == 0)
        return true;
    // "<analysis>: <number>%" and nothing else.
    const std::size_t colon = line.find(": ", first);
    if (colon == std::string::npos || line.back() != '%' ||
        line.find_first_not_of("abcdefghijklmnopqrstuvwxyz ", first) != colon)
        return false;
    const std::size_t number = line.find_first_not_of(' ', colon + 1);
    return number < line.size() - 1 && line.find_first_not_of("0123456789.", number) == line.size() - 1;
}

// The ".four" statements of a circuit, as the arguments of the command
// "fourier" (the fundamental frequency and the vectors), "+" lines joined.
std::vector<std::string> fourierRequests(const std::vector<std::string>& lines)
{
    std::vector<std::string> requests;
    bool continues = false;
    for (std::size_t i = 1; i < lines.size(); ++i) { // the first line is the title
        const std::string& line = lines[i];
        const std::size_t first = line.find_first_not_of(" \t");
        if (continues && first != std::string::npos && line[first] == '+') {
            requests.back() += " " + line.substr(first + 1);
            continue;
        }
        continues = statementKeyword(line) == ".four";
        if (continues) {
            const std::size_t afterWord = line.find_first_of(" \t", first);
            requests.push_back(afterWord == std::string::npos ? std::string() : line.substr(afterWord));
        }
    }
    return requests;
}

// Where a "quit" or "exit" of the netlist's commands goes instead of
// leaving ngspice: a label before them all (see blockScript); the script
// prints it once it is there again.
constexpr std::string_view kQuitMark = "tessaly4-quit-asked";
// Variables of the script: a quit was asked; the commands have begun.
constexpr std::string_view kQuitVariable = "tessaly4_quit_asked";
constexpr std::string_view kRunningVariable = "tessaly4_commands_begun";

// The netlist's commands as a script for ngspice's "source": a file whose
// first line is "*ng_script" holds commands only, which ngspice's deck
// reader reads as it reads a deck's command block (case, comments, "+"
// lines, blanks) and its interpreter runs one top-level statement after
// another as it reads them, as it runs a deck's block; reading no circuit,
// it leaves the netlist's circuit and its parameters as they are (a deck's
// reading would set up ".meas ... param=" expressions anew). A "quit" (a
// "goto" to the first label) comes back to the top, where the script marks
// that it was asked; every statement stands in a branch that runs only
// while it was not, so that nothing after the quit runs. The branch around a
// statement changes nothing else: ngspice reads a statement whole before it
// runs it either way. Labels stay at the top level, where a "goto" of the
// top level finds them, and so do the lines ngspice would not run.
std::string blockScript(const std::vector<BlockStatement>& statements)
{
    const std::string quitVariable(kQuitVariable);
    const std::string runningVariable(kRunningVariable);
    std::string script = "*ng_script\n.control\nlabel " + std::string(kQuitMark) + "\nif $?" + runningVariable +
                         "\nset " + quitVariable + "\necho " + std::string(kQuitMark) + "\nend\nset " +
                         runningVariable + "\n";
    for (const BlockStatement& statement : statements) {
        const bool guarded = statement.kind == BlockStatementKind::Statement;
        if (guarded)
            script += "if $?" + quitVariable + " = 0\n";
        for (const std::string& line : statement.lines)
            script += line + "\n";
        if (guarded)
            script += "end\n";
    }
    return script + ".endc\n.end\n";
}

// A result line of ngspice's ".meas" statements, "name   =  value ...":
// the name and the value, and the line as the listing writes single values.
struct MeasurementResult {
    std::string name;
    double value = 0;
    std::string listed;
};

std::optional<MeasurementResult> measurementResult(const std::string& line)
{
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos)
        return std::nullopt;
    const std::string name = platform::trimmed(std::string_view(line).substr(0, equals));
    const std::string rest = platform::trimmed(std::string_view(line).substr(equals + 1));
    if (name.empty() || name.find_first_of(" \t") != std::string::npos || rest.empty())
        return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(rest.c_str(), &end);
    if (end == rest.c_str())
        return std::nullopt;
    return MeasurementResult{name, value, name + " = " + rest};
}

// A file of commands for ngspice's "source", removed when the object goes.
// Its name holds no character that ngspice's command line would take for
// more than a letter (a blank, "$", "~", quotes).
class CommandFile {
public:
    static std::optional<CommandFile> write(const std::string& text)
    {
        std::error_code failed;
        std::string folder = std::filesystem::temp_directory_path(failed).string();
        if (failed || folder.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._-") !=
                          std::string::npos)
            folder = "/tmp";
        CommandFile file(folder + "/tessaly4-commands-XXXXXX");
        const int fd = ::mkostemp(file.path_.data(), O_CLOEXEC);
        if (fd < 0) {
            file.path_.clear();
            return std::nullopt;
        }
        std::size_t written = 0;
        while (written < text.size()) {
            const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
            if (n <= 0 && errno != EINTR)
                break;
            written += n > 0 ? static_cast<std::size_t>(n) : 0;
        }
        const bool closed = ::close(fd) == 0;
        if (written < text.size() || !closed)
            return std::nullopt;
        return file;
    }
    CommandFile(CommandFile&& other) noexcept : path_(std::exchange(other.path_, std::string())) {}
    CommandFile& operator=(CommandFile&&) = delete;
    CommandFile(const CommandFile&) = delete;
    CommandFile& operator=(const CommandFile&) = delete;
    ~CommandFile()
    {
        if (!path_.empty())
            ::unlink(path_.c_str());
    }
    const std::string& path() const { return path_; }

private:
    explicit CommandFile(std::string path) : path_(std::move(path)) {}
    std::string path_;
};

// ngspice prints the byte count of a failed allocation as a signed long, so
// a request beyond 2^63 bytes (a length that wrapped before it was scaled by
// the element size) reads as "-17179869184". The size asked for is that
// count modulo 2^64; `said` with the count written so.
std::string withUnsignedByteCount(std::string said)
{
    constexpr std::string_view kVerb = "can't allocate ";
    const std::size_t at = said.find(kVerb);
    if (at == std::string::npos)
        return said;
    const std::size_t first = at + kVerb.size();
    long long count = 0;
    const auto [end, ec] = std::from_chars(said.data() + first, said.data() + said.size(), count);
    if (ec != std::errc() || count >= 0)
        return said;
    const std::size_t length = static_cast<std::size_t>(end - (said.data() + first));
    return said.replace(first, length, std::to_string(static_cast<std::uint64_t>(count)));
}

} // namespace

std::string inSuiteWords(std::string line)
{
    // ngspice names itself "ngspice.dll" in these messages on every system.
    static constexpr std::pair<std::string_view, std::string_view> kMessages[] = {
        {"Error: ngspice.dll cannot recover and awaits to be detached",
         "Error: the simulator (ngspice) stopped after an unrecoverable error; the run is ended."},
        {"Note: 'quit' asks for detaching ngspice.dll.",
         "Note: the simulator (ngspice) was asked to quit; the run is ended."},
    };
    for (const auto& [said, meant] : kMessages)
        if (line.rfind(said, 0) == 0)
            return std::string(meant);
    // ngspice's allocations fail at the run's memory ceiling (see
    // memory_ceiling.h); it then stops, as after any unrecoverable error.
    for (const std::string_view call : {"malloc", "calloc", "realloc"})
        if (line.rfind(std::string(call) + ": Internal Error: can't allocate", 0) == 0)
            return platform::memoryCeilingMessage(platform::memoryCeiling()) + ": the simulator (ngspice) " +
                   withUnsignedByteCount(platform::trimmed(line.substr(line.find("can't"))));
    constexpr std::string_view kLibrary = "ngspice.dll";
    for (std::size_t at = line.find(kLibrary); at != std::string::npos; at = line.find(kLibrary, at))
        line.replace(at, kLibrary.size(), "the simulator (ngspice)");
    return line;
}

namespace {

// When ngspice starts it runs the commands of an init file ".spiceinit":
// the one in the current folder, or, when there is none, the one in the
// home folder. A project folder is outside input, and the home folder's
// file was never asked for by the runs of this suite; so ngspice starts in
// a private folder of its own that holds the one init file it may read:
// an empty one, or a link to the file that the user names in the variable
// kUserInitVariable.
//
// The folder also holds ngspice's start script "spinit": the system's own,
// less its "codemodel" lines. Loading XSPICE's code models takes about half
// of ngspice's start; a circuit that has no XSPICE device does without
// them, and NgspiceSession::loadCodeModels runs the lines for one that has.
class InitFolder {
public:
    InitFolder()
    {
        std::error_code ignored;
        std::string folder = (std::filesystem::temp_directory_path(ignored) / "tessaly4-init-XXXXXX").string();
        if (::mkdtemp(folder.data()) == nullptr) {
            error_ = "cannot make a folder for the simulator's start in " + folder + ": " + std::strerror(errno);
            return;
        }
        folder_ = folder;
        if (!placeInitFile())
            return;
        placeStartScript();
        previous_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (::chdir(folder_.c_str()) != 0)
            error_ = "cannot enter " + folder_ + ": " + std::strerror(errno);
    }
    ~InitFolder()
    {
        if (previous_ >= 0) {
            [[maybe_unused]] const int ignored = ::fchdir(previous_);
            ::close(previous_);
        }
        if (!folder_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
        }
    }
    InitFolder(const InitFolder&) = delete;
    InitFolder& operator=(const InitFolder&) = delete;

    // Empty when ngspice may start here.
    const std::string& error() const { return error_; }
    // The folder of the start script that ngspice is to read; empty when
    // it reads the system's own.
    const std::string& scriptsFolder() const { return scriptsFolder_; }
    // The start script's "codemodel" lines left out of it.
    const std::vector<std::string>& codeModelCommands() const { return codeModelCommands_; }

private:
    // Where ngspice finds its start script, by its own rule.
    static std::string systemScriptsFolder()
    {
        if (const char* scripts = std::getenv("SPICE_SCRIPTS"); scripts != nullptr && *scripts != '\0')
            return scripts;
        const char* library = std::getenv("SPICE_LIB_DIR");
        return std::string(library != nullptr && *library != '\0' ? library : "/usr/share/ngspice") + "/scripts";
    }

    // A script that cannot be read or copied leaves ngspice to read the
    // system's own, code models and all.
    void placeStartScript()
    {
        std::ifstream system(systemScriptsFolder() + "/spinit");
        if (!system)
            return;
        std::string script;
        std::vector<std::string> codeModels;
        for (std::string line; std::getline(system, line);) {
            const std::size_t first = line.find_first_not_of(" \t");
            if (first != std::string::npos && platform::asciiLower(line.substr(first, 10)) == "codemodel ")
                codeModels.push_back(line.substr(first));
            else
                script += line + "\n";
        }
        std::ofstream copy(folder_ + "/spinit", std::ios::binary);
        if (!(copy << script) || !copy.flush())
            return;
        scriptsFolder_ = folder_;
        codeModelCommands_ = std::move(codeModels);
    }

    bool placeInitFile()
    {
        const std::string initFile = folder_ + "/.spiceinit";
        const char* chosen = std::getenv(NgspiceSession::kUserInitVariable);
        std::error_code failed;
        if (chosen != nullptr && *chosen != '\0') {
            // A name that ngspice could not open would make it look in the
            // home folder instead.
            if (!std::ifstream(chosen)) {
                error_ = std::string("cannot read the init file ") + chosen + " that " +
                         NgspiceSession::kUserInitVariable + " names";
                return false;
            }
            std::filesystem::create_symlink(std::filesystem::absolute(chosen, failed), initFile, failed);
        } else if (!std::ofstream(initFile)) {
            failed = std::make_error_code(std::errc::io_error);
        }
        if (failed)
            error_ = "cannot place the simulator's init file in " + folder_ + ": " + failed.message();
        return !failed;
    }

    std::string folder_;
    int previous_ = -1;
    std::string error_;
    std::string scriptsFolder_;
    std::vector<std::string> codeModelCommands_;
};

// Names ngspice's start-script folder in the environment while it lives,
// where ngspice looks for it as it starts; the earlier value comes back.
class ScriptsFolderNamed {
public:
    explicit ScriptsFolderNamed(const std::string& folder)
    {
        if (folder.empty())
            return;
        named_ = true;
        if (const char* earlier = std::getenv(kVariable); earlier != nullptr)
            earlier_ = earlier;
        ::setenv(kVariable, folder.c_str(), 1);
    }
    ~ScriptsFolderNamed()
    {
        if (!named_)
            return;
        if (earlier_)
            ::setenv(kVariable, earlier_->c_str(), 1);
        else
            ::unsetenv(kVariable);
    }
    ScriptsFolderNamed(const ScriptsFolderNamed&) = delete;
    ScriptsFolderNamed& operator=(const ScriptsFolderNamed&) = delete;

private:
    static constexpr const char* kVariable = "SPICE_SCRIPTS";
    bool named_ = false;
    std::optional<std::string> earlier_;
};

} // namespace

// One session per process: ngspice's shared library keeps its circuits,
// its output callbacks and its background thread in its own globals, and a
// second initialisation in the same process would share them, not copy them.
NgspiceSession& NgspiceSession::instance()
{
    static NgspiceSession session;
    return session;
}

NgspiceSession::NgspiceSession()
{
    const InitFolder folder;
    startError_ = folder.error();
    if (!startError_.empty())
        return;
    codeModelCommands_ = folder.codeModelCommands();
    const ScriptsFolderNamed scripts(folder.scriptsFolder());
    ngSpice_Init([](char* text, int id, void* self) { return onChar(text, id, self); },
                 [](char* text, int id, void* self) { return onStat(text, id, self); },
                 [](int status, NG_BOOL immediate, NG_BOOL onQuit, int id, void* self) {
                     return onExit(status, immediate, onQuit, id, self);
                 },
                 nullptr, nullptr, nullptr, this);
    // The library's greeting is not part of any run.
    takeMessages();
    clearError();
}

pvector_info NgspiceSession::vectorInfo(std::string& fullName) const
{
    // ngspice answers a multidimensional vector (what "fourier" leaves in
    // its plot) with no data and two lines of error; the engine reads past
    // such vectors, and the run has no error for it.
    ++vectorReads_;
    const pvector_info info = ngGet_Vec_Info(fullName.data());
    --vectorReads_;
    return info;
}

bool NgspiceSession::complainsOfDimensions(const std::string& line)
{
    constexpr std::string_view suffix = " is multidimensional!";
    return (line.rfind("Error: vector ", 0) == 0 && line.size() > suffix.size() &&
            line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0) ||
           line == "This is not yet handled";
}

int NgspiceSession::onChar(char* text, int, void* self)
{
    if (text == nullptr || self == nullptr)
        return 0;
    auto* session = static_cast<NgspiceSession*>(self);
    std::string line(text);
    bool fromErrors = false;
    if (line.rfind("stdout ", 0) == 0) {
        line.erase(0, 7);
    } else if (line.rfind("stderr ", 0) == 0) {
        line.erase(0, 7);
        fromErrors = true;
    }
    if (reportsProgress(line))
        return 0;
    if (session->vectorReads_ > 0 && complainsOfDimensions(line))
        return 0;
    line = inSuiteWords(std::move(line));
    std::unique_lock lock(session->mutex_);
    if (line.find(kQuitMark) != std::string::npos) {
        session->quitAsked_ = true;
        return 0;
    }
    if (fromErrors && reportsError(line))
        session->error_ = true;
    if (!fromErrors)
        session->followMeasurements(line);
    session->messages_.push_back({std::move(line), fromErrors});
    lock.unlock();
    session->callOutputHook();
    return 0;
}

void NgspiceSession::callOutputHook()
{
    if (!outputHook_ || depth_ == 0 || vectorReads_ > 0 || inOutputHook_)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - outputHookCalled_ < std::chrono::milliseconds(kOutputHookMs))
        return;
    outputHookCalled_ = now;
    inOutputHook_ = true;
    outputHook_();
    inOutputHook_ = false;
}

void NgspiceSession::followMeasurements(std::string& line)
{
    // ngspice prints its results after the line "Measurements for <analysis>",
    // one to a line, and then an empty line.
    const std::string_view text = platform::trimmedView(line);
    if (text.rfind("Measurements for ", 0) == 0) {
        measurementLines_ = MeasurementLines::Heading;
        return;
    }
    if (measurementLines_ == MeasurementLines::None || (text.empty() && measurementLines_ == MeasurementLines::Heading))
        return;
    const std::optional<MeasurementResult> result = measurementResult(line);
    if (!result) {
        measurementLines_ = MeasurementLines::None;
        return;
    }
    measurementLines_ = MeasurementLines::Results;
    measurements_.emplace_back(result->name, result->value);
    line = result->listed;
}

int NgspiceSession::onStat(char* text, int, void* self)
{
    if (self == nullptr)
        return 0;
    auto* session = static_cast<NgspiceSession*>(self);
    if (session->statusHook_)
        session->statusHook_(text == nullptr ? std::string_view() : std::string_view(text));
    return 0;
}

int NgspiceSession::onExit(int status, bool, bool onQuit, int, void* self)
{
    if (self == nullptr)
        return 0;
    auto* session = static_cast<NgspiceSession*>(self);
    std::lock_guard lock(session->mutex_);
    session->exit_ = true;
    if (status != 0 && !onQuit)
        session->error_ = true;
    return 0;
}

void NgspiceSession::loadCodeModels()
{
    std::vector<std::string> commands;
    commands.swap(codeModelCommands_);
    const bool earlierError = errorSeen();
    for (const std::string& line : commands)
        command(line);
    // As at ngspice's start: what loading prints is no part of any run.
    takeMessages();
    if (!earlierError)
        clearError();
}

bool NgspiceSession::loadCircuit(const std::vector<std::string>& lines)
{
    if (!startError_.empty())
        return false;
    std::vector<std::string> copies(lines);
    std::vector<char*> pointers;
    pointers.reserve(copies.size() + 1);
    for (std::string& line : copies)
        pointers.push_back(line.data());
    pointers.push_back(nullptr);
    const int result = ngSpice_Circ(pointers.data());
    fourierRequests_ = fourierRequests(lines);
    return result == 0 && !errorSeen();
}

bool NgspiceSession::command(const std::string& text)
{
    // After an unrecoverable error ngspice takes no further command.
    if (!startError_.empty() || exitRequested())
        return false;
    std::string copy(text);
    ++depth_;
    const int result = ngSpice_Command(copy.data());
    --depth_;
    return result == 0;
}

bool NgspiceSession::silentCommands(const std::vector<std::string>& texts)
{
    const bool earlierError = errorSeen();
    std::vector<Message> before = takeTaggedMessages();
    bool silent = true;
    for (const std::string& text : texts) {
        silent = command(text) && pendingMessages() == 0 && !errorSeen();
        if (!silent)
            break;
    }
    takeTaggedMessages();
    {
        std::lock_guard lock(mutex_);
        messages_ = std::move(before);
    }
    if (!silent && !earlierError)
        clearError();
    return silent;
}

std::size_t NgspiceSession::pendingMessages() const
{
    std::lock_guard lock(mutex_);
    return messages_.size();
}

std::vector<NgspiceSession::Message> NgspiceSession::pendingMessagesFrom(std::size_t first) const
{
    std::lock_guard lock(mutex_);
    if (first >= messages_.size())
        return {};
    return {messages_.begin() + static_cast<std::ptrdiff_t>(first), messages_.end()};
}

void NgspiceSession::repeatMessages(const std::vector<Message>& messages)
{
    std::lock_guard lock(mutex_);
    messages_.insert(messages_.end(), messages.begin(), messages.end());
}

bool NgspiceSession::runBlock(const std::vector<std::string>& lines)
{
    if (!startError_.empty() || exitRequested())
        return false;
    // ngspice's "quit" would take its plots down with it (its library then
    // awaits being unloaded). In the netlist's commands it goes back to a
    // label before them all (see blockScript), which leaves every loop and
    // branch it is in; the engine takes the script's mark for the quit
    // (takeQuitAsked).
    if (!quitDiverted_) {
        for (const char* word : {"quit", "exit"})
            quietCommand(std::string("alias ") + word + " goto " + std::string(kQuitMark));
        quitDiverted_ = true;
    }
    const std::optional<CommandFile> file = CommandFile::write(blockScript(blockStatements(lines)));
    if (!file) {
        std::lock_guard lock(mutex_);
        messages_.push_back(
            {"Error: the netlist's commands cannot be handed to the simulator (no file can be written in the "
             "temporary folder)",
             true});
        error_ = true;
        return false;
    }
    const bool sourced = command("source " + file->path());
    // A loop or branch that the lines open and never end is never run, as
    // in ngspice's batch mode; later commands are not taken into it.
    ngSpice_Command(nullptr);
    for (std::string_view variable : {kQuitVariable, kRunningVariable})
        quietCommand("unset " + std::string(variable));
    return sourced;
}

bool NgspiceSession::takeQuitAsked()
{
    std::lock_guard lock(mutex_);
    return std::exchange(quitAsked_, false);
}

std::vector<std::pair<std::string, double>> NgspiceSession::takeMeasurements()
{
    std::lock_guard lock(mutex_);
    std::vector<std::pair<std::string, double>> out;
    out.swap(measurements_);
    return out;
}

bool NgspiceSession::run()
{
    return command("run");
}

bool NgspiceSession::analyseFourier(const std::string& transientPlot)
{
    if (fourierRequests_.empty())
        return false;
    // The current plot stays what it was.
    const std::string current = currentPlot();
    command("setplot " + transientPlot);
    for (const std::string& request : fourierRequests_)
        command("fourier" + request);
    if (!current.empty())
        command("setplot " + current);
    return true;
}

void NgspiceSession::warnFourierUnanalysed()
{
    if (fourierRequests_.empty())
        return;
    std::lock_guard lock(mutex_);
    messages_.push_back({"Warning: no transient analysis ran; the .four statements give no Fourier analysis", false});
}

void NgspiceSession::setStatusHook(std::function<void(std::string_view)> hook)
{
    statusHook_ = std::move(hook);
}

void NgspiceSession::setOutputHook(std::function<void()> hook)
{
    outputHook_ = std::move(hook);
}

std::optional<std::string> NgspiceSession::variable(const std::string& name)
{
    // "$?name" is 1 when the variable is set; "$name" its value.
    const std::vector<Message> set = quietCommand("echo $?" + name);
    if (set.empty() || platform::trimmed(set.front().text) != "1")
        return std::nullopt;
    const std::vector<Message> value = quietCommand("echo $" + name);
    return value.empty() ? std::string() : platform::trimmed(value.front().text);
}

std::string NgspiceSession::currentPlot() const
{
    if (!startError_.empty())
        return {};
    const char* name = ngSpice_CurPlot();
    return name != nullptr ? std::string(name) : std::string();
}

std::vector<std::string> NgspiceSession::plots() const
{
    std::vector<std::string> names;
    if (!startError_.empty())
        return names;
    char** all = ngSpice_AllPlots();
    for (std::size_t i = 0; all != nullptr && all[i] != nullptr; ++i) {
        const std::string name(all[i]);
        if (name != "const")
            names.push_back(name);
    }
    // ngspice lists the newest plot first.
    std::reverse(names.begin(), names.end());
    return names;
}

SimPlot NgspiceSession::plot(const std::string& name) const
{
    SimPlot result;
    result.name = name;
    std::string plotName(name);
    char** vectors = ngSpice_AllVecs(plotName.data());
    std::vector<std::string> names;
    for (std::size_t i = 0; vectors != nullptr && vectors[i] != nullptr; ++i)
        names.emplace_back(vectors[i]);
    // ngspice lists the newest vector first; the scale is the oldest.
    std::reverse(names.begin(), names.end());
    for (const std::string& vectorName : names) {
        std::string full = name + "." + vectorName;
        const pvector_info info = vectorInfo(full);
        if (info == nullptr || info->v_length <= 0)
            continue;
        SimVector vector;
        vector.name = vectorName;
        vector.type = info->v_type;
        const auto length = static_cast<std::size_t>(info->v_length);
        if (info->v_realdata != nullptr) {
            vector.real = SimValues::borrowed(info->v_realdata, length);
        } else if (info->v_compdata != nullptr) {
            vector.complex = true;
            std::vector<double> real(length);
            std::vector<double> imag(length);
            for (std::size_t k = 0; k < length; ++k) {
                real[k] = info->v_compdata[k].cx_real;
                imag[k] = info->v_compdata[k].cx_imag;
            }
            vector.real = std::move(real);
            vector.imag = std::move(imag);
        } else {
            continue;
        }
        result.vectors.push_back(std::move(vector));
    }
    return result;
}

std::vector<std::string> NgspiceSession::takeMessages()
{
    std::vector<std::string> out;
    for (Message& message : takeTaggedMessages())
        out.push_back(std::move(message.text));
    return out;
}

std::vector<NgspiceSession::Message> NgspiceSession::takeTaggedMessages()
{
    std::lock_guard lock(mutex_);
    std::vector<Message> out;
    out.swap(messages_);
    return out;
}

std::vector<NgspiceSession::Message> NgspiceSession::quietCommand(const std::string& text)
{
    // What the command prints is no message of the run: it is taken out, and
    // the messages before it are left as they were.
    std::vector<Message> before = takeTaggedMessages();
    command(text);
    std::vector<Message> printed = takeTaggedMessages();
    std::lock_guard lock(mutex_);
    messages_ = std::move(before);
    return printed;
}

namespace {

// ngspice's names of its grid types, by number (as its raw files write them).
int gridNumber(std::string_view name)
{
    static constexpr std::string_view kGrids[] = {"none", "lin",   "loglog", "xlog",
                                                  "ylog", "polar", "smith",  "smithgrid"};
    for (std::size_t k = 1; k < std::size(kGrids); ++k)
        if (name == kGrids[k])
            return static_cast<int>(k);
    return 0;
}

std::string afterPrefix(const std::string& line, std::string_view prefix)
{
    return line.substr(prefix.size());
}

} // namespace

NgspiceSession::PlotHeader NgspiceSession::plotHeader(const std::string& plot)
{
    // "display" describes the current plot: "Title: ...", "Name: tran1
    // (Transient Analysis)", "Date: ..." and a line per vector, "name :
    // type, real, 7 long, grid = xlog [default scale]". The current plot
    // stays what it was (the plot asked for is most often the current one:
    // a case's one analysis).
    PlotHeader header;
    const std::string current = currentPlot();
    if (current != plot) {
        quietCommand("setplot " + plot);
        if (currentPlot() != plot)
            return header;
    }
    const std::vector<Message> described = quietCommand("display");
    if (!current.empty() && current != plot)
        quietCommand("setplot " + current);
    for (const Message& message : described) {
        const std::string line = platform::trimmed(message.text);
        if (line.rfind("Title: ", 0) == 0) {
            header.title = afterPrefix(line, "Title: ");
        } else if (line.rfind("Date: ", 0) == 0) {
            header.date = afterPrefix(line, "Date: ");
        } else if (line.rfind("Name: ", 0) == 0) {
            const std::size_t open = line.find(" (");
            if (open != std::string::npos && line.back() == ')')
                header.type = line.substr(open + 2, line.size() - open - 3);
        } else if (const std::size_t grid = line.find(", grid = "); grid != std::string::npos) {
            const std::size_t colon = line.find(':');
            const std::size_t end = line.find_first_of(", [", grid + 9);
            const int number = gridNumber(line.substr(grid + 9, end == std::string::npos ? end : end - grid - 9));
            if (colon != std::string::npos && colon < grid && number != 0)
                header.grids.emplace_back(platform::trimmed(line.substr(0, colon)), number);
        }
    }
    return header;
}

SimPlot NgspiceSession::finishedPlot(const std::string& name)
{
    SimPlot result = plot(name);
    PlotHeader header = plotHeader(name);
    result.title = std::move(header.title);
    result.date = std::move(header.date);
    result.type = std::move(header.type);
    for (SimVector& vector : result.vectors)
        for (const auto& [gridded, grid] : header.grids)
            if (gridded == vector.name)
                vector.grid = grid;
    return result;
}

bool NgspiceSession::stopRunningAnalysis()
{
    const std::string plot = currentPlot();
    std::string name(plot);
    char** vectors = ngSpice_AllVecs(name.data());
    if (vectors == nullptr)
        return false;
    std::size_t count = 0;
    while (vectors[count] != nullptr)
        ++count;
    if (count == 0)
        return false;
    // The scale is the oldest vector, listed last.
    const std::string scale = vectors[count - 1];
    std::string full = plot + "." + scale;
    const pvector_info info = vectorInfo(full);
    if (info == nullptr || info->v_length < 1)
        return false;
    const auto last = static_cast<std::size_t>(info->v_length - 1);
    double now = 0;
    double before = 0;
    if (info->v_realdata != nullptr) {
        now = info->v_realdata[last];
        before = last > 0 ? info->v_realdata[last - 1] : now;
    } else if (info->v_compdata != nullptr) {
        now = info->v_compdata[last].cx_real;
        before = last > 0 ? info->v_compdata[last - 1].cx_real : now;
    } else {
        return false;
    }
    char text[160];
    std::snprintf(text, sizeof text, "stop when %s %c %.17g", scale.c_str(), before > now ? '<' : '>', now);
    stopsSet_ = command(text);
    return stopsSet_;
}

void NgspiceSession::clearStops()
{
    if (stopsSet_)
        command("delete all");
    stopsSet_ = false;
}

NgspiceSession::Shape NgspiceSession::plotShape(const std::string& plot) const
{
    Shape shape;
    std::string name(plot);
    char** vectors = ngSpice_AllVecs(name.data());
    while (vectors != nullptr && vectors[shape.vectors] != nullptr)
        ++shape.vectors;
    if (shape.vectors > 0) {
        std::string full = plot + "." + vectors[shape.vectors - 1];
        const pvector_info info = vectorInfo(full);
        shape.points = info != nullptr ? info->v_length : 0;
    }
    return shape;
}

bool NgspiceSession::errorSeen() const
{
    std::lock_guard lock(mutex_);
    return error_;
}

void NgspiceSession::clearError()
{
    std::lock_guard lock(mutex_);
    error_ = false;
}

bool NgspiceSession::exitRequested() const
{
    std::lock_guard lock(mutex_);
    return exit_;
}

} // namespace engine
