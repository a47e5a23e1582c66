#!/usr/bin/env python3
"""Codelet generator: writes straight-line transform sources at build time.

    gen_codelets.py list [--family F] [--folder D]
    gen_codelets.py unit --family F --precision 32f|64f --unit U --out FILE
    gen_codelets.py gather --family F --precision 32f|64f --out FILE ROWFILES...
    gen_codelets.py F --precision 32f|64f [--kind K] --size N --out FILE

Each family (tools/codegen/families/) declares its members, layouts, builds
and units in one record. list prints them for the build: per family its
builds, then per precision its units (file name and members) and its table
files. unit writes one translation unit: every member the family groups
into it, each function checked against a naive DFT before anything is
written. gather reads the row lines of the units into the family's
prototypes header (FILE ending in .h) or dispatch tables. The last form
writes one member alone. See tools/README.md for the design.

With NXR_GENERATOR_CACHE naming a folder, every command's output is kept
there under a digest of everything it is made from (the generator's own
sources, the table of builds, the interpreter's version and its mpmath,
the command's arguments and, for gather, the row files' contents), and a
later command with the same digest copies it instead of running: a second
build tree (CI's checking stage beside its normal build) then generates
nothing again.
"""
import argparse
import glob
import hashlib
import importlib.util
import os
import sys

TOOLS = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(TOOLS, "codegen"))
sys.path.insert(0, os.path.join(TOOLS, "codegen", "families"))

import emit_cpp  # noqa: E402
import registry  # noqa: E402

INCLUDES = ['#include "common/build_tag.h"', '#include "common/simd.h"', ""]


def address(array, offset):
    return "%s + %d" % (array, offset) if offset else array


def compose(family, precision, members, command):
    """One source of the given members: their sections in order, then all
    their rows, so that the rows end the file."""
    out = emit_cpp.header(command) + INCLUDES
    rows = []
    for kind, size in members:
        body, member_rows = family.member(precision, kind, size, address)
        out += body
        rows += member_rows
    return "\n".join(out + rows) + "\n"


def _family(parser, args):
    family = registry.family(args.family)
    if family is None:
        parser.error("unknown family %s (known: %s)"
                     % (args.family, ", ".join(sorted(registry.all_families()))))
    return family


def _precision(parser, args, family):
    if args.precision not in family.precisions:
        parser.error("family %s has no precision %s" % (family.name, args.precision))
    return args.precision


def list_command(parser, args, command):
    if args.family:
        names = [_family(parser, args).name]
    else:
        families = registry.all_families()
        names = [name for name in sorted(families) if families[name].folder == args.folder]
    lines = []
    for name in names:
        family = registry.family(name)
        lines.append(" ".join(["family", name]))
        lines.append(" ".join(("builds",) + family.builds))
        for precision in family.precisions:
            for unit, members in family.units(precision).items():
                lines.append(" ".join(["unit", precision, unit, family.unit_file(precision, unit)]
                                      + ["%s:%d" % m for m in members]))
                if family.unit_builds is not None:
                    lines.append(" ".join(("unitbuilds", family.unit_file(precision, unit))
                                          + tuple(family.unit_builds(precision, unit))))
            lines.append(" ".join(("tables", precision) + family.tables(precision)))
    return "\n".join(lines) + "\n"


def unit_command(parser, args, command):
    family = _family(parser, args)
    units = family.units(_precision(parser, args, family))
    if args.unit not in units:
        parser.error("family %s has no unit %s in %s (units: %s)"
                     % (family.name, args.unit, args.precision, ", ".join(units)))
    return compose(family, args.precision, units[args.unit], command)


def gather_command(parser, args, command):
    family = _family(parser, args)
    precision = _precision(parser, args, family)
    # A precision without members yet still gets its (empty) tables.
    if not args.rows and family.members[precision]:
        parser.error("gather needs the generated sources whose rows it reads")
    return family.gather(precision, args.rows, command,
                         header=args.out.endswith(".h"))


