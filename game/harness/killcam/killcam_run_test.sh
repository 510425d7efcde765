#!/usr/bin/env bash
# The killcam test headless on the sample yard with one enemy bot. On the
# install without class menus the player spawns, the script kills it by the
# bot's hand, the replay shows (its log names the killer's weapon), the three
# picture steps pass (without a window none is taken) and the script ends the
# program. On the install with class menus the player is held at the class
# menu, which nothing answers without a window: the script says so and ends
# the program with an error at once, instead of waiting for a kill that
# cannot come; in a spectated match, with no local pawn, it ends with an
# error after the harnesses' bounded wait.
set -u
. "${BASH_SOURCE[0]%/*}/../../../scripts/run-test-common.sh"
rt_begin "$1" "$2"
plain_install=$install
menus_install=$(cd "$3" && pwd) || exit 1
rt_log_lines=80

rt_run TARNWICK_KILLCAMTEST="$dir/shots" --map mp_drillyard --bots 1
grep -Eq "killcam test: .+ kills the local player at [0-9]+\.[0-9] s$" tarnwick.log || fail "the script killed nobody"
grep -Eq "killcam: .+ killed You with " tarnwick.log || fail "the kill was not taken for a replay"
grep -Eq "killcam test: the replay shows at [0-9]+\.[0-9] s$" tarnwick.log || fail "the replay never showed"
grep -Eq "killcam test: killer [^ ]+ ads " tarnwick.log || fail "the replay logged no killer's weapon"
for label in early late after; do
  grep -Eq "killcam test: $label picture at " tarnwick.log || fail "the script did not reach its $label picture"
done
grep -Eq "killcam test: done at [0-9]+\.[0-9] s$" tarnwick.log || fail "the script did not end the run"

install=$menus_install
rt_headless TARNWICK_KILLCAMTEST="$dir/shots" --map mp_drillyard --bots 1
[ "$rc" = 1 ] || fail "held at the class menu, the run ended with status $rc instead of the script's error"
grep -qF "killcam test: the local player is held at the class menu, which nobody answers without a window" tarnwick.log ||
  fail "the script did not say why there was no kill"
! grep -qF "kills the local player" tarnwick.log || fail "the script killed a player held at the class menu"

# A spectated match has no local pawn: the script gives up after its wait.
install=$plain_install
rt_headless TARNWICK_KILLCAMTEST="$dir/shots" --map mp_drillyard --bots 1 --spectate
[ "$rc" = 1 ] || fail "without a local pawn, the run ended with status $rc instead of the script's error"
grep -qF "killcam test: no single local pawn to drive (0 found)" tarnwick.log || fail "the script did not say it had no pawn"
echo "killcam run: ok"
