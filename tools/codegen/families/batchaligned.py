"""Family wrapper: the forward twiddle passes of the double batch engine's
aligned tree (dft/batch/), for the sv3 build only.

A general node of the aligned forward tree finishes a split n = r·m with a
pass of radix r over the m rows of its sub-transforms: points 1 .. r − 1
of a row times the row's table entries, x·(c, c) + swap(x)·(−s, s) (two
rounded products and one sum, never fused), then the radix-r butterfly
below, in natural order, exponent −i, unscaled. One body per radix serves
all four compute forms (in place on an out-of-place node's output, every
row of a transform or one row of a run; the same two from an in-place
node's scratch copy into the data) through the back ends of
dft/batch/twiddle_backends.h, so the four agree bit for bit. Nothing ties
a body to the leaves or to the misaligned tree's passes (batchleaf), whose
building blocks (operations, prime-factor map, back ends) it imports.

The butterflies, exponent −i, ω_N = exp(−2πi/N):

  2, 3, 4              plain; ±i by a lane exchange and a sign
  5, 7, 11             symmetric pairs (pair form): s = u_m + u_(r−m),
                       d = u_m − u_(r−m), a_k = u_0 + Σ cos·s,
                       b_k = Σ sin·d, y_k = a_k − i·b_k, y_(r−k) = a_k + i·b_k
  5 (quarter form)     a = u_0 − (s_1 + s_2)/4, q = (√5/4)(s_1 − s_2)
  6, 10, 12, 14, 15, 20  prime-factor maps, no twiddles between the stages
  8, 9, 16             decimation in time (2 × 4, 3 × 3, 4 × 4) with inner
                       twiddles from real constants
  25                   5 × 5 in time; the inner twiddles of k1 = 3, 4 are
                       ω_5^c times the conjugate of those of 5 − k1, and
                       ω_5^c moves the second stage's outputs by one, so
                       six constant pairs (m = 1, 2, 3, 4, 6, 8) serve all
  13                   Rader with the primitive root 2: cosine and sine
                       parts over the pair sums and differences, each a
                       correlation taken by 3-point transforms inside the
                       cosets of {1, 3, 9} and a 2- or 4-point transform
                       across them, the kernel spectra, and back
  32, 64               split radix (split_radix below: an algorithm of the
                       generator over any power of two, not a recipe per
                       size): the even points' transform (radix 8 or 16 at
                       the bottom) and the odd points' part from their
                       mirror pair sums and differences

Constants are their formulas evaluated in 50 digits and rounded to double;
the generator checks every body against a naive DFT on random data and on
an impulse at every point before writing it.
"""
import math
import random

import check
import contract
import emit_cpp
from graph import Graph

import batchleaf

BUILDS = ("sv3",)
RADICES = batchleaf.RADICES
mp = batchleaf.mpmath
Ops = batchleaf.Ops
cos_sin = batchleaf.cos_sin


def real(x):
    return float(x)


HALF_ROOT3 = real(mp.sqrt(3) / 2)


# ---- Butterflies, exponent −i -------------------------------------------------

def twid(A, v, e, n):
    """v·ω_n^e (a quarter turn exact, an eighth by one product and a
    rotation, else two products by real constants and a sum)."""
    return A.twiddle(v, -e, n)


def bf2(A, u):
    return [A.add(u[0], u[1]), A.sub(u[0], u[1])]


def bf3(A, u):
    s, d = A.add(u[1], u[2]), A.sub(u[1], u[2])
    a = A.sub(u[0], A.scale(s, 0.5))
    t = A.minus_i_times(A.scale(d, HALF_ROOT3))
    return [A.add(u[0], s), A.add(a, t), A.sub(a, t)]


def bf4(A, u):
    v, w = A.add(u[0], u[2]), A.sub(u[0], u[2])
    p, q = A.add(u[1], u[3]), A.minus_i_times(A.sub(u[1], u[3]))
    return [A.add(v, p), A.add(w, q), A.sub(v, p), A.sub(w, q)]


