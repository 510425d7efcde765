# Sourced by the program's run tests (game/**/*_run_test.sh): the scratch
# folder each test runs the program in, and the virtual display.

# $with_display: the wrapper that runs a command under a virtual display.
with_display=$(cd "${BASH_SOURCE[0]%/*}" && pwd)/with-display.sh

# $rt_follow: the wrapper that runs the program for as long as its logs grow
# (follow-log.sh), in place of a guessed time limit.
rt_follow=$(cd "${BASH_SOURCE[0]%/*}" && pwd)/follow-log.sh

# $rt_report_fd: the test's own error output, kept for the messages of the
# waits below even where the program's output goes to a file (follow-log.sh
# inherits it from the test script that sourced this first).
if [ -z "${rt_report_fd:-}" ]; then
  exec {rt_report_fd}>&2
  export rt_report_fd
fi

# rt_report MESSAGE: MESSAGE on the test's own error output.
rt_report() {
  echo "$1" >&"$rt_report_fd" 2>/dev/null || echo "$1" >&2
}

# rt_need_display: skips the test (status 77) where there is no display to
# be had.
rt_need_display() {
  command -v Xvfb >/dev/null || [ -n "${DISPLAY:-}" ] || { echo "no display: skipped"; exit 77; }
}

# rt_scratch: $dir, a new temporary folder removed when the script exits.
# The programs the test starts keep their per-user files in it ($dir/data,
# unless a run names another): the account's own folder, and the lock on it
# that refuses a second program, are no test's to share with the tests and
# programs running beside it.
rt_scratch() {
  dir=$(mktemp -d) || exit 1
  trap 'rm -rf "$dir"' EXIT
  export XDG_DATA_HOME="$dir/data"
  unset LOCALAPPDATA
}

# rt_program EXE [FOLDER]: the program as FOLDER/tarnwick (FOLDER defaults
# to $dir): a hard link where it can be, since a copy is large, else a copy.
rt_program() {
  local to=${2:-$dir}
  mkdir -p "$to" || exit 1
  ln "$1" "$to/tarnwick" 2>/dev/null || cp "$1" "$to/tarnwick" || { echo "no room for the program in $to"; exit 1; }
}

# rt_enter EXE: a scratch folder holding the program; the script goes on
# inside it.
rt_enter() {
  rt_scratch
  rt_program "$1"
  cd "$dir" || exit 1
}

# rt_begin EXE INSTALL: $exe and $install (made absolute) from the script's
# first two arguments, then rt_enter.
rt_begin() {
  exe=$1
  install=$(cd "$2" && pwd) || exit 1
  rt_enter "$exe"
}

# fail MESSAGE: the test fails with MESSAGE, then the program's output where
# $rt_show_output is set, then the log: its last $rt_log_lines lines (60
# unless set), or all of it for "all".
fail() {
  echo "$1"
  if [ -n "${rt_show_output:-}" ]; then
    echo "--- output:"
    cat out.txt 2>/dev/null
  fi
  echo "--- log:"
  if [ "${rt_log_lines:-60}" = all ]; then cat tarnwick.log 2>/dev/null; else tail -"${rt_log_lines:-60}" tarnwick.log 2>/dev/null; fi
  exit 1
}

