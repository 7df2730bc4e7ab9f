#!/usr/bin/env python3
"""Checks that the documents name only what exists, and say what the tree does.

    check_docs.py ROOT              the documents of the tree at ROOT: exit 1 and
                                    one line per fault, 0 when there is none
    check_docs.py ROOT --expect F   passes when the faults found are exactly the
                                    ones F lists ("FILE [KIND]" a line): a tree
                                    made to be refused

The documents are README.md, docs/*.md and packaging/*.1.in. What they are held
to is read from the tree itself: the scripts, CMakePresets.json, the tests'
CMakeLists.txt and sources, scripts/test.sh, cmake/check_layers.cmake, the exit
codes in the code, the minimum CMake in CMakeLists.txt.
"""

import json
import os
import re
import subprocess
import sys

TOP_DIRS = ("app", "assets", "bench", "cmake", "docs", "packaging", "platform", "scripts",
            "settings", "shaping", "tests", "tools", "watcher", ".ci")
TOP_FILES = ("CMakeLists.txt", "CMakePresets.json", "LICENSE", "README.md")
# The CMake each release ships, for the releases a document may name.
RELEASE_CMAKE = {
    "Debian 11": (3, 18), "Debian 12": (3, 25), "Debian 13": (3, 31),
    "Ubuntu 20.04": (3, 16), "Ubuntu 22.04": (3, 22), "Ubuntu 24.04": (3, 28),
}
MONTHS = ("January|February|March|April|May|June|July|August|September|October|"
          "November|December")
DATE = re.compile(r"\b20\d\d-\d\d-\d\d\b|\b\d{1,2} (?:%s) 20\d\d\b" % MONTHS)
# A table cell that holds a measured figure, or a header that gives one's unit.
FIGURE_CELL = re.compile(r"^[\d.,]+ ?(?:ms|µs|MiB|kB|%)(?:\W|$)|\((?:ms|µs|MiB|kB|ms/min)\)|"
                         r"% of a core|^[\d.,]+(?: / [\d.,]+)?(?: \([\d., /x]+\))?$")
COMMIT = re.compile(r"\b[0-9a-f]{7,40}\b")


class Faults:
    def __init__(self):
        self.found = []

    def add(self, path, line, kind, message):
        self.found.append((path, line, kind, message))


def read(root, rel):
    with open(os.path.join(root, rel), encoding="utf-8") as f:
        return f.read()


def exists(root, rel):
    return os.path.exists(os.path.join(root, rel))


# ---------------------------------------------------------------- the documents


class Doc:
    """A Markdown document: its paragraphs, code spans, fenced lines, tables."""

    def __init__(self, root, rel):
        self.rel = rel
        self.text = read(root, rel)
        self.lines = self.text.split("\n")
        self.fenced = []  # (line number, text)
        self.paragraphs = []  # (first line number, text), fences and tables apart
        self.tables = []  # (first line number, rows of cells)
        self.headings = []  # (line number, title)
        para, start, table, fence = [], 0, [], False
        for n, line in enumerate(self.lines, 1):
            if line.lstrip().startswith("```"):
                fence = not fence
                self._end(para, start)
                para = []
                continue
            if fence:
                self.fenced.append((n, line))
                continue
            stripped = line.strip()
            if stripped.startswith("|"):
                if not table:
                    self._end(para, start)
                    para = []
                    self.tables.append((n, table))
                cells = [c.strip() for c in stripped.strip("|").split("|")]
                if not all(re.fullmatch(r":?-+:?", c) for c in cells):
                    table.append(cells)
                continue
            table = []
            if stripped.startswith("#"):
                self._end(para, start)
                para = []
                self.headings.append((n, stripped.lstrip("#").strip()))
                continue
            if not stripped:
                self._end(para, start)
                para = []
                continue
            if not para:
                start = n
            para.append(line)
        self._end(para, start)

    def _end(self, para, start):
        if para:
            self.paragraphs.append((start, "\n".join(para)))

    def spans(self):
        """Inline code spans: (line number, text), a span may run over lines."""
        for start, text in self.paragraphs:
            for m in re.finditer(r"`([^`]+)`", text):
                yield start + text[:m.start()].count("\n"), m.group(1).replace("\n", " ")
        for start, rows in self.tables:
            for i, row in enumerate(rows):
                for cell in row:
                    for m in re.finditer(r"`([^`]+)`", cell):
                        yield start + i, m.group(1)

    def links(self):
        for n, line in enumerate(self.lines, 1):
            for m in re.finditer(r"\]\(([^)\s]+)\)", line):
                yield n, m.group(1)

    def code(self):
        """Every piece of code: the spans and the fenced lines."""
        yield from self.spans()
        yield from self.fenced

    def anchors(self):
        slugs = set()
        for _, title in self.headings:
            slug = re.sub(r"[^\w\- ]", "", title.lower()).replace(" ", "-")
            slugs.add(slug)
        return slugs


