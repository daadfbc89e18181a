/*
 * Takes a batch to Slurm with its command line tools and follows it through squeue and the files
 * in a job folder. Submit fills the folder and cuts the cases into tasks and the tasks into
 * arrays; Poll then matches the queue with each open task's progress file and moves results out,
 * while Abort and Collect settle what is left. A case goes from Waiting to Ended when its progress
 * line is read, then to Completed or Failed once its files are handled; a task that ends or is
 * lost fails its waiting cases directly. The per-case vectors share one index, and tasks and
 * arrays refer to each other by index. The last functions read, write and check the settings and
 * choose where the commands run.
 */
#include "browser/launcher/farm_transport.h"

#include "platform/listing_lines.h"
#include "platform/paths.h"
#include "platform/registry.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>
#include <unistd.h>

namespace browser {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFarmScriptName = "run_case.sh";
// The most time one poll spends taking in the cases that ended (moving
// their results, reading why they failed); a cluster whose cases end
// faster than that has the rest taken in at the next polls, and at the end.
constexpr std::chrono::milliseconds kFarmTakeInBudget{20};
// The most failed cases a message names one by one.
constexpr std::size_t kFarmListedFailures = 20;

// Slurm takes a job name of letters, digits and ".-_" here; anything else in
// a drawing's name becomes '_'.
std::string FarmJobName(const std::string& name)
{
    std::string clean;
    // Works on bytes, at most 64 of them: "Op amp/2" becomes "Op_amp_2", and a letter of two bytes
    // in UTF-8 becomes two underscores. An empty name falls back to "farm".
    for (char c : name.substr(0, 64)) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '-' || c == '_';
        clean += plain ? c : '_';
    }
    return clean.empty() ? std::string("farm") : clean;
}

std::string JoinFarmIds(const std::vector<std::string>& ids)
{
    std::string joined;
    for (const std::string& id : ids)
        joined += (joined.empty() ? "" : ",") + id;
    return joined;
}

bool AllDigits(const std::string& text)
{
    // An empty text does not count as digits, so an sbatch that prints nothing is not taken to
    // have given a job id.
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The bytes of a regular file from offset on, at most limit of them; empty
// when it cannot be read.
std::string FarmFileBytes(const std::string& path, std::uint64_t offset, std::size_t limit)
{
    platform::ListingFile file(path);
    if (!file.isOpen() || file.stamp().size <= offset)
        return {};
    // The buffer is as long as what is left after the offset or the limit, whichever is less. It
    // is cut below to what pread returned, which may be shorter; a failed read leaves it empty.
    std::string bytes(static_cast<std::size_t>(std::min<std::uint64_t>(file.stamp().size - offset, limit)), '\0');
    const ssize_t got = ::pread(file.descriptor(), bytes.data(), bytes.size(), static_cast<off_t>(offset));
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return bytes;
}

// Copies a file under a temporary name, then renames it, so that nothing
// half written is ever found under the result's name.
bool CopyFarmFile(const fs::path& from, const fs::path& to, std::string& error)
{
    std::error_code ec;
    // The temporary file lies beside the target, so the rename stays within one file system and
    // replaces an earlier file in one step.
    const fs::path partial = to.string() + ".farm-partial";
    fs::copy_file(from, partial, fs::copy_options::overwrite_existing, ec);
    if (!ec)
        fs::rename(partial, to, ec);
    if (ec) {
        fs::remove(partial, ec);
        error = "cannot copy " + from.string() + " to " + to.string() + ": " + ec.message();
        return false;
    }
    return true;
}

enum class FarmMove { Moved, Missing, Failed };

// Moves a result out of the job folder: a rename where both lie on one file
// system, else a copy. Missing when there is nothing to move.
FarmMove MoveFarmFile(const fs::path& from, const fs::path& to, std::string& error)
{
    std::error_code ec;
    fs::rename(from, to, ec);
    if (!ec)
        return FarmMove::Moved;
    if (ec == std::errc::no_such_file_or_directory)
        return FarmMove::Missing;
    // A rename can fail for reasons other than an absent file, above all because the two folders
    // lie on different file systems; all of these are tried as a copy.
    if (!CopyFarmFile(from, to, error))
        return FarmMove::Failed;
    // The result is in place by now, so a source that cannot be removed does not make the move
    // fail.
    fs::remove(from, ec);
    return FarmMove::Moved;
}

// Writes a text under a temporary name, then renames it into place.
void WriteFarmText(const fs::path& path, const std::string& text)
{
    // Reports nothing to its caller: FailCase has already recorded the case's state and reason
    // when it writes the log here. The inner block closes the stream before the rename gives the
    // file its final name.
    const fs::path partial = path.string() + ".farm-partial";
    {
        std::ofstream out(partial, std::ios::binary);
        out << text;
        if (!out)
            return;
    }
    std::error_code ec;
    fs::rename(partial, path, ec);
    if (ec)
        fs::remove(partial, ec);
}

// A part of a failed case's log: a heading and the head of a file.
std::string FarmLogPart(const char* heading, const fs::path& path, std::size_t limit)
{
    std::error_code ec;
    // A file that does not exist gives no part at all, so the log has no heading with nothing
    // under it.
    if (!fs::exists(path, ec))
        return {};
    std::string head = FarmFileBytes(path.string(), 0, limit);
    // Compares the whole file with the limit: of a 3 MB listing and a limit of 1 MB, the log holds
    // the first megabyte and this note.
    if (fs::file_size(path, ec) > limit)
        head += "\n[... the rest of " + path.filename().string() + " is left out]";
    // Keeps the next part's heading on a line of its own when the file was cut or ends without a
    // newline.
    if (!head.empty() && head.back() != '\n')
        head += '\n';
    return std::string("\n--- ") + heading + " (" + path.filename().string() + ")\n" + head;
}

} // namespace

