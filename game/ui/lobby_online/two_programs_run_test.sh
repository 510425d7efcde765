#!/usr/bin/env bash
# Two programs, one relay: tarnwick-relay runs as its own program on a
# loopback port with its certificate; a host program, headless, opens a
# lobby on it from the menus (adding a bot to each team) and writes the
# lobby's code to a file the test names; a guest program, headless with its
# own per-user folder, joins by that code; the host starts the match and
# both play it. The match's host is the program the relay's host election
# leaves hosting (usually the opener): its player faces the guest's
# soldier; the guest walks at first and aims at the nearest enemy and fires
# all along. Every wait follows the programs' own lines.
#
# Usage: two_programs_run_test.sh TARNWICK INSTALL RELAY CASE [LOSSY_LINK [CROWD]], CASE one of
#   match         the whole match: snapshots and inputs all along, the guest
#                 moved, its kill on both sides, the same final score
#   guest_leaves  the guest leaves mid-match from its pause menu and stays
#                 in the menus; the host gives its soldier to a bot at once
#                 and its match goes on
#   host_leaves   the host leaves mid-match; the guest is sent to the menus
#   guest_killed  the guest's program is killed (SIGKILL) mid-match; the host
#                 takes its soldier out of the match within seconds, notices
#                 the guest gone within its time-out and goes on
#   guest_rejoins the guest's program is killed (SIGKILL) mid-match and
#                 started again on its per-user folder, joining by the same
#                 code: showing the pass the host gave it, it takes its old
#                 soldier's place on the host, on its old team, at once
#   late_join     a third program joins the running match by its code: it
#                 gets in and plays to the end, every snapshot usable
#   broken_host   the host's snapshots carry bytes no guest can read
#                 (TARNWICK_NETTEST_BROKEN): the guest leaves within seconds
#                 because the host's snapshots can't be used, not because
#                 nothing came from the host
#   link_drop     the joiner reaches the relay through a link that passes
#                 nothing for 12 s mid-match (tarnwick-lossy-link
#                 --drop-from-signal): the guest stays in its match, saying
#                 nothing came from the host, its snapshots come again within
#                 seconds of the link, and the final score is the same on
#                 both sides
#   relay_restart the relay is stopped mid-match and started again; both
#                 report it and go back to the menus
#   netsim        datagrams lost and delayed both ways; the match stays
#                 playable and the net graph shows the loss
#   lossy_link    the joiner reaches the relay through a bad link
#                 (tarnwick-lossy-link: 300 ms each way, and a fifth of the
#                 datagrams lost each way once the match runs); snapshots
#                 thin out but keep coming, the guest is told its connection
#                 is poor, and the final score is the same on both sides
#   four_join     four guest programs join at once and the host starts as
#                 soon as the first is in, so the others' joins are in
#                 flight while it goes from its lobby into the match: each
#                 ends in the match (and the host's match knows it) or is
#                 told why it is not
#   refused_host  a relay that answers and refuses is not taken for none: a
#                 host whose address already holds all its connections
#                 (tarnwick-relay-crowd's eight browsers), then a host that
#                 trusts another relay's certificate, are each told the
#                 relay refused the connection; neither starts a relay and
#                 the certificate files stay as they were
#   half_open     half-open handshakes from this address, renewed all
#                 along (tarnwick-relay-crowd), keep neither a host nor a
#                 guest of the address out
#   lossy_join    the guest joins through a bad link (half a second each
#                 way, two datagrams in five lost) and gets in
#   wrong_code    a code no lobby has says "check the code"; a relay that
#                 never answers (a link that loses everything) says so
#                 instead
#   guest_pad     the guest plays by its pad alone (the pad test's steps, at
#                 the engine's input layer): it picks a class other than the
#                 one it starts with in the spawn's class menu, and the host
#                 gives its soldier that class and shows it to the guest; the
#                 host holds a bot in front of the guest's soldier
#                 (TARNWICK_NETLOOK=bot) and the guest's trigger hits it, the
#                 guest's HUD marking the hit, and kills it: the kill on both
#                 sides, and the score after it the same on both sides
#   guest_pad_window  the same with the guest in a window of a virtual
#                 display
#   guest_team    the guest changes its team by pad, twice: from its
#                 spawn's class menu (South held on the row of the other
#                 team) and from its pause menu; each is one switch on both
#                 sides, its soldier on the host spawns on the new side, and
#                 the class it then picks is the one the host gives it
#   guest_plant   search and destroy, the host defending: the guest picks
#                 its class by pad; the host gives the guest's soldier, on
#                 the attacking side, the bomb at a site
#                 (TARNWICK_NETLOOK=plant, nobody hurt before the plant); the
#                 guest holds its pad's use button and the bomb is planted
#                 on the host, which the guest's objectives follow
#   guest_defuse  search and destroy, the host attacking: the guest picks
#                 its class by pad; the host's player plants the bomb at a
#                 site and the guest's soldier, defending, is put beside it
#                 (TARNWICK_NETLOOK=defuse, the bots held, nobody hurt); the
#                 guest holds its pad's use button and defuses it: the round
#                 ends as a defuse, the guest's side winning, on both sides
#   guest_capture domination: the guest picks its class by pad; the host
#                 puts its soldier in a flag its side does not hold
#                 (TARNWICK_NETLOOK=capture, the bots held, nobody hurt); it
#                 stays and takes the flag on the host, which the guest's
#                 objectives and HUD follow
#   guest_killcam the guest picks its class by pad; the host's player kills
#                 its soldier (TARNWICK_NETLOOK=kill): the guest's killcam
#                 replays the kill, from its start to its end, naming the
#                 killer the host's kill feed and the guest's name for it
#
set -u
. "${BASH_SOURCE[0]%/*}/../../../scripts/run-test-common.sh"
abs() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
exe=$(abs "$1")
install=$(cd "$2" && pwd) || exit 1
relay=$(abs "$3")
case=$4
lossy=${5:+$(abs "$5")}
crowd=${6:+$(abs "$6")}
rt_scratch
cd "$dir" || exit 1

code_file=$dir/code.txt
cert=$dir/relay.der
relay_pid=
cleanup() {
  # Only the jobs not yet reaped: a program this script has waited for gave
  # its number back, and another test's program may hold it now. A display
  # wrapper's program and server go first.
  local p
  for p in $(jobs -p); do pkill -9 -P "$p" 2>/dev/null; kill -9 "$p" 2>/dev/null; done
  [ -n "${TW_KEEP:-}" ] && echo "kept $dir" || rm -rf "$dir"
}
trap cleanup EXIT

roles="opener joiner"
[ "$case" = four_join ] && roles="opener joiner1 joiner2 joiner3 joiner4"
[ "$case" = guest_rejoins ] && roles="opener joiner rejoined"
[ "$case" = late_join ] && roles="opener joiner late"
fail() {
  echo "$1"
  for role in $roles; do
    echo "--- $role's log:"
    grep -vE "warning anim |thirdperson: body for " "$dir/$role/tarnwick.log" 2>/dev/null | tail -150
    echo "--- $role's output (tail):"
    tail -20 "$dir/$role/out.txt" 2>/dev/null
  done
  echo "--- relay:"
  cat "$dir/relay.txt" 2>/dev/null
  if [ -s "$dir/link.txt" ]; then
    echo "--- lossy link:"
    cat "$dir/link.txt"
  fi
  if [ -s "$dir/crowd.txt" ]; then
    echo "--- relay crowd:"
    cat "$dir/crowd.txt"
  fi
  exit 1
}

# The waits below follow the programs' progress, never a guessed time: they
# give up only when none of the logs has grown for $rt_stall seconds while
# the program waited on used next to no processor time (rt_until).
rt_follow_files="$dir/relay.txt $dir/link.txt"
for role in $roles; do rt_follow_files="$rt_follow_files $dir/$role/tarnwick.log $dir/$role/out.txt"; done

