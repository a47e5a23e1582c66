"""Family wrapper: straight-line DFT kernels of the non-power-of-two lengths
3, 5, 6, 7, 9, 10, 11, 12, 13, 14 and 15.

Memory contracts (no strides, no counts, natural order, in place allowed):
  c   interleaved complex (src, dst[, factor]), N points of (re, im)
  cr  split complex (srcRe, srcIm, dstRe, dstIm[, factor])

Decomposition per length: primes by the symmetric direct form, 6, 10, 12,
14 and 15 by prime-factor maps whose first stage is the odd factor, 9 by
three-by-three Cooley-Tukey with twiddles. The interleaved scaled kernels
multiply each output by the factor, so a factor of 1 reproduces the
unscaled twin bit for bit; the split scaled kernels fold the factor into
the inputs, saving the pass over the outputs. Every kernel is scalar: at
these lengths the lane shuffles of a vector form cost more than they save.
The builds that fuse get a copy of each graph with its products by
constants fused into the sums that take them (fusion.py).
"""
import math

import algorithms
import check
import emit_cpp
import fusion
from arith import Literals, SplitArith
from graph import Graph

SIZES = (3, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15)
WIDTHS = (512, 256, 128)
BUILDS = {512: ("avx512", "avx512_vor"), 256: ("avx", "avx2"), 128: ("def", "sv", "sv3")}

PLAN = {6: ("pfa", 3, 2), 10: ("pfa", 5, 2), 12: ("pfa", 3, 4), 14: ("pfa", 7, 2),
        15: ("pfa", 5, 3), 9: ("ct", 3, 3)}

# The double kernels carry these texts for their cosines and sines; several
# lie a few units in the last place from the correctly rounded value, and
# callers comparing bit patterns across releases rely on them as written.
DOUBLE_LITERALS = [
    "0.5", "0.8660254037844386",
    "0.30901699437494745", "0.9510565162951535", "0.8090169943749473", "0.5877852522924732",
    "0.6234898018587336", "0.7818314824680298", "0.22252093395631434", "0.9749279121818236",
    "0.900968867902419", "0.43388373911755823",
    "0.766044443118978", "0.6427876096865394", "0.17364817766693036", "0.984807753012208",
    "0.9396926207859084", "0.3420201433256687",
    "0.8412535328311812", "0.5406408174555976", "0.41541501300188644", "0.9096319953545183",
    "0.142314838273285", "0.9898214418809328", "0.654860733945285", "0.7557495743542583",
    "0.9594929736144974", "0.28173255684142967",
    "0.8854560256532099", "0.4647231720437685", "0.5680647467311559", "0.8229838658936564",
    "0.120536680255323", "0.992708874098054", "0.35460488704253545", "0.9350162426854148",
    "0.7485107481711012", "0.6631226582407952", "0.970941817426052", "0.23931566428755768",
]


class NearLiterals(Literals):
    """Snaps each computed constant to the listed text within a few units
    in the last place, so the listed value is both emitted and evaluated."""

    def round(self, x):
        x = super().round(x)
        for key in self.overrides:
            if abs(abs(x) - key) <= 64 * math.ulp(key):
                return key if x > 0 else -key
        return x


def literals(precision):
    if precision == "64f":
        return NearLiterals("64f", DOUBLE_LITERALS)
    return Literals("32f")


def kernel_name(kind, n, direction, scaled, precision, width):
    own = width != 512
    if kind == "c" or (kind == "cr" and direction == "inv" and scaled):
        stem = "ownscDFT" if own else "kvqs_cDFT"
    else:
        stem = "ownscrDFT" if own else "kvqs_crDFT"
    suffix = precision + ("c" if kind == "c" else "")
    return "%s%s_%d%s_%s" % (stem, direction, n, "_scale" if scaled else "", suffix)


def build(precision, kind, n, direction, scaled):
    g = Graph(1)
    A = SplitArith(g, literals(precision))
    sign = -1 if direction == "fwd" else 1
    factor = g.param("factor") if scaled else None
    if kind == "c":
        xs = [(g.load("src", 2 * k), g.load("src", 2 * k + 1)) for k in range(n)]
    else:
        xs = [(g.load("srcRe", k), g.load("srcIm", k)) for k in range(n)]
        if scaled:
            g.scale_param = factor
            xs = [A.scale(x, factor) for x in xs]
    ys = algorithms.dft(A, xs, sign, PLAN)
    if kind == "c" and scaled:
        ys = [A.scale(y, factor) for y in ys]
    for k, (re, im) in enumerate(ys):
        if kind == "c":
            g.store("dst", 2 * k, re)
            g.store("dst", 2 * k + 1, im)
        else:
            g.store("dstRe", k, re)
            g.store("dstIm", k, im)
    return g


def signature(kind, precision, scaled):
    s = "float" if precision == "32f" else "double"
    if kind == "cr":
        args = "const %s* srcRe, const %s* srcIm, %s* dstRe, %s* dstIm" % (s, s, s, s)
    else:
        args = "const %s* src, %s* dst" % (s, s)
    if scaled:
        args += ", %s factor" % s
    return args


def fusing_builds(precision, kind):
    """The builds whose kernels fuse products by constants into their sums.
    The single-precision interleaved kernels of the avx512_vor build compute
    component by component without fusion; every other kind fuses from
    avx2 on."""
    if precision == "32f" and kind == "c":
        return ("avx2", "avx512")
    return fusion.FUSING_BUILDS


def source(precision, kind, n, command, address):
    """One source with the four kernels of one length and layout, a section
    per group of builds with the same code (the builds differ in the
    exported names and in fusion)."""
    rows = []
    graphs = {}
    for direction in ("fwd", "inv"):
        for scaled in (False, True):
            graph = build(precision, kind, n, direction, scaled)
            fused = fusion.fuse(graph)
            for variant in (graph, fused):
                check.check(variant, kind, n, direction, scaled, precision)
            graphs[direction, scaled] = {
                False: (graph, emit_cpp.body(graph, precision, address)),
                True: (fused, emit_cpp.body(fused, precision, address))}
    texts = {}
    for build_tag in fusion.ALL_BUILDS:
        width = next(w for w in WIDTHS if build_tag in BUILDS[w])
        fuses = build_tag in fusing_builds(precision, kind)
        text = []
        for (direction, scaled), variants in graphs.items():
            graph, body = variants[fuses]
            name = kernel_name(kind, n, direction, scaled, precision, width)
            text.append('extern "C" [[gnu::optimize("no-tree-slp-vectorize")]] void NXR_DFT(%s)(%s) {'
                        % (name, signature(kind, precision, scaled)))
            text.append("  using namespace NXR_BUILD_NS::simd;")
            text += body
            text.append("}")
            text.append("")
            rows.append((name, direction, scaled, build_tag, graph.counts()))
        texts[build_tag] = "\n".join(text)
    out = emit_cpp.header(command)
    out += ['#include "common/build_tag.h"', '#include "dft/codelets/simd.h"', ""]
    out += fusion.sections(texts)
    layout = {"c": "interleaved", "cr": "split"}[kind]
    for name, direction, scaled, build_tag, counts in rows:
        out.append(emit_cpp.row([
            ("name", name), ("family", "small_dft_" + precision), ("kind", kind),
            ("size", n), ("layout", layout), ("direction", direction), ("scaled", int(scaled)),
            ("builds", build_tag), ("lanes", 1),
            ("adds", counts["add"]), ("muls", counts["mul"]), ("fmas", counts["fma"]),
            ("shuffles", counts["other"])]))
    return "\n".join(out) + "\n"