def documents(root):
    docs = []
    if exists(root, "README.md"):
        docs.append("README.md")
    if exists(root, "docs"):
        docs += sorted("docs/" + f for f in os.listdir(os.path.join(root, "docs"))
                       if f.endswith(".md"))
    return docs


def manual_pages(root):
    folder = os.path.join(root, "packaging")
    if not os.path.isdir(folder):
        return []
    return sorted("packaging/" + f for f in os.listdir(folder) if f.endswith(".1.in"))


def sentences(text):
    return re.split(r"(?<=[.!?])\s+", text.replace("\n", " "))


# ---------------------------------------------------------------- the tree


def tree_facts(root):
    facts = {}
    presets = json.loads(read(root, "CMakePresets.json"))
    facts["presets"] = {kind: {p["name"] for p in presets.get(kind, [])}
                        for kind in ("configurePresets", "buildPresets", "testPresets")}
    need = presets.get("cmakeMinimumRequired", {})
    facts["preset_cmake"] = (need.get("major"), need.get("minor"))
    m = re.search(r"cmake_minimum_required\(VERSION (\d+)\.(\d+)", read(root, "CMakeLists.txt"))
    facts["cmake"] = (int(m.group(1)), int(m.group(2))) if m else None

    labels, added, suites, cases = set(), set(), set(), set()
    for folder, _, files in os.walk(root):
        rel = os.path.relpath(folder, root)
        # Not the build's folders, nor this check's own trees made to be refused.
        if rel.startswith(("build", ".git", os.path.join("tests", "docs"))):
            continue
        for f in files:
            path = os.path.join(folder, f)
            if f == "CMakeLists.txt":
                text = open(path, encoding="utf-8").read()
                labels.update(re.findall(r"\bLABELS\s+(\w+)", text))
                for name in re.findall(r"add_test\(NAME\s+(\S+)", text):
                    added.add(re.sub(r"\$\{\w+\}", "X", name))
            elif f.endswith((".cpp", ".h")) and (rel == "tests" or rel.startswith("tests" + os.sep)):
                text = open(path, encoding="utf-8").read()
                for suite, case in re.findall(r"\bTEST(?:_F|_P)?\(\s*(\w+)\s*,\s*(\w+)", text):
                    suites.add(suite)
                    cases.add(suite + "." + case)
    facts["labels"] = labels
    facts["test_names"] = added | cases
    facts["added_tests"] = added
    facts["suites"] = suites
    facts["test_prefixes"] = {n.split(".")[0] for n in added if "." in n}
    return facts


def valgrind_exclusions(root):
    """What scripts/test.sh leaves out of its valgrind run, and its labels."""
    text = read(root, "scripts/test.sh")
    m = re.search(r"TOBBELIN_TEST_WRAPPER=[^\n]*valgrind.*?\n\s*run_ctest([^\n]*)", text, re.S)
    if not m:
        return None
    args = m.group(1)
    exclude = re.search(r"-E\s+'?([^'\s]+)'?", args)
    return set(exclude.group(1).split("|")) if exclude else set()


def exit_codes(root):
    """The exit codes the program's code defines: 0, main's returns, the exit
    calls, and the runtime's named codes."""
    codes = {0}
    for folder in ("app", "platform"):
        for dirpath, _, files in os.walk(os.path.join(root, folder)):
            for f in files:
                if not f.endswith((".cpp", ".h")):
                    continue
                text = open(os.path.join(dirpath, f), encoding="utf-8").read()
                codes.update(int(c) for c in re.findall(r"\bkExit\w*\s*=\s*(\d+)", text))
                codes.update(int(c) for c in re.findall(r"\b_?[Ee]xit\((\d+)\)", text))
                if f == "main.cpp":
                    codes.update(int(c) for c in re.findall(r"\breturn (\d+);", text))
    return codes


def layer_rules(root):
    """cmake/check_layers.cmake's may_include lists, each folder to those it may
    include (itself left out)."""
    text = read(root, "cmake/check_layers.cmake")
    sets = {}
    for name, body in re.findall(r"set\((\S+)\s+([^)]*)\)", text):
        sets[name] = body.split()

    def expand(items):
        out = []
        for item in items:
            m = re.fullmatch(r"\$\{(\w+)\}", item)
            out += expand(sets.get(m.group(1), [])) if m else [item]
        return out

    core = expand(sets.get("core", []))
    rules = {}
    for name, body in sets.items():
        if name.startswith("may_include_") and "$" not in name:
            folder = name[len("may_include_"):]
            rules[folder] = set(expand(body)) - {folder}
    # The platform's layers: each may include those after it in `core`.
    for i, layer in enumerate(core):
        rules[layer] = set(core[i + 1:])
    return core, rules


