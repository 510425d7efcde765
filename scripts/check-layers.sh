#!/usr/bin/env bash
# Checks that the game keeps to its layers (game/layers.txt): a file may use
# its own layer and the layers before it, never a later one. Refused:
# - an include of a later layer's header;
# - a declaration in a later layer's namespace (a function, type or variable
#   declared by hand so that a call reaches up without an include). A
#   namespace belongs to the folder of its name; game/namespaces.txt lists the
#   folders that also open other namespaces and the folders whose names differ
#   from their namespace's;
# - a file that opens only namespaces its folder does not name (a records
#   folder, <folder>/records, names its folder's).
# Also: layers.txt lists every top-level folder of game/ once and nothing
# deeper (a folder and all it holds sit in one layer). Test sources are left
# out (each goes to the test program of the highest layer it includes), and
# so are the headers only tests include (*_test_support.hpp). The libraries
# below the game include nothing of game/ or tools/, and the game includes no
# tools/ header outside its tests. No include cycle among the game's
# folders holds more than three folders. And no system orders against another
# folder's function (below). And a game header that is not a
# record header reaches at most 150 product translation units (the fan-in
# budget, below, says what a record header is). And the structural figures
# of game/figures.txt only fall (scripts/figures.py, at the end).
# Usage: scripts/check-layers.sh [TREE]   (default: this checkout)
set -euo pipefail
scripts="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$scripts/layer-table.sh"
root=${1:-"$(cd "$(dirname "$0")/.." && pwd)"}
cd "$root"
table=game/layers.txt
owners=game/namespaces.txt
[ -f "$table" ] || { echo "check-layers: no $table in $root" >&2; exit 2; }
[ -f "$owners" ] || { echo "check-layers: no $owners in $root" >&2; exit 2; }

lower=(base engine drelk tosvik ulkor peskar lsc multiplayer net reel nimbra testing)
status=0

