#!/usr/bin/env python3
"""Writes one compile unit of a test program (several test files, each included in turn) after
checking that the files can share a unit.

    unity_tests.py OUTPUT ROOT FILE...      (FILE relative to ROOT, the checkout)
    unity_tests.py --wrap FILE...           (puts each file's code in its namespace; then clang-format)

A test program is compiled a few test files to a unit (kelvor_tests() in cmake/Kelvor.cmake), so what
one file declares would otherwise be seen by the files after it: a helper of the same name is an error
at best, and at worst a second overload that quietly wins. Each test file therefore keeps everything
it declares inside one namespace named after the file:

    #include "..."                  (every #include first)

    namespace cltree_items_test {   (the file's name without .cpp)
    namespace {                     (optional: keeps the helpers file-local, unused ones reported)
    ...helpers, fixtures, TEST()s, using-directives...
    } // namespace
    } // namespace cltree_items_test

A macro the file defines is #undef'd at its end, and "#pragma GCC diagnostic push" has its pop. The
check reports every file that breaks the rule with its line, so the rule holds for files added later
too. The unit is rewritten only when its text changes, so an unchanged one is not compiled again.
"""
import os
import re
import sys


def strip(text):
    """The text with comments, string and character literals emptied (line breaks kept), so that
    braces and keywords can be counted."""
    out = []
    i, n = 0, len(text)
    ident = re.compile(r"[A-Za-z0-9_]")
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
            continue
        if text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
            continue
        if c in "\"'":
            # The literal's prefix (u8, u, U, L, R and their mixes) is the identifier before it; any
            # other identifier or number before a quote makes it a digit separator (1'000).
            k = i
            while k > 0 and ident.match(text[k - 1]):
                k -= 1
            prefix = text[k:i]
            if c == "'" and prefix and prefix not in ("u8", "u", "U", "L"):
                out.append(c)
                i += 1
                continue
            if c == '"' and prefix.endswith("R") and prefix in ("R", "u8R", "uR", "UR", "LR"):
                m = re.compile(r'"([^()\\\s]{0,16})\(').match(text, i)
                if m:
                    end = ")" + m.group(1) + '"'
                    j = text.find(end, m.end())
                    j = n if j < 0 else j + len(end)
                    out.append('""' + "\n" * text.count("\n", i, j))
                    i = j
                    continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
            continue
        out.append(c)
        i += 1
    return "".join(out)


def check(path, stem):
    """The file's faults against the rule, as (line, message)."""
    with open(path, encoding="utf-8") as f:
        lines = strip(f.read()).split("\n")
    faults = []
    depth = 0  # braces open
    opened = 0  # the depth at which the file's own namespace was opened, 0 outside it
    pending = ""  # code at file scope since the last brace or semicolon
    pending_line = 0
    defined, undefined = {}, set()
    pushes = pops = 0
    continued = False
    for number, line in enumerate(lines, 1):
        directive = line.lstrip()
        if continued or directive.startswith("#"):
            continued = line.rstrip().endswith("\\")
            m = re.match(r"#\s*(\w+)\s*(.*)", directive)
            if not m:
                continue
            word, rest = m.group(1), m.group(2)
            if word == "include" and depth > 0:
                faults.append((number, "#include inside a namespace or block: every #include comes first"))
            elif word == "define":
                name = re.match(r"\w+", rest)
                if name:
                    defined.setdefault(name.group(0), number)
            elif word == "undef":
                undefined.add(rest.split()[0] if rest.split() else "")
            elif word == "pragma" and re.match(r"GCC\s+diagnostic\s+push", rest):
                pushes += 1
            elif word == "pragma" and re.match(r"GCC\s+diagnostic\s+pop", rest):
                pops += 1
            continue
        for c in line:
            if depth == 0 and c not in "{};":
                if not pending.strip() and not c.isspace():
                    pending_line = number
                pending += c
                continue
            if c == "{":
                if depth == 0:
                    head = " ".join(pending.split())
                    if head == "namespace " + stem:
                        opened = 1
                    else:
                        faults.append((pending_line or number, f"'{head} {{' outside namespace {stem}"))
                    pending = ""
                depth += 1
            elif c == "}":
                depth -= 1
                if depth < 0:
                    faults.append((number, "unbalanced '}'"))
                    depth = 0
            elif c == ";" and depth == 0:
                head = " ".join(pending.split())
                if head:
                    faults.append((pending_line, f"'{head[:60]}' outside namespace {stem}"))
                pending = ""
        pending += " " if depth == 0 else ""
    if pending.strip():
        faults.append((pending_line, f"'{' '.join(pending.split())[:60]}' outside namespace {stem}"))
    if not opened:
        faults.append((1, f"no namespace {stem}"))
    for name, number in defined.items():
        if name not in undefined:
            faults.append((number, f"macro {name} is not #undef'd at the end of the file"))
    if pushes != pops:
        faults.append((1, "'#pragma GCC diagnostic push' without its pop"))
    return faults


def wrap(path):
    """Puts the code of a test file written for a unit of its own inside its namespace: opened after
    the #include lines before the first code, closed at the end."""
    stem = os.path.splitext(os.path.basename(path))[0]
    with open(path, encoding="utf-8") as f:
        text = f.read()
    if re.search(r"^namespace %s \{" % re.escape(stem), text, re.M):
        return
    lines = text.rstrip().split("\n")
    code = strip(text).split("\n")
    after, continued = 0, False
    for i, line in enumerate(code):
        if continued or line.lstrip().startswith("#"):
            continued = line.rstrip().endswith("\\")
            after = i + 1
        elif line.strip():
            break
    closing = ["} // namespace " + stem] if lines[-1].startswith("} //") else ["", "} // namespace " + stem]
    lines = lines[:after] + ["", "namespace %s {" % stem] + lines[after:] + closing
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def main():
    if sys.argv[1] == "--wrap":
        for path in sys.argv[2:]:
            wrap(path)
        return 0
    output, root, files = sys.argv[1], sys.argv[2], sys.argv[3:]
    failed = False
    for rel in files:
        stem = os.path.splitext(os.path.basename(rel))[0]
        for number, message in check(os.path.join(root, rel), stem):
            failed = True
            sys.stderr.write(f"{os.path.join(root, rel)}:{number}: error: {message}\n")
    if failed:
        sys.stderr.write(
            "Test files are compiled several to a unit: each keeps what it declares inside one namespace "
            "named after the file, after its #include lines (cmake/unity_tests.py --wrap FILE does it).\n")
        return 1
    # Included by their path in the checkout (found through the include path), so that the unit's
    # text is the same in every checkout and ccache serves them all.
    text = "// Generated by cmake/unity_tests.py: one compile unit of a test program.\n" + "".join(
        f'#include "{rel}"\n' for rel in files)
    try:
        with open(output, encoding="utf-8") as f:
            if f.read() == text:
                return 0
    except OSError:
        pass
    os.makedirs(os.path.dirname(output) or ".", exist_ok=True)
    with open(output + ".tmp", "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(output + ".tmp", output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
