#!/usr/bin/env bash
# scripts/reach.py on a small program of its own: a function main calls, one
# reached through a vtable, one through a function pointer in a table, one
# only a harness calls, one nothing calls; the settled list's reasons and the
# marks are shown.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/game/harness" "$tree/game/feature"
cat >"$tree/game/feature/feature.cpp" <<'CPP'
namespace feature {
int used(int x) { return x + 1; }
int only_harness(int x) { return x * 3; }
int never(int x) { return x * 5; }
int settled(int x) { return x * 7; }
struct Base { virtual ~Base() = default; virtual int run(int x) const = 0; };
struct Impl : Base { int run(int x) const override { return x - 2; } };
int by_table(int x) { return x * 11; }
extern int (*const table[])(int) = {by_table};
Base* make() { return new Impl; }
}
CPP
cat >"$tree/game/harness/harness.cpp" <<'CPP'
namespace feature { int only_harness(int x); }
namespace harness { int drive(int x) { return feature::only_harness(x); } }
CPP
cat >"$tree/game/main.cpp" <<'CPP'
namespace feature { int used(int); struct Base { virtual ~Base() = default; virtual int run(int) const = 0; };
                    Base* make(); extern int (*const table[])(int); }
namespace harness { int drive(int); }
int main(int argc, char**) {
  feature::Base* b = feature::make();
  int r = feature::used(argc) + b->run(argc) + feature::table[0](argc);
  if (argc > 5) r += harness::drive(argc);
  delete b;
  return r & 1;
}
CPP
(cd "$tree" && g++ -std=c++20 -O1 -g -fPIE -pie -fno-inline game/main.cpp game/feature/feature.cpp \
  game/harness/harness.cpp -o prog)
printf 'feature::settled\tkept for a reason\n' >"$tree/settled.txt"
printf 'never\nfeature::used\n' >"$tree/marks.txt"
out=$(python3 "$root/scripts/reach.py" "$tree/prog" --root "$tree" --reasons "$tree/settled.txt" --mark "$tree/marks.txt")
fail() { echo "reach test: $1"; echo "$out"; exit 1; }
section() { awk -v s="== $1" '$0 == s {on = 1; next} /^== / {on = 0} on' <<<"$out"; }
unreached=$(section unreached) harness_only=$(section harness_only)
grep -q 'feature::never(int)' <<<"$unreached" || fail "the function nothing calls is not listed"
grep -q '^\* feature::never(int)' <<<"$unreached" || fail "the marked name is not marked"
grep -q 'feature::settled' <<<"$unreached" && fail "a settled function is listed as open"
grep -q 'feature::used\|Impl::run\|by_table\|feature::make' <<<"$unreached" && fail "a reached function is listed"
grep -q 'feature::only_harness(int)' <<<"$harness_only" || fail "the harness's callee is not listed as reached only through it"
grep -q 'harness::drive' <<<"$harness_only" && fail "the harness itself is listed"
grep -Eq 'never reached: [0-9]+, of them [0-9]+ written functions open \(1 marked\), [0-9]+ template instances or compiler clones, 1 settled' <<<"$out" ||
  fail "the figures do not count the marked and the settled"
echo "reach test: ok"