# The table's own shape: every top-level folder once, no subfolder but the
# records folders (<folder>/records, at or before its folder's layer), and
# every records folder listed.
listed=$(grep -v -E '^[[:space:]]*(#|$)' "$table" | awk '{for (i = 2; i <= NF; i++) print $i}')
for entry in $listed; do
  case $entry in
    */records) ;;
    */*) echo "check-layers: $table lists $entry: a layer holds whole top-level folders and their records folders (<folder>/records)"; status=1 ;;
  esac
done
placing=$(awk -v table="$table" "$layer_table_awk"'
  BEGIN {
    read_layer_table(table, 0)
    for (f in unit) {
      if (f !~ /\//) continue
      feature = f; sub(/\/records$/, "", feature)
      if (!(feature in unit)) printf "check-layers: %s lists %s, whose folder %s is in no layer\n", table, f, feature
      else if (unit[f] > unit[feature]) printf "check-layers: %s lists %s in the layer %s, after its folder'"'"'s layer %s\n", table, f, name[unit[f]], name[unit[feature]]
    }
  }')
if [ -n "$placing" ]; then echo "$placing"; status=1; fi
for dir in game/*/records/; do
  [ -d "$dir" ] || continue
  dir=${dir#game/}; dir=${dir%/}
  if ! grep -qx "$dir" <<<"$listed"; then
    echo "check-layers: game/$dir is a records folder in no layer of $table"; status=1
  fi
done
# A records folder holds record headers only: no product source (the fan-in
# budget below refuses a header in it that is no record header).
if out=$(layer_library_sources | grep -E '^game/[^/]+/records/' | grep -v -E '\.(hpp|h)$'); then
  sed 's/^/check-layers: a records folder holds headers only: /' <<<"$out"
  status=1
fi
if dups=$(sort <<<"$listed" | uniq -d) && [ -n "$dups" ]; then
  sed "s/^/check-layers: $table lists twice: /" <<<"$dups"; status=1
fi
for dir in game/*/; do
  dir=${dir#game/}; dir=${dir%/}
  if ! grep -qx "$dir" <<<"$listed"; then
    echo "check-layers: game/$dir is in no layer of $table"; status=1
  fi
done

# Lines "file:line:text" of includes and of every named namespace opening,
# at the start of a line or indented, written with its whole name
# ("namespace ui::hud {" for "namespace hud {" inside "namespace ui {");
# comments and string literals (raw ones too) are skipped. The table decides.
namespace_openings_awk='
  FNR == 1 { depth = 0; incomment = 0; raw = "" }
  {
    line = $0
    # the rest of a raw string or a block comment begun above
    if (raw != "") {
      at = index(line, raw)
      if (!at) next
      line = substr(line, at + length(raw)); raw = ""
    }
    if (incomment) {
      at = index(line, "*/")
      if (!at) next
      line = substr(line, at + 2); incomment = 0
    }
    out = ""
    while (line != "") {
      if (!match(line, /\/\/|\/\*|R"[^ ()\\]*\(|"|\047/)) { out = out line; break }
      out = out substr(line, 1, RSTART - 1)
      tok = substr(line, RSTART, RLENGTH)
      line = substr(line, RSTART + RLENGTH)
      if (tok == "//") break
      if (tok == "/*") {
        at = index(line, "*/")
        if (!at) { incomment = 1; break }
        line = substr(line, at + 2); out = out " "
      } else if (tok ~ /^R/) {
        close_raw = ")" substr(tok, 3, length(tok) - 3) "\""
        at = index(line, close_raw)
        if (!at) { raw = close_raw; break }
        line = substr(line, at + length(close_raw)); out = out "\"\""
      } else {
        # a plain string or character literal (a digit separator is neither)
        if (tok == "\047" && out ~ /[0-9A-Fa-f]$/) { out = out tok; continue }
        q = tok
        while (line != "") {
          c = substr(line, 1, 1); line = substr(line, 2)
          if (c == "\\") { line = substr(line, 2); continue }
          if (c == q) break
        }
        out = out q q
      }
    }
    while (match(out, /namespace[ \t]+[A-Za-z_][A-Za-z0-9_:]*[ \t]*\{|namespace[ \t]*\{|extern[ \t]*""[ \t]*\{|[{}]/)) {
      tok = substr(out, RSTART, RLENGTH)
      out = substr(out, RSTART + RLENGTH)
      if (tok == "}") { if (depth > 0) depth--; continue }
      # each open brace: its kind ("o" another block, "n" a named namespace,
      # "a" an anonymous one, "t" an extern block) and the namespace inside it
      outer = depth ? inner[depth] : ""
      closed = 0
      for (i = 1; i <= depth; i++) if (kind[i] == "o") closed = 1
      depth++
      if (tok == "{" || closed) { kind[depth] = "o"; inner[depth] = ""; continue }
      if (tok ~ /^extern/) { kind[depth] = "t"; inner[depth] = outer; continue }
      name = tok; sub(/^namespace[ \t]*/, "", name); sub(/[ \t]*\{$/, "", name)
      if (name == "") { kind[depth] = "a"; inner[depth] = outer; continue }
      full = (outer == "" ? name : outer "::" name)
      kind[depth] = "n"; inner[depth] = full
      printf "%s:%d:namespace %s {\n", FILENAME, FNR, full
    }
  }
'
found=$( (layer_library_sources | xargs grep -n -E '^#include "game/' || true
          layer_library_sources | xargs awk "$namespace_openings_awk") | sort -t: -k1,1 -k2,2n)
report=$(awk -v table="$table" -v owners="$owners" -v lower_spaces="std eng ${lower[*]}" "$layer_table_awk"'
  BEGIN {
    n = read_layer_table(table, 0)
    last = n - 1
    bad = 0
    # the namespaces of the libraries below the game, and the standard
    # library: a file forward-declares in them beside its own
    k = split(lower_spaces, f, " ")
    for (i = 1; i <= k; i++) below[f[i]] = 1
    # namespaces.txt: "folder: namespace ..." (the folder opens these too)
    # and "= folder namespace ..." (these namespaces belong to the folder).
    # Each line ends in its reason after a "#".
    while ((getline line < owners) > 0) {
      sub(/^[ \t]+/, "", line)
      if (line == "" || line ~ /^#/) continue
      why = line; reasoned = sub(/^[^#]*#[ \t]*/, "", why) && why ~ /[^ \t]/
      sub(/[ \t]*#.*$/, "", line)
      k = split(line, f, /[ \t]+/)
      if (!reasoned) {
        printf "check-layers: %s: the line \"%s\" gives no reason\n", owners, line
        bad++
      }
      if (f[1] == "=") {
        for (i = 3; i <= k; i++) home[f[i]] = f[2]
        for (i = 3; i <= k; i++) also[f[2], f[i]] = 1
      } else {
        folder = f[1]; sub(/:$/, "", folder)
        for (i = 2; i <= k; i++) also[folder, f[i]] = 1
      }
    }
  }
  function layer_of(path,   u) {
    if (path !~ /\//) return last
    u = unit_of(path)
    return u < 0 ? last : u
  }
  # The folder a namespace belongs to: the longest of its prefixes named in
  # namespaces.txt, else the folder of its first name.
  function home_of(ns,   p, first) {
    p = ns
    while (1) {
      if (p in home) return home[p]
      if (p !~ /::/) break
      sub(/::[^:]*$/, "", p)
    }
    first = ns; sub(/::.*$/, "", first)
    return first
  }
  # Whether namespaces.txt lets the folder (a path below game/; a line for a
  # folder covers its subfolders) open the namespace (or one it nests in).
  function opened_by(folder, ns,   p, d) {
    d = folder
    while (1) {
      p = ns
      while (1) {
        if ((d, p) in also) return 1
        if (p !~ /::/) break
        sub(/::[^:]*$/, "", p)
      }
      if (d !~ /\//) return 0
      sub(/\/[^\/]*$/, "", d)
    }
  }
  {
    file = $0; sub(/:.*$/, "", file)
    rest = substr($0, length(file) + 2)
    lineno = rest; sub(/:.*$/, "", lineno)
    text = substr(rest, length(lineno) + 2)
    path = substr(file, 6)
    from = layer_of(path)
    if (text ~ /^#include/) {
      inc = text; sub(/^[^"]*"/, "", inc); sub(/".*$/, "", inc)
      to = layer_of(substr(inc, 6))
      if (to > from) {
        printf "check-layers: %s:%s (layer %s) includes %s (layer %s)\n", file, lineno, name[from], inc, name[to]
        bad++
      }
    } else {
      ns = text; sub(/^namespace +/, "", ns); sub(/ *\{.*$/, "", ns)
      folder = path; sub(/\/.*$/, "", folder)
      # the namespace the folder of the file names: game/ui/hud/ is ui::hud,
      # and a records folder names that of its feature: game/fx/records/ is fx
      dir = path; if (!sub(/\/[^\/]*$/, "", dir)) dir = ""
      if (dir != "") {
        if (!(file in dir_of)) { dir_of[file] = dir; files[++nfiles] = file }
        want = dir
        if ((folder "/records") in unit && (dir == folder "/records" || index(dir, folder "/records/") == 1)) want = folder
        gsub(/\//, "::", want)
        want_of[file] = want
        if (ns == want || substr(ns, 1, length(want) + 2) == want "::") own[file] = 1
        else {
          first = ns; sub(/::.*$/, "", first)
          if (!(first in below)) foreign[file] = foreign[file] " " ns
        }
      }
      owner = home_of(ns)
      # a records folder declares in the namespace of its own feature
      if (!(owner in unit) || owner == folder || opened_by(folder, ns)) next
      to = unit[owner]
      if (to > from) {
        printf "check-layers: %s:%s (layer %s) declares in namespace %s (game/%s, layer %s)\n", file, lineno, name[from], ns, owner, name[to]
        bad++
      }
    }
  }
  END {
    # A file that opens only namespaces its folder does not name (no line of
    # namespaces.txt excuses it: its names belong where its namespace says).
    for (i = 1; i <= nfiles; i++) {
      file = files[i]
      if ((file in own) || !(file in foreign)) continue
      want = want_of[file]
      printf "check-layers: %s opens only namespaces its folder does not name (%s, not %s)\n", file, substr(foreign[file], 2), want
      bad++
    }
    print "BAD " bad
  }
' <<<"$found")
upward=$(sed -n 's/^BAD //p' <<<"$report")
grep -v '^BAD ' <<<"$report" || true
[ "$upward" = 0 ] || status=1

# Include cycles among the game's folders: no folder may reach itself through
# the includes of more than max_cycle folders (tests left out, as above).
max_cycle=3
cycles=$(awk -v limit="$max_cycle" '
  # the folder of a file: its top-level folder, or the records folder holding it
  function folder_node(path,   top) {
    top = path; sub(/\/.*$/, "", top)
    if (index(path, top "/records/") == 1) return top "/records"
    return top
  }
  {
    file = $0; sub(/:.*$/, "", file)
    text = $0; sub(/^[^:]*:[^:]*:/, "", text)
    if (text !~ /^#include/) next
    from = folder_node(substr(file, 6))
    to = text; sub(/^[^"]*"game\//, "", to); sub(/".*$/, "", to); to = folder_node(to)
    if (from == to || (from, to) in edge) next
    edge[from, to] = 1
    next_of[from] = next_of[from] " " to
    node[from] = 1; node[to] = 1
  }
  END {
    for (a in node) {
      delete seen
      seen[a] = 1; queue[0] = a; head = 0; tail = 1
      while (head < tail) {
        x = queue[head++]
        k = split(next_of[x], nb, " ")
        for (i = 1; i <= k; i++) if (!(nb[i] in seen)) { seen[nb[i]] = 1; queue[tail++] = nb[i] }
      }
      for (b in seen) reach[a, b] = 1
    }
    largest = 1
    in_cycles = 0
    for (a in node) {
      if (a in placed) continue
      k = 0
      for (b in node) if ((a, b) in reach && (b, a) in reach) { member[++k] = b; placed[b] = 1 }
      if (k > largest) largest = k
      if (k < 2) continue
      in_cycles += k
      for (i = 2; i <= k; i++) for (j = i; j > 1 && member[j - 1] > member[j]; j--) { t = member[j]; member[j] = member[j - 1]; member[j - 1] = t }
      list = member[1]
      for (i = 2; i <= k; i++) list = list " " member[i]
      print "CYCLE " list
      if (k <= limit) continue
      printf "check-layers: an include cycle of %d folders (at most %d): %s\n", k, limit, list
    }
    print "LARGEST " largest
    print "INCYCLES " in_cycles
  }
' <<<"$found")
largest_cycle=$(sed -n 's/^LARGEST //p' <<<"$cycles")
folders_in_cycles=$(sed -n 's/^INCYCLES //p' <<<"$cycles")
cycle_list=$(sed -n 's/^CYCLE //p' <<<"$cycles" | sort | paste -sd ';' | sed 's/;/; /g')
if grep -q -v -E '^(LARGEST|INCYCLES|CYCLE) ' <<<"$cycles"; then
  grep -v -E '^(LARGEST|INCYCLES|CYCLE) ' <<<"$cycles"
  status=1
fi

# The fan-in budget: a game header that is not a record header may reach at
# most max_fan_in product translation units (the game's library sources, tests
# left out, as above), counted through the #include lines alone, so the check
# needs no build. A header counts as a record header (components, resources,
# messages, small pure functions: what other folders read) when
# - it declares no plugin (nothing in it derives from eng::Plugin),
# - it includes no engine header but the core's, and not engine/core/app.hpp
#   (what a plugin and its system statements need),
# - it includes no heavy library's header (Vulkan, Bullet, nlohmann-json, Asio,
#   SDL, OpenAL, ngtcp2, oneTBB, FreeType, HarfBuzz, spdlog),
# - it includes no reader library's header (drelk/, tosvik/, ulkor/, peskar/:
#   the file formats' readers pull their whole model into every reader),
# - it runs to at most max_record_lines lines (a longer header is an
#   interface of its own, not a small record),
# - and every game header it includes is a record header.
# A records folder (<folder>/records) holds record headers only.
# A record header may be read widely; any other header that reaches more units
# is reported with the reason it is not a record header and its widest include
# chain: the includes, from a header only translation units include down to
# it, each through the includer that reaches the most units. Cutting one of
# them (or moving what the readers need into a light records header) brings
# the figure down.
max_fan_in=150
max_record_lines=150
fan_in=$( (layer_library_sources | xargs grep -n -E '^[ \t]*#[ \t]*include[ \t]*[<"]' || true
           layer_library_sources | xargs grep -n -E ':[ \t]*(public[ \t]+)?eng::Plugin\b' | sed 's/$/ PLUGIN/' || true
           layer_library_sources | grep -v '\.cpp$' | xargs grep -c '' | sed 's/:\([0-9]*\)$/:\1: LINES/' || true) |
  awk -v limit="$max_fan_in" -v max_lines="$max_record_lines" '
  {
    file = $0; sub(/:.*$/, "", file)
    rest = substr($0, length(file) + 2)
    lineno = rest; sub(/:.*$/, "", lineno)
    text = substr(rest, length(lineno) + 2)
    seen_file[file] = 1
    if (text ~ / PLUGIN$/) {
      why[file] = sprintf("it declares a plugin (%s:%s)", file, lineno)
      next
    }
    if (text ~ / LINES$/) {
      if (lineno + 0 > max_lines && !(file in why)) why[file] = sprintf("it runs to %d lines (more than %d)", lineno, max_lines)
      next
    }
    inc = text; sub(/^[ \t]*#[ \t]*include[ \t]*[<"]/, "", inc); sub(/[">].*$/, "", inc)
    if (inc ~ /^game\//) {
      if (!((file, inc) in edge)) { edge[file, inc] = 1; kids[file] = kids[file] " " inc; parents[inc] = parents[inc] " " file }
      next
    }
    if (file ~ /\.cpp$/) next
    heavy = inc ~ /^(vulkan\/|btBullet|BulletCollision\/|BulletDynamics\/|LinearMath\/|nlohmann\/|asio|SDL2?\/|AL\/|ngtcp2\/|tbb\/|oneapi\/|ft2build|freetype\/|hb\.h|hb-|harfbuzz\/|spdlog\/)/
    engine = inc ~ /^engine\// && (inc !~ /^engine\/core\// || inc == "engine/core/app.hpp")
    reader = inc ~ /^(drelk|tosvik|ulkor|peskar)\//
    if ((heavy || engine || reader) && !(file in why)) why[file] = sprintf("it includes %s (%s:%s)", inc, file, lineno)
  }
  END {
    # what is not a record header: its own reason, else a game header it
    # includes that is none
    do {
      changed = 0
      for (f in seen_file) {
        if (f ~ /\.cpp$/ || (f in why)) continue
        k = split(kids[f], ks, " ")
        for (i = 1; i <= k; i++) if (ks[i] in why) { why[f] = sprintf("it includes %s, which is not a record header", ks[i]); changed = 1; break }
      }
    } while (changed)
    # every product translation unit counts once for each game header it reaches
    for (t in seen_file) {
      if (t !~ /\.cpp$/) continue
      delete reached
      n = split(kids[t], stack, " ")
      while (n > 0) {
        h = stack[n--]
        if (h in reached) continue
        reached[h] = 1
        fan[h]++
        k = split(kids[h], ks, " ")
        for (i = 1; i <= k; i++) if (!(ks[i] in reached)) stack[++n] = ks[i]
      }
    }
    # a records folder holds record headers only
    for (f in seen_file) {
      if (f ~ /^game\/[^\/]+\/records\// && f !~ /\.cpp$/ && (f in why))
        printf "check-layers: %s is in a records folder but is no record header: %s\n", f, why[f]
    }
    widest = 0; widest_name = "none"
    for (h in fan) {
      if (!(h in why) || !(h in seen_file)) continue
      if (fan[h] > widest || (fan[h] == widest && h < widest_name)) { widest = fan[h]; widest_name = h }
      if (fan[h] <= limit) continue
      # the widest include chain down to h
      chain = h; at = h
      delete on_chain; on_chain[h] = 1
      while (1) {
        best = ""
        k = split(parents[at], ps, " ")
        for (i = 1; i <= k; i++) {
          p = ps[i]
          if (p ~ /\.cpp$/ || (p in on_chain)) continue
          if (best == "" || fan[p] > fan[best] || (fan[p] == fan[best] && p < best)) best = p
        }
        if (best == "") break
        chain = sprintf("%s (%d units) -> %s", best, fan[best], chain)
        on_chain[best] = 1; at = best
      }
      printf "check-layers: %s reaches %d product translation units (at most %d for a header that is not a record header; %s); cut an include of its widest chain, %s, or move what its readers need into a light records header\n", h, fan[h], limit, why[h], chain
    }
    print "WIDEST " widest " " widest_name
  }')
widest_fan_in=$(sed -n 's/^WIDEST \([0-9]*\) .*/\1/p' <<<"$fan_in")
widest_header=$(sed -n 's/^WIDEST [0-9]* //p' <<<"$fan_in")
if grep -q -v '^WIDEST ' <<<"$fan_in"; then
  grep -v '^WIDEST ' <<<"$fan_in" | sort
  status=1
fi

for dir in "${lower[@]}"; do
  [ -d "$dir" ] || continue
  if out=$(grep -rn --include='*.cpp' --include='*.hpp' --include='*.h' -E '^#include "(game|tools)/' "$dir"); then
    sed 's/^/check-layers: a library below the game includes the game or a tool: /' <<<"$out"
    status=1
  fi
done
if out=$( (grep -rn --include='*.cpp' --include='*.hpp' '^#include "tools/' game || true) | grep -v -E '(_test\.cpp|_test_support\.hpp):' ); then
  if [ -n "$out" ]; then
    sed 's/^/check-layers: the game includes a tool: /' <<<"$out"
    status=1
  fi
fi

# Orders between features: a system orders against a step of the frame's
# spine (state::Step), its own folder's systems, or a set another folder
# publishes for that purpose (an order_set.hpp or other *_set.hpp), never
# against another folder's function, so that an order between two features is
# stated where both can see it, and names no more than it needs. A name's
# first part is its folder unless the file's own folder has a sub-folder or
# opens a nested namespace of that name (named from inside the file's own), or
# namespaces.txt gives that namespace to the file's folder.
order_edges=$( (layer_library_sources | grep -v '^game/state/' |
  xargs grep -n -o -P '\.(before|after)\(\s*(::)?[a-z_0-9]+(::[a-z_0-9]+)*::[a-z_][a-z_0-9]*\s*\)' || true) )
while IFS= read -r hit; do
  [ -n "$hit" ] || continue
  file=${hit%%:*}; rest=${hit#*:}; line=${rest%%:*}; text=${rest#*:}
  name=$(sed -E 's/^\.(before|after)\(\s*(::)?//; s/\s*\)$//' <<<"$text")
  first=${name%%::*}; own=$(cut -d/ -f2 <<<"$file")
  case $first in eng|std|nimbra|reel|net|lsc|base|drelk|tosvik|ulkor|peskar|multiplayer) continue ;; esac
  [ "$first" = "$own" ] && continue
  [ -n "$(find "game/$own" -mindepth 1 -type d -name "$first" -print -quit)" ] && continue
  grep -rqs -E "namespace ${own}::${first}( |::|\$)" "game/$own" && continue
  grep -q -E "^$own:.*(^|[: ])${first}(::[a-z_:]*)?( |  #|\$)" "$owners" && continue
  echo "check-layers: $file:$line orders against another folder's function ($name): order against a spine step (state::Step), a set that folder publishes (its order_set.hpp), or your own folder's systems"
  status=1
done <<<"$order_edges"

# One door per folder: a folder's systems are added by its own plugin, so an
# add_systems statement names only functions whose door is the file's. A
# function's folder is the deepest folder whose path spells a prefix of its
# namespace (game/ui/hud/ is ui::hud; namespaces.txt's "= folder" lines give
# namespaces to folders by name); its door is the nearest of that folder and
# the folders above it that has a plugin (a Plugin::build of its own), and
# the file's door is found alike. A qualified name is looked up from the
# file's namespace outwards, as the compiler does.
namespace_list=$(sed -E 's/^[^:]*:[0-9]+:namespace ([^ ]*) \{$/\1/; t; d' <<<"$found" | sort -u)
door=$( (layer_library_sources | grep -E '\.cpp$' | xargs awk '
  FNR == 1 { inst = 0 }
  {
    line = $0
    sub(/\/\/.*$/, "", line)
    if (!inst) {
      at = index(line, "add_systems(")
      if (!at) next
      inst = 1; start = FNR; buf = substr(line, at + 12); depth = 1; txt = ""
    } else buf = line
    for (i = 1; i <= length(buf); i++) {
      c = substr(buf, i, 1)
      if (c == "(") depth++
      else if (c == ")" && --depth == 0) { txt = txt substr(buf, 1, i - 1); inst = 0; break }
    }
    if (inst) { txt = txt buf " "; next }
    # the systems: what follows the schedule, the first argument
    d = 0
    for (i = 1; i <= length(txt); i++) {
      c = substr(txt, i, 1)
      if (c == "(" || c == "{" || c == "<") d++
      else if (c == ")" || c == "}" || c == ">") d--
      else if (c == "," && d == 0) break
    }
    systems = substr(txt, i + 1)
    while (match(systems, /(::)?[A-Za-z_][A-Za-z_0-9]*(::[A-Za-z_][A-Za-z_0-9]*)+/)) {
      printf "%s:%d:%s\n", FILENAME, start, substr(systems, RSTART, RLENGTH)
      systems = substr(systems, RSTART + RLENGTH)
    }
  }' || true) | awk -v owners="$owners" -v spaces="$namespace_list" -v dirs="$(find game -mindepth 1 -type d | sed 's|^game/||' | sort)" \
    -v doors="$(layer_library_sources | grep -E '\.cpp$' | xargs grep -l -E '^void [A-Za-z_:]*Plugin::build\(' | sed 's|^game/||; s|/[^/]*$||' | sort -u)" '
  BEGIN {
    k = split(doors, f, "\n"); for (i = 1; i <= k; i++) has_door[f[i]] = 1
    k = split(spaces, f, "\n"); for (i = 1; i <= k; i++) opened[f[i]] = 1
    k = split(dirs, f, "\n"); for (i = 1; i <= k; i++) { d = f[i]; gsub(/\//, "::", d); dir_ns[d] = f[i]; opened[d] = 1 }
    while ((getline line < owners) > 0) {
      sub(/^[ \t]+/, "", line); sub(/[ \t]*#.*$/, "", line)
      if (line == "") continue
      k = split(line, f, /[ \t]+/)
      if (f[1] == "=") for (i = 3; i <= k; i++) home[f[i]] = f[2]
    }
  }
  function owner_of(ns,   p) {
    p = ns
    while (1) {
      if (p in home) return home[p]
      if (p in dir_ns) return dir_ns[p]
      if (p !~ /::/) return ""
      sub(/::[^:]*$/, "", p)
    }
  }
  function door_of(folder) {
    while (folder != "" && !(folder in has_door)) {
      if (folder !~ /\//) return folder
      sub(/\/[^\/]*$/, "", folder)
    }
    return folder
  }
  {
    file = $0; sub(/:.*$/, "", file)
    rest = substr($0, length(file) + 2)
    lineno = rest; sub(/:.*$/, "", lineno)
    name = substr(rest, length(lineno) + 2)
    dir = substr(file, 6); sub(/\/[^\/]*$/, "", dir)
    own = dir; gsub(/\//, "::", own)
    # a type (a system item built in place) is no function
    last = name; sub(/^.*::/, "", last)
    if (last ~ /^[A-Z]/) next
    ns = name; sub(/::[^:]*$/, "", ns)
    if (ns ~ /^::/) resolved = substr(ns, 3)
    else {
      # from the file s namespace outwards
      scope = own; resolved = ""
      while (scope != "") {
        if ((scope "::" ns) in opened) { resolved = scope "::" ns; break }
        if (scope !~ /::/) scope = ""; else sub(/::[^:]*$/, "", scope)
      }
      if (resolved == "") resolved = ns
    }
    owner = owner_of(resolved)
    if (owner != "" && door_of(owner) == door_of(dir)) next
    printf "check-layers: %s:%s adds %s, a system of %s, from the plugin of game/%s: add it in the plugin of game/%s\n", file, lineno, name, (owner == "" ? "namespace " resolved : "game/" owner), door_of(dir), (owner == "" ? "its own folder" : door_of(owner))
  }')
if [ -n "$door" ]; then
  echo "$door"
  status=1
fi

# The structural figures only fall: each measured figure equals the line of
# game/figures.txt, and one that fell asks for its line to be lowered.
if ! python3 "$scripts/figures.py" --tree "$PWD" "folders_in_cycles=$folders_in_cycles" \
    "largest_cycle=$largest_cycle" "widest_header=$widest_fan_in,$widest_header" \
    --hint "folders_in_cycles=the cycles: ${cycle_list:-none}" --hint "largest_cycle=the cycles: ${cycle_list:-none}"; then
  status=1
fi

if [ $status -eq 0 ]; then
  echo "check-layers: every include and declaration keeps to the layers of $table; the largest include cycle among folders holds $largest_cycle; the widest header that is not a record header reaches $widest_fan_in product translation units (at most $max_fan_in)"
else
  echo "check-layers: the game breaks its layers, its namespaces, its fan-in budget or its figures ($upward upward includes or declarations, files outside their folder's namespace, unreasoned lines)"
fi
exit $status
