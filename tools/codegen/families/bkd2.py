"""The smallest straight-line complex kernels of the 128-bit builds, behind
the backends bkd2_z (double: 2 and 4 points) and bkd2_c (single: 2, 4 and
8 points): fo, bo (out of place) and fi, bi (in place) per length, as
compute functions (descriptor, p1, p2, p3, p4) that read no descriptor
field.

The single members are scalar code, every real and imaginary part loaded
and stored on its own; the double members hold one complex value per
two-lane vector (each lane the scalar operation of its part, +-i a lane
exchange with a sign flip, as in bkd3z) with unaligned accesses only, so
neither needs any alignment. The in-place kernels run the same operations
in the same order on one array. The order of evaluation below is the kernels'
contract: it fixes the results bit for bit. Products with +-i exchange the
parts and fold the sign into the next addition or subtraction; the 8-point
kernels form c re(s), c im(s), c re(t), c im(t) first and build the
rotations by w and w^3 from those four products.
"""
import check
import contract
import nxr_builds
import pow2_scalar
from graph import Graph

SIZES = {"64f": (2, 4), "32f": (2, 4, 8)}
BUILDS = tuple(t for t in nxr_builds.TAGS if t in pow2_scalar.SSE_BUILDS)
SPACE = {"64f": "bkd2_z", "32f": "bkd2_c"}
# cos(pi/4), the nearest single value.
C8 = (0.7071067690849304, "0.70710677f")


def _add(g, x, y):
    """x + y of signed scalars (node, negated): a sign is folded into the
    operation, never computed on its own."""
    (a, na), (b, nb) = x, y
    if na == nb:
        return (g.add(a, b), na)
    return (g.sub(b, a), False) if na else (g.sub(a, b), False)


def _neg(x):
    return (x[0], not x[1])


class Z:
    """Complex values as (re, im) pairs of signed scalars."""

    def __init__(self, g, sigma):
        self.g = g
        self.sigma = sigma

    def add(self, x, y):
        return (_add(self.g, x[0], y[0]), _add(self.g, x[1], y[1]))

    def sub(self, x, y):
        return (_add(self.g, x[0], _neg(y[0])), _add(self.g, x[1], _neg(y[1])))

    def rot(self, x):
        """sigma i x: -i x forward, +i x backward, an exchange of the parts
        and a sign that the next operation absorbs."""
        re, im = x
        return (im, _neg(re)) if self.sigma < 0 else (_neg(im), re)


def transform(g, xs, sigma):
    z = Z(g, sigma)
    n = len(xs)
    if n == 2:
        return [z.add(xs[0], xs[1]), z.sub(xs[0], xs[1])]
    if n == 4:
        s0, d0 = z.add(xs[0], xs[2]), z.sub(xs[0], xs[2])
        s1, d1 = z.add(xs[1], xs[3]), z.sub(xs[1], xs[3])
        return [z.add(s0, s1), z.add(d0, z.rot(d1)), z.sub(s0, s1), z.sub(d0, z.rot(d1))]
    assert n == 8
    a = [z.add(xs[k], xs[k + 4]) for k in range(4)]
    b = [z.sub(xs[k], xs[k + 4]) for k in range(4)]
    out = [None] * 8
    e0, e1 = z.add(a[0], a[2]), z.add(a[1], a[3])
    out[0], out[4] = z.add(e0, e1), z.sub(e0, e1)
    f0, f1 = z.sub(a[0], a[2]), z.sub(a[1], a[3])
    out[2], out[6] = z.add(f0, z.rot(f1)), z.sub(f0, z.rot(f1))
    p, q = z.add(b[0], z.rot(b[2])), z.sub(b[0], z.rot(b[2]))
    s, t = z.add(b[1], z.rot(b[3])), z.sub(b[1], z.rot(b[3]))
    c = g.const((C8[0],), (C8[1],))
    crs, cis, crt, cit = ((g.mul(v[0], c), v[1]) for v in (s[0], s[1], t[0], t[1]))
    assert not any(v[1] for v in (crs, cis, crt, cit))
    if sigma < 0:
        ws = (_add(g, crs, cis), _add(g, cis, _neg(crs)))
        w3t = (_add(g, cit, _neg(crt)), _neg(_add(g, crt, cit)))
    else:
        ws = (_add(g, crs, _neg(cis)), _add(g, crs, cis))
        w3t = (_neg(_add(g, crt, cit)), _add(g, crt, _neg(cit)))
    out[1], out[5] = z.add(p, ws), z.sub(p, ws)
    out[3], out[7] = z.add(q, w3t), z.sub(q, w3t)
    return out


