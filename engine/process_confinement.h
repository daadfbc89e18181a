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

// The files that a write was refused for by the confinement above, as the
// program's file calls saw them (process_files.cpp: ngspice's own messages
// do not name them): noted as they happen, each once, and taken by the run
// for its listing. The one record of the process, as the confinement is.
void noteRefusedWrite(const char* path);
std::vector<std::string> takeRefusedWrites();

} // namespace engine
