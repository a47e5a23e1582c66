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
  * points are loaded in the pairs the designs give: a pass as its table
    row's slots pair them (so a slot's factors are two aligned vector
    loads), an inverse kernel as its radix's pass, a forward kernel as the
    forward designs list its first butterflies' pairs;
  * from there each operation is issued with a partner of its kind whose
    operands sit in the other halves of the same vectors, or else as the
    sum and difference of one vector's halves, or with the ready partner
    whose operands need the fewest shuffles (see the back end below).
    Each half runs its own scalar sequence of rounded operations: the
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
hands one pointer per leg into the table and one row step, and the pass
reads each slot, the factors of the two legs it loads together, as two
vectors from its first leg's pointer, the slots of a block one after
another. Legs 0 of the radices 3, 5, 7, 11 and 13 have no entry and are
not multiplied.
"""
import bisect
import math
import random
import re
import struct

import check
import contract
import emit_cpp
import schedule
from graph import Graph

import batchleaf

BUILDS = ("sv3",)
DIRECTIONS = ("inv", "fwd")
SIZES = (2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 20, 25, 32, 64, 128)
UNMULTIPLIED_LEG0 = (3, 5, 7, 11, 13)
LONGEST = 128
CHAINED_UP_TO = 32
# Kernels whose run-time strides go through row pointers by residues
# mod 16 (dft/batch/single_lanes.h): their load and store orders take the
# points a + 16·m together.
BY_SIXTEENS = (64, 128)
# Kernels that write neighbouring transforms in pairs out of place
# (Paired, dft/batch/single_lanes.h). Measured at 1,000 to 10,000
# adjacent transforms out of place: 64 points 10-15 % faster; 12 and 16
# even, 20 about 6 % faster, 32 and 128 10-15 % slower (the pair's stores
# cost more than the lines save), and each such kernel compiles a body more.
PAIRED_OUT = (64,)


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


# ---- Pairings ----------------------------------------------------------------------
# Which two points share a vector when they are loaded. A twiddle row's
# slots hold the factors of the two points one vector carries, so a pass
# loads its points as its table pairs them (blocks as the layout
# description of dft/batch/single_rules.cpp lists them, both directions);
# the inverse kernels load as their radix's pass does, the forward ones as
# the forward designs list them (the first butterflies' pairs: a pair's sum
# and difference then share a vector). None marks an empty high half.

def power_of_two_slots(r):
    """Slot p = 16h + 4m + b serves points j and j + 1,
    j = 2h + (r/16)·m + (r/4)·σ(b), σ the two-bit reversal."""
    sigma = (0, 2, 1, 3)
    return [(j, j + 1) for p in range(r // 2)
            for j in [2 * (p // 16) + (r // 16) * ((p // 4) % 4) + (r // 4) * sigma[p % 4]]]


SLOTS = {
    2: [[(0, 1)]],
    3: [[(1, 2)]],
    4: [[(0, 1), (2, 3)]],
    5: [[(1, 2), (4, 3)]],
    6: [[(0, 2), (3, 5), (4, None), (1, None)]],
    7: [[(1, 2), (6, 5), (4, None), (3, None)]],
    8: [[(0, 1), (4, 5), (2, 3), (6, 7)]],
    9: [[(0, 1), (2, None)], [(3, 4), (6, 7), (5, None), (8, None)]],
    10: [[(0, 2), (5, 7), (4, 6), (9, 1), (8, None), (3, None)]],
    11: [[(1, 4), (10, 7), (5, 9), (6, 2), (3, None), (8, None)]],
    12: [[(0, 1), (6, 7)], [(4, 5), (8, 9), (10, 11), (2, 3)]],
    13: [[(3, 6), (9, 5), (10, 7), (4, 8)], [(1, 2), (12, 11)]],
    14: [[(0, 2), (7, 9), (4, 6), (11, 13), (8, 10), (1, 3), (12, None), (5, None)]],
    15: [[(5, 8), (10, 13), (11, 14), (1, 4), (2, None), (7, None)],
         [(0, 3), (6, 9), (12, None)]],
    16: [[(0, 1), (8, 9), (4, 5), (12, 13), (2, 3), (10, 11), (6, 7), (14, 15)]],
    20: [[(4, 9), (16, 1), (8, 13), (12, 17), (14, 19), (6, 11), (18, 3), (2, 7)],
         [(0, 5), (10, 15)]],
    25: [[(5, 6), (20, 21), (10, 11), (15, 16), (7, 8), (22, 23), (12, 13), (17, 18),
          (9, None), (24, None), (14, None), (19, None)], [(0, 1), (2, 3), (4, None)]],
    32: [power_of_two_slots(32)],
    64: [power_of_two_slots(64)],
    128: [power_of_two_slots(128)],
}


def neighbours(n):
    return [(j, j + 1) for j in range(0, n, 2)]


FORWARD_LOADS = {
    2: [(0, 1)], 3: [(1, 2)], 4: [(0, 1), (2, 3)], 5: [(1, 4), (2, 3)],
    6: [(0, 3), (2, 5), (4, 1)], 7: [(1, 6), (2, 5), (4, 3)], 8: neighbours(8),
    9: [(0, 1), (3, 4), (6, 7), (2, None), (5, None), (8, None)],
    10: [(0, 5), (2, 7), (4, 9), (6, 1), (8, 3)],
    11: [(1, 10), (4, 7), (5, 6), (9, 2), (3, 8)], 12: neighbours(12),
    13: [(1, 2), (3, 6), (9, 5), (12, 11), (10, 7), (4, 8)],
    14: [(0, 7), (2, 9), (4, 11), (6, 13), (8, 1), (10, 3), (12, 5)],
    15: [(0, 3), (5, 8), (10, 13), (6, 9), (11, 14), (1, 4), (12, None), (2, None), (7, None)],
    16: neighbours(16),
    20: [(0, 5), (4, 9), (8, 13), (12, 17), (16, 1), (10, 15), (14, 19), (18, 3), (2, 7), (6, 11)],
    25: [(0, 1), (5, 6), (10, 11), (15, 16), (20, 21), (2, 3), (7, 8), (12, 13), (17, 18),
         (22, 23), (4, None), (9, None), (14, None), (19, None), (24, None)],
    32: neighbours(32), 64: neighbours(64), 128: neighbours(128),
}


def load_pairs(n, direction, kind):
    """The point pairs a member loads, in order; leg 0 of a radix without
    its own slot comes alone at the end."""
    if kind == "c" and direction == "fwd":
        pairs = list(FORWARD_LOADS[n])
    else:
        pairs = [p for block in SLOTS[n] for p in block]
    if n in UNMULTIPLIED_LEG0:
        pairs.append((0, None))
    points = sorted(j for p in pairs for j in p if j is not None)
    assert points == list(range(n)), (n, direction, kind)
    return pairs


# ---- Lane-pair back end --------------------------------------------------------
# A value lives in one half (lane 0 low, lane 1 high) of a named vector.
# Operations are issued in graph order; each one, in this order of
# preference, takes
#   * the partner that sits in the other half of every one of its operands'
#     vectors (no shuffle: the pairing the loads start carries on),
#   * as a sum and difference of the two halves of one vector, its
#     counterpart: one exchange of halves, one sign flip and one addition
#     leave the sum low and the difference high,
#   * the ready partner of its kind, within a window, whose operands need
#     the fewest shuffles,
#   * or runs alone in the half its operands share.

WINDOW = 96
DEFINED = re.compile(r"\s*const V (v\d+) = (.*);")
NAMED = re.compile(r"\bv\d+\b")
CALLS = {"add": "add", "sub": "sub", "mul": "mul", "neg": "neg", "swap": "swap_pairs",
         "mul_by_i": "mul_by_i", "mul_by_minus_i": "mul_by_minus_i"}
COMMUTATIVE = ("add", "mul")


class Emitter:
    def __init__(self, g, constants, pairs, slots):
        self.g = g
        self.constants = constants
        self.lines = []
        self.loc = {}
        self.content = {}
        self.count = 0
        self.shuffles = 0
        self.vector_ops = 0
        self.shuffled = {}
        self.issued = set()
        self.users = {}
        for i in g.live():
            for x in g.args(i):
                self.users.setdefault(x, []).append(i)
        # Loads by (array, point), and each load's pair and half.
        self.load_node = {}
        for i in g.live():
            if g.op(i) == "load":
                array, offset = g.payload(i)
                self.load_node[(array, offset // 2)] = i
        self.home = {}
        self.pair_of = {}
        for array in ("src", "twc", "tws"):
            for a, b in pairs:
                la, lb = self.load_node.get((array, a)), self.load_node.get((array, b))
                if la is None:
                    continue
                self.pair_of[la] = (array, a, b)
                self.home[la] = ((array, a), 0)
                if lb is not None:
                    self.pair_of[lb] = (array, a, b)
                    self.home[lb] = ((array, a), 1)
        # A pass finds slot (a, b) of block k at its block's row + 8·p.
        self.slot_at = {}
        if slots:
            for k, block in enumerate(slots):
                for p, (a, b) in enumerate(block):
                    self.slot_at[a] = (k, 8 * p)
        self.loaded = set()

    # -- values and places --------------------------------------------------
    def fresh(self, expr, low=None, high=None):
        v = "v%d" % self.count
        self.count += 1
        self.lines.append("    const V %s = %s;" % (v, expr))
        self.content[v] = [low, high]
        for lane, node in ((0, low), (1, high)):
            if node is not None:
                self.loc[node] = (v, lane)
        return v

    def is_const(self, i):
        return self.g.op(i) == "const"

    def place(self, x):
        """(vector key, half) of x, placed or still to load."""
        if x in self.loc:
            return self.loc[x]
        return self.home[x]

    def partner(self, x):
        if x in self.loc:
            v, lane = self.loc[x]
            return self.content[v][1 - lane]
        array, a, b = self.pair_of[x]
        lane = self.home[x][1]
        other = b if lane == 0 else a
        return None if other is None else self.load_node.get((array, other))

    def ready(self, i):
        return all(x in self.loc or x in self.home or self.is_const(x) for x in self.g.args(i))

    def need(self, x):
        if self.g.op(x) != "load" or x in self.loaded:
            return
        array, a, b = self.pair_of[x]
        la, lb = self.load_node[(array, a)], (None if b is None else self.load_node.get((array, b)))
        if array == "src":
            points = "%d" % a if lb is None else "%d, %d" % (a, b)
            v = self.fresh("load_points<%s>(src, in_steps)" % points, la, lb)
        else:
            block, at = self.slot_at[a]
            v = self.fresh("simd::load_aligned<V>(row%d + %d)" % (block, at + (4 if array == "tws" else 0)),
                           la, lb)
        self.loaded.update(i for i in (la, lb) if i is not None)

    def shuffle(self, low, high, a, b):
        key = (low, high, a, b)
        if key not in self.shuffled:
            self.shuffles += 1
            self.shuffled[key] = self.fresh("lanes<%d, %d>(%s, %s)" % key)
        return self.shuffled[key]

    def const_vector(self, a, b):
        def lane_texts(i):
            return [float_text(v) for v in self.g.payload(i)[0]]
        texts = tuple(lane_texts(a) + lane_texts(b if b is not None else a))
        if texts not in self.constants:
            self.constants[texts] = "k%d" % len(self.constants)
        return "simd::load_aligned<V>(%s)" % self.constants[texts]

    def operand(self, a, b):
        """The vector holding a in the low half and b in the high half."""
        if self.is_const(a) and self.is_const(b):
            return self.fresh(self.const_vector(a, b))
        self.need(a)
        self.need(b)
        (va, la), (vb, lb) = self.loc[a], self.loc[b]
        if va == vb and la == 0 and lb == 1:
            return va
        return self.shuffle(la, lb, va, vb)

    def cost(self, a, b):
        """Shuffles to pair a (low) with b (high), and b's operands in the
        order of a's; None when a constant would meet a value."""
        best = None
        orders = [self.g.args(b)]
        if self.g.op(b) in COMMUTATIVE and len(orders[0]) == 2:
            orders.append(orders[0][::-1])
        for b_args in orders:
            total = 0
            for x, y in zip(self.g.args(a), b_args):
                if self.is_const(x) and self.is_const(y):
                    continue
                if self.is_const(x) or self.is_const(y):
                    total = None
                    break
                (vx, lx), (vy, ly) = self.place(x), self.place(y)
                total += (not (vx == vy and lx == 0 and ly == 1)
                          and (lx, ly, vx, vy) not in self.shuffled)
            if total is not None and (best is None or total < best[0]):
                best = (total, list(b_args))
        return best

    # -- issue --------------------------------------------------------------
    def emit_pair(self, a, b, a_args, b_args):
        """a low, b high, their operands in matching order (a commutative
        operation may take its operands in either)."""
        exprs = [self.operand(x, y) for x, y in zip(a_args, b_args)]
        self.fresh("simd::%s(%s)" % (CALLS[self.g.op(a)], ", ".join(exprs)), a, b)
        self.vector_ops += 1
        self.issued.update((a, b))

    def matching(self, a):
        """The partner in the other halves of a's operands' vectors, its
        operands in the order of a's, and a's half; or None."""
        g = self.g
        args = g.args(a)
        data = [x for x in args if not self.is_const(x)]
        if not data:
            return None
        lanes = {self.place(x)[1] for x in data}
        if len(lanes) != 1:
            return None
        want = []
        for x in args:
            if self.is_const(x):
                want.append(None)
                continue
            p = self.partner(x)
            if p is None:
                return None
            want.append(p)
        orders = [list(range(len(args)))]
        if g.op(a) in COMMUTATIVE and len(args) == 2:
            orders.append([1, 0])
        for v in self.users.get(want[args.index(data[0])], ()):
            if v in self.issued or v == a or g.op(v) != g.op(a) or len(g.args(v)) != len(args):
                continue
            vargs = g.args(v)
            for order in orders:
                chosen = [vargs[k] for k in order]
                if all((w is None and self.is_const(c)) or (w is not None and c == w)
                       for w, c in zip(want, chosen)):
                    return v, chosen, lanes.pop()
        return None

    def butterfly(self, a):
        """The sum and difference of the two halves of one vector."""
        g = self.g
        if g.op(a) not in ("add", "sub"):
            return False
        x, y = g.args(a)
        if self.is_const(x) or self.is_const(y):
            return False
        (vx, lx), (vy, ly) = self.place(x), self.place(y)
        if vx != vy or lx == ly:
            return False
        if g.op(a) == "add":
            total = a
            difference = g.index.get(("sub", (x, y), None))
            if difference is None or difference in self.issued or difference not in self.live:
                difference = g.index.get(("sub", (y, x), None))
        else:
            total = g.index.get(("add", tuple(sorted((x, y))), None))
            difference = a
        for i in (total, difference):
            if i is None or i in self.issued or i not in self.live:
                return False
        self.need(x)
        p, q = g.args(difference)
        v = self.loc[p][0]
        exchanged = self.shuffle(1, 0, v, v)
        if self.loc[p][1] == 0:
            expr = "simd::add(%s, flip_high(%s))" % (exchanged, v)
        else:
            expr = "simd::add(%s, flip_high(%s))" % (v, exchanged)
        self.fresh(expr, total, difference)
        self.vector_ops += 2
        self.issued.update((total, difference))
        return True

    def single(self, a):
        """One operation in whichever half its operands share."""
        args = self.g.args(a)
        for x in args:
            self.need(x)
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
        self.fresh("simd::%s(%s)" % (CALLS[self.g.op(a)], ", ".join(exprs)),
                   a if lane == 0 else None, a if lane == 1 else None)
        self.vector_ops += 1
        self.issued.add(a)


