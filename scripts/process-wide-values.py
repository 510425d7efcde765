#!/usr/bin/env python3
"""Lists the process-wide mutable values in game/ (tests left out): atomics,
function-local statics, static data members and namespace-scope variables
that are not const. Each line says whether the file is named in a layer's
process_wide.hpp, which lists what stays process-wide with its reason. It
exits 1 when a value is in a file no process_wide.hpp names (a value that
stays belongs in its layer's list, with the reason; any other belongs in the
world), 0 when every value is listed.

A value declared in a class body without `static` is a field, and one in a
function body without `static` is a local: each app (or call) has its own,
so neither is listed. The scan follows the braces to tell them apart.

  scripts/process-wide-values.py [--unlisted] [game dir]
"""
import pathlib
import re
import sys

args = [a for a in sys.argv[1:] if not a.startswith("--")]
only_unlisted = "--unlisted" in sys.argv[1:]
game = pathlib.Path(args[0] if args else pathlib.Path(__file__).resolve().parent.parent / "game")

IMMUTABLE = r"(?:const|constexpr|constinit\s+const|thread_local\s+const)\b"
# A static local, member or namespace value: `static T name = ...;`, `static T name;`, `static T name{...};`
STATIC_VALUE = re.compile(r"^\s*(?:inline\s+)?static\s+(?!" + IMMUTABLE + r"|_assert|_cast|inline\b)"
                          r"(?:thread_local\s+)?[\w:<>,\s\*&]+?\s+[\*&]?\w+\s*(?:=|;|\{|\[)")
ATOMIC = re.compile(r"\bstd::atomic(?:_\w+|<)")
# Namespace-scope variables written as `T g_name...` or `std::atomic<...> name...` at the left margin.
GLOBAL_VALUE = re.compile(r"^(?=\S)(?!static|const|constexpr|inline\s+const|using|typedef|return|template|#)"
                          r"[\w:<>,\s\*&]+?\s+g_\w+\s*(?:=|;|\{)")
# A type alias or typedef names a type, not a value (`using Flag = std::atomic<bool>;`).
TYPE_ALIAS = re.compile(r"^\s*(?:template\s*<.*>\s*)?(?:using\s+\w+\s*=|typedef\b)")
FUNCTION_DECL = re.compile(r"\)\s*(?:const)?\s*(?:noexcept)?\s*(?:override)?\s*[;{]\s*$")
# A function that hands out an atomic (`std::atomic<bool>& flag() {`) is not
# itself a value: its parameter list is empty or names a type and a parameter,
# where a value's parenthesised initialiser (`x(0)`) does not.
ATOMIC_FUNCTION = re.compile(r"[\w:~]+\s*\(\s*(?:void|[\w:<>,\s\*&]*[\w>\*&]\s+[\*&]?\w+[^()]*)?\)"
                             r"\s*(?:const)?\s*(?:noexcept)?\s*(?:override)?\s*(?:[;{]|$)")

NAMESPACE, CLASS, FUNCTION = "namespace", "class", "function"
CLASS_HEAD = re.compile(r"^(?:template\s*<.*>\s*)?(?:typedef\s+)?(?:class|struct|union|enum)\b")
NAMESPACE_HEAD = re.compile(r"^(?:inline\s+)?namespace\b|^extern\s*$")
# What comes before a function's (or lambda's, or a statement's) body; a
# constructor's body follows its initialiser list (`) : a_{}, b_{}`).
FUNCTION_HEAD = re.compile(r"(?:\)|\])\s*(?:const|noexcept|override|final|mutable|&|&&|\s)*(?:->\s*[^;{}]*)?$"
                           r"|\)\s*:.*\{\}$|^(?:else|do|try)$|\btry$")


