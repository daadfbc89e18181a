/*
 * Plans a Slurm array batch and reads back what became of it. FarmCasesPerTask turns a slot count,
 * such as FarmSlotsOf reads, into the number of cases a task runs; the script of FarmCaseScript
 * runs them and appends to a progress file, whose lines ReadFarmProgressLine takes apart. The
 * queue and node readers turn scheduler output into states, task numbers and reasons. Failure
 * reasons are drawn from logs by FarmFirstError and shortened by FarmReasonLine to fit one window
 * line.
 */
#include "browser/launcher/farm_tasks.h"

#include "common/control_bytes.h"
#include "platform/listing_lines.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace browser {

namespace {

// At most nine digits, so that FarmNumber's result fits an int: 999999999 does, while a longer run
// is refused rather than overflowed. Signs and blanks are refused too.
bool FarmDigits(std::string_view text)
{
    return !text.empty() && text.size() <= 9 && text.find_first_not_of("0123456789") == std::string_view::npos;
}

int FarmNumber(std::string_view digits)
{
    return std::atoi(std::string(digits).c_str());
}

// Gives at least one part, so callers may use the first without a check, and keeps empty ones:
// "a||b" gives "a", "" and "b". The parts are views into text, which must outlive them.
std::vector<std::string_view> FarmSplit(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos)
            return parts;
        text.remove_prefix(at + 1);
    }
}

