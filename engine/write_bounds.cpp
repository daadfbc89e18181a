#include "engine/write_bounds.h"

#include "platform/text.h"

#include <algorithm>
#include <array>
#include <filesystem>

namespace engine {
namespace {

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
            const std::size_t end = close == std::string_view::npos ? command.size() : close;
            current.append(command.substr(i + 1, end - i - 1));
            inWord = true;
            i = end;
        } else if (c == ' ' || c == '\t') {
            endWord();
        } else if (c == '>') {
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

std::string ngspiceCommandName(std::string_view firstWord)
{
    std::string name = platform::asciiLower(firstWord);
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
    if (words.size() > 1 && !words[1].redirection && writesItsFirstArgument(commandName(words)))
        names.push_back(words[1].text);
    for (std::size_t i = 0; i + 1 < words.size(); ++i)
        if (words[i].redirection && !words[i + 1].redirection)
            names.push_back(words[i + 1].text);
    return names;
}

WriteCheck::WriteCheck(WriteBounds bounds) : bounds_(std::move(bounds))
{
    std::error_code ignored;
    for (std::string& folder : bounds_.folders)
        folder = std::filesystem::weakly_canonical(folder, ignored).string();
}

WriteCheck::Place WriteCheck::placeOf(const std::string& name, std::string& path) const
{
    path = name;
    // Variables, patterns and "~user" are made into names by ngspice as it
    // runs the command.
    if (name.empty() || name.find_first_of("$`{}[]*?") != std::string::npos)
        return Place::Unchecked;
    std::filesystem::path named(name);
    if (name.front() == '~') {
        if (name.size() > 1 && name[1] != '/')
            return Place::Unchecked;
        named = std::filesystem::path(bounds_.home) / name.substr(std::min<std::size_t>(name.size(), 2));
    }
    if (named.is_relative()) {
        if (folderChanged_ || bounds_.folders.empty())
            return Place::Unchecked;
        named = std::filesystem::path(bounds_.folders.front()) / named;
    }
    std::error_code ignored;
    path = std::filesystem::weakly_canonical(named, ignored).string();
    const bool inside = std::any_of(bounds_.folders.begin(), bounds_.folders.end(), [&](const std::string& folder) {
        return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                                  (path[folder.size()] == '/' || folder == "/"));
    });
    return inside ? Place::Inside : Place::Outside;
}

std::optional<std::string> WriteCheck::refusal(std::string_view command)
{
    const std::vector<CommandWord> words = commandWords(command);
    std::string path;
    if (commandName(words) == "cd") {
        // Relative names then mean another folder; where the kernel holds
        // the engine, the folder itself may be anywhere (reading is free).
        const std::string target = words.size() > 1 && !words[1].redirection ? words[1].text : "~";
        const Place place = placeOf(target, path);
        folderChanged_ = true;
        if (bounds_.kernelConfines || place == Place::Inside)
            return std::nullopt;
        return "Warning: command refused: " + std::string(command) +
               " (it leaves the netlist's folder, and this system cannot hold the engine's writes to it)";
    }
    for (const std::string& name : writtenNames(command)) {
        const Place place = placeOf(name, path);
        if (place == Place::Outside)
            return "Warning: write refused: " + path +
                   " lies outside the netlist's folder and the run's temporary folder (" + std::string(command) + ")";
        if (place == Place::Unchecked && !bounds_.kernelConfines)
            return "Warning: write refused: " + name +
                   " cannot be checked before the run, and this system cannot hold the engine's writes to the "
                   "netlist's folder (" +
                   std::string(command) + ")";
    }
    return std::nullopt;
}

} // namespace engine
