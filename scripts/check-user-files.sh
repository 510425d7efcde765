#!/usr/bin/env bash
# Every per-user file is read through the one bounded reader
# (base::read_user_file / base::read_user_text, base/user_files.hpp), which
# refuses pipes, devices and files past the size limit without waiting on
# them. This check fails when a source that names a per-user path reads a
# file any other way: a plain whole-file read (base::read_file,
# read_text_file, read_file_if_present), a stream or a C file opened for
# reading. A source names a per-user path when it asks for the per-user
# folder (user_data_dir, LOCALAPPDATA, TARNWICK_PROFILEDIR) or calls one of
# the per-user path helpers below.
#
# A read of a file that is not a per-user one, in such a source, carries the
# words "not a per-user file" in a comment on its line or the line before,
# with what the file is.
#
# Usage: scripts/check-user-files.sh [ROOT]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

# Helpers that give per-user paths, beside the folder itself.
helpers=(
  default_favourites_file  # favorites.txt
  bake_cache_dir           # the per-user bake cache, named by bake_dir.txt
  light_bin_path           # light.bin in the bake cache
  map_layout_dir           # the map layouts
  look_user_dir            # the map looks
  relay_cert_path          # relay.der
  tuning_path              # tuning.txt
  stats_data_dir           # the stats and profiles folder
)
names='user_data_dir\(|"LOCALAPPDATA"|TARNWICK_PROFILEDIR'
for h in "${helpers[@]}"; do names+="|(^|[^A-Za-z0-9_])$h\\("; done
reads='(^|[^A-Za-z0-9_])(read_file|read_text_file|read_file_if_present|read_text_file_if_present)\(|ifstream|fopen\([^)]*"r|[^A-Za-z0-9_]open\([^)]*O_RDONLY'

mapfile -t sources < <(find base engine drelk tosvik ulkor peskar lsc multiplayer net reel nimbra game tools \
    -name '*.[ch]pp' 2>/dev/null | sort |
  grep -v -E '(_test|_fuzz|_bench)\.cpp$|_test_support\.hpp$' |
  grep -v -x -E 'base/user_files\.cpp|base/fs\.cpp|base/fs\.hpp|base/user_files\.hpp')
status=0
for f in "${sources[@]}"; do
  grep -q -E "$names" "$f" || continue
  while IFS=: read -r line text; do
    prev=$(sed -n "$((line > 1 ? line - 1 : 1))p" "$f")
    if grep -q "not a per-user file" <<<"$text$prev"; then continue; fi
    echo "check-user-files: $f:$line reads a file outside base::read_user_file: $(sed 's/^ *//' <<<"$text")"
    status=1
  done < <(grep -n -E "$reads" "$f" | grep -v -E '^[0-9]+: *//' || true)
done
if [ "$status" = 0 ]; then echo "check-user-files: every per-user read goes through base::read_user_file"; fi
exit "$status"
