#!/usr/bin/env python3
"""Every #include "FOLDER/..." (or <FOLDER/...>) of src/ names a folder that the including
file's folder may include, by the table of docs/HACKING.md ("Which folder may
include which"). A folder may always include itself.

    include_rule.py SRC_DIR HACKING_MD

Prints one line per include that breaks the rule, naming the file, the line
and the rule, and exits 1; exits 0 when every include keeps it.
"""
import re
import sys
from pathlib import Path

HEADING = "### Which folder may include which"
ROW = re.compile(r"^\|\s*`([a-z_]+)/`\s*\|(.*)\|\s*$")
FOLDER = re.compile(r"`([a-z_]+)/`")
INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')
SOURCES = {".h", ".hpp", ".c", ".cc", ".cpp"}


def read_rule(hacking: str) -> dict:
    """Folder -> the folders it may include, from the table under HEADING."""
    rule = {}
    lines = hacking.splitlines()
    if HEADING not in lines:
        raise ValueError(f"no section {HEADING!r}")
    for line in lines[lines.index(HEADING) + 1:]:
        if line.startswith("#"):
            break
        row = ROW.match(line)
        if row:
            rule[row.group(1)] = set(FOLDER.findall(row.group(2)))
    if not rule:
        raise ValueError(f"no table of folders under {HEADING!r}")
    return rule


def faults(src: Path, rule: dict) -> list:
    found = []
    for path in sorted(p for p in src.rglob("*") if p.suffix in SOURCES and p.is_file()):
        relative = path.relative_to(src)
        folder = relative.parts[0] if len(relative.parts) > 1 else ""
        if folder not in rule:
            found.append(f"src/{relative}: the folder {folder or '(top)'}/ has no row in the table")
            continue
        allowed = rule[folder] | {folder}
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            include = INCLUDE.match(line)
            if not include:
                continue
            target = include.group(1) or include.group(2)
            named = target.split("/")[0] if "/" in target else ""
            # <...> is a system header unless it names a folder of src/.
            if named in allowed or (include.group(2) and named not in rule):
                continue
            may = ", ".join(f"{f}/" for f in sorted(allowed))
            what = f"{named}/" if named else "no folder"
            shown = f'"{target}"' if include.group(1) else f"<{target}>"
            found.append(f'src/{relative}:{number}: #include {shown} names {what}, '
                         f"but {folder}/ may include only {may}")
    return found


def main(src: str, hacking: str) -> int:
    try:
        rule = read_rule(Path(hacking).read_text(encoding="utf-8"))
    except ValueError as e:
        print(f"{hacking}: {e}", file=sys.stderr)
        return 1
    found = faults(Path(src), rule)
    for fault in found:
        print(fault)
    if found:
        print(f"(the rule: {hacking}, {HEADING[4:]})")
    return 1 if found else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