# rt_headless [-u NAME]... [NAME=VALUE]... [ARG]...: runs ./tarnwick in the
# scratch folder without a display, on the sample install ($install), with
# the variables NAME removed and the NAME=VALUE ones set, with the arguments
# that follow, for as long as it makes progress (follow-log.sh: stopped with
# status 124 when its logs have not grown for $rt_stall seconds). The last
# run's log is removed first; the output goes to out.txt and the exit status
# to $rc.
rt_headless() {
  local unset=() vars=()
  while [ "${1:-}" = -u ] && [ $# -ge 2 ]; do
    unset+=(-u "$2")
    shift 2
  done
  while [ $# -gt 0 ] && [[ $1 =~ ^[A-Za-z_][A-Za-z0-9_]*= ]]; do
    vars+=("$1")
    shift
  done
  rm -f tarnwick.log
  env -u DISPLAY -u WAYLAND_DISPLAY "${unset[@]}" HARNAK_PATH="$install" "${vars[@]}" \
    bash "$rt_follow" ./tarnwick "$@" >out.txt 2>&1
  rc=$?
}

# rt_run [-u NAME]... [NAME=VALUE]... [ARG]...: rt_headless, failing the test
# when the program does not end with status 0.
rt_run() {
  rt_headless "$@"
  [ "$rc" = 0 ] || fail "the run ended with status $rc"
}

# Waiting on the program. A run test waits for the program's own progress
# lines, never for a guessed time: the waits below end when the lines come
# or the program ends, and give up when the program's logs (the files in
# $rt_follow_files: tarnwick.log and out.txt unless set) have not grown for
# $rt_stall seconds (300 unless set), that is when it has stopped making
# progress. A log that grows without the lines coming (a program caught in a
# loop that logs) holds a wait only until a time bound: in a run test, its
# own time-out ($RUN_TEST_TIMEOUT, set by add_run_test) less a margin of
# $rt_bound_margin seconds (120 unless set) for the stop and the report,
# counted from the test's start ($rt_started, the first sourcing of this
# file, shared with the scripts it starts); elsewhere (a fault run of many
# programs, a run by hand) 1800 s less the margin from the wait's own start.
# $rt_time_bound sets the bound in seconds from the test's start instead.
if [ -z "${rt_started:-}" ]; then
  rt_started=$EPOCHSECONDS
  export rt_started
fi

# rt_deadline: the time bound of a wait starting now, in seconds since the epoch.
rt_deadline() {
  local from=$rt_started bound=${rt_time_bound:-}
  if [ -z "$bound" ]; then
    [ -n "${RUN_TEST_TIMEOUT:-}" ] || from=$EPOCHSECONDS
    bound=$((${RUN_TEST_TIMEOUT:-1800} - ${rt_bound_margin:-120}))
  fi
  [ "$bound" -ge 1 ] 2>/dev/null || bound=1
  echo $((from + bound))
}

# The lines by which the program says it cannot run at all ($rt_fatal_lines,
# fixed strings one a line): it would go on retrying, its logs growing, so a
# wait that meets one stops at once instead of waiting for a stall.
rt_fatal_lines=${rt_fatal_lines:-"Harnak install not found"}

# rt_fatal_line: the first such line of the watched logs; status 1 without one.
rt_fatal_line() {
  local f
  for f in ${rt_follow_files:-tarnwick.log out.txt}; do
    [ -f "$f" ] && grep -m 1 -F -- "$rt_fatal_lines" "$f" 2>/dev/null && return 0
  done
  return 1
}

# rt_log_size: the total size of the watched logs.
rt_log_size() {
  local f total=0 n
  for f in ${rt_follow_files:-tarnwick.log out.txt}; do
    n=$(stat -c %s "$f" 2>/dev/null) || n=0
    total=$((total + n))
  done
  echo "$total"
}

# rt_tree_cpu PID: the processor time (clock ticks) used so far by PID and
# every process below it, threads included.
rt_tree_cpu() {
  cat /proc/[0-9]*/stat 2>/dev/null | awk -v root="$1" '
    { line = $0; sub(/^[0-9]+ \(.*\) /, "", line); split(line, f, " ")
      pid = $1; parent[pid] = f[2]; cpu[pid] = f[12] + f[13] }
    END {
      total = 0
      for (p in cpu) {
        q = p
        for (depth = 0; q != "" && q != 0 && depth < 64; depth++) {
          if (q == root) { total += cpu[p]; break }
          q = parent[q]
        }
      }
      print total
    }'
}

# rt_until PID CONDITION [DEADLINE]: waits while the process PID runs until
# the shell CONDITION holds. Status 0 when it holds (also as PID ends), 1 when
# it does not or when PID stalled: its logs did not grow for $rt_stall seconds
# and it used (with the processes below it) under half a second of processor
# time in each 10 s of them. A silent but working program (a long shader
# compile on a loaded machine) is not stalled, unless $rt_stall_busy is 1:
# then only the logs count, so that a program spinning without a word (an
# endless loop over damaged data) stalls too. Status 1 also, reported, at
# DEADLINE (seconds since the epoch; rt_deadline unless given) however its
# logs grow. Status 2, with the line reported, as soon as the logs say the
# program cannot run (rt_fatal_line; not while $rt_watch_fatal is 0, as in
# the waits for a stopped program to end). $rt_gave_up then says why: "stall",
# "bound" or "fatal".
rt_until() {
  local pid=$1 cond=$2 size last_size=-1 last_change=$SECONDS line
  local cpu last_cpu=0 cpu_checked=$SECONDS deadline=${3:-$(rt_deadline)}
  rt_gave_up=
  last_cpu=$(rt_tree_cpu "$pid")
  while kill -0 "$pid" 2>/dev/null; do
    eval "$cond" && return 0
    if [ "$EPOCHSECONDS" -ge "$deadline" ]; then
      rt_gave_up=bound
      rt_report "the wait reached its time bound with the program's logs still growing: given up"
      return 1
    fi
    size=$(rt_log_size)
    if [ "$size" != "$last_size" ]; then
      if [ "${rt_watch_fatal:-1}" = 1 ] && line=$(rt_fatal_line); then
        rt_report "the program cannot run, stopped at once: $line"
        rt_gave_up=fatal
        return 2
      fi
      last_size=$size
      last_change=$SECONDS
    elif [ "${rt_stall_busy:-0}" != 1 ] && [ $((SECONDS - cpu_checked)) -ge 10 ]; then
      cpu=$(rt_tree_cpu "$pid")
      [ $((cpu - last_cpu)) -ge $(($(getconf CLK_TCK) / 2)) ] && last_change=$SECONDS
      last_cpu=$cpu
      cpu_checked=$SECONDS
    fi
    if [ $((SECONDS - last_change)) -ge "${rt_stall:-300}" ]; then
      rt_gave_up=stall
      return 1
    fi
    sleep 0.1
  done
  eval "$cond"
}

# rt_stop_deadline: how long a program stopped now may take to end: until
# the time bound (rt_deadline), but at least $rt_stop_grace seconds (60 unless
# set) from now.
rt_stop_deadline() {
  local d
  d=$(rt_deadline)
  [ "$d" -ge $((EPOCHSECONDS + ${rt_stop_grace:-60})) ] || d=$((EPOCHSECONDS + ${rt_stop_grace:-60}))
  echo "$d"
}

# rt_stop PID: SIGTERM to the process PID, then waits for it to end as its
# logs show (rt_until), until rt_stop_deadline; a process whose logs stall first,
# or that outlasts that, is killed and the test fails. Its status is then in
# $rt_status.
rt_stop() {
  local pid=$1
  kill -s TERM "$pid" 2>/dev/null
  rt_watch_fatal=0 rt_until "$pid" false "$(rt_stop_deadline)"
  if kill -0 "$pid" 2>/dev/null; then
    kill -9 "$pid"
    wait "$pid" 2>/dev/null
    if [ "$rt_gave_up" = bound ]; then fail "the program did not end after SIGTERM (its logs kept growing)"; fi
    fail "the program did not end after SIGTERM (its logs stopped growing)"
  fi
  rt_status=0
  wait "$pid" || rt_status=$?
}

# rt_follow PID [FILE PATTERN...]: waits while the process PID runs until FILE
# holds a line matching each extended PATTERN (with no patterns: until PID
# ends). Status 0 when the lines came or PID ended, 1 when the logs stalled,
# 2 when they say the program cannot run.
rt_follow() {
  local pid=$1 file=${2:-} cond=false p st
  shift
  [ $# -gt 0 ] && shift
  if [ -n "$file" ]; then
    cond=true
    for p in "$@"; do cond+=" && grep -Eq -- $(printf '%q' "$p") $(printf '%q' "$file") 2>/dev/null"; done
  fi
  rt_until "$pid" "$cond"
  st=$?
  [ "$st" = 0 ] && return 0
  [ "$st" = 2 ] && return 2
  # Not held: the logs stalled while PID runs, or PID ended.
  ! kill -0 "$pid" 2>/dev/null
}

# rt_wait_for PID FILE PATTERN...: rt_follow for the lines, then the process
# is stopped (rt_stop: a program that does not end fails the test). Status 0
# when every line came (also as the program ended).
rt_wait_for() {
  local pid=$1 file=$2 p st
  rt_follow "$@"
  st=$?
  if kill -0 "$pid" 2>/dev/null; then
    rt_stop "$pid"
  else
    wait "$pid" 2>/dev/null
  fi
  [ "$st" = 2 ] && return 1
  shift 2
  for p in "$@"; do grep -Eq -- "$p" "$file" 2>/dev/null || return 1; done
  return 0
}

# rt_export_waits: the waits above, with what they call (fail as the script
# has it now) and the values they read, exported to the shells the script
# starts (a program run under the display's own shell: bash -c).
rt_export_waits() {
  export rt_fatal_lines
  export -f rt_report rt_fatal_line rt_log_size rt_tree_cpu rt_deadline rt_until rt_stop_deadline rt_stop \
    rt_follow rt_wait_for fail
}

# rt_no_class_menu [LOG]: fails where the spawn's class menu held a local
# player, or (in a run with TARNWICK_UIDUMP) its title was drawn, in the run
# whose log is LOG (tarnwick.log unless given): a harness that skips the menu
# measures and photographs its subject, and a menu over it would have held
# the player and covered the view.
rt_no_class_menu() {
  local log=${1:-tarnwick.log} line
  line=$(grep -m1 -E "ui: the class menu holds player [0-9]+ at the spawn$" "$log") &&
    fail "the spawn's class menu held the player over the run: ${line##* ui: }"
  line=$(grep -m1 -iE " ui text: choose class$" "$log") && fail "the class menu was drawn over the run"
  return 0
}

# rt_logged_faults WORD LOG: prints the lines of LOG where WORD, as a word of
# its own (not part of a longer name, a file name or a folder of a path, such
# as a checkout's folder), stands on a warning or error line or beside
# "error", "can't" or "failed"; fails when there are none.
rt_logged_faults() {
  local w="(^|[^[:alnum:]_/.-])$1([^[:alnum:]_/.-]|\$)"
  grep -Ei "(error|warning|critical).*$w|$w.*(error|can't|failed)" "$2"
}