# ---------------------------------------------------------------- the checks


def resolve(root, token, doc_rel):
    """Where a path named in a document is: the tree's path, or None when the
    token is no path of the tree (a system path, a build output, a name)."""
    token = token.strip("()[],;:.'\"")
    token = token.split("#")[0]
    if not token or any(c in token for c in "<>*$%~{}\\"):
        return None
    if token.startswith(("/", "build/", "http")) or "://" in token:
        return None
    first = token.split("/")[0]
    if token in TOP_FILES or (first in TOP_DIRS and "/" in token):
        return [token, token + ".cpp"]  # a program named by its source: bench/tick_bench
    if "/" in token and re.search(r"\.(cpp|h|js|sh|py|cmake|in|rc|manifest)$|/$", token):
        # Named from within a folder: platform/'s backends, tests/'s suites.
        return [token, "platform/" + token, "tests/" + token] + [
            "platform/%s/%s" % (d, token) for d in ("x11", "win32", "posix", "headless")]
    return None


def check_paths(root, docs, faults):
    for rel in docs:
        doc = Doc(root, rel)
        for n, code in doc.code():
            for token in code.split():
                candidates = resolve(root, token, rel)
                if candidates and not any(exists(root, c) for c in candidates):
                    faults.add(rel, n, "path", "names %s, which is not in the tree" % token)
        here = os.path.dirname(rel)
        for n, target in doc.links():
            if "://" in target or target.startswith("mailto:"):
                continue
            path, _, anchor = target.partition("#")
            path = os.path.normpath(os.path.join(here, path)) if path else rel
            if not exists(root, path):
                faults.add(rel, n, "link", "links to %s, which is not in the tree" % path)
            elif anchor and path.endswith(".md") and anchor not in Doc(root, path).anchors():
                faults.add(rel, n, "link", "links to %s#%s, a heading it does not have"
                           % (path, anchor))


def command_lines(doc):
    """Each command a document shows: a fenced line, or a span; `&&` and `;`
    split one line into several."""
    for n, code in doc.code():
        code = re.sub(r"\s#\s.*$", "", code)
        for part in re.split(r"&&|;|\|\||\(|\)", code):
            words = part.split()
            if words:
                yield n, words


def option_value(words, *names):
    for i, w in enumerate(words):
        for name in names:
            if w == name and i + 1 < len(words):
                yield words[i + 1].strip("'\"")
            elif w.startswith(name + "="):
                yield w[len(name) + 1:].strip("'\"")


def check_commands(root, docs, facts, faults):
    programs = {
        "tobbelin-autostart": "packaging/tobbelin-autostart.in",
        "setup.exe": "packaging/NSIS.template.in",
        "Uninstall.exe": "packaging/NSIS.template.in",
    }
    for rel in docs:
        doc = Doc(root, rel)
        for n, words in command_lines(doc):
            program = words[0].strip("\"'")
            name = os.path.basename(program)
            # Presets, by the kind each command takes.
            if program == "ctest":
                kind = "testPresets"
            elif program == "cmake" and "--build" in words:
                kind = "buildPresets"
            elif program == "cmake":
                kind = "configurePresets"
            else:
                kind = None
            if kind:
                for preset in option_value(words, "--preset"):
                    if preset not in facts["presets"][kind]:
                        faults.add(rel, n, "preset", "names the preset %s, which "
                                   "CMakePresets.json's %s lack" % (preset, kind))
            if program == "ctest":
                for regex in option_value(words, "-L", "-LE"):
                    for label in regex.strip("^$").split("|"):
                        if label not in facts["labels"]:
                            faults.add(rel, n, "label", "names the label %s, which no "
                                       "test has" % label)
                for regex in option_value(words, "-R", "-E"):
                    if not any(re.search(regex, t) for t in facts["test_names"]):
                        faults.add(rel, n, "test", "names the tests %s, which match no "
                                   "test" % regex)
            # Options of our own programs.
            source = None
            if program.startswith("scripts/") and os.path.isfile(os.path.join(root, program)):
                source = program
            elif name in programs:
                source = programs[name]
            elif name.endswith("-setup.exe"):
                source = programs["setup.exe"]
            elif name.endswith("_bench") and exists(root, "bench/%s.cpp" % name):
                source = "bench/%s.cpp" % name
            elif name in ("tobbelin", "tobbelin.exe"):
                for w in words[1:]:
                    if w.startswith("-"):
                        faults.add(rel, n, "option", "gives tobbelin the option %s; it "
                                   "takes none" % w)
            if source:
                text = read(root, source)
                for w in words[1:]:
                    w = w.strip("[]")
                    option = re.match(r"(--[\w-]+|/[A-Z]+)\b", w)
                    if option and option.group(1) not in text:
                        faults.add(rel, n, "option", "gives %s the option %s, which %s "
                                   "does not know" % (name, option.group(1), source))