def build_vector(n, direction):
    """The double members on two-lane vectors: the same additions and
    subtractions, the real and imaginary part of each in one operation."""
    import bkd3z
    g = Graph(2)
    z = bkd3z.Z(g, -1 if direction == "fwd" else 1)
    x = [z.load(k) for k in range(n)]
    if n == 2:
        out = [z.add(x[0], x[1]), z.sub(x[0], x[1])]
    else:
        assert n == 4
        s0, d0 = z.add(x[0], x[2]), z.sub(x[0], x[2])
        s1, d1 = z.add(x[1], x[3]), z.sub(x[1], x[3])
        out = [z.add(s0, s1), z.plus_rot(d0, d1), z.sub(s0, s1), z.minus_rot(d0, d1)]
    for k, (node, negated) in enumerate(out):
        assert not negated, "an output left negated"
        g.store("dst", 2 * k, node)
    return g


def build(n, direction):
    g = Graph(1)
    xs = [((g.load("src", 2 * k), False), (g.load("src", 2 * k + 1), False)) for k in range(n)]
    for k, parts in enumerate(transform(g, xs, -1 if direction == "fwd" else 1)):
        for part, (node, negated) in enumerate(parts):
            assert not negated, "an output left negated"
            g.store("dst", 2 * k + part, node)
    return g


def kernel_name(precision, kind, n, direction, scaled, build_tag):
    return "%so%d" % ("f" if direction == "fwd" else "b", n)


def graph(precision, kind, n, direction, scaled, build_tag):
    if build_tag not in BUILDS:
        return None
    return build_vector(n, direction) if precision == "64f" else build(n, direction)


def vector_member(n, address):
    import emit_cpp
    body = ['#include "dft/backends/pow2_kernels.h"', "", "#if " + nxr_builds.condition(BUILDS),
            "namespace NXR_BUILD_NS::%s {" % SPACE["64f"], "using namespace NXR_BUILD_NS::simd;"]
    rows = []
    for direction in ("fwd", "inv"):
        g = build_vector(n, direction)
        check.check(g, contract.INTERLEAVED, n, direction, False, "64f")
        lines = emit_cpp.body(g, "64f", address)
        letter = "f" if direction == "fwd" else "b"
        for placement, params, src, dst in (
                ("o", "dfti_descriptor*, void* input, void* output, void*, void*", "input", "output"),
                ("i", "dfti_descriptor*, void* data, void*, void*, void*", "data", "data")):
            body.append("int %s%s%d(%s) {" % (letter, placement, n, params))
            body.append("  const double* src = static_cast<const double*>(%s);" % src)
            body.append("  double* dst = static_cast<double*>(%s);" % dst)
            body += lines
            body += ["  return 0;", "}"]
        counts = g.counts()
        rows.append("// row: name=%s::%so%d size=%d adds=%d muls=%d shuffles=%d"
                    % (SPACE["64f"], letter, n, n, counts["add"], counts["mul"], counts["other"]))
    body += ["}  // namespace NXR_BUILD_NS::%s" % SPACE["64f"], "#endif", ""]
    return body, rows


def member(precision, kind, n, address):
    if precision == "64f":
        return vector_member(n, address)
    ctype = "float" if precision == "32f" else "double"
    body = ['#include "dft/backends/pow2_kernels.h"', "", "#if " + nxr_builds.condition(BUILDS),
            "namespace NXR_BUILD_NS::%s {" % SPACE[precision]]
    rows = []
    for direction in ("fwd", "inv"):
        g = build(n, direction)
        check.check(g, contract.INTERLEAVED, n, direction, False, precision)
        names, lines = pow2_scalar.statements(g, ctype, lambda array, offset: "v%d" % offset)
        letter = "f" if direction == "fwd" else "b"
        for placement, params, src, dst in (
                ("o", "dfti_descriptor*, void* input, void* output, void*, void*", "input", "output"),
                ("i", "dfti_descriptor*, void* data, void*, void*, void*", "data", "data")):
            body.append("int %s%s%d(%s) {" % (letter, placement, n, params))
            body.append("  const %s* src = static_cast<const %s*>(%s);" % (ctype, ctype, src))
            body.append("  %s* dst = static_cast<%s*>(%s);" % (ctype, ctype, dst))
            body += ["  const %s v%d = src[%d];" % (ctype, p, p) for p in range(2 * n)]
            body += lines
            body += ["  dst[%d] = %s;" % (offset, names[node]) for array, offset, node in g.stores]
            body += ["  return 0;", "}"]
        adds, muls = pow2_scalar.counts(g)
        rows.append("// row: name=%s::%s%s%d size=%d adds=%d muls=%d"
                    % (SPACE[precision], letter, "o", n, n, adds, muls))
    body += ["}  // namespace NXR_BUILD_NS::%s" % SPACE[precision], "#endif", ""]
    return body, rows


def gather(precision, paths, command, header):
    raise AssertionError("bkd2 has no tables")


FAMILY = contract.Family(
    name="bkd2",
    precisions=("32f", "64f"),
    members={p: tuple(("c", n) for n in SIZES[p]) for p in SIZES},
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