def shapes(g, live, depth):
    """A node's shape: its operation and, some steps deep, how its results
    are used (operations and operand positions, not constants' values).
    Values of two alike sub-transforms share shapes, so pairing them keeps
    the following operations paired."""
    users = {}
    for i in live:
        for k, x in enumerate(g.args(i)):
            users.setdefault(x, []).append((i, k))
    shape = {i: (g.op(i),) for i in live}
    for _ in range(depth):
        shape = {i: hash((signature(g, i),
                          tuple(sorted((g.op(u), 0 if g.op(u) in COMMUTATIVE else k, shape[u])
                                       for u, k in users.get(i, ())))))
                 for i in live}
    return shape


def signature(g, i):
    flags = tuple(g.op(a) == "const" for a in g.args(i))
    return (g.op(i), tuple(sorted(flags)) if g.op(i) in COMMUTATIVE else flags)


# The issue rule's weights: how many steps of use make a shape, what a
# partner of another shape costs, and the most a pairing may cost before
# the operation runs alone. No one setting suits every graph; each body is
# issued under each and the one with the fewest instructions is kept.
SETTINGS = [(depth, mismatch, limit) for depth in (2, 3, 4) for mismatch in (1, 2)
            for limit in (1, 2, 3)]


# Every body is issued in graph order, the recipe's stage by stage. The
# orders of schedule.py (the whole body greedily, or cut into pieces) spill
# less but finish one small sub-transform before the next starts, and a
# row of 32 points and more (450 to 3,000 instructions) is longer than the
# processor's reorder window: the window then holds one dependent chain
# where graph order gives it a stage's independent butterflies. Graph
# order took 8 % more instructions in the 32-point pass and ran 7 % faster
# (1,024-point batches), and 4-10 % faster at 2,048 and 16,384 points.