std::vector<FarmCase> FarmMonteCarloCases(const std::string& caseFolder, int lots, int casesPerLot,
                                          const std::string& extension)
{
    std::vector<FarmCase> cases;
    // Goes lot by lot, both numbers from 1: two lots of two cases give L1C1, L1C2, L2C1, L2C2. The
    // results go to the folder the netlists are in. With no lots or no cases per lot the list is
    // empty.
    for (int lot = 1; lot <= lots; ++lot) {
        for (int number = 1; number <= casesPerLot; ++number) {
            const std::string name = "L" + std::to_string(lot) + "C" + std::to_string(number);
            cases.push_back({name, (fs::path(caseFolder) / (name + extension)).string(), caseFolder});
        }
    }
    return cases;
}

// Run before a batch, this keeps an old listing from passing for a new one: a case that fails
// leaves no listing of its own, and the earlier file would still be there. Temporary files of
// broken-off copies go too.
void RemoveEarlierFarmResults(const std::vector<FarmCase>& cases)
{
    for (const FarmCase& farmCase : cases) {
        const std::string base = (fs::path(farmCase.resultFolder) / farmCase.name).string();
        for (const std::string& extension :
             {std::string(".out"), std::string(".raw"), std::string(kFarmFailureLogExtension)}) {
            // Errors are ignored, since a file that is not there is the usual case.
            std::error_code ec;
            fs::remove(base + extension, ec);
            fs::remove(base + extension + ".farm-partial", ec);
        }
    }
}

// Keeps a reference to the runner, which must outlive the transport, but its own copy of the
// settings, so later changes to the caller's do not reach a batch under way.
SlurmTransport::SlurmTransport(CommandRunner& runner, FarmSettings settings)
    : runner_(runner), settings_(std::move(settings))
{
}

// What the cluster runs goes on when its follower goes; the job folder stays
// for it.
SlurmTransport::~SlurmTransport() = default;

CommandOutcome SlurmTransport::RunCommand(const std::vector<std::string>& arguments)
{
    return runner_.Run(arguments, settings_.commandTimeoutMs);
}

std::string SlurmTransport::Describe(const CommandOutcome& outcome, const char* program) const
{
    return outcome.Describe(program, settings_.commandTimeoutMs);
}

FarmResult SlurmTransport::Connect()
{
    const CommandOutcome ping = RunCommand({"scontrol", "ping"});
    // "Slurmctld(primary) at <host> is UP"; a controller that is down
    // answers "... is DOWN" with a failing status.
    if (ping.Succeeded() && ping.output.find("is UP") != std::string::npos)
        return {true, Describe(ping, "scontrol")};
    return {false, "The cluster's controller does not answer: " + Describe(ping, "scontrol")};
}

int SlurmTransport::ClusterSlots()
{
    std::vector<std::string> arguments = {"sinfo", "--noheader", "--format=%P|%C"};
    if (!settings_.partition.empty())
        arguments.push_back("--partition=" + settings_.partition);
    const CommandOutcome listed = RunCommand(arguments);
    // Not knowing the slots is no error: 0 makes FarmCasesPerTask fall back on its assumed number.
    return listed.Succeeded() ? FarmSlotsOf(listed.output, settings_.partition) : 0;
}

FarmResult SlurmTransport::PrepareJobFolder()
{
    std::error_code ec;
    if (settings_.jobRoot.empty() || !fs::is_directory(settings_.jobRoot, ec))
        return {false, "The farm's job folder \"" + settings_.jobRoot + "\" does not exist."};
    std::string pattern = (fs::path(settings_.jobRoot) / "farm-XXXXXX").string();
    // mkdtemp writes the name it found over the X's, hence the string of its own, and makes a new
    // folder that only its owner can enter.
    if (!::mkdtemp(pattern.data()))
        return {false, "Cannot make a job folder in \"" + settings_.jobRoot + "\"."};
    // Set as soon as the folder exists, so that Release can remove it when a later step fails half
    // way.
    jobFolder_ = pattern;
    for (std::size_t i = 0; i < cases_.size(); ++i) {
        // The copies are named by case number, not by case name: index 0 becomes case 1, as the
        // script and the progress files count. The batch runs on these copies, so editing a
        // netlist afterwards does not change it.
        const fs::path copy = fs::path(jobFolder_) / (FarmCaseFileBase(static_cast<int>(i) + 1) + ".ckt");
        fs::copy_file(cases_[i].netlistPath, copy, ec);
        if (ec)
            return {false, "Cannot copy the netlist of case " + cases_[i].name + " (" + cases_[i].netlistPath +
                               "): " + ec.message()};
    }
    const fs::path script = fs::path(jobFolder_) / kFarmScriptName;
    std::ofstream out(script, std::ios::binary);
    out << FarmCaseScript();
    // Closed before the test, so that an error in writing out the last buffered bytes is noticed
    // as well.
    out.close();
    if (!out)
        return {false, "Cannot write the job script " + script.string() + "."};
    fs::permissions(script, fs::perms::owner_all, ec);
    return {true, {}};
}