std::string_view FarmTrimmed(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

std::string FarmLowered(std::string_view text)
{
    std::string lowered(text);
    for (char& c : lowered)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

// A line that tells an error: its first word (after a "<program>: " in
// front) begins with "error", or it holds one of the phrases of a failure.
// A netlist's own line echoed in a listing ("* error amplifier") is none.
bool TellsFarmError(std::string_view line)
{
    const std::string lowered = FarmLowered(FarmTrimmed(line));
    static constexpr const char* kPhrases[] = {"error:",          " not found",   "permission denied",
                                               "killed",          "cancelled at", "timestep too small",
                                               "singular matrix", "cannot be run"};
    for (const char* phrase : kPhrases)
        if (lowered.find(phrase) != std::string::npos)
            return true;
    if (lowered.rfind("error", 0) == 0)
        return true;
    // Takes "prog: error 5" but not "my prog: error 5": the first space must be the one after the
    // colon, so that a single word stands in front.
    const std::size_t colon = lowered.find(": ");
    return colon != std::string::npos && lowered.find(' ') >= colon && lowered.compare(colon + 2, 5, "error") == 0;
}

// A reason as one line of the window: control bytes and bytes that are no
// UTF-8 escaped, at most kReasonLimit characters.
std::string FarmReasonLine(std::string reason)
{
    constexpr std::size_t kReasonLimit = 300;
    for (char& c : reason)
        if (c == '\n' || c == '\t')
            c = ' ';
    reason = korvalen::EscapeNonUtf8Bytes(FarmTrimmed(reason));
    if (reason.size() > kReasonLimit) {
        // Cut before a character or a written-out byte, never inside one.
        std::size_t cut = kReasonLimit - 3;
        // Steps back over UTF-8 continuation bytes (10xxxxxx) until the cut stands in front of a
        // character's first byte.
        while (cut > 0 && (static_cast<unsigned char>(reason[cut]) & 0xC0) == 0x80)
            --cut;
        // An escape is four characters long. One that starts at 295 would reach past a cut at 297,
        // so the cut moves back to 295.
        const std::size_t escape = cut > 0 ? reason.rfind("\\x", cut - 1) : std::string::npos;
        if (escape != std::string::npos && escape + 4 > cut)
            cut = escape;
        reason = reason.substr(0, cut) + "...";
    }
    return reason;
}

} // namespace

// Spreads the cases evenly over the slots (100 cases on 8 slots: 13 a task), then raises the
// number until a task lasts the minimum time and lowers it to stay within the maximum, which is
// applied last and wins. A case time that is not finite and positive counts as one second.
int FarmCasesPerTask(int caseCount, double caseSeconds, int slots)
{
    if (caseCount <= 1)
        return 1;
    const double seconds = std::isfinite(caseSeconds) && caseSeconds > 0.0 ? caseSeconds : 1.0;
    const double slotCount = slots > 0 ? slots : kFarmAssumedSlots;
    const double spread = std::ceil(caseCount / slotCount);
    const double least = std::ceil(kFarmMinTaskSeconds / seconds);
    const double most = std::max(1.0, std::floor(kFarmMaxTaskSeconds / seconds));
    const double perTask = std::min(std::max(spread, least), most);
    return static_cast<int>(std::clamp(perTask, 1.0, static_cast<double>(caseCount)));
}

// The counts of a line are CPUs as allocated/idle/other/total, and the result is total less other,
// busy ones included: "fast*|10/6/4/20" gives 16. The star marks the default partition, which an
// empty partition name selects. A result of 0, for no match or unreadable counts, makes
// FarmCasesPerTask use kFarmAssumedSlots.
int FarmSlotsOf(const std::string& sinfoOutput, const std::string& partition)
{
    for (std::string_view line : FarmSplit(sinfoOutput, '\n')) {
        const std::vector<std::string_view> fields = FarmSplit(FarmTrimmed(line), '|');
        if (fields.size() != 2 || fields[0].empty())
            continue;
        std::string_view name = fields[0];
        const bool isDefault = name.back() == '*';
        if (isDefault)
            name.remove_suffix(1);
        if (partition.empty() ? !isDefault : name != partition)
            continue;
        const std::vector<std::string_view> counts = FarmSplit(fields[1], '/');
        if (counts.size() != 4 || !FarmDigits(counts[2]) || !FarmDigits(counts[3]))
            return 0;
        return std::max(0, FarmNumber(counts[3]) - FarmNumber(counts[2]));
    }
    return 0;
}

// The array must be numbered from 1. With $3 = 0, $4 = 5 and $5 = 8, task 2 starts at case 6, ends
// at 8 rather than 10, and writes task_6.progress, named by its first case. Other functions rely
// on what is written here: ReadFarmProgressLine on the progress lines, TellsFarmError on "cannot
// be run", and FarmCaseFailureReason on the status 124 with which timeout ends a case over its
// limit.
const char* FarmCaseScript()
{
    return "#!/bin/sh\n"
           "# One task of a farm batch: the engine ($1) runs this task's cases of\n"
           "# the job folder ($2) one after another: $4 cases a task, the array's\n"
           "# first from case $3 + 1 on, up to case $5, each within $6 seconds (0:\n"
           "# no limit). As each case ends, its number and the engine's exit\n"
           "# status go on a line of the task's progress file, and \"end\" once\n"
           "# the task is through, so that the client sees each case as it ends.\n"
           "engine=$1\n"
           "cd \"$2\" || exit 1\n"
           "first=$(( $3 + (SLURM_ARRAY_TASK_ID - 1) * $4 + 1 ))\n"
           "last=$(( first + $4 - 1 ))\n"
           "[ \"$last\" -le \"$5\" ] || last=$5\n"
           "limit=$6\n"
           "progress=task_$first.progress\n"
           "n=$first\n"
           "while [ \"$n\" -le \"$last\" ]; do\n"
           "    if [ ! -x \"$engine\" ]; then\n"
           "        echo \"error: the engine $engine cannot be run on $(uname -n)\" >\"case_$n.log\"\n"
           "        status=127\n"
           "    elif [ \"$limit\" -gt 0 ] && command -v timeout >/dev/null 2>&1; then\n"
           "        timeout \"$limit\" \"$engine\" -automode -nographics -uniquebill \"case_$n.ckt\" "
           ">\"case_$n.log\" 2>&1\n"
           "        status=$?\n"
           "    else\n"
           "        \"$engine\" -automode -nographics -uniquebill \"case_$n.ckt\" >\"case_$n.log\" 2>&1\n"
           "        status=$?\n"
           "    fi\n"
           "    echo \"$n $status\" >>\"$progress\"\n"
           "    n=$((n + 1))\n"
           "done\n"
           "echo end >>\"$progress\"\n";
}

std::string FarmCaseFileBase(int caseNumber)
{
    return "case_" + std::to_string(caseNumber);
}

std::string FarmProgressFileName(int caseNumber)
{
    return "task_" + std::to_string(caseNumber) + ".progress";
}

// Blank or odd lines keep the record's initial kind. The line has to be complete: "7 13" cut to "7
// 1" would read as case 7 with status 1.
FarmProgressLine ReadFarmProgressLine(std::string_view line)
{
    FarmProgressLine read;
    line = FarmTrimmed(line);
    if (line == "end") {
        read.kind = FarmProgressLine::Kind::TaskEnded;
        return read;
    }
    const std::vector<std::string_view> words = FarmSplit(line, ' ');
    if (words.size() != 2 || !FarmDigits(words[0]) || !FarmDigits(words[1]))
        return read;
    read.kind = FarmProgressLine::Kind::CaseEnded;
    read.caseNumber = FarmNumber(words[0]);
    read.status = FarmNumber(words[1]);
    return read;
}

FarmTaskState FarmTaskStateOf(const std::string& slurmState)
{
    // Only the first word counts, as the scheduler can add to it: "CANCELLED by 1000" is read as
    // CANCELLED.
    const std::string word = slurmState.substr(0, slurmState.find(' '));
    struct Name {
        const char* name;
        FarmTaskState state;
    };
    // Requeued and held tasks count as pending and suspended ones as running, since they may still
    // do their work. A state not listed gives Unknown.
    static constexpr Name kNames[] = {
        {"PENDING", FarmTaskState::Pending},     {"CONFIGURING", FarmTaskState::Pending},
        {"REQUEUED", FarmTaskState::Pending},    {"RESV_DEL_HOLD", FarmTaskState::Pending},
        {"REQUEUE_FED", FarmTaskState::Pending}, {"REQUEUE_HOLD", FarmTaskState::Pending},
        {"SUSPENDED", FarmTaskState::Running},   {"RUNNING", FarmTaskState::Running},
        {"COMPLETING", FarmTaskState::Running},  {"STAGE_OUT", FarmTaskState::Running},
        {"SIGNALING", FarmTaskState::Running},   {"RESIZING", FarmTaskState::Running},
        {"COMPLETED", FarmTaskState::Completed}, {"CANCELLED", FarmTaskState::Cancelled},
        {"TIMEOUT", FarmTaskState::TimedOut},    {"DEADLINE", FarmTaskState::TimedOut},
        {"FAILED", FarmTaskState::Failed},       {"NODE_FAIL", FarmTaskState::NodeFailed},
        {"BOOT_FAIL", FarmTaskState::Failed},    {"OUT_OF_MEMORY", FarmTaskState::Failed},
        {"PREEMPTED", FarmTaskState::Failed},    {"REVOKED", FarmTaskState::Failed},
        {"SPECIAL_EXIT", FarmTaskState::Failed},
    };
    for (const Name& name : kNames)
        if (word == name.name)
            return name.state;
    return FarmTaskState::Unknown;
}

std::vector<FarmQueueLine> ReadFarmQueue(const std::string& output)
{
    std::vector<FarmQueueLine> lines;
    for (std::string_view text : FarmSplit(output, '\n')) {
        text = FarmTrimmed(text);
        // A reason's own bars split it too, so there can be more than four fields: of
        // "812|4|PENDING|a|b" the reason is "a|b", found by the lengths of the first three fields
        // and their three separators.
        const std::vector<std::string_view> fields = FarmSplit(text, '|');
        if (fields.size() < 4 || !FarmDigits(fields[0]))
            continue;
        FarmQueueLine line;
        line.jobId = std::string(fields[0]);
        line.tasks = std::string(fields[1]);
        line.state = FarmTaskStateOf(std::string(fields[2]));
        // The reason is the rest of the line, whatever it holds, as one line
        // of the window.
        line.reason =
            FarmReasonLine(std::string(text.substr(fields[0].size() + fields[1].size() + fields[2].size() + 3)));
        lines.push_back(std::move(line));
    }
    return lines;
}

// Reads an array's task list such as "[1-7:2,9%4]": ranges with an optional step, single numbers,
// and behind % a limit on tasks at once, which is dropped. With lastTask 8 this gives 1, 3, 5 and
// 7. Parts that are not numbers are skipped.
std::vector<int> FarmTaskNumbers(std::string_view field, int lastTask)
{
    std::vector<int> numbers;
    if (!field.empty() && field.front() == '[')
        field =
            field.substr(1, field.find(']') == std::string_view::npos ? std::string_view::npos : field.find(']') - 1);
    field = field.substr(0, field.find('%'));
    for (std::string_view part : FarmSplit(field, ',')) {
        const std::vector<std::string_view> stepped = FarmSplit(part, ':');
        const std::vector<std::string_view> ends = FarmSplit(stepped[0], '-');
        const std::string_view last = ends.size() == 2 ? ends[1] : ends[0];
        const std::string_view step = stepped.size() == 2 ? stepped[1] : std::string_view("1");
        // A step of 0 must not pass, as the loop below would never end.
        if (ends.size() > 2 || stepped.size() > 2 || !FarmDigits(ends[0]) || !FarmDigits(last) || !FarmDigits(step) ||
            FarmNumber(step) < 1)
            continue;
        const int end = std::min(FarmNumber(last), lastTask);
        for (int n = FarmNumber(ends[0]); n <= end; n += FarmNumber(step))
            numbers.push_back(n);
    }
    return numbers;
}

// Gives an empty text as soon as one node can take jobs, and also when the output lists no node.
// Otherwise each node is told with its state and reason: "n1|down*|Not responding" becomes "n1
// down* (Not responding)".
std::string FarmNodesDown(const std::string& sinfoOutput)
{
    std::string down;
    bool listed = false;
    for (std::string_view text : FarmSplit(sinfoOutput, '\n')) {
        const std::vector<std::string_view> fields = FarmSplit(FarmTrimmed(text), '|');
        if (fields.size() < 3 || fields[0].empty())
            continue;
        listed = true;
        const std::string_view state = fields[1];
        // A state can carry a flag behind its word, as in "mixed-", and only the word is compared.
        // A star means that the node does not respond, so "idle*" does not count as usable.
        const std::size_t letters = std::min(state.size(), state.find_first_not_of("abcdefghijklmnopqrstuvwxyz"));
        const std::string_view base = state.substr(0, letters);
        const bool responding = state.find('*') == std::string_view::npos;
        if (responding &&
            (base == "idle" || base == "mixed" || base == "allocated" || base == "completing" || base == "planned"))
            return {};
        const std::string_view reason = FarmTrimmed(fields[2]);
        down += (down.empty() ? "" : ", ") + std::string(fields[0]) + " " + std::string(state) +
                (reason.empty() || reason == "none" ? "" : " (" + std::string(reason) + ")");
    }
    return listed ? FarmReasonLine(down) : std::string();
}

// A file that cannot be opened gives an empty reason, as does one without an error in its first 4
// MiB, a bound that keeps huge listings from being read whole.
std::string FarmFirstError(const std::string& path)
{
    constexpr std::uint64_t kScanLimit = 4u << 20;
    platform::ListingFile file(path);
    if (!file.isOpen())
        return {};
    platform::ListingLines lines(file.descriptor(), 0, std::min(file.stamp().size, kScanLimit), 64u << 10);
    std::string_view line;
    while (lines.next(line)) {
        if (!TellsFarmError(line))
            continue;
        std::string found(FarmTrimmed(line));
        // A heading such as "Error:" says nothing alone, so the next line that is not blank is
        // joined to it.
        if (!found.empty() && found.back() == ':') {
            std::string_view after;
            while (lines.next(after) && FarmTrimmed(after).empty()) {
            }
            found += " " + std::string(FarmTrimmed(after));
        }
        return FarmReasonLine(found);
    }
    return {};
}

std::string FarmCaseFailureReason(const std::string& listing, const std::string& engineOutput,
                                  const std::string& taskLog, int status, int timeLimitMinutes)
{
    std::string error;
    for (const std::string* path : {&listing, &engineOutput, &taskLog})
        if (error.empty() && !path->empty())
            error = FarmFirstError(*path);
    std::string ending;
    // 124 is what timeout returns, but the engine could end with it too, so it counts only when a
    // limit was set. Above 128 the shell reports a signal: 137 is signal 9, and signals 1 to 64
    // are taken.
    if (status == 124 && timeLimitMinutes > 0)
        ending = "the case ran longer than its time limit of " + std::to_string(timeLimitMinutes) + " min";
    else if (status > 128 && status < 128 + 65)
        ending = "the engine was ended by signal " + std::to_string(status - 128);
    // The shell's own "Killed" says no more than the signal does.
    if (FarmLowered(error) == "killed")
        error.clear();
    if (!ending.empty())
        return FarmReasonLine(error.empty() ? ending : ending + "; " + error);
    return error.empty() ? "the engine ended with status " + std::to_string(status) : error;
}

// Makes reasons that differ only in their numbers equal: "case 12 at 3.5" and "case 7 at 10.25"
// both become "case # at #.#".
std::string FarmReasonPattern(const std::string& reason)
{
    std::string pattern;
    for (char c : reason) {
        const bool digit = c >= '0' && c <= '9';
        if (!digit)
            pattern += c;
        else if (pattern.empty() || pattern.back() != '#')
            pattern += '#';
    }
    return pattern;
}

// Joins up to three parts: what the state means, the scheduler's reason in brackets unless it is
// empty or "None", and the first error of the task's log.
std::string FarmLostTaskReason(FarmTaskState state, const std::string& schedulerReason, const std::string& taskLog)
{
    std::string words;
    switch (state) {
    case FarmTaskState::Cancelled: words = "its task was cancelled"; break;
    case FarmTaskState::TimedOut: words = "its task ran out of its time limit"; break;
    case FarmTaskState::NodeFailed: words = "the node of its task failed"; break;
    case FarmTaskState::Failed: words = "its task failed"; break;
    case FarmTaskState::Completed: words = "its task ended without running it"; break;
    default: words = "its task left the scheduler without running it"; break;
    }
    const std::string_view said = FarmTrimmed(schedulerReason);
    if (!said.empty() && said != "None")
        words += " (" + std::string(said) + ")";
    const std::string error = FarmFirstError(taskLog);
    return FarmReasonLine(error.empty() ? words : words + "; " + error);
}

} // namespace browser
