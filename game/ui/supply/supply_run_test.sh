#!/usr/bin/env bash
# The classic supply-drop screens on the sample install in a virtual
# display: the UI screenshot driver opens the supply-drop screen and a class
# slot's variant list in the classic style, with the drop counts, the
# three boxes and the variant details drawn over them; no menu is missing
# and both pictures show a painted screen.
set -u
. "${BASH_SOURCE[0]%/*}/../../../scripts/run-test-common.sh"
check=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
rt_need_display
rt_begin "$@"
HARNAK_PATH=$install TARNWICK_PROFILEDIR=$dir/profile TARNWICK_UISHOT=$dir/shots \
  TARNWICK_UIMENUS="supply_drops@ui_menustyle=classic,supply_variants@ui_supply_slot=202" \
  timeout 120 "$with_display" timeout 60 ./tarnwick >out.txt 2>&1
rc=$?
rt_show_output=1 rt_log_lines=all
grep -Eq "ui: [0-9]+ menus, " tarnwick.log || fail "the menus were not loaded from the sample install"
grep -Eq "ui: no menu supply_(drops|variants)" tarnwick.log && fail "a supply menu was missing"
drops=$(ls shots/*_supply_drops_*.png 2>/dev/null | head -n 1)
variants=$(ls shots/*_supply_variants_*.png 2>/dev/null | head -n 1)
for shot in "$drops" "$variants"; do
  [ -n "$shot" ] && [ -f "$shot" ] || fail "a supply screen was not photographed (exit status $rc)"
  read -r width height colours <<<"$("$check" "$shot")"
  [ "${colours:-0}" -ge 50 ] || fail "the screenshot $shot is blank or uniform (${width:-?}x${height:-?}, ${colours:-0} colours)"
done
cmp -s "$drops" "$variants" && fail "the variant list looks like the supply-drop screen"
echo "supply run: ok (exit status $rc)"
