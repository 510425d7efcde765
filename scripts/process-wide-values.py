#!/usr/bin/env python3
"""Lists the process-wide mutable values in game/ (tests left out): atomics,
function-local statics and namespace-scope variables that are not const. Each
line says whether the file is named in a layer's process_wide.hpp, which lists
what stays process-wide with its reason.

  scripts/process-wide-values.py [--unlisted] [game dir]
"""
import pathlib
import re
import sys

args = [a for a in sys.argv[1:] if not a.startswith("--")]
only_unlisted = "--unlisted" in sys.argv[1:]
game = pathlib.Path(args[0] if args else pathlib.Path(__file__).resolve().parent.parent / "game")

IMMUTABLE = r"(?:const|constexpr|constinit\s+const|thread_local\s+const)\b"
# A static local or a static at namespace scope: `static T name = ...;`, `static T name;`, `static T name{...};`
STATIC_VALUE = re.compile(r"^\s*(?:inline\s+)?static\s+(?!" + IMMUTABLE + r"|_assert|_cast|inline\b)"
                          r"(?:thread_local\s+)?[\w:<>,\s\*&]+?\s+[\*&]?\w+\s*(?:=|;|\{|\[)")
ATOMIC = re.compile(r"\bstd::atomic(?:_\w+|<)")
# Namespace-scope variables written as `T g_name...` or `std::atomic<...> name...` at the left margin.
GLOBAL_VALUE = re.compile(r"^(?=\S)(?!static|const|constexpr|inline\s+const|using|typedef|return|template|#)"
                          r"[\w:<>,\s\*&]+?\s+g_\w+\s*(?:=|;|\{)")
FUNCTION_DECL = re.compile(r"\)\s*(?:const)?\s*(?:noexcept)?\s*(?:override)?\s*[;{]\s*$")


def listed_names():
    """The files the process_wide.hpp headers name, as paths under game/: a
    header names them as game/<path>, <folder>/<file> or, under its own
    folder, by the rest of the path."""
    names = set()
    for h in game.rglob("process_wide.hpp"):
        own = h.parent.relative_to(game).as_posix()
        for token in re.findall(r"[\w./]+\.(?:cpp|hpp)", h.read_text(errors="replace")):
            token = token.removeprefix("game/")
            names.add(token)
            names.add(f"{own}/{token}")
    return names


def main():
    listed = listed_names()
    rows = []
    for path in sorted(game.rglob("*")):
        if path.suffix not in (".cpp", ".hpp") or path.name.endswith("_test.cpp") or "_test_" in path.name:
            continue
        if path.name.endswith("test_support.hpp") or path.name == "process_wide.hpp":
            continue
        rel = path.relative_to(game).as_posix()
        for n, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            code = line.split("//", 1)[0]
            if not code.strip():
                continue
            kind = None
            if STATIC_VALUE.search(code) and not FUNCTION_DECL.search(code):
                kind = "static"
            elif GLOBAL_VALUE.search(code):
                kind = "global"
            elif ATOMIC.search(code) and not re.search(r"#include", code):
                kind = "atomic"
            if not kind:
                continue
            # A file is listed when a process_wide.hpp names it (folder/file.cpp) or its header.
            stem = rel.rsplit(".", 1)[0]
            is_listed = (stem + ".hpp") in listed or (stem + ".cpp") in listed
            if only_unlisted and is_listed:
                continue
            rows.append(f"{'listed  ' if is_listed else 'UNLISTED'} {kind:6} {rel}:{n}: {code.strip()}")
    print("\n".join(rows))
    files = {r.split()[2].rsplit(":", 2)[0] for r in rows if r.startswith("UNLISTED")}
    print(f"-- {len(files)} files with values no process_wide.hpp names", file=sys.stderr)


main()
