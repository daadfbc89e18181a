// A Slurm cluster of many nodes behind the farm client's command runner, for
// the farm's tests and benchmarks: it answers scontrol, sinfo, sbatch,
// squeue and scancel as Slurm does, and its nodes run the tasks the job
// script describes by writing what the script would write (each case's
// listing and progress line, each task's end) into the job folder. Its
// clock moves one step at each squeue that follows the batch: every
// running task ends a few cases, and waiting tasks take the slots that
// freed. It counts the commands and the lines it answered, and the time
// it spent answering (the cluster's work, not the client's).
#pragma once

#include "browser/launcher/farm_command.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace browser::test {

class FakeSlurmCluster : public CommandRunner {
public:
    FakeSlurmCluster(int nodes, int cpusPerNode, int casesPerStep)
        : nodes_(nodes), slots_(nodes * cpusPerNode), casesPerStep_(casesPerStep)
    {
    }

    CommandOutcome Run(const std::vector<std::string>& arguments, int) override
    {
        const auto started = std::chrono::steady_clock::now();
        CommandOutcome outcome;
        outcome.kind = CommandOutcome::Kind::Exited;
        outcome.exitCode = 0;
        const std::string& program = arguments.at(0);
        ++calls[program];
        if (program == "scontrol")
            outcome.output = "Slurmctld(primary) at head is UP\n";
        else if (program == "sinfo")
            outcome.output = Has(arguments, "--format=%P|%C")
                                 ? "farm*|0/" + std::to_string(slots_) + "/0/" + std::to_string(slots_) + "\n"
                                 : "node[1-" + std::to_string(nodes_) + "]|idle|none\n";
        else if (program == "sbatch")
            outcome.output = Submit(arguments);
        else if (program == "squeue")
            outcome.output = Has(arguments, "--states=all") ? std::string() : Queue(arguments);
        else if (program == "scancel")
            Cancel();
        else
            outcome.exitCode = 1;
        work += std::chrono::steady_clock::now() - started;
        return outcome;
    }

    int slotCount() const { return slots_; }
    // Commands answered, by program.
    std::map<std::string, int> calls;
    // The lines of each squeue answer that followed the batch.
    std::vector<int> queueLines;
    std::chrono::steady_clock::duration work{};

private:
    enum class TaskState { Waiting, Running, Done };
    struct Task {
        int firstCase = 0; // from 1
        int lastCase = 0;
        int nextCase = 0;
        TaskState state = TaskState::Waiting;
    };
    struct Array {
        std::string id;
        std::filesystem::path folder;
        std::vector<Task> tasks;
    };

    static bool Has(const std::vector<std::string>& arguments, const std::string& word)
    {
        return std::find(arguments.begin(), arguments.end(), word) != arguments.end();
    }

    std::string Submit(const std::vector<std::string>& arguments)
    {
        // ... --array=1-K ... <script> <engine> <folder> <offset> <per task> <last case> <limit>
        int count = 0;
        std::size_t script = 0;
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            if (arguments[i].rfind("--array=1-", 0) == 0)
                count = std::stoi(arguments[i].substr(10));
            if (arguments[i].ends_with("run_case.sh"))
                script = i;
        }
        Array array;
        array.id = std::to_string(nextId_++);
        array.folder = arguments.at(script + 2);
        const int offset = std::stoi(arguments.at(script + 3));
        const int perTask = std::stoi(arguments.at(script + 4));
        const int last = std::stoi(arguments.at(script + 5));
        for (int t = 0; t < count; ++t) {
            Task task;
            task.firstCase = task.nextCase = offset + t * perTask + 1;
            task.lastCase = std::min(task.firstCase + perTask - 1, last);
            array.tasks.push_back(task);
        }
        arrays_.push_back(array);
        return array.id + "\n";
    }

    void Cancel()
    {
        for (Array& array : arrays_)
            for (Task& task : array.tasks)
                task.state = TaskState::Done;
    }

    // One step of the cluster: each running task ends some cases, then the
    // freed slots go to waiting tasks in submission order.
    void Step()
    {
        int running = 0;
        for (Array& array : arrays_) {
            for (std::size_t t = 0; t < array.tasks.size(); ++t) {
                Task& task = array.tasks[t];
                if (task.state != TaskState::Running)
                    continue;
                std::ofstream progress(array.folder / ("task_" + std::to_string(task.firstCase) + ".progress"),
                                       std::ios::app);
                for (int n = 0; n < casesPerStep_ && task.nextCase <= task.lastCase; ++n, ++task.nextCase) {
                    std::ofstream(array.folder / ("case_" + std::to_string(task.nextCase) + ".out"))
                        << "vout = " << task.nextCase << "\n";
                    progress << task.nextCase << " 0\n";
                }
                if (task.nextCase > task.lastCase) {
                    progress << "end\n";
                    task.state = TaskState::Done;
                } else {
                    ++running;
                }
            }
        }
        for (Array& array : arrays_)
            for (Task& task : array.tasks)
                if (task.state == TaskState::Waiting && running < slots_) {
                    task.state = TaskState::Running;
                    ++running;
                }
    }

    std::string Queue(const std::vector<std::string>& arguments)
    {
        Step();
        std::string jobs;
        for (const std::string& argument : arguments)
            if (argument.rfind("--jobs=", 0) == 0)
                jobs = "," + argument.substr(7) + ",";
        std::string output;
        int lines = 0;
        for (const Array& array : arrays_) {
            if (jobs.find("," + array.id + ",") == std::string::npos)
                continue;
            // Waiting tasks in one line, as ranges; each running task alone.
            std::string waiting;
            for (std::size_t t = 0; t < array.tasks.size(); ++t) {
                if (array.tasks[t].state == TaskState::Running) {
                    output += array.id + "|" + std::to_string(t + 1) + "|RUNNING|None\n";
                    ++lines;
                }
                if (array.tasks[t].state != TaskState::Waiting)
                    continue;
                std::size_t end = t;
                while (end + 1 < array.tasks.size() && array.tasks[end + 1].state == TaskState::Waiting)
                    ++end;
                waiting += (waiting.empty() ? "" : ",") + std::to_string(t + 1) +
                           (end > t ? "-" + std::to_string(end + 1) : std::string());
                t = end;
            }
            if (!waiting.empty()) {
                output += array.id + "|" + waiting + "|PENDING|Resources\n";
                ++lines;
            }
        }
        queueLines.push_back(lines);
        return output;
    }

    int nodes_;
    int slots_;
    int casesPerStep_;
    int nextId_ = 1000;
    std::vector<Array> arrays_;
};

} // namespace browser::test