def check_labels_and_tests(root, docs, facts, faults):
    """Labels and tests named in prose: `unit` label, label `x11`, `SomeTest`."""
    for rel in docs:
        doc = Doc(root, rel)
        for start, text in doc.paragraphs:
            flat = text.replace("\n", " ")
            for m in re.finditer(r"labels? ((?:`\w+`(?:, | and | or |\s*\([^)]*\),? ?)?)+)"
                                 r"|`(\w+)` label", flat):
                names = re.findall(r"`(\w+)`", m.group(1)) if m.group(1) else [m.group(2)]
                for label in names:
                    if label not in facts["labels"]:
                        faults.add(rel, start, "label", "names the label %s, which no "
                                   "test has" % label)
        for n, span in doc.spans():
            if re.fullmatch(r"[A-Z]\w*Test", span) and span not in facts["suites"]:
                faults.add(rel, n, "test", "names the test %s, which is not in tests/" % span)
            prefix = span.split(".")[0]
            if (re.fullmatch(r"[a-z0-9_]+\.[\w.]+", span) and prefix in facts["test_prefixes"]
                    and not any(re.fullmatch(re.escape(span).replace("X", ".*"), t)
                                or t == span for t in facts["added_tests"])):
                faults.add(rel, n, "test", "names the test %s, which no CMakeLists.txt "
                           "adds" % span)


def check_valgrind(root, docs, facts, faults):
    """A paragraph on the valgrind run of the X11 tests names, in backticks,
    exactly the tests scripts/test.sh leaves out of it."""
    left_out = valgrind_exclusions(root)
    if left_out is None:
        return
    for rel in docs:
        for start, text in Doc(root, rel).paragraphs:
            flat = text.replace("\n", " ")
            if "valgrind" not in flat or not re.search(r"X11 test|-L x11|`x11`", flat):
                continue
            named = set(re.findall(r"`([A-Z]\w*Test)`", flat))
            if named != left_out:
                faults.add(rel, start, "valgrind", "says the valgrind run leaves out %s; "
                           "scripts/test.sh leaves out %s" % (
                               ", ".join(sorted(named)) or "nothing named",
                               ", ".join(sorted(left_out)) or "nothing"))


def check_counts(root, docs, faults):
    for rel in docs:
        for start, text in Doc(root, rel).paragraphs:
            for m in re.finditer(r"(?<!Debian )(?<!Ubuntu )(?<!GNOME )\b\d[\d,]* (?:tests|test cases)\b", text):
                faults.add(rel, start + text[:m.start()].count("\n"), "count",
                           "counts tests (%s): a count goes stale as tests come; "
                           "leave it out" % m.group(0))


def check_sudo(root, docs, faults):
    """A script said to use sudo calls it, itself or through what it sources."""

    def calls_sudo(script, seen=()):
        if not exists(root, script) or script in seen:
            return False
        text = read(root, script)
        code = "\n".join(l for l in text.split("\n") if not l.lstrip().startswith("#"))
        if re.search(r"\bsudo\b", code):
            return True
        # What it sources or runs.
        return any(calls_sudo(other, seen + (script,))
                   for other in re.findall(r"(?<![\w/])(scripts/[\w/.-]+\.sh)\b", code))

    for rel in docs:
        for start, text in Doc(root, rel).paragraphs:
            for sentence in sentences(text):
                if "sudo" not in sentence:
                    continue
                for script in set(re.findall(r"`(scripts/[\w.-]+\.sh)", sentence)):
                    if not calls_sudo(script):
                        faults.add(rel, start, "sudo", "says %s uses sudo; it does not"
                                   % script)


