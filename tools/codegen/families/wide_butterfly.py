"""Family wrapper: the butterflies of the 512-bit builds' prime-factor stage
kernels (leaf, twiddled, split leaf and split outermost), radices 2 to 16.

Like split_stage this family exports nothing: it writes one header per
precision of inline function templates over interleaved complex vectors,

    template <class V, class Store> inline void fwd_p(const V* x, Store store);
    template <class V, class Store> inline void inv_p(const V* x, Store store);
    template <int P, bool Forward, class V, class Store> inline void run(...);
    template <int P, bool Forward, class V, class Store> inline void run_twiddled(...);
    constexpr bool has_radix(int p);

in namespace NXR_BUILD_NS::wide_butterfly_<precision>. One vector holds
input k of several butterflies, one per complex lane, so the whole
butterfly is lane-wise arithmetic: complex sums, products by broadcast real
constants, fused multiply-adds, and products by i (a swap of the parts with
the new real part negated). Output j goes to store(j, value). The frames
around it (lanes, masks, tails, gathers) are hand-written in
dft/primefactor/wide_stage.h.

The recipes fix the order of operations and the fused steps:

  3   s = x1 + x2, d = x1 - x2; X0 = x0 + s; t = x0 + c s (fused);
      u = g d; X1 = t + i u, X2 = t - i u     (c = -1/2, g = -sin(2 pi/3))
  5   symmetric pairs (1, 4), (2, 3); A1 = (x0 + c2 s2) + c1 s1 and
      A2 = (x0 + c2 s1) + c1 s2 (two fused steps each); B1 = g1 d1 + g2 d2
      (g1 d1 rounded first); B2 = g2 d1 - g1 d2 (g1 d2 rounded first)
  6   2 x 3 prime-factor split without twiddles: pairs (x0, x3), (x2, x5),
      (x4, x1), a 3-point transform of the sums (even outputs) and one of
      the differences (odd outputs), each t = a - s/2 fused
  7   symmetric pairs with nested constant ratios: cosine sums three
      chained fused steps, sine sums two fused steps and a product
  8   decimation in frequency 8 = 2 x 4: sums and differences of
      x_n, x_(n+4); a 4-point DFT of the sums gives the even outputs, the
      odd ones take sqrt(1/2) in real fused steps, A = d0 + r (d1 - d3),
      B = d2 + r (d1 + d3) and their primed twins with - r

Radices 9 to 16 and the twiddled stages' own radix 6 are in
wide_networks.py; the odd real transforms' radix-3 and radix-5 members in
wide_real.py. run_twiddled takes a radix's twiddled-stage recipe where it
has one of its own (radix 6: a 2-point split at distance 3 where the leaf
splits 2 x 3 by prime factors) and its leaf recipe otherwise.

Constants are emitted as the literals the tables list (some doubles one
unit in the last place off the nearest value of their formula: the stored
value is the one used). The inverse of a radix is its forward recipe with
output j written to position (p - j) mod p, the same roundings.
"""
import struct

import check
import contract
import emit_cpp
import wide_networks
import wide_real
from graph import Graph

RADICES = tuple(range(2, 17))
MEMBERS = {p: tuple(("wide", n) for n in RADICES) for p in ("32f", "64f")}
LAYOUTS = {"wide": contract.SPLIT}
BUILDS = ("avx512_vor", "avx512")

LITERALS = {
    "32f": {
        "c3": "-0.5", "g3": "-0.866025388",
        "c1": "0.309017003", "c2": "-0.809017003", "g1": "-0.95105654", "g2": "-0.587785244",
        "h": "0.5", "q": "0.866025388",
        "ca": "0.90096885", "cb": "0.692021489", "cc": "0.356895864",
        "sa": "0.974927902", "sb": "0.801937759", "sc": "0.554958105",
        "r": "0.707106769",
    },
    "64f": {
        "c3": "-0.5", "g3": "-0.8660254037844386",
        "c1": "0.30901699437494745", "c2": "-0.80901699437494734",
        "g1": "-0.95105651629515353", "g2": "-0.58778525229247325",
        "h": "0.5", "q": "0.8660254037844386",
        "ca": "0.90096886790241903", "cb": "0.69202147163009586", "cc": "0.35689586789220945",
        "sa": "0.97492791218182362", "sb": "0.80193773580483829", "sc": "0.55495813208737121",
        "r": "0.7071067811865476",
    },
}
for _precision, _values in wide_networks.LITERALS.items():
    LITERALS[_precision].update(_values)
