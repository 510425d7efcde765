#!/usr/bin/env bash
# The per-user read check itself: on a copy of the sources it passes with the
# tree; it fails, naming the file and line, once the favourites reader reads
# its file whole with a plain read, and once the layouts open theirs as a
# stream; a read marked as of no per-user file passes.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scripts"
cp "$here/scripts/check-user-files.sh" "$work/scripts/"
(cd "$here" && find base engine drelk tosvik ulkor peskar lsc multiplayer net reel nimbra game tools -name '*.[ch]pp' -print0 |
  tar cf - --null -T -) | (cd "$work" && tar xf -)
bash "$work/scripts/check-user-files.sh" "$work" >/dev/null ||
  { echo "check-user-files-test: the copy of the tree does not pass"; exit 1; }

expect_refused() {  # FILE WHAT
  local out
  if out=$(bash "$work/scripts/check-user-files.sh" "$work"); then
    echo "check-user-files-test: $2 in $1 passed"; exit 1
  fi
  if ! grep -q "^check-user-files: $1:[0-9]* reads a file outside base::read_user_file" <<<"$out"; then
    echo "check-user-files-test: the report does not name $1:"; echo "$out"; exit 1
  fi
  echo "check-user-files-test: $2 is refused"
}

cp "$work/net/browser.cpp" "$work/browser.cpp.orig"
printf '\nstd::string read_whole(const std::filesystem::path& file) { return *base::read_text_file(file); }\n' >> "$work/net/browser.cpp"
expect_refused net/browser.cpp "a plain read of the favourites"
cp "$work/browser.cpp.orig" "$work/net/browser.cpp"

printf '\nvoid peek(const std::filesystem::path& p) { std::ifstream in(p); }\n' >> "$work/game/layout/layout_text.cpp"
expect_refused game/layout/layout_text.cpp "a stream on a layout"
printf '\n// not a per-user file: a test of the check\nvoid peek2(const std::filesystem::path& p) { std::ifstream in(p); }\n' > "$work/marked.txt"
# Marked, the same read passes.
sed -i '$d' "$work/game/layout/layout_text.cpp"
cat "$work/marked.txt" >> "$work/game/layout/layout_text.cpp"
bash "$work/scripts/check-user-files.sh" "$work" >/dev/null ||
  { echo "check-user-files-test: a marked read was refused"; exit 1; }
echo "check-user-files-test: a read marked as of no per-user file passes"