def check_cmake_and_releases(root, facts, faults):
    wanted = facts["cmake"]
    if facts["preset_cmake"] != wanted:
        faults.add("CMakePresets.json", 1, "cmake", "needs CMake %s.%s; CMakeLists.txt %s.%s"
                   % (facts["preset_cmake"] + wanted))
    for rel in ("README.md", "docs/development.md"):
        if not exists(root, rel):
            continue
        text = read(root, rel)
        named = [(int(a), int(b)) for a, b in re.findall(r"CMake (\d+)\.(\d+)", text)]
        if rel == "README.md" and not named:
            faults.add(rel, 1, "cmake", "does not name the CMake the build needs (%s.%s)"
                       % wanted)
        for version in named:
            if version != wanted:
                faults.add(rel, 1, "cmake", "names CMake %s.%s; the build needs %s.%s"
                           % (version + wanted))
    text = read(root, "README.md")
    for n, line in enumerate(text.split("\n"), 1):
        for m in re.finditer(r"\bUbuntu\b(?! \d\d\.\d\d)", line):
            faults.add("README.md", n, "release", "names Ubuntu without its release: say "
                       "which ones have CMake %s.%s" % wanted)
        for release, version in RELEASE_CMAKE.items():
            if re.search(r"\b%s\b" % re.escape(release), line) and version < wanted:
                faults.add("README.md", n, "release", "names %s, whose CMake %s.%s is below "
                           "the %s.%s the build needs" % ((release,) + version + wanted))


def check_figures(root, docs, faults):
    """Measured figures: none in the README; in docs/, each table of them
    carries the date and the commit it was measured on, and the sentences that
    sum up a table agree with it."""
    readme = Doc(root, "README.md")
    figure = re.compile(r"\b(?:about|median|mean|takes?|in) \d[\d.,]*(?:-\d[\d.,]*)?\s?"
                        r"(?:ms|µs|MiB|MB|kB|%)\b|\b\d[\d.,]*\s?(?:MiB|µs|ms/min|% of a core)|"
                        r"\b\d+ ms \(\d+\)")
    cells = [(n + i, " ".join(row)) for n, rows in readme.tables for i, row in enumerate(rows)]
    for start, text in readme.paragraphs + cells:
        for m in figure.finditer(text):
            faults.add("README.md", start + text[:m.start()].count("\n"), "figure",
                       "holds a measured figure (%s): it belongs in docs/, with the date "
                       "and commit it was measured on" % m.group(0).replace("\n", " "))
    for rel in docs:
        if rel == "README.md":
            continue
        doc = Doc(root, rel)
        met_no = set()
        for n, rows in doc.tables:
            if not rows:
                continue
            if sum(bool(FIGURE_CELL.search(cell)) for row in rows for cell in row) < 2:
                continue
            # The text since the previous table or heading: its date and commit.
            before = [l for l in doc.lines[:n - 1]]
            since = []
            for line in reversed(before):
                if line.strip().startswith(("|", "#")) and since:
                    break
                since.append(line)
            context = re.sub(r"\s+", " ", " ".join(reversed(since)))
            if not DATE.search(context) or not COMMIT.search(context):
                faults.add(rel, n, "figure", "a table of figures without the date and the "
                           "commit it was measured on in the text before it")
            header = [c.lower() for c in rows[0]]
            if "met?" in header:
                col = header.index("met?")
                nos = {norm(r[0]) for r in rows[1:] if len(r) > col and r[col] == "no"}
                met_no |= nos
                lead = doc_paragraph_before(doc, n)
                if nos and re.search(r"every goal (?:was|were) met|all goals? (?:was|were) "
                                     r"met|met every goal", lead, re.I):
                    faults.add(rel, n, "figure", "says every goal was met above a table "
                               "where %s did not" % ", ".join(sorted(nos)))
        check_crossings(doc, met_no, faults)


def norm(name):
    return re.sub(r"\s*\([^)]*\)", "", name.replace("*", "")).strip().lower()


def doc_paragraph_before(doc, line):
    best = ""
    for start, text in doc.paragraphs:
        if start < line:
            best = text
    return best.replace("\n", " ")


NUMBERS = {"one": 1, "two": 2, "three": 3, "four": 4, "five": 5, "six": 6}


def check_crossings(doc, met_no, faults):
    """The passage on rows that cross their goal's line names every row that
    missed its goal in a table of the page, and counts its own list right."""
    for i, (start, text) in enumerate(doc.paragraphs):
        flat = text.replace("\n", " ")
        m = re.search(r"(?:(\w+) )?rows? cross(?:es)? (?:their|its) goal", flat)
        if not m:
            continue
        bullets = [t for s, t in doc.paragraphs[i + 1:i + 2]]
        named = set()
        count = 0
        for block in bullets:
            for item in re.findall(r"^- \*\*([^*]+)\*\*", block, re.M):
                named.add(norm(item))
                count += 1
        said = NUMBERS.get((m.group(1) or "").lower())
        if said is not None and said != count:
            faults.add(doc.rel, start, "figure", "says %s rows cross their goal's line and "
                       "lists %d" % (m.group(1), count))
        missing = met_no - named
        if missing:
            faults.add(doc.rel, start, "figure", "leaves out of the rows that cross their "
                       "goal's line %s, which a table here shows missing it"
                       % ", ".join(sorted(missing)))


