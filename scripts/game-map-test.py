#!/usr/bin/env python3
"""The map script on a small tree of its own: what each folder shows, folders
coming and going, the same map whatever order the dump's files come in, each
folder's systems by step and the sets that hold one system, and the stale
check naming the script to run."""
import importlib.util
import pathlib
import subprocess
import sys
import tempfile

SCRIPT = pathlib.Path(__file__).resolve().parent / "game-map.py"

LAYERS = """# The layers.
#
# the lowest: words.
vocab state words
# the features.
match shots{extra}
"""

FILES = {
    "words/words.hpp": '#pragma once\n#include "engine/core/world.hpp"\nnamespace words {\nstruct Word {};\n}\n',
    "shots/shot.hpp": '#pragma once\n#include "game/words/words.hpp"\nnamespace shots {\nstruct Shot {};\n}\n',
    # a namespace closed before the plugin's: the plugin is shots::ShotsPlugin
    "shots/shots.hpp": ('#pragma once\n#include "engine/core/app.hpp"\nnamespace draw {\nstruct List {};\n}\nnamespace shots {\n'
                        'struct ShotsPlugin : eng::Plugin {\n  void build(eng::App& app) override;\n};\n}\n'),
    "shots/plugin.cpp": ('#include "game/shots/shots.hpp"\n#include "engine/core/plugin_needs.hpp"\nnamespace shots {\n'
                         'void ShotsPlugin::build(eng::App& app) { eng::needs<ShotsPlugin, words::WordsPlugin>(app); }\n}\n'),
    "shots/order_set.hpp": "#pragma once\nnamespace shots {\nenum class ShotsOrder { Fire, Reload = 4, Aim, Lone };\n}\n",
    "state/phase.hpp": ("#pragma once\nnamespace state {\nenum class Phase { Input, Present };\n"
                        "enum class Step : std::uint8_t {\n  Devices, Fire,\n  Hud,\n};\n"
                        "inline constexpr std::array<eng::ScheduleLabel, 2> kPhasedSchedules = {eng::Update, eng::PostUpdate};\n}\n"),
    "words/word_set.hpp": "#pragma once\nnamespace words {\nenum class WordSet { Say, Hear };\n}\n",
    "shots/plugin_test.cpp": '#include "game/shots/shot.hpp"\n',
    "words/reader.cpp": '#include "game/shots/shot.hpp"\n#include "game/shots/shots.hpp"\n',
}

GRAPHS = {
    "a.graph.txt": ("N\tUpdate\t0\t0\tshots::fire\tgame/shots/plugin.cpp:3\t\t W:shots::Ammo S:eng::Messages<shots::Fired>\n"
                    "N\tUpdate\t1\t1\twords::hear\tgame/words/reader.cpp:9\t\t R:eng::Messages<shots::Fired>\n"),
    "b.graph.txt": ("N\tUpdate\t0\t0\twords::speak\tgame/words/reader.cpp:12\t\t"
                    " S:eng::Messages<words::Said<eng::Entity> > R:eng::Time\n"),
    # Sets and steps: a system in a step directly or through its folder's
    # set; sets of one system or more, over the starts and the schedules,
    # holding systems directly or through the sets inside them.
    "c.graph.txt": ("N\tUpdate\t0\t0\tshots::fire\tgame/shots/plugin.cpp:3\t state::Step=1 shots::ShotsOrder=0"
                    " shots::ShotsOrder=4 eng::TransformSystems=0\t\n"
                    "N\tUpdate\t1\t1\twords::hear\tgame/words/reader.cpp:9\t words::WordSet=1\t\n"
                    "N\tUpdate\t2\t2\twords::speak\tgame/words/reader.cpp:12\t words::WordSet=1\t\n"
                    "N\tPostUpdate\t0\t0\twords::tidy\tgame/words/reader.cpp:20\t state::Step=0 words::WordSet=0\t\n"
                    "S\tUpdate\twords::WordSet=1\tin\tset state::Step=2\n"
                    "S\tUpdate\twords::WordSet=1\tin\tset shots::ShotsOrder=5\n"
                    "S\tUpdate\twords::WordSet=1\tbefore\tset shots::ShotsOrder=0\n"
                    "S\tPostUpdate\twords::WordSet=0\tin\tset shots::ShotsOrder=6\n"),
    "d.graph.txt": "N\tFixedUpdate\t0\t0\tshots::reload\tgame/shots/plugin.cpp:5\t shots::ShotsOrder=4\t\n",
}


def tree(root, extra_folder=None, drop=()):
    (root / "game").mkdir(parents=True, exist_ok=True)
    (root / "game/layers.txt").write_text(LAYERS.format(extra=" " + extra_folder if extra_folder else ""))
    for rel, text in FILES.items():
        if rel.split("/")[0] in drop:
            continue
        path = root / "game" / rel
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)


def dump(root, order):
    d = root / "dump"
    d.mkdir(exist_ok=True)
    for name in order:
        (d / name).write_text(GRAPHS[name])
    return d


def run(root, d, *extra):
    return subprocess.run([sys.executable, str(SCRIPT), "--dump", str(d), "--tree", str(root), *extra],
                          capture_output=True, text=True)


failures = []