def emit_body(g, constants, pairs, slots=None):
    """Straight-line code of one transform (or one twiddle row), loads and
    stores through 8-byte halves. Every load precedes the first store. Of
    the issue rules, the body with the fewest instructions (vector
    operations, shuffles, and spill stores and reloads on the build's 16
    registers) is kept."""
    best = None
    for setting in SETTINGS:
        e = issue(g, {}, pairs, slots, *setting)
        cost = e.vector_ops + e.shuffles + spill_traffic(e.lines)
        if best is None or cost < best[0]:
            best = (cost, setting)
    # The constants' names follow the chosen body.
    return issue(g, constants, pairs, slots, *best[1])


def spill_traffic(lines, registers=schedule.REGISTERS):
    """Spill stores and reloads of a written body when its vectors share
    `registers` registers, the one needed furthest ahead given up first."""
    steps = []
    for line in lines:
        made = DEFINED.match(line)
        used = NAMED.findall(made.group(2) if made else line)
        steps.append((made.group(1) if made else None, used))
    uses = {}
    for position, (_, used) in enumerate(steps):
        for v in used:
            uses.setdefault(v, []).append(position)

    def next_use(v, position):
        positions = uses.get(v, ())
        k = bisect.bisect_right(positions, position)
        return positions[k] if k < len(positions) else None

    held, spilled, traffic = set(), set(), 0
    for position, (made, used) in enumerate(steps):
        for v in used:
            if v not in held:
                traffic += 1
                held.add(v)
        if made is not None and next_use(made, position) is not None:
            excess = len(held) + 1 - registers
            if excess > 0:
                far = sorted((v for v in held if v not in used),
                             key=lambda v: -(next_use(v, position) or len(steps)))
                for v in far[:excess]:
                    held.discard(v)
                    if next_use(v, position) is not None and v not in spilled:
                        spilled.add(v)
                        traffic += 1
            held.add(made)
        for v in used:
            if next_use(v, position) is None:
                held.discard(v)
    return traffic


