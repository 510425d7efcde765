#!/usr/bin/env python3
"""Which of the project's functions the built program reaches.

Builds the call graph of a linked program from its machine code: direct
calls and jumps, RIP-relative address references (a function's address
taken, a table read), and the relocations of its data (vtables, function
tables, the static initialisers' list), a data object counting as reaching
every function its relocations name. The walk starts at `main`, `_start`
and the entries of .init_array/.preinit_array.

It lists the project's functions (those whose first line lies in a source
file of the tree, outside library headers) that the walk never reaches, and
those it reaches only through a harness (code under game/harness/): without
the harness's functions in the graph, the walk would not reach them.

  scripts/reach.py PROGRAM [--root DIR] [--mark FILE] [--reasons FILE]
                   [--out DIR] [--libs DIR]

--mark FILE: names to mark, one a line (a qualified name such as
  `combat::rewound_ray_hit`, or a bare one); a listed function whose
  qualified name is the name, or ends in "::" and the name, is marked "*".
--reasons FILE: "NAME<TAB>REASON" lines (# starts a comment): functions
  that stay unreached or harness-only on purpose; they are listed as settled
  with their reason and do not count as open.
--out DIR: writes unreached.txt, harness_only.txt and not_linked.txt there.
--libs DIR: also lists the project's functions defined in the static
  libraries under DIR that the program does not link at all.

Needs objdump, readelf, nm and addr2line (binutils).
"""
import argparse
import bisect
import os
import re
import subprocess
import sys
from collections import defaultdict

HEX = re.compile(r"^\s*([0-9a-f]+):\s+(\S+)\s*(.*)$")
# "call   4a5b0 <name>" / "jmp ..." / "jne ..." with a direct target.
BRANCH = re.compile(r"^(call|jmp|j[a-z]+|bnd jmp|notrack jmp)\s+([0-9a-f]+)\b")
# "... # 4d5e0 <name>" after a RIP-relative operand.
RIPREF = re.compile(r"#\s+([0-9a-f]+)\s*<")


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, stdout=subprocess.PIPE, text=True, errors="replace", **kw).stdout


def sections(program):
    out = {}
    for line in run(["readelf", "-S", "-W", program]).splitlines():
        m = re.match(r"\s*\[\s*\d+\]\s+(\S+)\s+\S+\s+([0-9a-f]+)\s+([0-9a-f]+)\s+([0-9a-f]+)", line)
        if m:
            out[m.group(1)] = (int(m.group(2), 16), int(m.group(4), 16))
    return out


def symbols(program):
    """(address, size, kind, mangled name) of the defined symbols with a size."""
    syms = []
    for line in run(["nm", "--defined-only", "-S", program]).splitlines():
        parts = line.split(None, 3)
        if len(parts) != 4:
            continue
        addr, size, kind, name = parts
        syms.append((int(addr, 16), int(size, 16), kind, name))
    return syms


def demangle(names):
    if not names:
        return {}
    out = run(["c++filt"], input="\n".join(names) + "\n").splitlines()
    return dict(zip(names, out))


def source_files(program, addresses, root):
    """The source file (relative to root, or None outside it) of each address."""
    text = "\n".join(hex(a) for a in addresses) + "\n"
    out = run(["addr2line", "-e", program], input=text).splitlines()
    res = {}
    root = os.path.realpath(root) + os.sep
    # An object the compiler cache took from another checkout of the tree
    # names its files there: the path's tail from one of the tree's top
    # folders on is taken when the tree has that file.
    tops = {d for d in os.listdir(root) if os.path.isdir(os.path.join(root, d)) and not d.startswith(".")}
    tops.discard("build")
    for a, line in zip(addresses, out):
        path = os.path.normpath(line.rsplit(":", 1)[0])
        rel = None
        if path.startswith(root):
            rel = path[len(root):]
        if rel is None or rel.split(os.sep)[0] not in tops:
            parts = path.split(os.sep)
            rel = None
            for i in range(len(parts) - 1, -1, -1):
                if parts[i] in tops and os.path.isfile(os.path.join(root, *parts[i:])):
                    rel = os.path.join(*parts[i:])
        if rel and not os.path.isfile(os.path.join(root, rel)):
            rel = None
        res[a] = rel
    return res


