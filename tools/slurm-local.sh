#!/usr/bin/env bash
# Starts and stops a one-machine Slurm cluster (munge, slurmctld, slurmd on
# localhost) for the farm client's tests, with a configuration written for
# this machine into a folder of its own.
set -uo pipefail

usage() {
    cat <<'USAGE'
usage: tools/slurm-local.sh COMMAND [--dir FOLDER] [--cpus N] [--stock]

Runs a one-machine Slurm cluster: munged, slurmctld and slurmd on this
machine, configured in FOLDER (default: $KORVALEN_SLURM_DIR, else
/tmp/korvalen-slurm-<uid>). The configuration uses process-group tracking
and no task plugin, so it works without cgroups (in a container too).

Commands:
  start             writes FOLDER/slurm.conf and a munge key, starts the
                    three daemons and waits until the node takes jobs;
                    prints SLURM_CONF=FOLDER/slurm.conf (the clients'
                    configuration). A cluster of FOLDER that already runs
                    is kept as it is.
  stop              stops the daemons this script started in FOLDER
  status            exit 0 when the controller of FOLDER answers (at once 1
                    when FOLDER holds no configuration)
  stop-controller   stops only slurmctld of FOLDER; the node and its jobs
                    go on, and the controller's state stays in FOLDER
  start-controller  starts slurmctld of FOLDER again from its saved state
                    (its jobs kept) and waits until it answers
  stop-node         kills slurmd of FOLDER as a crash would (the jobs it
                    started go on until they end); the controller marks the
                    node down once it has not answered for 10 s
  start-node        starts slurmd of FOLDER again and waits until the node
                    takes jobs

Options of start:
  --cpus N   the node's task slots (default: four per core of this
             machine, so that short cases keep the cores busy)
  --stock    the scheduler as Slurm sets it by default (without this
             script's settings that start waiting jobs at once)

Ports: $KORVALEN_SLURM_PORT for slurmctld, one above for slurmd; without it,
two free ports chosen at start, so that clusters of different folders never
meet. A cluster that runs keeps its ports, and so does a controller or node
started again.

Exit codes:
  0  done
  1  bad command line (or, for status, the controller does not answer)
  2  a daemon failed to start or the cluster did not come up (its log says why)
  3  the cluster cannot run on this machine (programs missing or not allowed);
     the reason is printed as "cannot start here: <reason>"
USAGE
}

command_name=""
folder="${KORVALEN_SLURM_DIR:-/tmp/korvalen-slurm-$(id -u)}"
cpus=""
stock=0
while [ $# -gt 0 ]; do
    case "$1" in
        -h|--help) usage; exit 0 ;;
        --dir) [ $# -ge 2 ] || { echo "--dir needs a folder" >&2; exit 1; }; folder="$2"; shift 2 ;;
        --cpus)
            [ $# -ge 2 ] && [[ "$2" =~ ^[1-9][0-9]{0,4}$ ]] || { echo "--cpus needs a count from 1" >&2; exit 1; }
            cpus="$2"; shift 2 ;;
        --stock) stock=1; shift ;;
        start|stop|status|stop-controller|start-controller|stop-node|start-node)
            [ -z "$command_name" ] || { echo "one command only" >&2; exit 1; }; command_name="$1"; shift ;;
        *) echo "unknown argument: $1 (see --help)" >&2; exit 1 ;;
    esac
done
[ -n "$command_name" ] || { usage >&2; exit 1; }

conf="$folder/slurm.conf"

cannot_start() {
    echo "cannot start here: $1" >&2
    exit 3
}

