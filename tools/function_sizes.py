#!/usr/bin/env python3
# Function sizes in lines over the program's *.cpp files: median, 90th
# percentile and the largest ones. A brace-matching heuristic, not a parser:
# a '{' outside parentheses whose header has a parameter list opens a function.
import argparse
import bisect
import os
import re
import statistics
import sys

FOLDERS = ["app", "net", "screen", "cept", "vt100", "store", "font", "dialogs", "core"]


def strip(text):
    """Blanks comments, literals and preprocessor lines, keeping every newline."""
    out = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c == "#":
            j = i
            while j < n and (text[j] != "\n" or text[j - 1] == "\\"):
                j += 1
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
            continue
        if c == "\n":
            line_start = True
            out.append(c)
            i += 1
            continue
        if not c.isspace():
            line_start = False
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            end = text.find(")" + (m.group(1) if m else "") + '"', i)
            j = n if end < 0 else end + len(m.group(1) if m else "") + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c in "\"'":
            # A quote between digits is a digit separator.
            if c == "'" and i > 0 and text[i - 1].isalnum() and i + 1 < n and text[i + 1].isalnum() and \
                    re.match(r"[0-9a-fA-F]", text[i - 1]) and re.search(r"\b0?[xXbB]?[0-9a-fA-F']*$", text[:i]):
                out.append(" ")
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(" " * (j - i))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def function_name(header):
    """The qualified name before the parameter list, or None."""
    depth = 0
    for k, ch in enumerate(header):
        if ch == "(":
            if depth == 0:
                m = re.search(r"((?:[A-Za-z_~][\w]*\s*(?:<[^;{}()]*>)?\s*::\s*)*~?[A-Za-z_]\w*|operator\s*\S+)\s*$",
                              header[:k])
                return re.sub(r"\s+", "", m.group(1)) if m else None
            depth += 1
        elif ch == ")":
            depth -= 1
    return None


SCOPE = re.compile(r"^\s*(?:template\s*<[^{}]*>\s*)?(?:namespace|class|struct|union|enum|extern)\b")

# A constructor's member initialised with braces: "...) : a_(1), b_{".
MEMBER_INIT = re.compile(r"\)\s*:[^;]*\b(?!const\b|override\b|final\b|noexcept\b|try\b|mutable\b)[A-Za-z_]\w*\s*$")


def functions(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = strip(f.read())
    newlines = [k for k, ch in enumerate(text) if ch == "\n"]
    found = []
    stack = []  # (kind, name, first line); kind is "scope", "function" or "inner"
    parens = 0
    header_start = 0
    for i, ch in enumerate(text):
        if ch == "(":
            parens += 1
        elif ch == ")":
            parens = max(0, parens - 1)
        elif ch == "{":
            header = text[header_start:i]
            kind, name = "inner", None
            if parens == 0 and not any(k == "function" for k, _, _ in stack):
                if SCOPE.match(header) and "(" not in header:
                    kind = "scope"
                elif "(" in header and "=" not in header.split("(")[0] and not MEMBER_INIT.search(header):
                    name = function_name(header)
                    kind = "function" if name else "inner"
            lead = len(header) - len(header.lstrip())
            stack.append((kind, name, bisect.bisect_left(newlines, header_start + lead) + 1))
            # Lambdas and braced initialisers belong to the header around them.
            if kind != "inner":
                header_start = i + 1
        elif ch == "}":
            kind = "inner"
            if stack:
                kind, name, first = stack.pop()
                if kind == "function":
                    found.append((bisect.bisect_left(newlines, i) + 2 - first, name, path, first))
            if kind != "inner":
                header_start = i + 1
        elif ch == ";" and parens == 0:
            header_start = i + 1
    return found


def main():
    ap = argparse.ArgumentParser(description="Function sizes in lines over the program's *.cpp files.")
    ap.add_argument("root", nargs="?", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    ap.add_argument("--top", type=int, default=10, help="how many of the largest functions to list")
    args = ap.parse_args()
    found = []
    for folder in FOLDERS:
        base = os.path.join(args.root, folder)
        for dirpath, _, files in os.walk(base):
            for name in sorted(files):
                if name.endswith(".cpp"):
                    found += functions(os.path.join(dirpath, name))
    if not found:
        print("no functions found under " + args.root, file=sys.stderr)
        return 1
    sizes = sorted(s for s, _, _, _ in found)
    p90 = sizes[min(len(sizes) - 1, int(round(0.9 * (len(sizes) - 1))))]
    print(f"functions {len(sizes)}  median {statistics.median(sizes):g}  p90 {p90}  max {sizes[-1]}")
    for size, name, path, first in sorted(found, key=lambda f: (-f[0], f[1]))[:args.top]:
        print(f"{size:5d}  {name}  {os.path.relpath(path, args.root)}:{first}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