// Removes the job folder with all that is in it, so it may run only when no task can still read or
// write there. The cleared name makes a second call do nothing.
void SlurmTransport::Release()
{
    std::error_code ec;
    if (!jobFolder_.empty())
        fs::remove_all(jobFolder_, ec);
    jobFolder_.clear();
}

// Sends the tasks from firstTask on as one array that Slurm numbers from 1. Tasks, casesPerTask_
// and the job folder must be ready, because the script gets only the array's first case and the
// cases per task to find its own cases from. An array is recorded only after sbatch has given its
// id.
FarmResult SlurmTransport::SubmitArray(int firstTask, int taskCount, const std::string& jobName)
{
    // Without a requeue, a task lost with its node is not started again by Slurm, which would run
    // cases a second time that were already reported.
    std::vector<std::string> arguments = {"sbatch", "--parsable", "--no-requeue", "--job-name=" + FarmJobName(jobName),
                                          "--array=1-" + std::to_string(taskCount), "--chdir=" + jobFolder_,
                                          // Relative to the job folder: its name is never read as a pattern.
                                          "--output=slurm_%A_%a.log"};
    if (!settings_.partition.empty())
        arguments.push_back("--partition=" + settings_.partition);
    // The setting is per case, but Slurm limits the whole task: 10 minutes and 6 cases per task
    // ask for 60. With 0 the option is left out and the partition's own limit holds.
    if (settings_.timeLimitMinutes > 0)
        arguments.push_back("--time=" + std::to_string(settings_.timeLimitMinutes * casesPerTask_));
    // The order is the one the script reads its arguments in. The array's first case counts from
    // 0, while the number of cases doubles as the last case counted from 1; the limit goes over in
    // seconds, so 10 minutes are 600.
    for (std::string argument :
         {(fs::path(jobFolder_) / kFarmScriptName).string(), settings_.enginePath, jobFolder_,
          std::to_string(tasks_[static_cast<std::size_t>(firstTask)].firstCase), std::to_string(casesPerTask_),
          std::to_string(cases_.size()), std::to_string(std::max(0, settings_.timeLimitMinutes) * 60)})
        arguments.push_back(std::move(argument));
    const CommandOutcome submitted = RunCommand(arguments);
    if (!submitted.Succeeded())
        return {false, "The cluster refused the batch: " + Describe(submitted, "sbatch")};
    // "<id>" or "<id>;<cluster>".
    std::string id = submitted.output.substr(0, submitted.output.find_first_of(";\r\n"));
    // The id goes into comma-separated lists for squeue and scancel and into log file names, so
    // nothing but digits is accepted.
    if (!AllDigits(id))
        return {false, "sbatch gave no job id: " + Describe(submitted, "sbatch")};
    arrays_.push_back({id, firstTask, taskCount});
    // Each task points back at its array, which gives the job id for its log path and for
    // questions about this one task.
    for (int t = 0; t < taskCount; ++t)
        tasks_[static_cast<std::size_t>(firstTask + t)].array = static_cast<int>(arrays_.size()) - 1;
    jobIds_.push_back(id);
    return {true, {}};
}

// Names all arrays sent so far, whatever their tasks have done; it serves the batch whose later
// array was refused.
FarmResult SlurmTransport::CancelSent()
{
    const CommandOutcome cancelled = RunCommand({"scancel", JoinFarmIds(jobIds_)});
    if (!cancelled.Succeeded())
        return {false, Describe(cancelled, "scancel")};
    return {true, {}};
}

