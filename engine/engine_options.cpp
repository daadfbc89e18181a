/*
 * Turns the engine's command line into an EngineOptions, and cuts a byte stream into runs that
 * carry such arguments. parseEngineArguments checks the words and stores the netlist name in its
 * Windows-1252 form; billboardName and nativeNetlistPath later derive the mailbox name and the
 * file path from those options. RunReader works apart from this: it gives back a working folder
 * and raw words, which still have to be parsed. Bad input is reported by return value, with a
 * reason in words only from parseEngineArguments.
 */
#include "engine/engine_options.h"

#include "common/ipc_billboard.h"
#include "platform/paths.h"
#include "platform/text.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace engine {
namespace {

// "-uniquebill=NAME": the private mailbox of that name.
constexpr std::string_view kMailboxOption = "-uniquebill=";
// "-montecarlo=LOTS,CASES": the results of a Monte Carlo batch.
constexpr std::string_view kMonteCarloOption = "-montecarlo=";

// Digits alone pass, so signs and blanks are refused. The limit of six characters keeps std::stoi
// within int; it counts leading zeros too, so "0000001" fails.
bool parseCount(std::string_view text, int& value)
{
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    value = std::stoi(std::string(text));
    return value > 0;
}

} // namespace

std::string EngineOptions::billboardName() const
{
    if (!uniqueBill)
        return std::string(IpcBillboard::kName);
    // Without a given name the mailbox name depends on the netlist's absolute path, so the netlist
    // must be set before this is called.
    return mailbox.empty() ? IpcBillboard::uniqueBillboardName(nativeNetlistPath()) : mailbox;
}

std::string EngineOptions::nativeNetlistPath() const
{
    if (!foundNetlist.empty())
        return foundNetlist;
    const std::string native = platform::nativePathFor(netlist);
    std::error_code ignored;
    // The error_code overload does not throw; on failure it returns an empty path, and the native
    // name is used as it is.
    const std::string absolute = std::filesystem::absolute(native, ignored).string();
    return absolute.empty() ? native : absolute;
}

bool parseBatchSize(const std::string& text, int& lots, int& cases)
{
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos)
        return false;
    int l = 0;
    int c = 0;
    // A second comma lands in the cases part and fails the digit check. Two six-digit counts can
    // multiply to nearly 10^12, hence the wider product: "400,250" gives 100000 and passes,
    // "400,251" gives 100400 and fails. The outputs are written only on success.
    if (!parseCount(std::string_view(text).substr(0, comma), l) ||
        !parseCount(std::string_view(text).substr(comma + 1), c) || static_cast<long long>(l) * c > kMaxBatchRuns)
        return false;
    lots = l;
    cases = c;
    return true;
}

const char* engineUsage()
{
    return "usage: Tessaly4 [-nographics] [-automode] [-uniquebill[=mailbox]] [-montecarlo=lots,cases] [/xa] netlist\n"
           "       Tessaly4 -standby\n"
           "       Tessaly4 -casefeed";
}

std::optional<StandbyRun> RunReader::next()
{
    // More than the system takes as a whole command line is no run.
    constexpr std::size_t kLimit = 2 * 1024 * 1024;
    std::size_t wordStart = 0;
    std::vector<std::string> words;
    char buffer[4096];
    for (;;) {
        // Bytes left from the previous call are searched before any read, so a run already held is
        // returned without waiting on the descriptor. wordStart and words outlast a read, so a
        // word split between two reads is completed by the next one.
        for (std::size_t end = unread_.find('\0', wordStart); end != std::string::npos;
             end = unread_.find('\0', wordStart)) {
            std::string word = unread_.substr(wordStart, end - wordStart);
            wordStart = end + 1;
            // An empty first word is the working folder, not the end: "\0-automode\0a.cir\0\0"
            // gives an empty folder and two arguments.
            if (word.empty() && !words.empty()) {
                unread_.erase(0, wordStart);
                StandbyRun run;
                run.workingFolder = words.front();
                run.arguments.assign(words.begin() + 1, words.end());
                return run;
            }
            words.push_back(std::move(word));
        }
        const ssize_t got = ::read(descriptor_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // End of input drops a run that is still incomplete. The limit counts all bytes held.
        if (got <= 0 || unread_.size() + static_cast<std::size_t>(got) > kLimit)
            return std::nullopt;
        unread_.append(buffer, static_cast<std::size_t>(got));
    }
}

std::optional<StandbyRun> readStandbyRun(int descriptor)
{
    return RunReader(descriptor).next();
}

// The words "-standby" and "-casefeed" are unknown options here, so a caller has to handle them
// first.
std::optional<EngineOptions> parseEngineArguments(const std::vector<std::string>& arguments, std::string& error)
{
    EngineOptions options;
    std::string name;
    for (const std::string& word : arguments) {
        const std::string key = platform::asciiLower(word);
        if (key == "-nographics") {
            options.noGraphics = true;
        } else if (key == "-automode") {
            options.autoMode = true;
        } else if (key == "-uniquebill") {
            options.uniqueBill = true;
        } else if (key.starts_with(kMailboxOption)) {
            options.uniqueBill = true;
            // Cut from the word as typed, not from the lowered key, so the mailbox name keeps its
            // case.
            options.mailbox = word.substr(kMailboxOption.size());
            if (options.mailbox.empty()) {
                error = "the option -uniquebill= names no mailbox";
                return std::nullopt;
            }
        } else if (key.starts_with(kMonteCarloOption)) {
            if (!parseBatchSize(word.substr(kMonteCarloOption.size()), options.batchLots, options.batchCases)) {
                error =
                    "the option -montecarlo= takes the batch's lots and cases (\"-montecarlo=1,10\"), each at least 1 "
                    "and no more than " +
                    std::to_string(kMaxBatchRuns) + " runs in all";
                return std::nullopt;
            }
        } else if (key == "/xa") {
            options.runAtOnce = true;
        } else if (!word.empty() && word[0] == '-') {
            error = "unknown option \"" + word + "\"";
            return std::nullopt;
        } else if (!word.empty()) {
            if (!name.empty()) {
                error = "more than one netlist given (\"" + name + "\" and \"" + word +
                        "\"); a name that holds blanks is given as one word, in quotes";
                return std::nullopt;
            }
            name = word;
        }
    }
    // Done before the empty check, so a name of two quotes alone counts as missing.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        name = name.substr(1, name.size() - 2);
    if (name.empty()) {
        error = "no netlist given";
        return std::nullopt;
    }
    // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and pass for control
    // characters.
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f) {
            error = "the netlist name holds a control character";
            return std::nullopt;
        }
    }
    // The command line is UTF-8; the name is kept in the stored form the
    // launcher derives the mailbox name from and the paths layer turns back
    // into the native name.
    options.netlist = platform::utf8ToCp1252(name);
    // Converting back and comparing reveals a name that the stored form cannot hold exactly.
    if (platform::cp1252ToUtf8(options.netlist) != name) {
        error = "the netlist name is not UTF-8 text or holds characters outside the Windows-1252 set of stored names";
        return std::nullopt;
    }
    return options;
}

} // namespace engine
