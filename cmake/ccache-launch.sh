#!/usr/bin/env bash
# The compiler launcher of cmake/ccache.cmake: ccache-launch.sh CCACHE COMPILER ARGS...
#
# Most compiles go to the cache as they are. A precompiled header's compile
# (its output ends in .gch or .pch) is also keyed by the bytes of every file it
# reads: the compiler's preprocessor lists them, and a file of their digests
# (no paths, so clones and build folders share it) is handed to the cache as
# an extra file to hash. The cache's own key for it, the preprocessed text,
# stays as it is when only a comment changes, while the precompiled header
# keeps a checksum of each header's bytes; one made from a header's former
# bytes makes the compiler include that header a second time
# ("redefinition").
#
# The old precompiled header is removed first: the cache would otherwise take
# it for one the compile reads and key the new one by it. Clang's gets no
# file times, which differ in every clone and which it would check when used.
ccache=$1
shift
case " $* " in
  *".gch "* | *".pch "*) ;;
  *) exec "$ccache" "$@" ;;
esac

out="" src="" skip_next=0
deps_cmd=()
held_wrappers=()
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  a=${args[i]}
  case $a in
    -o) out=${args[i + 1]}; i=$((i + 1)); continue ;;
    -MF | -MT | -MQ) i=$((i + 1)); continue ;;
    -MD | -MMD) continue ;;
    -c) src=${args[i + 1]}; deps_cmd+=("$src"); i=$((i + 1)); continue ;;
    -include) held_wrappers+=("${args[i + 1]}") ;;
    -Xclang)
      case ${args[i + 1]} in
        -emit-pch) i=$((i + 1)); continue ;;
        -include) held_wrappers+=("${args[i + 3]:-}") ;;
      esac ;;
  esac
  deps_cmd+=("$a")
done
case $out in
  *.gch | *.pch) ;;
  *) exec "$ccache" "$@" ;;
esac
extra=()
[[ $out == *.pch ]] && extra=(-Xclang -fno-pch-timestamp)

rm -f -- "$out"
deps=$out.deps key=$out.key
if ! "${deps_cmd[@]}" -M -MF "$deps" >/dev/null 2>&1; then
  # The compile shows the fault itself; nothing of it is kept.
  CCACHE_DISABLE=1 exec "$ccache" "$@" "${extra[@]}"
fi
# The files read, without the rule's target, the source and CMake's wrappers
# (which hold only the full paths of the headers, listed themselves).
files=()
for f in $(sed -e 's/^[^:]*://' -e 's/\\$//' "$deps"); do
  keep=1
  for w in "$src" "${held_wrappers[@]}"; do
    [[ $f == "$w" ]] && keep=0
  done
  [[ $keep == 1 ]] && files+=("$f")
done
md5sum -- "${files[@]}" | cut -d' ' -f1 >"$key"
CCACHE_EXTRAFILES=$key exec "$ccache" "$@" "${extra[@]}"