# wait_line FILE PATTERN WHAT PID: waits until FILE has a line matching the
# extended PATTERN; fails when PID ends first or stops making progress.
wait_line() {
  local file=$1 pattern=$2 what=$3 pid=$4
  rt_until "$pid" "grep -Eq -- $(printf '%q' "$pattern") $(printf '%q' "$file") 2>/dev/null" && return 0
  kill -0 "$pid" 2>/dev/null && fail "$what: not seen (no progress in ${rt_stall:-300} s)"
  fail "$what: the program ended first"
}

# start_relay [PORT]: the relay program on 127.0.0.1 (a port of its own
# choosing unless given); $port is the port it listens on.
start_relay() {
  local bind_port=${1:-0}
  : >"$dir/relay.txt"
  env TARNWICK_RELAY_BIND=127.0.0.1:$bind_port TARNWICK_RELAY_CERT="$cert" XDG_DATA_HOME="$dir/relay_data" \
    "$relay" --threads 2 >"$dir/relay.txt" 2>&1 &
  relay_pid=$!
  wait_line "$dir/relay.txt" "listening on port [0-9]+" "the relay's start" "$relay_pid"
  port=$(sed -nE 's/.*listening on port ([0-9]+).*/\1/p' "$dir/relay.txt" | head -1)
}

# start_program ROLE NAME [NAME=VALUE]...: a headless program in $dir/ROLE
# with its own per-user folder and profile name NAME; its pid (the
# program's own: the subshell execs it) in $ROLE_pid. The role named in
# $windowed runs in a window of its own virtual display instead (its pid is
# then the display wrapper's, the program below it).
windowed=
start_program() {
  local role=$1 name=$2 display=(env -u DISPLAY) window=()
  shift 2
  mkdir -p "$dir/$role/xdg/tarnwick"
  rt_program "$exe" "$dir/$role"
  # The player's name, read from a stats file in the program's own per-user folder.
  printf 'dvar tarnwick_player_name %s\n' "$name" >"$dir/$role/xdg/tarnwick/stats.txt"
  [ "$role" = "$windowed" ] && display=("$with_display" env) window=(TARNWICK_RES=640x360)
  (cd "$dir/$role" && exec "${display[@]}" -u WAYLAND_DISPLAY -u LOCALAPPDATA -u TARNWICK_RELAYS \
    XDG_DATA_HOME="$dir/$role/xdg" TARNWICK_STATSFILE="$dir/$role/xdg/tarnwick/stats.txt" HARNAK_PATH="$install" \
    TARNWICK_RELAY=127.0.0.1:$port TARNWICK_RELAY_CERT="$cert" TARNWICK_NETGRAPH=1 "${window[@]}" "$@" \
    ./tarnwick >out.txt 2>&1) &
  eval "${role}_pid=$!"
}

# finish ROLE: waits for the program to end by itself (while it makes
# progress); fails unless it ended with 0.
finish() {
  local role=$1 pid rc
  eval "pid=\$${role}_pid"
  rt_until "$pid" false
  kill -0 "$pid" 2>/dev/null && fail "the $role program did not end by itself (no progress in ${rt_stall:-300} s)"
  wait "$pid"
  rc=$?
  [ "$rc" = 0 ] || fail "the $role program ended with status $rc"
}

# end_match PID: the match's host (PID) ends its match (TARNWICK_NETTEST_END)
# once the run has what it is for; waits until it says so.
end_file=$dir/end_match
end_match() {
  : >"$end_file"
  wait_line "$host_log" "nettest: ending the match" "the host ending the match" "$1"
}

# no_code FILE...: the lobby's code never reached a log or an output.
no_code() {
  local f code_re="[23456789ABCDEFGHJKMNPQRSTUVWXYZ]{4}-[23456789ABCDEFGHJKMNPQRSTUVWXYZ]{4}"
  for f in "$@"; do
    if grep -Eq "$code_re" "$f" 2>/dev/null; then fail "a lobby code reached $f"; fi
  done
}

start_relay

# ended ROLE: waits for the program to end by itself; its exit status in $rc.
ended() {
  local role=$1 pid
  eval "pid=\$${role}_pid"
  rt_until "$pid" false
  kill -0 "$pid" 2>/dev/null && fail "the $role program did not end by itself (no progress in ${rt_stall:-300} s)"
  wait "$pid"
  rc=$?
}

# no_relay_started ROLE: the program took the relay it reached for a running one.
no_relay_started() {
  local log=$dir/$1/tarnwick.log
  if grep -Eq "online: no relay at .*; starting one|online: started a relay on " "$log"; then
    fail "the $1 program started a relay of its own"
  fi
}

# start_link NAME ARGS...: a tarnwick-lossy-link to the relay; its port in $link_port.
start_link() {
  local name=$1
  shift
  [ -n "$lossy" ] || fail "$case needs the lossy link program"
  : >"$dir/$name.txt"
  rt_follow_files="$rt_follow_files $dir/$name.txt"
  "$lossy" --to "127.0.0.1:$port" "$@" >"$dir/$name.txt" 2>&1 &
  eval "${name}_pid=$!"
  wait_line "$dir/$name.txt" "lossy link: listening on port [0-9]+" "the $name's start" "$!"
  link_port=$(sed -nE 's/.*listening on port ([0-9]+).*/\1/p' "$dir/$name.txt" | head -1)
}

# start_crowd ARGS...: tarnwick-relay-crowd from this address to the relay.
start_crowd() {
  [ -n "$crowd" ] || fail "$case needs the relay crowd program"
  : >"$dir/crowd.txt"
  rt_follow_files="$rt_follow_files $dir/crowd.txt"
  "$crowd" --to "127.0.0.1:$port" --cert "$cert" --seconds 600 "$@" >"$dir/crowd.txt" 2>&1 &
  crowd_pid=$!
}