FarmResult SlurmTransport::Submit(const std::vector<FarmCase>& cases, const std::string& jobName, double caseSeconds)
{
    // One transport carries one batch. After a refusal with no array accepted the list is still
    // empty and Submit may be called again; once an array has gone out, it may not, even if that
    // array was cancelled.
    if (!jobIds_.empty())
        return {false, "This batch was already sent."};
    if (cases.empty())
        return {false, "The batch has no cases to send."};
    if (settings_.enginePath.empty())
        return {false, "No engine is set for the farm's nodes."};
    cases_ = cases;
    const int total = static_cast<int>(cases_.size());
    caseStates_.assign(cases_.size(), CaseState::Waiting);
    statuses_.assign(cases_.size(), 0);
    reasons_.assign(cases_.size(), std::string());
    FarmResult prepared = PrepareJobFolder();
    if (!prepared.ok) {
        Release();
        return prepared;
    }
    // Asked for only after the folder is ready, so a batch that cannot be prepared costs no
    // cluster command.
    casesPerTask_ = FarmCasesPerTask(total, caseSeconds, ClusterSlots());
    tasks_.clear();
    taskOfCase_.assign(cases_.size(), 0);
    // Ten cases at 4 per task start tasks at 0, 4 and 8, with 4, 4 and 2 cases. The step must be
    // at least 1, or the loop would not end.
    for (int first = 0; first < total; first += casesPerTask_) {
        Task task;
        task.firstCase = task.nextCase = first;
        task.caseCount = std::min(casesPerTask_, total - first);
        for (int i = first; i < first + task.caseCount; ++i)
            taskOfCase_[static_cast<std::size_t>(i)] = static_cast<int>(tasks_.size());
        tasks_.push_back(task);
    }
    // A larger batch is spread over several arrays: 2500 tasks at 1000 an array make 1000, 1000
    // and 500. The lower bound of 1 keeps the loop moving.
    const int perArray = std::max(1, settings_.maxArrayTasks);
    const int taskTotal = static_cast<int>(tasks_.size());
    for (int first = 0; first < taskTotal; first += perArray) {
        const int count = std::min(perArray, taskTotal - first);
        // The number counts within the array, unlike the index in tasks_: with 1000 tasks an
        // array, the task at index 1000 is number 1 of the second one. Queue lines and log names
        // use this number.
        for (int t = 0; t < count; ++t)
            tasks_[static_cast<std::size_t>(first + t)].number = t + 1;
        FarmResult sent = SubmitArray(first, count, jobName);
        if (sent.ok)
            continue;
        // What was sent of this batch goes back, so that nothing runs of a
        // batch reported as refused; its folder goes once nothing can use it.
        if (jobIds_.empty()) {
            Release();
            return sent;
        }
        // The folder stays here, because tasks of the arrays already sent may still be using it.
        const FarmResult cancelled = CancelSent();
        if (!cancelled.ok)
            sent.message += "\nThe arrays already sent could not be cancelled: " + cancelled.message;
        return sent;
    }
    return {true, "Submitted " + std::to_string(total) + " cases as " + std::to_string(taskTotal) + " tasks of " +
                      std::to_string(casesPerTask_) + (casesPerTask_ == 1 ? " case" : " cases") + " (job " +
                      JoinFarmIds(jobIds_) + ") in the job folder " + jobFolder_ + "."};
}

// Both phases are final: a settled task's progress file is not read again, and none of its cases
// is still Waiting, though some may be Ended with their results yet to be moved.
bool SlurmTransport::Settled(const Task& task) const
{
    return task.phase == TaskPhase::Ended || task.phase == TaskPhase::Lost;
}

std::vector<std::string> SlurmTransport::ActiveJobIds() const
{
    std::vector<std::string> ids;
    for (const Array& array : arrays_) {
        const auto first = tasks_.begin() + array.firstTask;
        // One open task is enough to keep its array in the list. Arrays that are through drop out,
        // which keeps the commands short.
        if (std::any_of(first, first + array.taskCount, [this](const Task& task) { return !Settled(task); }))
            ids.push_back(array.jobId);
    }
    return ids;
}

void SlurmTransport::ApplyQueueLine(const FarmQueueLine& line, std::vector<QueueListing>& listing)
{
    for (const Array& array : arrays_) {
        if (array.jobId != line.jobId)
            continue;
        // States other than pending and running count as absent, a finished or cancelled task
        // among them. Whether such a task is through is then decided by its progress file.
        const QueueListing shown = line.state == FarmTaskState::Pending   ? QueueListing::Waiting
                                   : line.state == FarmTaskState::Running ? QueueListing::Running
                                                                          : QueueListing::Absent;
        // The first waiting line with a reason gives the one that is shown; later ones do not
        // replace it.
        if (shown == QueueListing::Waiting && waitReason_.empty())
            waitReason_ = line.reason;
        // Numbers outside 1 to taskCount are dropped, so the index stays within this array's
        // tasks. In an array whose first task is at 1000, number 3 is index 1002.
        for (int number : FarmTaskNumbers(line.tasks, array.taskCount))
            if (number >= 1)
                listing[static_cast<std::size_t>(array.firstTask + number - 1)] = shown;
    }
}

// Marks in listing what waits and what runs. The caller passes it in with each task Absent, and a
// task squeue does not name stays so. False means that nothing was learned, and said then holds
// why.
bool SlurmTransport::ReadQueue(std::vector<QueueListing>& listing, std::string& said)
{
    const std::vector<std::string> ids = ActiveJobIds();
    if (ids.empty())
        return true;
    // One line for each array's waiting tasks, one for each running task:
    // the output grows with the arrays and the slots, not with the cases.
    const CommandOutcome queue =
        RunCommand({"squeue", "--noheader", "--jobs=" + JoinFarmIds(ids), "--format=%F|%K|%T|%r"});
    if (!queue.Succeeded()) {
        // Asked about one job alone, squeue refuses one it no longer knows
        // (asked about several, it leaves such a one out): none of its tasks
        // waits or runs.
        const bool forgotten = ids.size() == 1 && queue.kind == CommandOutcome::Kind::Exited &&
                               queue.errors.find("Invalid job id") != std::string::npos;
        // A forgotten job counts as an answer, not as an outage: its tasks stay Absent, and Poll
        // can find them lost.
        if (!forgotten)
            said = Describe(queue, "squeue");
        return forgotten;
    }
    // Cleared only when squeue has answered, so a query that fails leaves the last known reason in
    // place.
    waitReason_.clear();
    for (const FarmQueueLine& line : ReadFarmQueue(queue.output))
        ApplyQueueLine(line, listing);
    return true;
}

