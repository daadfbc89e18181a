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

namespace engine {

// Sets no-new-privileges and installs the seccomp filter that refuses
// execve/execveat with EPERM (for every system-call ABI the machine
// offers the process). False, with the reason in error, when the kernel
// does not allow it; the process is then unchanged.
bool forbidStartingPrograms(std::string& error);

} // namespace engine