def pairs(A, u):
    """Odd r by symmetric pairs, the pair form."""
    r = len(u)
    h = (r - 1) // 2
    s = {m: A.add(u[m], u[r - m]) for m in range(1, h + 1)}
    d = {m: A.sub(u[m], u[r - m]) for m in range(1, h + 1)}
    y = [None] * r
    y[0] = u[0]
    for m in range(1, h + 1):
        y[0] = A.add(y[0], s[m])
    for k in range(1, h + 1):
        a, b = u[0], None
        for m in range(1, h + 1):
            c, sine = cos_sin(m * k, r)
            a = A.add(a, A.scale(s[m], c))
            term = A.scale(d[m], sine)
            b = term if b is None else A.add(b, term)
        t = A.minus_i_times(b)
        y[k], y[r - k] = A.add(a, t), A.sub(a, t)
    return y


def quarter5(A, u):
    """The 5-point DFT, quarter form."""
    s1, s2 = A.add(u[1], u[4]), A.add(u[2], u[3])
    d1, d2 = A.sub(u[1], u[4]), A.sub(u[2], u[3])
    total = A.add(s1, s2)
    a = A.sub(u[0], A.scale(total, 0.25))
    q = A.scale(A.sub(s1, s2), real(mp.sqrt(5) / 4))
    a1, a2 = A.add(a, q), A.sub(a, q)
    sin1, sin2 = cos_sin(1, 5)[1], cos_sin(2, 5)[1]
    t1 = A.minus_i_times(A.add(A.scale(d1, sin1), A.scale(d2, sin2)))
    t2 = A.minus_i_times(A.sub(A.scale(d1, sin2), A.scale(d2, sin1)))
    return [A.add(u[0], total), A.add(a1, t1), A.add(a2, t2), A.sub(a2, t2), A.sub(a1, t1)]


def in_time(p, q, first, second):
    """N = p·q by decimation in time: p-point butterflies over
    u_(j2 + q·j1), their output k1 of group j2 times ω_N^(j2·k1), then
    q-point butterflies over j2 giving y_(k1 + p·k2)."""
    n = p * q

    def run(A, u):
        stage = [first(A, [u[j2 + q * j1] for j1 in range(p)]) for j2 in range(q)]
        stage = [[twid(A, v, j2 * k1, n) for k1, v in enumerate(row)] for j2, row in enumerate(stage)]
        y = [None] * n
        for k1 in range(p):
            z = second(A, [stage[j2][k1] for j2 in range(q)])
            for k2 in range(q):
                y[k1 + p * k2] = z[k2]
        return y
    return run


def twenty_five(A, u):
    """5 × 5 in time with the quarter form in both stages."""
    stage = [quarter5(A, [u[c + 5 * j] for j in range(5)]) for c in range(5)]
    y = [None] * 25
    for k1 in range(5):
        if k1 <= 2:
            z = quarter5(A, [twid(A, stage[c][k1], c * k1, 25) for c in range(5)])
            shift = 0
        else:
            # ω_25^(c·k1) = ω_5^c · conj(ω_25^(c·(5 − k1))): the second
            # factor here, the first as a shift of the outputs.
            z = quarter5(A, [twid(A, stage[c][k1], -c * (5 - k1), 25) for c in range(5)])
            shift = 1
        for k2 in range(5):
            y[k1 + 5 * k2] = z[(k2 + shift) % 5]
    return y


# ---- Radix 13 -----------------------------------------------------------------
# Formal complex values P + i·Q over data nodes, the i of the transforms
# across the cosets kept apart from the data's own: only the formal real
# part of a correlation is ever needed, so no rotation of the data happens
# before the last step. None stands for an exact zero.

class Formal:
    def __init__(self, A, re, im=None):
        self.A, self.re, self.im = A, re, im

    def _add(self, a, b, negate_b=False):
        if b is None:
            return a
        if a is None:
            return self.A.g.neg(b) if negate_b else b
        return self.A.sub(a, b) if negate_b else self.A.add(a, b)

    def __add__(self, o):
        return Formal(self.A, self._add(self.re, o.re), self._add(self.im, o.im))

    def __sub__(self, o):
        return Formal(self.A, self._add(self.re, o.re, True), self._add(self.im, o.im, True))

    def times_i(self):
        """i·(P + iQ) = −Q + iP."""
        return Formal(self.A, None if self.im is None else self.A.g.neg(self.im), self.re)

    def times_minus_i(self):
        return Formal(self.A, self.im, None if self.re is None else self.A.g.neg(self.re))


