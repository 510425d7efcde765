#!/usr/bin/env python3
"""Writes game/MAP.md, the map of the game drawn from the code: per layer
(game/layers.txt) and folder, its plugins and the plugins they need, the
record headers other folders read, the order sets it publishes and those of
them that hold one system, the messages its systems send and read, its
systems by step of the spine, and its size.

The messages, the steps and the sets' systems come from an order dump: the
graph files (<start>.graph.txt) that the strict app test writes with
TARNWICK_ORDER_DUMP=<dir> (scripts/game-map.sh makes one and runs this).
Every start's graph counts, so the map holds what any start declares. Only
the built app knows which systems join a set (a statement may add several,
in a loop or under a condition), so the count of sets that hold one system
is drawn here, on the map's first page, where scripts/check-layers.sh reads
it for the figures of game/figures.txt.

  scripts/game-map.py --dump DIR [--tree ROOT] [--out FILE] [--check]

--check compares with the file instead of writing it and fails, naming the
script to run, when they differ.
"""
import argparse
import pathlib
import re
import sys

HEAVY = re.compile(r"^(vulkan/|btBullet|BulletCollision/|BulletDynamics/|LinearMath/|nlohmann/|asio|SDL2?/|AL/|"
                   r"ngtcp2/|tbb/|oneapi/|ft2build|freetype/|hb\.h|hb-|harfbuzz/|spdlog/)")
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]', re.M)
PLUGIN_DECL = re.compile(r"\bstruct\s+(\w+)\s*(?:final\s*)?:\s*(?:public\s+)?eng::(?:Plugin|LayerPlugin<[^>]*>)\b")
NAMESPACE = re.compile(r"^\s*namespace\s+([A-Za-z_][\w:]*)\s*\{", re.M)
NEEDS = re.compile(r"eng::needs<([^;]*?)>\s*\(\s*app\s*\)", re.S)
ENUM = re.compile(r"\benum\s+class\s+(\w+)")
ENUM_BODY = re.compile(r"\benum\s+class\s+(\w+)\s*(?::\s*[\w:]+\s*)?\{([^{}]*)\}")
SET_LABEL = re.compile(r"^(.+)=(-?\d+)$")
# The spine: its steps are the reasons systems run where they do, not sets a
# folder publishes.
SPINE = {"state::Step", "state::Phase"}
MESSAGE = re.compile(r" ([RS]):eng::Messages<(.*?)>(?= [A-Z]:|$)")


def is_product(path):
    name = path.name
    return path.suffix in (".cpp", ".hpp", ".h") and not re.search(r"_(test|fuzz|bench)\.cpp$|_test_support\.hpp$", name)


def read_layers(table):
    """[(layer, description, [folders])] in the table's order."""
    layers, notes = [], []
    for line in table.read_text().splitlines():
        text = line.strip()
        if text.startswith("#"):
            # a bare "#" line ends a paragraph: a layer's note is the last one
            note = text.lstrip("#").strip()
            if note:
                notes.append(note)
            else:
                notes = []
            continue
        if not text:
            continue
        fields = text.split()
        note = " ".join(n for n in notes if n)
        layers.append((fields[0], note, fields[1:]))
        notes = []
    return layers


def namespace_at(text, pos):
    """The namespace open at pos of text (comments stripped), "a::b"."""
    stack = []
    for m in re.finditer(r"\bnamespace\s+([A-Za-z_][\w:]*)\s*\{|\bnamespace\s*\{|[{}]", text[:pos]):
        tok = m.group(0)
        if tok == "}":
            if stack:
                stack.pop()
        elif tok == "{":
            stack.append(None)
        else:
            stack.append(m.group(1) or "")
    names = [n for n in stack if n]
    return "::".join(names) if all(n is not None for n in stack) else "::".join(n for n in stack if n)


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