std::string SlurmTransport::TaskLogPath(const Task& task) const
{
    const Array& array = arrays_[static_cast<std::size_t>(task.array)];
    // Must match the --output pattern given to sbatch: job 4711, task 3 is slurm_4711_3.log. The
    // task needs its array set, so this works only for tasks that were sent.
    return (fs::path(jobFolder_) / ("slurm_" + array.jobId + "_" + std::to_string(task.number) + ".log")).string();
}

// Reads what the task has added to its progress file since the last call, starting at
// task.progressRead. Cases that ended are only queued in endedCases_; their files are handled
// later by TakeIn. A file that does not exist yet reads as empty and changes nothing.
void SlurmTransport::ReadTaskProgress(Task& task)
{
    constexpr std::size_t kReadLimit = 1u << 20;
    const std::string path = (fs::path(jobFolder_) / FarmProgressFileName(task.firstCase + 1)).string();
    for (;;) {
        const std::string bytes = FarmFileBytes(path, task.progressRead, kReadLimit);
        // A line still being written is taken once it is whole.
        const std::size_t whole = bytes.rfind('\n');
        if (whole == std::string::npos)
            return;
        // Advances past the last newline only. From "12 0\n13 " five bytes are used up, and "13 "
        // is read again with its ending the next time.
        task.progressRead += whole + 1;
        // A whole line proves that the task has started, even if no poll ever saw it listed as
        // running.
        if (task.phase == TaskPhase::Queued)
            task.phase = TaskPhase::Started;
        std::size_t start = 0;
        while (start <= whole) {
            const std::size_t end = bytes.find('\n', start);
            const FarmProgressLine line = ReadFarmProgressLine(std::string_view(bytes).substr(start, end - start));
            start = end + 1;
            // The file counts cases from 1, the vectors from 0. A case of another task, or one
            // already reported, is passed over, so each case enters the queue once at most and its
            // results are moved once.
            const int index = line.caseNumber - 1;
            if (line.kind == FarmProgressLine::Kind::CaseEnded && index >= task.firstCase &&
                index < task.firstCase + task.caseCount &&
                caseStates_[static_cast<std::size_t>(index)] == CaseState::Waiting) {
                caseStates_[static_cast<std::size_t>(index)] = CaseState::Ended;
                statuses_[static_cast<std::size_t>(index)] = line.status;
                endedCases_.push_back(index);
                task.nextCase = std::max(task.nextCase, index + 1);
            } else if (line.kind == FarmProgressLine::Kind::TaskEnded) {
                // The end line settles the task. Cases it never reported fail now, while those
                // reported before it stay Ended until they are taken in. What follows this line is
                // not read.
                task.phase = TaskPhase::Ended;
                for (int i = task.firstCase; i < task.firstCase + task.caseCount; ++i)
                    if (caseStates_[static_cast<std::size_t>(i)] == CaseState::Waiting)
                        FailCase(i, "its task ended without running it", TaskLogPath(task));
                return;
            }
        }
        // Less than a full block means the end of the file was reached; after a full one there may
        // be more, so the loop goes on.
        if (bytes.size() < kReadLimit)
            return;
    }
}

// Handles the ended cases in the order they were read. The clock is looked at between cases, so
// one slow copy can run past the budget; with withinBudget false the queue is emptied however long
// that takes.
void SlurmTransport::TakeIn(bool withinBudget)
{
    const auto deadline = std::chrono::steady_clock::now() + kFarmTakeInBudget;
    while (!endedCases_.empty() && (!withinBudget || std::chrono::steady_clock::now() < deadline)) {
        const int index = endedCases_.front();
        endedCases_.pop_front();
        EndCase(index, statuses_[static_cast<std::size_t>(index)]);
    }
}

void SlurmTransport::EndCase(int index, int status)
{
    const FarmCase& farmCase = cases_[static_cast<std::size_t>(index)];
    const std::string base = (fs::path(jobFolder_) / FarmCaseFileBase(index + 1)).string();
    // With an exit status other than 0 no result is moved, so a partial listing does not land
    // among the results. The reason and the log are read from the files still in the job folder.
    if (status != 0)
        return FailCase(
            index, FarmCaseFailureReason(base + ".out", base + ".log", {}, status, settings_.timeLimitMinutes), {});
    const std::string target = (fs::path(farmCase.resultFolder) / farmCase.name).string();
    std::string error;
    const FarmMove listing = MoveFarmFile(base + ".out", target + ".out", error);
    if (listing == FarmMove::Missing)
        return FailCase(index, "the engine ended without a listing", {});
    // The .raw file is tried only once the listing has moved, and it may be absent: only a failed
    // move counts against the case.
    if (listing == FarmMove::Moved && MoveFarmFile(base + ".raw", target + ".raw", error) != FarmMove::Failed) {
        caseStates_[static_cast<std::size_t>(index)] = CaseState::Completed;
        return;
    }
    std::error_code ec;
    // Reached when one of the two files could not be moved. The listing is removed from the result
    // folder, so that a failed case leaves none there that looks complete.
    fs::remove(target + ".out", ec);
    FailCase(index, error, {});
}

