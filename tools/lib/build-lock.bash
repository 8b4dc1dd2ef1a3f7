# shellcheck shell=bash
# One set-up per build folder: tools/play, tools/make-fs and tools/test hold
# the lock of the build folder they build in, on the file .setup.lock in it
# (opened for writing, so that a network file system locks it for every
# machine), for as long as they build or write into it. The lock goes with
# the process that holds it; the file names its holder for the others.

build_lock=""  # the descriptor of the lock file, once build_lock_try opened it

# Takes the lock of build folder $1 for the command named $2. Returns 1,
# after one line that names the run holding it, when another run holds it:
# the caller then waits for it with flock "$build_lock" (its own way: a
# command that stops on a request waits as one of its steps) and calls
# build_lock_mark.
build_lock_try() {
  local holder=""
  mkdir -p "$1"
  exec {build_lock}>>"$1/.setup.lock"
  if flock -n "$build_lock"; then
    build_lock_mark "$1" "$2"
    return 0
  fi
  read -r holder <"$1/.setup.lock" || true
  echo "$2: the build folder $1 is in use by ${holder:-another run}; this run waits until it is done" >&2
  return 1
}

# Notes in the lock file of build folder $1 that the command named $2, this
# process, holds it.
build_lock_mark() {
  printf '%s (process %s)\n' "$2" "$$" >"$1/.setup.lock"
}

# Lets the lock go (the file stays: it is the lock).
build_lock_release() {
  if [ -n "$build_lock" ]; then
    exec {build_lock}>&-
    build_lock=""
  fi
}
