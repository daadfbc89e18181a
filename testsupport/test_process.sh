#!/usr/bin/env bash
# Runs one test process in a world of its own, so that two test runs on one
# machine (two clones, or one clone's run beside a user's programs) never meet
# and nothing an earlier run left changes this one.
set -u

usage() {
    cat <<'USAGE'
usage: testsupport/test_process.sh [--keep-on-failure] COMMAND [ARGUMENT...]

Runs COMMAND with a private temporary folder made afresh for this run
(mktemp under $TMPDIR, else /tmp), in which it gets its own home folder
(HOME), XDG configuration, data, cache, state and runtime folders, and
scratch folder (TMPDIR and TEST_TMPDIR); its own mailbox scope
(KORVALEN_SESSION, made from the folder's name, so it differs between runs);
and its own session bus (dbus-run-session, when installed).

The folder is removed when COMMAND ends, unless --keep-on-failure is given
and COMMAND failed: then its path is printed on standard error.

The exit status is COMMAND's (125 when the folder cannot be made).
USAGE
}

keep_on_failure=0
case "${1:-}" in
    -h | --help) usage; exit 0 ;;
    --keep-on-failure) keep_on_failure=1; shift ;;
esac
[ $# -gt 0 ] || { usage >&2; exit 125; }

# A short path: sockets made inside it (the bus, munge, X authority) must fit
# the 107 bytes of a socket address.
base="${TMPDIR:-/tmp}"
[ ${#base} -le 40 ] || base=/tmp
world="$(mktemp -d "$base/korvalen-test.XXXXXXXX")" || { echo "test_process.sh: cannot make a folder in $base" >&2; exit 125; }
mkdir -p "$world/home" "$world/config" "$world/data" "$world/cache" "$world/state" "$world/run" "$world/tmp" &&
    chmod 700 "$world/run" || { echo "test_process.sh: cannot fill $world" >&2; rm -rf -- "$world"; exit 125; }

export HOME="$world/home"
export XDG_CONFIG_HOME="$world/config" XDG_DATA_HOME="$world/data" XDG_CACHE_HOME="$world/cache"
export XDG_STATE_HOME="$world/state" XDG_RUNTIME_DIR="$world/run"
export TMPDIR="$world/tmp" TEST_TMPDIR="$world/tmp"
# At most 32 characters: "test-" and the folder's random part.
export KORVALEN_SESSION="test-${world##*.}"

bus_session=()
if command -v dbus-run-session >/dev/null 2>&1; then
    bus_session=(dbus-run-session --)
fi

# The command runs as a child so that the folder can be removed after it; a
# signal to this script reaches it too.
"${bus_session[@]}" "$@" &
child=$!
trap 'kill -TERM "$child" 2>/dev/null' TERM INT HUP
wait "$child"
status=$?
# A signal ends the first wait early; the command's own end follows.
while kill -0 "$child" 2>/dev/null; do wait "$child"; status=$?; done

if [ "$status" -ne 0 ] && [ "$keep_on_failure" -eq 1 ]; then
    echo "test_process.sh: the test's folder is kept: $world" >&2
else
    rm -rf -- "$world"
fi
exit "$status"
