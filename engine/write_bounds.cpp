/*
 * Judges, before a run's commands are executed, whether the files they write may be written, and
 * words the refusal when they may not. A command line is split into words, the names it writes are
 * picked out, and each name that can be known beforehand becomes a resolved path for judgeWrite.
 * Paths are compared as plain strings, so bounds and names must go through the same resolving
 * first. WriteCheck remembers a cd and the new files of earlier commands, so it must be given the
 * commands in the order they run.
 */
#include "engine/write_bounds.h"

#include "platform/text.h"

#include <algorithm>
#include <array>
#include <filesystem>

namespace engine {
namespace {

// The flag is needed beside the text because a quoted ">" is a word like any other: echo ">" x
// holds the text > but redirects nothing.
struct CommandWord {
    std::string text;
    bool redirection = false; // ">", ">>", ">&" or ">>&", not quoted
};

// The words of a command as ngspice's reader splits them: at blanks, a
// quoted part kept whole without its quotes, a redirection a word of its
// own even where no blank stands before or after it.
std::vector<CommandWord> commandWords(std::string_view command)
{
    std::vector<CommandWord> words;
    std::string current;
    // Tells an empty word from no word: "" sets it with nothing in current, so an empty name still
    // takes its place among the arguments.
    bool inWord = false;
    const auto endWord = [&] {
        if (inWord)
            words.push_back({std::move(current), false});
        current.clear();
        inWord = false;
    };
    for (std::size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        if (c == '"' || c == '\'') {
            const std::size_t close = command.find(c, i + 1);
            // A quote left open runs to the end of the command; i then steps past the end and the
            // loop stops.
            const std::size_t end = close == std::string_view::npos ? command.size() : close;
            current.append(command.substr(i + 1, end - i - 1));
            inWord = true;
            i = end;
        } else if (c == ' ' || c == '\t') {
            endWord();
        } else if (c == '>') {
            // The word before ends here even without a blank, so a>>b gives a, >> and b.
            endWord();
            std::string redirection(1, '>');
            if (i + 1 < command.size() && command[i + 1] == '>')
                redirection += command[++i];
            if (i + 1 < command.size() && command[i + 1] == '&')
                redirection += command[++i];
            words.push_back({std::move(redirection), true});
        } else {
            current += c;
            inWord = true;
        }
    }
    endWord();
    return words;
}

std::string commandName(const std::vector<CommandWord>& words)
{
    if (words.empty() || words.front().redirection)
        return {};
    return ngspiceCommandName(words.front().text);
}

bool writesItsFirstArgument(const std::string& name)
{
    static constexpr std::array<std::string_view, 6> kFileWriters = {"write",  "wrdata", "wrs2p",
                                                                     "snsave", "mdump",  "mrdump"};
    return std::find(kFileWriters.begin(), kFileWriters.end(), name) != kFileWriters.end();
}

} // namespace

bool liesBeneath(const std::string& path, const std::string& folder)
{
    // The character after the prefix must be a slash, so /a/bc is not beneath /a/b. For the folder
    // / that slash is the prefix itself, hence its own case.
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                              (path[folder.size()] == '/' || folder == "/"));
}

std::string ngspiceCommandName(std::string_view firstWord)
{
    std::string name = platform::asciiLower(firstWord);
    // The path goes before the prefix is looked for: /x/PRE_Write becomes pre_write, then write.
    if (const std::size_t slash = name.find_last_of("/\\"); slash != std::string::npos)
        name.erase(0, slash + 1);
    if (name.rfind("pre_", 0) == 0 && name != "pre_osdi")
        name.erase(0, 4);
    return name;
}

std::vector<std::string> writtenNames(std::string_view command)
{
    const std::vector<CommandWord> words = commandWords(command);
    std::vector<std::string> names;
    // "write out.raw v(out) > log" gives out.raw here and log below. A redirection straight after
    // the command is no argument, so "write > log" gives log alone.
    if (words.size() > 1 && !words[1].redirection && writesItsFirstArgument(commandName(words)))
        names.push_back(words[1].text);
    for (std::size_t i = 0; i + 1 < words.size(); ++i)
        if (words[i].redirection && !words[i + 1].redirection)
            names.push_back(words[i + 1].text);
    return names;
}

namespace {

// Whether a name of the path beneath `folder` begins with '.'.
bool hiddenBeneath(const std::string& path, const std::string& folder)
{
    // Only names below the folder count, so a netlist kept inside a hidden folder can still write
    // beside itself. The folder itself has the relative path "." and so counts as hidden.
    const std::filesystem::path below = std::filesystem::path(path).lexically_relative(folder);
    return std::any_of(below.begin(), below.end(), [](const std::filesystem::path& part) {
        const std::string name = part.string();
        return !name.empty() && name.front() == '.';
    });
}

std::string resolvedPath(const std::string& path)
{
    std::error_code failed;
    // Works for a file that is not there yet: the part that exists has its links followed, the
    // rest is only normalised. If that fails, the path is normalised as text, with no links
    // followed.
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, failed);
    return failed ? std::filesystem::path(path).lexically_normal().string() : resolved.string();
}

} // namespace

