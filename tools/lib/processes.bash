# shellcheck shell=bash
# A look at the machine's processes with bash's builtins alone (no command
# started, no substitution: it runs inside traps), and the processes of one
# set-up step found from it. Sourced by tools/play and tools/setup-keeper.

declare -A group_of=() start_of=() children_of=()
tree_pids=""  # tree_processes' answer

# One look at every process: group_of, start_of (in clock ticks after the
# boot: a process given the pid of an ended one differs) and children_of (a
# list of pids). A process that ends between the listing and the reading is
# left out.
look_at_processes() {
  local dir line pid
  local -a field
  group_of=() start_of=() children_of=()
  for dir in /proc/[0-9]*; do
    read -r line 2>/dev/null <"$dir/stat" || continue
    pid="${dir#/proc/}"
    # The fields after the command's name (numbers and the state letter):
    # state, parent, group ... start.
    # shellcheck disable=SC2206
    field=(${line##*) })
    group_of[$pid]="${field[2]}"
    start_of[$pid]="${field[19]}"
    children_of[${field[1]}]+=" $pid"
  done
}

# Sets tree_pids to the processes of the step whose group is $1, as
# "pid:start" words: its group, the processes under its first process
# whatever group they are in (a build's compilers), and those of the words
# $2 (an earlier look) that still run, with what runs under them.
tree_processes() {
  local pid word queue=() i=0
  local -A kept=()
  look_at_processes
  for pid in "${!group_of[@]}"; do
    if [ "$pid" = "$1" ] || [ "${group_of[$pid]}" = "$1" ]; then kept[$pid]=1; queue+=("$pid"); fi
  done
  for word in ${2:-}; do
    pid="${word%%:*}"
    if [ "${start_of[$pid]:-}" = "${word#*:}" ] && [ -z "${kept[$pid]:-}" ]; then kept[$pid]=1; queue+=("$pid"); fi
  done
  while [ "$i" -lt "${#queue[@]}" ]; do
    for pid in ${children_of[${queue[$i]}]:-}; do
      if [ -z "${kept[$pid]:-}" ]; then kept[$pid]=1; queue+=("$pid"); fi
    done
    i=$((i + 1))
  done
  tree_pids=""
  for pid in "${!kept[@]}"; do tree_pids+=" $pid:${start_of[$pid]}"; done
}

# Sends signal $1 to each process of the "pid:start" words $2 that is still
# the process the word names.
signal_tree() {
  local word pid start line
  local -a field
  for word in $2; do
    pid="${word%%:*}"
    start="${word#*:}"
    read -r line 2>/dev/null <"/proc/$pid/stat" || continue
    # shellcheck disable=SC2206
    field=(${line##*) })
    if [ "${field[19]}" = "$start" ]; then kill -s "$1" "$pid" 2>/dev/null || true; fi
  done
}
