#!/usr/bin/env python3
"""Shows Doxygen the public headers' own comments as documentation, line for line.

The headers are written for people: a block of // lines right above a declaration describes it
(and every declaration of the run of declarations right below it), a // comment after a
declaration on its line describes that line, and the block at the top of a header describes the
header, one family. Doxygen reads only its own markers, so this filter, which Doxygen runs on
each header, turns those comments into ///, ///<, member groups and a @defgroup per header,
without adding or removing a line: every warning points to the header's own line. Blocks followed
by a blank line (section headings, notes on what follows) stay plain comments, and so do the
explicit instantiations (`extern template`), which the template's own comment describes.
"""

import pathlib
import re
import sys

SEPARATOR = re.compile(r"^\s*// -{10,}\s*$")
COMMENT = re.compile(r"^(\s*)//(?!/)(.*)$")
TRAILING = re.compile(r"^(.*?\S)(\s+)//(?!/)\s?(.*)$")


def is_comment(line):
    return COMMENT.match(line) is not None


def ends_run(line):
    stripped = line.strip()
    return (not stripped or is_comment(line) or stripped.startswith(("#", "}"))
            or stripped.endswith(":"))


def declaration_run(lines, start):
    """The lines from `start` up to a blank, comment, preprocessor or access line, or a `}`; or
    the run of #define lines that starts there."""
    end = start
    if lines[start].startswith("#define"):
        while end < len(lines) and lines[end].startswith("#define"):
            end += 1
        return start, end
    while end < len(lines) and not ends_run(lines[end]):
        end += 1
    return start, end


def statements(lines, start, end):
    return sum(1 for k in range(start, end)
               if lines[k].rstrip().endswith(";") or lines[k].startswith("#define"))


def doc_block(out, lines, start, end):
    for k in range(start, end):
        indent, text = COMMENT.match(lines[k]).groups()
        out[k] = f"{indent}///{text}"


def hide_instantiations(lines):
    """extern template declarations as blank lines: the template's comment covers them."""
    out = list(lines)
    k = 0
    while k < len(lines):
        if lines[k].lstrip().startswith("extern template"):
            while True:
                done = lines[k].rstrip().endswith(";")
                out[k] = ""
                k += 1
                if done:
                    break
        else:
            k += 1
    return out


def documented(lines, family):
    lines = hide_instantiations(lines)
    out = list(lines)
    i = 0
    at_top = True
    while i < len(lines):
        line = lines[i]
        if not is_comment(line) or SEPARATOR.match(line):
            trailing = TRAILING.match(line)
            if (trailing and trailing.group(1).count('"') % 2 == 0 and not is_comment(line)
                    and not line.startswith("#include")):
                out[i] = f"{trailing.group(1)}{trailing.group(2)}///< {trailing.group(3)}"
            i += 1
            at_top = at_top and not line.strip()
            continue
        start = i
        while i < len(lines) and is_comment(lines[i]) and not SEPARATOR.match(lines[i]):
            i += 1
        if at_top:
            # The header's own description: its family's group, which holds all of the header.
            doc_block(out, lines, start, i)
            if i + 1 < len(lines) and lines[i].strip() == "#pragma once" and not lines[i + 1]:
                out[i] = f"/// @defgroup {family} <K/{family}.h>"
                out[i + 1] = "/// @{"
            at_top = False
            continue
        after = lines[i] if i < len(lines) else ""
        if not after.strip() or after.lstrip().startswith("#include"):
            continue
        doc_block(out, lines, start, i)
        run_start, run_end = declaration_run(lines, i)
        body = "".join(lines[run_start:run_end])
        macros = lines[run_start].startswith("#define")
        if macros and (run_end >= len(lines) or lines[run_end].strip()):
            continue  # no room to close a group of macros; each has its own comment
        if statements(lines, run_start, run_end) > 1 and "{" not in body:
            out[i - 1] += " @{"
            if macros:
                out[run_end] = "/** @} */"  # on the blank line after the macros
            else:
                out[run_end - 1] += " /** @} */"
    return out


def main():
    path = pathlib.Path(sys.argv[1])
    lines = path.read_text(encoding="utf-8").split("\n")
    out = documented(lines, path.stem)
    if out and out[-1] == "":
        out[-1] = "/// @}"
    else:
        out.append("/// @}")
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
