# Sourced by the program's run tests (game/**/*_run_test.sh): the scratch
# folder each test runs the program in, and the virtual display.

# $with_display: the wrapper that runs a command under a virtual display.
with_display=$(cd "${BASH_SOURCE[0]%/*}" && pwd)/with-display.sh

# rt_need_display: skips the test (status 77) where there is no display to
# be had.
rt_need_display() {
  command -v Xvfb >/dev/null || [ -n "${DISPLAY:-}" ] || { echo "no display: skipped"; exit 77; }
}

# rt_scratch: $dir, a new temporary folder removed when the script exits.
rt_scratch() {
  dir=$(mktemp -d) || exit 1
  trap 'rm -rf "$dir"' EXIT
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