def check_layers(root, faults):
    """docs/architecture.md's "Who may call whom" says what check_layers.cmake
    allows: the program's folders, the order of the platform's layers, and the
    backends."""
    rel = "docs/architecture.md"
    if not exists(root, rel):
        return
    core, rules = layer_rules(root)
    doc = Doc(root, rel)
    section = None
    for n, title in doc.headings:
        if title.lower().startswith("who may call whom"):
            section = n
    if section is None:
        faults.add(rel, 1, "layers", "has no section \"Who may call whom\"")
        return
    end = min([n for n, _ in doc.headings if n > section] + [len(doc.lines) + 1])
    text = "\n".join(doc.lines[section:end - 1])
    said = {}
    for item in re.split(r"\n\s*- ", "\n" + text):
        item = re.sub(r"\s+", " ", item)
        m = re.match(r"`([\w/]+)/` calls (.*?)(?:\.|;|$)", item)
        if not m:
            continue
        folders = re.findall(r"`([\w/]+)/`", m.group(2))
        said[m.group(1)] = folders
    order = re.search(r"in the order of the tree above: ((?:`\w+/`,? ?(?:and )?)+)",
                      re.sub(r"\s+", " ", text))
    if not order or ["platform/" + f for f in re.findall(r"`(\w+)/`", order.group(1))] != core:
        faults.add(rel, section, "layers", "does not give the platform's layers in "
                   "check_layers.cmake's order (%s)" % ", ".join(core))
    for folder, allowed in rules.items():
        if folder in core:
            continue
        key = folder.replace("platform/", "")
        if key not in said:
            faults.add(rel, section, "layers", "does not say whom %s/ may call" % folder)
            continue
        named = set()
        for f in said[key]:
            if f == "platform" or f == "the platform's layers":
                named |= set(core)
            elif f in ("posix", "headless", "compositor", "gnome_offer", "x11", "win32"):
                named.add("platform/" + f)
            else:
                named.add(f)
        if named != allowed:
            wrong = sorted(named ^ allowed)
            faults.add(rel, section, "layers", "says %s/ may call %s; check_layers.cmake "
                       "differs in %s" % (folder, ", ".join(sorted(named)), ", ".join(wrong)))


def check_exit_status(root, faults):
    rel = "packaging/tobbelin.1.in"
    if not exists(root, rel):
        return
    text = read(root, rel)
    m = re.search(r"^\.SH EXIT STATUS\n(.*?)(?=^\.SH|\Z)", text, re.S | re.M)
    listed = set()
    if m:
        listed = {int(c) for c in re.findall(r"^\.TP\n\.B (\d+)$", m.group(1), re.M)}
    codes = exit_codes(root)
    if listed != codes:
        faults.add(rel, 1, "exit", "EXIT STATUS lists %s; the code ends with %s" % (
            ", ".join(map(str, sorted(listed))) or "none", ", ".join(map(str, sorted(codes)))))


