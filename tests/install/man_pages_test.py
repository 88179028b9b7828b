#!/usr/bin/env python3
"""Each installed program's manual page gives exactly the options the program has, and renders
without a warning from man.

    man_pages_test.py PROGRAM PAGE [PROGRAM PAGE ...]

A program's options are the lines of its --help that begin with one; a page's are the options
its OPTIONS section heads a paragraph (.TP) with. Prints what is missing or stale, exits 1 then.
"""
import re
import subprocess
import sys

HELP_OPTION = re.compile(r"^\s+(--[a-z][a-z0-9-]*)", re.MULTILINE)
PAGE_OPTION = re.compile(r"^\.B[I]?\s+\\-\\-([a-z][a-z0-9\\-]*)")


def help_options(program):
    text = subprocess.run([program, "--help"], capture_output=True, text=True, check=True).stdout
    return set(HELP_OPTION.findall(text))


def page_options(page):
    options, section, after_tp = set(), None, False
    with open(page, encoding="utf-8") as f:
        for line in f:
            if line.startswith(".SH"):
                section = line[3:].strip().strip('"')
            elif line.startswith(".TP"):
                after_tp = True
                continue
            elif after_tp and section == "OPTIONS":
                m = PAGE_OPTION.match(line)
                if m:
                    options.add("--" + m.group(1).replace("\\-", "-"))
            after_tp = False
    return options


def render_warnings(page):
    result = subprocess.run(["man", "--warnings", "-l", page], capture_output=True, text=True,
                            env={"MANWIDTH": "80", "LANG": "C.UTF-8", "PATH": "/usr/bin:/bin"})
    return result.stderr.strip() if result.returncode == 0 else result.stderr.strip() or "failed"


def main(args):
    if len(args) % 2 or not args:
        print(__doc__)
        return 2
    faults = []
    for program, page in zip(args[::2], args[1::2]):
        have, given = help_options(program), page_options(page)
        if not have:
            faults.append(f"{program} --help lists no options")
        faults += [f"{page}: lacks {o}, an option of {program}" for o in sorted(have - given)]
        faults += [f"{page}: gives {o}, which {program} does not have" for o in sorted(given - have)]
        warnings = render_warnings(page)
        if warnings:
            faults.append(f"{page}: man warns: {warnings}")
        print(f"{page}: {len(given)} options of {len(have)}")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