WriteVerdict judgeWrite(const WriteBounds& bounds, const std::string& path, const std::set<std::string>& madeByRun)
{
    const std::vector<std::string>& folders = bounds.folders;
    // The run's temporary folder is the run's own, made for it.
    if (folders.size() > 1 && std::any_of(folders.begin() + 1, folders.end(),
                                          [&](const std::string& folder) { return liesBeneath(path, folder); }))
        return WriteVerdict::Allowed;
    if (folders.empty() || !liesBeneath(path, folders.front()))
        return WriteVerdict::Outside;
    // The order matters: the run's own outputs pass before the hidden test, so one whose name
    // begins with a dot is allowed, while a file of an earlier run is looked up after it and stays
    // refused when hidden.
    if (std::find(bounds.ownFiles.begin(), bounds.ownFiles.end(), path) != bounds.ownFiles.end())
        return WriteVerdict::Allowed;
    if (hiddenBeneath(path, folders.front()))
        return WriteVerdict::Hidden;
    if (std::find(bounds.earlierRunFiles.begin(), bounds.earlierRunFiles.end(), path) != bounds.earlierRunFiles.end())
        return WriteVerdict::Allowed;
    // A status that cannot be read counts as a file that stands there.
    std::error_code ignored;
    if (std::filesystem::symlink_status(path, ignored).type() != std::filesystem::file_type::not_found &&
        madeByRun.count(path) == 0)
        return WriteVerdict::NotMadeByRun;
    return WriteVerdict::Allowed;
}

std::string refusalReason(WriteVerdict verdict)
{
    switch (verdict) {
    case WriteVerdict::Allowed: break;
    case WriteVerdict::Outside: return "lies outside the netlist's folder and the run's temporary folder";
    case WriteVerdict::Hidden:
        return "is a hidden file or folder (its name begins with '.'), which a run never writes beside its netlist";
    case WriteVerdict::NotMadeByRun:
        return "stood there before the run, and a run overwrites beside its netlist only its own outputs and the "
               "files that it or an earlier run of the netlist made";
    }
    return {};
}

WriteBounds resolvedBounds(WriteBounds bounds)
{
    // earlierRunFiles is left as it is because it must come already resolved; home is resolved
    // later, as part of the name it stands in.
    for (std::string& folder : bounds.folders)
        folder = resolvedPath(folder);
    for (std::string& file : bounds.ownFiles)
        file = resolvedPath(file);
    return bounds;
}

std::string writtenPath(const std::string& name, const std::string& folder)
{
    std::filesystem::path named(name);
    if (named.is_relative())
        named = std::filesystem::path(folder) / named;
    return resolvedPath(named.string());
}

WriteCheck::WriteCheck(WriteBounds bounds) : bounds_(resolvedBounds(std::move(bounds))) {}

std::optional<WriteVerdict> WriteCheck::verdictOn(const std::string& name, std::string& path) const
{
    path = name;
    // Variables, patterns and "~user" are made into names by ngspice as it
    // runs the command.
    if (name.empty() || name.find_first_of("$`{}[]*?") != std::string::npos)
        return std::nullopt;
    std::filesystem::path named(name);
    if (name.front() == '~') {
        if (name.size() > 1 && name[1] != '/')
            return std::nullopt;
        // "~/x" leaves x after its first two characters and "~" alone leaves nothing; the minimum
        // keeps substr from throwing on the one-character name.
        named = std::filesystem::path(bounds_.home) / name.substr(std::min<std::size_t>(name.size(), 2));
    }
    if (named.is_relative() && (folderChanged_ || bounds_.folders.empty()))
        return std::nullopt;
    path = writtenPath(named.string(), bounds_.folders.empty() ? std::string() : bounds_.folders.front());
    return judgeWrite(bounds_, path, madeByRun_);
}

std::optional<std::string> WriteCheck::refusal(std::string_view command)
{
    const std::vector<CommandWord> words = commandWords(command);
    std::string path;
    if (commandName(words) == "cd") {
        // Relative names then mean another folder; where the kernel holds
        // the engine, the folder itself may be anywhere (reading is free).
        const std::string target = words.size() > 1 && !words[1].redirection ? words[1].text : "~";
        // Judged before folderChanged_ is set; otherwise a first "cd sub" would itself count as a
        // relative name after a cd and get no verdict.
        const std::optional<WriteVerdict> verdict = verdictOn(target, path);
        folderChanged_ = true;
        // Only Outside matters for a cd: a subfolder that exists gets NotMadeByRun, which is about
        // overwriting, not about entering a folder.
        if (bounds_.kernelConfines || (verdict && *verdict != WriteVerdict::Outside))
            return std::nullopt;
        return "Warning: command refused: " + std::string(command) +
               " (it leaves the netlist's folder, and this system cannot hold the engine's writes to it)";
    }
    // Held back until every name of the command has passed, so a refused command adds nothing to
    // madeByRun_. Once "echo a > log" has passed with log new, a later "echo b >> log" is allowed
    // although log may stand there by then.
    std::vector<std::string> made;
    for (const std::string& name : writtenNames(command)) {
        const std::optional<WriteVerdict> verdict = verdictOn(name, path);
        if (!verdict && !bounds_.kernelConfines)
            return "Warning: write refused: " + name +
                   " cannot be checked before the run, and this system cannot hold the engine's writes to the "
                   "netlist's folder (" +
                   std::string(command) + ")";
        if (verdict && *verdict != WriteVerdict::Allowed)
            return "Warning: write refused: " + path + " " + refusalReason(*verdict) + " (" + std::string(command) +
                   ")";
        std::error_code ignored;
        if (verdict && !std::filesystem::exists(std::filesystem::symlink_status(path, ignored)))
            made.push_back(path);
    }
    // The command runs: what it makes is the run's own for the later ones.
    madeByRun_.insert(made.begin(), made.end());
    return std::nullopt;
}

} // namespace engine
