"""Family wrapper: straight-line real-data DFT kernels of the lengths 3, 5,
6, 7, 9, 10, 11, 12, 13, 14 and 15, to and from the Perm arrangement.

Memory contract (src, dst[, factor]), N reals each way, any overlap of src
and dst allowed: every input is loaded before the first store.
  forward  N samples -> R0, [R(N/2) for even N], R1, I1, R2, I2, ...
  inverse  the same arrangement -> N samples, unnormalised

The kernels run the decompositions of the complex family (small_dft.PLAN)
on values whose imaginary part may be an exact zero (RealArith). Forward,
only the outputs that the Perm arrangement keeps are stored and the graph
keeps only what they need; every real group's transform thus forms its
pair sums and differences once, and the conjugate half of each group is a
sign change. Inverse, the half spectrum is completed by conjugation; the
groups of a prime-factor map that mirror each other are transformed once
(the mirror's outputs are the conjugates), and only real parts are kept.
Length 9 takes the column of index 1 only and X2 = conj(X7) forward, and
the conjugate twiddled column inverse, so that w^4 is never needed.
Scaled kernels fold the factor into the samples or Perm values as they are
loaded, where the first sums and differences absorb it.
"""
import algorithms
import check
import contract
import emit_cpp
import fusion
import nxr_builds
import small_dft
import tables
from arith import SplitArith, root
from graph import Graph

SIZES = small_dft.SIZES
MEMBERS = {p: tuple(("r", n) for n in SIZES) for p in ("32f", "64f")}
LAYOUTS = {"r": contract.PERM}


def kernel_name(n, direction, scaled, precision, build):
    # Single precision: the avx-512 builds name the family kvqs_; the double
    # kernels carry the owns stem in every build.
    wide = nxr_builds.by_tag(build).vector_bits == 512 and precision == "32f"
    stem = "kvqs_rDFT" if wide else "ownsrDFT"
    return "%s%s_%d%s_%s" % (stem, direction, n, "_scale" if scaled else "", precision)


class RealArith(SplitArith):
    """Complex values (re, im) whose parts may be None, an exact zero.
    Negations are kept outside products so that a value and its conjugate
    share their multiplications."""

    def _add(self, a, b):
        if a is None:
            return b
        if b is None:
            return a
        return self.g.add(a, b)

    def _sub(self, a, b):
        if b is None:
            return a
        if a is None:
            return self.g.neg(b)
        return self.g.sub(a, b)

    def _neg(self, a):
        return None if a is None else self.g.neg(a)

    def _mul(self, a, c):
        if a is None:
            return None
        if self.g.op(a) == "neg":
            return self.g.neg(self.g.mul(self.g.args(a)[0], c))
        return self.g.mul(a, c)

    def add(self, x, y):
        return (self._add(x[0], y[0]), self._add(x[1], y[1]))

    def sub(self, x, y):
        return (self._sub(x[0], y[0]), self._sub(x[1], y[1]))

    def neg(self, x):
        return (self._neg(x[0]), self._neg(x[1]))

    def conj(self, x):
        return (x[0], self._neg(x[1]))

    def mul_i(self, x, sign):
        re, im = x
        if sign > 0:
            return (self._neg(im), re)
        return (im, self._neg(re))

    def scale(self, x, node):
        return (self._mul(x[0], node), self._mul(x[1], node))

    def mul_const(self, x, w):
        if abs(w.imag) < 1e-15:
            if abs(w.real - 1) < 1e-15:
                return x
            if abs(w.real + 1) < 1e-15:
                return self.neg(x)
            c = self.real_const(abs(w.real))
            y = self.scale(x, c)
            return y if w.real > 0 else self.neg(y)
        cr, ci = self.real_const(w.real), self.real_const(w.imag)
        a, b = x
        # (a + ib)(cr + i ci) = (a cr - b ci) + i(a ci + b cr)
        return (self._sub(self._mul(a, cr), self._mul(b, ci)),
                self._add(self._mul(a, ci), self._mul(b, cr)))


def _zero_if_none(A, part):
    return part if part is not None else A.real_const(0.0)


def _nine_forward(A, xs):
    columns = [algorithms.dft(A, [xs[j], xs[j + 3], xs[j + 6]], -1) for j in range(3)]
    first = algorithms.dft(A, [columns[j][0] for j in range(3)], -1)
    twiddled = [columns[0][1], A.mul_const(columns[1][1], root(-1, 9)),
                A.mul_const(columns[2][1], root(-2, 9))]
    second = algorithms.dft(A, twiddled, -1)
    spectrum = [None] * 9
    spectrum[0], spectrum[3] = first[0], first[1]
    spectrum[1], spectrum[4], spectrum[7] = second
    spectrum[2] = A.conj(second[2])
    return spectrum


