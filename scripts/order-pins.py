#!/usr/bin/env python3
"""Proposes rows for game/startup/order_pins.cpp from the flip list.

  TARNWICK_FLIPS=/tmp/flips build/bin/game_startup_test \\
      --gtest_filter=AppOrder.BreakingTiesByPlaceFlipsNoConflictingPair
  scripts/order-pins.py /tmp/flips

For each conflicting pair the place tie-break runs the other way round, the
widest groups (top folder, then the file's folder, then the file, then the
one statement) whose systems all ran in that order in every start, within
the pair's phase (in any phase when one has none), are pinned; one pair of
groups covers every pair it orders, and one row lists every second group
of a first one (fold it into the table's row for that first group where
there is one). Pairs of one statement (the items of one
add_systems list) have no group: chain the list. Repeat until the test
passes: new rows move other ties.
"""
import collections
import glob
import os
import re
import sys

PHASES = {'-': 'kAnyPhase', '0': 'Phase::Input', '1': 'Phase::Simulate', '2': 'Phase::React', '3': 'Phase::Present'}
STATES = {'0': 'Frontend', '1': 'Loading', '2': 'InGame'}


def schedule(s):
    m = re.match(r'(OnEnter|OnExit)\(\d+:(\d),\d\)', s)
    if m:
        return f'eng::{m.group(1)}(GameState::{STATES[m.group(2)]})'
    m = re.match(r'OnTransition\(\d+:(\d),(\d)\)', s)
    if m:
        return f'eng::OnTransition(GameState::{STATES[m.group(1)]}, GameState::{STATES[m.group(2)]})'
    return 'eng::' + s


# The systems each statement adds ("file:line" -> names, in order of
# addition): a statement's group names its file and its first system.
STATEMENTS = collections.defaultdict(list)


def groups(place):
    file = place.rsplit(':', 1)[0]
    parts = file.split('/')
    out = ['/'.join(parts[:2]) + '/']
    if len(parts) > 3:
        out.append('/'.join(parts[:-1]) + '/')
    return out + [file, f'{file}({STATEMENTS[place][0]})']


def in_group(place, group):
    if group.endswith(')') and '(' in group:
        file, name = group[:-1].split('(', 1)
        return place.rsplit(':', 1)[0] == file and name in STATEMENTS[place]
    return place.startswith(group) and (group.endswith('/') or place[len(group):].startswith(':'))


def main(folder):
    orders = collections.defaultdict(list)  # schedule -> [(start, position, phase, place)]
    for path in glob.glob(folder + '/*.added.txt'):
        start = os.path.basename(path).split('.')[0]
        for line in open(path):
            p = line.rstrip('\n').split('\t')
            if len(p) >= 5:
                orders[p[0]].append((start, int(p[1]), p[2], p[3]))
                name = p[4].rsplit(' (', 1)[0]
                if name not in STATEMENTS[p[3]]:
                    STATEMENTS[p[3]].append(name)
    flips = []
    for path in glob.glob(folder + '/*.flips.txt'):
        for line in open(path):
            p = line.strip().split('\t')
            if len(p) >= 9:
                flips.append((p[0], p[2], p[3], p[5], p[6], p[8]))

    def consistent(sched, phase, first, second):
        by_start = collections.defaultdict(lambda: ([], []))
        for start, pos, ph, place in orders[sched]:
            if phase != '-' and ph != phase:
                continue
            if in_group(place, first):
                by_start[start][0].append(pos)
            if in_group(place, second):
                by_start[start][1].append(pos)
        return all(not a or not b or max(a) < min(b) for a, b in by_start.values())

    pins = collections.OrderedDict()
    for sched, phase_a, place_a, phase_b, place_b, what in flips:
        phase = phase_a if phase_a == phase_b else '-'
        what = what.replace('one writes ', '').replace('both write ', '')
        done = [k for k in pins if k[0] == sched and k[1] in ('-', phase) and in_group(place_a, k[2])
                and in_group(place_b, k[3])]
        if done:
            pins[done[0]].add(what)
            continue
        ga, gb = groups(place_a), groups(place_b)
        for i, j in sorted(((i, j) for i in range(len(ga)) for j in range(len(gb))), key=lambda c: (sum(c), max(c))):
            if in_group(place_b, ga[i]) or in_group(place_a, gb[j]):
                continue
            if consistent(sched, phase, ga[i], gb[j]):
                pins.setdefault((sched, phase, ga[i], gb[j]), set()).add(what)
                break
        else:
            print(f'// no group: {sched} {place_a} before {place_b} (chain their list)', file=sys.stderr)
    # One row a first group: its second groups in the order found, and the
    # state all of them touch.
    rows = collections.OrderedDict()
    for (sched, phase, first, second), what in pins.items():
        seconds, types = rows.setdefault((sched, phase, first), ([], set()))
        seconds.append(second)
        types.update(t.strip() for w in what for t in w.split(','))
    for (sched, phase, first), (seconds, types) in rows.items():
        then = ', '.join(f'"{s}"' for s in seconds)
        on = ', '.join(sorted(types))
        print(f'    {{{schedule(sched)}, {PHASES[phase]}, {{"{first}"}}, {{{then}}}, "{on}"}},')


if __name__ == '__main__':
    main(sys.argv[1])
