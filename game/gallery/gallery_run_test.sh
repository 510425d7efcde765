#!/usr/bin/env bash
# The character gallery over the sample install in a virtual display: the
# drill yard's two soldiers (the common zone's character scripts; its dog is
# left out) on one photographed page, a zone that is not installed skipped
# with a warning, the index written, and the program closing by itself.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
check=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
rt_need_display
rt_begin "$@"
rt_show_output=1

HARNAK_PATH=$install TARNWICK_GALLERY=photos TARNWICK_GALLERY_ZONES=mp_drillyard,frostreach \
  "$with_display" "$rt_follow" ./tarnwick >out.txt 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "the gallery did not end by itself (exit status $rc)"
grep -q "gallery: mp_drillyard: 2 new characters" out.txt || fail "the drill yard's characters were not found"
grep -q "gallery: frostreach: " out.txt || fail "the missing zone gave no warning"
grep -q "gallery: 1 pages in photos" out.txt || fail "the closing line is missing"
[ -f photos/00_mp_drillyard.png ] || fail "the page was not photographed"
read -r width height colours <<<"$("$check" photos/00_mp_drillyard.png)"
[ "${width:-0}" -gt 0 ] && [ "${colours:-0}" -ge 20 ] ||
  fail "the page's photograph is blank (${width:-?}x${height:-?}, ${colours:-0} colours)"
expected='page 00 (mp_drillyard):
  mp_usmc_assault: body_mp_usmc_assault head_mp_usmc_headwrap | also []
  mp_arab_assault: body_mp_arab_assault head_mp_arab_headwrap | also []'
[ "$(cat photos/index.txt)" = "$expected" ] || fail "the index is not as expected: $(cat photos/index.txt 2>/dev/null)"
echo "gallery run: ${width}x${height}, ${colours} colours"