for _precision, _values in wide_real.LITERALS.items():
    LITERALS[_precision].update(_values)


def to_float(text):
    return struct.unpack("f", struct.pack("f", float(text)))[0]


class GraphBuilder:
    """The recipe on split values (a complex value is a pair of graph
    nodes): the form the checker runs."""

    def __init__(self, precision):
        self.precision = precision
        self.g = Graph(1)

    def const(self, name):
        text = LITERALS[self.precision][name]
        value = to_float(text) if self.precision == "32f" else float(text)
        return self.g.const([value], [text + ("f" if self.precision == "32f" else "")])

    def add(self, x, y):
        return (self.g.add(x[0], y[0]), self.g.add(x[1], y[1]))

    def sub(self, x, y):
        return (self.g.sub(x[0], y[0]), self.g.sub(x[1], y[1]))

    def mul_i(self, x):
        return (self.g.neg(x[1]), x[0])

    def scale(self, name, x):
        c = self.const(name)
        return (self.g.mul(c, x[0]), self.g.mul(c, x[1]))

    def mul_add(self, name, x, y):
        """c x + y, fused."""
        c = self.const(name)
        return (self.g.mul_add(c, x[0], y[0]), self.g.mul_add(c, x[1], y[1]))

    def mul_sub(self, name, x, y):
        """c x - y, fused."""
        c = self.const(name)
        return (self.g.mul_sub(c, x[0], y[0]), self.g.mul_sub(c, x[1], y[1]))

    def neg_mul_add(self, name, x, y):
        """y - c x, fused."""
        c = self.const(name)
        return (self.g.neg_mul_add(c, x[0], y[0]), self.g.neg_mul_add(c, x[1], y[1]))


class CodeBuilder:
    """The recipe on interleaved vectors: one line of C++ per value."""

    def __init__(self, precision):
        self.precision = precision
        self.lines = []
        self.consts = {}

    def _value(self, expr):
        name = "v%d" % len(self.lines)
        self.lines.append("  const V %s = %s;" % (name, expr))
        return name

    def const(self, name):
        if name not in self.consts:
            text = LITERALS[self.precision][name] + ("f" if self.precision == "32f" else "")
            self.consts[name] = self._value("simd::splat<V>(%s)" % text)
        return self.consts[name]

    def add(self, x, y):
        return self._value("simd::add(%s, %s)" % (x, y))

    def sub(self, x, y):
        return self._value("simd::sub(%s, %s)" % (x, y))

    def mul_i(self, x):
        return self._value("simd::mul_by_i(%s)" % x)

    def scale(self, name, x):
        return self._value("simd::mul(%s, %s)" % (self.const(name), x))

    def mul_add(self, name, x, y):
        return self._value("simd::mul_add(%s, %s, %s)" % (self.const(name), x, y))

    def mul_sub(self, name, x, y):
        return self._value("simd::mul_sub(%s, %s, %s)" % (self.const(name), x, y))

    def neg_mul_add(self, name, x, y):
        return self._value("simd::neg_mul_add(%s, %s, %s)" % (self.const(name), x, y))


def radix2(B, x):
    return [B.add(x[0], x[1]), B.sub(x[0], x[1])]


def radix3(B, x):
    s = B.add(x[1], x[2])
    d = B.sub(x[1], x[2])
    t = B.mul_add("c3", s, x[0])
    u = B.mul_i(B.scale("g3", d))
    return [B.add(x[0], s), B.add(t, u), B.sub(t, u)]


def radix4(B, x):
    a = B.add(x[0], x[2])
    b = B.sub(x[0], x[2])
    c = B.add(x[1], x[3])
    d = B.mul_i(B.sub(x[1], x[3]))
    return [B.add(a, c), B.sub(b, d), B.sub(a, c), B.add(b, d)]


def radix5(B, x):
    s1, d1 = B.add(x[1], x[4]), B.sub(x[1], x[4])
    s2, d2 = B.add(x[2], x[3]), B.sub(x[2], x[3])
    x0 = B.add(x[0], B.add(s1, s2))
    a1 = B.mul_add("c1", s1, B.mul_add("c2", s2, x[0]))
    a2 = B.mul_add("c1", s2, B.mul_add("c2", s1, x[0]))
    b1 = B.mul_i(B.mul_add("g2", d2, B.scale("g1", d1)))
    b2 = B.mul_i(B.mul_sub("g2", d1, B.scale("g1", d2)))
    return [x0, B.add(a1, b1), B.add(a2, b2), B.sub(a2, b2), B.sub(a1, b1)]