def member_command(parser, args, command):
    family = _family(parser, args)
    precision = _precision(parser, args, family)
    kinds = sorted(family.layouts)
    kind = args.kind or (kinds[0] if len(kinds) == 1 else None)
    if (kind, args.size) not in family.members[precision]:
        parser.error("family %s has no member --kind %s --size %s in %s"
                     % (family.name, kind, args.size, precision))
    return compose(family, precision, [(kind, args.size)], command)


COMMANDS = {"list": list_command, "unit": unit_command, "gather": gather_command}


def generator_sources():
    """Every file whose content the generator's output may depend on."""
    root = os.path.dirname(TOOLS)
    files = [os.path.join(TOOLS, "gen_codelets.py"), os.path.join(TOOLS, "nxr_builds.py"),
             os.path.join(root, "common", "builds.table")]
    files += glob.glob(os.path.join(TOOLS, "codegen", "*.py"))
    files += glob.glob(os.path.join(TOOLS, "codegen", "families", "*.py"))
    return sorted((os.path.relpath(f, root), f) for f in files)


def cached_path(cache, command, args):
    """Where the output of this command is kept in the cache: its digest
    covers the generator, the interpreter and mpmath, the command's words
    (output and row paths aside, which differ between build trees) and the
    contents of the row files it reads."""
    digest = hashlib.sha256()
    for name, path in generator_sources():
        with open(path, "rb") as f:
            digest.update(b"%s %d\n" % (name.encode(), os.path.getsize(path)) + f.read())
    # The one library the families compute with: which copy, as installed.
    mpmath = importlib.util.find_spec("mpmath")
    if mpmath is not None and mpmath.origin:
        digest.update(b"%s %d\n" % (mpmath.origin.encode(), os.stat(mpmath.origin).st_mtime_ns))
    digest.update(sys.version.encode() + b"\n" + command.encode() + b"\n")
    digest.update(os.path.basename(args.out or "-").encode() + b"\n")
    for path in args.rows:
        with open(path, "rb") as f:
            body = f.read()
        digest.update(b"%d\n" % len(body) + body)
    key = digest.hexdigest()
    return os.path.join(os.path.abspath(cache), key[:2], key)


def write_if_changed(path, text):
    if os.path.exists(path):
        with open(path) as f:
            if f.read() == text:
                # Make has no notion of an output that stayed the same: an
                # old time stamp would run this generator on every build.
                os.utime(path)
                return
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path + ".tmp", "w") as f:
        f.write(text)
    os.replace(path + ".tmp", path)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("command", help="list, unit, gather or a family name")
    parser.add_argument("--family")
    parser.add_argument("--precision", choices=["32f", "64f"])
    parser.add_argument("--kind")
    parser.add_argument("--size", type=int)
    parser.add_argument("--unit")
    parser.add_argument("--out")
    parser.add_argument("--folder", default="primitives",
                        help="list: only the families this source folder compiles")
    parser.add_argument("rows", nargs="*")
    args = parser.parse_intermixed_args(argv)
    if args.command in COMMANDS:
        run = COMMANDS[args.command]
    else:
        if args.family:
            parser.error("--family goes with list, unit or gather")
        args.family, run = args.command, member_command
    if run is not list_command:
        if args.out is None or args.precision is None:
            parser.error("%s needs --precision and --out" % args.command)
    command = "python3 tools/gen_codelets.py " + " ".join(
        a for a in argv if not a.startswith("--out") and a != args.out and a not in args.rows)
    cache = os.environ.get("NXR_GENERATOR_CACHE")
    kept = cached_path(cache, command, args) if cache else None
    if kept and os.path.exists(kept):
        with open(kept) as f:
            text = f.read()
    else:
        text = run(parser, args, command)
        if kept:
            os.makedirs(os.path.dirname(kept), exist_ok=True)
            with open(kept + ".%d.tmp" % os.getpid(), "w") as f:
                f.write(text)
            os.replace(kept + ".%d.tmp" % os.getpid(), kept)
    if args.out is None:
        sys.stdout.write(text)
    else:
        write_if_changed(args.out, text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