# Stops the daemons whose pid files are given (those processes that still
# run): all asked at once, then waited for, at most 5 s before they are
# killed.
stop_pidfiles() {
    local pidfile pid pids=()
    for pidfile in "$@"; do
        [ -f "$pidfile" ] || continue
        pid="$(cat "$pidfile" 2>/dev/null)"
        if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
            kill "$pid" 2>/dev/null && pids+=("$pid")
        fi
        rm -f "$pidfile"
    done
    for _ in $(seq 100); do
        local left=()
        for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null && left+=("$pid"); done
        pids=("${left[@]}")
        [ ${#pids[@]} -eq 0 ] && return 0
        sleep 0.05
    done
    kill -9 "${pids[@]}" 2>/dev/null
    return 0
}

# Kills the daemon of a pid file at once, as a crash would, and waits until
# it is gone.
kill_pidfile() {
    local pid
    pid="$(cat "$1" 2>/dev/null)"
    rm -f "$1"
    [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || return 0
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.05
    done
    return 0
}

stop_cluster() {
    stop_pidfiles "$folder/slurmd.pid" "$folder/slurmctld.pid" "$folder/munge/munged.pid"
}

# Only a folder with a configuration is asked: without one, Slurm's client
# looks for its controller elsewhere and retries for a minute.
controller_up() {
    [ -f "$conf" ] && SLURM_CONF="$conf" scontrol ping 2>/dev/null | grep -q "is UP"
}

# The TCP ports that something on this machine listens on, one a line.
listening_ports() {
    local table hex
    for table in /proc/net/tcp /proc/net/tcp6; do
        [ -r "$table" ] || continue
        while read -r hex; do
            echo $((16#$hex))
        done < <(awk 'NR > 1 && $4 == "0A" { split($2, address, ":"); print address[2] }' "$table")
    done
}

# A port whose next one is free too, at random above the well-known and
# registered ranges most services use, and below the kernel's ephemeral ones.
free_port_pair() {
    local busy candidate tries
    busy=" $(listening_ports | tr '\n' ' ') "
    for tries in $(seq 200); do
        candidate=$((20000 + (RANDOM * 32768 + RANDOM) % 6000 * 2))
        case "$busy" in
            *" $candidate "* | *" $((candidate + 1)) "*) continue ;;
        esac
        echo "$candidate"
        return 0
    done
    return 1
}

fail_start() {
    echo "the one-machine cluster did not start: $1" >&2
    for log in "$folder/daemons.log" "$folder/slurmctld.log" "$folder/slurmd.log" "$folder/munge/munged.log"; do
        [ -f "$log" ] && { echo "--- $log" >&2; tail -n 15 "$log" >&2; }
    done
    stop_cluster
    exit 2
}

write_config() {
    local host slots user scheduling
    host="$(hostname -s 2>/dev/null || hostname)"
    # Four task slots per core unless told: a test's tasks are short and
    # mostly wait for the engine to start, so one task per core would leave
    # the cores idle.
    slots="${cpus:-$(($(nproc) * 4))}"
    user="$(id -un)"
    # Without --stock, waiting jobs start as soon as they are submitted or
    # a slot frees, not at the scheduler's next pass.
    scheduling="SchedulerParameters=batch_sched_delay=0,sched_min_interval=0"
    [ "$stock" -eq 1 ] && scheduling="# the scheduler's own settings (--stock)"
    cat >"$conf" <<CONF
# A one-machine cluster written by tools/slurm-local.sh for this machine.
ClusterName=korvalen
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$port
SlurmdPort=$((port + 1))
SlurmUser=$user
SlurmdUser=$user
AuthType=auth/munge
AuthInfo=socket=$folder/munge/munge.socket
CredType=cred/munge
StateSaveLocation=$folder/state
SlurmdSpoolDir=$folder/spool
SlurmctldPidFile=$folder/slurmctld.pid
SlurmdPidFile=$folder/slurmd.pid
SlurmctldLogFile=$folder/slurmctld.log
SlurmdLogFile=$folder/slurmd.log
ProctrackType=proctrack/pgid
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SwitchType=switch/none
MpiDefault=none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerType=sched/backfill
$scheduling
ReturnToService=2
MinJobAge=600
MaxJobCount=100000
MaxArraySize=100001
SlurmctldTimeout=10
SlurmdTimeout=10
MessageTimeout=5
SlurmdParameters=config_overrides
NodeName=korvalen-node NodeHostname=$host NodeAddr=127.0.0.1 CPUs=$slots State=UNKNOWN
PartitionName=farm Nodes=korvalen-node Default=YES MaxTime=INFINITE State=UP
CONF
}

# The daemons keep no descriptor of the caller's output open. clean ("-c")
# starts a daemon afresh, without the jobs of an earlier run.
start_controller_daemon() {
    slurmctld ${1:+-c} -f "$conf" </dev/null >>"$folder/daemons.log" 2>&1
}

start_node_daemon() {
    slurmd -c -f "$conf" -N korvalen-node </dev/null >>"$folder/daemons.log" 2>&1
}

# The node takes jobs: answering, neither down, drained nor unknown.
node_up() {
    local state
    state="$(SLURM_CONF="$conf" sinfo -h -n korvalen-node -o %t 2>/dev/null)"
    case "$state" in
        idle | alloc | mix | comp) return 0 ;;
        *) return 1 ;;
    esac
}

# Waits until the test holds; two minutes only end a wait that hangs, a
# loaded machine takes its time.
wait_until() {
    local tries
    for tries in $(seq 1200); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

cluster_up() {
    controller_up && node_up
}

start_cluster() {
    local program
    for program in munged slurmctld slurmd scontrol sbatch squeue scancel sinfo; do
        command -v "$program" >/dev/null 2>&1 || [ -x "/usr/sbin/$program" ] ||
            cannot_start "$program is not installed (tools/install-deps.sh installs it)"
    done
    [ "$(id -u)" -eq 0 ] || cannot_start "slurmd must run as root to start jobs as their user"
    if controller_up; then
        echo "SLURM_CONF=$conf"
        return 0
    fi
    stop_cluster
    port="${KORVALEN_SLURM_PORT:-}"
    [ -n "$port" ] || port="$(free_port_pair)" || fail_start "no two free ports found"
    mkdir -p "$folder/munge" "$folder/state" "$folder/spool" || fail_start "cannot make $folder"
    : >"$folder/daemons.log"
    chmod 700 "$folder/munge"
    if [ ! -f "$folder/munge/munge.key" ]; then
        (umask 077; dd if=/dev/urandom of="$folder/munge/munge.key" bs=1024 count=1 status=none) ||
            fail_start "cannot write the munge key"
    fi
    write_config
    munged --force --socket="$folder/munge/munge.socket" --key-file="$folder/munge/munge.key" \
        --pid-file="$folder/munge/munged.pid" --log-file="$folder/munge/munged.log" \
        --seed-file="$folder/munge/munged.seed" </dev/null >>"$folder/daemons.log" 2>&1 ||
        fail_start "munged did not start"
    start_controller_daemon clean || fail_start "slurmctld did not start"
    start_node_daemon || fail_start "slurmd did not start"
    wait_until cluster_up || fail_start "the node did not become idle within 120 s"
    echo "SLURM_CONF=$conf"
}

# A daemon of a running cluster did not come back: its log says why; the
# rest of the cluster is left as it is.
fail_restart() {
    echo "$1" >&2
    for log in "$folder/daemons.log" "$2"; do
        [ -f "$log" ] && { echo "--- $log" >&2; tail -n 15 "$log" >&2; }
    done
    exit 2
}

# Only a folder whose cluster was started here has a daemon to start again.
need_config() {
    [ -f "$conf" ] || { echo "no cluster was started in $folder (no slurm.conf)" >&2; exit 1; }
}

start_controller() {
    need_config
    controller_up && return 0
    start_controller_daemon || fail_restart "slurmctld did not start" "$folder/slurmctld.log"
    wait_until controller_up || fail_restart "the controller did not answer within 120 s" "$folder/slurmctld.log"
}

start_node() {
    need_config
    [ -f "$folder/slurmd.pid" ] && kill -0 "$(cat "$folder/slurmd.pid" 2>/dev/null)" 2>/dev/null && return 0
    start_node_daemon || fail_restart "slurmd did not start" "$folder/slurmd.log"
    wait_until cluster_up || fail_restart "the node did not take jobs within 120 s" "$folder/slurmd.log"
}

PATH="$PATH:/usr/sbin"
case "$command_name" in
    start) start_cluster ;;
    stop) stop_cluster ;;
    status) controller_up ;;
    stop-controller) need_config; stop_pidfiles "$folder/slurmctld.pid" ;;
    start-controller) start_controller ;;
    stop-node) need_config; kill_pidfile "$folder/slurmd.pid" ;;
    start-node) start_node ;;
esac
