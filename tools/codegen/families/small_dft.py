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
the inputs, saving the pass over the outputs. The interleaved kernels hold
one complex value per vector (see interleaved()), so an addition serves
both parts and a sine term costs one lane swap, shared by every product of
its difference, and one multiply whose constant (s, -s) carries the sign;
the split kernels are scalar. The builds that fuse get a copy of each graph with its products by
constants fused into the sums that take them (fusion.py).
"""
import math

import algorithms
import check
import contract
import emit_cpp
import fusion
import small_fft
import tables
from arith import InterleavedArith, Literals, SplitArith
from graph import Graph

SIZES = (3, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15)
# The members, in source order: every length, interleaved then split.
MEMBERS = {p: tuple((kind, n) for kind in ("c", "cr") for n in SIZES) for p in ("32f", "64f")}
LAYOUTS = {"c": contract.INTERLEAVED, "cr": contract.SPLIT}
WIDTHS = small_fft.WIDTHS
BUILDS = small_fft.BUILDS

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


def interleaved(precision, kind, build_tag):
    """Whether the build's kernel keeps each complex value in one vector
    (two doubles in 128 bits, two floats in the low half of 128 bits): every
    addition then serves both parts, and a product by -+i*s is one lane
    swap and one multiply. The single-precision interleaved kernels of the
    avx512_vor build compute component by component in scalar registers."""
    if kind != "c":
        return False
    return precision == "64f" or build_tag != "avx512_vor"


def build(precision, kind, n, direction, scaled, vector=False):
    sign = -1 if direction == "fwd" else 1
    if vector:
        g = Graph(2)
        A = InterleavedArith(g, literals(precision))
        factor = g.param("factor") if scaled else None
        xs = [g.load("src", 2 * k) for k in range(n)]
        ys = algorithms.dft(A, xs, sign, PLAN)
        for k, y in enumerate(ys):
            g.store("dst", 2 * k, A.scale(y, factor) if scaled else y)
        return g
    g = Graph(1)
    A = SplitArith(g, literals(precision))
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


def fusing_builds(precision, kind):
    """The builds whose kernels fuse products by constants into their sums.
    The single-precision interleaved kernels of the avx512_vor build compute
    component by component without fusion; every other kind fuses from
    avx2 on."""
    if precision == "32f" and kind == "c":
        return ("avx2", "avx512")
    return fusion.FUSING_BUILDS


def _mode(precision, kind, build_tag):
    return (interleaved(precision, kind, build_tag), build_tag in fusing_builds(precision, kind))


def _build_width(build_tag):
    return next(w for w in WIDTHS if build_tag in BUILDS[w])


def graph(precision, kind, n, direction, scaled, build_tag):
    vector, fuses = _mode(precision, kind, build_tag)
    g = build(precision, kind, n, direction, scaled, vector)
    return fusion.fuse(g) if fuses else g


def build_kernel_name(precision, kind, n, direction, scaled, build_tag):
    return kernel_name(kind, n, direction, scaled, precision, _build_width(build_tag))


def member(precision, kind, n, address):
    """The four kernels of one length and layout, a section per group of
    builds with the same code (the builds differ in the exported names, in
    fusion and in the use of vectors)."""
    layout = LAYOUTS[kind]
    rows = []
    graphs = {}
    modes = sorted({(interleaved(precision, kind, b), b in fusing_builds(precision, kind))
                    for b in fusion.ALL_BUILDS})
    for direction in ("fwd", "inv"):
        for scaled in (False, True):
            plain = {}
            for vector, fuses in modes:
                if vector not in plain:
                    plain[vector] = build(precision, kind, n, direction, scaled, vector)
                graph = fusion.fuse(plain[vector]) if fuses else plain[vector]
                check.check(graph, layout, n, direction, scaled, precision)
                graphs[direction, scaled, vector, fuses] = (
                    graph, emit_cpp.body(graph, precision, address, early_stores=True,
                                         splat_tables=vector))
    texts = {}
    for build_tag in fusion.ALL_BUILDS:
        width = _build_width(build_tag)
        mode = _mode(precision, kind, build_tag)
        text = []
        for direction in ("fwd", "inv"):
            for scaled in (False, True):
                graph, body = graphs[(direction, scaled) + mode]
                name = kernel_name(kind, n, direction, scaled, precision, width)
                text.append('extern "C" [[gnu::optimize("no-tree-slp-vectorize")]] void NXR_DFT(%s)(%s) {'
                            % (name, layout.signature(precision, scaled)))
                text.append("  using namespace NXR_BUILD_NS::simd;")
                text += body
                text.append("}")
                text.append("")
                rows.append((name, direction, scaled, build_tag, graph.width, graph.counts()))
        texts[build_tag] = "\n".join(text)
    row_lines = []
    for name, direction, scaled, build_tag, lanes, counts in rows:
        row_lines.append(emit_cpp.row([
            ("name", name), ("family", "small_dft_" + precision), ("kind", kind),
            ("size", n), ("layout", layout.name), ("direction", direction),
            ("scaled", int(scaled)), ("builds", build_tag), ("lanes", lanes),
            ("adds", counts["add"]), ("muls", counts["mul"]), ("fmas", counts["fma"]),
            ("shuffles", counts["other"])]))
    return fusion.sections(texts), row_lines


# -- the tables of all complex and split kernels up to 16 points --------------

TABLES = (("c", "tbl_cDFTfwd_small", "fwd", False), ("c", "tbl_cDFTinv_small", "inv", False),
          ("c", "tbl_cDFTfwd_small_scale", "fwd", True), ("c", "tbl_cDFTinv_small_scale", "inv", True),
          ("cr", "tbl_crDFTfwd_small", "fwd", False), ("cr", "tbl_crDFTinv_small", "inv", False),
          ("cr", "tbl_crDFTfwd_small_scale", "fwd", True),
          ("cr", "tbl_crDFTinv_small_scale", "inv", True))
TYPES = {("c", False): "complex_kernel", ("c", True): "complex_kernel_scaled",
         ("cr", False): "split_kernel", ("cr", True): "split_kernel_scaled"}


def gather(precision, paths, command, header):
    """The header (prototypes and table declarations) or the source (the
    tables) of the complex and split kernels of one precision, row n at
    index n - 1: the kernels of this family, and the small power-of-two
    kernels in rows 1, 2, 4, 8 and 16."""
    kernels = {}   # (kind, size, direction, scaled) -> {name: [builds]}
    for row in tables.read_rows(paths):
        key = (row["kind"], int(row["size"]), row["direction"], row["scaled"] == "1")
        kernels.setdefault(key, {}).setdefault(row["name"], []).extend(row["builds"].split(","))
    s = "float" if precision == "32f" else "double"
    namespace = "small_dft_%s" % precision
    out = emit_cpp.header(command)
    if header:
        guard = "NXR_GENERATED_SMALL_DFT_%s_H" % precision.upper()
        out += ["#ifndef " + guard, "#define " + guard, "",
                '#include "common/build_tag.h"', "", 'extern "C" {']
        for key in sorted(kernels):
            for name, builds in kernels[key].items():
                args = LAYOUTS[key[0]].signature(precision, key[3])
                out += ["#if " + fusion.condition(builds), "void NXR_DFT(%s)(%s);" % (name, args),
                        "#endif"]
        out += ["}", "", "namespace NXR_BUILD_NS {", "namespace %s {" % namespace,
                "using complex_kernel = void (*)(const %s* src, %s* dst);" % (s, s),
                "using complex_kernel_scaled = void (*)(const %s* src, %s* dst, %s factor);"
                % (s, s, s),
                "using split_kernel = void (*)(const %s* src_re, const %s* src_im, %s* dst_re, "
                "%s* dst_im);" % (s, s, s, s),
                "using split_kernel_scaled = void (*)(const %s* src_re, const %s* src_im, "
                "%s* dst_re, %s* dst_im, %s factor);" % (s, s, s, s, s),
                "inline constexpr int kRows = 16;"]
        for kind, table, _, scaled in TABLES:
            out.append("extern const %s %s[kRows];" % (TYPES[kind, scaled], table))
        out += ["}  // namespace " + namespace, "}  // namespace NXR_BUILD_NS", "", "#endif"]
        return "\n".join(out) + "\n"
    out += ['#include "primitives/small_dft_%s.h"' % precision,
            '#include "primitives/small_fft_%s.h"' % precision, "",
            "namespace NXR_BUILD_NS {", "namespace %s {" % namespace, ""]
    for kind, table, direction, scaled in TABLES:
        out.append("const %s %s[kRows] = {" % (TYPES[kind, scaled], table))
        for n in range(1, 17):
            if n & (n - 1) == 0:
                name = small_fft.kernel_name(kind, n, direction, scaled, precision)
                out.append("    NXR_DFT(%s)," % name)
                continue
            for name, builds in kernels[(kind, n, direction, scaled)].items():
                out += ["#if " + fusion.condition(builds), "    NXR_DFT(%s)," % name, "#endif"]
        out += ["};", ""]
    out += ["}  // namespace " + namespace, "}  // namespace NXR_BUILD_NS"]
    return "\n".join(out) + "\n"


FAMILY = contract.Family(
    name="small_dft",
    precisions=("32f", "64f"),
    members=MEMBERS,
    layouts=LAYOUTS,
    graph=graph,
    kernel_name=build_kernel_name,
    member=member,
    builds=fusion.ALL_BUILDS,
    unit=lambda precision, kind, n: kind,
    gather=gather,
    tables=lambda precision: ("small_dft_%s.h" % precision, "small_dft_tables_%s.cpp" % precision),
)
