"""Family wrapper: the kernels and twiddle passes of the single-precision
batch engine (dft/batch/single_*), for the sv3 build only.

Each size and direction is one graph over complex values, built by the
recipes below from the butterflies and splits of the double family
(batchleaf, imported), with its constants computed in 50 digits and
rounded to float; one lane-pair back end turns it into code over 128-bit
vectors of two complex floats of the same transform:

  * every point moves as one 8-byte unit into or out of one half of a
    vector, so a transform of odd length is read and written point by
    point and nothing past its last point is touched;
  * two graph operations of the same kind whose operands are ready are
    issued as one vector operation, one in each half; an operand that
    sits in the wrong half is brought there by one shuffle. Each half
    therefore runs its own scalar sequence of rounded operations: the
    pairing never changes a bit, so the general nodes in and out of
    place, and a twiddle pass with unit factors and the kernel, agree bit
    for bit (the pass is the kernel's graph on the twiddled points).

The two directions have their own recipes: the primes 5, 7, 11 and 13 by
convolution forms with their own generators, 12 as 3 × 4 or 2 × 6, and
every composite size built from forward butterflies (an inverse
butterfly's arithmetic with output k taken from output −k, i.e. with the
conjugate roots) and the forward twiddles W^−e, so that each
intermediate value of a forward kernel is a forward sub-transform.

A twiddle pass multiplies leg j of a row by its table entry as
x*(c, c) + swap(x)*(-s, s), two rounded products and one sum; the caller
hands one pointer per leg to the (c, c) half of the entry (the (-s, s)
half lies four floats further), so the pass reads its table through the
engine's layout description and never needs to know it. Legs 0 of the
radices 3, 5, 7, 11 and 13 have no entry and are not multiplied.
"""
import math
import random
import struct

import check
import contract
import emit_cpp
from graph import Graph

import batchleaf

BUILDS = ("sv3",)
DIRECTIONS = ("inv", "fwd")
SIZES = (2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 20, 25, 32, 64, 128)
UNMULTIPLIED_LEG0 = (3, 5, 7, 11, 13)
LONGEST = 128


