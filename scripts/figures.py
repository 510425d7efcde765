#!/usr/bin/env python3
"""The game's structural figures (game/figures.txt), which only fall.
scripts/check-layers.sh runs this with the figures it measures itself (the
include cycles among folders and the widest header); this measures the rest
from the tree and compares every figure with the file's:

- edges_across_folders: the order statements (`.before(X)`, `.after(X)`) in
  the game's product sources whose X names another top-level folder's set or
  system (a qualified name looked up from the statement's namespace outwards,
  as the compiler does; the engine's and the libraries' sets are not the
  game's folders);
- one_system_sets: the published sets that hold one system, read from
  game/MAP.md, which scripts/game-map.sh draws from the strict app test's
  order dump (only the built app knows which systems a set holds) and the
  test game.map_current keeps current;
- untyped_settings_rows: the rows of game/settings/table.inc with no typed
  member (TW_SETTING_SHOWN);
- unlisted_process_wide: the process-wide values in files no process_wide.hpp
  names (scripts/process-wide-values.py).

A figure above the file's fails, named, with what it counts; one below it
fails too, asking for the file's line to be lowered, so that a figure once
fallen cannot rise back unseen. Exit 0 when every figure equals the file's.

  scripts/figures.py --tree ROOT [NAME=COUNT[,NAME]] [--hint NAME=TEXT] ...
                                               (check-layers.sh)
  scripts/figures.py --tree ROOT --list edges_across_folders  (what is counted)
"""
import pathlib
import re
import subprocess
import sys

FIGURES = "game/figures.txt"
# In the file's order: name, what a rise means (said when it rises).
KNOWN = [
    ("folders_in_cycles", "folders sit in include cycles among folders"),
    ("largest_cycle", "folders make the largest include cycle"),
    ("widest_header", "product translation units reach the widest header that is not a record header"),
    ("edges_across_folders", "order statements name another folder's set or system"),
    ("one_system_sets", "published sets hold one system"),
    ("untyped_settings_rows", "rows of game/settings/table.inc have no typed member"),
    ("unlisted_process_wide", "process-wide values sit in files no process_wide.hpp names"),
]
NAMES = [n for n, _ in KNOWN]
SCRIPTS = pathlib.Path(__file__).resolve().parent


def fail(text):
    print(f"figures: {text}", file=sys.stderr)
    sys.exit(2)


def product_sources(game):
    """The game's library sources, as scripts/layer-table.sh lists them."""
    for p in sorted(game.rglob("*")):
        if p.is_file() and p.suffix in (".cpp", ".hpp", ".h") and not re.search(
                r"_(test|fuzz|bench)\.cpp$|_test_support\.hpp$", p.name):
            yield p


def blank_comments_and_literals(text):
    """Comments, strings and character literals turned into spaces, the
    lines kept, so that only code is matched."""
    out = []
    i, n = 0, len(text)
    pattern = re.compile(r'//[^\n]*|/\*.*?(?:\*/|\Z)|R"([^()\\\s]{0,16})\((?:.|\n)*?\)\1"|"(?:\\.|[^"\\\n])*"|'
                         r"(?<![0-9A-Fa-f])'(?:\\.|[^'\\\n])*'", re.S)
    for m in pattern.finditer(text):
        out.append(text[i:m.start()])
        out.append(re.sub(r"[^\n]", " ", m.group(0)))
        i = m.end()
    out.append(text[i:])
    return "".join(out)


NAMESPACE_TOKEN = re.compile(r"\bnamespace\s+([A-Za-z_][\w:]*)\s*\{|\bnamespace\s*\{|[{}]")
EDGE = re.compile(r"\.(before|after)\(\s*((?:::)?[A-Za-z_]\w*(?:\s*::\s*[A-Za-z_]\w*)*)\s*\)")
# A type defined (`enum class Name ... {`, `struct Name {`) and a type brought
# in by a using-declaration (`using state::MatchStartSet;`).
TYPE_DEFINED = re.compile(r"\b(?:enum\s+class|enum\s+struct|enum|struct|class|union)\s+([A-Z]\w*)\s*(?:final\s*)?(?::[^;{}]*)?\{")
TYPE_USED = re.compile(r"\busing\s+((?:::)?[A-Za-z_]\w*(?:::[A-Za-z_]\w*)*)::([A-Z]\w*)\s*;")