case $case in
  refused_host)
    roles="opener other"
    cp "$cert" "$dir/cert.before"
    # Every connection this address may hold is open: the host's own is refused.
    start_crowd --browsers 8
    wait_line "$dir/crowd.txt" "relay crowd: 8 browsers connected" "the crowd's browsers" "$crowd_pid"
    start_program opener Hollis TARNWICK_NETTEST_HOST="$code_file"
    wait_line "$dir/opener/tarnwick.log" "nettest: no lobby: " "the host told it has no lobby" "$opener_pid"
    ended opener
    grep -qF "nettest: no lobby: The relay refused the connection: too many players are connected from your address." \
      "$dir/opener/tarnwick.log" || fail "the host was not told that the relay refused it, and why"
    no_relay_started opener
    cmp -s "$dir/cert.before" "$cert" || fail "the relay's certificate file changed"
    kill "$crowd_pid"
    wait "$crowd_pid" 2>/dev/null
    # A host that trusts another relay's certificate: something answered, so
    # no relay is started and neither file changes.
    env TARNWICK_RELAY_BIND=127.0.0.1:0 TARNWICK_RELAY_CERT="$dir/other.der" "$relay" --threads 1 >"$dir/other_relay.txt" 2>&1 &
    other_relay_pid=$!
    wait_line "$dir/other_relay.txt" "listening on port [0-9]+" "the other relay's start" "$other_relay_pid"
    kill -TERM "$other_relay_pid"
    wait "$other_relay_pid"
    cp "$dir/other.der" "$dir/other.before"
    start_program other Cadell TARNWICK_NETTEST_HOST="$code_file" TARNWICK_RELAY_CERT="$dir/other.der"
    wait_line "$dir/other/tarnwick.log" "nettest: no lobby: " "the second host told it has no lobby" "$other_pid"
    ended other
    grep -qF "nettest: no lobby: The relay refused the connection: its certificate isn't the one this game trusts." \
      "$dir/other/tarnwick.log" || fail "the second host was not told that the relay refused it"
    no_relay_started other
    cmp -s "$dir/other.before" "$dir/other.der" || fail "the trusted certificate file changed"
    cmp -s "$dir/cert.before" "$cert" || fail "the relay's certificate file changed"
    echo "two programs ($case): ok"
    exit 0
    ;;
  half_open)
    cp "$cert" "$dir/cert.before"
    start_crowd --half-open 9
    wait_line "$dir/crowd.txt" "relay crowd: 9 handshakes half-open" "the crowd's handshakes" "$crowd_pid"
    start_program opener Hollis TARNWICK_NETTEST_HOST="$code_file"
    wait_line "$dir/opener/tarnwick.log" "nettest: (the lobby's code is in |no lobby: )" "the lobby's opening" "$opener_pid"
    grep -qF "nettest: the lobby's code is in " "$dir/opener/tarnwick.log" || fail "the host was kept out"
    start_program joiner Brannock TARNWICK_NETTEST_JOIN="$code_file"
    wait_line "$dir/joiner/tarnwick.log" "online: joined a lobby as player [0-9]+|nettest: no lobby: " "the join" "$joiner_pid"
    grep -Eq "online: joined a lobby as player [0-9]+" "$dir/joiner/tarnwick.log" || fail "the guest was kept out"
    no_relay_started opener
    cmp -s "$dir/cert.before" "$cert" || fail "the relay's certificate file changed"
    kill -0 "$crowd_pid" 2>/dev/null || fail "the crowd ended early"
    echo "two programs ($case): ok"
    exit 0
    ;;
  lossy_join)
    start_link link --loss 0.4 --delay-ms 500 --seed 17
    start_program opener Hollis TARNWICK_NETTEST_HOST="$code_file"
    wait_line "$dir/opener/tarnwick.log" "nettest: the lobby's code is in " "the lobby's opening" "$opener_pid"
    start_program joiner Brannock TARNWICK_NETTEST_JOIN="$code_file" TARNWICK_RELAY=127.0.0.1:$link_port
    wait_line "$dir/joiner/tarnwick.log" "online: joined a lobby as player [0-9]+|nettest: no lobby: " "the join" "$joiner_pid"
    grep -Eq "online: joined a lobby as player [0-9]+" "$dir/joiner/tarnwick.log" ||
      fail "the join over the bad link failed: $(sed -nE 's/.*nettest: no lobby: //p' "$dir/joiner/tarnwick.log")"
    grep -Eq "lossy link: passed [0-9]+, lost [1-9][0-9]*" "$dir/link.txt" ||
      wait_line "$dir/link.txt" "lossy link: passed [0-9]+, lost [1-9][0-9]*" "the link's losses" "$link_pid"
    echo "two programs ($case): ok"
    exit 0
    ;;
  wrong_code)
    roles="joiner silent"
    # A code no lobby has: the relay's answer is that there is no such lobby.
    echo "ABCD-EFGH" >"$dir/wrong.txt"
    start_program joiner Brannock TARNWICK_NETTEST_JOIN="$dir/wrong.txt"
    wait_line "$dir/joiner/tarnwick.log" "nettest: no lobby: " "the refused join" "$joiner_pid"
    grep -qF "nettest: no lobby: Couldn't join that lobby. Check the code; the lobby may have closed." \
      "$dir/joiner/tarnwick.log" || fail "a wrong code did not say to check the code"
    # A relay that never answers: the same code, and the player hears that.
    start_link link --loss 1 --delay-ms 0
    start_program silent Cadell TARNWICK_NETTEST_JOIN="$dir/wrong.txt" TARNWICK_RELAY=127.0.0.1:$link_port
    wait_line "$dir/silent/tarnwick.log" "nettest: no lobby: " "the unanswered join" "$silent_pid"
    grep -qF "nettest: no lobby: The relay didn't answer." "$dir/silent/tarnwick.log" ||
      fail "a relay that never answered was not said to: $(sed -nE 's/.*nettest: no lobby: //p' "$dir/silent/tarnwick.log")"
    ended joiner
    ended silent
    echo "two programs ($case): ok"
    exit 0
    ;;
esac