class Tree:
    def __init__(self, root):
        self.root = root
        self.game = root / "game"
        self.files = sorted(p for p in self.game.rglob("*") if p.is_file() and is_product(p))
        self.text = {p: p.read_text(errors="replace") for p in self.files}
        self.rel = {p: p.relative_to(self.game).as_posix() for p in self.files}
        self.includes = {}
        for p in self.files:
            self.includes[p] = [m for m in INCLUDE.findall(strip_comments(self.text[p]))]
        self._record = {}

    def folder_of(self, rel):
        return rel.split("/", 1)[0] if "/" in rel else ""

    def is_record(self, rel, seen=()):
        """A record header, as the fan-in budget of check-layers.sh counts one."""
        if rel in self._record:
            return self._record[rel]
        path = self.game / rel
        if path not in self.text or rel in seen:
            return True
        text = strip_comments(self.text[path])
        ok = not PLUGIN_DECL.search(text)
        for inc in self.includes[path]:
            if not ok:
                break
            if HEAVY.search(inc) or (inc.startswith("engine/") and (not inc.startswith("engine/core/") or inc == "engine/core/app.hpp")):
                ok = False
            elif inc.startswith("game/"):
                ok = self.is_record(inc[5:], seen + (rel,))
        self._record[rel] = ok
        return ok


def graphs_of(dump):
    graphs = sorted(dump.glob("*.graph.txt"))
    if not graphs:
        sys.exit(f"game-map: no *.graph.txt in {dump} (make one with scripts/game-map.sh)")
    return graphs


def enums(tree):
    """{"ns::Enum": (file rel, {value: "Name"})} of the game's enum classes,
    values counted as the compiler does (an enumerator whose value is no
    plain number ends the names known)."""
    out = {}
    for p in tree.files:
        text = strip_comments(tree.text[p])
        for m in ENUM_BODY.finditer(text):
            ns = namespace_at(text, m.start())
            names, value = {}, 0
            for item in m.group(2).split(","):
                item = item.strip()
                if not item:
                    continue
                name, _, given = (x.strip() for x in item.partition("="))
                if given:
                    try:
                        value = int(given, 0)
                    except ValueError:
                        break
                names[value] = name
                value += 1
            out[f"{ns}::{m.group(1)}" if ns else m.group(1)] = (tree.rel[p], names)
    return out


def schedule_rank(tree):
    """The per-frame schedules in the order they run (kPhasedSchedules)."""
    path = tree.game / "state/phase.hpp"
    text = path.read_text() if path.exists() else ""
    m = re.search(r"kPhasedSchedules\s*=\s*\{([^}]*)\}", text)
    names = re.findall(r"eng::(\w+)", m.group(1)) if m else []
    return {n: i for i, n in enumerate(names)}


def set_name(label, known):
    """"fx::FxOrder::FxPlaySounds" for "fx::FxOrder=3"."""
    m = SET_LABEL.match(label)
    if not m:
        return label
    kind, value = m.group(1), int(m.group(2))
    names = known.get(kind, (None, {}))[1]
    return f"{kind}::{names[value]}" if value in names else f"{kind}={value}"


def order_graph(dump, known):
    """What the dump's graphs say of sets and steps:
    - steps: {folder: {(schedule, step value): set of system names}}, each
      system under the steps its sets reach (through their parents);
    - single: {set label: system} of the published sets (an enum class of the
      game's, the spine left out) whose systems, over every start and
      schedule, are one."""
    steps, members = {}, {}
    for graph in graphs_of(dump):
        nodes, parents = {}, {}
        for line in graph.read_text().splitlines():
            f = line.split("\t")
            if f[0] == "N" and len(f) >= 7:
                nodes[(f[1], f[2])] = (f[4], f[5], f[6].split())
            elif f[0] == "S" and len(f) >= 5 and f[3] == "in" and f[4].startswith("set "):
                parents.setdefault((f[1], f[2]), set()).add(f[4][4:])
        for (schedule, _), (name, place, sets) in nodes.items():
            # the sets the system is in, its own and their parents, walked up
            reached, todo = set(), list(sets)
            while todo:
                label = todo.pop()
                if label in reached:
                    continue
                reached.add(label)
                todo.extend(parents.get((schedule, label), ()))
            for label in reached:
                members.setdefault(label, set()).add(name)
            folder = place[5:].split("/", 1)[0] if place.startswith("game/") else None
            if folder is None:
                continue
            for label in reached:
                m = SET_LABEL.match(label)
                if m and m.group(1) == "state::Step":
                    steps.setdefault(folder, {}).setdefault((schedule, int(m.group(2))), set()).add(name)
    single = {}
    for label, systems in members.items():
        m = SET_LABEL.match(label)
        if m and m.group(1) in known and m.group(1) not in SPINE and len(systems) == 1:
            single[label] = next(iter(systems))
    return steps, single


