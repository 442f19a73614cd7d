#!/usr/bin/env python3
"""Fails when an exported name of K has no documentation in the reference Doxygen built.

Doxygen's own check (WARN_IF_UNDOCUMENTED) also counts every field of every record; here a name
is what a caller calls or names: a function, a macro (the codes and constants), a typedef, a
global datum, a record or class, and each public member function of a class. A name is
documented when one of its overloads is (the reference shows them together); fields are
described by their record's comment where it says more than their names.
"""

import pathlib
import sys
import xml.etree.ElementTree as ET

KINDS = {"function", "define", "typedef", "variable", "enum"}


def described(element):
    return any("".join(element.find(part).itertext()).strip()
               for part in ("briefdescription", "detaileddescription", "inbodydescription")
               if element.find(part) is not None)


def undocumented(xml_folder):
    missing = set()
    members = {}  # (scope, name) -> [documented?, where]
    for path in sorted(pathlib.Path(xml_folder).glob("*.xml")):
        if path.name in ("index.xml", "Doxyfile.xml"):
            continue
        compound = ET.parse(path).getroot().find("compounddef")
        if compound is None:
            continue
        kind = compound.get("kind")
        name = compound.findtext("compoundname")
        if kind in ("struct", "class", "union") and compound.get("prot", "public") == "public":
            if not described(compound):
                missing.add(f"{kind} {name}")
        for member in compound.iter("memberdef"):
            mkind = member.get("kind")
            if mkind not in KINDS or member.get("prot") != "public":
                continue
            if mkind == "variable" and kind in ("struct", "class", "union"):
                continue  # a field
            scope = f"{name}::" if kind in ("struct", "class", "union") else ""
            key = f"{mkind} {scope}{member.findtext('name')}"
            location = member.find("location")
            where = f"{location.get('file')}:{location.get('line')}" if location is not None else ""
            entry = members.setdefault(key, [False, where])
            entry[0] = entry[0] or described(member)
    missing.update(f"{where}: {key}" for key, (documented, where) in members.items()
                   if not documented)
    return sorted(missing)


def main():
    missing = undocumented(sys.argv[1])
    for line in missing:
        print(f"undocumented: {line}")
    if missing:
        print(f"{len(missing)} exported names without documentation", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