case $case in
  guest_pad | guest_pad_window | guest_plant | guest_team | guest_defuse | guest_capture | guest_killcam)
    [ "$case" = guest_pad_window ] && { rt_need_display; windowed=joiner; }
    # The joiner reaches the relay 30 ms further away, so that the relay's
    # election keeps the opener as the match's host and the pad plays the guest.
    start_link link --delay-ms 30
    host_env=(TARNWICK_NETLOOK=bot)
    # The pad answers the spawn's class menu: five steps down from the top
    # (Change Team, then the default classes) to Demolitions (its gun fires
    # while the trigger is held, its class item sets it apart), then its south
    # button; then the trigger, held until the HUD marks a hit and a kill
    # (or the use button, held until the bomb is planted). The run ends with
    # the match, long before the last wait.
    pick="until:class,down,down,down,down,down,a,wait:1"
    steps="$pick,+rt,until:hit,until:kill,-rt,wait:900"
    if [ "$case" = guest_plant ]; then
      # The host defends, so that its guest attacks in the first round.
      host_env=(TARNWICK_NETLOOK=plant TARNWICK_NETTEST_MODE=sd:axis)
      steps="$pick,+x,until:planted,-x,wait:900"
    elif [ "$case" = guest_defuse ]; then
      # The host attacks, so that its guest defends in the first round.
      host_env=(TARNWICK_NETLOOK=defuse TARNWICK_NETTEST_MODE=sd:allies)
      steps="$pick,+x,until:defused,-x,wait:900"
    elif [ "$case" = guest_capture ]; then
      host_env=(TARNWICK_NETLOOK=capture TARNWICK_NETTEST_MODE=dom)
      steps="$pick,until:captured,wait:900"
    elif [ "$case" = guest_killcam ]; then
      host_env=(TARNWICK_NETLOOK=kill)
      steps="$pick,wait:900"
    elif [ "$case" = guest_team ]; then
      # The guest joins the other side than the host's, alone on it. At the
      # spawn's class menu: Change Team (the top row), then South held on
      # the team menu's first row (Marines, the host's side), then a class;
      # later the pause menu's Change Team (its third row), South held on
      # Opfor, and Demolitions.
      host_env=()
      steps="until:class,down,a,wait:1,+a,wait:1,-a,wait:2,down,a,wait:3"
      steps="$steps,menu,wait:1,down,down,a,wait:1,down,+a,wait:1,-a,wait:2,down,down,down,a,wait:900"
    fi
    # The guest's pad steps go by the guest's own clock, which a slow frame
    # moves on by a quarter second at most, so a loaded guest drawing its
    # match in software falls far behind the host: the host's clock does not
    # end the match (its limit is a bound no run meets); the host ends it
    # (TARNWICK_NETTEST_END) once the guest has done what the case is for.
    limit=1200
    start_program opener Hollis TARNWICK_NETTEST_HOST="$code_file" TARNWICK_TIMELIMIT=$limit \
      TARNWICK_NETTEST_END="$end_file" "${host_env[@]}"
    wait_line "$dir/opener/tarnwick.log" "nettest: the lobby's code is in " "the lobby's opening" "$opener_pid"
    start_program joiner Brannock TARNWICK_NETTEST_JOIN="$code_file" TARNWICK_TIMELIMIT=$limit TARNWICK_RELAY=127.0.0.1:$link_port \
      TARNWICK_PADTEST="$dir/joiner/shots" TARNWICK_PADSTEPS="$steps"
    wait_line "$dir/joiner/tarnwick.log" "nettest: in the match as " "the joiner's match" "$joiner_pid"
    grep -qF "nettest: in the match as a guest" "$dir/joiner/tarnwick.log" || fail "the program the pad plays hosts the match"
    host_log=$dir/opener/tarnwick.log guest_log=$dir/joiner/tarnwick.log
    # The pad answers the class menu; the class it picked is the one the guest built last.
    wait_line "$guest_log" "pad test: until:class came" "the spawn's class menu holding the guest" "$joiner_pid"
    guest_name=Brannock
    wait_line "$host_log" "netplay: $guest_name's soldier spawned with " "the guest's soldier in play on the host" "$opener_pid"
    if [ "$case" = guest_plant ]; then
      wait_line "$guest_log" "pad test: until:planted came" "the bomb planted as the guest sees it" "$joiner_pid"
    elif [ "$case" = guest_defuse ]; then
      wait_line "$guest_log" "pad test: until:defused came" "the bomb defused as the guest sees it" "$joiner_pid"
      # The host logs the round's end after the defuse it sent on: wait for it.
      wait_line "$host_log" "sd: round [0-9]+ to (Allies|Axis) \(Bomb Defused\)" "the host's round ended by the defuse" \
        "$opener_pid"
    elif [ "$case" = guest_capture ]; then
      wait_line "$guest_log" "pad test: until:captured came" "the flag taken as the guest sees it" "$joiner_pid"
    elif [ "$case" = guest_killcam ]; then
      wait_line "$guest_log" "killcam: the replay of .+'s kill of .+ ended" "the end of the guest's killcam" "$joiner_pid"
    elif [ "$case" = guest_team ]; then
      grep -qF "netplay: $guest_name joined the match on Axis" "$host_log" || fail "the guest did not join on the side apart from the host's"
      wait_line "$host_log" "netplay: $guest_name switched to Axis" "the guest's second switch on the host" "$opener_pid"
      wait_line "$guest_log" "pad test: wait:900" "the guest's last class" "$joiner_pid"
    else
      wait_line "$guest_log" "pad test: until:kill came" "the guest's kill marker" "$joiner_pid"
      # The kill on the host, before the host ends the match.
      wait_line "$host_log" "netplay: kill: $guest_name \[" "the guest's kill on the host" "$opener_pid"
    fi
    end_match "$opener_pid"
    finish joiner
    finish opener
    grep -E "pad test: until:[a-z]+ did not come" "$guest_log" && fail "a wait of the pad's steps was not met"
    # The guest drew its match in its window, or had none.
    if [ "$case" = guest_pad_window ]; then
      grep -qE "render: using " "$guest_log" || fail "the guest drew nothing: it had no window"
    else
      grep -qE "render: using " "$guest_log" && fail "the headless guest had a window"
    fi
    # The class: the pad picked one other than the one the guest started
    # with (its first two guns and its item); the host took it (the two guns
    # a class message carries, and the item) and its soldier of the guest
    # plays with it, and the host's word on the soldier's gun reached the guest.
    picked=$(sed -nE 's/.*ui: picked ([^ ]+)$/\1/p' "$guest_log" | tail -1)
    [ -n "$picked" ] || fail "the pad picked no class in the class menu"
    # A class line as "GUN, GUN and ITEM" (no " and ..." without an item).
    class_of() {
      sed -nE 's/.* class [^:]*: \[(.*)\] perks .*, ([^,]+)$/\1|\2/p' "$guest_log" | sed -E 's/ camo [0-9]+ extra [^,|]*//g' |
        awk -F'|' '{ n = split($1, g, ", "); out = g[1] (n > 1 ? ", " g[2] : ""); if ($2 != "none") out = out " and " $2; print out }'
    }
    started=$(class_of | head -1)
    guest_class=$(class_of | tail -1)
    [ -n "$guest_class" ] || fail "the guest built no class for its soldier"
    [ "${guest_class//:/}" != "${started//:/}" ] || fail "the class the pad picked ($picked) is the one the guest started with ($started)"
    guest_guns=${guest_class%% and *}
    host_class=$(sed -nE "s/.*netplay: a friend's class: (.*)\$/\1/p" "$host_log" | tail -1)
    [ "$guest_guns" = "$host_class" ] ||
      fail "the guest picked $picked (\"$guest_guns\") and the host took \"${host_class:-nothing}\""
    on_soldier=$(sed -nE "s/.*netplay: $guest_name's soldier (spawned with|took) (.*) holding [^ ]+.*/\2/p" "$host_log" | tail -1)
    [ "$on_soldier" = "$guest_class" ] ||
      fail "the host's soldier of the guest plays with \"$on_soldier\", not the class the guest picked (\"$guest_class\")"
    grep -qF "netplay: no class from $guest_name" "$host_log" && fail "the host gave up waiting for the guest's class"
    guest_class=$guest_guns
    first_gun=${guest_class%%,*}
    first_gun=${first_gun%%:*}
    grep -qE "nettest: t=[0-9]+s friend $guest_name \(friend\) .* ${first_gun}_mp clip" "$host_log" ||
      fail "the host's soldier of the guest never played with its class's $first_gun"
    shown=$(sed -nE 's/.*netplay: the host shows our soldier with (.*)$/\1/p' "$guest_log" | tail -1)
    [ "${shown%%:*}" = "$first_gun" ] || fail "the host shows the guest its soldier with ${shown:-nothing}, not its $first_gun"
    # The side the host's match put the guest on at its start.
    side=$(sed -nE "s/.*netplay: $guest_name joined the match on (Allies|Axis).*/\1/p" "$host_log" | head -1)
    [ -n "$side" ] || fail "the host never put the guest on a side"
    if [ "$case" = guest_team ]; then
      # Each change of team is one switch on both sides, in the order asked,
      # and the soldier spawns on the host after each.
      asked=$(sed -nE 's/.*ui: player 1 joins (Allies|Axis)$/\1/p' "$guest_log" | tr '\n' ' ')
      [ "$asked" = "Allies Axis " ] || fail "the guest's pad asked for the teams \"$asked\", not Allies then Axis"
      switched=$(sed -nE "s/.*netplay: $guest_name switched to (Allies|Axis)\$/\1/p" "$host_log" | tr '\n' ' ')
      [ "$switched" = "Allies Axis " ] || fail "the host switched the guest's soldier to \"$switched\", not Allies then Axis"
      spawns=$(awk -v n="$guest_name" 'index($0, "netplay: " n " switched to ") { s = 1 }
        s && index($0, "netplay: " n "\047s soldier spawned with ") { c++; s = 0 } END { print c + 0 }' "$host_log")
      [ "$spawns" = 2 ] || fail "the guest's soldier spawned $spawns times on the host after its two switches"
    elif [ "$case" = guest_plant ]; then
      # The bomb: planted on the host by the guest's soldier, the guest's
      # objectives following with the same site.
      site=$(sed -nE "s/.*sd: $guest_name planted the bomb at ([A-Z])\$/\1/p" "$host_log" | head -1)
      [ -n "$site" ] || fail "the host has no plant of the guest's"
      grep -qF "netplay: objective: bomb planted $site," "$guest_log" || fail "the guest's objectives never showed the bomb planted at $site"
    elif [ "$case" = guest_defuse ]; then
      # The bomb: planted by the host's player, seen planted on the guest,
      # defused on the host by the guest's soldier; the round ends as a
      # defuse won by the guest's side on both.
      # (The host's log names its own player "You".)
      site=$(sed -nE "s/.*sd: You planted the bomb at ([A-Z])\$/\1/p" "$host_log" | head -1)
      [ -n "$site" ] || fail "the host's player planted no bomb"
      grep -qF "netplay: objective: bomb planted $site," "$guest_log" || fail "the guest's objectives never showed the bomb planted at $site"
      grep -qF "sd: $guest_name defused the bomb" "$host_log" || fail "the host has no defuse of the guest's"
      grep -Eq "sd: round [0-9]+ to $side \(Bomb Defused\)" "$host_log" || fail "the host's round did not end as a defuse won by $side"
      grep -qF "netplay: objective: the round went to $side: Bomb Defused" "$guest_log" ||
        fail "the guest's round did not end as a defuse won by $side"
    elif [ "$case" = guest_capture ]; then
      # The flag: the guest's soldier stood in it and its side took it on
      # the host; the guest's objectives show the same flag its side's.
      flag=$(sed -nE "s/.*netplay: test: $guest_name stands at flag ([A-Z])\$/\1/p" "$host_log" | head -1)
      [ -n "$flag" ] || fail "the host never put the guest's soldier at a flag"
      # Taken after the soldier was put there (a bot may have held it before).
      awk -v n="$guest_name" -v f="$flag" -v s="$side" 'index($0, "netplay: test: " n " stands at flag " f) { at = 1 }
        at && index($0, "dom: " s " took " f) { ok = 1 } END { exit !ok }' "$host_log" ||
        fail "the guest's side did not take flag $flag on the host once its soldier stood there"
      grep -qF "netplay: objective: flag $flag now $side" "$guest_log" || fail "the guest's objectives never gave flag $flag to $side"
      grep -qF "pad test: until:captured came: the player's side holds flag $flag, where it stands" "$guest_log" ||
        fail "the guest's own view never had its side holding flag $flag where it stood"
    elif [ "$case" = guest_killcam ]; then
      # The guest's first death: its killcam replayed it (its start and end
      # in the guest's log) naming the killer that both kill feeds name.
      # (The guest's feed names its own soldier "You".)
      killer=$(sed -nE "s/.*killcam: (.+) killed (You|$guest_name) with .*/\1/p" "$guest_log" | head -1)
      [ -n "$killer" ] || fail "the guest's killcam never started"
      # Each replay names the killer's weapon.
      line=$(grep -m1 -E "killcam: .+ killed .+ with  \(" "$guest_log") && fail "a killcam of the guest's names no weapon: ${line##* info }"
      grep -Eq "killcam: the replay of $killer's kill of (You|$guest_name) ended" "$guest_log" ||
        fail "the guest's killcam of $killer's kill never ended"
      on_host=$(sed -nE "s/.*netplay: kill: (.+) \[[^]]*\] $guest_name\$/\1/p" "$host_log" | head -1)
      # (The host's log names its own player "You", the guest by the host's name.)
      [ "$on_host" = You ] && on_host=Hollis
      [ "$on_host" = "$killer" ] || fail "the guest's killcam shows $killer, the host's feed has its first death by ${on_host:-nobody}"
      on_guest=$(sed -nE "s/.*netplay: kill: (.+)  \[[^]]*\]  You\$/\1/p" "$guest_log" | head -1)
      [ "$on_guest" = "$killer" ] || fail "the guest's killcam shows $killer, its own feed has its first death by ${on_guest:-nobody}"
    else
      # The hit and the kill: the host counted hits of the guest's, the
      # guest's HUD marked its hit and its kill, and each kill the host
      # counted is in the guest's feed (which names its own soldier "You").
      grep -qE "netgraph: host: .*$guest_name: ping .*  hits [1-9]" "$host_log" || fail "no hit of the guest's reached the host"
      grep -qF "pad test: until:hit came" "$guest_log" || fail "the guest's HUD showed no hit marker"
      host_kills=$(grep -cE "netplay: kill: $guest_name \[[^]]*\] " "$host_log")
      guest_kills=$(grep -E "netplay: kill: You  \[[^]]*\]  " "$guest_log" | grep -cvE "\]  You$")
      [ "$host_kills" -ge 1 ] || fail "the host counted no kill of the guest's"
      [ "$host_kills" = "$guest_kills" ] || fail "the guest's kills differ: $host_kills on the host, $guest_kills in the guest's feed"
      # The score after the guest's first kill, in the guest's next line, is one the host's lines show.
      after=$(awk '/netplay: kill: You  \[/ { k = 1 } k && /nettest: t=[0-9]+s soldier at / { sub(/.*, allies/, "allies"); print; exit }' "$guest_log")
      [ -n "$after" ] || fail "the guest logged no score after its kill"
      grep -qE "nettest: t=[0-9]+s soldier at .*, $after\$" "$host_log" || fail "the host never showed the score the guest had after its kill ($after)"
    fi
    host_score=$(grep -oE "final score: allies [0-9]+ axis [0-9]+" "$host_log" | tail -1)
    guest_score=$(grep -oE "final score: allies [0-9]+ axis [0-9]+" "$guest_log" | tail -1)
    [ -n "$host_score" ] || fail "the host logged no final score"
    [ "$host_score" = "$guest_score" ] || fail "the final scores differ: host \"$host_score\", guest \"$guest_score\""
    no_code "$host_log" "$guest_log" "$dir/opener/out.txt" "$dir/joiner/out.txt" "$dir/relay.txt"
    echo "two programs ($case): ok: $picked (${guest_class})${site:+, the bomb at $site}${flag:+, flag $flag}${killer:+, killed by $killer}${after:+, $after after the kill}"
    exit 0
    ;;
esac

if [ "$case" = four_join ]; then
  both=(TARNWICK_TIMELIMIT=40 TARNWICK_NETLOOK=fire)
  start_program opener Hollis TARNWICK_NETTEST_HOST="$code_file" "${both[@]}"
  wait_line "$dir/opener/tarnwick.log" "nettest: the lobby's code is in " "the lobby's opening" "$opener_pid"
  names=(Brannock Cadell Dunmore Ellery)
  for i in 1 2 3 4; do
    start_program joiner$i "${names[i - 1]}" TARNWICK_NETTEST_JOIN="$code_file" "${both[@]}"
  done
  # Each program ends in the match or out of the lobby with the reason it was
  # shown; none waits on for ever.
  in_match=() out=() out_roles=()
  for role in opener joiner1 joiner2 joiner3 joiner4; do
    eval "pid=\$${role}_pid"
    wait_line "$dir/$role/tarnwick.log" "nettest: (in the match as |out of the lobby: )" "$role in the match or told why" "$pid"
    if grep -qF "nettest: in the match as " "$dir/$role/tarnwick.log"; then
      in_match+=("$role")
    else
      reason=$(sed -nE 's/.*nettest: out of the lobby: (.*)$/\1/p' "$dir/$role/tarnwick.log" | head -1)
      [ -n "$reason" ] || fail "$role left the lobby without a reason"
      [ "$role" != opener ] || fail "the lobby's opener left it: $reason"
      # Giving up is for a host that is gone; this one is there to answer.
      [ "$reason" != "The host didn't answer. Try joining again." ] || fail "$role had no answer from the host"
      out+=("$role: $reason")
      out_roles+=("$role")
    fi
  done
  [ "${#in_match[@]}" -ge 2 ] || fail "only ${in_match[*]} got into the match"
  host=
  for role in "${in_match[@]}"; do
    grep -qF "nettest: in the match as its host" "$dir/$role/tarnwick.log" || continue
    [ -z "$host" ] || fail "both $host and $role host the match"
    host=$role
  done
  [ -n "$host" ] || fail "nobody hosts the match"
  eval "host_pid=\$${host}_pid"
  for role in "${in_match[@]}"; do
    [ "$role" = "$host" ] && continue
    eval "pid=\$${role}_pid"
    finish "$role"
  done
  finish "$host"
  for role in "${out_roles[@]}"; do finish "$role"; done
  # The host's match took in every guest that played it: those of its start
  # and those it took into the running match.
  host_log=$dir/$host/tarnwick.log
  friends=$(sed -nE 's/.*netplay: hosting ([0-9]+) friends.*/\1/p' "$host_log" | head -1)
  late=$(grep -cE "matchmaking: .* joins the match in place of " "$host_log")
  guests=$(( ${#in_match[@]} - 1 ))
  [ "$(( ${friends:-0} + late ))" = "$guests" ] ||
    fail "the host's match knows $((${friends:-0} + late)) guests (${friends:-0} at the start, $late later); $guests played it"
  files=("$dir/relay.txt")
  for role in $roles; do files+=("$dir/$role/tarnwick.log" "$dir/$role/out.txt"); done
  no_code "${files[@]}"
  echo "two programs ($case): ok: in the match: ${in_match[*]}${out:+; told why: ${out[*]}}"
  exit 0
fi

# Both take every switch of a role: the relay's host election at the start
# may make the joining program the match's host.
both=(TARNWICK_TIMELIMIT=40 TARNWICK_NETLOOK=fire)
joiner_relay=()
case $case in
  guest_leaves) both+=(TARNWICK_NETTEST_LEAVE=guest:12) ;;
  host_leaves) both+=(TARNWICK_NETTEST_LEAVE=host:12) ;;
  netsim) both+=(TARNWICK_NETSIM="60, 10, 20") ;;
  # The match lasts until the late joiner has played in it (end_match).
  late_join) both+=(TARNWICK_TIMELIMIT=1200 TARNWICK_NETTEST_END="$end_file") ;;
  broken_host) both+=(TARNWICK_NETTEST_BROKEN=1) ;;
  lossy_link)
    # The joiner's way to the relay: seeded, delayed from the first datagram,
    # losing once the programs have met (the handshake's own deadlines are
    # not what is tried here).
    [ -n "$lossy" ] || fail "lossy_link needs the lossy link program"
    : >"$dir/link.txt"
    "$lossy" --to "127.0.0.1:$port" --loss 0.2 --delay-ms 300 --seed 93 --loss-from-signal 1 >"$dir/link.txt" 2>&1 &
    link_pid=$!
    wait_line "$dir/link.txt" "lossy link: listening on port [0-9]+" "the lossy link's start" "$link_pid"
    link_port=$(sed -nE 's/.*listening on port ([0-9]+).*/\1/p' "$dir/link.txt" | head -1)
    joiner_relay=(TARNWICK_RELAY=127.0.0.1:$link_port)
    ;;
  link_drop)
    # The joiner's way to the relay: a clean link that drops everything for
    # 12 s when told (under the transport's idle time-out of 15 s), 30 ms
    # long each way so that the relay's election keeps the opener, nearer,
    # as the host.
    [ -n "$lossy" ] || fail "link_drop needs the lossy link program"
    : >"$dir/link.txt"
    "$lossy" --to "127.0.0.1:$port" --delay-ms 30 --drop-from-signal 12 >"$dir/link.txt" 2>&1 &
    link_pid=$!
    wait_line "$dir/link.txt" "lossy link: listening on port [0-9]+" "the lossy link's start" "$link_pid"
    link_port=$(sed -nE 's/.*listening on port ([0-9]+).*/\1/p' "$dir/link.txt" | head -1)
    joiner_relay=(TARNWICK_RELAY=127.0.0.1:$link_port)
    ;;
