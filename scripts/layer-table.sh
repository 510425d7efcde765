# Sourced by the scripts that read game/layers.txt, so that they read it
# alike.
#
# layer_table_awk: awk text defining read_layer_table(table, trim), which
# reads the table (a layer a line: its name, then its folders; blank lines
# and "#" lines skipped) into name[i], the name of layer i, and unit[folder],
# the layer of a folder (a top-level folder of game/, or a records folder
# <folder>/records), and returns the count of layers. With trim set, a
# folder's trailing slashes are dropped. unit_of(path) is the layer of a file.
layer_table_awk='
  function read_layer_table(table, trim,   line, k, f, i, u, count) {
    count = 0
    while ((getline line < table) > 0) {
      sub(/^[ \t]+/, "", line)
      if (line == "" || line ~ /^#/) continue
      k = split(line, f, /[ \t]+/)
      name[count] = f[1]
      for (i = 2; i <= k; i++) if (f[i] != "") { u = f[i]; if (trim) sub(/\/+$/, "", u); unit[u] = count }
      count++
    }
    close(table)
    return count
  }
  # The layer of a path below game/ (no "game/" in front): that of the
  # longest listed folder holding it (a records folder <folder>/records
  # before its folder), -1 when none does.
  function unit_of(path,   d) {
    d = path
    if (!sub(/\/[^\/]*$/, "", d)) return -1
    while (1) {
      if (d in unit) return unit[d]
      if (!sub(/\/[^\/]*$/, "", d)) return -1
    }
  }
'

# The game's library sources below the current folder's game/, sorted: test,
# fuzz and bench sources and the headers only tests include
# (*_test_support.hpp) are left out, as the libraries leave them out.
layer_library_sources() {
  find game -type f \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' \) |
    grep -v -E '(_(test|fuzz|bench)\.cpp|_test_support\.hpp)$' | sort
}
