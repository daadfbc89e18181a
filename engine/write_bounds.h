// Where a netlist's commands may write: a netlist is outside input, and
// ngspice's commands ("echo text > path", ">>", "write", "wrdata", ...) and
// the suite's ("*#" lines) write any path they name. A run writes beside its
// netlist (its folder and the folders beneath it) and in its temporary
// folder, nowhere else. Beside its netlist it writes new files and its own
// outputs, never a hidden one (a name beneath the netlist's folder that
// begins with '.': a start-up file or folder of the account when the
// netlist lies in the home folder) nor a file that stood there before the
// run and that neither the run nor an earlier run of the same netlist made
// (run_files_record.h keeps, per netlist, the files its runs made).
//
// The kernel holds the engine to its folders where it can (confineWrites,
// process_confinement.h), and the program's file calls hold each write to
// the whole rule as it is made (guardWrites, process_confinement.h); the
// commands are checked here all the same, before ngspice sees them, so that
// the listing names each write that a command would make, and where the
// kernel cannot hold the engine this check also refuses what it cannot
// check (a name made of a variable or a pattern, a relative name after a
// "cd") and a "cd" out of the folders.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct WriteBounds {
    std::vector<std::string> folders;  // absolute: the netlist's folder first, then the run's temporary folder
    std::string home;                  // what a leading "~" names
    bool kernelConfines = false;       // the kernel holds the process to the folders
    std::vector<std::string> ownFiles; // absolute: the run's own outputs beside the netlist (listing, raw file)
    // Absolute, resolved: files that earlier runs of the netlist made and
    // that still stand as those runs left them; this run may write them again.
    std::vector<std::string> earlierRunFiles;
};

// What the rule above says of a write to a path.
enum class WriteVerdict {
    Allowed,
    Outside,      // neither beneath the netlist's folder nor in the run's temporary folder
    Hidden,       // a name beneath the netlist's folder begins with '.'
    NotMadeByRun, // it stood there before the run, and no run of the netlist made it
};

// The verdict on a write to `path` (absolute, links followed as far as
// they lead; a link left at its end counts as a file that stands there).
// `madeByRun` holds the paths of the files the run has made so far.
WriteVerdict judgeWrite(const WriteBounds& bounds, const std::string& path, const std::set<std::string>& madeByRun);

// Whether `path` is `folder` or lies beneath it (both absolute, resolved).
bool liesBeneath(const std::string& path, const std::string& folder);

// Why a write was refused, as the listing says it after the path.
std::string refusalReason(WriteVerdict verdict);

// The bounds with their folders and files named as judgeWrite takes paths
// (links followed).
WriteBounds resolvedBounds(WriteBounds bounds);

// The path a write names, as judged above: relative names taken from
// `folder`, links followed, ".." resolved.
std::string writtenPath(const std::string& name, const std::string& folder);

// The command a command line's first word names, as ngspice finds it:
// lower-cased, without a path in front, and a "pre_" command as the command
// after it ("pre_osdi" is a command of its own).
std::string ngspiceCommandName(std::string_view firstWord);

// The names a command writes, as written (quotes removed): the word after
// each redirection (">", ">>", ">&", ">>&") and the file of write, wrdata,
// wrs2p, snsave, mdump and mrdump.
std::vector<std::string> writtenNames(std::string_view command);

// Checks the commands of a run in their order; a "cd" among them changes
// what a relative name means (see above).
class WriteCheck {
public:
    explicit WriteCheck(WriteBounds bounds);
    // The listing's line for a command that may not run ("Warning: write
    // refused: <path> ..."), or nothing when it may.
    std::optional<std::string> refusal(std::string_view command);

private:
    // A name made as the commands run (a variable, a pattern, "~user", a
    // relative name after a "cd") cannot be judged before they run.
    std::optional<WriteVerdict> verdictOn(const std::string& name, std::string& path) const;
    WriteBounds bounds_;
    bool folderChanged_ = false;
    std::set<std::string> madeByRun_; // the new files of the commands checked so far
};

} // namespace engine
