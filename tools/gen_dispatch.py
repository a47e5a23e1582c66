#!/usr/bin/env python3
"""Dispatch stub generator: one list of entries per folder makes its stubs.

    gen_dispatch.py LIST.toml --builds TAG=CODE... --root SOURCE_DIR --out DIR

LIST.toml names the folder's domain (the prefix of its exported names), the
table type, the header its signatures need, the headers that declare the
per-build functions, the answer of a stub when the processor has no build,
and the entries in groups, each entry one C prototype without its prefix.
From it, three files are written into DIR:

- <domain>_dispatch.h: the table type (one field per entry, named as the
  entry), the extern tables nxr_<domain>_<tag>_dispatch_targets of every
  build and the declarations of the untagged stubs nxr_<domain>_<name>;
  the LIST's types header includes it.
- <domain>_dispatch_stubs.cpp (untagged): the table of the builds by
  processor-type code and every stub, each binding its slot through
  common/dispatch.h.
- <domain>_dispatch_table.cpp (compiled once per build): the build's table,
  one designated initialiser per entry, whose types the compiler checks
  against the declarations of the build's functions.

Processor-type codes come from --builds; a code between them without a
build maps to no build. A file whose text would not change is left alone,
so that configuring again rebuilds nothing. The paths written go to stdout
as a CMake list: header, stubs, table.
"""
import argparse
import os
import re
import sys
import tomllib

LINE = 100
INDENT = "  "

PROTOTYPE = re.compile(r"^(?P<result>[\w\s*]+?)\s*\b(?P<name>\w+)\((?P<params>.*)\)$")
PARAMETER = re.compile(r"^(?P<type>.*?[\w*&\s])(?P<name>\w+)$")


class Entry:
    def __init__(self, text):
        match = PROTOTYPE.match(" ".join(text.split()))
        if not match:
            sys.exit(f"gen_dispatch: not a prototype: {text!r}")
        self.result = match["result"].strip()
        self.name = match["name"]
        self.params = [p.strip() for p in match["params"].split(",") if p.strip()]
        self.arguments = []
        for param in self.params:
            part = PARAMETER.match(param)
            if not part or not part["type"].strip():
                sys.exit(f"gen_dispatch: parameter without a name in {self.name}: {param!r}")
            self.arguments.append(part["name"])

    @property
    def returns(self):
        return self.result != "void"


def wrap(head, items, tail, indent=""):
    """head(item, item, ...)tail within LINE columns, continuation lines
    aligned after the opening parenthesis."""
    opening = f"{indent}{head}("
    one = opening + ", ".join(items) + ")" + tail
    if len(one) <= LINE:
        return [one]
    align = " " * len(opening)
    lines, current = [], opening
    for i, item in enumerate(items):
        piece = item + (", " if i + 1 < len(items) else ")" + tail)
        if current not in (opening, align) and len(current + piece.rstrip()) > LINE:
            lines.append(current.rstrip())
            current = align
        current += piece
    lines.append(current)
    return lines


def comment(text, indent=""):
    return [f"{indent}// {line}".rstrip() for line in text.splitlines()]


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as existing:
            if existing.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path + ".tmp", "w", encoding="utf-8") as out:
        out.write(text)
    os.replace(path + ".tmp", path)


def by_code(builds):
    table = [None] * (max(code for _, code in builds) + 1)
    for tag, code in builds:
        if table[code] is not None:
            sys.exit(f"gen_dispatch: code {code} has two builds, {table[code]} and {tag}")
        table[code] = tag
    return table


def header_text(spec, groups, builds, command):
    domain, table = spec["domain"], spec["table"]
    guard = f"NXR_GENERATED_DISPATCH_{domain.upper()}_DISPATCH_H"
    lines = [f"// generated, do not edit: {command}", f"#ifndef {guard}", f"#define {guard}", "",
             f'#include "{spec["types"]}"', "", 'extern "C" {', "",
             f"// The functions of one build that the untagged stubs of {domain} reach.",
             f"struct {table} {{"]
    for group_comment, entries in groups:
        lines += comment(group_comment, INDENT)
        for entry in entries:
            lines += wrap(f"{entry.result} (*{entry.name})", entry.params, ";", INDENT)
    lines += ["};", ""]
    lines += [f"extern const {table} nxr_{domain}_{tag}_dispatch_targets;" for tag, _ in builds]
    lines += ["", "// Untagged dispatch stubs: each binds, at its first call, the function of",
              "// the same name in the build chosen for this processor."]
    for group_comment, entries in groups:
        lines += comment(group_comment)
        for entry in entries:
            lines += wrap(f"{entry.result} nxr_{domain}_{entry.name}", entry.params, ";")
    lines += ["", '}  // extern "C"', "", "#endif", ""]
    return "\n".join(lines)


