#!/usr/bin/env python3
"""Writes game/MAP.md, the map of the game drawn from the code: per layer
(game/layers.txt) and folder, its plugins and the plugins they need, the
record headers other folders read, the order sets it publishes, the
messages its systems send and read, and its size.

The messages come from an order dump: the graph files
(<start>.graph.txt) that the strict app test writes with
TARNWICK_ORDER_DUMP=<dir> (scripts/game-map.sh makes one and runs this).
Every start's graph counts, so the map holds what any start declares.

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


def message_traffic(dump):
    """{folder: {"sends": set, "reads": set}} from the dump's graph files."""
    out = {}
    graphs = sorted(dump.glob("*.graph.txt"))
    if not graphs:
        sys.exit(f"game-map: no *.graph.txt in {dump} (make one with scripts/game-map.sh)")
    for graph in graphs:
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
    out.append("read each; the order sets it publishes for other folders' systems; the messages its systems send")
    out.append("and read (as declared, over every start of the dump); its product lines (to two figures) and files,")
    out.append("tests left out.")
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
            msg = traffic.get(f, {"sends": set(), "reads": set()})
            if msg["sends"]:
                out.append("- sends: " + code_list(sorted(msg["sends"])))
            if msg["reads"]:
                out.append("- reads: " + code_list(sorted(msg["reads"])))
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