def namespaces_and_edges(code):
    """The namespaces the code opens ("a::b", nested ones written whole), the
    types it names at namespace scope ({(namespace, Type): namespace of the
    type}) and each order statement: (offset, word, name, namespace it is
    written in)."""
    opened, types, edges = set(), {}, []
    stack = []  # per open brace: the namespace inside it, None for any other block
    tokens = [(m.start(), "ns", m) for m in NAMESPACE_TOKEN.finditer(code)]
    tokens += [(m.start(), "edge", m) for m in EDGE.finditer(code)]
    tokens += [(m.start(), "type", m) for m in TYPE_DEFINED.finditer(code)]
    tokens += [(m.start(), "using", m) for m in TYPE_USED.finditer(code)]
    # a type's head ends in the brace the namespace token sees: a type first
    order = {"type": 0, "using": 0, "edge": 1, "ns": 2}
    for at, kind, m in sorted(tokens, key=lambda t: (t[0], order[t[1]])):
        inside = next((s for s in reversed(stack) if s is not None), "")
        if kind == "edge":
            edges.append((at, m.group(1), re.sub(r"\s+", "", m.group(2)), inside))
            continue
        if kind in ("type", "using"):
            if stack and stack[-1] is None:
                continue  # a member or a local: not named from other scopes
            if kind == "type":
                types[(inside, m.group(1))] = inside
            else:
                target = m.group(1)
                types[(inside, m.group(2))] = target
            continue
        tok = m.group(0)
        if tok == "}":
            if stack:
                stack.pop()
        elif tok == "{":
            stack.append(None)
        else:
            outer = next((s for s in reversed(stack) if s is not None), "")
            name = m.group(1) or ""
            # an anonymous namespace keeps the name around it
            full = outer if not name else (f"{outer}::{name}" if outer else name)
            stack.append(full)
            if full:
                opened.add(full)
                # a::b::c opens a and a::b too
                parts = full.split("::")
                for k in range(1, len(parts)):
                    opened.add("::".join(parts[:k]))
    return opened, types, edges


def read_homes(tree):
    """namespaces.txt's "= folder namespace ..." lines: namespace -> folder."""
    homes = {}
    path = tree / "game/namespaces.txt"
    if not path.exists():
        return homes
    for line in path.read_text().splitlines():
        line = line.split("#", 1)[0].split()
        if len(line) >= 3 and line[0] == "=":
            for ns in line[2:]:
                homes[ns] = line[1]
    return homes