class Graph:
    def __init__(self, program):
        self.program = program
        self.secs = sections(program)
        syms = symbols(program)
        # One node per address: aliases (a constructor's or destructor's
        # variants, folded copies) share it; a node's name is its first.
        by_addr = {}
        for a, s, k, n in syms:
            if k in "tTwW" and s > 0:
                by_addr.setdefault(a, [s, []])[1].append(n)
        self.funcs = sorted((a, s, sorted(ns)[0]) for a, (s, ns) in by_addr.items())
        self.aliases = {a: sorted(ns) for a, (s, ns) in by_addr.items()}
        self.datas = sorted({(a, s, n) for a, s, k, n in syms if k in "dDbBrRvV" and s > 0})
        self.func_starts = [f[0] for f in self.funcs]
        self.data_starts = [d[0] for d in self.datas]
        self.edges = defaultdict(set)  # node -> nodes; nodes are ("f", i) or ("d", i)
        self.slots = {}  # a relocated word outside every sized object (a GOT slot): what it holds

    def func_at(self, addr):
        i = bisect.bisect_right(self.func_starts, addr) - 1
        if i >= 0 and self.funcs[i][0] <= addr < self.funcs[i][0] + self.funcs[i][1]:
            return i
        return None

    def data_at(self, addr):
        i = bisect.bisect_right(self.data_starts, addr) - 1
        if i >= 0 and self.datas[i][0] <= addr < self.datas[i][0] + max(self.datas[i][1], 1):
            return i
        return None

    def target(self, addr):
        if addr in self.slots:
            return self.slots[addr]
        f = self.func_at(addr)
        if f is not None:
            return ("f", f)
        d = self.data_at(addr)
        if d is not None:
            return ("d", d)
        return None

    def read_code(self):
        proc = subprocess.Popen(["objdump", "-d", "--no-show-raw-insn", "-j", ".text", self.program],
                                stdout=subprocess.PIPE, text=True, errors="replace", bufsize=1 << 20)
        current = None
        end = -1
        for line in proc.stdout:
            m = HEX.match(line)
            if not m:
                continue
            addr = int(m.group(1), 16)
            if addr >= end:
                current = self.func_at(addr)
                end = self.funcs[current][0] + self.funcs[current][1] if current is not None else addr + 1
            if current is None:
                continue
            rest = m.group(2) + " " + m.group(3)
            b = BRANCH.match(rest)
            refs = []
            if b:
                refs.append(int(b.group(2), 16))
            for r in RIPREF.finditer(rest):
                refs.append(int(r.group(1), 16))
            for r in refs:
                t = self.target(r)
                if t and t != ("f", current):
                    self.edges[("f", current)].add(t)
        proc.wait()

    def read_relocations(self):
        """Data words the loader fills with addresses: which object holds each, what it names."""
        roots = []
        init = [self.secs.get(s) for s in (".init_array", ".preinit_array")]
        init = [s for s in init if s]
        out = run(["readelf", "-r", "-W", self.program])
        for line in out.splitlines():
            parts = line.split()
            if len(parts) < 4 or not re.fullmatch(r"[0-9a-f]+", parts[0]):
                continue
            where = int(parts[0], 16)
            rtype = parts[2]
            if rtype.endswith("RELATIVE"):
                value = int(parts[3], 16)
            elif len(parts) >= 7 and rtype.endswith(("64", "GLOB_DAT", "JUMP_SLOT")):
                # "offset info type value name + addend": the symbol's value plus the addend.
                try:
                    value = int(parts[3], 16) + int(parts[-1], 16) if parts[-2] == "+" else int(parts[3], 16)
                except ValueError:
                    continue
            else:
                continue
            t = self.target(value)
            if not t:
                continue
            if any(lo <= where < lo + size for lo, size in init):
                roots.append(t)
                continue
            holder = self.data_at(where)
            if holder is not None:
                self.edges[("d", holder)].add(t)
            elif (f := self.func_at(where)) is not None:
                self.edges[("f", f)].add(t)
            else:
                self.slots[where] = t
        return roots

    def walk(self, roots, blocked=frozenset()):
        seen = set()
        stack = [r for r in roots if r not in blocked]
        while stack:
            n = stack.pop()
            if n in seen:
                continue
            seen.add(n)
            for m in self.edges.get(n, ()):
                if m not in seen and m not in blocked:
                    stack.append(m)
        return seen


def qualified(demangled):
    """The name before its parameter list: `ns::f` of `ns::f(int) const`."""
    demangled = demangled.replace("(anonymous namespace)", "{anonymous}").replace("[abi:cxx11]", "")
    depth = 0
    for i, c in enumerate(demangled):
        if c == "<":
            depth += 1
        elif c == ">":
            depth -= 1
        elif c == "(" and depth == 0 and i > 0:
            return demangled[:i]
    return demangled


def read_names(path):
    names = []
    with open(path) as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                names.append(line)
    return names


def read_reasons(path):
    reasons = {}
    with open(path) as f:
        for line in f:
            if line.lstrip().startswith("#") or not line.strip():
                continue
            name, _, why = line.rstrip("\n").partition("\t")
            reasons[name.strip()] = why.strip() or "(no reason given)"
    return reasons


def matches(qual, name):
    return qual == name or qual.endswith("::" + name)