// Records the failure and writes a log beside the results, with the heads of the engine's output
// and the listing. Callers pass taskLog when the task itself broke off, and an empty one when the
// case ended on its own.
void SlurmTransport::FailCase(int index, const std::string& reason, const std::string& taskLog)
{
    const auto at = static_cast<std::size_t>(index);
    caseStates_[at] = CaseState::Failed;
    reasons_[at] = reason;
    // A cancelled case gets no log, as nothing went wrong in it. Collect and the status window
    // compare with this same text before they tell the user where logs are.
    if (reason == kFarmCancelledReason)
        return;
    const FarmCase& farmCase = cases_[at];
    const fs::path base = fs::path(jobFolder_) / FarmCaseFileBase(index + 1);
    std::string log = "Case " + farmCase.name + " of a farm batch did not finish: " + reason + "\n(case " +
                      std::to_string(index + 1) + " of the job folder " + jobFolder_ + ")\n";
    log += FarmLogPart("The engine's output", base.string() + ".log", 64u << 10);
    log += FarmLogPart("The listing", base.string() + ".out", 1u << 20);
    if (!taskLog.empty())
        log += FarmLogPart("Slurm's log of its task", taskLog, 64u << 10);
    WriteFarmText(fs::path(farmCase.resultFolder) / (farmCase.name + kFarmFailureLogExtension), log);
}

// Takes indexes into tasks_ and asks about all of them in one command. A failed query is no
// obstacle: the tasks are settled all the same, with an unknown state and whatever their logs
// tell.
void SlurmTransport::SettleLostTasks(const std::vector<int>& lost)
{
    // The scheduler's last word on each: its state and reason, while it
    // still remembers them.
    std::map<int, std::pair<FarmTaskState, std::string>> said;
    std::vector<std::string> ids;
    for (int index : lost) {
        const Task& task = tasks_[static_cast<std::size_t>(index)];
        // Names a single task as Slurm does: job 4711, task 3 is "4711_3".
        ids.push_back(arrays_[static_cast<std::size_t>(task.array)].jobId + "_" + std::to_string(task.number));
    }
    const CommandOutcome queue =
        RunCommand({"squeue", "--noheader", "--states=all", "--jobs=" + JoinFarmIds(ids), "--format=%F|%K|%T|%r"});
    if (queue.Succeeded()) {
        for (const FarmQueueLine& line : ReadFarmQueue(queue.output))
            for (const Array& array : arrays_)
                if (array.jobId == line.jobId)
                    for (int number : FarmTaskNumbers(line.tasks, array.taskCount))
                        said[array.firstTask + number - 1] = {line.state, line.reason};
    }
    for (int index : lost) {
        Task& task = tasks_[static_cast<std::size_t>(index)];
        ReadTaskProgress(task); // what it wrote before it went
        if (Settled(task))
            continue;
        // Only cases without a line fail with the task: if 3 of 5 had ended, those 3 are taken in
        // as usual and the other 2 get the reason.
        task.phase = TaskPhase::Lost;
        const auto known = said.find(index);
        const std::string reason =
            known == said.end() ? FarmLostTaskReason(FarmTaskState::Unknown, {}, TaskLogPath(task))
                                : FarmLostTaskReason(known->second.first, known->second.second, TaskLogPath(task));
        for (int i = task.firstCase; i < task.firstCase + task.caseCount; ++i)
            if (caseStates_[static_cast<std::size_t>(i)] == CaseState::Waiting)
                FailCase(i, reason, TaskLogPath(task));
    }
}

// Closes the books: each open task's file is read one last time, cases still waiting fail with the
// given reason, and the queue is emptied without a budget. Afterwards each case is Completed or
// Failed. A second call finds nothing to do, so Collect can follow Abort without changing the
// reasons.
void SlurmTransport::SettleUnended(const std::string& reason)
{
    for (Task& task : tasks_) {
        if (Settled(task))
            continue;
        ReadTaskProgress(task); // the cases that ended meanwhile count
        if (Settled(task))
            continue;
        task.phase = TaskPhase::Lost;
        for (int i = task.firstCase; i < task.firstCase + task.caseCount; ++i)
            if (caseStates_[static_cast<std::size_t>(i)] == CaseState::Waiting)
                FailCase(i, reason, TaskLogPath(task));
    }
    TakeIn(false);
}

// Counts afresh from the case states, so the numbers add up to the batch's size. A started task
// with 2 of its 5 cases completed gives 1 running and 2 pending.
FarmProgress SlurmTransport::Summarize() const
{
    FarmProgress progress;
    for (const Task& task : tasks_) {
        bool runningSeen = false;
        for (int i = task.firstCase; i < task.firstCase + task.caseCount; ++i) {
            const auto at = static_cast<std::size_t>(i);
            switch (caseStates_[at]) {
            case CaseState::Waiting:
                // A task runs its cases one after another: its first one not
                // ended runs, the others wait behind it.
                if (task.phase == TaskPhase::Started && !runningSeen) {
                    runningSeen = true;
                    ++progress.running;
                } else {
                    ++progress.pending;
                }
                break;
            case CaseState::Ended: ++progress.receiving; break;
            case CaseState::Completed: ++progress.completed; break;
            case CaseState::Failed:
                ++progress.failed;
                progress.failures.push_back({i, cases_[at].name, reasons_[at]});
                break;
            }
        }
    }
    // Finished means that no case can still change, not that the cases succeeded: a batch whose
    // cases all failed is finished too.
    progress.finished = !cases_.empty() && progress.pending == 0 && progress.running == 0 && progress.receiving == 0;
    if (progress.pending > 0)
        progress.waitReason = waitReason_;
    return progress;
}