esac
start_program opener Hollis TARNWICK_NETTEST_HOST="$code_file" "${both[@]}"
start_program joiner Brannock TARNWICK_NETTEST_JOIN="$code_file" "${both[@]}" "${joiner_relay[@]}"
wait_line "$dir/opener/tarnwick.log" "nettest: the lobby's code is in " "the lobby's opening" "$opener_pid"
wait_line "$dir/joiner/tarnwick.log" "online: joined a lobby as player [0-9]+" "the join" "$joiner_pid"
wait_line "$dir/opener/tarnwick.log" "nettest: in the match as " "the opener's match" "$opener_pid"
wait_line "$dir/joiner/tarnwick.log" "nettest: in the match as " "the joiner's match" "$joiner_pid"
# Who hosts the match, as the election left it: host and guest from here on.
if grep -qF "nettest: in the match as its host" "$dir/opener/tarnwick.log"; then
  host=opener guest=joiner host_name=Hollis guest_name=Brannock
else
  host=joiner guest=opener host_name=Brannock guest_name=Hollis
fi
grep -qF "nettest: in the match as a guest" "$dir/$guest/tarnwick.log" || fail "both programs host the match"
if [ "$case" = lossy_link ] || [ "$case" = link_drop ]; then
  # The bad link is the guest's: the relay's election keeps the host on its good one.
  [ "$guest" = joiner ] || fail "the program behind the lossy link hosts the match"