def library_functions(libs, root):
    """The project's defined functions of the static libraries: (demangled, library)."""
    found = {}
    for dirpath, _, files in os.walk(libs):
        for f in files:
            if not f.endswith(".a"):
                continue
            path = os.path.join(dirpath, f)
            try:
                out = run(["nm", "--defined-only", "-C", path], stderr=subprocess.DEVNULL)
            except subprocess.CalledProcessError:
                continue
            for line in out.splitlines():
                parts = line.split(None, 2)
                if len(parts) == 3 and parts[1] == "T":
                    found.setdefault(parts[2], f)
    return found


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("program")
    ap.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.realpath(__file__))))
    ap.add_argument("--mark")
    ap.add_argument("--reasons")
    ap.add_argument("--out")
    ap.add_argument("--libs")
    args = ap.parse_args()

    g = Graph(args.program)
    init_roots = g.read_relocations()
    g.read_code()
    roots = list(init_roots)
    for i, (a, s, n) in enumerate(g.funcs):
        if n in ("main", "_start", "_init", "_fini"):
            roots.append(("f", i))
    names = demangle(sorted({n for ns in g.aliases.values() for n in ns}))
    files = source_files(args.program, [a for a, _, _ in g.funcs], args.root)

    project = {i for i, (a, _, n) in enumerate(g.funcs) if files.get(a)}
    # The harness's code: its files, and its functions' pieces the compiler
    # placed under a header's first line (a cold part, an inlined start).
    harness = {i for i in project if files[g.funcs[i][0]].startswith("game/harness/") or
               any(names.get(n, n).startswith("harness::") for n in g.aliases[g.funcs[i][0]])}
    reached = g.walk(roots)
    reached_without = g.walk(roots, blocked=frozenset(("f", i) for i in harness))

    marks = read_names(args.mark) if args.mark else []
    reasons = read_reasons(args.reasons) if args.reasons else {}

    def entry(i):
        a = g.funcs[i][0]
        ds = sorted({names.get(n, n) for n in g.aliases[a]})
        qs = [qualified(d) for d in ds]
        mark = "*" if any(matches(q, m) for q in qs for m in marks) else " "
        why = next((r for k, r in reasons.items() for q in qs if matches(q, k)), None)
        return mark, why, f"{' = '.join(ds)}  [{files[a]}]"

    unreached = sorted((entry(i) for i in project if ("f", i) not in reached), key=lambda e: e[2])
    harness_only = sorted((entry(i) for i in project - harness if ("f", i) in reached and ("f", i) not in reached_without),
                          key=lambda e: e[2])

    not_linked = []
    if args.libs:
        linked = set(names.values())
        for d, lib in sorted(library_functions(args.libs, args.root).items()):
            if d in linked:
                continue
            q = qualified(d)
            # The project's own names only: its namespaces are the tree's top folders' and the game's.
            if not re.match(r"^[a-z_]+::", q) or q.startswith(("std::", "__gnu", "fmt::", "spdlog::", "testing::")):
                continue
            mark = "*" if any(matches(q, m) for m in marks) else " "
            why = next((r for k, r in reasons.items() if matches(q, k)), None)
            not_linked.append((mark, why, f"{d}  [{lib}]"))

    def generated(text):
        # A template's instance or a compiler's clone or piece of a function.
        return "[clone" in text or "<" in qualified(text.split("  [", 1)[0].split(" = ")[0])

    def show(title, rows):
        open_rows = [r for r in rows if not r[1]]
        plain = [r for r in open_rows if not generated(r[2])]
        print(f"{title}: {len(rows)}, of them {len(plain)} written functions open "
              f"({sum(r[0] == '*' for r in plain)} marked), {len(open_rows) - len(plain)} template instances or "
              f"compiler clones, {len(rows) - len(open_rows)} settled with a reason")
        return [f"{m} {text}" + (f"  -- {why}" if why else "") for m, why, text in rows]

    reached_funcs = sum(1 for n in reached if n[0] == "f")
    print(f"reach: {len(g.funcs)} functions in {os.path.basename(args.program)} (one a code address), "
          f"{len(project)} of them the project's ({len(harness)} the harness's); {reached_funcs} reached from main and "
          f"{len(init_roots)} static initialisers, {len(g.funcs) - reached_funcs} never")
    lists = {"unreached": show("the project's functions never reached", unreached),
             "harness_only": show("the project's functions reached only through a harness", harness_only)}
    if args.libs:
        lists["not_linked"] = show("the project's functions of its libraries the program does not link", not_linked)
    if args.out:
        os.makedirs(args.out, exist_ok=True)
        for k, rows in lists.items():
            with open(os.path.join(args.out, k + ".txt"), "w") as f:
                f.write("\n".join(rows) + ("\n" if rows else ""))
    else:
        for k, rows in lists.items():
            print(f"\n== {k}")
            for r in rows:
                if r.startswith("*") or "--" not in r:
                    print(r)
    return 0


if __name__ == "__main__":
    sys.exit(main())
