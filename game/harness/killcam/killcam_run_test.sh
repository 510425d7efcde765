#!/usr/bin/env bash
# The killcam test headless on the sample yard with one enemy bot, on the
# install without class menus and on the one with them, where the script
# skips the spawn's class menu (none holds the player): the player spawns,
# the script kills it by the bot's hand, the replay shows (its log names the
# killer's weapon), the three picture steps pass (without a window none is
# taken) and the script ends the program. In a spectated match, with no
# local pawn, it ends with an error after the harnesses' bounded wait.
set -u
. "${BASH_SOURCE[0]%/*}/../../../scripts/run-test-common.sh"
# Made absolute before the script moves into its scratch folder.
menus_install=$(cd "$3" && pwd) || exit 1
rt_begin "$1" "$2"
plain_install=$install
rt_log_lines=80

replayed() {
  rt_run TARNWICK_KILLCAMTEST="$dir/shots" --map mp_drillyard --bots 1
  rt_no_class_menu
  grep -Eq "killcam test: .+ kills the local player at [0-9]+\.[0-9] s$" tarnwick.log || fail "the script killed nobody$1"
  grep -Eq "killcam: .+ killed You with " tarnwick.log || fail "the kill was not taken for a replay$1"
  grep -Eq "killcam test: the replay shows at [0-9]+\.[0-9] s$" tarnwick.log || fail "the replay never showed$1"
  grep -Eq "killcam test: killer [^ ]+ ads " tarnwick.log || fail "the replay logged no killer's weapon$1"
  for label in early late after; do
    grep -Eq "killcam test: $label picture at " tarnwick.log || fail "the script did not reach its $label picture$1"
  done
  grep -Eq "killcam test: done at [0-9]+\.[0-9] s$" tarnwick.log || fail "the script did not end the run$1"
}
replayed ""
install=$menus_install
replayed " on the install with class menus"

# A spectated match has no local pawn: the script gives up after its wait.
install=$plain_install
rt_headless TARNWICK_KILLCAMTEST="$dir/shots" --map mp_drillyard --bots 1 --spectate
[ "$rc" = 1 ] || fail "without a local pawn, the run ended with status $rc instead of the script's error"
grep -qF "killcam test: no single local pawn to drive (0 found)" tarnwick.log || fail "the script did not say it had no pawn"
echo "killcam run: ok"