fi
if [ "$case" = lossy_link ]; then
  kill -USR1 "$link_pid"
  wait_line "$dir/link.txt" "lossy link: losing " "the lossy link's losses" "$link_pid"
fi
eval "host_pid=\$${host}_pid guest_pid=\$${guest}_pid"
host_log=$dir/$host/tarnwick.log
guest_log=$dir/$guest/tarnwick.log

case $case in
  guest_killed)
    wait_line "$guest_log" "nettest: t=8s " "eight seconds of the guest's match" "$guest_pid"
    kill -9 "$guest_pid"
    killed_at=$(sed -nE 's/.*nettest: t=([0-9]+)s .*/\1/p' "$host_log" | tail -1)
    # No soldier stands for the silent guest while the relay waits out its time-out.
    wait_line "$host_log" "netplay: $guest_name sent nothing for [0-9]+ s; out of the match until they do" \
      "the host taking the silent guest's soldier out" "$host_pid"
    out_at=$(sed -nE 's/.*nettest: t=([0-9]+)s .*/\1/p' "$host_log" | tail -1)
    [ $((out_at - killed_at)) -le 6 ] ||
      fail "the host took the silent guest's soldier out after $((out_at - killed_at)) s (from t=${killed_at}s to t=${out_at}s)"
    wait_line "$host_log" "netplay: $guest_name left; a bot takes their place" "the host noticing the guest gone" "$host_pid"
    noticed_at=$(sed -nE 's/.*nettest: t=([0-9]+)s .*/\1/p' "$host_log" | tail -1)
    # The relay's idle time-out is 15 s; a second of lines either side.
    [ $((noticed_at - killed_at)) -le 17 ] ||
      fail "the host noticed the lost guest after $((noticed_at - killed_at)) s (from t=${killed_at}s to t=${noticed_at}s)"
    finish "$host"
    grep -qF "nettest: back in the menus; final score" "$host_log" || fail "the host did not finish its match"
    ;;
  guest_rejoins)
    # The side the host's match put the guest on at its start.
    side=$(sed -nE "s/.*netplay: $guest_name joined the match on (Allies|Axis).*/\\1/p" "$host_log" | head -1)
    [ -n "$side" ] || fail "the host never put the guest on a side"
    wait_line "$guest_log" "nettest: t=8s " "eight seconds of the guest's match" "$guest_pid"
    kill -9 "$guest_pid"
    wait "$guest_pid" 2>/dev/null
    # The same player again, from a program started anew on the same
    # per-user folder (where the pass back into its place is kept), joining
    # by the code.
    start_program rejoined "$guest_name" TARNWICK_NETTEST_JOIN="$code_file" "${both[@]}" XDG_DATA_HOME="$dir/$guest/xdg"
    wait_line "$dir/rejoined/tarnwick.log" "nettest: in the match as a guest" "the restarted guest's match" "$rejoined_pid"
    wait_line "$host_log" "netplay: $guest_name is back on a new connection \(their old one was player [0-9]+\); they play on $side" \
      "the host giving the restarted guest its old place on $side" "$host_pid"
    wait_line "$host_log" "netplay: $guest_name's old connection \(player [0-9]+\) is silent; let go" \
      "the host letting the guest's old connection go" "$host_pid"
    finish rejoined
    finish "$host"
    grep -qF "netplay: $guest_name left; a bot takes their place" "$host_log" &&
      fail "a bot took the place of the guest's old connection beside the guest"
    grep -qF "nettest: back in the menus; final score" "$host_log" || fail "the host did not finish its match"
    host_score=$(grep -oE "final score: allies [0-9]+ axis [0-9]+" "$host_log" | tail -1)
    guest_score=$(grep -oE "final score: allies [0-9]+ axis [0-9]+" "$dir/rejoined/tarnwick.log" | tail -1)
    [ "$host_score" = "$guest_score" ] || fail "the final scores differ: host \"$host_score\", restarted guest \"$guest_score\""
    ;;
  late_join)
    # A third player joins the running match by its code: it gets in, its
    # snapshots can be used, and its soldier is in play on the host only
    # once it is in its match.
    wait_line "$guest_log" "nettest: t=8s " "eight seconds of the guest's match" "$guest_pid"
    start_program late Cadell TARNWICK_NETTEST_JOIN="$code_file" "${both[@]}"
    late_log=$dir/late/tarnwick.log
    wait_line "$late_log" "nettest: in the match as a guest" "the late joiner in the match" "$late_pid"
    wait_line "$host_log" "netplay: Cadell joined the match on (Allies|Axis)" "the host seating the late joiner" "$host_pid"
    # Three seconds of its match (its clock counts from the match's start).
    rt_until "$late_pid" "[ \$(grep -c 'nettest: t=[0-9]*s soldier at' \"$late_log\") -ge 4 ]" ||
      fail "three seconds of the late joiner's match: not seen"
    end_match "$host_pid"
    finish late
    finish "$guest"
    finish "$host"
    for line in "netplay: a snapshot from the host can't be used" "netplay: nothing from the host" \
      "netplay: the host's snapshots can't be used"; do
      grep -qF "$line" "$late_log" && fail "the late joiner's match broke: $(grep -F "$line" "$late_log" | head -1)"
    done
    grep -qF "nettest: back in the menus; final score" "$late_log" || fail "the late joiner did not play the match to its end"
    ;;
  broken_host)
    wait_line "$guest_log" "netplay: the host's snapshots can't be used \(no world state\) for 5 s; back to the menus" \
      "the guest leaving the broken host" "$guest_pid"
    # The home screen the guest lands on says why.
    wait_line "$guest_log" "ui: The host's game is sending match data this game can't read\. Left the match\." \
      "the home screen's message" "$guest_pid"
    finish "$guest"
    finish "$host"
    grep -qF "netplay: nothing from the host" "$guest_log" && fail "the guest took the broken host for a silent one"
    ;;
  link_drop)
    wait_line "$guest_log" "nettest: t=8s " "eight seconds of the guest's match" "$guest_pid"
    kill -USR2 "$link_pid"
    wait_line "$dir/link.txt" "lossy link: dropping everything for 12 s" "the link's drop" "$link_pid"
    wait_line "$guest_log" "netplay: no snapshot from the host for " "the guest telling of the silence" "$guest_pid"
    wait_line "$dir/link.txt" "lossy link: passing again" "the link's return" "$link_pid"
    back_at=$SECONDS
    # The silence ends: the notice goes, or says what the drop cost.
    after="netplay: (the host's snapshots come as they should again|poor connection to the host)"
    told=$(grep -cE "$after" "$guest_log")
    rt_until "$guest_pid" "[ \$(grep -cE \"$after\" \"$guest_log\") -gt $told ]" ||
      fail "the host's snapshots again: not seen"
    # The transport probes a silent link at a steady pace: the stream comes
    # back within a second or so of the link, not after backed-off probes.
    [ $((SECONDS - back_at)) -le 3 ] || fail "the snapshots came back $((SECONDS - back_at)) s after the link"
    finish "$guest"
    finish "$host"
    for line in "netplay: nothing from the host" "netplay: the host left" "following them from there"; do
      grep -qF "$line" "$guest_log" && fail "the guest's match broke over the dropped link: $(grep -F "$line" "$guest_log" | head -1)"
    done
    grep -qF "netplay: $guest_name left; a bot takes their place" "$host_log" && fail "the host let the guest go"
    host_score=$(grep -oE "final score: allies [0-9]+ axis [0-9]+" "$host_log" | tail -1)
    guest_score=$(grep -oE "final score: allies [0-9]+ axis [0-9]+" "$guest_log" | tail -1)
    [ -n "$host_score" ] || fail "the host logged no final score"
    [ "$host_score" = "$guest_score" ] || fail "the final scores differ: host \"$host_score\", guest \"$guest_score\""
    ;;
  relay_restart)
    wait_line "$guest_log" "nettest: t=8s " "eight seconds of the guest's match" "$guest_pid"
    kill -TERM "$relay_pid"
    wait "$relay_pid"
    relay_pid=
    wait_line "$host_log" "online: The relay shut down\." "the host's report" "$host_pid"
    wait_line "$guest_log" "online: The relay shut down\." "the guest's report" "$guest_pid"
    start_relay "$port"
    finish "$guest"
    finish "$host"
    grep -qF "netplay: the host left; back to the menus" "$guest_log" || fail "the guest's match did not end"
    for log in "$host_log" "$guest_log"; do
      grep -qF "nettest: back in the menus" "$log" || fail "a program did not go back to the menus ($log)"
    done
    ;;
  host_leaves)
    wait_line "$host_log" "nettest: leaving the match" "the host's leave" "$host_pid"
    finish "$host"
    wait_line "$guest_log" "online: The host is gone, and the lobby with it\." "the guest's report" "$guest_pid"
    wait_line "$guest_log" "netplay: the host left; back to the menus" "the guest's leave" "$guest_pid"
    # The home screen the guest lands on says why.
    wait_line "$guest_log" "ui: The host is gone, and the lobby with it\." "the home screen's message" "$guest_pid"
    finish "$guest"
    grep -qF "nettest: back in the menus" "$guest_log" || fail "the guest did not go back to the menus"
    ;;
  guest_leaves)
    wait_line "$guest_log" "nettest: leaving the match" "the guest's leave" "$guest_pid"
    left_at=$(sed -nE 's/.*nettest: t=([0-9]+)s .*/\1/p' "$host_log" | tail -1)
    # The guest stays in the menus: the host is told by the relay at once,
    # not when the guest's program quits.
    wait_line "$host_log" "netplay: $guest_name left; a bot takes their place" "the host seeing the guest go" "$host_pid"
    noticed_at=$(sed -nE 's/.*nettest: t=([0-9]+)s .*/\1/p' "$host_log" | tail -1)
    [ $((noticed_at - left_at)) -le 5 ] ||
      fail "the host replaced the guest $((noticed_at - left_at)) s after it left (from t=${left_at}s to t=${noticed_at}s)"
    wait_line "$guest_log" "nettest: out of the lobby after leaving the match" "the guest out of the lobby" "$guest_pid"
    finish "$guest"
    finish "$host"
    left=$(sed -nE 's/.*nettest: t=([0-9]+)s .*/\1/p' "$host_log" | tail -1)
    [ "${left:-0}" -ge 30 ] || fail "the host's match did not go on after the guest left (last line at t=${left:-none}s)"
    grep -qF "nettest: back in the menus" "$host_log" || fail "the host did not finish its match"
    ;;
  match | netsim | lossy_link)
    finish "$guest"
    finish "$host"
    ;;
  *) fail "no such case: $case" ;;