def radix6(B, x):
    a, d0 = B.add(x[0], x[3]), B.sub(x[0], x[3])
    c, d2 = B.add(x[2], x[5]), B.sub(x[2], x[5])
    b, d1 = B.add(x[1], x[4]), B.sub(x[4], x[1])
    s = B.add(b, c)
    t = B.neg_mul_add("h", s, a)
    u = B.mul_i(B.scale("q", B.sub(b, c)))
    s_ = B.add(d1, d2)
    t_ = B.neg_mul_add("h", s_, d0)
    u_ = B.mul_i(B.scale("q", B.sub(d1, d2)))
    return [B.add(s, a), B.add(t_, u_), B.sub(t, u), B.add(s_, d0), B.add(t, u), B.sub(t_, u_)]


def radix7(B, x):
    a1, a2, a3 = B.add(x[1], x[6]), B.add(x[2], x[5]), B.add(x[3], x[4])
    d1, d2, d3 = B.sub(x[6], x[1]), B.sub(x[5], x[2]), B.sub(x[4], x[3])
    x0 = B.add(x[0], B.add(B.add(a2, a3), a1))

    def cosine(first, second, third):
        # x0 - ca (first - cb (second - cc third))
        inner = B.neg_mul_add("cc", third, second)
        return B.neg_mul_add("ca", B.neg_mul_add("cb", inner, first), x[0])

    p1 = cosine(a3, a1, a2)
    p2 = cosine(a2, a3, a1)
    p3 = cosine(a1, a2, a3)
    q1 = B.scale("sa", B.mul_add("sb", B.mul_add("sc", d3, d1), d2))
    q2 = B.scale("sa", B.neg_mul_add("sb", B.mul_add("sc", d2, d3), d1))
    q3 = B.scale("sa", B.neg_mul_add("sb", B.neg_mul_add("sc", d1, d2), d3))
    out = [x0, None, None, None, None, None, None]
    for m, (p, q) in enumerate(((p1, q1), (p2, q2), (p3, q3)), 1):
        iq = B.mul_i(q)
        out[m], out[7 - m] = B.add(p, iq), B.sub(p, iq)
    return out


def radix8(B, x):
    s = [B.add(x[n], x[n + 4]) for n in range(4)]
    d = [B.sub(x[n], x[n + 4]) for n in range(4)]
    e0, e1 = B.add(s[0], s[2]), B.add(s[1], s[3])
    f0, f1 = B.sub(s[0], s[2]), B.mul_i(B.sub(s[1], s[3]))
    minus, plus = B.sub(d[1], d[3]), B.add(d[1], d[3])
    a, a_ = B.mul_add("r", minus, d[0]), B.neg_mul_add("r", minus, d[0])
    b, b_ = B.mul_i(B.mul_add("r", plus, d[2])), B.mul_i(B.neg_mul_add("r", plus, d[2]))
    return [B.add(e0, e1), B.sub(a, b), B.sub(f0, f1), B.add(a_, b_),
            B.sub(e0, e1), B.sub(a_, b_), B.add(f0, f1), B.add(a, b)]


RECIPES = {2: radix2, 3: radix3, 4: radix4, 5: radix5, 6: radix6, 7: radix7, 8: radix8}
RECIPES.update(wide_networks.RECIPES)


def outputs(B, p, direction, xs, twiddled=False):
    recipe = wide_networks.TWIDDLED[p] if twiddled else RECIPES[p]
    ys = recipe(B, xs)
    if direction == "fwd":
        return ys
    return [ys[(p - j) % p] for j in range(p)]


def build(precision, p, direction, scaled=False, twiddled=False):
    B = GraphBuilder(precision)
    g = B.g
    xs = [(g.load("srcRe", k), g.load("srcIm", k)) for k in range(p)]
    ys = outputs(B, p, direction, xs, twiddled)
    if scaled:
        # The stage kernels never scale; the generic checks of every family
        # ask for a scaled graph, which multiplies the outputs.
        factor = g.param("factor")
        ys = [(g.mul(re, factor), g.mul(im, factor)) for re, im in ys]
    for k, (re, im) in enumerate(ys):
        g.store("dstRe", k, re)
        g.store("dstIm", k, im)
    return g