def edges_across_folders(tree):
    """[(file:line, name, its folder)] of the order statements naming another
    top-level folder's set or system."""
    game = tree / "game"
    folders = {p.name for p in game.iterdir() if p.is_dir()}
    homes = read_homes(tree)
    opened, types, found = set(), {}, []
    for p in product_sources(game):
        text = p.read_text(errors="replace")
        code = blank_comments_and_literals(text)
        spaces, named, edges = namespaces_and_edges(code)
        opened |= spaces
        types.update(named)
        rel = p.relative_to(game).as_posix()
        for at, _, name, inside in edges:
            found.append((rel, code.count("\n", 0, at) + 1, name, inside))
    out = []
    for rel, line, name, inside in found:
        parts = name.lstrip(":").split("::")
        # the namespace the name is in: its parts before the first type's
        # (a set is Type::Value) or before a function's own name
        ns_parts = []
        for part in parts[:-1]:
            if part[:1].isupper():
                break
            ns_parts.append(part)
        resolved = None
        if not ns_parts:
            if len(parts) < 2:
                continue  # a function of the file's own namespace
            # a type named without its namespace: the nearest scope outwards
            # that defines it or brings it in by a using-declaration
            scope = inside
            while True:
                if (scope, parts[0]) in types:
                    resolved = types[(scope, parts[0])].lstrip(":")
                    break
                if not scope:
                    break
                scope = scope.rpartition("::")[0]
            if not resolved:
                continue  # the file's own type
        ns = "::".join(ns_parts)
        if resolved is None:
            resolved = ns
        if ns_parts and not name.startswith("::"):
            scope = inside
            while scope:
                if f"{scope}::{ns}" in opened:
                    resolved = f"{scope}::{ns}"
                    break
                scope = scope.rpartition("::")[0]
        owner = None
        probe = resolved
        while probe:
            if probe in homes:
                owner = homes[probe].split("/", 1)[0]
                break
            probe = probe.rpartition("::")[0]
        owner = owner or resolved.split("::", 1)[0]
        if owner not in folders:
            continue  # the engine's or a library's
        own = rel.split("/", 1)[0]
        if owner != own:
            out.append((f"game/{rel}:{line}", name, owner))
    return out


def untyped_settings_rows(tree):
    table = tree / "game/settings/table.inc"
    if not table.exists():
        fail(f"no {table.relative_to(tree)}, whose rows the figure untyped_settings_rows counts")
    code = blank_comments_and_literals(table.read_text(errors="replace"))
    rows = re.findall(r"^\s*(TW_SETTING_SHOWN|TW_SETTING|TW_PAD_SETTING)\s*\(", code, re.M)
    if not rows:
        fail(f"{table.relative_to(tree)} holds no row (TW_SETTING, TW_SETTING_SHOWN, TW_PAD_SETTING): "
             "this script no longer knows the table's rows")
    return [r for r in rows if r == "TW_SETTING_SHOWN"], len(rows)


def unlisted_process_wide(tree):
    run = subprocess.run([sys.executable, str(SCRIPTS / "process-wide-values.py"), "--unlisted", str(tree / "game")],
                         capture_output=True, text=True)
    if run.returncode not in (0, 1):
        fail(f"scripts/process-wide-values.py failed ({run.returncode}): {run.stderr.strip()}")
    return [r for r in run.stdout.splitlines() if r.startswith("UNLISTED")]


MAP_FIGURE = re.compile(r"^Sets that hold one system: (\d+)\b", re.M)


def one_system_sets(tree):
    """The count game/MAP.md gives, None when it gives none."""
    path = tree / "game/MAP.md"
    m = MAP_FIGURE.search(path.read_text()) if path.exists() else None
    return int(m.group(1)) if m else None


def read_figures(path):
    """{name: (value, detail, line number)} and the file's own faults."""
    figures, faults = {}, []
    for n, line in enumerate(path.read_text().splitlines(), 1):
        text = line.split("#", 1)[0].split()
        if not text:
            continue
        if "#" not in line or not line.split("#", 1)[1].strip():
            faults.append(f"{FIGURES}:{n}: the line for {text[0]} says not how it is counted (a comment after \"#\")")
        if text[0] not in NAMES:
            faults.append(f"{FIGURES}:{n}: {text[0]} is no figure this check measures ({', '.join(NAMES)})")
            continue
        if len(text) < 2 or not text[1].isdigit():
            faults.append(f"{FIGURES}:{n}: the figure {text[0]} has no count")
            continue
        if text[0] in figures:
            faults.append(f"{FIGURES}:{n}: the figure {text[0]} is given twice")
        figures[text[0]] = (int(text[1]), " ".join(text[2:]), n)
    for name in NAMES:
        if name not in figures:
            faults.append(f"{FIGURES} has no line for the figure {name}")
    return figures, faults