def coset3(A, x, sign):
    """The 3-point transform Σ_r x_r·exp(sign·2πi·r·j/3), j = 0, 1, 2, of
    formal real data: the sum, and M ± i·N."""
    s, d = A.add(x[1], x[2]), A.sub(x[1], x[2])
    m = A.sub(x[0], A.scale(s, 0.5))
    n = A.scale(d, HALF_ROOT3)
    if sign < 0:
        n = A.g.neg(n)
    return [Formal(A, A.add(x[0], s)), Formal(A, m, n), Formal(A, m, A.g.neg(n))]


def spectrum(values, sign):
    n = len(values)
    return [sum(v * mp.exp(sign * 2j * mp.pi * a * k / n) for a, v in enumerate(values))
            for k in range(n)]


def thirteen(A, u):
    """Rader with g = 2. Classes a = 0 .. 5 of the pairs (2^a, −2^a):
    y_(2^b) = A_b − i·B_b, y_(−2^b) = A_b + i·B_b with
    A_b = u_0 + Σ_a σ_a·cos(2π·2^(a+b)/13) (σ_a = u_(2^a) + u_(−2^a)) and
    B_b = Σ_a δ_a·sin(2π·2^(a+b)/13) (δ_a = u_(2^a) − u_(−2^a)). Each is a
    correlation with a kernel of period 6 (cosine) or anti-period 6 (sine):
    the data's transform by 3-point transforms inside the cosets of
    {1, 3, 9} and a 2-point (cosine) or the odd half of a 4-point (sine)
    transform across, times the kernel spectrum, the formal real part of
    the transform back."""
    q = [pow(2, a, 13) for a in range(12)]
    sigma = {a: A.add(u[q[a]], u[13 - q[a]]) for a in range(6)}
    delta = {a: A.sub(u[q[a]], u[13 - q[a]]) for a in (0, 4, 8, 1, 5, 9)}
    # Cosine part: cosets a ≡ c (mod 2), each ordered by a mod 3, so that
    # exp(−2πi·a·k/6) = (−1)^(ck)·exp(+2πi·(a mod 3)·k/3).
    G = [coset3(A, [sigma[a] for a in sorted((c, c + 2, c + 4), key=lambda a: a % 3)], +1)
         for c in (0, 1)]
    X = [G[0][k % 3] + G[1][k % 3] if k % 2 == 0 else G[0][k % 3] - G[1][k % 3] for k in range(4)]
    cosines = [mp.cos(2 * mp.pi * q[a] / 13) for a in range(6)]
    C = spectrum(cosines, -1)
    # Sine part: cosets a ≡ c (mod 4) of the anti-periodic extension, each
    # ordered by a mod 3: exp(−2πi·a·k/12) = i^(ck)·exp(−2πi·(a mod 3)·k/3);
    # the cosets c + 2 are the negated cosets c, so the odd frequencies
    # are twice H_0 + i^k·H_1.
    H = [coset3(A, [delta[a] for a in sorted((c, c + 4, c + 8), key=lambda a: a % 3)], -1)
         for c in (0, 1)]
    D = {k: H[0][k % 3] + (H[1][k % 3].times_i() if k % 4 == 1 else H[1][k % 3].times_minus_i())
         for k in (1, 3, 5)}
    sines = [mp.sin(2 * mp.pi * q[a] / 13) for a in range(12)]
    S = spectrum(sines, -1)

    def product(x, kernel):
        """conj(x)·kernel = U + i·V, and the same times √3/2."""
        alpha, beta = mp.re(kernel), mp.im(kernel)

        def times(node, c):
            # A negated operand gives its sign to the constant.
            if A.g.op(node) == "neg":
                return A.scale(A.g.args(node)[0], real(-c))
            return A.scale(node, real(c))

        def weighted(p, a, r, b):
            terms = [times(node, c) for node, c in ((p, a), (r, b)) if node is not None]
            return terms[0] if len(terms) == 1 else A.add(terms[0], terms[1])
        u_part = weighted(x.re, alpha, x.im, beta)
        v_part = weighted(x.re, beta, x.im, -alpha)
        h = mp.sqrt(3) / 2
        return u_part, v_part, weighted(x.re, h * beta, x.im, -h * alpha)

    def back(parts, b, step, prescaled):
        """Formal real part of Σ_k (U_k + i·V_k)·exp(iπ·b·k/step) over the
        listed k: U·cos − V·sin, the cosines 0, ±1/2, ±1 or ±√3/2 and the
        sines likewise; the cosine part takes √3/2·V from its prescaled
        kernel constants."""
        total = None
        for k, (u_part, v_part, hv_part) in parts.items():
            angle = (b * k) % (2 * step)
            c = mp.cos(mp.pi * angle / step)
            s = mp.sin(mp.pi * angle / step)
            for node, value, root3_node in ((u_part, c, None), (v_part, -s, hv_part if prescaled else None)):
                if abs(value) < 1e-30:
                    continue
                size = abs(value)
                if abs(size - 1) < 1e-30:
                    term = node
                elif abs(size - 0.5) < 1e-30:
                    term = A.scale(node, 0.5)
                else:
                    assert abs(size - mp.sqrt(3) / 2) < 1e-30
                    term = root3_node if root3_node is not None else A.scale(node, HALF_ROOT3)
                if total is None:
                    total = term if value > 0 else A.g.neg(term)
                else:
                    total = A.add(total, term) if value > 0 else A.sub(total, term)
        return total

    cosine_parts = {k: product(X[k], C[k] / 3) for k in (1, 2)}
    sine_parts = {k: product(D[k], S[k] / 6) for k in (1, 3, 5)}
    base = A.sub(u[0], A.scale(X[0].re, 1.0 / 12))
    third = A.scale(X[3].re, real(mp.re(C[3]) / 6))
    y = [None] * 13
    y[0] = A.add(u[0], X[0].re)
    for b in range(6):
        v = A.add(base, third) if b % 2 == 0 else A.sub(base, third)
        v = A.add(v, back(cosine_parts, b, 3, True))
        p = A.minus_i_times(back(sine_parts, b, 6, False))
        y[q[b]], y[13 - q[b]] = A.add(v, p), A.sub(v, p)
    return y


