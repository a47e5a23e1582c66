#!/usr/bin/env python3
"""Codelet generator: writes straight-line transform sources at build time.

    gen_codelets.py small_fft --precision 32f|64f --kind c|cr|r --size N --out FILE
    gen_codelets.py gather --family small_fft --precision 32f|64f --out FILE ROWFILES...
    gen_codelets.py small_dft|small_real_dft --precision 32f|64f [--kind c|cr] --size N --out FILE
    gen_codelets.py small_real_dft_tables --precision 32f|64f --out FILE ROWFILES...
    gen_codelets.py small_dft_tables --precision 32f|64f --out FILE ROWFILES...

The first form writes one source with every kernel of one length, kind and
precision (forward and inverse, unscaled and scaled), one section per build
width; each kernel is checked against a naive DFT before anything is
written. The second gathers the row lines of such sources into the family's
dispatch tables. See tools/README.md for the design.
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "codegen"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "codegen", "families"))

import check  # noqa: E402
import emit_cpp  # noqa: E402
import nxr_builds  # noqa: E402
import small_dft  # noqa: E402
import small_fft  # noqa: E402
import small_real_dft  # noqa: E402
import tables  # noqa: E402


def width_condition(widths):
    """The preprocessor test of the builds of these vector widths."""
    return nxr_builds.condition([t for w in widths for t in small_fft.BUILDS[w]])


def signature(kind, precision, scaled):
    s = "float" if precision == "32f" else "double"
    if kind == "cr":
        args = "const %s* srcRe, const %s* srcIm, %s* dstRe, %s* dstIm" % (s, s, s, s)
    else:
        args = "const %s* src, %s* dst" % (s, s)
    if scaled:
        args += ", %s factor" % s
    return args


def address(array, offset):
    return "%s + %d" % (array, offset) if offset else array


def small_fft_source(args, command):
    precision, kind, n = args.precision, args.kind, args.size
    directions = ["fwd"] if n <= 2 or kind == "r" and n <= 2 else ["fwd", "inv"]
    sections = {}      # text -> widths
    rows = []
    for width in small_fft.WIDTHS:
        text = []
        for direction in directions:
            for scaled in (False, True):
                graph = small_fft.build(precision, kind, n, direction, scaled, width)
                if graph is None:
                    continue
                check.check(graph, kind, n, direction, scaled, precision)
                name = small_fft.kernel_name(kind, n, direction, scaled, precision)
                # Scalar kernels stay scalar: the compiler's own packing of
                # straight-line scalar code adds lane shuffles and no speed.
                attribute = '[[gnu::optimize("no-tree-slp-vectorize")]] ' if graph.width == 1 else ""
                text.append('extern "C" %svoid NXR_DFT(%s)(%s) {'
                            % (attribute, name, signature(kind, precision, scaled)))
                text.append("  using namespace NXR_BUILD_NS::simd;")
                text += emit_cpp.body(graph, precision, address)
                text.append("}")
                text.append("")
                counts = graph.counts()
                rows.append((name, direction, scaled, width, graph.width, counts))
        sections.setdefault("\n".join(text), []).append(width)
    out = emit_cpp.header(command)
    out += ['#include "common/build_tag.h"', '#include "common/simd.h"',
            ""]
    for text, widths in sections.items():
        if not text:
            continue
        if len(widths) < len(small_fft.WIDTHS):
            out.append("#if " + width_condition(widths))
        out.append(text.rstrip("\n"))
        if len(widths) < len(small_fft.WIDTHS):
            out.append("#endif")
        out.append("")
    layout = {"c": "interleaved", "cr": "split", "r": "perm"}[kind]
    for name, direction, scaled, width, lanes, counts in rows:
        out.append(emit_cpp.row([
            ("name", name), ("family", "small_fft_" + precision), ("kind", kind),
            ("size", n), ("layout", layout),
            ("direction", "both" if n <= 2 else direction), ("scaled", int(scaled)),
            ("builds", ",".join(small_fft.BUILDS[width])), ("lanes", lanes),
            ("adds", counts["add"]), ("muls", counts["mul"]), ("fmas", counts["fma"]),
            ("shuffles", counts["other"])]))
    return "\n".join(out) + "\n"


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
    parser.add_argument("family")
    parser.add_argument("--precision", choices=["32f", "64f"], required=True)
    parser.add_argument("--kind", choices=["c", "cr", "r"])
    parser.add_argument("--size", type=int)
    parser.add_argument("--out", required=True)
    parser.add_argument("rows", nargs="*")
    args = parser.parse_intermixed_args(argv)
    command = "python3 tools/gen_codelets.py " + " ".join(
        a for a in argv if not a.startswith("--out") and a != args.out and a not in args.rows)
    if args.family == "small_fft":
        text = small_fft_source(args, command)
    elif args.family == "small_dft":
        text = small_dft.source(args.precision, args.kind, args.size, command, address)
    elif args.family == "small_real_dft":
        text = small_real_dft.source(args.precision, args.size, command, address)
    elif args.family == "small_real_dft_tables":
        text = small_real_dft.gather(args.precision, args.rows, command,
                                     header=args.out.endswith(".h"))
    elif args.family == "small_dft_tables":
        text = small_dft.gather(args.precision, args.rows, command,
                                header=args.out.endswith(".h"))
    elif args.family == "gather":
        text = tables.small_fft_tables(args.precision, args.rows, command,
                                       header=args.out.endswith(".h"))
    else:
        parser.error("unknown family " + args.family)
    write_if_changed(args.out, text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