def issue(g, constants, pairs, slots, depth, mismatch, limit):
    e = Emitter(g, constants, pairs, slots)
    live = g.live()
    e.shape = shapes(g, live, depth)
    e.alike = {}
    for i in live:
        if g.op(i) not in ("load", "const"):
            e.alike.setdefault(e.shape[i], []).append(i)
    e.live = set(live)
    ops = [i for i in live if g.op(i) not in ("load", "const")]
    loads = [i for i in live if g.op(i) == "load"]
    stores = list(g.stores)

    def flush():
        if len(e.loaded) < len(loads):
            return
        for entry in list(stores):
            if entry not in stores:
                continue
            _, offset, node = entry
            if node in e.loc:
                v, lane = e.loc[node]
                # Neighbouring outputs in one vector, low below high, leave
                # as one unit where the output is dense.
                other = e.content[v][1 - lane]
                for pair in stores:
                    if (other is not None and pair[2] == other and e.loc.get(other) == (v, 1 - lane)
                            and pair[1] // 2 == offset // 2 + (1 if lane == 0 else -1)):
                        e.lines.append("    store_neighbours<%d>(dst, out_steps, %s);"
                                       % (min(offset, pair[1]) // 2, v))
                        stores.remove(pair)
                        break
                else:
                    e.lines.append("    store_%s_point(point<%d>(dst, out_steps), %s);"
                                   % ("low" if lane == 0 else "high", offset // 2, v))
                stores.remove(entry)

    for position, a in enumerate(ops):
        if a in e.issued:
            continue
        found = e.matching(a)
        if found is not None:
            b, b_args, lane = found
            if lane == 0:
                e.emit_pair(a, b, g.args(a), b_args)
            else:
                e.emit_pair(b, a, b_args, g.args(a))
            flush()
            continue
        best, best_score = None, None
        candidates = ops[position + 1:position + 1 + WINDOW] + e.alike.get(e.shape[a], [])
        for b in candidates:
            if b in e.issued or b == a or signature(g, b) != signature(g, a) or not e.ready(b):
                continue
            if e.matching(b) is not None:
                continue
            for lo, hi in ((a, b), (b, a)):
                found = e.cost(lo, hi)
                if found is None:
                    continue
                score = found[0] + (0 if e.shape[a] == e.shape[b] else mismatch)
                if best is None or score < best_score:
                    best, best_score = (lo, hi, found[1]), score
            if best_score == 0:
                break
        if best is None or best_score > limit:
            if not e.butterfly(a):
                e.single(a)
        else:
            lo, hi, hi_args = best
            e.emit_pair(lo, hi, g.args(lo), hi_args)
        flush()
    for i in loads:
        e.need(i)
    flush()
    assert not stores
    return e



# ---- Members --------------------------------------------------------------------

KERNEL = ("void {name}(const Complex* src, int64_t in_stride, int64_t in_dist, Complex* dst, "
          "int64_t out_stride, int64_t out_dist, int64_t count) {{",
          "  each_transform([](const Complex* src, auto in_stride, Complex* dst, auto out_stride)\n"
          "                     __attribute__((always_inline)) {{")
KERNEL_END = ["  }, src, in_stride, in_dist, dst, out_stride, out_dist, count);", "}", ""]
PASS = ("void {name}(const Complex* src, int64_t in_stride, int64_t in_row, Complex* dst, "
        "int64_t out_stride, int64_t out_row, int64_t rows, const float* const* tw, "
        "const int64_t* step) {{",)
PASS_LOOP = ("  each_row([&](const Complex* src, auto in_stride, Complex* dst, auto out_stride)\n"
             "                 __attribute__((always_inline)) {")
PASS_END = ["  }, src, in_stride, in_row, dst, out_stride, out_row, rows);", "}", ""]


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
        slots = SLOTS[n] if kind == "tw" else None
        e = emit_body(g, constants, load_pairs(n, direction, kind), slots)
        lines += ["alignas(16) static const float %s_%s[4] = {%s};" % (name, k, ", ".join(texts))
                  for texts, k in constants.items()]
        body = [t.replace("simd::load_aligned<V>(k", "simd::load_aligned<V>(%s_k" % name)
                for t in e.lines]
        if kind == "c" and n in PAIRED_OUT:
            # The steps may pair the output with a neighbouring
            # transform's, which has its own lone-point stores.
            body = [re.sub(r"store_(low|high)_point\(point<(\d+)>\(dst, out_steps\), (v\d+)\)",
                           r"store_\1<\2>(dst, out_steps, \3)", t) for t in body]
        # Up to 32 points, run-time strides go through chained group
        # pointers, the 64- and 128-point kernels through row pointers by
        # residues mod 16 (dft/batch/single_lanes.h); the longer passes
        # keep one offset per point.
        if n <= CHAINED_UP_TO:
            body = ["    const auto in_steps = chained(in_stride);",
                    "    const auto out_steps = chained(out_stride);"] + body
        elif n in BY_SIXTEENS and kind == "c":
            body = ["    const auto in_steps = by_sixteens(in_stride);",
                    "    const auto out_steps = by_sixteens(out_stride);"] + body
        else:
            body = [re.sub(r"point<(\d+)>\(dst, out_steps\)", r"dst + \1 * out_stride", t)
                    .replace("in_steps", "in_stride").replace("out_steps", "out_stride")
                    for t in body]
        lines += [h.format(name=name) for h in head]
        if slots:
            # A block's slots follow each other from its first leg's entry;
            # its rows are one step apart. Read before the loop, since the
            # stores could alias them as far as the compiler knows.
            for k, block in enumerate(slots):
                lines += ["  const float* row%d = tw[%d];" % (k, block[0][0]),
                          "  const int64_t step%d = step[%d];" % (k, block[0][0])]
            lines += [PASS_LOOP] + body
            lines += ["    row%d += step%d;" % (k, k) for k in range(len(slots))] + PASS_END
        else:
            if n in PAIRED_OUT:
                lines[-1] = lines[-1].replace("each_transform(", "each_transform<%d>(" % n)
            lines += body + KERNEL_END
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
