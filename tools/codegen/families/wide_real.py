"""Butterflies of the 512-bit builds' odd-length real transforms, radices 3
and 5, emitted into the wide_butterfly headers next to the complex ones
(wide_butterfly.member calls emit_members for p = 3 and 5):

    rfwd_p(x, store)   p real samples (one per lane) to the p values of
                       their half spectrum, X0, Re X1, Im X1, ...
    rinv_p(x, store)   such a half spectrum to the p real samples of the
                       unscaled inverse
    hfwd_p, hinv_p     the complex butterfly of the stages that combine half
                       spectra, on interleaved complex lanes

The real engine fixes its own order of operations, which the complex leaf
recipe of radix 5 does not follow (it forms x0 + c2 s2 first):

  3   s = x1 + x2, d = x1 - x2; X0 = x0 + s; c = x0 + (-1/2) s (fused);
      e = g d; complex: X1 = c + i e, X2 = c - i e
  5   symmetric pairs p1 = x1 + x4, q1 = x1 - x4, p2 = x2 + x3,
      q2 = x2 - x3; X0 = x0 + (p1 + p2); C1 = (x0 + c1 p1) + c2 p2,
      C2 = (x0 + c2 p1) + c1 p2 (two fused steps each); S1 = g1 q1 + g2 q2,
      S2 = g2 q1 - g1 q2 (first product rounded, second fused);
      complex: X1 = C1 + i S1, X4 = C1 - i S1, X2 = C2 + i S2, X3 = C2 - i S2
  inverse from a half spectrum: P_k = 2 Re Y_k, Q_k = 2 Im Y_k, then the
      same sums with Y0 for x0, P for the pair sums and Q for the pair
      differences: x_n = C + S, x_(p-n) = C - S.

Radix 3's complex form is the leaf recipe (wide_butterfly.radix3) as it
stands, so only radix 5 has an hfwd/hinv of its own. The inverse complex
butterfly is the forward recipe with output j written to (p - j) mod p.
"""
import check
import contract
import emit_cpp

LITERALS = {"32f": {"two": "2.0"}, "64f": {"two": "2.0"}}


class RealGraphBuilder:
    """The real recipes on single graph nodes: the form the checker runs."""

    def __init__(self, complex_builder):
        self.inner = complex_builder
        self.g = complex_builder.g

    def const(self, name):
        return self.inner.const(name)

    def add(self, x, y):
        return self.g.add(x, y)

    def sub(self, x, y):
        return self.g.sub(x, y)

    def scale(self, name, x):
        return self.g.mul(self.const(name), x)

    def mul_add(self, name, x, y):
        return self.g.mul_add(self.const(name), x, y)

    def neg_mul_add(self, name, x, y):
        return self.g.neg_mul_add(self.const(name), x, y)


def _pairs5(B, x):
    return B.add(x[1], x[4]), B.sub(x[1], x[4]), B.add(x[2], x[3]), B.sub(x[2], x[3])


def _sums5(B, x0, p1, q1, p2, q2):
    c1 = B.mul_add("c2", p2, B.mul_add("c1", p1, x0))
    c2 = B.mul_add("c1", p2, B.mul_add("c2", p1, x0))
    s1 = B.mul_add("g2", q2, B.scale("g1", q1))
    s2 = B.neg_mul_add("g1", q2, B.scale("g2", q1))
    return c1, s1, c2, s2


def real_forward3(B, x):
    s, d = B.add(x[1], x[2]), B.sub(x[1], x[2])
    return [B.add(x[0], s), B.mul_add("c3", s, x[0]), B.scale("g3", d)]


def real_forward5(B, x):
    p1, q1, p2, q2 = _pairs5(B, x)
    x0 = B.add(x[0], B.add(p1, p2))
    return [x0] + list(_sums5(B, x[0], p1, q1, p2, q2))


def real_inverse3(B, y):
    p, q = B.scale("two", y[1]), B.scale("two", y[2])
    u, v = B.mul_add("c3", p, y[0]), B.scale("g3", q)
    return [B.add(y[0], p), B.add(u, v), B.sub(u, v)]