def function_name(direction, p, twiddled):
    return "%s_%s%d" % (direction, "t" if twiddled else "", p)


def emit(precision, p, direction, twiddled=False):
    B = CodeBuilder(precision)
    ys = outputs(B, p, direction, ["x[%d]" % k for k in range(p)], twiddled)
    # Always inlined: a call would pass the points through memory.
    lines = ["template <class V, class Store>",
             "[[gnu::always_inline]] inline void %s(const V* x, Store&& store) {"
             % function_name(direction, p, twiddled)]
    # Each output is stored as soon as it is known, which keeps fewer
    # values live at the wide radices (the inputs are the caller's copies,
    # so an early store never clobbers an input still to be read).
    stores = {}
    for j, y in enumerate(ys):
        stores.setdefault(y, []).append(j)
    for line in B.lines:
        lines.append(line)
        name = line.split()[2]
        lines += ["  store(%d, %s);" % (j, name) for j in stores.pop(name, [])]
    lines += ["  store(%d, %s);" % (j, y) for y, js in stores.items() for j in js]
    lines += ["}", ""]
    return lines


def member(precision, kind, p, address):
    del kind, address
    body, rows = [], []
    if p == RADICES[0]:
        body += ["#pragma once", "", "namespace NXR_BUILD_NS {",
                 "namespace wide_butterfly_%s {" % precision, ""]
    for twiddled in (False, True) if p in wide_networks.TWIDDLED else (False,):
        for direction in ("fwd", "inv"):
            graph = build(precision, p, direction, twiddled=twiddled)
            check.check(graph, contract.SPLIT, p, direction, False, precision)
            body += emit(precision, p, direction, twiddled)
            counts = graph.counts()
            rows.append(emit_cpp.row([
                ("name", "wide_butterfly_%s::%s" % (precision, function_name(direction, p, twiddled))),
                ("family", "wide_butterfly_" + precision), ("kind", "twiddled" if twiddled else "wide"),
                ("size", p), ("layout", "interleaved"), ("direction", direction), ("scaled", 0),
                ("builds", ",".join(BUILDS)), ("lanes", "any"), ("adds", counts["add"]),
                ("muls", counts["mul"]), ("fmas", counts["fma"]), ("shuffles", counts["other"])]))
    if p in wide_real.REAL:
        real_body, real_rows = wide_real.emit_members(precision, p, GraphBuilder, CodeBuilder, BUILDS)
        body += real_body
        rows += real_rows
    if p == RADICES[-1]:
        body += ["constexpr bool has_radix(int p) {",
                 "  return " + " || ".join("p == %d" % r for r in RADICES) + ";",
                 "}", "",
                 "template <int P, bool Forward, class V, class Store>",
                 "[[gnu::always_inline]] inline void run(const V* x, Store&& store) {"]
        for i, r in enumerate(RADICES):
            body += ["  %sif constexpr (P == %d) {" % ("" if i == 0 else "} else ", r),
                     "    if constexpr (Forward) fwd_%d(x, store); else inv_%d(x, store);" % (r, r)]
        body += ["  }", "}", "",
                 "template <int P, bool Forward, class V, class Store>",
                 "[[gnu::always_inline]] inline void run_twiddled(const V* x, Store&& store) {"]
        for r in sorted(wide_networks.TWIDDLED):
            body += ["  if constexpr (P == %d) {" % r,
                     "    if constexpr (Forward) fwd_t%d(x, store); else inv_t%d(x, store);" % (r, r),
                     "  } else {"]
        body += ["    run<P, Forward>(x, store);"]
        body += ["  }"] * len(wide_networks.TWIDDLED)
        body += ["}", "",
                 "}  // namespace wide_butterfly_%s" % precision, "}  // namespace NXR_BUILD_NS", ""]
    return body, rows


def graph(precision, kind, p, direction, scaled, build_tag):
    del kind, build_tag
    return build(precision, p, direction, scaled)


FAMILY = contract.HeaderFamily(
    name="wide_butterfly",
    folder="primefactor",
    precisions=("32f", "64f"),
    members=MEMBERS,
    layouts=LAYOUTS,
    graph=graph,
    kernel_name=lambda precision, kind, p, direction, scaled, build_tag:
        "wide_butterfly_%s::%s_%d" % (precision, direction, p),
    member=member,
    builds=BUILDS,
    unit=lambda precision, kind, p: "butterflies",
    gather=lambda precision, paths, command, header: "",
    tables=lambda precision: (),
)