// One look at the batch: the queue first, then the progress files, then the lost tasks, then the
// results for a limited time. The order matters, since a task counts as gone only when its file,
// read after the queue, still lacks the end line.
FarmResult SlurmTransport::Poll(FarmProgress& progress)
{
    if (jobIds_.empty())
        return {false, "No batch has been sent."};
    std::vector<QueueListing> listing(tasks_.size(), QueueListing::Absent);
    std::string said;
    const bool answered = ReadQueue(listing, said);
    std::vector<int> lost;
    for (std::size_t i = 0; i < tasks_.size(); ++i) {
        Task& task = tasks_[i];
        if (Settled(task))
            continue;
        // A task that waits has written nothing yet.
        if (answered && listing[i] == QueueListing::Waiting) {
            task.absentPolls = 0;
            continue;
        }
        if (answered && listing[i] == QueueListing::Running)
            task.phase = TaskPhase::Started;
        // Read even when squeue gave no answer, so results keep coming in while the controller is
        // away.
        ReadTaskProgress(task);
        // Without an answer the count of absences stays as it was, so an outage of the scheduler
        // cannot make tasks look lost.
        if (Settled(task) || !answered)
            continue;
        // Gone without its last line: lost, once a second look agrees (its
        // last line may reach this machine's view of the shared folder a
        // little after the scheduler let the task go).
        if (listing[i] == QueueListing::Absent) {
            // The two absences must follow each other: a poll that sees the task waiting or
            // running sets the count back to 0.
            if (++task.absentPolls >= 2)
                lost.push_back(static_cast<int>(i));
        } else {
            task.absentPolls = 0;
        }
    }
    if (!lost.empty())
        SettleLostTasks(lost);
    TakeIn(true);
    // Filled in before the answer is judged, so the caller has current numbers with a failed poll
    // too.
    progress = Summarize();
    if (!answered)
        return {false, "The cluster does not report the batch's state: " + said};
    return {true, {}};
}

// Goes on taking in results without running a cluster command, for cases the last poll's budget
// did not cover.
FarmResult SlurmTransport::Receive(FarmProgress& progress)
{
    TakeIn(true);
    progress = Summarize();
    return {true, {}};
}

FarmResult SlurmTransport::CheckNodes()
{
    std::vector<std::string> arguments = {"sinfo", "--noheader", "--format=%N|%T|%E"};
    if (!settings_.partition.empty())
        arguments.push_back("--partition=" + settings_.partition);
    const CommandOutcome nodes = RunCommand(arguments);
    if (!nodes.Succeeded())
        return {false, Describe(nodes, "sinfo")};
    // Success only says that sinfo answered. The message carries the news: empty when a node takes
    // jobs, otherwise the nodes' states.
    return {true, FarmNodesDown(nodes.output)};
}

FarmResult SlurmTransport::Abort()
{
    if (jobIds_.empty())
        return {false, "No batch has been sent."};
    // Gathered before the tasks are settled, since afterwards no array would count as active. If
    // none is, there is nothing to cancel and the abort succeeds.
    const std::vector<std::string> ids = ActiveJobIds();
    FarmResult cancel{true, {}};
    if (!ids.empty()) {
        const CommandOutcome cancelled = RunCommand({"scancel", JoinFarmIds(ids)});
        if (!cancelled.Succeeded())
            cancel = {false, "The batch could not be cancelled: " + Describe(cancelled, "scancel")};
    }
    cancelled_ = cancel.ok;
    // The cases are settled even when scancel failed, but under another reason, so they are not
    // called cancelled and do get logs.
    SettleUnended(cancel.ok ? kFarmCancelledReason : "the batch was stopped before this case ended");
    const FarmProgress progress = Summarize();
    const std::string finished =
        std::to_string(progress.completed) + " of " + std::to_string(cases_.size()) + " cases finished.";
    if (!cancel.ok)
        return {false, cancel.message + "\n" + finished};
    return {true, "The batch was cancelled; " + finished};
}

// Gives the batch's final account and succeeds only when no case is missing. The job folder stays
// until Release.
FarmResult SlurmTransport::Collect(FarmCollection& collection)
{
    collection = {};
    SettleUnended("the batch ended before this case did");
    const FarmProgress progress = Summarize();
    collection.collected = progress.completed;
    for (const FarmCaseFailure& failure : progress.failures)
        collection.missing.push_back(failure.name + ": " + failure.reason);
    std::string message =
        "Collected " + std::to_string(collection.collected) + " of " + std::to_string(cases_.size()) + " cases.";
    // The message names the first 20 failures and counts the rest, so 25 end in "... and 5 more.";
    // collection.missing holds them all.
    for (std::size_t i = 0; i < collection.missing.size() && i < kFarmListedFailures; ++i)
        message += "\n" + collection.missing[i];
    if (collection.missing.size() > kFarmListedFailures)
        message += "\n... and " + std::to_string(collection.missing.size() - kFarmListedFailures) + " more.";
    const bool logged = std::any_of(progress.failures.begin(), progress.failures.end(),
                                    [](const FarmCaseFailure& f) { return f.reason != kFarmCancelledReason; });
    // A failure implies at least one case, so front() exists. The folder named is that of the
    // first case, standing for the whole batch.
    if (logged)
        message += "\nEach failed case's log is beside its results: <case>" + std::string(kFarmFailureLogExtension) +
                   " in " + cases_.front().resultFolder + ".";
    return {collection.missing.empty(), message};
}