def stubs_text(spec, groups, builds, command):
    domain, table = spec["domain"], spec["table"]
    no_build = spec.get("no_build")
    codes = by_code(builds)
    lines = [f"// generated, do not edit: {command}",
             '#include "common/dispatch.h"', f'#include "dispatch/{domain}_dispatch.h"', "",
             "namespace nxr::dispatch {", "",
             f"// Processor-type codes 0 to {len(codes) - 1}; nullptr where no build serves a code.",
             "template <>", f"struct builds<{table}> {{",
             f"  static constexpr const {table}* by_code[] = {{"]
    targets = [f"&nxr_{domain}_{tag}_dispatch_targets," if tag else "nullptr," for tag in codes]
    width = max(len(target) for target in targets)
    for code, target in enumerate(targets):
        lines.append(f"      {target:<{width}}  // {code}")
    lines += ["  };", "};", "", "}  // namespace nxr::dispatch", "",
              "using nxr::dispatch::resolve;", f"using targets = {table};", "", 'extern "C" {']
    for _, entries in groups:
        for entry in entries:
            lines.append("")
            lines += wrap(f"{entry.result} nxr_{domain}_{entry.name}", entry.params, " {")
            bind = f"resolve<&targets::{entry.name}>()"
            if entry.returns:
                if no_build is None:
                    sys.exit(f"gen_dispatch: {entry.name} answers a value but the list has no no_build")
                lines.append(f"  auto target = {bind};")
                lines += wrap("return target ? target", entry.arguments, f" : {no_build};", INDENT)
            else:
                lines.append(f"  if (auto target = {bind})")
                lines += wrap("target", entry.arguments, ";", INDENT * 2)
            lines.append("}")
    lines += ["", '}  // extern "C"', ""]
    return "\n".join(lines)


def table_text(spec, groups, command):
    domain, table = spec["domain"], spec["table"]
    lines = [f"// generated, do not edit: {command}", '#include "common/build_tag.h"',
             f'#include "dispatch/{domain}_dispatch.h"']
    lines += [f'#include "{header}"' for header in spec.get("declared_in", [])]
    lines += ["", 'extern "C" {', "",
              f"const {table} NXR_TAGGED({domain}, dispatch_targets) = {{"]
    for _, entries in groups:
        for entry in entries:
            lines.append(f"    .{entry.name} = NXR_TAGGED({domain}, {entry.name}),")
    lines += ["};", "", '}  // extern "C"', ""]
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("list")
    parser.add_argument("--builds", nargs="+", required=True, metavar="TAG=CODE")
    parser.add_argument("--root", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    with open(args.list, "rb") as source:
        spec = tomllib.load(source)
    builds = []
    for item in args.builds:
        tag, _, code = item.partition("=")
        if not tag or not code.isdigit():
            sys.exit(f"gen_dispatch: --builds wants TAG=CODE, got {item!r}")
        builds.append((tag, int(code)))
    groups = [(g["comment"], [Entry(e) for e in g["entries"]]) for g in spec["group"]]
    names = [entry.name for _, entries in groups for entry in entries]
    if len(set(names)) != len(names):
        sys.exit("gen_dispatch: an entry is listed twice")

    listed = os.path.relpath(os.path.abspath(args.list), os.path.abspath(args.root))
    command = " ".join(["tools/gen_dispatch.py", listed, "--builds", *args.builds])
    os.makedirs(args.out, exist_ok=True)
    domain = spec["domain"]
    paths = [os.path.join(args.out, f"{domain}_dispatch.h"),
             os.path.join(args.out, f"{domain}_dispatch_stubs.cpp"),
             os.path.join(args.out, f"{domain}_dispatch_table.cpp")]
    texts = [header_text(spec, groups, builds, command), stubs_text(spec, groups, builds, command),
             table_text(spec, groups, command)]
    for path, text in zip(paths, texts):
        write_if_changed(path, text)
    print(";".join(paths), end="")


if __name__ == "__main__":
    main()