def message_traffic(dump):
    """{folder: {"sends": set, "reads": set}} from the dump's graph files."""
    out = {}
    for graph in graphs_of(dump):
        for line in graph.read_text().splitlines():
            fields = line.split("\t")
            if len(fields) < 8 or fields[0] != "N":
                continue
            place = fields[5]
            if not place.startswith("game/"):
                continue
            folder = place[5:].split("/", 1)[0]
            access = fields[7]
            for kind, name in MESSAGE.findall(access):
                name = name.rstrip()
                slot = out.setdefault(folder, {"sends": set(), "reads": set()})
                slot["sends" if kind == "S" else "reads"].add(name)
    return out


def about(lines):
    """A size to two figures (24, 440, 6.7k, 62k), so that the map changes
    with a folder's size, not with each line written."""
    if lines < 100:
        return str(lines)
    r = int(round(lines, 2 - len(str(lines))))
    if r < 1000:
        return str(r)
    if r < 10000:
        return f"{r / 1000:.1f}k"
    return f"{r // 1000}k"


def code_list(items):
    return ", ".join(f"`{i}`" for i in items) if items else "none"


def draw(tree, dump):
    layers = read_layers(tree.game / "layers.txt")
    traffic = message_traffic(dump)
    known = enums(tree)
    steps, single = order_graph(dump, known)
    step_names = known.get("state::Step", (None, {}))[1]
    rank = schedule_rank(tree)
    # the sets of one system, under the folder whose file declares the set
    single_of = {}
    for label, system in single.items():
        kind = SET_LABEL.match(label).group(1)
        single_of.setdefault(tree.folder_of(known[kind][0]), []).append((set_name(label, known), system))
    folders = sorted({tree.folder_of(r) for r in tree.rel.values()} - {""})
    placed = {f for _, _, fs in layers for f in fs}
    # who reads which header: header rel -> set of reading folders
    readers = {}
    for p in tree.files:
        me = tree.folder_of(tree.rel[p])
        for inc in tree.includes[p]:
            if inc.startswith("game/"):
                target = inc[5:]
                if tree.folder_of(target) != me and (tree.game / target).exists():
                    readers.setdefault(target, set()).add(me)
    out = []
    out.append("# The game's map")
    out.append("")
    out.append("Written by `scripts/game-map.sh` from the code (game/layers.txt, the folders, their includes and")
    out.append("sizes, and the strict app test's order dump); `game.map_current` fails when it is stale. Do not edit")
    out.append("it by hand. The layers run lowest first: a folder may use its own layer and those before it on this")
    out.append("page, never a later one. For each folder: its plugins (the one in `plugin.cpp` is the door the app")
    out.append("adds) and the plugins they need; the record headers other folders read, with how many folders")
    out.append("read each; the order sets it publishes for other folders' systems, and those of them that hold one")
    out.append("system (over every start and schedule of the dump); the messages its systems send and read (as")
    out.append("declared, over every start of the dump); its systems by step of the spine (`state::Step`, in each")
    out.append("per-frame schedule); its product lines (to two figures) and files, tests left out.")
    out.append("")
    out.append(f"Sets that hold one system: {len(single)} (published sets, the spine's steps left out; a figure of")
    out.append("game/figures.txt, which scripts/check-layers.sh reads here).")
    out.append("")
    total_lines = 0
    sizes = {}
    for f in folders:
        files = [p for p in tree.files if tree.folder_of(tree.rel[p]) == f]
        lines = sum(tree.text[p].count("\n") for p in files)
        sizes[f] = (lines, len(files))
        total_lines += lines
    out.append("| layer | folders | lines |")
    out.append("|---|---|---|")
    for name, _, fs in layers:
        present = [f for f in fs if f in sizes]
        out.append(f"| {name} | {len(present)} | {about(sum(sizes[f][0] for f in present))} |")
    out.append(f"| all | {len(folders)} | {about(total_lines)} |")
    out.append("")
    for name, note, fs in layers + ([("unplaced", "folders game/layers.txt does not list", sorted(set(folders) - placed))] if set(folders) - placed else []):
        present = sorted(f for f in fs if f in sizes)
        out.append(f"## Layer {name}")
        out.append("")
        if note:
            out.append(note[0].upper() + note[1:])
            out.append("")
        for f in present:
            files = [p for p in tree.files if tree.folder_of(tree.rel[p]) == f]
            lines, count = sizes[f]
            out.append(f"### `{f}/`")
            out.append("")
            out.append(f"- size: {about(lines)} lines in {count} files")
            plugins = []
            needs = set()
            for p in files:
                text = strip_comments(tree.text[p])
                if p.suffix != ".cpp":
                    for m in PLUGIN_DECL.finditer(text):
                        ns = namespace_at(text, m.start())
                        plugins.append((f"{ns}::{m.group(1)}" if ns else m.group(1), tree.rel[p]))
                for m in NEEDS.finditer(text):
                    args = [a.strip() for a in re.split(r",(?![^<]*>)", m.group(1))]
                    needs.update(args[1:])
            if plugins:
                doors = []
                for plugin, header in sorted(plugins):
                    short = plugin.rsplit("::", 1)[-1]
                    built = sorted(tree.rel[p] for p in files if p.suffix == ".cpp" and re.search(
                        r"\b" + short + r"::build\s*\(", tree.text[p]))
                    where = f"{built[0]}" if built else header
                    doors.append(f"`{plugin}` ({where})")
                out.append("- plugins: " + ", ".join(doors))
            else:
                out.append("- plugins: none (records and functions that other folders' plugins use)")
            if needs:
                out.append("- needs: " + code_list(sorted(needs)))
            read = sorted((h, len(r)) for h, r in readers.items() if tree.folder_of(h) == f and tree.is_record(h))
            read.sort(key=lambda hr: (-hr[1], hr[0]))
            if read:
                out.append("- records others read: " + ", ".join(f"`{h[len(f) + 1:]}` ({n})" for h, n in read))
            heavy = sorted((h, len(r)) for h, r in readers.items() if tree.folder_of(h) == f and not tree.is_record(h))
            heavy.sort(key=lambda hr: (-hr[1], hr[0]))
            if heavy:
                out.append("- other headers others include: " + ", ".join(f"`{h[len(f) + 1:]}` ({n})" for h, n in heavy))
            sets = []
            for p in files:
                if p.name == "order_set.hpp" or p.name.endswith("_set.hpp"):
                    text = strip_comments(tree.text[p])
                    for m in ENUM.finditer(text):
                        ns = namespace_at(text, m.start())
                        sets.append(f"{ns}::{m.group(1)}" if ns else m.group(1))
            if sets:
                out.append("- order sets: " + code_list(sorted(set(sets))))
            if f in single_of:
                out.append("- sets that hold one system: " + ", ".join(
                    f"`{name}` (`{system}`)" for name, system in sorted(single_of[f])))
            msg = traffic.get(f, {"sends": set(), "reads": set()})
            if msg["sends"]:
                out.append("- sends: " + code_list(sorted(msg["sends"])))
            if msg["reads"]:
                out.append("- reads: " + code_list(sorted(msg["reads"])))
            if f in steps:
                out.append("- systems by step:")
                for (schedule, step) in sorted(steps[f], key=lambda k: (rank.get(k[0], len(rank)), k[0], k[1])):
                    shown = step_names.get(step, f"step {step}")
                    out.append(f"  - {schedule} {shown}: " + code_list(sorted(steps[f][(schedule, step)])))
            out.append("")
    return "\n".join(out).rstrip("\n") + "\n"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dump", required=True, type=pathlib.Path)
    ap.add_argument("--tree", type=pathlib.Path, default=pathlib.Path(__file__).resolve().parent.parent)
    ap.add_argument("--out", type=pathlib.Path)
    ap.add_argument("--check", action="store_true")
    a = ap.parse_args()
    tree = Tree(a.tree)
    target = a.out or tree.game / "MAP.md"
    text = draw(tree, a.dump)
    if a.check:
        old = target.read_text() if target.exists() else ""
        if old != text:
            import difflib
            diff = list(difflib.unified_diff(old.splitlines(), text.splitlines(), "game/MAP.md", "from the code", lineterm="", n=1))
            print("game-map: game/MAP.md is stale; write it anew with scripts/game-map.sh BUILD_DIR")
            print("\n".join(diff[:60]))
            return 1
        print("game-map: game/MAP.md matches the code")
        return 0
    target.write_text(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
