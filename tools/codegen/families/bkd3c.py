"""The single-complex straight-line kernels of 16, 32 and 64 points behind
the backend bkd3_c of the 128-bit builds: N = r1 r2 as two passes over an
r2 x r1 grid on split real and imaginary 4-lane vectors.

Loading deinterleaves pairs of vectors of four consecutive elements; the
first pass runs four butterflies side by side (lanes j, vectors p); a 4 x 4
transpose of each block turns lanes into four consecutive columns k1; every
row j > 0 then takes its twiddles w_N^(j k1) as a full complex product of
four multiplications (also where the factor is 1 or -+i); the second pass
runs across the rows j, and interleaving gives four consecutive outputs per
vector pair. Radix-8 butterflies rotate by w8 and w8^3 with two products by
+-sqrt(1/2) each. Every kernel reads its whole input before its first
store; the aligned and unaligned sequences differ only in their accesses.
"""
import mpmath

import check
import contract
import nxr_builds
import pow2_scalar
from graph import Graph

SIZES = (16, 32, 64)
PASSES = {16: (4, 4), 32: (8, 4), 64: (8, 8)}   # (r1, r2)
BUILDS = tuple(t for t in nxr_builds.TAGS if t in pow2_scalar.SSE_BUILDS)
HALF = (0.7071067690849304, "0.70710677f")


def _f32(v):
    return pow2_scalar._nearest(v, "32f")


def _text(v):
    return "0.0f" if v == 0 else pow2_scalar._text(v, "32f")


class Split:
    """Complex values as (re, im) vector nodes; sigma -1 forward, +1
    backward."""

    def __init__(self, g, sigma):
        self.g = g
        self.sigma = sigma

    def add(self, x, y):
        return (self.g.add(x[0], y[0]), self.g.add(x[1], y[1]))

    def sub(self, x, y):
        return (self.g.sub(x[0], y[0]), self.g.sub(x[1], y[1]))

    def plus_rot(self, x, y):
        """x + sigma i y, the rotation folded into the operations."""
        g = self.g
        if self.sigma < 0:   # x - i y
            return (g.add(x[0], y[1]), g.sub(x[1], y[0]))
        return (g.sub(x[0], y[1]), g.add(x[1], y[0]))

    def minus_rot(self, x, y):
        g = self.g
        if self.sigma < 0:   # x + i y
            return (g.sub(x[0], y[1]), g.add(x[1], y[0]))
        return (g.add(x[0], y[1]), g.sub(x[1], y[0]))

    def radix4(self, b):
        s0, d0 = self.add(b[0], b[2]), self.sub(b[0], b[2])
        s1, d1 = self.add(b[1], b[3]), self.sub(b[1], b[3])
        return [self.add(s0, s1), self.plus_rot(d0, d1), self.sub(s0, s1), self.minus_rot(d0, d1)]

    def _w8(self, x, cube):
        g = self.g
        positive = not cube
        value, text = HALF
        h = g.const((value if positive else -value,), (text if positive else "-" + text,))
        pa, pb = g.mul(x[0], h), g.mul(x[1], h)
        if self.sigma < 0:
            # w8 = (1 - i) h, w8^3 = (-1 - i) h: with the signed constant
            # both are (pa + pb, pb - pa) and (pa - pb, pa + pb).
            return (g.add(pa, pb), g.sub(pb, pa)) if not cube else (g.sub(pa, pb), g.add(pa, pb))
        # w8 = (1 + i) h, w8^3 = (-1 + i) h
        return (g.sub(pa, pb), g.add(pa, pb)) if not cube else (g.add(pa, pb), g.sub(pb, pa))

    def radix8(self, a):
        e = self.radix4(a[0::2])
        o = self.radix4(a[1::2])
        out = [None] * 8
        out[0], out[4] = self.add(e[0], o[0]), self.sub(e[0], o[0])
        o1 = self._w8(o[1], False)
        out[1], out[5] = self.add(e[1], o1), self.sub(e[1], o1)
        out[2], out[6] = self.plus_rot(e[2], o[2]), self.minus_rot(e[2], o[2])
        o3 = self._w8(o[3], True)
        out[3], out[7] = self.add(e[3], o3), self.sub(e[3], o3)
        return out

    def butterfly(self, xs):
        return self.radix4(xs) if len(xs) == 4 else self.radix8(xs)


def _twiddle(g, n, j, k1s, sigma):
    """Constant vectors (cosines, stored sines) of w_N^(j k1) over the
    lanes k1s."""
    cos, sin = [], []
    for k1 in k1s:
        angle = 2 * mpmath.pi * j * k1 / n
        c = _f32(mpmath.cos(angle))
        s = _f32(mpmath.sin(angle)) * sigma
        cos.append(c + 0.0)
        sin.append(s + 0.0)   # zeros as +0.0
    return (g.const(cos, [_text(v) for v in cos]), g.const(sin, [_text(v) for v in sin]))