def check_commits(root, docs, faults):
    """A commit a document names is one of the repository's, where its history
    is at hand (not in a shallow clone, nor in a tree without git)."""
    try:
        shallow = subprocess.run(["git", "-C", root, "rev-parse", "--is-shallow-repository"],
                                 capture_output=True, text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return
    if shallow != "false":
        return
    for rel in docs:
        doc = Doc(root, rel)
        for start, text in doc.paragraphs:
            for m in re.finditer(r"commit `?([0-9a-f]{7,40})\b", text):
                found = subprocess.run(["git", "-C", root, "cat-file", "-e",
                                        m.group(1) + "^{commit}"], capture_output=True)
                if found.returncode != 0:
                    faults.add(rel, start, "commit", "names commit %s, which the "
                               "repository does not have" % m.group(1))


# ---------------------------------------------------------------- meanings read from the tree


def setup_purposes(root):
    """What each purpose of scripts/setup-debian.sh installs: purpose to the
    set of Debian packages."""
    if not exists(root, "scripts/setup-debian.sh"):
        return {}
    text = read(root, "scripts/setup-debian.sh")
    code = "\n".join(re.sub(r"(^|\s)#.*$", "", line) for line in text.split("\n"))
    arrays = {name: body.split()
              for name, body in re.findall(r"^(\w+_packages)=\((.*?)\)", code, re.S | re.M)}
    case = re.search(r'case "\$purpose" in(.*?)esac', code, re.S)
    purposes = {}
    for purpose, body in re.findall(r"^\s*(\w+)\)(.*?);;", case.group(1) if case else "",
                                    re.S | re.M):
        purposes[purpose] = {p for a in re.findall(r"\$\{(\w+)\[@\]\}", body)
                             for p in arrays.get(a, [])}
    return purposes


# How a document may call what the build installs, a word for each package of
# the `run` purpose: a sentence saying what that purpose installs names each.
PACKAGE_WORDS = {
    "cmake": "CMake", "ninja-build": "Ninja", "g++": "g++", "pkg-config": "pkg-config",
    "libx11-dev": "X11", "libx11-xcb-dev": "X11", "libxcb1-dev": "X11", "libxext-dev": "X11",
    "libxrandr-dev": "X11", "libsystemd-dev": "sd-bus", "libwayland-dev": "Wayland",
    "wayland-protocols": "Wayland",
}
PACKAGE = re.compile(r"[a-z0-9][a-z0-9.+]*(?:-[a-z0-9.+]+)+(?::\w+)?")


def check_packages(root, docs, faults):
    """Packages a document says a purpose of scripts/setup-debian.sh installs
    are the ones it installs; a sentence on what `scripts/run.sh` (the `run`
    purpose) installs names every kind of package it does."""
    purposes = setup_purposes(root)
    if not purposes:
        return
    every = set().union(*purposes.values())
    for package in sorted(purposes.get("run", set()) - set(PACKAGE_WORDS)):
        faults.add("scripts/setup-debian.sh", 1, "packages", "installs %s for building, "
                   "which the documents' check has no word for (PACKAGE_WORDS)" % package)
    names = "|".join(sorted(purposes))
    for rel in docs:
        for start, text in Doc(root, rel).paragraphs:
            for sentence in sentences(text):
                said = None
                for m in re.finditer(r"`(?:scripts/setup-debian\.sh (%s)|(%s))`|`scripts/"
                                     r"setup-debian\.sh`|(`scripts/run\.sh`)|(Debian's) `([^`]+)`"
                                     % (names, names), sentence):
                    if m.group(1) or m.group(2):
                        said = m.group(1) or m.group(2)
                    elif m.group(3):
                        said = "run"
                    elif m.group(4):
                        package = m.group(5)
                        wanted = purposes.get(said, every) if said else every
                        if PACKAGE.fullmatch(package) and package not in wanted:
                            faults.add(rel, start, "packages", "says %s installs %s; it "
                                       "does not" % ("the purpose " + said if said else
                                                     "scripts/setup-debian.sh", package))
                    elif "setup-debian" in m.group(0):
                        said = said or "test"
                if said == "run" and re.search(r"\binstalls only\b", sentence):
                    for package in sorted(purposes["run"]):
                        word = PACKAGE_WORDS.get(package)
                        if word and word not in sentence:
                            faults.add(rel, start, "packages", "says what the build installs "
                                       "and leaves out %s (%s)" % (word, package))


# The libraries a link of the program names, as a document names them.
LIBRARY_NAMES = {
    "X11::X11": "libX11", "X11::X11_xcb": "libX11-xcb", "X11::Xrandr": "libXrandr",
    "X11::Xext": "libXext", "X11::xcb": "libxcb", "WAYLAND_CLIENT": "libwayland-client",
}


def linked_libraries(root):
    """The shared libraries the Linux program links, read from platform/'s
    CMakeLists.txt files (the Windows backend's left out)."""
    found = set()
    for dirpath, _, files in os.walk(os.path.join(root, "platform")):
        if "win32" in os.path.relpath(dirpath, root).split(os.sep) or "CMakeLists.txt" not in files:
            continue
        text = open(os.path.join(dirpath, "CMakeLists.txt"), encoding="utf-8").read()
        for body in re.findall(r"target_link_libraries\(([^)]*)\)", text):
            for item in body.split():
                key = item.replace("PkgConfig::", "")
                if key in LIBRARY_NAMES:
                    found.add(LIBRARY_NAMES[key])
    return found


def check_libraries(root, docs, faults):
    """A sentence that says which libraries the program needs names all it links."""
    linked = linked_libraries(root)
    if not linked:
        return
    for rel in docs:
        for start, text in Doc(root, rel).paragraphs:
            for sentence in sentences(text):
                if not re.search(r"\b(?:needs|links)\b", sentence):
                    continue
                named = set(re.findall(r"\blib(?:X11(?:-xcb)?|X\w+|xcb|wayland-client)\b", sentence))
                if "libX11" in named and named != linked:
                    faults.add(rel, start, "libraries", "says the program needs %s; it links %s"
                               % (", ".join(sorted(named)), ", ".join(sorted(linked))))


def extension_versions(root):
    """Each GNOME Shell extension's UUID and the Shell versions its metadata lists."""
    found = {}
    for dirpath, _, files in os.walk(os.path.join(root, "platform")):
        if "metadata.json" in files:
            meta = json.loads(open(os.path.join(dirpath, "metadata.json"), encoding="utf-8").read())
            found[meta["uuid"]] = {int(v) for v in meta.get("shell-version", [])}
    return found


def check_extension_versions(root, docs, faults):
    """What a document says of the GNOME versions an extension runs on agrees
    with its metadata: the versions, or a range from its first to its last;
    never "and later", which no list of versions promises."""
    known = extension_versions(root)
    if not known:
        return
    uuids = "|".join(re.escape(u) for u in sorted(known, key=len, reverse=True))
    texts = [(rel, start, text) for rel in docs for start, text in Doc(root, rel).paragraphs]
    texts += [(rel, 1, read(root, rel).replace("\\-", "-")) for rel in manual_pages(root)]
    for rel, start, text in texts:
        for sentence in sentences(text):
            found = list(re.finditer(uuids, sentence))
            for i, m in enumerate(found):
                end = found[i + 1].start() if i + 1 < len(found) else len(sentence)
                said = re.split(r"[;:]", sentence[m.end():end])[0]
                numbers = {int(n) for n in re.findall(r"\b([4-9]\d)\b", said)}
                if not numbers:
                    continue
                listed = known[m.group(0)]
                line = start + text[:text.find(m.group(0))].count("\n") if rel.endswith(".in") else start
                span = re.search(r"\b(\d\d) (?:to|-) (\d\d)\b", said)
                if re.search(r"\band (?:later|newer)\b|\bor (?:later|newer)\b", said):
                    faults.add(rel, line, "versions", "says %s runs on GNOME %d and later; its "
                               "metadata lists %s" % (m.group(0), min(numbers),
                                                       ", ".join(map(str, sorted(listed)))))
                elif span and (int(span.group(1)), int(span.group(2))) != (min(listed), max(listed)):
                    faults.add(rel, line, "versions", "says %s runs on GNOME %s to %s; its "
                               "metadata lists %d to %d" % (m.group(0), span.group(1),
                                                             span.group(2), min(listed), max(listed)))
                elif not span and numbers != listed:
                    faults.add(rel, line, "versions", "says %s runs on GNOME %s; its metadata "
                               "lists %s" % (m.group(0), ", ".join(map(str, sorted(numbers))),
                                            ", ".join(map(str, sorted(listed)))))


def check(root):
    faults = Faults()
    docs = documents(root)
    facts = tree_facts(root)
    check_paths(root, docs, faults)
    check_commands(root, docs, facts, faults)
    check_labels_and_tests(root, docs, facts, faults)
    check_valgrind(root, docs, facts, faults)
    check_counts(root, docs, faults)
    check_sudo(root, docs, faults)
    check_cmake_and_releases(root, facts, faults)
    check_figures(root, docs, faults)
    check_layers(root, faults)
    check_exit_status(root, faults)
    check_commits(root, docs, faults)
    check_packages(root, docs, faults)
    check_libraries(root, docs, faults)
    check_extension_versions(root, docs, faults)
    return faults.found


def main(argv):
    if len(argv) not in (2, 4) or (len(argv) == 4 and argv[2] != "--expect"):
        print(__doc__, file=sys.stderr)
        return 2
    root = argv[1]
    found = check(root)
    for path, line, kind, message in found:
        print("%s:%d: [%s] %s" % (path, line, kind, message))
    if len(argv) == 2:
        if found:
            print("%d fault(s) in the documents" % len(found), file=sys.stderr)
            return 1
        print("The documents name only what exists.")
        return 0
    # Each line: FILE [KIND] words the message holds. Each must match one
    # fault found, and each fault found one line.
    with open(argv[3], encoding="utf-8") as f:
        expected = [l.strip().split(None, 2) for l in f if l.strip() and not l.startswith("#")]
    left = list(found)
    ok = True
    for path, kind, *words in expected:
        match = next((fault for fault in left if fault[0] == path
                      and "[%s]" % fault[2] == kind and (not words or words[0] in fault[3])),
                     None)
        if match is None:
            print("not refused: %s %s %s" % (path, kind, " ".join(words)), file=sys.stderr)
            ok = False
        else:
            left.remove(match)
    for path, line, kind, message in left:
        print("refused, not expected: %s:%d: [%s] %s" % (path, line, kind, message),
              file=sys.stderr)
        ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
