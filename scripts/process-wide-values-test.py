#!/usr/bin/env python3
"""The process-wide values script on small sources: each snippet is one file
of a scratch game/ tree, and the script must report the line marked `@`
(with the kind it gives) or, where no line is marked, nothing in that file.
And its verdict: it fails while a value sits in a file no layer's
process_wide.hpp names, and passes once the files are named."""
import pathlib
import subprocess
import sys
import tempfile

script = pathlib.Path(__file__).resolve().parent / "process-wide-values.py"

# (name, expected kind or None, source); `@` marks the line to be reported.
CASES = [
    ("namespace_atomic", "atomic", """
namespace a {
@std::atomic<int> hits{0};
}
"""),
    ("anonymous_namespace_global", "global", """
namespace a {
namespace {
@std::mutex g_lock;
}
}
"""),
    ("struct_field", None, """
namespace a {
struct Counters {
  std::atomic<std::uint64_t> queries{0};
  std::array<std::atomic<float>, 7> v{};
};
}
"""),
    ("field_after_a_member_function", None, """
class Job {
 public:
  bool ready() const { return done.load(); }
  std::atomic<bool> done{false};
};
"""),
    ("field_of_a_nested_struct", None, """
namespace a {
struct Outer {
  struct Inner {
    std::atomic<bool> done{false};
  } inner;
};
}
"""),
    ("static_member", "static", """
namespace a {
struct Ids {
@  static std::atomic<std::uint32_t> next;
};
}
"""),
    ("static_member_definition", "atomic", """
namespace a {
@std::atomic<std::uint32_t> Ids::next{1};
}
"""),
    ("function_local_static", "static", """
namespace a {
std::atomic<bool>& flag() {
@  static std::atomic<bool> f{false};
  return f;
}
}
"""),
    ("static_in_a_member_function", "static", """
struct Cache {
  int& slot() {
    if (true) {
@      static int s = 0;
      return s;
    }
  }
};
"""),
    ("local", None, """
namespace a {
void run() {
  std::atomic<bool> done{false};
  auto shared = std::make_shared<std::atomic<bool>>(false);
  for (std::atomic<int>* n : {&x, &y}) n->store(0);
}
}
"""),
    ("local_after_a_constructor_initialiser_list", None, """
Worker::Worker(int n) : count_{n}, name_{} {
  std::atomic<int> seen{0};
}
"""),
    ("local_in_a_lambda_at_namespace_scope", None, """
namespace a {
const auto job = [] {
  std::atomic<int> seen{0};
  return seen.load();
};
}
"""),
    ("field_of_a_struct_in_a_function", None, """
void run() {
  struct Slot {
    std::atomic<bool> done{false};
  };
}
"""),
    ("namespace_value_after_a_braced_table", "atomic", """
namespace a {
const int table[] = {1, 2, {3}};
@std::atomic<int> after_table{0};
}
"""),
    ("braces_in_comments_and_strings", "atomic", """
namespace a {
// struct Old {
const char* text = "struct S {";
/* void f() { */
@std::atomic<int> still_at_namespace_scope{0};
}
"""),
    ("function_handing_out_an_atomic", None, """
namespace a {
std::atomic<bool>& reported();
std::atomic<bool>& shown() { return tune::shown(); }
void atomic_max(std::atomic<std::uint64_t>& a, std::uint64_t v) {}
}
"""),
    ("atomic_with_a_parenthesised_initialiser", "atomic", """
namespace a {
@std::atomic<int> started(0);
}
"""),
    ("type_alias_of_an_atomic", None, """
namespace a {
using QuietFlag = std::shared_ptr<std::atomic<bool>>;
template <class T>
using Counter = std::atomic<T>;
typedef std::atomic<int> Hits;
}
"""),
]


def main():
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        game = pathlib.Path(tmp) / "game"
        (game / "cases").mkdir(parents=True)
        expected = {}
        for name, kind, source in CASES:
            lines = source.lstrip("\n").split("\n")
            marked = [n for n, line in enumerate(lines, 1) if line.startswith("@")]
            text = "\n".join(line[1:] if line.startswith("@") else line for line in lines)
            (game / "cases" / f"{name}.cpp").write_text(text)
            expected[name] = {(marked[0], kind)} if kind else set()
        run = subprocess.run([sys.executable, str(script), str(game)], capture_output=True, text=True)
        out = run.stdout
        if run.returncode != 1:
            failures.append(f"values in files no process_wide.hpp names: exit {run.returncode}, not 1\n{run.stderr}")
        found = {name: set() for name in expected}
        for row in out.splitlines():
            if not row.strip():
                continue
            _, kind, where = row.split(None, 3)[:3]
            path, line = where.rstrip(":").rsplit(":", 1)
            found[pathlib.PurePosixPath(path).stem].add((int(line), kind))
        for name in expected:
            if found[name] != expected[name]:
                failures.append(f"{name}: expected {sorted(expected[name])}, reported {sorted(found[name])}")
        # A layer's list names every file with a value (by its path under
        # the list's folder, under game/, or as game/...): the script passes,
        # every row listed. One file left out fails it again, named.
        reported = sorted({f"{name}.cpp" for name, kind, _ in CASES if kind})
        (game / "cases" / "process_wide.hpp").write_text(
            "#pragma once\n" + "".join(f"// {n}: a test value.\n" for n in reported[:2]) +
            "".join(f"// cases/{n}: a test value.\n" for n in reported[2:-1]) +
            f"// game/cases/{reported[-1]}: a test value.\n")
        run = subprocess.run([sys.executable, str(script), str(game)], capture_output=True, text=True)
        rows = run.stdout.splitlines()
        if run.returncode != 0 or not rows or any(not r.startswith("listed") for r in rows):
            failures.append(f"every file named: exit {run.returncode}, rows\n{run.stdout}{run.stderr}")
        (game / "cases" / "process_wide.hpp").write_text(
            "#pragma once\n" + "".join(f"// {n}: a test value.\n" for n in reported[1:]))
        run = subprocess.run([sys.executable, str(script), "--unlisted", str(game)], capture_output=True, text=True)
        left = {r.split()[2].split(":")[0] for r in run.stdout.splitlines()}
        if run.returncode != 1 or left != {f"cases/{reported[0]}"}:
            failures.append(f"one file left out: exit {run.returncode}, unlisted {sorted(left)}\n{run.stderr}")
    for f in failures:
        print(f"process-wide-values-test: {f}")
    if failures:
        sys.exit(1)
    print("process-wide-values-test: every snippet reported as expected, and the verdict follows the lists")


main()
