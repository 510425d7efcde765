#!/usr/bin/env python3
# The seconds from a program log's first "map ready in" line to its first
# "settle: match shown after" line, by the lines' own time stamps:
#   bench/log_span.py LOG WORD
# prints "WORD <seconds> s (<the settle line's text>)", or that the match
# was never shown. Used by settle_hold.sh and headless_start.sh.
import datetime
import sys

lines = open(sys.argv[1], errors="replace").read().splitlines()
word = sys.argv[2]


def at(line):
    return datetime.datetime.fromisoformat(line.split()[0].rstrip("Z"))


ready = [l for l in lines if "map ready in" in l]
shown = [l for l in lines if "settle: match shown after" in l]
if ready and shown:
    print("%s %.3f s (%s)" % (word, (at(shown[0]) - at(ready[0])).total_seconds(), shown[0].split("settle: ")[1]))
else:
    print("no %s: the match was never shown" % word)