def build(n, direction):
    sigma = -1 if direction == "fwd" else 1
    g = Graph(4)
    z = Split(g, sigma)
    r1, r2 = PASSES[n]
    groups = r2 // 4   # lane groups of j
    # rows[p][gj]: elements x[j + r2 p] for j = 4 gj .. 4 gj + 3.
    rows = []
    for p in range(r1):
        row = []
        for gj in range(groups):
            base = 2 * (r2 * p + 4 * gj)
            re, im = g.multi("deinterleave", [g.load("src", base), g.load("src", base + 4)])
            row.append((re, im))
        rows.append(row)
    # First pass: butterflies over p, lanes j.
    first = [z.butterfly([rows[p][gj] for p in range(r1)]) for gj in range(groups)]
    # Transpose every 4 x 4 block: columns[j][hk] has lanes k1 = 4 hk + t.
    columns = [[None] * (r1 // 4) for _ in range(r2)]
    for gj in range(groups):
        for hk in range(r1 // 4):
            block = [first[gj][4 * hk + t] for t in range(4)]
            re = g.multi("transpose_r", [v[0] for v in block])
            im = g.multi("transpose_r", [v[1] for v in block])
            for u in range(4):
                columns[4 * gj + u][hk] = (re[u], im[u])
    # Twiddles: rows j > 0, full complex products.
    for j in range(1, r2):
        for hk in range(r1 // 4):
            c, s = _twiddle(g, n, j, range(4 * hk, 4 * hk + 4), sigma)
            re, im = columns[j][hk]
            columns[j][hk] = (g.sub(g.mul(re, c), g.mul(im, s)), g.add(g.mul(re, s), g.mul(im, c)))
    # Second pass across j; output k1 + r1 k2.
    for hk in range(r1 // 4):
        result = z.butterfly([columns[j][hk] for j in range(r2)])
        for k2, (re, im) in enumerate(result):
            lo, hi = g.multi("interleave", [re, im])
            base = 2 * (r1 * k2 + 4 * hk)
            g.store("dst", base, lo)
            g.store("dst", base + 4, hi)
    return g


def kernel_name(precision, kind, n, direction, scaled, build_tag):
    return "%so%d" % ("f" if direction == "fwd" else "b", n)


def graph(precision, kind, n, direction, scaled, build_tag):
    return build(n, direction) if build_tag in BUILDS else None


def _aligned(lines):
    return [line.replace("load<f32x4>(src", "load_aligned<f32x4>(src")
                .replace("store(dst", "store_aligned(dst") for line in lines]


def _indent(lines):
    return ["  " + line for line in lines]


def member(precision, kind, n, address):
    import emit_cpp
    body = ['#include "dft/backends/pow2_kernels.h"', '#include "common/simd.h"', "",
            "#if " + nxr_builds.condition(BUILDS),
            "namespace NXR_BUILD_NS::bkd3_c {", "using namespace NXR_BUILD_NS::simd;", ""]
    rows = []
    signature = "(dfti_descriptor* descriptor, void* input, void* output, void*, void*)"
    for direction in ("fwd", "inv"):
        g = build(n, direction)
        check.check(g, contract.INTERLEAVED, n, direction, False, precision)
        lines = emit_cpp.body(g, precision, address)
        letter = "f" if direction == "fwd" else "b"
        head = ["  const float* src = static_cast<const float*>(input);",
                "  float* dst = static_cast<float*>(output);"]
        misaligned = "(reinterpret_cast<uintptr_t>(input) | reinterpret_cast<uintptr_t>(output)) & 15"
        if n == 64:
            body.append("int u%so64%s {" % (letter, signature))
            body += head + lines + ["  (void)descriptor;", "  return 0;", "}", ""]
            body.append("int %so64%s {" % (letter, signature))
            body.append("  if (%s) return u%so64(descriptor, input, output, nullptr, nullptr);"
                        % (misaligned, letter))
            body += head + _aligned(lines) + ["  return 0;", "}", ""]
            body.append("int %si64(dfti_descriptor* descriptor, void* data, void*, void*, void*) {"
                        % letter)
            body.append("  return %so64(descriptor, data, data, nullptr, nullptr);" % letter)
            body += ["}", ""]
        else:
            body.append("int %so%d%s {" % (letter, n, signature))
            body.append("  (void)descriptor;")
            body += head
            body.append("  if (%s) {" % misaligned)
            body += _indent(lines)
            body.append("  } else {")
            body += _indent(_aligned(lines))
            body += ["  }", "  return 0;", "}", ""]
            if n == 32:
                body.append("int %si32(dfti_descriptor* descriptor, void* data, void*, void*, void*) {"
                            % letter)
                body.append("  return %so32(descriptor, data, data, nullptr, nullptr);" % letter)
                body += ["}", ""]
            else:
                body.append("int %si16(dfti_descriptor*, void* data, void*, void*, void*) {" % letter)
                body.append("  const float* src = static_cast<const float*>(data);")
                body.append("  float* dst = static_cast<float*>(data);")
                body.append("  if (reinterpret_cast<uintptr_t>(data) & 15) {")
                body += _indent(lines)
                body.append("  } else {")
                body += _indent(_aligned(lines))
                body += ["  }", "  return 0;", "}", ""]
        counts = g.counts()
        rows.append("// row: name=bkd3_c::%so%d size=%d adds=%d muls=%d shuffles=%d"
                    % (letter, n, n, counts["add"], counts["mul"], counts["other"]))
    body += ["}  // namespace NXR_BUILD_NS::bkd3_c", "#endif", ""]
    return body, rows


def gather(precision, paths, command, header):
    raise AssertionError("bkd3c has no tables")


FAMILY = contract.Family(
    name="bkd3c",
    precisions=("32f",),
    members={"32f": tuple(("c", n) for n in SIZES)},
    layouts={"c": contract.INTERLEAVED},
    graph=graph,
    kernel_name=kernel_name,
    member=member,
    builds=BUILDS,
    unit=lambda precision, kind, n: "all",
    gather=gather,
    tables=lambda precision: (),
    folder="backends",
    scaled=False,
)