FarmSettings ReadFarmSettings(const std::string& profile)
{
    constexpr const char* kSection = "Farm";
    FarmSettings settings;
    settings.submitHost = platform::getProfileString(profile, kSection, "Farm IP");
    settings.slurmConfig = platform::getProfileString(profile, kSection, "Slurm Config");
    settings.jobRoot = platform::getProfileString(profile, kSection, "Job Folder");
    const std::string& root = platform::installRoot();
    // Without an entry the engine is looked for under the install root. If that is unknown too,
    // the path stays empty, and Submit refuses to send.
    settings.enginePath =
        platform::getProfileString(profile, kSection, "Engine", root.empty() ? std::string() : root + "/sm/Tessaly4");
    settings.partition = platform::getProfileString(profile, kSection, "Partition");
    // Values out of range are raised to the lowest that works: a time limit of -5 reads as 0 and
    // an array size of 0 as 1.
    settings.timeLimitMinutes = std::max(0, platform::getProfileInt(profile, kSection, "Time Limit", 0));
    settings.maxArrayTasks = std::max(1, platform::getProfileInt(profile, kSection, "Max Array Tasks", 1000));
    settings.outageMinutes = std::max(1, platform::getProfileInt(profile, kSection, "Outage Wait", 5));
    return settings;
}

bool WriteFarmSettings(const std::string& profile, const FarmSettings& settings)
{
    constexpr const char* kSection = "Farm";
    // The entry names must be the ones ReadFarmSettings uses, or a saved value would not be found
    // again.
    const std::pair<const char*, const std::string*> texts[] = {
        {"Farm IP", &settings.submitHost}, {"Slurm Config", &settings.slurmConfig}, {"Job Folder", &settings.jobRoot},
        {"Engine", &settings.enginePath},  {"Partition", &settings.partition},
    };
    const std::pair<const char*, int> numbers[] = {{"Time Limit", settings.timeLimitMinutes},
                                                   {"Max Array Tasks", settings.maxArrayTasks},
                                                   {"Outage Wait", settings.outageMinutes}};
    bool written = true;
    // The write stands before the && so that it runs even after an earlier one failed; the result
    // is true only if all of them worked.
    for (const auto& [entry, value] : texts)
        written = platform::writeProfileString(profile, kSection, entry, *value) && written;
    for (const auto& [entry, value] : numbers)
        written = platform::writeProfileInt(profile, kSection, entry, value) && written;
    return written;
}

// Returns the first problem found as a text for the user, or an empty string when there is none.
// The number checks matter for settings that did not come through ReadFarmSettings, which raises
// low values itself.
std::string FarmSettingsProblem(const FarmSettings& settings)
{
    std::string error;
    // An empty host and "localhost" both mean this machine, as in MakeFarmCommandRunner, so there
    // is no name to check.
    if (!settings.submitHost.empty() && settings.submitHost != "localhost" &&
        !ValidSubmitHost(settings.submitHost, error))
        return error;
    std::error_code ec;
    // The path has to be absolute because tasks on other machines get it as an argument, and a
    // relative one would depend on the folder they start in.
    if (settings.jobRoot.empty() || !fs::path(settings.jobRoot).is_absolute() ||
        !fs::is_directory(settings.jobRoot, ec))
        return "The job folder \"" + settings.jobRoot +
               "\" is not an existing folder given by its full path (on storage the nodes share).";
    if (settings.enginePath.empty())
        return "No engine is set for the farm's nodes.";
    if (settings.timeLimitMinutes < 0)
        return "The time limit cannot be below 0 minutes (0: the partition's).";
    if (settings.maxArrayTasks < 1)
        return "An array holds at least one task.";
    if (settings.outageMinutes < 1)
        return "A cluster that does not answer is waited for at least 1 minute.";
    return {};
}

std::unique_ptr<CommandRunner> MakeFarmCommandRunner(const FarmSettings& settings, std::string& error)
{
    std::vector<std::pair<std::string, std::string>> environment;
    if (!settings.slurmConfig.empty())
        environment.emplace_back("SLURM_CONF", settings.slurmConfig);
    // Zero asks squeue for the task list in full. By default it shortens long lists, and waiting
    // tasks cut from the line would then look absent and soon lost.
    environment.emplace_back("SLURM_BITSTR_LEN", "0");
    if (settings.submitHost.empty() || settings.submitHost == "localhost")
        return std::make_unique<ProcessCommandRunner>(std::move(environment));
    // The name is checked before it gets into an ssh command. On a bad one the result is null, and
    // ConnectFarm then makes no transport.
    if (!ValidSubmitHost(settings.submitHost, error))
        return nullptr;
    return std::make_unique<SshCommandRunner>(settings.submitHost, std::move(environment));
}

} // namespace browser