esac

# Every case: the lobby's code never reached a log or an output.
no_code "$host_log" "$guest_log" "$dir/opener/out.txt" "$dir/joiner/out.txt" "$dir/relay.txt"
grep -qF "netplay: hosting 1 friends" "$host_log" || fail "the host did not host the guest"
grep -Eq "netplay: joining the host's match as player [0-9]+" "$guest_log" || fail "the guest did not join the match"

if [ "$case" = match ] || [ "$case" = netsim ] || [ "$case" = lossy_link ]; then
  # Snapshots in and inputs out for the whole match: every net graph line of
  # the guest shows snapshots arriving and more commands sent than the last,
  # and every line of the host shows the guest's commands arriving.
  # (The first line, at the match's first frame, comes before any snapshot.)
  # The graph logs a line every 5 s of the guest's own clock, the clock its
  # "t=" lines count the match in (a loaded guest's clock can cover less of
  # the host's 40 s).
  lines=$(grep -cE "netgraph: ping [0-9]" "$guest_log")
  guest_t=$(sed -nE 's/.*nettest: t=([0-9]+)s soldier at .*/\1/p' "$guest_log" | tail -1)
  want=$(( ${guest_t:-0} / 5 ))
  [ "$want" -ge 2 ] || want=2
  [ "$lines" -ge "$want" ] || fail "the guest's net graph logged $lines lines in ${guest_t:-0} s of its match"
  # Snapshots stop when the host goes back to its lobby, which a loaded
  # guest may learn seconds later: its lines from then on are not looked at
  # for snapshots (the logs' times are of one clock, and compare as text).
  host_left=$(grep -F "match: over, back to the lobby" "$host_log" | head -1 | cut -d' ' -f1)
  # Over the lossy link snapshots thin out and a line's last second may
  # have caught none; two lines in a row without any are a stop.
  thin=0
  [ "$case" = lossy_link ] && thin=1
  grep -E "netgraph: ping [0-9]" "$guest_log" | awk -v host_left="$host_left" -v thin="$thin" '
    { snap = $0; sub(/.* snap /, "", snap); sub(/\/s.*/, "", snap)
      cmds = $0; sub(/.* cmds /, "", cmds); sub(/ .*/, "", cmds)
      if (snap + 0 <= 0 && (host_left == "" || $1 < host_left)) {
        if (!thin || none) { print "no snapshots in: " $0; bad = 1 }
        none = 1
      } else none = 0
      if (NR > 1 && cmds + 0 <= last) { print "no inputs sent: " $0; bad = 1 }
      last = cmds + 0 }
    END { exit bad }' || fail "the guest's net graph shows a stop"
  grep -E "netgraph: host: " "$host_log" | awk -v name="$guest_name" '
    index($0, name ": ") { seen = 1; rate = $0; sub(".*" name ": ping [^ ]+( ms)?  cmds ", "", rate); sub(/\/s.*/, "", rate)
      if (rate + 0 <= 0) { print "no inputs in: " $0; bad = 1 } }
    END { exit bad || !seen }' || fail "the host's net graph shows the guest's inputs stopping"
  # The guest's soldier moved in the match.
  places=$(sed -nE 's/.*nettest: t=[0-9]+s soldier at (\([^)]*\)).*/\1/p' "$guest_log" | sort -u | wc -l)
  [ "$places" -ge 3 ] || fail "the guest's soldier stood still ($places places)"
  places=$(sed -nE "s/.*nettest: t=[0-9]+s friend $guest_name \\(friend[^)]*\\) ([^ ]+) .*/\\1/p" "$host_log" | sort -u | wc -l)
  # The host's lines can begin after the guest has walked to its spot (a host
  # whose match settles later): one place on the host then counts when it is
  # away from where the guest's soldier started.
  if [ "$places" -lt 2 ]; then
    start=$(sed -nE 's/.*nettest: t=0s soldier at \(([^,]+), [^,]+, ([^)]+)\).*/\1 \2/p' "$guest_log" | head -1)
    seen=$(sed -nE "s/.*nettest: t=[0-9]+s friend $guest_name \\(friend[^)]*\\) ([^,]+),[^,]+,([^ ]+) .*/\\1 \\2/p" "$host_log" | head -1)
    echo "$start $seen" | awk 'NF == 4 && ($1 - $3) ^ 2 + ($2 - $4) ^ 2 > 1 { ok = 1 } END { exit !ok }' ||
      fail "the guest's soldier stood still on the host ($places places, from ${start:-?} seen at ${seen:-?})"
  fi
  # Prediction and interpolation at work on the guest.
  grep -Eq "netgraph: ping [0-9]+ ms .* interp [1-9][0-9]* ms" "$guest_log" || fail "the guest interpolated nothing"
  # The same final score on both sides.
  host_score=$(grep -oE "final score: allies [0-9]+ axis [0-9]+" "$host_log" | tail -1)
  guest_score=$(grep -oE "final score: allies [0-9]+ axis [0-9]+" "$guest_log" | tail -1)
  [ -n "$host_score" ] || fail "the host logged no final score"
  [ "$host_score" = "$guest_score" ] || fail "the final scores differ: host \"$host_score\", guest \"$guest_score\""
  grep -qF "netplay: the match is over: " "$guest_log" || fail "the guest never heard the match end"