def real_inverse5(B, y):
    p1, q1, p2, q2 = (B.scale("two", v) for v in y[1:5])
    x0 = B.add(B.add(y[0], p1), p2)
    c1, s1, c2, s2 = _sums5(B, y[0], p1, q1, p2, q2)
    return [x0, B.add(c1, s1), B.add(c2, s2), B.sub(c2, s2), B.sub(c1, s1)]


def half5(B, x):
    p1, q1, p2, q2 = _pairs5(B, x)
    x0 = B.add(x[0], B.add(p1, p2))
    c1, s1, c2, s2 = _sums5(B, x[0], p1, q1, p2, q2)
    i1, i2 = B.mul_i(s1), B.mul_i(s2)
    return [x0, B.add(c1, i1), B.add(c2, i2), B.sub(c2, i2), B.sub(c1, i1)]


REAL = {3: (real_forward3, real_inverse3), 5: (real_forward5, real_inverse5)}
HALF = {5: half5}


def _graph_real(precision, p, direction, graph_builder):
    B = RealGraphBuilder(graph_builder(precision))
    g = B.g
    recipe = REAL[p][0 if direction == "fwd" else 1]
    ys = recipe(B, [g.load("src", k) for k in range(p)])
    for k, y in enumerate(ys):
        g.store("dst", k, y)
    return g


def _graph_half(precision, p, direction, graph_builder):
    B = graph_builder(precision)
    g = B.g
    ys = HALF[p](B, [(g.load("srcRe", k), g.load("srcIm", k)) for k in range(p)])
    if direction == "inv":
        ys = [ys[(p - j) % p] for j in range(p)]
    for k, (re, im) in enumerate(ys):
        g.store("dstRe", k, re)
        g.store("dstIm", k, im)
    return g


def _emit(name, builder, ys):
    lines = ["template <class V, class Store>",
             "[[gnu::always_inline]] inline void %s(const V* x, Store&& store) {" % name]
    stores = {}
    for j, y in enumerate(ys):
        stores.setdefault(y, []).append(j)
    for line in builder.lines:
        lines.append(line)
        value = line.split()[2]
        lines += ["  store(%d, %s);" % (j, value) for j in stores.pop(value, [])]
    lines += ["  store(%d, %s);" % (j, y) for y, js in stores.items() for j in js]
    lines += ["}", ""]
    return lines


def emit_members(precision, p, graph_builder, code_builder, builds):
    """The header lines and table rows of radix p's real-engine members."""
    body, rows = [], []
    kinds = [("rfwd", "fwd", "real"), ("rinv", "inv", "real")]
    if p in HALF:
        kinds += [("hfwd", "fwd", "half"), ("hinv", "inv", "half")]
    for prefix, direction, kind in kinds:
        B = code_builder(precision)
        xs = ["x[%d]" % k for k in range(p)]
        if kind == "real":
            graph = _graph_real(precision, p, direction, graph_builder)
            check.check(graph, contract.PERM, p, direction, False, precision)
            ys = REAL[p][0 if direction == "fwd" else 1](B, xs)
        else:
            graph = _graph_half(precision, p, direction, graph_builder)
            check.check(graph, contract.SPLIT, p, direction, False, precision)
            ys = HALF[p](B, xs)
            if direction == "inv":
                ys = [ys[(p - j) % p] for j in range(p)]
        name = "%s_%d" % (prefix, p)
        body += _emit(name, B, ys)
        counts = graph.counts()
        rows.append(emit_cpp.row([
            ("name", "wide_butterfly_%s::%s" % (precision, name)),
            ("family", "wide_butterfly_" + precision), ("kind", kind), ("size", p),
            ("layout", "pack" if kind == "real" else "interleaved"), ("direction", direction),
            ("scaled", 0), ("builds", ",".join(builds)), ("lanes", "any"),
            ("adds", counts["add"]), ("muls", counts["mul"]), ("fmas", counts["fma"]),
            ("shuffles", counts["other"])]))
    return body, rows
