/* The program Marriks and its launcher library. The program is a small
 * starter that needs nothing but the C library: when its command line asks
 * for a launcher without windows it starts the installation's engine in
 * standby at once (see launcher/engine_standby.h), so that the engine starts
 * while the launcher itself is loaded and prepares the netlist; then it
 * loads the launcher (lib/libmarriks_launcher.so) and runs it. C, for the
 * starter, and C++. */
#ifndef KORVALEN_MARRIKS_ENTRY_H
#define KORVALEN_MARRIKS_ENTRY_H

#ifdef __cplusplus
extern "C" {
#endif

#define MARRIKS_LAUNCHER_LIBRARY "libmarriks_launcher.so"
#define MARRIKS_LAUNCHER_ENTRY "marriks_launcher_main"

/* The engine the starter started in standby: its process (a child of this
 * one) and the writing end of its standard input; pid 0 when there is none. */
struct MarriksStandbyEngine {
    int pid;
    int input;
    const char* program; /* its native path */
};

/* The launcher's main. */
typedef int (*MarriksLauncherEntry)(int argc, char** argv, const struct MarriksStandbyEngine* engine);

/* Whether the command line leaves the launcher without windows: the last of
 * -nographics, /n, /na and -graphics (or /graphics) decides, without regard
 * to case; a launcher for automation (-automation, /automation) drops its
 * options and may open dialogs for its clients. */
int marriks_no_windows_asked(int argc, char** argv);

#ifdef __cplusplus
}
#endif

#endif