fi
if [ "$case" = match ] || [ "$case" = netsim ] || [ "$case" = lossy_link ]; then
  # The guest's soldier on the host carries the guest's class: the guns of
  # the last class the guest built for itself are those the host last gave
  # its soldier, and the host never had to give up waiting for it.
  guest_class=$(sed -nE 's/.* class [^:]*: \[(.*)\] perks .*/\1/p' "$guest_log" | tail -1 |
    sed -E 's/ camo [0-9]+ extra [^,]*//g')
  host_class=$(sed -nE "s/.*netplay: a friend's class: (.*)\$/\1/p" "$host_log" | tail -1)
  [ -n "$guest_class" ] || fail "the guest built no class for its soldier"
  [ "$guest_class" = "$host_class" ] ||
    fail "the guest's soldier carries \"$guest_class\" on the guest and \"${host_class:-the provisional class}\" on the host"
  # (Over the lossy link the class may come after the wait; it is built then.)
  [ "$case" != lossy_link ] && grep -qF "netplay: no class from $guest_name" "$host_log" &&
    fail "the host gave up waiting for the guest's class"
  # In play with it: the host's soldier of the guest holds the class's first gun.
  first_gun=${guest_class%%,*}
  first_gun=${first_gun%%:*}
  grep -qE "nettest: t=[0-9]+s friend $guest_name \(friend\) .* ${first_gun}_mp clip" "$host_log" ||
    fail "the host's soldier of the guest never played with its class's $first_gun"
fi
if [ "$case" = match ]; then
  # The guest's shots reach the host, and its kills are the same on both
  # sides: each one the host counted is in the guest's feed. (The guest's
  # feed names its own soldier "You", and the host's by the host's name.)
  # How many it kills is not the program's to promise: the host tests a
  # guest's shot against poses at most 15 ticks back, and on a loaded
  # machine the guest sees the match further back than that (its own frames
  # and its interpolation), so it may miss every moving target.
  shots=$(sed -nE "s/.*netgraph: host: .*$guest_name: ping .*  shots ([0-9]+)  hits .*/\1/p" "$host_log" | tail -1)
  [ "${shots:-0}" -gt 0 ] || fail "no shot of the guest reached the host"
  host_kills=$(grep -cE "netplay: kill: $guest_name \[[^]]*\] " "$host_log")
  guest_kills=$(grep -E "netplay: kill: You  \[[^]]*\]  " "$guest_log" | grep -cvE "\]  You$")
  [ "$host_kills" = "$guest_kills" ] ||
    fail "the guest's kills differ: $host_kills on the host, $guest_kills in the guest's feed"
fi
if [ "$case" = lossy_link ]; then
  # The guest was told its connection was poor, and the link did lose datagrams.
  grep -qE "netplay: poor connection to the host|netplay: no snapshot from the host for " "$guest_log" ||
    fail "the guest was never told its connection was bad"
  grep -Eq "lossy link: passed [0-9]+, lost [1-9][0-9]*" "$dir/link.txt" || fail "the lossy link lost nothing"
  # Its snapshots kept coming to the match's end: snapshots in the guest's last lines before the host left.
  grep -qF "netplay: the host left; back to the menus" "$guest_log" && fail "the guest lost its host over the bad link"
fi
if [ "$case" = netsim ]; then
  grep -qF "online: simulating a connection: 60 ms late, 10% lost, 20 ms jitter" "$guest_log" ||
    fail "the guest did not simulate the connection"
  grep -Eq "netgraph: ping [0-9]+ ms  loss [1-9][0-9]*\.[0-9]%" "$guest_log" || fail "the guest's net graph shows no loss"
  # The host's side: every input packet repeats the four inputs before it, so
  # a tenth of them lost costs it none; the delay shows in the round trip.
  grep -Eq "netgraph: host: .*$guest_name: ping [1-9][0-9]{2,} ms" "$host_log" || fail "the host's net graph shows no delay"
fi
echo "two programs ($case): ok"