def main():
    args = sys.argv[1:]
    tree, listing, given, told = None, None, {}, {}
    while args:
        a = args.pop(0)
        if a == "--tree" and args:
            tree = pathlib.Path(args.pop(0))
        elif a == "--hint" and args and args[0].split("=", 1)[0] in NAMES:
            name, text = args.pop(0).split("=", 1)
            told[name] = text
        elif a == "--list" and args:
            listing = args.pop(0)
        elif "=" in a and a.split("=", 1)[0] in NAMES:
            name, value = a.split("=", 1)
            count, _, detail = value.partition(",")
            if not count.isdigit():
                fail(f"the figure {name} was measured as {value!r}, not a count")
            given[name] = (int(count), detail)
        else:
            fail(f"unknown argument {a!r}; usage: figures.py --tree ROOT [NAME=COUNT[,NAME]] [--hint NAME=TEXT] ... "
                 "| --list NAME")
    if tree is None:
        fail("no --tree")
    edges = edges_across_folders(tree)
    untyped, rows = untyped_settings_rows(tree)
    unlisted = unlisted_process_wide(tree)
    if listing == "edges_across_folders":
        for where, name, owner in edges:
            print(f"{where}: {name} ({owner})")
        return 0
    if listing == "unlisted_process_wide":
        print("\n".join(unlisted))
        return 0
    if listing is not None:
        fail(f"--list takes edges_across_folders or unlisted_process_wide, not {listing}")
    measured = dict(given)
    measured["edges_across_folders"] = (len(edges), "")
    sets = one_system_sets(tree)
    if sets is not None:
        measured["one_system_sets"] = (sets, "")
    measured["untyped_settings_rows"] = (len(untyped), "")
    measured["unlisted_process_wide"] = (len(unlisted), "")
    missing = [n for n in NAMES if n not in measured and n != "one_system_sets"]
    if missing:
        fail(f"not measured: {', '.join(missing)} (check-layers.sh passes them)")
    path = tree / FIGURES
    if not path.exists():
        print(f"check-layers: no {FIGURES}: write it with a line for each figure: " +
              "; ".join(f"{n} {measured[n][0]}{' ' + measured[n][1] if measured[n][1] else ''}"
                        for n in NAMES if n in measured))
        return 1
    figures, faults = read_figures(path)
    if "one_system_sets" not in measured:
        faults.append("game/MAP.md gives no count of the sets that hold one system (a line \"Sets that hold one "
                      "system: N\"): write it anew with scripts/game-map.sh BUILD_DIR")
    for f in faults:
        print(f"check-layers: {f}")
    ok = not faults
    hints = {
        "edges_across_folders": "scripts/figures.py --tree . --list edges_across_folders lists them",
        "one_system_sets": "game/MAP.md names them under each folder",
        "untyped_settings_rows": f"{rows} rows in all",
        "unlisted_process_wide": "scripts/process-wide-values.py --unlisted lists them",
        **told,
    }
    for name, rise in KNOWN:
        if name not in figures or name not in measured:
            continue
        have, detail = measured[name]
        held, held_detail, n = figures[name]
        shown = f"{have}{' ' + detail if detail else ''}"
        if have > held:
            hint = hints.get(name)
            print(f"check-layers: the figure {name} rose to {shown} ({FIGURES}:{n} holds {held}): {have} {rise}"
                  f"{'; ' + hint if hint else ''}. Bring it back down; the figures only fall")
            ok = False
        elif have < held:
            print(f"check-layers: the figure {name} fell to {shown} ({FIGURES}:{n} holds {held}): "
                  f"lower the file's line to \"{name} {shown}\", so that it cannot rise again")
            ok = False
        elif detail != held_detail:
            print(f"check-layers: the figure {name} is {shown}, not {held} {held_detail} ({FIGURES}:{n}): "
                  f"write the line \"{name} {shown}\"")
            ok = False
    if ok:
        print("check-layers: the figures equal game/figures.txt: " +
              ", ".join(f"{n} {measured[n][0]}" for n in NAMES))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
