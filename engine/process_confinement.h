// The engine's confinement: a netlist is outside input, and ngspice's
// command language has many ways to start a program (its "shell" command,
// command aliases, init files, back-quoted words...). The list of refused
// commands (deck_preparation.h) closes the ways we know of; the confinement
// closes them all: once confined, the process and every thread and child it
// makes can no longer execute a program. execve and execveat fail with
// EPERM, so ngspice's "shell", system() and popen() fail whatever the text,
// while everything else (files, the mailbox, the session bus, loading
// libraries) works as before. The confinement cannot be lifted.
//
// The engine confines itself before ngspice reads any file and before the
// netlist is read.
#pragma once

#include "engine/write_bounds.h"

#include <set>
#include <string>
#include <vector>

namespace engine {

// Sets no-new-privileges and installs the seccomp filter that refuses
// execve/execveat with EPERM (for every system-call ABI the machine
// offers the process). False, with the reason in error, when the kernel
// does not allow it; the process is then unchanged.
bool forbidStartingPrograms(std::string& error);

// The second confinement, once the run's folders are known: the process
// (its later threads and children too) may create, write, truncate,
// rename, link and remove files only beneath `folders` and write the
// `files` named (e.g. /dev/null); everywhere else such a call fails with
// EACCES, and reading is as before. It uses the kernel's Landlock, added
// to by every call and never lifted. Threads that run already are not
// held: it is made while the process has one. A name that does not exist
// is left out.
enum class WriteConfinement {
    Confined,   // the kernel holds the process to the folders
    NotOffered, // the kernel has no Landlock: nothing changed
    Failed,     // the kernel has it but refused (error says why): nothing changed
};
WriteConfinement confineWrites(const std::vector<std::string>& folders, const std::vector<std::string>& files,
                               std::string& error);

// The run's rule of writes (write_bounds.h) for the names that only the
// program's file calls see: those made as the commands run ("echo text >
// $HOME/.profile") and those that ngspice picks itself (the raw file of a
// "write" without a name). Once guardWrites has been called, the program's
// fopen (process_files.cpp) asks admitWrite before it opens a file for
// writing and notes each file that it made; a refused write fails with
// EACCES, as one the kernel refused does. The one record of the process,
// as the confinement is: the process runs one netlist.
void guardWrites(const WriteBounds& bounds);
// False, with the refusal noted, when the rule refuses a write to `path`
// (as named to the file call: relative to the current folder); `isNew`
// then says whether nothing stood at the path, for noteMadeFile.
bool admitWrite(const char* path, bool& isNew);
// A file that a write admitted as new made: the run's own from now on.
void noteMadeFile(const char* path);
// The files beside the netlist (beneath its folder, not the listing or raw
// file) that the run's writes made, or wrote again as an earlier run's:
// what the record of the netlist's files keeps (run_files_record.h).
std::set<std::string> writtenBesideNetlist();

// The files that a write was refused for, by the rule above or by the
// confinement (ngspice's own messages do not name them: "(null):
// Permission denied"): noted as they happen, each once, and taken by the
// run for its listing.
struct RefusedWrite {
    std::string path;
    WriteVerdict verdict = WriteVerdict::Outside;
};
void noteRefusedWrite(const char* path); // by the kernel
std::vector<RefusedWrite> takeRefusedWrites();

} // namespace engine