def _prime_forward(A, x):
    # The sines enter negated, so that the imaginary parts come out of the
    # sums with their sign and need no negation before the store.
    g, n = A.g, len(x)
    half = (n - 1) // 2
    sums = [g.add(x[j], x[n - j]) for j in range(1, half + 1)]
    diffs = [g.sub(x[j], x[n - j]) for j in range(1, half + 1)]
    total = x[0]
    for s in sums:
        total = g.add(total, s)
    out = [total]
    for k in range(1, half + 1):
        re, im = x[0], None
        for j in range(1, half + 1):
            w = root(j * k, n)
            re = g.add(re, g.mul(sums[j - 1], A.real_const(w.real)))
            term = g.mul(diffs[j - 1], A.real_const(-w.imag))
            im = term if im is None else g.add(im, term)
        out += [re, im]
    return out


def forward(A, samples):
    n = len(samples)
    if algorithms.is_prime(n):
        return _prime_forward(A, samples)
    xs = [(s, None) for s in samples]
    ys = _nine_forward(A, xs) if n == 9 else algorithms.dft(A, xs, -1, small_dft.PLAN)
    out = [ys[0][0]]
    if n % 2 == 0:
        out.append(ys[n // 2][0])
    for k in range(1, (n + 1) // 2):
        out += [ys[k][0], _zero_if_none(A, ys[k][1])]
    return out


def _nine_inverse(A, spectrum):
    # Column 2 holds the conjugates of column 1 in reverse, so its twiddled
    # transform is the conjugate of column 1's.
    column0 = algorithms.dft(A, [spectrum[0], spectrum[3], spectrum[6]], 1)
    column1 = algorithms.dft(A, [spectrum[1], spectrum[4], spectrum[7]], 1)
    twiddled = [A.mul_const(column1[q], root(q, 9)) for q in range(3)]
    out = [None] * 9
    for q in range(3):
        z = algorithms.dft(A, [column0[q], twiddled[q], A.conj(twiddled[q])], 1)
        for s in range(3):
            out[q + 3 * s] = z[s]
    return out


def _prime_factor_inverse(A, spectrum, n1, n2):
    # algorithms.prime_factor with the mirror groups taken as conjugates:
    # group b holds X[(n2 a + n1 b) mod n], its mirror -b the conjugates of
    # its values, and the mirror's transform is the conjugate of its own.
    n = n1 * n2
    rows = []
    for b in range(n2):
        mirror = (-b) % n2
        if mirror < b:
            rows.append([A.conj(v) for v in rows[mirror]])
        else:
            rows.append(algorithms.dft(A, [spectrum[(n2 * a + n1 * b) % n] for a in range(n1)], 1))
    out = [None] * n
    inv2 = pow(n2, -1, n1)
    inv1 = pow(n1, -1, n2)
    for k1 in range(n1):
        z = algorithms.dft(A, [rows[b][k1] for b in range(n2)], 1)
        for k2 in range(n2):
            out[(n2 * inv2 * k1 + n1 * inv1 * k2) % n] = z[k2]
    return out


def inverse(A, perm):
    n = len(perm)
    spectrum = [None] * n
    spectrum[0] = (perm[0], None)
    first = 1
    if n % 2 == 0:
        spectrum[n // 2] = (perm[1], None)
        first = 2
    for k in range(1, (n + 1) // 2):
        value = (perm[first + 2 * (k - 1)], perm[first + 2 * (k - 1) + 1])
        spectrum[k], spectrum[n - k] = value, A.conj(value)
    plan = small_dft.PLAN.get(n)
    if n == 9:
        ys = _nine_inverse(A, spectrum)
    elif plan is not None:
        ys = _prime_factor_inverse(A, spectrum, plan[1], plan[2])
    else:
        ys = algorithms.dft(A, spectrum, 1)
    return [y[0] for y in ys]


def build(precision, n, direction, scaled, fused):
    g = Graph(1)
    A = RealArith(g, small_dft.literals(precision))
    values = [g.load("src", k) for k in range(n)]
    if scaled:
        g.scale_param = g.param("factor")
        values = [g.mul(v, g.scale_param) for v in values]
    out = forward(A, values) if direction == "fwd" else inverse(A, values)
    for k, v in enumerate(out):
        g.store("dst", k, v)
    return fusion.fuse(g) if fused else g


def graph(precision, kind, n, direction, scaled, build_tag):
    return build(precision, n, direction, scaled, build_tag in fusion.FUSING_BUILDS)


def build_kernel_name(precision, kind, n, direction, scaled, build_tag):
    return kernel_name(n, direction, scaled, precision, build_tag)


def member(precision, kind, n, address):
    """The four kernels of one length, one section per group of builds
    with the same code (names by build, fusion from avx2 on)."""
    layout = LAYOUTS[kind]
    bodies = {}
    for direction in ("fwd", "inv"):
        for scaled in (False, True):
            for fused in (False, True):
                graph = build(precision, n, direction, scaled, fused)
                check.check(graph, layout, n, direction, scaled, precision)
                bodies[direction, scaled, fused] = (
                    graph, emit_cpp.body(graph, precision, address, early_stores=True))
    texts = {}
    rows = []
    for build_tag in fusion.ALL_BUILDS:
        fused = build_tag in fusion.FUSING_BUILDS
        text = []
        for direction in ("fwd", "inv"):
            for scaled in (False, True):
                graph, body = bodies[direction, scaled, fused]
                name = kernel_name(n, direction, scaled, precision, build_tag)
                text.append('extern "C" [[gnu::optimize("no-tree-slp-vectorize")]] void NXR_DFT(%s)(%s) {'
                            % (name, layout.signature(precision, scaled)))
                text.append("  using namespace NXR_BUILD_NS::simd;")
                text += body
                text += ["}", ""]
                counts = graph.counts()
                rows.append(emit_cpp.row([
                    ("name", name), ("family", "small_real_dft_" + precision), ("kind", "r"),
                    ("size", n), ("layout", layout.name), ("direction", direction),
                    ("scaled", int(scaled)), ("builds", build_tag), ("lanes", 1),
                    ("adds", counts["add"]), ("muls", counts["mul"]), ("fmas", counts["fma"]),
                    ("shuffles", counts["other"])]))
        texts[build_tag] = "\n".join(text)
    return fusion.sections(texts), rows


# -- the tables of all real kernels up to 16 points ---------------------------

TABLES = (("tbl_rDFTfwd_small", "fwd", False), ("tbl_rDFTinv_small", "inv", False),
          ("tbl_rDFTfwd_small_scale", "fwd", True), ("tbl_rDFTinv_small_scale", "inv", True))


def _power_of_two_name(n, direction, scaled, precision):
    # Rows 1, 2, 4, 8 and 16 are the small power-of-two real kernels; 1 and
    # 2 serve both directions.
    middle = "" if n <= 2 else direction
    return "kvqs_rFFT%s_%d%s_%s" % (middle, n, "_scale" if scaled else "", precision)


def gather(precision, paths, command, header):
    """The header (prototypes and table declarations) or the source (the
    tables) of the real kernels of one precision, row n at index n - 1."""
    kernels = {}   # (size, direction, scaled) -> {name: [builds]}
    for row in tables.read_rows(paths):
        key = (int(row["size"]), row["direction"], row["scaled"] == "1")
        kernels.setdefault(key, {}).setdefault(row["name"], []).extend(row["builds"].split(","))
    s = "float" if precision == "32f" else "double"
    namespace = "small_real_dft_%s" % precision
    out = emit_cpp.header(command)
    if header:
        guard = "NXR_GENERATED_SMALL_REAL_DFT_%s_H" % precision.upper()
        out += ["#ifndef " + guard, "#define " + guard, "",
                '#include "common/build_tag.h"', "", 'extern "C" {']
        for key in sorted(kernels):
            for name, builds in kernels[key].items():
                args = contract.PERM.signature(precision, key[2], named=False)
                out += ["#if " + fusion.condition(builds), "void NXR_DFT(%s)(%s);" % (name, args),
                        "#endif"]
        out += ["}", "", "namespace NXR_BUILD_NS {", "namespace %s {" % namespace,
                "using real_kernel = void (*)(const %s* src, %s* dst);" % (s, s),
                "using real_kernel_scaled = void (*)(const %s* src, %s* dst, %s factor);" % (s, s, s),
                "inline constexpr int kRows = 16;"]
        for table, _, scaled in TABLES:
            out.append("extern const real_kernel%s %s[kRows];" % ("_scaled" if scaled else "", table))
        out += ["}  // namespace " + namespace, "}  // namespace NXR_BUILD_NS", "", "#endif"]
        return "\n".join(out) + "\n"
    out += ['#include "primitives/small_real_dft_%s.h"' % precision,
            '#include "primitives/small_fft_%s.h"' % precision, "",
            "namespace NXR_BUILD_NS {", "namespace %s {" % namespace, ""]
    for table, direction, scaled in TABLES:
        out.append("const real_kernel%s %s[kRows] = {" % ("_scaled" if scaled else "", table))
        for n in range(1, 17):
            if n & (n - 1) == 0:
                out.append("    NXR_DFT(%s)," % _power_of_two_name(n, direction, scaled, precision))
                continue
            for name, builds in kernels[(n, direction, scaled)].items():
                out += ["#if " + fusion.condition(builds), "    NXR_DFT(%s)," % name, "#endif"]
        out += ["};", ""]
    out += ["}  // namespace " + namespace, "}  // namespace NXR_BUILD_NS"]
    return "\n".join(out) + "\n"


FAMILY = contract.Family(
    name="small_real_dft",
    precisions=("32f", "64f"),
    members=MEMBERS,
    layouts=LAYOUTS,
    graph=graph,
    kernel_name=build_kernel_name,
    member=member,
    builds=fusion.ALL_BUILDS,
    unit=lambda precision, kind, n: kind,
    gather=gather,
    tables=lambda precision: ("small_real_dft_%s.h" % precision,
                              "small_real_dft_tables_%s.cpp" % precision),
)
