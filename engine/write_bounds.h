// Where a netlist's commands may write: a netlist is outside input, and
// ngspice's commands ("echo text > path", ">>", "write", "wrdata", ...) and
// the suite's ("*#" lines) write any path they name. A run writes beside its
// netlist (its folder and the folders beneath it) and in its temporary
// folder, nowhere else.
//
// The kernel holds the engine to that where it can (confineWrites,
// process_confinement.h); the commands are checked here all the same, before
// ngspice sees them, so that the listing names each write that a command
// would make elsewhere, and where the kernel cannot hold the engine this
// check is all there is: it then also refuses what it cannot check (a name
// made of a variable or a pattern, a relative name after a "cd") and a "cd"
// out of the folders.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct WriteBounds {
    std::vector<std::string> folders; // absolute: the netlist's folder first, then the run's temporary folder
    std::string home;                 // what a leading "~" names
    bool kernelConfines = false;      // the kernel holds the process to the folders
};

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
    enum class Place { Inside, Outside, Unchecked };
    Place placeOf(const std::string& name, std::string& path) const;
    WriteBounds bounds_;
    bool folderChanged_ = false;
};

} // namespace engine
