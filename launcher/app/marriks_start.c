/* Marriks, the launcher's program: a starter that needs nothing but the C
 * library (see marriks_entry.h). It starts the engine in standby when the
 * launcher will run without windows, then loads the launcher library from
 * the lib/ folder beside it and runs it. */
#define _GNU_SOURCE /* pipe2, posix_spawn_file_actions_addclosefrom_np */
#include "launcher/app/marriks_entry.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

extern char** environ;

/* The folder of this program (the install tree's root); 0 when unknown. */
static int program_folder(char* folder, size_t size)
{
    const ssize_t length = readlink("/proc/self/exe", folder, size - 1);
    if (length <= 0)
        return 0;
    folder[length] = '\0';
    char* slash = strrchr(folder, '/');
    if (slash == 0)
        return 0;
    *slash = '\0';
    return 1;
}

static int asks_help(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (strcasecmp(argv[i], "-h") == 0 || strcasecmp(argv[i], "--help") == 0)
            return 1;
    return 0;
}

/* Starts "<root>/sm/Tessaly4 -standby" with a pipe as its standard input,
 * default signal handling and no other descriptor; 1 when it runs. */
static int start_standby(const char* root, struct MarriksStandbyEngine* engine, char* program, size_t size)
{
    if (snprintf(program, size, "%s/sm/Tessaly4", root) >= (int)size || access(program, X_OK) != 0)
        return 0;
    int input[2];
    if (pipe2(input, O_CLOEXEC) != 0)
        return 0;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    int ok = posix_spawn_file_actions_init(&actions) == 0;
    ok = ok && posix_spawnattr_init(&attributes) == 0;
    ok = ok && posix_spawn_file_actions_adddup2(&actions, input[0], 0) == 0;
    ok = ok && posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0;
    ok = ok && posix_spawnattr_setsigmask(&attributes, &none) == 0;
    ok = ok && posix_spawnattr_setsigdefault(&attributes, &all) == 0;
    ok = ok && posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
    char standby[] = "-standby";
    char* argv[] = {program, standby, 0};
    pid_t pid = 0;
    ok = ok && posix_spawn(&pid, program, &actions, &attributes, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(input[0]);
    if (!ok) {
        close(input[1]);
        return 0;
    }
    engine->pid = pid;
    engine->input = input[1];
    engine->program = program;
    return 1;
}

int main(int argc, char** argv)
{
    char root[PATH_MAX];
    if (!program_folder(root, sizeof root)) {
        fputs("Marriks: cannot find the folder of the program\n", stderr);
        return 1;
    }
    struct MarriksStandbyEngine engine = {0, -1, 0};
    char engineProgram[PATH_MAX];
    if (marriks_no_windows_asked(argc, argv) && !asks_help(argc, argv))
        start_standby(root, &engine, engineProgram, sizeof engineProgram);
    char library[PATH_MAX];
    void* launcher = 0;
    MarriksLauncherEntry entry = 0;
    if (snprintf(library, sizeof library, "%s/lib/%s", root, MARRIKS_LAUNCHER_LIBRARY) < (int)sizeof library)
        launcher = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (launcher != 0)
        *(void**)(&entry) = dlsym(launcher, MARRIKS_LAUNCHER_ENTRY); /* the POSIX form of the cast */
    if (entry == 0) {
        const char* why = dlerror();
        fprintf(stderr, "Marriks: cannot load the launcher %s: %s\n", library, why != 0 ? why : "no such file");
        return 1; /* an engine in standby sees its input end, and ends */
    }
    return entry(argc, argv, &engine);
}
