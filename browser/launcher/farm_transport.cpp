#include "browser/launcher/farm_transport.h"

#include "platform/paths.h"
#include "platform/registry.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace browser {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFarmScriptName = "run_case.sh";

// Slurm takes a job name of letters, digits and ".-_" here; anything else in
// a drawing's name becomes '_'.
std::string FarmJobName(const std::string& name)
{
    std::string clean;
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
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The task numbers of a task field up to lastTask: "7", or "[4-6,9%2]" (a
// throttle after %).
std::vector<int> FarmTaskNumbers(std::string field, int lastTask)
{
    std::vector<int> numbers;
    if (!field.empty() && field.front() == '[') {
        field = field.substr(1, field.find(']') == std::string::npos ? std::string::npos : field.find(']') - 1);
        field = field.substr(0, field.find('%'));
    }
    std::stringstream parts(field);
    std::string part;
    while (std::getline(parts, part, ',')) {
        const auto dash = part.find('-');
        const std::string first = part.substr(0, dash);
        const std::string last = dash == std::string::npos ? first : part.substr(dash + 1);
        if (!AllDigits(first) || !AllDigits(last) || first.size() > 9 || last.size() > 9)
            continue;
        const int end = std::min(std::atoi(last.c_str()), lastTask);
        for (int n = std::atoi(first.c_str()); n <= end; ++n)
            numbers.push_back(n);
    }
    return numbers;
}

// Copies a file under a temporary name, then renames it, so that an earlier
// result stays whole until the new one is complete.
bool CopyFarmFile(const fs::path& from, const fs::path& to, std::string& error)
{
    std::error_code ec;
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

} // namespace

std::vector<FarmCase> FarmMonteCarloCases(const std::string& caseFolder, int lots, int casesPerLot,
                                          const std::string& extension)
{
    std::vector<FarmCase> cases;
    for (int lot = 1; lot <= lots; ++lot) {
        for (int number = 1; number <= casesPerLot; ++number) {
            const std::string name = "L" + std::to_string(lot) + "C" + std::to_string(number);
            cases.push_back({name, (fs::path(caseFolder) / (name + extension)).string(), caseFolder});
        }
    }
    return cases;
}

FarmTaskState FarmTaskStateOf(const std::string& slurmState)
{
    const std::string word = slurmState.substr(0, slurmState.find(' '));
    struct Name {
        const char* name;
        FarmTaskState state;
    };
    static constexpr Name kNames[] = {
        {"PENDING", FarmTaskState::Pending},     {"CONFIGURING", FarmTaskState::Pending},
        {"REQUEUED", FarmTaskState::Pending},    {"RESV_DEL_HOLD", FarmTaskState::Pending},
        {"REQUEUE_FED", FarmTaskState::Pending}, {"REQUEUE_HOLD", FarmTaskState::Pending},
        {"SUSPENDED", FarmTaskState::Running},   {"RUNNING", FarmTaskState::Running},
        {"COMPLETING", FarmTaskState::Running},  {"STAGE_OUT", FarmTaskState::Running},
        {"SIGNALING", FarmTaskState::Running},   {"RESIZING", FarmTaskState::Running},
        {"COMPLETED", FarmTaskState::Completed}, {"CANCELLED", FarmTaskState::Cancelled},
        {"TIMEOUT", FarmTaskState::TimedOut},    {"DEADLINE", FarmTaskState::TimedOut},
        {"FAILED", FarmTaskState::Failed},       {"NODE_FAIL", FarmTaskState::Failed},
        {"BOOT_FAIL", FarmTaskState::Failed},    {"OUT_OF_MEMORY", FarmTaskState::Failed},
        {"PREEMPTED", FarmTaskState::Failed},    {"REVOKED", FarmTaskState::Failed},
        {"SPECIAL_EXIT", FarmTaskState::Failed},
    };
    for (const Name& name : kNames)
        if (word == name.name)
            return name.state;
    return FarmTaskState::Unknown;
}

bool IsFinished(FarmTaskState state)
{
    return state == FarmTaskState::Completed || state == FarmTaskState::Failed || state == FarmTaskState::Cancelled ||
           state == FarmTaskState::TimedOut;
}

const char* FarmCaseScript()
{
    return "#!/bin/sh\n"
           "# One case of a farm batch: the engine ($1) on the netlist of this\n"
           "# array task, numbered from the array's offset ($2).\n"
           "case_number=$(( $2 + SLURM_ARRAY_TASK_ID ))\n"
           "exec \"$1\" -automode -nographics -uniquebill \"case_$case_number.ckt\"\n";
}

std::string FarmCaseFileBase(int caseNumber)
{
    return "case_" + std::to_string(caseNumber);
}

SlurmTransport::SlurmTransport(CommandRunner& runner, FarmSettings settings)
    : runner_(runner), settings_(std::move(settings))
{
}

CommandOutcome SlurmTransport::RunCommand(const std::vector<std::string>& arguments)
{
    return runner_.Run(arguments, settings_.commandTimeoutMs);
}

FarmResult SlurmTransport::Connect()
{
    const CommandOutcome ping = RunCommand({"scontrol", "ping"});
    // "Slurmctld(primary) at <host> is UP"; a controller that is down
    // answers "... is DOWN" with a failing status.
    if (ping.Succeeded() && ping.output.find("is UP") != std::string::npos)
        return {true, ping.Describe("scontrol", settings_.commandTimeoutMs)};
    return {false,
            "The cluster's controller does not answer: " + ping.Describe("scontrol", settings_.commandTimeoutMs)};
}

FarmResult SlurmTransport::PrepareJobFolder()
{
    std::error_code ec;
    if (settings_.jobRoot.empty() || !fs::is_directory(settings_.jobRoot, ec))
        return {false, "The farm's job folder \"" + settings_.jobRoot + "\" does not exist."};
    std::string pattern = (fs::path(settings_.jobRoot) / "farm-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return {false, "Cannot make a job folder in \"" + settings_.jobRoot + "\"."};
    jobFolder_ = pattern;
    for (std::size_t i = 0; i < cases_.size(); ++i) {
        const fs::path copy = fs::path(jobFolder_) / (FarmCaseFileBase(static_cast<int>(i) + 1) + ".ckt");
        fs::copy_file(cases_[i].netlistPath, copy, ec);
        if (ec)
            return {false, "Cannot copy the netlist of case " + cases_[i].name + " (" + cases_[i].netlistPath +
                               "): " + ec.message()};
    }
    const fs::path script = fs::path(jobFolder_) / kFarmScriptName;
    std::ofstream out(script, std::ios::binary);
    out << FarmCaseScript();
    out.close();
    if (!out)
        return {false, "Cannot write the job script " + script.string() + "."};
    fs::permissions(script, fs::perms::owner_all, ec);
    return {true, {}};
}

void SlurmTransport::RemoveJobFolder()
{
    std::error_code ec;
    if (!jobFolder_.empty())
        fs::remove_all(jobFolder_, ec);
    jobFolder_.clear();
}

FarmResult SlurmTransport::SubmitArray(int firstCase, int count, const std::string& jobName)
{
    std::vector<std::string> arguments = {"sbatch", "--parsable", "--no-requeue", "--job-name=" + FarmJobName(jobName),
                                          "--array=1-" + std::to_string(count), "--chdir=" + jobFolder_,
                                          // Relative to the job folder: its name is never read as a pattern.
                                          "--output=slurm_%A_%a.log"};
    if (!settings_.partition.empty())
        arguments.push_back("--partition=" + settings_.partition);
    if (settings_.timeLimitMinutes > 0)
        arguments.push_back("--time=" + std::to_string(settings_.timeLimitMinutes));
    arguments.push_back((fs::path(jobFolder_) / kFarmScriptName).string());
    arguments.push_back(settings_.enginePath);
    arguments.push_back(std::to_string(firstCase));
    const CommandOutcome submitted = RunCommand(arguments);
    if (!submitted.Succeeded())
        return {false, "The cluster refused the batch: " + submitted.Describe("sbatch", settings_.commandTimeoutMs)};
    // "<id>" or "<id>;<cluster>".
    std::string id = submitted.output.substr(0, submitted.output.find_first_of(";\r\n"));
    if (!AllDigits(id))
        return {false, "sbatch gave no job id: " + submitted.Describe("sbatch", settings_.commandTimeoutMs)};
    arrays_.push_back({id, firstCase, count});
    jobIds_.push_back(id);
    return {true, {}};
}

FarmResult SlurmTransport::Submit(const std::vector<FarmCase>& cases, const std::string& jobName)
{
    if (!jobIds_.empty())
        return {false, "This batch was already sent."};
    if (cases.empty())
        return {false, "The batch has no cases to send."};
    if (settings_.enginePath.empty())
        return {false, "No engine is set for the farm's nodes."};
    cases_ = cases;
    states_.assign(cases_.size(), FarmTaskState::Pending);
    FarmResult prepared = PrepareJobFolder();
    if (!prepared.ok) {
        RemoveJobFolder();
        return prepared;
    }
    const int perArray = std::max(1, settings_.maxArrayTasks);
    const int total = static_cast<int>(cases_.size());
    for (int first = 0; first < total; first += perArray) {
        FarmResult sent = SubmitArray(first, std::min(perArray, total - first), jobName);
        if (sent.ok)
            continue;
        // What was sent of this batch goes back, so that nothing runs of a
        // batch reported as refused; its folder goes once nothing can use it.
        if (jobIds_.empty()) {
            RemoveJobFolder();
            return sent;
        }
        const CommandOutcome cancelled = RunCommand({"scancel", JoinFarmIds(jobIds_)});
        if (!cancelled.Succeeded())
            sent.message += "\nThe arrays already sent could not be cancelled: " +
                            cancelled.Describe("scancel", settings_.commandTimeoutMs);
        return sent;
    }
    return {true, "Submitted " + std::to_string(total) + " cases as job " + JoinFarmIds(jobIds_) + "."};
}

FarmResult SlurmTransport::ReadStates(std::string& listing, bool& fromAccounting)
{
    const std::string ids = JoinFarmIds(jobIds_);
    const CommandOutcome queue =
        RunCommand({"squeue", "--noheader", "--array", "--states=all", "--jobs=" + ids, "--format=%i|%T"});
    if (queue.Succeeded()) {
        listing = queue.output;
        fromAccounting = false;
        return {true, {}};
    }
    // A job the controller has forgotten is still in the accounting records
    // where the cluster keeps them.
    const CommandOutcome accounting =
        RunCommand({"sacct", "--noheader", "--parsable2", "--allocations", "--jobs=" + ids, "--format=JobID,State"});
    if (accounting.Succeeded()) {
        listing = accounting.output;
        fromAccounting = true;
        return {true, {}};
    }
    return {false,
            "The cluster does not report the batch's state: " + queue.Describe("squeue", settings_.commandTimeoutMs) +
                "\n" + accounting.Describe("sacct", settings_.commandTimeoutMs)};
}

void SlurmTransport::ApplyStates(const std::string& listing)
{
    std::vector<bool> reported(states_.size(), false);
    std::stringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
        const auto bar = line.find('|');
        const auto underscore = line.find('_');
        if (bar == std::string::npos || underscore == std::string::npos || underscore > bar)
            continue;
        const std::string jobId = line.substr(0, underscore);
        std::string stateText = line.substr(bar + 1);
        stateText = stateText.substr(0, stateText.find_first_of("|\r"));
        const FarmTaskState state = FarmTaskStateOf(stateText);
        for (const Array& array : arrays_) {
            if (array.jobId != jobId)
                continue;
            for (int task : FarmTaskNumbers(line.substr(underscore + 1, bar - underscore - 1), array.count)) {
                if (task < 1 || task > array.count)
                    continue;
                const std::size_t index = static_cast<std::size_t>(array.firstCase + task - 1);
                states_[index] = state;
                reported[index] = true;
            }
        }
    }
    // A case that had not ended and is no longer listed is not known to
    // have done anything.
    for (std::size_t i = 0; i < states_.size(); ++i)
        if (!reported[i] && !IsFinished(states_[i]))
            states_[i] = FarmTaskState::Unknown;
}

FarmProgress SlurmTransport::Summarize() const
{
    static constexpr const char* kStateWords[] = {"not reported", "pending",   "running",  "completed",
                                                  "failed",       "cancelled", "timed out"};
    FarmProgress progress;
    for (std::size_t i = 0; i < states_.size(); ++i) {
        switch (states_[i]) {
        case FarmTaskState::Unknown:
            ++progress.unknown;
            progress.failedCases.push_back(cases_[i].name + ": " + kStateWords[0]);
            break;
        case FarmTaskState::Pending: ++progress.pending; break;
        case FarmTaskState::Running: ++progress.running; break;
        case FarmTaskState::Completed: ++progress.completed; break;
        case FarmTaskState::Failed:
        case FarmTaskState::Cancelled:
        case FarmTaskState::TimedOut:
            ++progress.failed;
            progress.failedCases.push_back(cases_[i].name + ": " + kStateWords[static_cast<int>(states_[i])]);
            break;
        }
    }
    // A case the scheduler no longer reports, with nothing left pending or
    // running, will not end otherwise: the batch is over, that case unknown.
    progress.finished = !states_.empty() && progress.pending == 0 && progress.running == 0;
    return progress;
}

FarmResult SlurmTransport::Poll(FarmProgress& progress)
{
    if (jobIds_.empty())
        return {false, "No batch has been sent."};
    std::string listing;
    bool fromAccounting = false;
    FarmResult read = ReadStates(listing, fromAccounting);
    if (!read.ok)
        return read;
    ApplyStates(listing);
    progress = Summarize();
    return {true, listing};
}

FarmResult SlurmTransport::Collect(FarmCollection& collection)
{
    collection = {};
    for (std::size_t i = 0; i < cases_.size(); ++i) {
        const FarmCase& farmCase = cases_[i];
        if (states_[i] != FarmTaskState::Completed) {
            collection.missing.push_back(farmCase.name + ": did not complete");
            continue;
        }
        const fs::path base = fs::path(jobFolder_) / FarmCaseFileBase(static_cast<int>(i) + 1);
        const fs::path target = fs::path(farmCase.resultFolder) / farmCase.name;
        std::error_code ec;
        if (!fs::exists(base.string() + ".out", ec)) {
            collection.missing.push_back(farmCase.name + ": finished without a listing");
            continue;
        }
        std::string error;
        bool copied = CopyFarmFile(base.string() + ".out", target.string() + ".out", error);
        if (copied && fs::exists(base.string() + ".raw", ec))
            copied = CopyFarmFile(base.string() + ".raw", target.string() + ".raw", error);
        if (copied)
            ++collection.collected;
        else
            collection.missing.push_back(farmCase.name + ": " + error);
    }
    std::string message =
        "Collected " + std::to_string(collection.collected) + " of " + std::to_string(cases_.size()) + " cases.";
    for (const std::string& missing : collection.missing)
        message += "\n" + missing;
    return {collection.missing.empty(), message};
}

FarmResult SlurmTransport::Abort()
{
    if (jobIds_.empty())
        return {false, "No batch has been sent."};
    const CommandOutcome cancelled = RunCommand({"scancel", JoinFarmIds(jobIds_)});
    if (!cancelled.Succeeded())
        return {false,
                "The batch could not be cancelled: " + cancelled.Describe("scancel", settings_.commandTimeoutMs)};
    FarmProgress progress;
    FarmResult polled = Poll(progress);
    if (!polled.ok)
        return {true, "The batch was cancelled; how many cases finished is not known: " + polled.message};
    return {true, "The batch was cancelled; " + std::to_string(progress.completed) + " of " +
                      std::to_string(cases_.size()) + " cases finished."};
}

FarmSettings ReadFarmSettings(const std::string& profile)
{
    constexpr const char* kSection = "Farm";
    FarmSettings settings;
    settings.submitHost = platform::getProfileString(profile, kSection, "Farm IP");
    settings.slurmConfig = platform::getProfileString(profile, kSection, "Slurm Config");
    settings.jobRoot = platform::getProfileString(profile, kSection, "Job Folder");
    const std::string& root = platform::installRoot();
    settings.enginePath =
        platform::getProfileString(profile, kSection, "Engine", root.empty() ? std::string() : root + "/sm/Tessaly4");
    settings.partition = platform::getProfileString(profile, kSection, "Partition");
    settings.timeLimitMinutes = std::max(0, platform::getProfileInt(profile, kSection, "Time Limit", 0));
    settings.maxArrayTasks = std::max(1, platform::getProfileInt(profile, kSection, "Max Array Tasks", 1000));
    return settings;
}

bool WriteFarmSettings(const std::string& profile, const FarmSettings& settings)
{
    constexpr const char* kSection = "Farm";
    const std::pair<const char*, const std::string*> texts[] = {
        {"Farm IP", &settings.submitHost}, {"Slurm Config", &settings.slurmConfig}, {"Job Folder", &settings.jobRoot},
        {"Engine", &settings.enginePath},  {"Partition", &settings.partition},
    };
    bool written = true;
    for (const auto& [entry, value] : texts)
        written = platform::writeProfileString(profile, kSection, entry, *value) && written;
    written = platform::writeProfileInt(profile, kSection, "Time Limit", settings.timeLimitMinutes) && written;
    written = platform::writeProfileInt(profile, kSection, "Max Array Tasks", settings.maxArrayTasks) && written;
    return written;
}

std::string FarmSettingsProblem(const FarmSettings& settings)
{
    std::string error;
    if (!settings.submitHost.empty() && settings.submitHost != "localhost" &&
        !ValidSubmitHost(settings.submitHost, error))
        return error;
    std::error_code ec;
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
    return {};
}

std::unique_ptr<CommandRunner> MakeFarmCommandRunner(const FarmSettings& settings, std::string& error)
{
    std::vector<std::pair<std::string, std::string>> environment;
    if (!settings.slurmConfig.empty())
        environment.emplace_back("SLURM_CONF", settings.slurmConfig);
    if (settings.submitHost.empty() || settings.submitHost == "localhost")
        return std::make_unique<ProcessCommandRunner>(std::move(environment));
    if (!ValidSubmitHost(settings.submitHost, error))
        return nullptr;
    return std::make_unique<SshCommandRunner>(settings.submitHost, std::move(environment));
}

} // namespace browser