# ---- Split radix --------------------------------------------------------------

def cosine_sine_sums(A, sigma, delta, n):
    """For the odd j < n/2 and their pair sums σ_j and differences δ_j:
    C_k = Σ σ_j·cos(2π·j·k/n) for k < n/4 and S_k = Σ δ_j·sin(2π·j·k/n)
    for 1 ≤ k ≤ n/4. The classes j and n/2 − j fold into the same problem
    at n/2 for the even k (sums of σ, differences of δ) and into direct
    sums over the odd j < n/4 for the odd k."""
    if n == 4:
        return {0: sigma[1]}, {1: delta[1]}
    half = n // 2
    low = range(1, n // 4, 2)
    folded_sigma = {j: A.add(sigma[j], sigma[half - j]) for j in low}
    folded_delta = {j: A.sub(delta[j], delta[half - j]) for j in low}
    odd_sigma = {j: A.sub(sigma[j], sigma[half - j]) for j in low}
    odd_delta = {j: A.add(delta[j], delta[half - j]) for j in low}
    inner_c, inner_s = cosine_sine_sums(A, folded_sigma, folded_delta, half)
    C = {2 * k: v for k, v in inner_c.items()}
    S = {2 * k: v for k, v in inner_s.items()}
    for k in range(1, n // 4, 2):
        c_sum = s_sum = None
        for j in low:
            c, s = cos_sin(j * k, n)
            ct, st = A.scale(odd_sigma[j], c), A.scale(odd_delta[j], s)
            c_sum = ct if c_sum is None else A.add(c_sum, ct)
            s_sum = st if s_sum is None else A.add(s_sum, st)
        C[k], S[k] = c_sum, s_sum
    return C, S


def odd_part(A, v):
    """O_k = Σ_(j odd) v_j·ω_n^(jk), k < n/2, as C_k − i·S_k from the mirror
    pairs (v_j, v_(n−j)); O_(n/2−k) = −C_k − i·S_k."""
    n = len(v)
    sigma = {j: A.add(v[j], v[n - j]) for j in range(1, n // 2, 2)}
    delta = {j: A.sub(v[j], v[n - j]) for j in range(1, n // 2, 2)}
    C, S = cosine_sine_sums(A, sigma, delta, n)
    quarter, half = n // 4, n // 2
    out = [None] * half
    out[0] = C[0]
    out[quarter] = A.minus_i_times(S[quarter])
    for k in range(1, quarter):
        p = A.minus_i_times(S[k])
        out[k], out[half - k] = A.add(C[k], p), A.sub(p, C[k])
    return out


def split_radix(base):
    """A power of two n > base·2: y_k = E_k + O_k, y_(k+n/2) = E_k − O_k,
    E the transform of the even points (the base butterfly at n/2 = base
    points, else this algorithm again), O the odd points' part."""
    size = len(base.points)

    def run(A, u):
        n = len(u)
        evens = u[0::2]
        E = base(A, evens) if n // 2 == size else run(A, evens)
        O = odd_part(A, u)
        y = [None] * n
        for k in range(n // 2):
            y[k], y[k + n // 2] = A.add(E[k], O[k]), A.sub(E[k], O[k])
        return y
    return run


def sized(n, butterfly):
    butterfly.points = range(n)
    return butterfly


BF = {2: bf2, 3: bf3, 4: bf4, 5: pairs, 7: pairs, 11: pairs, 13: thirteen, 25: twenty_five}
BF[6] = batchleaf.prime_factor(3, 2, bf3, batchleaf.same(bf2))
BF[8] = sized(8, in_time(4, 2, bf4, bf2))
BF[9] = in_time(3, 3, bf3, bf3)
BF[10] = batchleaf.prime_factor(2, 5, bf2, lambda k1: pairs if k1 == 0 else quarter5)
BF[12] = batchleaf.prime_factor(4, 3, bf4, batchleaf.same(bf3))
BF[14] = batchleaf.prime_factor(2, 7, bf2, batchleaf.same(pairs))
BF[15] = batchleaf.prime_factor(3, 5, bf3, batchleaf.same(quarter5))
BF[16] = sized(16, in_time(4, 4, bf4, bf4))
BF[20] = batchleaf.prime_factor(4, 5, bf4, batchleaf.same(pairs))
BF[32] = split_radix(BF[8])
BF[64] = split_radix(BF[16])
assert sorted(BF) == sorted(RADICES)

# How each radix is made, printed in its rows.
ALGORITHM = {2: "plain", 3: "plain", 4: "plain", 5: "pairs", 6: "pfa3x2", 7: "pairs",
             8: "time4x2", 9: "time3x3", 10: "pfa2x5", 11: "pairs", 12: "pfa4x3",
             13: "rader-cosets", 14: "pfa2x7", 15: "pfa3x5", 16: "time4x4", 20: "pfa4x5",
             25: "time5x5", 32: "split-radix", 64: "split-radix"}


# ---- Graphs and checks --------------------------------------------------------

def pass_graph(r, row_zero=False):
    """One row: the products by the row's entries, then the butterfly.
    With row_zero, the entries of row 0, so that the graph is an r-point
    DFT of the data alone for the family contract's checker."""
    g = Graph(2)
    xs = [g.load("src", 2 * j) for j in range(r)]
    twiddled = [xs[0]] + [batchleaf.twiddle_product(g, xs[j], j, row_zero, "fwd")
                          for j in range(1, r)]
    for k, y in enumerate(BF[r](Ops(g), twiddled)):
        g.store("dst", 2 * k, y)
    return g


def mirrored(g, r):
    """The same body with output k stored at −k mod r: an inverse DFT, which
    is all the contract's inverse direction can ask of a forward family."""
    nodes = [node for _, _, node in g.stores]
    g.stores = [("dst", 2 * k, nodes[(-k) % r]) for k in range(r)]
    return g


def verify(g, r):
    """Random points and entries not of unit length, and an impulse at
    every point under random entries, through the interpreter: the
    products as the row forms them, then a naive forward DFT."""
    from evaluate import run
    rng = random.Random(9100 + r)
    cases = [[complex(rng.uniform(-1, 1), rng.uniform(-1, 1)) for _ in range(r)]]
    for j0 in range(r):
        xs = [0j] * r
        xs[j0] = complex(rng.uniform(0.5, 1), rng.uniform(0.5, 1))
        cases.append(xs)
    for xs in cases:
        entries = [(rng.uniform(-1.5, 1.5), rng.uniform(-1.5, 1.5)) for _ in range(r - 1)]
        memory = contract.INTERLEAVED.place(xs, r)
        memory["tw"] = [v for c, s in entries for v in (c, c, -s, s)]
        run(g, memory, {})
        got = contract.INTERLEAVED.read(memory, r)
        products = [xs[0]] + [complex(x.real * c + x.imag * -s, x.imag * c + x.real * s)
                              for x, (c, s) in zip(xs[1:], entries)]
        error = check.relative_error(got, contract.naive(products, -1))
        if not error <= check.TOLERANCE["64f"] * max(1, math.log2(r)):
            raise AssertionError("batchaligned r=%d: relative error %.3g" % (r, error))


def member(precision, kind, r, address):
    del address
    unit = _unit(precision, kind, r)
    members = FAMILY.units(precision)[unit]
    name = "aligned_%d" % r
    g = pass_graph(r)
    verify(g, r)
    constants = {}
    lines = batchleaf.body(g, "twiddled_" + name, constants)
    lines += batchleaf.pass_backends(name, r)
    out = []
    if members[0] == (kind, r):
        out += ['#include "dft/batch/twiddle_backends.h"', "",
                "namespace NXR_BUILD_NS::batch::leaves {", "", "using V = simd::f64x2;", ""]
    out += ["alignas(16) static const double %s[2] = {%s};" % (const_name, ", ".join(texts))
            for texts, const_name in constants.items()]
    out += [""] + lines + [""]
    if members[-1] == (kind, r):
        out += ["}  // namespace NXR_BUILD_NS::batch::leaves", ""]
    c = batchleaf.counts(g)
    rows = [emit_cpp.row([("kind", kind), ("size", r), ("direction", "fwd"),
                          ("forms", ",".join(batchleaf.PASS_FORMS)), ("adds", c["add"]),
                          ("subs", c["sub"]), ("muls", c["mul"]), ("negs", c["neg"]),
                          ("swaps", c["swap"]), ("rotations", c["rotation"]),
                          ("algorithm", ALGORITHM[r])])]
    return out, rows


def _unit(precision, kind, r):
    # Units of comparable compile time.
    for unit, last in (("short", 12), ("middle", 25), ("long", 64)):
        if r <= last:
            return unit


def gather(precision, paths, command, header):
    """The aligned tree's forward pass table: per compute form, the pass of
    each radix, indexed by it (null where there is none)."""
    import tables
    rows = tables.read_rows(paths)
    out = emit_cpp.header(command)
    out += ['#include "dft/batch/nodes.h"', "", "namespace NXR_BUILD_NS::batch::leaves {", ""]
    for r in rows:
        for form in batchleaf.PASS_FORMS:
            out.append("Status %s_aligned_%s(void*, %s);"
                       % (form, r["size"], batchleaf.FORM_ARGUMENTS[form]))
    out += ["", "constinit const PassTable forward_aligned_passes = {"]
    for form in batchleaf.PASS_FORMS:
        entries = ["nullptr"] * (max(RADICES) + 1)
        for r in rows:
            entries[int(r["size"])] = "&%s_aligned_%s" % (form, r["size"])
        out.append("    {%s}," % ", ".join(entries))
    out += ["};", "", "}  // namespace NXR_BUILD_NS::batch::leaves"]
    return "\n".join(out) + "\n"


FAMILY = contract.Family(
    name="batchaligned",
    precisions=("64f",),
    members={"64f": tuple(("tw", r) for r in RADICES)},
    layouts={"tw": contract.INTERLEAVED},
    graph=lambda precision, kind, r, direction, scaled, build_tag:
        (pass_graph(r, row_zero=True) if direction == "fwd"
         else mirrored(pass_graph(r, row_zero=True), r))
        if build_tag in BUILDS else None,
    kernel_name=lambda precision, kind, r, direction, scaled, build_tag: "twiddled_aligned_%d" % r,
    member=member,
    builds=BUILDS,
    unit=_unit,
    gather=gather,
    tables=lambda precision: ("batchaligned_64f_tables.cpp",),
    folder="batch",
    scaled=False,
)
