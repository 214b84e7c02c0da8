#!/usr/bin/env python3
"""Lists the names declared in platform/ headers and who uses them.

  python3 tools/platform_names.py [--all] [--kinds function,constant,type] [FOLDER...]

A name counts as used by the program when it appears as a word (comments and
strings removed) in the program's own folders. Without --all only the names the
program does not use are printed, each with where else it appears: the
platform's own sources, the backends, the tests. Member functions are matched by
their bare name, so a name shared with another class counts as used: the list
errs on the side of keeping. --dead lists only the names nothing outside the tests reaches (a
declaration or definition is not a use). FOLDERs limit the headers looked at.
"""
import argparse
import collections
import json
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PROGRAM = ["app", "ui", "Common", "report", "config", "util", "log", "cli", "res/generator"]
SOURCE_EXT = (".h", ".cpp", ".hpp", ".cc")
KINDS = {
    "function": {"function", "prototype"},
    "constant": {"variable", "enumerator", "macro"},
    "type": {"class", "struct", "typedef", "enum", "union"},
}


def sources(folder):
    if os.path.isfile(os.path.join(ROOT, folder)):
        yield os.path.join(ROOT, folder)
        return
    for base, _, files in os.walk(os.path.join(ROOT, folder)):
        for name in sorted(files):
            if name.endswith(SOURCE_EXT):
                yield os.path.join(base, name)


def strip(text):
    # Comments and string literals would make a name look used.
    text = re.sub(r"//[^\n]*|/\*.*?\*/", " ", text, flags=re.S)
    return re.sub(r'u8?"(?:\\.|[^"\\\n])*"|"(?:\\.|[^"\\\n])*"', '""', text)


def words(paths):
    found = collections.Counter()
    for path in paths:
        with open(path, encoding="utf-8", errors="replace") as f:
            found.update(re.findall(r"[A-Za-z_]\w*", strip(f.read())))
    return found


def tags(paths):
    out = subprocess.run(
        ["ctags", "--languages=C++", "--langmap=C++:+.h", "--kinds-C++=+p-hl",
         "--fields=+Ks", "--output-format=json", "-f", "-", *paths],
        check=True, capture_output=True, text=True, cwd=ROOT).stdout
    for line in out.splitlines():
        tag = json.loads(line)
        kind = next((k for k, v in KINDS.items() if tag.get("kind") in v), None)
        if kind is None or tag["name"].startswith(("~", "operator")):
            continue
        scope = tag.get("scope", "")
        if kind == "constant" and tag.get("kind") == "variable" and scope:
            continue  # data members are not part of the interface
        yield kind, tag["name"], f"{scope}::{tag['name']}" if scope else tag["name"], tag["path"]


def declared(headers):
    names = {}
    for kind, name, qual, path in tags(headers):
        names.setdefault((kind, name, qual), path)
    return names


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--all", action="store_true")
    ap.add_argument("--kinds", default="function")
    ap.add_argument("--dead", action="store_true", help="only names no program, backend or platform code uses")
    ap.add_argument("folders", nargs="*", default=["platform"])
    args = ap.parse_args()
    kinds = set(args.kinds.split(","))

    headers = [os.path.relpath(p, ROOT) for f in args.folders for p in sources(f) if p.endswith(".h")]
    program = words(p for f in PROGRAM for p in sources(f))
    backends = words(sources("platform/backend"))
    platform = words(p for p in sources("platform") if "/backend/" not in p)
    # A declaration or definition is not a use.
    for _, name, _, _ in tags([os.path.relpath(p, ROOT) for p in sources("platform")
                               if "/backend/" not in p]):
        platform[name] -= 1
    tests = words(p for f in ("tests", "bench", "tools") for p in sources(f))

    unused = dead = total = 0
    for (kind, name, qual), path in sorted(declared(headers).items(), key=lambda x: (x[1], x[0][2])):
        if kind not in kinds:
            continue
        total += 1
        used = program[name] > 0
        gone = not used and backends[name] <= 0 and platform[name] <= 0
        unused += not used
        dead += gone
        if (used and not args.all) or (args.dead and not gone):
            continue
        where = [f"{w}:{s[name]}" for w, s in (("program", program), ("backend", backends),
                                               ("platform", platform), ("tests", tests)) if s[name]]
        print(f"{path}\t{kind}\t{qual}\t{' '.join(where)}")
    print(f"# {total} {args.kinds} names declared, {unused} unused by the program directly, "
          f"{dead} used by no program, backend or platform code", file=sys.stderr)


if __name__ == "__main__":
    main()