def blank_comments_and_literals(text):
    """The text with comments, strings and character literals turned into
    spaces (newlines kept), and preprocessor lines blanked, so that only the
    code's own braces are left."""
    out = list(text)
    i, n = 0, len(text)

    def blank(a, b):
        for k in range(a, b):
            if out[k] != "\n":
                out[k] = " "

    line_start = True
    while i < n:
        c = text[i]
        if line_start and c in " \t":
            i += 1
            continue
        if line_start and c == "#":
            j = i
            while j < n and text[j] != "\n":
                j = j + 2 if text[j] == "\\" else j + 1
            blank(i, min(j, n))
            i = j
            continue
        line_start = c == "\n"
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            blank(i, j)
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            blank(i, j)
            i = j
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^()\\\s]{0,16})\(', text[i:])
            if not m:
                i += 1
                continue
            end = text.find(")" + m.group(1) + '"', i)
            j = n if end < 0 else end + len(m.group(1)) + 2
            blank(i, j)
            i = j
        elif c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum():  # a digit separator: 1'000
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            blank(i, min(j + 1, n))
            i = j + 1
        else:
            i += 1
    return "".join(out)


def scopes(code):
    """The kind of scope (namespace, class body or function body) at each
    position of the code. A brace that opens neither (an initialiser) keeps
    the kind around it."""
    kinds = [NAMESPACE] * (len(code) + 1)
    # One entry per open brace: its kind, whether it is an initialiser, and
    # the statement text gathered so far at the depth it opened from.
    stack = []
    kind, head = NAMESPACE, []
    for i, c in enumerate(code):
        kinds[i] = kind
        if c == "{":
            text = " ".join("".join(head).split())
            if kind == FUNCTION and not CLASS_HEAD.search(text):
                inner, initialiser = FUNCTION, not FUNCTION_HEAD.search(text) and bool(text)
            elif NAMESPACE_HEAD.search(text):
                inner, initialiser = NAMESPACE, False
            elif CLASS_HEAD.search(text) and not FUNCTION_HEAD.search(text):
                inner, initialiser = CLASS, False
            elif FUNCTION_HEAD.search(text):
                inner, initialiser = FUNCTION, False
            else:
                inner, initialiser = kind, True
            stack.append((kind, initialiser, head))
            kind, head = inner, []
        elif c == "}":
            if not stack:
                continue
            kind, initialiser, head = stack.pop()
            if initialiser:
                head.append("{}")
            else:
                head = []
        elif c == ";":
            head = []
        else:
            head.append(c)
    return kinds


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


def values(text):
    """(line number, kind, code) of each process-wide value in a source."""
    code = blank_comments_and_literals(text)
    kinds = scopes(code)
    shown = text.split("\n")
    offset = 0
    for n, line in enumerate(code.split("\n"), 1):
        start = offset
        offset += len(line) + 1
        if not line.strip() or TYPE_ALIAS.search(line):
            continue
        first = start + len(line) - len(line.lstrip())
        kind = None
        if STATIC_VALUE.search(line) and not FUNCTION_DECL.search(line):
            kind = "static"  # static storage in any scope
        elif GLOBAL_VALUE.search(line) and kinds[first] == NAMESPACE:
            kind = "global"
        else:
            m = ATOMIC.search(line)
            in_parentheses = m and line.count("(", 0, m.start()) > line.count(")", 0, m.start())
            if (m and kinds[start + m.start()] == NAMESPACE and not in_parentheses
                    and not ATOMIC_FUNCTION.search(line, m.end())):
                kind = "atomic"
        if kind:
            yield n, kind, shown[n - 1].split("//", 1)[0].strip()


def main():
    listed = listed_names()
    rows = []
    for path in sorted(game.rglob("*")):
        if path.suffix not in (".cpp", ".hpp") or path.name.endswith("_test.cpp") or "_test_" in path.name:
            continue
        if path.name.endswith("test_support.hpp") or path.name == "process_wide.hpp":
            continue
        rel = path.relative_to(game).as_posix()
        # A file is listed when a process_wide.hpp names it (folder/file.cpp) or its header.
        stem = rel.rsplit(".", 1)[0]
        is_listed = (stem + ".hpp") in listed or (stem + ".cpp") in listed
        if only_unlisted and is_listed:
            continue
        for n, kind, code in values(path.read_text(errors="replace")):
            rows.append(f"{'listed  ' if is_listed else 'UNLISTED'} {kind:6} {rel}:{n}: {code}")
    if rows:
        print("\n".join(rows))
    files = {r.split()[2].rsplit(":", 2)[0] for r in rows if r.startswith("UNLISTED")}
    print(f"-- {len(files)} files with values no process_wide.hpp names", file=sys.stderr)
    if files:
        print("process-wide-values: name each of these files, with why its values stay process-wide, in its "
              "layer's process_wide.hpp, or move its values into the world", file=sys.stderr)
        return 1
    return 0


sys.exit(main())
