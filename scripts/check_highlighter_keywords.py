#!/usr/bin/env python3
"""Checks the word lists of the text viewer's highlighters against the language
reference text they were taken from, so a list is typed once and checked here.

Usage: scripts/check_highlighter_keywords.py REFERENCE.md [--print CLASS]

For every highlighter source in viewers/text/highlighters/, the reference's
section about its class (the first line that names the class followed by
"(unit") up to the next "# " heading gives its lists:
  "Keywords (N...): ...", "- Word operators (N): ...", "- Pragma names (N): ...",
  "- Variables (N): ..." and "these N keywords: ...".
Each list in the source (`kKeywords`, `kOperators`, `kPragmas`, `kVariables`)
must hold the same words, N of them, sorted by ordinal (byte) comparison, the
order the keyword-list highlighter's binary search relies on.
--print CLASS prints the reference's lists for CLASS as sorted C++ arrays.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
SOURCES = ROOT / "viewers" / "text" / "highlighters"
LABELS = {
    "Keywords": "kKeywords",
    "Word operators": "kOperators",
    "Pragma names": "kPragmas",
    "Variables": "kVariables",
}
LIST_RE = re.compile(r'^(?:- )?(Keywords|Word operators|Pragma names|Variables) \((\d+)[^)]*\):(.*)$')
TAIL_RE = re.compile(r'these (\d+) keywords:(.*)$')
QUOTED = re.compile(r'"([^"]*)"')


def section(reference, cls):
    lines = reference.splitlines()
    for i, line in enumerate(lines):
        if f"`{cls}` (unit" in line:
            start = i
            while start > 0 and not lines[start].startswith("# "):
                start -= 1
            end = i + 1
            while end < len(lines) and not lines[end].startswith("# "):
                end += 1
            return lines[start:end]
    return None


def reference_lists(reference, cls):
    found = {}
    for line in section(reference, cls) or []:
        m = LIST_RE.match(line)
        if m:
            found[LABELS[m.group(1)]] = (int(m.group(2)), QUOTED.findall(m.group(3)))
            continue
        m = TAIL_RE.search(line)
        if m:
            found["kKeywords"] = (int(m.group(1)), QUOTED.findall(m.group(2)))
    return found


def source_lists(text):
    found = {}
    for m in re.finditer(r'\b(kKeywords|kOperators|kPragmas|kVariables)\[\]\s*=\s*\{(.*?)\};', text, re.S):
        found[m.group(1)] = QUOTED.findall(m.group(2))
    return found


def ordinal(words):
    return sorted(words, key=lambda w: w.encode("latin-1"))


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    reference = pathlib.Path(argv[1]).read_text(encoding="utf-8")
    if len(argv) == 4 and argv[2] == "--print":
        for name, (count, words) in reference_lists(reference, argv[3]).items():
            print(f"// {count} words")
            body = ", ".join(f'"{w}"' for w in ordinal(words))
            print(f"const char* const {name}[] = {{{body}}};")
        return 0
    failures = 0
    checked = 0
    for path in sorted(SOURCES.glob("*.cpp")):
        text = path.read_text(encoding="utf-8")
        classes = re.findall(r'QUARNO_REGISTER_HIGHLIGHTER\((\w+)\)', text)
        ours = source_lists(text)
        if not classes or not ours:
            continue
        theirs = reference_lists(reference, classes[0])
        for name, words in ours.items():
            checked += 1
            if name not in theirs:
                print(f"{path.name}: {name} has no list in the reference")
                failures += 1
                continue
            count, expected = theirs[name]
            problems = []
            if len(expected) != count:
                problems.append(f"the reference names {count} words but lists {len(expected)}")
            if sorted(words) != sorted(expected):
                missing = sorted(set(expected) - set(words))
                extra = sorted(set(words) - set(expected))
                problems.append(f"missing {missing}, extra {extra}")
            if words != ordinal(words):
                problems.append("not in ordinal order")
            if len(set(words)) != len(words):
                problems.append("duplicates")
            for p in problems:
                print(f"{path.name}: {name}: {p}")
            failures += bool(problems)
    print(f"{checked} lists checked, {failures} with problems")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
