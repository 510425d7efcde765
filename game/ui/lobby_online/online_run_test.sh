#!/usr/bin/env bash
# The online lobby in one start of the program on the sample install, in a
# virtual display, driven by the UI screenshot driver: the lobby's Invite
# opens a relay lobby (the relay is local, so the program starts one inside
# itself), the lobby menu shows its code, and Start Match starts the match
# for the lobby as its host, with match networking hosting it.
set -u
. "${BASH_SOURCE[0]%/*}/../../../scripts/run-test-common.sh"
rt_need_display
rt_begin "$@"
rt_show_output=1
rt_log_lines=all

# A loopback port of its own for the relay (its certificate goes to the scratch folder).
port=$((20000 + RANDOM % 20000))
# The base game's menu style: the labels pressed are its menus' buttons
# (the new style shows its own pages in their place).
HARNAK_PATH=$install TARNWICK_PROFILEDIR=$dir/profile TARNWICK_UISHOT=$dir/shots \
  TARNWICK_RELAY=127.0.0.1:$port TARNWICK_RELAY_CERT=$dir/relay.der \
  TARNWICK_UIMENUS="~@ui_menustyle=classic,private_match#Invite Friends,private_match#Start Match" \
  "$with_display" "$rt_follow" ./tarnwick >out.txt 2>&1
rc=$?
grep -Eq "ui: [0-9]+ menus, " tarnwick.log || fail "the menus were not loaded from the sample install (exit status $rc)"
grep -qF "online: no relay at 127.0.0.1:$port" tarnwick.log || fail "the program did not look for the local relay"
grep -qF "online: hosting a lobby" tarnwick.log || fail "no relay lobby was opened"
[ -s relay.der ] || fail "the relay's certificate was not written where TARNWICK_RELAY_CERT says"
grep -q "ui: starting " tarnwick.log || fail "the lobby did not start the match"
grep -qF "netplay: hosting 0 friends" tarnwick.log || fail "match networking did not start the match as the lobby's host"
# Started as the lobby's host: the map's layout went out to the lobby before the start.
grep -Eq "online: (no layout for|sending the) [a-z_]+ " tarnwick.log || fail "the host did not send the layout with the start"
# The lobby's code is a secret of the lobby: never in the log.
if grep -Eq "[23456789ABCDEFGHJKMNPQRSTUVWXYZ]{4}-[23456789ABCDEFGHJKMNPQRSTUVWXYZ]{4}" tarnwick.log; then
  fail "a lobby code reached the log"
fi
echo "online run: ok"