def to_float(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


def float_text(value):
    value = to_float(value)
    if value == 0:
        return "-0.0f" if math.copysign(1.0, value) < 0 else "0.0f"
    return "%.9gf" % value


# ---- Recipes -------------------------------------------------------------------
# Butterflies and splits come from the double family (batchleaf); the
# compositions, the prime lengths' convolution forms and the constants
# below are this engine's. A recipe computes the inverse transform unless
# it says otherwise.

bf2, bf3, bf4 = batchleaf.bf2, batchleaf.bf3, batchleaf.bf4
combined5, symmetric = batchleaf.combined5, batchleaf.symmetric
cooley_tukey, prime_factor, same = batchleaf.cooley_tukey, batchleaf.prime_factor, batchleaf.same
mp = batchleaf.mpmath


def negated(recipe):
    """The forward transform from an inverse butterfly or recipe: the same
    operations, output k taken from output −k."""
    def run(A, x):
        y = recipe(A, x)
        return [y[(-k) % len(y)] for k in range(len(y))]
    return run


def times(A, v, c):
    """v times the complex constant c: a real or an imaginary c takes one
    product; else c.re·v plus the exchanged v times (−c.im, c.im)."""
    re, im = float(c.real), float(c.imag)
    if im == 0:
        return A.scale(v, re)
    if re == 0:
        return A.i_sine(v, im)
    return A.add(A.g.mul(v, A.const(re)), A.g.mul(A.g.unary("swap", v), A.const(-im, im)))


def spectrum(values, sign):
    """(1/L)·Σ_k values_k·exp(sign·2πi·jk/L), j < L, in 50 digits."""
    L = len(values)
    return [sum(v * mp.expj(sign * 2 * mp.pi * j * k / L) for k, v in enumerate(values)) / L
            for j in range(L)]


def as_complex(value):
    return complex(float(mp.re(value)), float(mp.im(value)))


def correlate(A, a, e, inner):
    """r_l = Σ_k a_k·e_(k+l), l < L, for constant e: the inverse L-point
    transform of a, times the spectrum (1/L)·Σ_k e_k·exp(−2πi·jk/L), and
    the inverse transform again. Returns (r, Σ a_k)."""
    spread = inner(A, a)
    E = [as_complex(v) for v in spectrum(e, -1)]
    return inner(A, [times(A, v, c) for v, c in zip(spread, E)]), spread[0]


def five_alone(A, x):
    """The stand-alone 5-point form: the two lanes of a vector carry
    (t1 + t2, t3 − i·t4) and (t1 − t2, t3 + i·t4)."""
    t1, t2 = A.add(x[1], x[4]), A.add(x[2], x[3])
    t3, t4 = A.sub(x[1], x[4]), A.sub(x[2], x[3])
    total, diff = A.add(t1, t2), A.sub(t1, t2)
    quarter = float(mp.cos(2 * mp.pi / 5) + mp.cos(4 * mp.pi / 5)) / 2
    a = A.add(x[0], A.scale(total, quarter))
    b = A.scale(diff, float(mp.sqrt(5) / 4))
    s1, s2 = float(mp.sin(2 * mp.pi / 5) / 2), float(mp.sin(4 * mp.pi / 5) / 2)
    c = times(A, A.sub(t3, A.i_times(t4)), complex(-s2, s1))
    d = times(A, A.add(t3, A.i_times(t4)), complex(s2, s1))
    p, q = A.add(a, b), A.sub(a, b)
    cd, dc = A.add(c, d), A.i_times(A.sub(c, d))
    return [A.add(x[0], total), A.add(p, cd), A.sub(q, dc), A.add(q, dc), A.sub(p, cd)]


def pair_rader(p, g, inner):
    """Inverse p-point by symmetric pairs: a_k, b_k the sum and difference
    of x_(g^k) and x_(−g^k), k < L = (p − 1)/2; their correlations with the
    cosines and sines of 2π·g^k/p give y_(±g^l) = x_0 + P_l ± i·Q_l."""
    L = (p - 1) // 2
    powers = [pow(g, k, p) for k in range(L)]

    def run(A, x):
        a = [A.add(x[q], x[p - q]) for q in powers]
        b = [A.sub(x[q], x[p - q]) for q in powers]
        P, total = correlate(A, a, [mp.cos(2 * mp.pi * q / p) for q in powers], inner)
        Q, _ = correlate(A, b, [mp.sin(2 * mp.pi * q / p) for q in powers], inner)
        y = [A.add(x[0], total)] + [None] * (p - 1)
        for l, q in enumerate(powers):
            base, turn = A.add(x[0], P[l]), A.i_times(Q[l])
            y[q], y[p - q] = A.add(base, turn), A.sub(base, turn)
        return y
    return run


def rader(p, g, sign, inner):
    """p-point by a cyclic convolution of length L = p − 1 over the inputs
    in the order of the powers of g, through the inverse L-point transform
    `inner`. Inverse (sign +1): y_(g^l) = x_0 + Σ_k x_(g^k)·w^(g^(k+l)), a
    correlation. Forward (sign −1): X_(g^−m) = x_0 + (a ⊛ b)_m with
    b_j = w^(g^−j): the forward transform of a (inner, outputs negated),
    times B_m = (1/L)·Σ_j b_j·exp(−2πi·jm/L), and inner again."""
    L = p - 1
    powers = [pow(g, k, p) for k in range(L)]

    def run(A, x):
        a = [x[q] for q in powers]
        y = [None] * p
        if sign > 0:
            r, total = correlate(A, a, [mp.expj(2 * mp.pi * q / p) for q in powers], inner)
            for l, q in enumerate(powers):
                y[q] = A.add(x[0], r[l])
        else:
            forward = negated(inner)(A, a)
            b = [mp.expj(-2 * mp.pi * pow(g, -j, p) / p) for j in range(L)]
            B = [as_complex(v) for v in spectrum(b, -1)]
            c = inner(A, [times(A, v, w) for v, w in zip(forward, B)])
            total = forward[0]
            for m in range(L):
                y[pow(g, -m, p)] = A.add(x[0], c[m])
        y[0] = A.add(x[0], total)
        return y
    return run


class ForwardTwiddles(batchleaf.Ops):
    """The double family's arithmetic with the forward twiddles W_N^−e."""

    def twiddle(self, v, e, n):
        return super().twiddle(v, -e, n)


def forward_recipe(build):
    """A forward recipe: build(fwd) composes the butterflies fwd(b) (b's
    arithmetic, output k from output −k) and runs with the forward
    twiddles."""
    recipe = build(negated)

    def run(A, x):
        return recipe(ForwardTwiddles(A.g), x)
    return run


def plain(butterfly):
    return butterfly


def composites(fwd):
    """The composite sizes over butterflies fwd(b): the inverse kernels
    with fwd = plain, the forward ones with fwd = negated (and the
    forward twiddles)."""
    b3, b4, b5, b7 = fwd(bf3), fwd(bf4), fwd(combined5), fwd(symmetric)
    sixteen = cooley_tukey(4, 4, b4, b4)
    eight = cooley_tukey(4, 2, b4, bf2)
    return {
        2: bf2, 3: b3, 4: b4,
        6: prime_factor(2, 3, bf2, same(b3)),
        8: eight,
        9: cooley_tukey(3, 3, b3, b3),
        10: prime_factor(2, 5, bf2, same(b5)),
        14: prime_factor(2, 7, bf2, same(b7)),
        15: prime_factor(3, 5, b3, same(b5)),
        16: sixteen,
        20: prime_factor(5, 4, b5, same(b4)),
        25: cooley_tukey(5, 5, b5, b5),
        32: cooley_tukey(16, 2, sixteen, bf2),
        64: cooley_tukey(16, 4, sixteen, b4),
        128: cooley_tukey(16, 8, sixteen, eight),
    }


def twelve_by_two_six(fwd):
    """12 as 2 × 6, each 6-point half by prime factor 3 × 2."""
    return cooley_tukey(6, 2, prime_factor(3, 2, fwd(bf3), same(bf2)), bf2)


SIX = prime_factor(2, 3, bf2, same(bf3))
TWELVE_INV = cooley_tukey(3, 4, bf3, bf4)
TWELVE_FWD = twelve_by_two_six(plain)
# Size -> (inverse recipe, forward recipe).
RECIPES = {n: (r, forward_recipe(lambda fwd, n=n: composites(fwd)[n]))
           for n, r in composites(plain).items()}
RECIPES[5] = (five_alone, rader(5, 2, -1, bf4))
RECIPES[7] = (pair_rader(7, 2, bf3), rader(7, 3, -1, SIX))
RECIPES[11] = (pair_rader(11, 4, combined5), rader(11, 2, -1, prime_factor(2, 5, bf2, same(combined5))))
RECIPES[12] = (TWELVE_INV, forward_recipe(twelve_by_two_six))
# The convolutions' inner transforms are inverse ones in either direction.
RECIPES[13] = (rader(13, 2, +1, TWELVE_INV), rader(13, 2, -1, TWELVE_FWD))

# The convolution constants as the designs print them (8 digits): the
# inverse forms' spectra, and the forward kernels' magnitudes.
PRINTED_INVERSE = {
    (7, "cos"): (-1 / 6, 0.39507824 - 0.19585104j),
    (7, "sin"): (0.44095856, 0.17043647 - 0.40668890j),
    (11, "cos"): (-0.1, 0.20701621 + 0.25912216j, 0.26361054 - 0.20126966j),
    (11, "sin"): (0.33166248, 0.31760666 - 0.09553019j, -0.21311748 + 0.25412780j),
    (13, "exp"): (-1 / 12, 0.25624767 + 0.15689139j, 0.25826040 - 0.15355569j,
                  0.28757036 + 0.08706930j, 0.07590298 - 0.29071724j,
                  -0.30023864 - 0.01159911j, 0.30046260, 0.30023864 - 0.01159911j,
                  0.07590298 + 0.29071724j, -0.28757036 + 0.08706930j,
                  0.25826040 + 0.15355569j, -0.25624767 + 0.15689139j),
}
PRINTED_FORWARD = {5: (0.25, 0.5590170, 0.2938926, 0.4755283),
                   7: (1 / 6, 0.4409586, 0.4066889, 0.1704365, 0.3950782, 0.1958510),
                   11: (0.1, 0.3316625), 13: (1 / 12, 0.3004626)}
GENERATORS = {5: 2, 7: 3, 11: 2, 13: 2}


def check_printed():
    for (p, kind), printed in PRINTED_INVERSE.items():
        g = {7: 2, 11: 4, 13: 2}[p]
        powers = [pow(g, k, p) for k in range((p - 1) // 2 if p != 13 else p - 1)]
        f = {"cos": lambda q: mp.cos(2 * mp.pi * q / p), "sin": lambda q: mp.sin(2 * mp.pi * q / p),
             "exp": lambda q: mp.expj(2 * mp.pi * q / p)}[kind]
        made = [as_complex(v) for v in spectrum([f(q) for q in powers], -1)]
        for j, value in enumerate(printed):
            value = complex(value)
            # The printed digits are those of the float constants.
            if max(abs(to_float(made[j].real) - value.real),
                   abs(to_float(made[j].imag) - value.imag)) > 1e-8:
                raise AssertionError("batchsingle: spectrum %d %s[%d] is %r, printed %r"
                                     % (p, kind, j, made[j], value))
    for p, printed in PRINTED_FORWARD.items():
        g, L = GENERATORS[p], p - 1
        b = [mp.expj(-2 * mp.pi * pow(g, -j, p) / p) for j in range(L)]
        parts = {round(abs(v), 7) for c in spectrum(b, -1) for v in (float(mp.re(c)), float(mp.im(c)))}
        for value in printed:
            if not any(abs(value - m) <= 1e-7 for m in parts):
                raise AssertionError("batchsingle: forward %d-point constant %r not made" % (p, value))


check_printed()


def recipe(n, direction):
    return RECIPES[n][0 if direction == "inv" else 1]


# ---- Graphs ------------------------------------------------------------------

def graph(n, direction):
    g = Graph(2)
    xs = [g.load("src", 2 * j) for j in range(n)]
    for k, y in enumerate(recipe(n, direction)(batchleaf.Ops(g), xs)):
        g.store("dst", 2 * k, y)
    return g


def pass_graph(n, direction, row_zero=False):
    """One twiddled row; row_zero puts the factors of row 0, (1, 1) and
    (−0, 0), in place of the table, as the family contract's checker lays
    out data alone."""
    g = Graph(2)
    xs = [g.load("src", 2 * j) for j in range(n)]
    twiddled = []
    for j, x in enumerate(xs):
        if j == 0 and n in UNMULTIPLIED_LEG0:
            twiddled.append(x)
            continue
        if row_zero:
            cosine, sine = g.const((1.0, 1.0), ("1.0", "1.0")), g.const((-0.0, 0.0), ("-0.0", "0.0"))
        else:
            cosine, sine = g.load("twc", 2 * j), g.load("tws", 2 * j)
        twiddled.append(g.add(g.mul(x, cosine), g.mul(g.unary("swap", x), sine)))
    for k, y in enumerate(recipe(n, direction)(batchleaf.Ops(g), twiddled)):
        g.store("dst", 2 * k, y)
    return g


# ---- Lane-pair back end --------------------------------------------------------
# A value lives in one half (lane 0 low, lane 1 high) of a named vector.

WINDOW = 96
CALLS = {"add": "add", "sub": "sub", "mul": "mul", "neg": "neg", "swap": "swap_pairs",
         "mul_by_i": "mul_by_i", "mul_by_minus_i": "mul_by_minus_i"}


class Emitter:
    def __init__(self, g, name, constants):
        self.g = g
        self.name = name
        self.constants = constants
        self.lines = []
        self.loc = {}
        self.count = 0
        self.shuffles = 0
        self.vector_ops = 0
        self.shuffled = {}

    def shuffle(self, low, high, a, b):
        key = (low, high, a, b)
        if key not in self.shuffled:
            self.shuffles += 1
            self.shuffled[key] = self.fresh("lanes<%d, %d>(%s, %s)" % key)
        return self.shuffled[key]

    def fresh(self, expr):
        v = "v%d" % self.count
        self.count += 1
        self.lines.append("    const V %s = %s;" % (v, expr))
        return v

    def is_const(self, i):
        return self.g.op(i) == "const"

    def const_vector(self, a, b):
        def lane_texts(i):
            return [float_text(v) for v in self.g.payload(i)[0]]
        texts = tuple(lane_texts(a) + lane_texts(b if b is not None else a))
        if texts not in self.constants:
            self.constants[texts] = "k%d" % len(self.constants)
        return "simd::load_aligned<V>(%s)" % self.constants[texts]

    def operand(self, a, b):
        """The vector holding a in the low half and b in the high half (b
        None: a in either half, returned with its lane)."""
        if b is None:
            if self.is_const(a):
                return self.fresh(self.const_vector(a, None)), 0
            return self.loc[a]
        if self.is_const(a) and self.is_const(b):
            return self.fresh(self.const_vector(a, b)), None
        (va, la), (vb, lb) = self.loc[a], self.loc[b]
        if va == vb and la == 0 and lb == 1:
            return va, None
        return self.shuffle(la, lb, va, vb), None

    def cost(self, a, b):
        """Shuffles to pair a (low) with b (high)."""
        total = 0
        for x, y in zip(self.g.args(a), self.g.args(b)):
            if self.is_const(x) and self.is_const(y):
                continue
            if x not in self.loc or y not in self.loc:
                total += 1
                continue
            (vx, lx), (vy, ly) = self.loc[x], self.loc[y]
            total += not (vx == vy and lx == 0 and ly == 1)
        return total

    def single(self, a):
        """One operation in whichever half its operands share."""
        args = self.g.args(a)
        placed = [self.loc[x] for x in args if not self.is_const(x)]
        lane = placed[0][1] if placed else 0
        exprs = []
        for x in args:
            if self.is_const(x):
                exprs.append(self.fresh(self.const_vector(x, None)))
                continue
            v, l = self.loc[x]
            if l != lane:
                v = self.shuffle(l, l, v, v)
            exprs.append(v)
        v = self.fresh("simd::%s(%s)" % (CALLS[self.g.op(a)], ", ".join(exprs)))
        self.vector_ops += 1
        self.loc[a] = (v, lane)

    def pair(self, a, b):
        if self.cost(b, a) < self.cost(a, b):
            a, b = b, a
        exprs = [self.operand(x, y)[0] for x, y in zip(self.g.args(a), self.g.args(b))]
        v = self.fresh("simd::%s(%s)" % (CALLS[self.g.op(a)], ", ".join(exprs)))
        self.vector_ops += 1
        self.loc[a], self.loc[b] = (v, 0), (v, 1)


def signature(g, i):
    return (g.op(i), tuple(g.op(a) == "const" for a in g.args(i)))


def emit_body(g, name, constants):
    """Straight-line code of one transform (or one twiddle row), loads and
    stores through 8-byte halves. Every load precedes the first store."""
    e = Emitter(g, name, constants)
    live = g.live()
    ops = [i for i in live if g.op(i) not in ("load", "const")]
    loads = [i for i in live if g.op(i) == "load"]
    ready = set(loads) | {i for i in live if g.op(i) == "const"}
    done = set()

    # Loads pair by the first operation pair that wants them together.
    load_pairs, paired = [], set()
    plan = []
    pending = list(ops)
    emitted = set()
    position = 0
    available = set(ready)
    while position < len(pending):
        a = pending[position]
        position += 1
        if a in emitted:
            continue
        partner = None
        for b in pending[position:position + WINDOW]:
            if b in emitted or signature(g, b) != signature(g, a):
                continue
            if all(x in available for x in g.args(b)):
                partner = b
                break
        emitted.add(a)
        available.add(a)
        if partner is not None:
            emitted.add(partner)
            available.add(partner)
        plan.append((a, partner))
        if partner is not None:
            for x, y in zip(g.args(a), g.args(partner)):
                if (g.op(x) == "load" and g.op(y) == "load" and x != y and x not in paired
                        and y not in paired and g.payload(x)[0][:2] == g.payload(y)[0][:2]):
                    load_pairs.append((x, y))
                    paired.update((x, y))
    rest = [i for i in loads if i not in paired]
    by_array = {}
    for i in rest:
        by_array.setdefault(g.payload(i)[0], []).append(i)
    for group in by_array.values():
        for k in range(0, len(group), 2):
            load_pairs.append(tuple(group[k:k + 2]) if k + 1 < len(group) else (group[k], None))
    load_of = {}
    for p in load_pairs:
        for i in p:
            if i is not None:
                load_of[i] = p

    def address(i):
        array, offset = g.payload(i)
        j = offset // 2
        if array == "src":
            return "src + %d * in_stride" % j
        return "tw[%d] + row%s" % (j, "" if array == "twc" else " + 4")

    loaded = set()

    def need(i):
        if g.op(i) != "load" or i in loaded:
            return
        a, b = load_of[i]
        v = e.fresh("load_point(%s)" % address(a))
        if b is not None:
            v = e.fresh("load_high_point(%s, %s)" % (v, address(b)))
            e.loc[b] = (v, 1)
            loaded.add(b)
        e.loc[a] = (v, 0)
        loaded.add(a)

    stores = list(g.stores)

    def flush():
        if len(loaded) < len(loads):
            return
        for entry in list(stores):
            _, offset, node = entry
            if node in e.loc:
                v, lane = e.loc[node]
                e.lines.append("    store_%s_point(dst + %d * out_stride, %s);"
                               % ("low" if lane == 0 else "high", offset // 2, v))
                stores.remove(entry)

    # Issue: each operation with the partner of its kind, among the ready
    # ones of the window, whose operands need the fewest shuffles.
    issued = set()
    for position, a in enumerate(ops):
        if a in issued:
            continue
        issued.add(a)
        for x in g.args(a):
            need(x)
        best, best_cost = None, None
        for b in ops[position + 1:position + 1 + WINDOW]:
            if b in issued or signature(g, b) != signature(g, a):
                continue
            if not all(x in e.loc or g.op(x) in ("load", "const") for x in g.args(b)):
                continue
            cost = min(e.cost(a, b), e.cost(b, a))
            if best is None or cost < best_cost:
                best, best_cost = b, cost
                if cost == 0:
                    break
        if best is None:
            e.single(a)
        else:
            issued.add(best)
            for x in g.args(best):
                need(x)
            e.pair(a, best)
        flush()
    for i in loads:
        need(i)
    flush()
    # A store of a point straight from a load (none in these kernels).
    assert not stores, name
    return e


# ---- Members --------------------------------------------------------------------

KERNEL = ("void {name}(const Complex* src, int64_t in_stride, int64_t in_dist, Complex* dst, "
          "int64_t out_stride, int64_t out_dist, int64_t count) {{",
          "  for (int64_t t = 0; t < count; ++t, src += in_dist, dst += out_dist) {{")
PASS = ("void {name}(const Complex* src, int64_t in_stride, int64_t in_row, Complex* dst, "
        "int64_t out_stride, int64_t out_row, int64_t rows, const float* const* tw, "
        "const int64_t* step) {{",
        "  for (int64_t l = 0; l < rows; ++l, src += in_row, dst += out_row) {{")


def lane_bits(values):
    return [struct.pack("<ff", v.real, v.imag) for v in values]


def verify(g, n, direction, tw=False):
    """The graph (in double lanes) against a naive DFT; the emitted code is
    checked in float by the engine's tests."""
    from evaluate import run
    sign = 1 if direction == "inv" else -1
    rng = random.Random(n * 2 + (direction == "fwd"))
    xs = [complex(rng.uniform(-1, 1), rng.uniform(-1, 1)) for _ in range(n)]
    memory = contract.INTERLEAVED.place(xs, n)
    products = list(xs)
    if tw:
        entries = [(rng.uniform(-1.5, 1.5), rng.uniform(-1.5, 1.5)) for _ in range(n)]
        memory["twc"] = [v for c, s in entries for v in (c, c)]
        memory["tws"] = [v for c, s in entries for v in (-s, s)]
        products = [x if (j == 0 and n in UNMULTIPLIED_LEG0) else x * complex(c, s)
                    for j, (x, (c, s)) in enumerate(zip(xs, entries))]
    run(g, memory, {})
    got = contract.INTERLEAVED.read(memory, n)
    error = check.relative_error(got, contract.naive(products, sign))
    if not error <= check.TOLERANCE["64f"] * max(1, math.log2(n)):
        raise AssertionError("batchsingle %s n=%d: relative error %.3g" % (direction, n, error))


def member(precision, kind, n, address):
    del address
    out, rows, lines = [], [], []
    unit = _unit(precision, kind, n)
    first = FAMILY.units(precision)[unit][0] == (kind, n)
    last = FAMILY.units(precision)[unit][-1] == (kind, n)
    for direction in DIRECTIONS:
        constants = {}
        if kind == "tw":
            g = pass_graph(n, direction)
            name = "twiddled_%s_%d" % (direction, n)
            head = PASS
        else:
            g = graph(n, direction)
            name = "%s_%d" % (direction, n)
            head = KERNEL
        verify(g, n, direction, kind == "tw")
        e = emit_body(g, name, constants)
        lines += ["alignas(16) static const float %s_%s[4] = {%s};" % (name, k, ", ".join(texts))
                  for texts, k in constants.items()]
        body = [t.replace("simd::load_aligned<V>(k", "simd::load_aligned<V>(%s_k" % name)
                for t in e.lines]
        lines += [h.format(name=name) for h in head]
        if kind == "tw":
            body = [_row_address(t) for t in body]
        lines += body + ["  }", "}", ""]
        c = batchleaf.counts(g)
        rows.append(emit_cpp.row([("kind", kind), ("size", n), ("direction", direction),
                                  ("adds", c["add"]), ("subs", c["sub"]), ("muls", c["mul"]),
                                  ("negs", c["neg"]), ("swaps", c["swap"]),
                                  ("rotations", c["rotation"]),
                                  ("vector_ops", e.vector_ops), ("shuffles", e.shuffles)]))
    if first:
        out += ['#include "dft/batch/single_lanes.h"', "",
                "namespace NXR_BUILD_NS::batch::single::kernels {", ""]
    out += lines
    if last:
        out += ["}  // namespace NXR_BUILD_NS::batch::single::kernels", ""]
    return out, rows


def _row_address(text):
    """Leg j's entry of row l: its pointer plus l row steps."""
    import re
    return re.sub(r"tw\[(\d+)\] \+ row", lambda m: "tw[%s] + l * step[%s]" % (m.group(1), m.group(1)),
                  text)


def _unit(precision, kind, n):
    # Units of comparable compile time.
    for unit, last in (("short", 13), ("middle", 25), ("long", 32), ("longer", 64),
                       ("longest", 128)):
        if n <= last:
            return ("passes_" if kind == "tw" else "") + unit


def gather(precision, paths, command, header):
    """Per direction, the kernel and the twiddle pass of each size, indexed
    by it (null where it has none)."""
    import tables
    rows = tables.read_rows(paths)
    out = emit_cpp.header(command)
    out += ['#include "dft/batch/single_lanes.h"', "",
            "namespace NXR_BUILD_NS::batch::single::kernels {", ""]
    for r in rows:
        if r["kind"] == "tw":
            out.append("void twiddled_%s_%s(const Complex*, int64_t, int64_t, Complex*, int64_t, "
                       "int64_t, int64_t, const float* const*, const int64_t*);"
                       % (r["direction"], r["size"]))
        else:
            out.append("void %s_%s(const Complex*, int64_t, int64_t, Complex*, int64_t, int64_t, "
                       "int64_t);" % (r["direction"], r["size"]))
    for direction, table in (("inv", "inverse"), ("fwd", "forward")):
        kernels = ["nullptr"] * (LONGEST + 1)
        passes = ["nullptr"] * (LONGEST + 1)
        for r in rows:
            if r["direction"] != direction:
                continue
            if r["kind"] == "tw":
                passes[int(r["size"])] = "&twiddled_%s_%s" % (direction, r["size"])
            else:
                kernels[int(r["size"])] = "&%s_%s" % (direction, r["size"])
        out += ["", "constinit const Table %s = {" % table,
                "    {%s}," % ", ".join(kernels), "    {%s}," % ", ".join(passes), "};"]
    out += ["", "}  // namespace NXR_BUILD_NS::batch::single::kernels"]
    return "\n".join(out) + "\n"


FAMILY = contract.Family(
    name="batchsingle",
    precisions=("32f",),
    members={"32f": tuple(("c", n) for n in SIZES) + tuple(("tw", n) for n in SIZES)},
    layouts={"c": contract.INTERLEAVED, "tw": contract.INTERLEAVED},
    graph=lambda precision, kind, n, direction, scaled, build_tag:
        (pass_graph(n, direction, row_zero=True) if kind == "tw" else graph(n, direction))
        if build_tag in BUILDS and direction in DIRECTIONS else None,
    kernel_name=lambda precision, kind, n, direction, scaled, build_tag:
        ("twiddled_%s_%d" if kind == "tw" else "%s_%d") % (direction, n),
    member=member,
    builds=BUILDS,
    unit=_unit,
    gather=gather,
    tables=lambda precision: ("batchsingle_32f_tables.cpp",),
    folder="batch",
    scaled=False,
)