# Sizes to two figures, across the places where the figure's form changes.
sys.argv = [str(SCRIPT)]
spec = importlib.util.spec_from_file_location("game_map", SCRIPT)
game_map = importlib.util.module_from_spec(spec)
spec.loader.exec_module(game_map)
for lines, shown in [(0, "0"), (99, "99"), (100, "100"), (443, "440"), (995, "1.0k"), (1049, "1.0k"),
                     (6694, "6.7k"), (9960, "10k"), (61778, "62k"), (125400, "130k")]:
    if game_map.about(lines) != shown:
        failures.append(f"{lines} lines are shown as {game_map.about(lines)}, not {shown}")


def check(what, ok, detail=""):
    if not ok:
        failures.append(f"{what}\n{detail}")


with tempfile.TemporaryDirectory() as tmp:
    root = pathlib.Path(tmp) / "one"
    tree(root)
    d = dump(root, ["a.graph.txt", "b.graph.txt", "c.graph.txt", "d.graph.txt"])
    r = run(root, d)
    check("the script runs", r.returncode == 0, r.stderr)
    text = (root / "game/MAP.md").read_text()
    shots = text[text.index("### `shots/`"):]
    words = text[text.index("### `words/`"):text.index("## Layer match")]
    cases = [
        ("the layer's own note heads it, not the table's header", "## Layer vocab\n\nThe lowest: words." in text),
        ("the door plugin and where it is built", "- plugins: `shots::ShotsPlugin` (shots/plugin.cpp)" in shots),
        ("the plugins it needs", "- needs: `words::WordsPlugin`" in shots),
        ("a record header another folder reads", "- records others read: `shot.hpp` (1)" in shots),
        ("a plugin header is no record header", "- other headers others include: `shots.hpp` (1)" in shots),
        ("the order sets it publishes", "- order sets: `shots::ShotsOrder`" in shots),
        ("what its systems send", "- sends: `shots::Fired`" in shots),
        ("a message read by another folder's system", "- reads: `shots::Fired`" in words),
        ("a message whose name holds a space", "- sends: `words::Said<eng::Entity>`" in words),
        ("tests are left out of the size", "- size: 24 lines in 4 files" in shots),
        ("a layer's lines to two figures", "| match | 1 | 24 |" in text),
        ("a folder without a plugin", "- plugins: none" in words),
        # ShotsOrder::Fire holds shots::fire alone; Reload two systems of two
        # starts; Aim the two of a set inside it; Lone the one of a set
        # inside it, in another schedule; WordSet::Say one, WordSet::Hear
        # two. The spine's step of one system and the engine's set are no
        # published sets.
        ("the count of sets that hold one system", "\nSets that hold one system: 3 (" in text),
        ("a folder's sets that hold one system, with their systems",
         "- sets that hold one system: `shots::ShotsOrder::Fire` (`shots::fire`), "
         "`shots::ShotsOrder::Lone` (`words::tidy`)\n" in shots),
        ("a set of one system under the folder that declares it",
         "- sets that hold one system: `words::WordSet::Say` (`words::tidy`)\n" in words),
        ("a system in its step", "- systems by step:\n  - Update Fire: `shots::fire`\n" in shots),
        ("systems in a step through their folder's set, the schedules in their running order",
         "- systems by step:\n  - Update Hud: `words::hear`, `words::speak`\n  - PostUpdate Devices: `words::tidy`\n" in words),
    ]
    for what, ok in cases:
        check(what, ok, text)

    # The dump's files in another order give the same map.
    other = pathlib.Path(tmp) / "two"
    tree(other)
    d2 = dump(other, ["d.graph.txt", "b.graph.txt", "c.graph.txt", "a.graph.txt"])
    run(other, d2)
    check("the map does not depend on the dump's order", (other / "game/MAP.md").read_text() == text)

    # A stale map is found and the script to run is named; a current one passes.
    r = run(root, d, "--check")
    check("a current map passes the check", r.returncode == 0, r.stdout)
    (root / "game/MAP.md").write_text(text.replace("24 lines", "23 lines"))
    r = run(root, d, "--check")
    check("a stale map fails the check, naming the script",
          r.returncode != 0 and "scripts/game-map.sh" in r.stdout and "24 lines" in r.stdout, r.stdout)

    # Folders coming and going: one the table lists that is gone, one the
    # table does not list yet, and a new folder in its layer.
    moved = pathlib.Path(tmp) / "three"
    tree(moved, extra_folder="gone", drop=("words",))
    (moved / "game/stray").mkdir()
    (moved / "game/stray/stray.hpp").write_text("#pragma once\n")
    r = run(moved, dump(moved, ["a.graph.txt", "b.graph.txt", "c.graph.txt", "d.graph.txt"]))
    check("a tree without a listed folder still maps", r.returncode == 0, r.stderr)
    text3 = (moved / "game/MAP.md").read_text()
    check("a folder gone has no section", "### `words/`" not in text3 and "### `gone/`" not in text3, text3)
    check("a folder the table does not list is shown as unplaced",
          "## Layer unplaced" in text3 and "### `stray/`" in text3, text3)

    # No dump: a clear refusal, not a map without messages.
    r = run(root, pathlib.Path(tmp) / "nowhere")
    check("a missing dump is refused, naming the script", r.returncode != 0 and "game-map.sh" in r.stderr, r.stderr)

for f in failures:
    print("game-map-test: " + f)
print(f"game-map-test: {0 if failures else 1} passed, {1 if failures else 0} failed")
sys.exit(1 if failures else 0)
