"""Family wrapper: the leaves of the double batch engine (dft/batch/): the
straight-line transforms of its base sizes, for the sv3 build only.

One body per size and direction, written once as a graph over one complex
double per 128-bit vector and emitted as an inline template over an access
policy; four addressing back ends (dft/batch/leaf_backends.h) run it over a
run of transforms:

  adjacent      codelet node over adjacent transforms (points a step apart)
  contiguous    codelet node over contiguous points (transforms a step apart)
  in_place      base case of a general node, in place
  out_of_place  base case of a general node, out of place

so the two codelet forms, the base case and the codelet of one size, and
the in-place and out-of-place base cases compute the same values bit for
bit. Every body loads all n points before its first store and uses no
fused operation.

The bodies are built from butterflies (small transforms with a root
W_p^u, W_N^e = exp(2 pi i e / N)) by prime-factor and Cooley-Tukey
splits, the larger ones in conjugate-pair forms that keep every product
real (cosine and sine parts rotated once per pair, classes of points
carried with their mirror classes); SIZES below says how each size is
made, FORWARD where the forward direction has an arrangement of its own.
Constants are cos and sin of their angles evaluated in 50 digits and
rounded to double, except the values the designs list as stored literals
(STORED).
"""
import math
import random
import struct

import check
import contract
import emit_cpp
import schedule
from graph import Graph

import mpmath

mpmath.mp.dps = 50  # the same in every family: one process may import several

BUILDS = ("sv3",)
DIRECTIONS = ("inv", "fwd")
FORMS = ("adjacent", "contiguous", "in_place", "out_of_place")
# The general nodes' base lengths: they have a base case besides the two
# codelet forms.
BASE_CASE_SIZES = (2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 20, 25, 32, 64)
# Longest leaf; the tables are indexed by size up to it.
LONGEST = 128

# Literals the designs list as stored values.
STORED = {"sqrt5/4": "0.5590169943749475", "3/4": "0.7499999999999999"}


def literal(value):
    return repr(float(value))


def cos_sin(e, n):
    """cos and sin of 2 pi e / n, rounded to double from 50 digits."""
    angle = 2 * mpmath.pi * mpmath.mpf(e % n) / n
    return float(mpmath.cos(angle)), float(mpmath.sin(angle))


class Ops:
    """Complex arithmetic on one complex double per vector: every step is
    one rounded lane-wise operation, or an exact lane exchange and sign."""

    def __init__(self, g):
        self.g = g

    def const(self, re, im=None):
        im = re if im is None else im
        return self.g.const((re, im), (literal(re), literal(im)))

    def stored(self, name):
        value = float(STORED[name])
        return self.g.const((value, value), (STORED[name], STORED[name]))

    def scale_text(self, v, text):
        """v times a listed literal."""
        value = float(text)
        return self.g.mul(v, self.g.const((value, value), (text, text)))

    def stored_scale(self, v, name):
        return self.g.mul(v, self.stored(name))

    def add(self, a, b):
        return self.g.add(a, b)

    def sub(self, a, b):
        return self.g.sub(a, b)

    def scale(self, v, c):
        """c·v for a real c; the sign of c rides into the next addition
        where the caller wants it to (here it is kept as a constant)."""
        if c == 1.0:
            return v
        return self.g.mul(v, self.const(c))

    def i_times(self, v):
        return self.g.unary("mul_by_i", v)

    def minus_i_times(self, v):
        return self.g.unary("mul_by_minus_i", v)

    def i_sine(self, v, s):
        """i·s·v as v times (s, -s), then the lane exchange."""
        return self.g.unary("swap", self.g.mul(v, self.const(s, -s)))

    def twiddle(self, v, e, n):
        """v·W_n^e: a quarter turn is exact; where |cos| = |sin| one
        multiplication and a rotation by i; else cos·v plus the exchanged v
        times (-sin, sin)."""
        e %= n
        if e == 0:
            return v
        if (4 * e) % n == 0:
            quarter = 4 * e // n
            return [v, self.i_times(v), self.g.neg(v), self.minus_i_times(v)][quarter]
        c, s = cos_sin(e, n)
        if (8 * e) % n == 0:
            t = self.scale(v, abs(c))
            rotated = self.i_times(t) if s > 0 else self.minus_i_times(t)
            return self.add(t, rotated) if c > 0 else self.sub(rotated, t)
        return self.add(self.g.mul(v, self.const(c)),
                        self.g.mul(self.g.unary("swap", v), self.const(-s, s)))


# ---- Butterflies --------------------------------------------------------------

def bf2(A, a):
    return [A.add(a[0], a[1]), A.sub(a[0], a[1])]


def bf3(A, a):
    t, d = A.add(a[1], a[2]), A.sub(a[1], a[2])
    y0 = A.add(t, a[0])
    m = A.sub(a[0], A.scale(t, 0.5))
    v = A.i_sine(d, float(mpmath.sqrt(3) / 2))
    return [y0, A.add(m, v), A.sub(m, v)]


def bf4(A, a):
    p, q = A.add(a[0], a[2]), A.sub(a[0], a[2])
    r, d = A.add(a[1], a[3]), A.sub(a[1], a[3])
    v = A.i_times(d)
    return [A.add(p, r), A.add(q, v), A.sub(p, r), A.sub(q, v)]


def symmetric(A, a):
    """Odd prime p by pair sums and differences: 2h² real products."""
    p = len(a)
    h = (p - 1) // 2
    t = [None] + [A.add(a[k], a[p - k]) for k in range(1, h + 1)]
    d = [None] + [A.sub(a[k], a[p - k]) for k in range(1, h + 1)]
    y0 = a[0]
    for k in range(1, h + 1):
        y0 = A.add(y0, t[k])
    y = [y0] + [None] * (p - 1)
    for j in range(1, h + 1):
        r = a[0]
        for k in range(1, h + 1):
            r = A.add(r, A.scale(t[k], cos_sin(j * k, p)[0]))
        s = None
        for k in range(1, h + 1):
            sine = cos_sin(j * k, p)[1]
            term = A.g.mul(d[k], A.const(sine, -sine))
            s = term if s is None else A.add(s, term)
        s = A.g.unary("swap", s)
        y[j], y[p - j] = A.add(r, s), A.sub(r, s)
    return y


def symmetric_parts(A, a):
    """The symmetric form stopped before its rotations by i: the sum, and
    per pair j = 1 .. h the cosine part R_j and the sine part S_j as
    real-weighted sums."""
    p = len(a)
    h = (p - 1) // 2
    t = [None] + [A.add(a[k], a[p - k]) for k in range(1, h + 1)]
    d = [None] + [A.sub(a[k], a[p - k]) for k in range(1, h + 1)]
    y0 = a[0]
    for k in range(1, h + 1):
        y0 = A.add(y0, t[k])
    cosines, sines = [], []
    for j in range(1, h + 1):
        r, s = a[0], None
        for k in range(1, h + 1):
            r = A.add(r, A.scale(t[k], cos_sin(j * k, p)[0]))
            term = A.scale(d[k], cos_sin(j * k, p)[1])
            s = term if s is None else A.add(s, term)
        cosines.append(r)
        sines.append(s)
    return y0, cosines, sines


def pfa55(A, x):
    """11 × 5 with the ±i combination of the 11-point stage deferred: the
    5-point stage runs on the cosine and on the sine parts apart, and each
    output pair takes one rotation by i at the end."""
    parts = [symmetric_parts(A, [x[(5 * j1 + 11 * j2) % 55] for j1 in range(11)])
             for j2 in range(5)]
    y = [None] * 55
    for k2, v in enumerate(combined5(A, [p[0] for p in parts])):
        y[(11 * k2) % 55] = v
    # The 11-point stage has root W_11^5: its output k1 is the plain
    # output 5·k1 mod 11.
    for m in range(1, 6):
        cosine = combined5(A, [p[1][m - 1] for p in parts])
        sine = combined5(A, [p[2][m - 1] for p in parts])
        up, down = [k1 for k1 in range(11) if 5 * k1 % 11 == m][0], \
            [k1 for k1 in range(11) if 5 * k1 % 11 == 11 - m][0]
        for k2 in range(5):
            rotated = A.i_times(sine[k2])
            y[(5 * up + 11 * k2) % 55] = A.add(cosine[k2], rotated)
            y[(5 * down + 11 * k2) % 55] = A.sub(cosine[k2], rotated)
    return y


def root5_signs(u):
    """For the 5-point root W_5^u: the sign the stored sqrt(5)/4 takes
    (the root's conjugate of sqrt 5), and sin(2 pi u/5), sin(4 pi u/5)."""
    return (1 if u % 5 in (1, 4) else -1), cos_sin(u, 5)[1], cos_sin(2 * u, 5)[1]


def combined5(A, a, u=1):
    """The 5-point butterfly by A = t1 + t2 and B = t1 - t2: six products.
    With root W_5^u only the constants change: sqrt(5)/4 keeps its stored
    digits and trades the following sum and difference where the root
    negates it."""
    t1, t2 = A.add(a[1], a[4]), A.add(a[2], a[3])
    d1, d2 = A.sub(a[1], a[4]), A.sub(a[2], a[3])
    total, diff = A.add(t1, t2), A.sub(t1, t2)
    y0 = A.add(a[0], total)
    m = A.sub(a[0], A.scale(total, 0.25))
    q = A.g.mul(diff, A.stored("sqrt5/4"))
    sign, s1v, s2v = root5_signs(u)
    r1, r2 = (A.add(m, q), A.sub(m, q)) if sign > 0 else (A.sub(m, q), A.add(m, q))
    s1 = A.g.unary("swap", A.add(A.g.mul(d1, A.const(s1v, -s1v)), A.g.mul(d2, A.const(s2v, -s2v))))
    s2 = A.g.unary("swap", A.sub(A.g.mul(d1, A.const(s2v, -s2v)), A.g.mul(d2, A.const(s1v, -s1v))))
    return [y0, A.add(r1, s1), A.add(r2, s2), A.sub(r2, s2), A.sub(r1, s1)]


# The 13-point constants as the designs list them, per root W_13^u: G(0,2),
# then the real and imaginary parts of 2·G(0,1), 2·G(1,0), √3·G(1,0),
# 2·G(1,1), 2·G(1,2), √3·G(1,2), 2·G(1,3). Some are a unit off the nearest
# double of their formula; the listed values bind.
LISTED13 = {
    1: ("0.30046260628866572",
        ("0.57514072947400308", "0.17413860115213589"),
        ("0.15180597207438773", "-0.58143448294168221"),
        ("0.13146782826261083", "-0.50353703286376661"),
        ("0.6004772719326652", "-0.02319821121153658"),
        ("0.51652078062348972", "0.30711137115908277"),
        ("0.44732011760251111", "0.26596624921483725"),
        ("0.5124953431658732", "0.31378278210316923")),
    2: ("-0.30046260628866572",
        ("-0.17413860115213589", "0.57514072947400308"),
        ("0.42763404682657274", "0.42218506973345193"),
        ("0.37034194807495618", "0.36562299548767407"),
        ("-0.53162767749463291", "-0.28014839573478495"),
        ("0.52422663952658211", "-0.29376443202296976"),
        ("0.45399358717056759", "-0.25440746086019866"),
        ("0.28694259545128514", "0.52799153215443817")),
    3: ("0.30046260628866572",
        ("0.57514072947400308", "0.17413860115213589"),
        ("0.42763404682657274", "0.42218506973345193"),
        ("0.37034194807495618", "0.36562299548767407"),
        ("-0.28014839573478495", "0.53162767749463291"),
        ("-0.52422663952658211", "0.29376443202296976"),
        ("-0.45399358717056759", "0.25440746086019866"),
        ("-0.52799153215443817", "0.28694259545128514")),
    4: ("0.30046260628866572",
        ("-0.57514072947400308", "-0.17413860115213589"),
        ("-0.57944001890096053", "0.15924941320823022"),
        ("-0.50180977633756707", "0.13791403737609248"),
        ("0.32032887619788031", "0.50842946628309627"),
        ("0.0077058589030924267", "-0.60087580318205247"),
        ("0.0066734695680565302", "-0.52037371007503586"),
        ("-0.015496188988565052", "0.60072537755445432")),
}


def thirteen(u):
    """The 13-point butterfly with root W_13^u in the conjugate-pair form:
    the points in a 3 × 4 grid j(r, m) = 3^r·5^m mod 13, 39 real products
    whose constants G depend on the root."""
    def g_of(alpha, beta):
        omega = mpmath.exp(2j * mpmath.pi * u / 13)
        total = sum(omega ** (pow(3, r) * pow(5, m) % 13)
                    * mpmath.exp(-2j * mpmath.pi * (mpmath.mpf(alpha * r) / 3 + mpmath.mpf(beta * m) / 4))
                    for r in range(3) for m in range(4))
        return total / 12

    def parts(z):
        return literal(mpmath.re(z)), literal(mpmath.im(z))
    root3 = mpmath.sqrt(3)
    # A root without listed values takes its formulas rounded to double.
    listed = LISTED13.get(u) or (
        literal(g_of(0, 2).real), parts(2 * g_of(0, 1)), parts(2 * g_of(1, 0)),
        parts(root3 * g_of(1, 0)), parts(2 * g_of(1, 1)), parts(2 * g_of(1, 2)),
        parts(root3 * g_of(1, 2)), parts(2 * g_of(1, 3)))
    for value, part in ((g_of(0, 2).real, listed[0]), (2 * g_of(0, 1), listed[1]),
                        (2 * g_of(1, 0), listed[2]), (mpmath.sqrt(3) * g_of(1, 0), listed[3]),
                        (2 * g_of(1, 1), listed[4]), (2 * g_of(1, 2), listed[5]),
                        (mpmath.sqrt(3) * g_of(1, 2), listed[6]), (2 * g_of(1, 3), listed[7])):
        # The listed values are the formula's to within a unit of rounding.
        for got, text in zip((mpmath.re(value), mpmath.im(value)), part if isinstance(part, tuple) else (part,)):
            assert abs(got - mpmath.mpf(text)) < 1e-15, (u, text)
    h, h2 = float(root3 / 2), float(root3 / 4)

    def parts(A, a):
        """Y_0, the cosine parts A_k and the sine parts B_k, k = 1 .. 6."""
        j = [[pow(3, r) * pow(5, m) % 13 for m in range(4)] for r in range(3)]
        sigma = [A.add(a[j[1][m]], a[j[2][m]]) for m in range(4)]
        delta = [A.sub(a[j[1][m]], a[j[2][m]]) for m in range(4)]
        P = [A.add(a[j[0][m]], sigma[m]) for m in range(4)]
        Q = [A.sub(a[j[0][m]], A.scale(sigma[m], 0.5)) for m in range(4)]
        R = [A.scale(delta[m], h) for m in range(4)]

        def across(v):
            return A.add(v[0], v[2]), A.add(v[1], v[3])
        p02, p13 = across(P)
        q02, q13 = across(Q)
        r02, r13 = across(R)
        p_plus, p_minus, pa, pb = A.add(p02, p13), A.sub(p02, p13), A.sub(P[0], P[2]), A.sub(P[3], P[1])
        q_plus, q_minus, qa, qb = A.add(q02, q13), A.sub(q02, q13), A.sub(Q[0], Q[2]), A.sub(Q[3], Q[1])
        r_plus, r_minus, ra, rb = A.add(r02, r13), A.sub(r13, r02), A.sub(R[2], R[0]), A.sub(R[1], R[3])
        d1, d2, d3, d4 = A.add(qa, rb), A.sub(ra, qb), A.sub(qa, rb), A.add(ra, qb)
        y0 = A.add(a[0], p_plus)
        c0 = A.sub(a[0], A.scale(p_plus, 1.0 / 12))

        def pair(x, cx, y, cy):
            return A.add(A.scale_text(x, cx), A.scale_text(y, cy))

        def minus(text):
            return text[1:] if text.startswith("-") else "-" + text
        g02 = listed[0]
        (re01, im01), (re10, im10), (r3e10, r3i10), (re11, im11), (re12, im12), (r3e12, r3i12), \
            (re13, im13) = listed[1:]
        k02 = A.scale_text(p_minus, g02)
        k01 = pair(pa, minus(re01), pb, minus(im01))
        k01b = pair(pa, im01, pb, minus(re01))
        k10 = pair(q_plus, re10, r_plus, minus(im10))
        k10b = pair(q_plus, minus(r3i10), r_plus, minus(r3e10))
        k11 = pair(d3, re11, d4, im11)
        k11b = pair(d3, im11, d4, minus(re11))
        k12 = pair(q_minus, re12, r_minus, im12)
        k12b = pair(q_minus, r3i12, r_minus, minus(r3e12))
        k13 = pair(d1, minus(re13), d2, minus(im13))
        k13b = pair(d1, im13, d2, minus(re13))
        c1 = A.add(c0, k10)
        c2 = A.sub(c0, A.scale(k10, 0.5))
        c3, c4 = A.add(c2, k10b), A.sub(c2, k10b)
        e1 = A.add(k12, k02)
        e2 = A.sub(k02, A.scale(k12, 0.5))
        e3, e4 = A.sub(e2, k12b), A.add(e2, k12b)
        a1, a5, a2, a3, a4, a6 = A.add(c1, e1), A.sub(c1, e1), A.sub(c3, e3), A.add(c3, e3), A.add(c4, e4), A.sub(c4, e4)
        f1, f2, f3, f4 = A.add(k13, k11), A.sub(k11, k13), A.sub(k13b, k11b), A.add(k13b, k11b)
        g1 = A.scale(f2, h)
        g2 = A.sub(A.scale(f3, h), A.scale(f1, 0.5))
        g3 = A.sub(A.scale(f3, -h2), A.stored_scale(f1, "3/4"))
        h1 = A.add(f4, k01b)
        hh2 = A.sub(k01b, A.scale(f4, 0.5))
        h3 = A.sub(g2, k01)
        h4 = A.add(A.scale(g2, 0.5), k01)
        b = [h1, h3, A.add(hh2, g1), A.sub(hh2, g1), A.add(h4, g3), A.sub(g3, h4)]
        return y0, [a1, a2, a3, a4, a5, a6], b

    def run(A, a):
        y0, av, b = parts(A, a)
        y = [y0] + [None] * 12
        for k in range(1, 7):
            ib = A.i_times(b[k - 1])
            plus, minus = A.add(av[k - 1], ib), A.sub(av[k - 1], ib)
            y[k], y[13 - k] = (minus, plus) if k in THIRTEEN_NEGATED else (plus, minus)
        return y
    run.root = lambda v: thirteen(v * u % 13)
    run.parts = parts
    return run


# The outputs k and 13 - k of the 13-point butterfly are A_k ± i·B_k, except
# for these k, where they are A_k ∓ i·B_k.
THIRTEEN_NEGATED = (4, 5)


def thirteen_by(q, second):
    """13 × q with the last step of the 13-point butterflies (root W_13^q)
    merged into the q-point stage: that stage runs on the cosine and on the
    sine parts apart, and each output pair takes one rotation by i."""
    n = 13 * q

    def run(A, x):
        parts = [thirteen(q % 13).parts(A, [x[(q * j1 + 13 * j2) % n] for j1 in range(13)])
                 for j2 in range(q)]
        y = [None] * n
        for k2, v in enumerate(rooted(second, A, [p[0] for p in parts], 13 % q)):
            y[(13 * k2) % n] = v
        for k in range(1, 7):
            cosine = rooted(second, A, [p[1][k - 1] for p in parts], 13 % q)
            sine = rooted(second, A, [p[2][k - 1] for p in parts], 13 % q)
            for k2 in range(q):
                rotated = A.i_times(sine[k2])
                plus, minus = A.add(cosine[k2], rotated), A.sub(cosine[k2], rotated)
                if k in THIRTEEN_NEGATED:
                    plus, minus = minus, plus
                y[(q * k + 13 * k2) % n], y[(q * (13 - k) + 13 * k2) % n] = plus, minus
        return y
    return run


def bf16(A, a):
    """2 × 8 whose odd half is in the conjugate-pair form: twelve real
    products, the rotations by i exact."""
    half = math.sqrt(0.5)
    s = [A.add(a[j], a[j + 8]) for j in range(8)]
    e = [A.sub(a[j], a[j + 8]) for j in range(8)]
    y = [None] * 16
    c = [A.add(s[j], s[j + 4]) for j in range(4)]
    f = [A.sub(s[j], s[j + 4]) for j in range(4)]
    c02p, c02m = A.add(c[0], c[2]), A.sub(c[0], c[2])
    c13p, c13m = A.add(c[1], c[3]), A.i_times(A.sub(c[1], c[3]))
    y[0], y[8], y[4], y[12] = A.add(c02p, c13p), A.sub(c02p, c13p), A.add(c02m, c13m), A.sub(c02m, c13m)
    h1, h3 = A.scale(f[1], half), A.scale(f[3], half)
    u, v = A.add(h1, h3), A.sub(h1, h3)
    f0v_p, f0v_m = A.add(f[0], v), A.sub(f[0], v)
    f2u_p, f2u_m = A.i_times(A.add(f[2], u)), A.i_times(A.sub(f[2], u))
    y[2], y[14], y[6], y[10] = A.add(f0v_p, f2u_p), A.sub(f0v_p, f2u_p), A.sub(f0v_m, f2u_m), A.add(f0v_m, f2u_m)
    h2, h6 = A.scale(e[2], half), A.scale(e[6], half)
    p, q = A.add(h2, h6), A.sub(h2, h6)
    gamma, sigma = cos_sin(1, 16)
    g1 = A.sub(A.scale(e[1], gamma), A.scale(e[5], sigma))
    g2 = A.add(A.scale(e[1], sigma), A.scale(e[5], gamma))
    g3 = A.sub(A.scale(e[3], sigma), A.scale(e[7], gamma))
    g4 = A.add(A.scale(e[3], gamma), A.scale(e[7], sigma))
    e0q_p, e0q_m, e4p_p, e4p_m = A.add(e[0], q), A.sub(e[0], q), A.add(e[4], p), A.sub(e[4], p)
    g13p, g13m, g24p, g24m = A.add(g1, g3), A.sub(g1, g3), A.add(g2, g4), A.sub(g2, g4)
    P = (A.add(e0q_p, g13p), A.sub(e0q_p, g13p))
    Q = (A.add(e0q_m, g24m), A.sub(e0q_m, g24m))
    U = (A.i_times(A.add(e4p_p, g24p)), A.i_times(A.sub(e4p_p, g24p)))
    V = (A.i_times(A.add(e4p_m, g13m)), A.i_times(A.sub(e4p_m, g13m)))
    y[1], y[15], y[9], y[7] = A.add(P[0], U[0]), A.sub(P[0], U[0]), A.add(P[1], U[1]), A.sub(P[1], U[1])
    y[13], y[3], y[5], y[11] = A.add(Q[0], V[1]), A.sub(Q[0], V[1]), A.add(Q[1], V[0]), A.sub(Q[1], V[0])
    return y


def combined5_parts(A, a, u=1):
    """The combined 5-point arrangement stopped before its rotations by i:
    the sum, and the cosine parts R_1, R_2 and sine parts S_1, S_2 as
    real-weighted sums (root W_5^u as in combined5)."""
    t1, t2 = A.add(a[1], a[4]), A.add(a[2], a[3])
    d1, d2 = A.sub(a[1], a[4]), A.sub(a[2], a[3])
    total, diff = A.add(t1, t2), A.sub(t1, t2)
    y0 = A.add(a[0], total)
    m = A.sub(a[0], A.scale(total, 0.25))
    q = A.g.mul(diff, A.stored("sqrt5/4"))
    sign, s1, s2 = root5_signs(u)
    r = (A.add(m, q), A.sub(m, q)) if sign > 0 else (A.sub(m, q), A.add(m, q))
    sines = (A.add(A.scale(d1, s1), A.scale(d2, s2)), A.sub(A.scale(d1, s2), A.scale(d2, s1)))
    return y0, r, sines


def conjugate_pair25(A, x, u=1):
    """5 × 5 in the conjugate-pair form: the first-stage 5-point butterflies
    stop at their cosine and sine parts, each pair is rotated once (two
    twiddles per rotation), and the second stage runs on the parts. With
    root W_25^u every 5-point stage takes root W_5^u and the rotations
    the angles 2 pi u g k1 / 25: the same operations on other constants."""
    parts = [combined5_parts(A, [x[g + 5 * j] for j in range(5)], u) for g in range(5)]
    y = [None] * 25
    for k2, v in enumerate(combined5(A, [p[0] for p in parts], u)):
        y[5 * k2] = v
    for k1 in (1, 2):
        rotated_r, rotated_s = [parts[0][1][k1 - 1]], [parts[0][2][k1 - 1]]
        for g in range(1, 5):
            c, s = cos_sin(u * g * k1, 25)
            r, sine = parts[g][1][k1 - 1], parts[g][2][k1 - 1]
            rotated_r.append(A.sub(A.scale(r, c), A.scale(sine, s)))
            rotated_s.append(A.add(A.scale(r, s), A.scale(sine, c)))
        _, cr, sr = combined5_parts(A, rotated_r, u)
        _, cs, ss = combined5_parts(A, rotated_s, u)
        cr0 = A.add(rotated_r[0], A.add(A.add(rotated_r[1], rotated_r[4]), A.add(rotated_r[2], rotated_r[3])))
        cs0 = A.add(rotated_s[0], A.add(A.add(rotated_s[1], rotated_s[4]), A.add(rotated_s[2], rotated_s[3])))
        for k2 in range(5):
            if k2 == 0:
                real, imag = cr0, cs0
            elif k2 <= 2:
                real, imag = A.sub(cr[k2 - 1], ss[k2 - 1]), A.add(sr[k2 - 1], cs[k2 - 1])
            else:
                j = 5 - k2 - 1
                real, imag = A.add(cr[j], ss[j]), A.sub(cs[j], sr[j])
            k = k1 + 5 * k2
            rotated = A.i_times(imag)
            y[k], y[25 - k] = A.add(real, rotated), A.sub(real, rotated)
    return y


# Inside a prime-factor split the 25-point stage takes its root through its
# constants (rooted() asks for .root), not by renumbering its outputs.
conjugate_pair25.root = lambda u: lambda A, x: conjugate_pair25(A, x, u)


def split_radix32(A, x):
    """32 points: the 8-point butterfly on x_4m, conjugate-pair sums and
    differences for the other points, rotated pairs, and each output group
    y_k, y_(k+16), y_(k+8), y_(k+24) formed together."""
    u = BF[8](A, [x[4 * m] for m in range(8)])
    t = {j: A.add(x[j], x[32 - j]) for j in range(1, 16) if j % 4}
    d = {j: A.sub(x[j], x[32 - j]) for j in range(1, 16) if j % 4}
    i = A.i_times
    X, Y, Xp, Yp, E, F, S, T = ({} for _ in range(8))
    for m in (1, 2, 3):
        a, b, c, e = m, 16 - m, 8 - m, 8 + m
        tab, dce, dab, tec = A.sub(t[a], t[b]), i(A.add(d[c], d[e])), i(A.add(d[a], d[b])), A.sub(t[e], t[c])
        X[m], Xp[m] = A.add(tab, dce), A.sub(tab, dce)
        Y[m], Yp[m] = A.sub(dab, tec), A.add(dab, tec)
        tpab, tpec = A.add(t[a], t[b]), A.add(t[e], t[c])
        E[m], S[m] = A.sub(tpab, tpec), A.add(tpab, tpec)
        idab, idec = i(A.sub(d[a], d[b])), i(A.sub(d[e], d[c]))
        F[m], T[m] = A.sub(idab, idec), A.add(idab, idec)

    def cs(fraction):
        return cos_sin(fraction, 32)

    def rot(v, cv, w, cw):
        return A.add(A.scale(v, cv), A.scale(w, cw))
    c8, s8 = cs(2)
    c16, s16 = cs(1)
    c316, s316 = cs(3)
    half = math.sqrt(0.5)
    Ar = {1: rot(X[2], c8, Y[2], s8), 5: rot(X[2], -s8, Y[2], c8),
          3: rot(Xp[2], s8, Yp[2], c8), 7: rot(Xp[2], -c8, Yp[2], s8)}
    e2, f2 = A.scale(E[2], half), A.scale(F[2], half)
    Ar[2], Ar[6] = A.add(e2, f2), A.sub(e2, f2)
    B = {1: rot(X[1], c16, Y[1], s16), 3: rot(Xp[1], c316, Yp[1], s316), 2: rot(E[1], c8, F[1], s8)}
    Bp = {1: rot(X[1], -s16, Y[1], c16), 3: rot(Xp[1], -s316, Yp[1], c316), 2: rot(E[1], -s8, F[1], c8)}
    C = {1: rot(X[3], c316, Y[3], s316), 3: rot(Xp[3], -s16, Yp[3], c16), 2: rot(E[3], s8, F[3], c8)}
    Cp = {1: rot(X[3], -s316, Y[3], c316), 3: rot(Xp[3], -c16, Yp[3], -s16), 2: rot(E[3], -c8, F[3], s8)}
    y = [None] * 32

    def group(k, first, second, third, fourth):
        y[k], y[k + 16], y[k + 8], y[k + 24] = first, second, third, fourth

    def four(p, q, r, s):
        """(p + q, p − q, r + s, r − s)."""
        return A.add(p, q), A.sub(p, q), A.add(r, s), A.sub(r, s)
    u0s2p, u0s2m = A.add(u[0], S[2]), A.sub(u[0], S[2])
    group(0, *four(u0s2p, A.add(S[1], S[3]), u0s2m, A.sub(T[1], T[3])))
    for r in (1, 3, 2):
        ua_p, ua_m = A.add(u[r], Ar[r]), A.sub(u[r], Ar[r])
        group(r, *four(ua_p, A.add(B[r], C[r]), ua_m, A.sub(Bp[r], Cp[r])))

    def mirrored(k, plus, minus, p, q):
        """plus ± √½(p + q), minus ∓ √½(p − q)."""
        w, z = A.scale(A.add(p, q), half), A.scale(A.sub(p, q), half)
        group(k, A.add(plus, w), A.sub(plus, w), A.sub(minus, z), A.add(minus, z))
    mirrored(4, A.add(u[4], T[2]), A.sub(u[4], T[2]), A.sub(S[1], S[3]), A.add(T[1], T[3]))
    for r, q in ((5, 1), (7, 3)):
        mirrored(r, A.add(u[r], Ar[r]), A.sub(u[r], Ar[r]), A.sub(B[q], C[q]), A.add(Bp[q], Cp[q]))
    mirrored(6, A.sub(u[6], Ar[6]), A.add(u[6], Ar[6]), A.sub(B[2], C[2]), A.add(Bp[2], Cp[2]))
    return y


def prime_factor(p, q, first, second):
    """N = p·q, p and q coprime, no twiddles: p-point butterflies with root
    W_p^q, then q-point ones with root W_q^p. second(k1) is the q-point
    butterfly of output group k1."""
    n = p * q

    def run(A, x):
        stage = [rooted(first, A, [x[(q * j1 + p * j2) % n] for j1 in range(p)], q % p)
                 for j2 in range(q)]
        y = [None] * n
        for k1 in range(p):
            z = rooted(second(k1), A, [stage[j2][k1] for j2 in range(q)], p % q)
            for k2 in range(q):
                y[(q * k1 + p * k2) % n] = z[k2]
        return y
    return run


def cooley_tukey(p, q, first, second):
    """N = p·q with twiddles: p-point butterflies over x_(j2 + q·j1), result
    k1 of group j2 times W_N^(j2·k1), then q-point butterflies over j2."""
    n = p * q

    def run(A, x):
        stage = [first(A, [x[j2 + q * j1] for j1 in range(p)]) for j2 in range(q)]
        stage = [[A.twiddle(v, j2 * k1, n) for k1, v in enumerate(row)] for j2, row in enumerate(stage)]
        y = [None] * n
        for k1 in range(p):
            z = second(A, [stage[j2][k1] for j2 in range(q)])
            for k2 in range(q):
                y[k1 + p * k2] = z[k2]
        return y
    return run


def rooted(butterfly, A, a, u):
    """The butterfly with root W_p^u: the plain arithmetic, output k taken
    from output u·k mod p; the 13-point butterfly takes the root's own
    constants instead."""
    if hasattr(butterfly, "root"):
        return butterfly.root(u)(A, a)
    plain = butterfly(A, a)
    p = len(a)
    return [plain[(u * k) % p] for k in range(p)]


def same(butterfly):
    return lambda k1: butterfly


def pfa10(A, x):
    """2 × 5: the sums through the symmetric 5-point form, the differences
    through the combined one."""
    return prime_factor(2, 5, bf2, lambda k1: symmetric if k1 == 0 else combined5)(A, x)


BF = {2: bf2, 3: bf3, 4: bf4, 5: symmetric, 7: symmetric, 11: symmetric, 16: bf16}
BF[6] = prime_factor(3, 2, bf3, same(bf2))
BF[8] = cooley_tukey(2, 4, bf2, bf4)
BF[9] = cooley_tukey(3, 3, bf3, bf3)
BF[10] = pfa10
BF[12] = prime_factor(4, 3, bf4, same(bf3))
BF[14] = prime_factor(2, 7, bf2, same(symmetric))
BF[15] = prime_factor(3, 5, bf3, same(combined5))
# The 6-point stage of 42 runs its 2-point butterflies first.
SIX_PAIRS_FIRST = prime_factor(2, 3, bf2, same(bf3))

# ---- Signed values, mirror forms and conjugate pairs ----------------------------
# The designs of 36, 64 and 128 hold some values negated (a quarter turn
# (u, v) -> (v, -u), a rotation by 3 pi/4, the mirror of a class pair): a
# Signed value is a node read with a sign, which the next sum or difference
# takes up by trading add and sub, and which costs nothing unless it
# reaches a store. Constants are stored as magnitudes; their signs ride
# along the same way.

class Signed:
    __slots__ = ("node", "sign")

    def __init__(self, node, sign=1):
        self.node, self.sign = node, sign


class SignedOps:
    """Ops on Signed values: exact sign changes are free."""

    def __init__(self, g):
        self.g = g
        self.plain = Ops(g)

    def of(self, node):
        return Signed(node, 1)

    def value(self, v):
        """The node of v, negated only if it must be."""
        return v.node if v.sign > 0 else self.g.neg(v.node)

    def neg(self, a):
        return Signed(a.node, -a.sign)

    def add(self, a, b):
        if a.sign == b.sign:
            return Signed(self.g.add(a.node, b.node), a.sign)
        return Signed(self.g.sub(a.node, b.node), a.sign)

    def sub(self, a, b):
        return self.add(a, self.neg(b))

    def scale(self, a, c):
        if abs(c) == 1.0:
            return a if c > 0 else self.neg(a)
        return Signed(self.g.mul(a.node, self.plain.const(abs(c))), a.sign if c > 0 else -a.sign)

    def i_times(self, a):
        return Signed(self.g.unary("mul_by_i", a.node), a.sign)

    def i_sine(self, a, s):
        """i·s·a as a times (|s|, -|s|), then the lane exchange."""
        product = self.g.mul(a.node, self.plain.const(abs(s), -abs(s)))
        return Signed(self.g.unary("swap", product), a.sign if s > 0 else -a.sign)


class FormalOps:
    """Values u + j·v with a second imaginary unit j kept formally as the
    pair (u, v) of complex values: the butterflies' products by i become
    the exchange of the parts, their constants stay real."""

    def __init__(self, S):
        self.S = S

    def add(self, a, b):
        return (self.S.add(a[0], b[0]), self.S.add(a[1], b[1]))

    def sub(self, a, b):
        return (self.S.sub(a[0], b[0]), self.S.sub(a[1], b[1]))

    def scale(self, a, c):
        return (self.S.scale(a[0], c), self.S.scale(a[1], c))

    def i_times(self, a):
        return (self.S.neg(a[1]), a[0])

    def i_sine(self, a, s):
        return (self.S.neg(self.S.scale(a[1], s)), self.S.scale(a[0], s))


def pair_add(S, a, b):
    return (S.add(a[0], b[0]), S.add(a[1], b[1]))


def pair_sub(S, a, b):
    return (S.sub(a[0], b[0]), S.sub(a[1], b[1]))


def rotate(S, z, e, n):
    """The pair rotation R(2 pi e/n)(u, v) = (c·u + s·v, c·v − s·u): a
    quarter turn is free, an eighth turn two products, else four."""
    u, v = z
    e %= n
    if e == 0:
        return z
    if (4 * e) % n == 0:
        return [(v, S.neg(u)), (S.neg(u), S.neg(v)), (S.neg(v), u)][4 * e // n - 1]
    c, s = cos_sin(e, n)
    if (8 * e) % n == 0:
        hu, hv = S.scale(u, abs(c)), S.scale(v, abs(c))
        cu, cv = (hu, hv) if c > 0 else (S.neg(hu), S.neg(hv))
        su, sv = (hu, hv) if s > 0 else (S.neg(hu), S.neg(hv))
        return (S.add(cu, sv), S.sub(cv, su))
    return (S.add(S.scale(u, c), S.scale(v, s)), S.sub(S.scale(v, c), S.scale(u, s)))


def pair_dft4(S, y, turn):
    """Σ_m turn(m·q)·y_m, q = 0 … 3, by pair butterflies; turn(1) is the
    quarter turn of the pairs' coordinates."""
    a02p, a02m = pair_add(S, y[0], y[2]), pair_sub(S, y[0], y[2])
    a13p, a13m = pair_add(S, y[1], y[3]), pair_sub(S, y[1], y[3])
    r = turn(a13m)
    return [pair_add(S, a02p, a13p), pair_add(S, a02m, r), pair_sub(S, a02p, a13p),
            pair_sub(S, a02m, r)]


def mirror_dft8(S, z):
    """The 8-point pair transform Σ_m R(2 pi m q/8)·z_m of mirror forms,
    radix 2 in frequency: four pair butterflies, the differences rotated by
    R(2 pi m/8), two 4-point pair transforms."""
    sums = [pair_add(S, z[m], z[m + 4]) for m in range(4)]
    diffs = [rotate(S, pair_sub(S, z[m], z[m + 4]), m, 8) for m in range(4)]
    quarter = lambda w: rotate(S, w, 1, 4)  # noqa: E731
    even, odd = pair_dft4(S, sums, quarter), pair_dft4(S, diffs, quarter)
    return [even[q // 2] if q % 2 == 0 else odd[q // 2] for q in range(8)]


def mirror64(A, x):
    """64 points, inverse: Cooley-Tukey 8 × 8 in time on residue classes.
    Classes 0 and 4 through the 16-point butterfly; the class pairs r and
    8 − r in mirror form (x_j + x_(64−j), i·(x_j − x_(64−j))) through
    8-point pair transforms and pair rotations R(2 pi r q/64), each applying
    a twiddle and its conjugate at once; then the even and odd classes."""
    S = SignedOps(A.g)
    X = [S.of(v) for v in x]
    F = [S.of(v) for v in BF[16](A, x[0::4])]
    turned = {}
    for r in (1, 2, 3):
        z = [(S.add(X[j], X[64 - j]), S.i_times(S.sub(X[j], X[64 - j])))
             for j in range(r, 64, 8)]
        for q, pair in enumerate(mirror_dft8(S, z)):
            turned[r, q] = rotate(S, pair, r * q, 64)
    E, O = {}, {}
    for q in range(8):
        sigma2, delta2 = turned[2, q]
        E[q], E[q + 16] = S.add(F[q], sigma2), S.sub(F[q], sigma2)
        E[q + 8], E[q + 24] = S.add(F[q + 8], delta2), S.sub(F[q + 8], delta2)
        # Classes 1 and 7 with 5 and 3: a 2-point pair transform, then
        # R(2 pi k2/8).
        first, second = turned[1, q], (turned[3, q][0], S.neg(turned[3, q][1]))
        O[q], O[q + 16] = pair_add(S, first, second)
        O[q + 8], O[q + 24] = rotate(S, pair_sub(S, first, second), 1, 8)
    y = [S.add(E[k], O[k]) for k in range(32)] + [S.sub(E[k], O[k]) for k in range(32)]
    return [S.value(v) for v in y]


def mirror128(A, x):
    """128 points, inverse: one radix-2 step in time. The even points
    through the 64-point body unchanged; the odd ones as a 16 × 8 split of
    their own over the class pairs r, 16 − r (r = 1, 3, 5, 7) in mirror
    form, with pair rotations R(2 pi r q/128), then the odd part of the
    16-point transforms across the classes, R(2 pi k2/16) on its pairs."""
    S = SignedOps(A.g)
    X = [S.of(v) for v in x]
    even = [S.of(v) for v in mirror64(A, x[0::2])]
    mirror = {j: (S.add(X[j], X[128 - j]), S.i_times(S.sub(X[j], X[128 - j])))
              for j in range(1, 64, 2)}

    def pair(j):
        return mirror[j] if j < 64 else (mirror[128 - j][0], S.neg(mirror[128 - j][1]))
    turned = {}
    for r in (1, 3, 5, 7):
        for q, value in enumerate(mirror_dft8(S, [pair(j) for j in range(r, 128, 16)])):
            turned[r, q] = rotate(S, value, r * q, 128)
    odd = {}
    quarter = lambda w: rotate(S, w, 1, 4)  # noqa: E731
    for q in range(8):
        # Classes taken by their member that is 1 mod 4: (1, 15), (5, 11),
        # (9, 7) and (13, 3); a mirror read from the other class flips its
        # second part.
        flipped = [(turned[r, q][0], S.neg(turned[r, q][1])) for r in (7, 3)]
        z = [turned[1, q], turned[5, q]] + flipped
        for k2, value in enumerate(pair_dft4(S, z, quarter)):
            odd[q + 8 * k2], odd[q + 8 * k2 + 32] = rotate(S, value, k2, 16)
    y = [S.add(even[k], odd[k]) for k in range(64)] + [S.sub(even[k], odd[k]) for k in range(64)]
    return [S.value(v) for v in y]


def conjugate_pair36(A, x):
    """36 points, inverse: Cooley-Tukey 3 × 12 in the conjugate-pair form.
    Split 3-point butterflies on (x_g, x_(g+12), x_(g+24)); each pair of
    cosine and sine parts (Q_g, R_g) rotated once by 2 pi g/36, which
    carries both twiddles of g; the 12-point transform of the sums as
    prime-factor 3 × 4 on cosine and sine parts; and one 12-point transform
    over g of Q'_g + j·R'_g with a formal unit j, prime-factor 4 × 3, whose
    output A + j·B gives y_(1+3k) = A + i·B and y_(35−3k) = A − i·B."""
    S = SignedOps(A.g)
    X = [S.of(v) for v in x]
    half3 = float(mpmath.sqrt(3) / 2)

    def split3(a0, a1, a2):
        total = S.add(a1, a2)
        return S.add(a0, total), S.sub(a0, S.scale(total, 0.5)), S.scale(S.sub(a1, a2), half3)
    sums, pairs = [], []
    for g in range(12):
        p, q, r = split3(X[g], X[g + 12], X[g + 24])
        sums.append(p)
        # (Q', R') = (c·Q − s·R, s·Q + c·R): the pair rotation by −2 pi g/36.
        pairs.append(rotate(S, (q, r), -g, 36))
    y = [None] * 36
    # Outputs y_(3K): prime-factor 3 × 4 over the sums, 3-point first (root
    # W_3), the 4-point stage (root W_4^3) on the sums, cosine and sine
    # parts apart.
    groups = [split3(*[sums[(4 * j1 + 3 * j2) % 12] for j1 in range(3)]) for j2 in range(4)]
    for k2, v in enumerate(rooted(bf4, S, [grp[0] for grp in groups], 3)):
        y[3 * ((3 * k2) % 12)] = v

    def four(v):
        """(v0 + v2, v0 − v2, v1 + v3, v1 − v3)."""
        return S.add(v[0], v[2]), S.sub(v[0], v[2]), S.add(v[1], v[3]), S.sub(v[1], v[3])
    eC, cC, fC, dC = four([grp[1] for grp in groups])
    eR, cR, fR, dR = four([grp[2] for grp in groups])
    # With root W_4^3 the 4-point outputs 1 and 3 are c ∓ i·d; output k2
    # of the 3-point results C ± i·R.
    parts = {0: (S.add(eC, fC), S.add(eR, fR)), 2: (S.sub(eC, fC), S.sub(eR, fR)),
             1: (S.add(cC, dR), S.sub(cR, dC)), 3: (S.sub(cC, dR), S.add(cR, dC))}
    for k2, (real, imag) in parts.items():
        rotated = S.i_times(imag)
        y[3 * ((4 + 3 * k2) % 12)] = S.add(real, rotated)
        y[3 * ((8 - 3 * k2) % 12)] = S.sub(real, rotated)
    formal = prime_factor(4, 3, bf4, same(bf3))(FormalOps(S), pairs)
    for k, (real, imag) in enumerate(formal):
        rotated = S.i_times(imag)
        y[1 + 3 * k], y[35 - 3 * k] = S.add(real, rotated), S.sub(real, rotated)
    return [S.value(v) for v in y]


# ---- Forward designs -------------------------------------------------------------
# The forward direction has its own arrangements of 36, 64 and 128. Each is
# written here in the inverse direction, as the conjugate of the forward
# design, and conjugated node by node like every forward body: the forward
# body performs the designed operations on the forward values.

def fold8(S, w):
    """C_k = Σ_t cos(2 pi t k/8)·w_t and S_k = Σ_t sin(2 pi t k/8)·w_t,
    k = 0 … 7, folded radix 2 (t with t + 4, then t with t + 2): two
    products by √½. S_0 and S_4 are zero (None)."""
    h = math.sqrt(0.5)
    e = [S.add(w[t], w[t + 4]) for t in range(4)]
    o = [S.sub(w[t], w[t + 4]) for t in range(4)]
    ee0, ee1, eo0, eo1 = S.add(e[0], e[2]), S.add(e[1], e[3]), S.sub(e[0], e[2]), S.sub(e[1], e[3])
    ha, hb = S.scale(S.sub(o[1], o[3]), h), S.scale(S.add(o[1], o[3]), h)
    c1, c3 = S.add(o[0], ha), S.sub(o[0], ha)
    s1, s3 = S.add(o[2], hb), S.sub(hb, o[2])
    cosines = [S.add(ee0, ee1), c1, eo0, c3, S.sub(ee0, ee1), c3, eo0, c1]
    sines = [None, s1, eo1, s3, None, S.neg(s3), S.neg(eo1), S.neg(s1)]
    return cosines, sines


def conjugate_pairs8(S, u, v):
    """P_k = Σ cos·u + i·Σ sin·v and Q_k = Σ cos·v + i·Σ sin·u: the sum and
    the difference of the 8-point transforms of a coset and of its
    conjugate coset, neither formed alone."""
    cu, su = fold8(S, u)
    cv, sv = fold8(S, v)

    def join(c, s):
        return c if s is None else S.add(c, S.i_times(s))
    return [join(cu[k], sv[k]) for k in range(8)], [join(cv[k], su[k]) for k in range(8)]


def twiddle_pair(S, p, q, e, n):
    """(c·P + i·s·Q, c·Q + i·s·P) with c + i·s = W_n^e: the twiddle of a
    coset and the conjugate twiddle of its conjugate coset at once; an
    eighth turn scales the sums by √½."""
    e %= n
    if e == 0:
        return p, q
    c, s = cos_sin(e, n)
    if (4 * e) % n == 0:
        quarter = 4 * e // n
        if quarter == 2:
            return S.neg(p), S.neg(q)
        sign = 1 if quarter == 1 else -1
        iq, ip = S.i_times(q), S.i_times(p)
        return (iq, ip) if sign > 0 else (S.neg(iq), S.neg(ip))
    if (8 * e) % n == 0:
        def signed(v, t):
            return v if t > 0 else S.neg(v)
        iq, ip = S.i_times(q), S.i_times(p)
        return (S.scale(S.add(signed(p, c), signed(iq, s)), abs(c)),
                S.scale(S.add(signed(q, c), signed(ip, s)), abs(c)))
    return (S.add(S.scale(p, c), S.i_sine(q, s)), S.add(S.scale(q, c), S.i_sine(p, s)))


def pair_out(S, t, e, n):
    """The two outputs (T+, i·T−) of the pair t turned by W_n^e."""
    p, q = t
    e %= n
    if e == 0:
        return p, S.i_times(q)
    c, s = cos_sin(e, n)
    if (8 * e) % n == 0 and (4 * e) % n:
        def signed(v, t):
            return v if t > 0 else S.neg(v)
        iq = S.i_times(q)
        return (S.scale(S.add(signed(p, c), signed(iq, s)), abs(c)),
                S.scale(S.sub(signed(iq, c), signed(p, s)), abs(c)))
    return (S.add(S.scale(p, c), S.i_sine(q, s)), S.sub(S.i_sine(q, c), S.scale(p, s)))


def conjugate_pair_tree(A, x, m):
    """n = 8·m points (m = 8 or 16), the conjugate of the forward
    conjugate-pair radix-m scheme: the 16-point transform of the points
    x[(m/2)·t]; per coset pair a, −a the sums u_t and differences v_t of
    x[m·t + a] and x[−(m·t + a)], the sum and difference P, Q of the two
    8-point transforms, twiddled together; a radix-2 tree over a (for
    m = 16 the even a are the 64-point scheme on the even points)."""
    n = 8 * m
    S = SignedOps(A.g)
    X = [S.of(v) for v in x]
    if m == 8:
        even = [S.of(v) for v in BF[16](A, x[0::4])]
        odd_cosets = (1, 3)
    else:
        even = [S.of(v) for v in conjugate_pair_tree(A, x[0::2], 8)]
        odd_cosets = (1, 3, 5, 7)
    twiddled = {}
    for a in (2,) + odd_cosets if m == 8 else odd_cosets:
        u = [S.add(X[m * t + a], X[-(m * t + a) % n]) for t in range(8)]
        v = [S.sub(X[m * t + a], X[-(m * t + a) % n]) for t in range(8)]
        P, Q = conjugate_pairs8(S, u, v)
        for k in range(8):
            twiddled[a, k] = twiddle_pair(S, P[k], Q[k], a * k, n)
    E, O = {}, {}
    for k in range(8):
        if m == 8:
            plus, minus = twiddled[2, k]
            rotated = S.i_times(minus)
            E[k], E[k + 16] = S.add(even[k], plus), S.sub(even[k], plus)
            E[k + 8], E[k + 24] = S.add(even[k + 8], rotated), S.sub(even[k + 8], rotated)
            # Cosets 1 and 7 with 5 and 3 (the coset 5 is the conjugate of 3).
            first, second = twiddled[1, k], (twiddled[3, k][0], S.neg(twiddled[3, k][1]))
            ys = [pair_add(S, first, second), pair_sub(S, first, second)]
        else:
            flipped = [(twiddled[a, k][0], S.neg(twiddled[a, k][1])) for a in (7, 3)]
            z = [twiddled[1, k], twiddled[5, k]] + flipped
            ys = pair_dft4(S, z, lambda w: (S.i_times(w[1]), S.i_times(w[0])))
        for j, value in enumerate(ys):
            O[k + 8 * j], O[k + 8 * j + n // 4] = pair_out(S, value, j, 4 * len(ys))
    if m == 16:
        E = {k: even[k] for k in range(64)}
    half = n // 2
    y = [S.add(E[k], O[k]) for k in range(half)] + [S.sub(E[k], O[k]) for k in range(half)]
    return [S.value(v) for v in y]


# Size -> the recipe of its body, and the operation counts (additions,
# subtractions, multiplications) of the design it follows, printed beside
# the generated counts.
SIZES = {
    2: (BF[2], (1, 1, 0)),
    3: (BF[3], (4, 2, 2)),
    4: (BF[4], (4, 4, 1)),
    5: (BF[5], (9, 7, 8)),
    6: (BF[6], (9, 9, 4)),
    7: (BF[7], (15, 15, 18)),
    8: (BF[8], (14, 12, 7)),
    9: (BF[9], (25, 15, 20)),
    10: (BF[10], (22, 20, 14)),
    11: (BF[11], (36, 34, 50)),
    12: (BF[12], (28, 20, 11)),
    13: (thirteen(1), (45, 45, 39)),
    14: (BF[14], (39, 35, 36)),
    15: (BF[15], (39, 39, 28)),
    16: (BF[16], (36, 36, 12)),
    18: (prime_factor(2, 9, bf2, same(BF[9])), (59, 39, 40)),
    20: (prime_factor(4, 5, bf4, same(symmetric)), (56, 48, 32)),
    21: (prime_factor(3, 7, bf3, same(symmetric)), (69, 63, 68)),
    22: (prime_factor(2, 11, bf2, same(symmetric)), (85, 77, 100)),
    24: (prime_factor(3, 8, bf3, same(BF[8])), (74, 52, 37)),
    27: (cooley_tukey(9, 3, BF[9], bf3), (127, 63, 110)),
    28: (prime_factor(7, 4, symmetric, same(bf4)), (88, 88, 79)),
    30: (prime_factor(10, 3, pfa10, same(bf3)), (106, 80, 62)),
    33: (prime_factor(3, 11, bf3, same(symmetric)), (140, 136, 172)),
    35: (prime_factor(7, 5, symmetric, same(combined5)), (131, 131, 132)),
    39: (prime_factor(13, 3, thirteen(1), same(bf3)), (187, 161, 143)),
    40: (prime_factor(5, 8, combined5, same(BF[8])), (134, 124, 83)),
    42: (prime_factor(6, 7, SIX_PAIRS_FIRST, same(symmetric)), (159, 147, 136)),
    44: (prime_factor(4, 11, bf4, same(symmetric)), (192, 176, 211)),
    45: (prime_factor(5, 9, combined5, same(BF[9])), (182, 162, 154)),
    48: (prime_factor(16, 3, bf16, same(bf3)), (172, 140, 68)),
    49: (cooley_tukey(7, 7, symmetric, symmetric), (246, 210, 324)),
    56: (prime_factor(8, 7, BF[8], same(symmetric)), (218, 204, 193)),
    60: (prime_factor(12, 5, BF[12], same(combined5)), (216, 216, 127)),
    63: (prime_factor(9, 7, BF[9], same(symmetric)), (319, 231, 302)),
    25: (conjugate_pair25, (88, 88, 92)),
    26: (thirteen_by(2, bf2), (103, 103, 78)),
    52: (thirteen_by(4, bf4), (232, 232, 156)),
    32: (split_radix32, (95, 93, 49)),
    55: (pfa55, (263, 263, 316)),
    54: (cooley_tukey(3, 18, bf3, prime_factor(2, 9, bf2, same(BF[9]))), (247, 189, 224)),
    36: (conjugate_pair36, (118, 118, 88)),
    50: (prime_factor(25, 2, conjugate_pair25, same(bf2)), (201, 201, 184)),
    64: (mirror64, (231, 231, 122)),
    128: (mirror128, (547, 547, 330)),
}

# Sizes whose forward design is not the conjugate of the inverse one: the
# recipe (written in the inverse direction, conjugated) and the design's
# counts. 36 runs prime-factor 9 × 4 with whole 9-point transforms (the
# design's other choice moves sixteen of their products behind the 4-point
# sums, 88 in all); 64 and 128 the conjugate-pair radix-8 and radix-16
# schemes.
FORWARD = {
    36: (prime_factor(9, 4, BF[9], same(bf4)), (136, 96, 80)),
    64: (lambda A, x: conjugate_pair_tree(A, x, 8), (231, 231, 122)),
    128: (lambda A, x: conjugate_pair_tree(A, x, 16), (547, 547, 330)),
}


def design(n, direction):
    """The operation counts of the design a body follows."""
    return (FORWARD if direction == "fwd" and n in FORWARD else SIZES)[n][1]


# ---- The forward direction ----------------------------------------------------
# A forward body is its inverse recipe conjugated (or, for the sizes in
# FORWARD, the conjugate of its own design): built on conj(x), every
# value of the inverse graph is ±conj of a forward value, and each
# operation maps to one of the same count and rounding (a sum or difference
# of the same magnitudes, a product by the same real pair, the opposite
# rotation by i, the lane exchange flipping the sign carried along). The
# result is conj(inverse(conj x)) bit for bit, a forward DFT within the
# inverse body's rounding; a sign still carried at a store costs one
# negation.

def conjugated(source, g, inputs):
    """The outputs of source's recipe, conjugated into g on inputs: per
    source node a node of g and the sign s with g's value = s·conj(source
    value)."""
    mapped = {}
    for i in source.live():
        op, args, payload = source.nodes[i]
        if op == "load":
            mapped[i] = (inputs[payload[1] // 2], 1)
        elif op == "const":
            mapped[i] = (g.const(*payload), 0)
        elif op in ("add", "sub"):
            (a, sa), (b, sb) = mapped[args[0]], mapped[args[1]]
            same = (sa == sb) == (op == "add")
            mapped[i] = (g.add(a, b) if same else g.sub(a, b), sa)
        elif op == "neg":
            a, sa = mapped[args[0]]
            mapped[i] = (a, -sa)
        elif op == "mul":
            (a, sa), (b, sb) = mapped[args[0]], mapped[args[1]]
            # Products by a real pair only: (p, q) times conj v is conj of
            # (p, q) times v.
            assert (sa == 0) != (sb == 0), "batchleaf: a product of two variables"
            mapped[i] = (g.mul(a, b), sa or sb)
        elif op == "swap":
            a, sa = mapped[args[0]]
            mapped[i] = (g.unary("swap", a), -sa)
        elif op in ("mul_by_i", "mul_by_minus_i"):
            a, sa = mapped[args[0]]
            other = "mul_by_minus_i" if op == "mul_by_i" else "mul_by_i"
            mapped[i] = (g.unary(other, a), sa)
        else:
            raise ValueError("batchleaf: no conjugate of %s" % op)
    outputs = []
    for _, _, node in source.stores:
        value, sign = mapped[node]
        outputs.append(value if sign == 1 else g.neg(value))
    return outputs


# ---- Lane exchanges ---------------------------------------------------------------
# The forward conjugate-pair designs of 64 and 128 points rotate by ±i and
# exchange lanes inside their sums (P = C·u − i·S·v, T = c·P − i·s·Q): 91
# shuffles a 64-point body (40 exchanges, 51 rotations) where the inverse's
# mirror form, which rotates each coset difference once on entry, needs 31.
# An exchange and a sign are exact, and sums and real products commute
# with them lane by lane, so a node may hold its value exchanged and with
# the sign of one lane flipped: v = σ·swap^b(node). A sum needs its two
# operands held alike (up to a common sign, which picks add or sub); a
# product by a constant pair absorbs any sign into the pair, and an
# exchange too when the constant's lanes are exchanged; only loads and
# stores hold plain values. Choosing how each rounded node holds its value
# is a labelling with a cost per conversion an edge needs (shared by every
# consumer of a node that needs the same one); annealing from the plain
# labelling, then descent, finds one with as many shuffles as the inverse
# bodies (64 points 32 against 91, 128 points 63 against 235, the radix-64
# pass 94), at the price of a few sign masks. Every rounded operation keeps
# its operands' magnitudes and rounding, and the designs' products stay
# theirs, so the body computes the designed values bit for bit (checked on
# random data against the plain graph before the body is written).

# Conversions by (exchange, mixed sign): a shuffle; one lane's sign, a
# sign mask (as the designs change signs; a product by (1, −1) would be
# one they do not count); both, one rotation by ±i (shuffle and mask).
CONVERSION_COST = (0.0, 1.0, 0.5, 1.5)
EXACT_LANES = {"neg": (0, (-1, -1)), "swap": (1, (1, 1)), "mul_by_i": (1, (-1, 1)),
               "mul_by_minus_i": (1, (1, -1))}
PLAIN = (0, (1, 1))
# Bodies whose lanes are settled, by direction and size; the moves per
# movable node of the annealing.
SETTLED = {("fwd", 64): 600, ("fwd", 128): 600}
HOT, COLD = 1.0, 0.05


def lanes_after(a, b):
    """The lane map a after b; (b, s) maps x to y with y_L = s_L·x_(L xor b)."""
    (ba, sa), (bb, sb) = a, b
    return (ba ^ bb, (sa[0] * sb[ba], sa[1] * sb[1 ^ ba]))


def lanes_inverse(t):
    b, s = t
    return (b, (s[b], s[1 ^ b]))


def lanes_label(bits):
    """The lane map of a label: bit 0 the exchange, bit 1 the mixed sign."""
    return (bits & 1, (1, -1 if bits & 2 else 1))


def lanes_bits(t):
    b, s = t
    return b | (2 if s[0] != s[1] else 0)


def settle_labels(g, moves):
    """Labels of g's rounded nodes (bit 0 exchanged, bit 1 mixed sign) and
    the lane map each node reads its operands through."""
    root = {}
    rounded = []
    for i in g.live():
        op, args, _ = g.nodes[i]
        if op in EXACT_LANES:
            r, t = root[args[0]]
            root[i] = (r, lanes_after(EXACT_LANES[op], t))
        else:
            root[i] = (i, PLAIN)
            rounded.append(i)
    at = {node: k for k, node in enumerate(rounded)}
    const = {i for i in rounded if g.op(i) == "const"}
    fixed = set(const)
    # Edges as (source, lane bits on the edge, consumer, bits that count):
    # a product by a constant pair takes any sign, so only its exchange
    # bit counts; a store's consumer is a plain slot past the nodes.
    store = len(rounded)
    edges = []
    for i in rounded:
        op, args = g.op(i), g.args(i)
        if op == "load":
            fixed.add(i)
            continue
        if op == "mul" and any(root[a][0] in const for a in args):
            mask = 1
        elif op == "mul":
            fixed.add(i)
            mask = 3
        else:
            mask = 3
        edges += [(at[root[a][0]], lanes_bits(root[a][1]), at[i], mask) for a in args
                  if root[a][0] not in const]
    edges += [(at[root[node][0]], lanes_bits(root[node][1]), store, 3) for _, _, node in g.stores]
    label = [0] * (store + 1)
    touching = [[] for _ in range(store + 1)]
    for edge in edges:
        touching[edge[0]].append(edge)
        if edge[2] != edge[0]:
            touching[edge[2]].append(edge)
    use = [0] * (4 * store)
    weight = CONVERSION_COST

    def relabel(i, new):
        """Moves node i to label new; the change of cost."""
        delta = 0.0
        for r, t, c, mask in touching[i]:
            need = (t ^ label[r] ^ label[c]) & mask
            if need:
                k = 4 * r + need
                use[k] -= 1
                if not use[k]:
                    delta -= weight[need]
        label[i] = new
        for r, t, c, mask in touching[i]:
            need = (t ^ label[r] ^ label[c]) & mask
            if need:
                k = 4 * r + need
                if not use[k]:
                    delta += weight[need]
                use[k] += 1
        return delta

    for r, t, c, mask in edges:
        need = t & mask
        if need:
            use[4 * r + need] += 1
    movable = [at[i] for i in rounded if i not in fixed]
    rng = random.Random(len(movable))
    steps = moves * len(movable)
    hot, cold = HOT, COLD
    count, draw, bits = len(movable), rng.random, rng.getrandbits
    for step in range(steps):
        i = movable[int(draw() * count)]
        old, new = label[i], bits(2)
        if new == old:
            continue
        delta = relabel(i, new)
        if delta > 0 and draw() >= math.exp(-delta / (hot * (cold / hot) ** (step / steps))):
            relabel(i, old)
    improved = True
    while improved:
        improved = False
        for i in movable:
            old = label[i]
            best, gain = old, 0.0
            for new in range(4):
                if new != old:
                    delta = relabel(i, new)
                    if delta < gain - 1e-9:
                        best, gain = new, delta
                    relabel(i, old)
            if best != old:
                relabel(i, best)
                improved = True
    return {node: label[k] for k, node in enumerate(rounded)}, root


def negated_text(text):
    return text[1:] if text.startswith("-") else "-" + text


def settled(g, moves):
    """g with its nodes holding values as settle_labels chose; loads and
    stores plain, every rounded operation on the same magnitudes."""
    label, root = settle_labels(g, moves)
    h = Graph(2)
    held = {}   # rounded node -> (node of h, lane map from it to the value)

    def convert(a, target):
        """(node, sign) with target(node)·sign the value of a."""
        r, t = root[a]
        node, lanes = held[r]
        b, s = lanes_after(lanes_inverse(target), lanes_after(t, lanes))
        if s[0] == s[1]:
            return (h.unary("swap", node) if b else node), s[0]
        if b:
            return h.unary("mul_by_i" if s == (-1, 1) else "mul_by_minus_i", node), 1
        return h.unary("flip_real" if s == (-1, 1) else "flip_imag", node), 1

    def constant(a):
        r, t = root[a]
        values, texts = g.payload(r)
        b, s = t
        pairs = [(values[L ^ b], texts[L ^ b]) for L in (0, 1)]
        return [(v, x) if s[L] > 0 else (-v, negated_text(x)) for L, (v, x) in enumerate(pairs)]

    for i in sorted(label):
        op, args, payload = g.nodes[i]
        if op == "load":
            held[i] = (h.load(*payload), PLAIN)
        elif op == "const":
            held[i] = (h.const(*payload), PLAIN)
        elif op in ("add", "sub"):
            target = lanes_label(label[i])
            (x, sx), (y, sy) = convert(args[0], target), convert(args[1], target)
            same = (sx == sy) == (op == "add")
            held[i] = (h.add(x, y) if same else h.sub(x, y), lanes_after(target, (0, (sx, sx))))
        elif op == "mul" and not any(g.op(root[a][0]) == "const" for a in args):
            (x, sx), (y, sy) = convert(args[0], PLAIN), convert(args[1], PLAIN)
            held[i] = (h.mul(x, y), (0, (sx * sy, sx * sy)))
        else:
            k = next(a for a in args if g.op(root[a][0]) == "const")
            a = next(a for a in args if a != k) if args[0] != args[1] else args[0]
            target = lanes_label(label[i])
            r, t = root[a]
            node, lanes = held[r]
            u = lanes_after(t, lanes)
            pair = constant(k)
            b, s = target
            # Lane M of the held product is s_L·u_L·k_L times lane L xor b_u
            # of the operand's node, L = M xor b: the pair takes both signs,
            # and the operand is exchanged where b and b_u differ.
            lane = []
            for M in (0, 1):
                L = M ^ b
                value, text = pair[L]
                sign = s[L] * u[1][L]
                lane.append((value, text) if sign > 0 else (-value, negated_text(text)))
            operand = h.unary("swap", node) if u[0] != b else node
            product = h.mul(operand, h.const(tuple(v for v, _ in lane), tuple(x for _, x in lane)))
            held[i] = (product, target)
    for array, offset, node in g.stores:
        x, sign = convert(node, PLAIN)
        h.store(array, offset, x if sign > 0 else h.neg(x))
    return h


def settle_if_listed(g, n, direction):
    """g settled where SETTLED lists it, after checking on random data that
    the settled body stores the same bits."""
    moves = SETTLED.get((direction, n))
    if moves is None:
        return g
    h = settled(g, moves)
    from evaluate import run
    rng = random.Random(n)
    arrays = {"src": 2 * n, "tw": 4 * n}
    for _ in range(4):
        memory = {name: [rng.uniform(-1, 1) for _ in range(size)] for name, size in arrays.items()}
        memory["dst"] = [0.0] * (2 * n)
        results = []
        for graph_ in (g, h):
            state = {name: list(values) for name, values in memory.items()}
            run(graph_, state, {})
            results.append(struct.pack("<%dd" % (2 * n), *state["dst"]))
        if results[0] != results[1]:
            raise AssertionError("batchleaf: settled lanes change the %s %d body" % (direction, n))
    return h


def recipe(g, n, direction, inputs):
    """The body of size n on the given nodes of g, in the direction."""
    if direction == "inv":
        return SIZES[n][0](Ops(g), inputs)
    if n in FORWARD:
        source = Graph(2)
        xs = [source.load("src", 2 * k) for k in range(n)]
        for k, y in enumerate(FORWARD[n][0](Ops(source), xs)):
            source.store("dst", 2 * k, y)
    else:
        source = graph(n, "inv")
    return conjugated(source, g, inputs)


def graph(n, direction):
    g = Graph(2)
    xs = [g.load("src", 2 * k) for k in range(n)]
    ys = recipe(g, n, direction, xs)
    for k, y in enumerate(ys):
        g.store("dst", 2 * k, y)
    return settle_if_listed(g, n, direction)


# ---- Twiddle passes ------------------------------------------------------------
# A general node that splits n = r·m finishes with a pass of radix r over
# the rows of its sub-transforms: points 1 .. r − 1 of a row times the
# row's table entries, then the base body of size r. The radices are the
# general nodes' base lengths.
RADICES = BASE_CASE_SIZES
# The passes' compute forms: in place on the output of an out-of-place
# node, every row of one transform (20) or one row of a run (21); from the
# scratch copy of an in-place node into the data, the same two.
PASS_FORMS = ("twiddle20", "twiddle21", "copying20", "copying21")
# Doubles of one table entry: the vectors (c, c) and (−s, s); the forward
# tables hold the negated angles, so the product is the same in both
# directions.
ENTRY = 4


def twiddle_product(g, x, j, row_zero=False, direction="inv"):
    """x times entry j of the row as x·(c, c) + swap(x)·(−s, s): two
    rounded products and one sum, never fused. row_zero puts the entry of
    row 0 in place of the table: (1, 1) and (−0, 0), or (0, −0) forward,
    whose angle is −0."""
    if row_zero:
        zero = ((-0.0, 0.0), ("-0.0", "0.0")) if direction == "inv" else ((0.0, -0.0), ("0.0", "-0.0"))
        cosine, sine = g.const((1.0, 1.0), ("1.0", "1.0")), g.const(*zero)
    else:
        cosine, sine = g.load("tw", ENTRY * (j - 1)), g.load("tw", ENTRY * (j - 1) + 2)
    return g.add(g.mul(x, cosine), g.mul(g.unary("swap", x), sine))


def pass_graph(r, direction, row_zero=False):
    """One row of a pass: the products, then the base body of size r built
    by the same recipe on them, so that its nodes are the base codelet's
    operations on the twiddled points. With row_zero, the pass of row 0:
    an r-point DFT of the data alone, as the family contract's checker
    lays it out."""
    g = Graph(2)
    xs = [g.load("src", 2 * j) for j in range(r)]
    twiddled = [xs[0]] + [twiddle_product(g, xs[j], j, row_zero, direction) for j in range(1, r)]
    for k, y in enumerate(recipe(g, r, direction, twiddled)):
        g.store("dst", 2 * k, y)
    return settle_if_listed(g, r, direction)


def bits(values):
    return [struct.pack("<dd", v.real, v.imag) for v in values]


def verify_pass(g, r, direction):
    """Random points and random entries not of unit length through the
    interpreter: the bits of the products (computed here lane by lane)
    followed by the base body, and their DFT within the usual bound."""
    from evaluate import run
    rng = random.Random(7000 + r)
    xs = [complex(rng.uniform(-1, 1), rng.uniform(-1, 1)) for _ in range(r)]
    entries = [(rng.uniform(-1.5, 1.5), rng.uniform(-1.5, 1.5)) for _ in range(r - 1)]
    memory = contract.INTERLEAVED.place(xs, r)
    memory["tw"] = [v for c, s in entries for v in (c, c, -s, s)]
    run(g, memory, {})
    got = contract.INTERLEAVED.read(memory, r)
    products = [xs[0]] + [complex(x.real * c + x.imag * -s, x.imag * c + x.real * s)
                          for x, (c, s) in zip(xs[1:], entries)]
    base = contract.INTERLEAVED.place(products, r)
    run(graph(r, direction), base, {})
    if bits(got) != bits(contract.INTERLEAVED.read(base, r)):
        raise AssertionError("batchleaf pass r=%d: not the bits of the base body" % r)
    error = check.relative_error(got, contract.naive(products, 1 if direction == "inv" else -1))
    if not error <= check.TOLERANCE["64f"] * max(1, math.log2(r)):
        raise AssertionError("batchleaf pass r=%d: relative error %.3g" % (r, error))


# A second arrangement of the 13-point butterfly, a multiplicative-group
# form over the cosets of 3 mod 13 with the constants k1 … k17, cross-checks
# the body (the grid form, which the passes run): its constants must be the
# body's, the stored 3/4 included, and it must compute a 13-point
# transform. The two arrangements round differently; the body binds.
K13 = ("0.31378278210316923", "-0.5124953431658732", "-0.02319821121153658",
       "0.6004772719326652", "0.1741386011521359", "-0.5751407294740031",
       "0.15180597207438773", "0.5814344829416822", "0.5165207806234897",
       "0.30711137115908277", "0.3004626062886657", "0.5035370328637666",
       "0.13146782826261083", "0.26596624921483725", "0.4473201176025111",
       "-0.4330127018922193", "0.7499999999999999")


def group_form13(z):
    k = [None] + [float(t) for t in K13]
    h, half, twelfth = float(mpmath.sqrt(3) / 2), 0.5, 1.0 / 12
    S, T, U = {}, {}, {}
    for a in (1, 12, 8, 5):
        p, q = z[3 * a % 13], z[9 * a % 13]
        S[a], T[a], U[a] = z[a] + (p + q), z[a] - (p + q) * half, (p - q) * h
    B, E = S[1] + S[12], S[8] + S[5]
    y = [None] * 13
    y[0] = (B + E) + z[0]
    P1, P2, P3, P4 = T[1] - T[12], U[5] - U[8], U[12] - U[1], T[8] - T[5]
    H, V1, K, L = P1 + P2, P3 - P4, P1 - P2, P3 + P4
    J, M = k[1] * H + k[2] * V1, k[3] * K - k[4] * L
    N = k[5] * (S[1] - S[12]) + k[6] * (S[8] - S[5])
    O = 1j * ((J + M) + N)
    g = z[0] - twelfth * (B + E)
    P, Q = (T[1] + T[12]) + (T[8] + T[5]), (U[1] + U[12]) + (U[8] + U[5])
    R = k[7] * P + k[8] * Q
    e, G = (T[1] + T[12]) - (T[8] + T[5]), (U[8] + U[5]) - (U[1] + U[12])
    Se, W0 = k[9] * e + k[10] * G, k[11] * (B - E)
    A1 = (g + R) + (Se + W0)
    y[1], y[12] = O + A1, A1 - O
    H2, K2 = k[2] * H - k[1] * V1, k[4] * K + k[3] * L
    V = h * (J - M) + (-half) * (H2 + K2)
    W = k[6] * (S[1] - S[12]) - k[5] * (S[8] - S[5])
    D2 = 1j * (V - W)
    X, F, Y, e2 = g - half * R, k[12] * P - k[13] * Q, W0 - half * Se, k[14] * e - k[15] * G
    A2 = (X + F) - (Y - e2)
    y[2], y[11] = D2 + A2, A2 - D2
    Nb, Ch = N - half * (J + M), h * (K2 - H2)
    D3, A3 = 1j * (Nb + Ch), (X + F) + (Y - e2)
    y[3], y[10] = D3 + A3, A3 - D3
    D4, A4 = -1j * (Nb - Ch), (X - F) + (Y + e2)
    y[4], y[9] = D4 + A4, A4 - D4
    J2 = k[16] * (J - M) - k[17] * (H2 + K2)
    D5, A5 = -1j * ((half * V + W) + J2), (g + R) - (Se + W0)
    y[5], y[8] = D5 + A5, A5 - D5
    D6, A6 = 1j * (J2 - (half * V + W)), (X - F) - (Y + e2)
    y[6], y[7] = D6 + A6, A6 - D6
    return y


def cross_check13(g, direction):
    """The forward body, the conjugated inverse one, holds the same
    constants; its group form is the conjugated one of the conjugated
    points."""
    values = {abs(v) for i in g.live() if g.op(i) == "const" for v in g.payload(i)[0]}
    for text in K13:
        if abs(float(text)) not in values:
            raise AssertionError("batchleaf pass r=13: constant %s is not the body's" % text)
    rng = random.Random(13)
    xs = [complex(rng.uniform(-1, 1), rng.uniform(-1, 1)) for _ in range(13)]
    if direction == "inv":
        ys, sign = group_form13(xs), 1
    else:
        ys, sign = [y.conjugate() for y in group_form13([x.conjugate() for x in xs])], -1
    error = check.relative_error(ys, contract.naive(xs, sign))
    if not error <= check.TOLERANCE["64f"] * math.log2(13):
        raise AssertionError("batchleaf pass r=13: the group form is off by %.3g" % error)


def counts(g):
    c = {"add": 0, "sub": 0, "mul": 0, "neg": 0, "swap": 0, "rotation": 0, "flip": 0}
    for i in g.live():
        op = g.op(i)
        if op in ("add", "sub", "mul", "neg", "swap"):
            c[op] += 1
        elif op in ("mul_by_i", "mul_by_minus_i"):
            c["rotation"] += 1
        elif op in FLIPS:
            c["flip"] += 1
    return c


CALLS = {"add": "add", "sub": "sub", "mul": "mul", "neg": "neg", "swap": "swap_pairs",
         "mul_by_i": "mul_by_i", "mul_by_minus_i": "mul_by_minus_i"}
# The sign of one lane, by the contract's masks.
FLIPS = {"flip_real": "real_sign_mask", "flip_imag": "imag_sign_mask"}


# Bodies issued as the cut into independent pieces of at most this many
# operations (schedule.arranged), whatever the spill model prefers. The
# model picks the greedy order of the whole 64-point body (about 230 spill
# accesses against 300 for the pieces), but that order leaves the reorder
# window one long dependent chain: over 1,000 transforms the pieces of 32
# ran 0.88 to 0.95 of its time in both directions and every form, with
# some fifty more stack accesses a transform. The 128-point bodies gained
# nothing from any piece size (16 to 128) and keep the model's choice.
ISSUED_IN_PIECES = {64: 32}


def body(g, name, constants, pieces=None):
    """The graph as an inline template over an access policy, in the issue
    order of schedule.order (or, given `pieces`, the cut into pieces of at
    most that many operations). A load or constant comes right before its
    first use; every load precedes the first store, so the body may run in
    place; a store follows its value once all loads are done."""
    lines = ["template <class IO>",
             "[[gnu::always_inline]] inline void %s(const IO& io) {" % name]
    live = g.live()
    loads = [i for i in live if g.op(i) == "load"]
    # Bodies of up to 32 points name their points at compile time, so the
    # run-time-strided back ends can reach them through chained group
    # pointers (dft/batch/leaf_backends.h); longer ones pass the index.
    chained = len(g.stores) <= 32
    access = ("io.template load<%d>()", "  io.template store<%d>(t%d);") if chained else \
        ("io.load(%d)", "  io.store(%d, t%d);")
    stores = [(node, access[1] % (offset // 2, node)) for _, offset, node in g.stores]
    emitted = set()

    def emit(i):
        op, args, payload = g.nodes[i]
        if op == "load" and payload[0] == "tw":
            expr = "io.twiddle(%d)" % (payload[1] // 2)
        elif op == "load":
            expr = access[0] % (payload[1] // 2)
        elif op == "const":
            key = payload[1]
            if key not in constants:
                constants[key] = "%s_k%d" % (name, len(constants))
            expr = "simd::load_aligned<V>(%s)" % constants[key]
        elif op in CALLS:
            expr = "simd::%s(%s)" % (CALLS[op], ", ".join("t%d" % a for a in args))
        elif op in FLIPS:
            expr = "simd::flip_signs(t%d, simd::%s(t%d))" % (args[0], FLIPS[op], args[0])
        else:
            raise ValueError(op)
        lines.append("  const V t%d = %s;" % (i, expr))
        emitted.add(i)

    def flush():
        if not all(i in emitted for i in loads):
            return
        for entry in [e for e in stores if e[0] in emitted]:
            lines.append(entry[1])
            stores.remove(entry)

    for i in schedule.order(g) if pieces is None else schedule.arranged(g, pieces):
        for a in g.args(i):
            if g.op(a) in ("load", "const") and a not in emitted:
                emit(a)
        emit(i)
        flush()
    for i in loads:
        if i not in emitted:
            emit(i)
    flush()
    assert not stores
    if len(g.stores) in REENTRIES:
        lines = lines[:2] + reentered(lines[2:], REENTRIES[len(g.stores)])
    lines.append("}")
    return lines


# Taken jumps to the next instruction a body of this many points carries.
# Once a straight-line sequence misses the micro-op cache, the front end
# decodes it up to its next taken branch; a 128-point body (about 2,900
# instructions a transform) has none but the loop's, so one evicted line
# near its start costs the whole body.
REENTRIES = {128: 7}


def reentered(lines, jumps):
    """lines with `jumps` taken jumps (emit_cpp.with_reentries)."""
    return emit_cpp.with_reentries(lines, lambda line: line.startswith("  const V t"), jumps,
                                   '  asm volatile("jmp 1f\\n1:");')


LAMBDA = "[](const auto& io) __attribute__((always_inline)) { %s(io); }"

# The contiguous codelets of 48 points and more, whose every address is a
# constant offset, are compiled for size: GCC's size-tuned register
# allocation keeps about a quarter fewer register copies and spills in
# these long bodies (128 points: 3,650 instructions a transform down to
# 3,150), which ran 0.82 to 0.96 of the time at 48, 60, 64 and 128 points
# (over 1,000 transforms, in and out of place). Shorter bodies gained
# nothing or lost (2 points 1.3 times the time). The forms with run-time
# steps gain at 64 points only, and only with their accesses inlined
# (flatten; size-tuned alone, GCC calls the access policy once per point
# and they ran up to twice as long): the inverse's 1,542 instructions a
# transform down to 1,373, 0.85 to 0.90 of the time over 1,000 adjacent
# transforms; at 48 to 63 points they ran the same, at 128 one to two
# hundredths slower. Only the machine code differs: the operations, and
# so the bits, stay those of the other forms.
SIZE_TUNED = {"contiguous": (lambda n: n >= 48, '[[gnu::optimize("Os")]] '),
              "strided": (lambda n: n == 64, '[[gnu::optimize("Os"), gnu::flatten]] '),
              "gathering": (lambda n: n == 64, '[[gnu::optimize("Os"), gnu::flatten]] ')}


def tuning(form, n):
    if form not in SIZE_TUNED:
        return ""
    applies, attribute = SIZE_TUNED[form]
    return attribute if applies(n) else ""


def backend(form, name, n):
    """One leaf: the body through the form's addressing back end. The
    strided forms share one instance of the body; a base case out of place
    with unit output stride takes the gathering instance."""
    call = LAMBDA % name
    if form == "strided":
        return [tuning(form, n) + "void strided_%s(const Complex* src, int64_t src_step, "
                "int64_t src_dist, Complex* dst, int64_t dst_step, int64_t dst_dist, int64_t count) {" % name,
                "  run_strided<%d>(src, src_step, src_dist, dst, dst_step, dst_dist, count, %s);" % (n, call),
                "}"]
    if form == "gathering":
        return [tuning(form, n) + "void gathering_%s(const Complex* src, int64_t src_step, "
                "int64_t src_dist, Complex* dst, int64_t dst_dist, int64_t count) {" % name,
                "  run_gathering<%d>(src, src_step, src_dist, dst, dst_dist, count, %s);" % (n, call),
                "}"]
    if form == "contiguous":
        return [tuning(form, n) + "Status contiguous_%s(void* node, Complex* dst, const Complex* src, "
                "nxrgArena*, int64_t src_offset, int64_t count, int64_t dst_offset) {" % name,
                "  return run_contiguous(node, dst, src, src_offset, count, dst_offset, %s);" % call,
                "}"]
    if form == "in_place":
        return ["Status in_place_%s(void* node, Complex* data, nxrgArena*, int64_t offset, "
                "int64_t count) {" % name,
                "  return run_in_place(node, data, offset, count, &strided_%s);" % name, "}"]
    if form == "out_of_place":
        return ["Status out_of_place_%s(void* node, Complex* dst, const Complex* src, nxrgArena*, "
                "int64_t src_offset, int64_t count, int64_t dst_offset) {" % name,
                "  return run_out_of_place(node, dst, src, src_offset, count, dst_offset, &strided_%s, "
                "&gathering_%s);" % (name, name),
                "}"]
    return ["Status %s_%s(void* node, Complex* dst, const Complex* src, nxrgArena*, "
            "int64_t src_offset, int64_t count, int64_t dst_offset) {" % (form, name),
            "  return run_%s(node, dst, src, src_offset, count, dst_offset, &strided_%s);" % (form, name),
            "}"]


def verify(g, n, direction):
    """The graph on random data and on an impulse at every point through the
    reference interpreter, against a naive DFT."""
    check.check(g, contract.INTERLEAVED, n, direction, False, "64f", seed=n)
    sign = 1 if direction == "inv" else -1
    rng = random.Random(n)
    for j0 in range(n):
        xs = [0j] * n
        xs[j0] = complex(rng.uniform(0.5, 1), rng.uniform(0.5, 1))
        memory = contract.INTERLEAVED.place(xs, n)
        from evaluate import run
        run(g, memory, {})
        got = contract.INTERLEAVED.read(memory, n)
        error = check.relative_error(got, contract.naive(xs, sign))
        if not error <= check.TOLERANCE["64f"] * max(1, math.log2(n)):
            raise AssertionError("batchleaf n=%d impulse at %d: relative error %.3g" % (n, j0, error))


def members_of(n):
    return FORMS if n in BASE_CASE_SIZES else FORMS[:2]


PASS_CALLS = {
    "twiddle20": ("Status twiddle20_{n}(void* node, Complex* data, nxrgArena*, int64_t offset) {{",
                  "  return run_twiddle20(node, data, offset, &pass_rows_{n});"),
    "twiddle21": ("Status twiddle21_{n}(void* node, Complex* data, nxrgArena*, int64_t offset, "
                  "int64_t count, int64_t row) {{",
                  "  return run_twiddle21(node, data, offset, count, row, &pass_run_{n});"),
    "copying20": ("Status copying20_{n}(void* node, Complex* dst, const Complex* src, nxrgArena*, "
                  "int64_t src_offset, int64_t dst_offset) {{",
                  "  return run_copying20(node, dst, src, src_offset, dst_offset, &pass_rows_{n});"),
    "copying21": ("Status copying21_{n}(void* node, Complex* dst, const Complex* src, nxrgArena*, "
                  "int64_t src_offset, int64_t count, int64_t dst_offset, int64_t row) {{",
                  "  return run_copying21(node, dst, src, src_offset, count, dst_offset, row, "
                  "&pass_run_{n});"),
}


def pass_backends(name, r):
    """A pass through its two shared instances (every row of a transform;
    one row of a run) and the four compute forms over them."""
    call = LAMBDA % ("twiddled_" + name)
    lines = ["void pass_rows_%s(const Complex* src, int64_t src_step, int64_t src_row, Complex* dst, "
             "int64_t dst_step, int64_t dst_row, int64_t rows, const double* table) {" % name,
             "  run_pass_rows<%d>(src, src_step, src_row, dst, dst_step, dst_row, rows, table, %s);"
             % (r, call), "}",
             "void pass_run_%s(const Complex* src, int64_t src_step, int64_t src_dist, Complex* dst, "
             "int64_t dst_step, int64_t dst_dist, int64_t count, const double* table, int64_t row) {"
             % name,
             "  run_pass_run<%d>(src, src_step, src_dist, dst, dst_step, dst_dist, count, table, row, %s);"
             % (r, call), "}"]
    for form in PASS_FORMS:
        lines += [text.format(n=name) for text in PASS_CALLS[form]] + ["}"]
    return lines


def member(precision, kind, n, address):
    del address
    out, rows = [], []
    unit = _unit(precision, kind, n)
    first = FAMILY.units(precision)[unit][0] == (kind, n)
    last = FAMILY.units(precision)[unit][-1] == (kind, n)
    constants = {}
    lines = []
    for direction in DIRECTIONS:
        name = "%s_%d" % (direction, n)
        if kind == "tw":
            g = pass_graph(n, direction)
            verify_pass(g, n, direction)
            if n == 13:
                cross_check13(g, direction)
            lines += body(g, "twiddled_" + name, constants)
            lines += pass_backends(name, n)
            forms = PASS_FORMS
            # The base design's counts and the r − 1 products of two
            # multiplications and one addition.
            base = design(n, direction)
            designed = (base[0] + n - 1, base[1], base[2] + 2 * (n - 1))
        else:
            g = graph(n, direction)
            verify(g, n, direction)
            lines += body(g, name, constants, ISSUED_IN_PIECES.get(n))
            instances = ("strided", "gathering") if "out_of_place" in members_of(n) else ("strided",)
            for form in instances + members_of(n):
                lines += backend(form, name, n)
            forms = members_of(n)
            designed = design(n, direction)
        lines.append("")
        c = counts(g)
        # Sign flips occur only in settled bodies; the other rows keep their form.
        flips = [("flips", c["flip"])] if c["flip"] else []
        rows.append(emit_cpp.row([("kind", kind), ("size", n), ("direction", direction),
                                  ("forms", ",".join(forms)),
                                  ("adds", c["add"]), ("subs", c["sub"]), ("muls", c["mul"]),
                                  ("negs", c["neg"]), ("swaps", c["swap"]),
                                  ("rotations", c["rotation"])] + flips +
                                 [("design", "%d/%d/%d" % designed)]))
    if first:
        header = "twiddle_backends.h" if kind == "tw" else "leaf_backends.h"
        out += ['#include "dft/batch/%s"' % header, "",
                "namespace NXR_BUILD_NS::batch::leaves {", "",
                "using V = simd::f64x2;", ""]
    # The constant pairs of this member, named within it.
    out += ["alignas(16) static const double %s[2] = {%s};" % (name, ", ".join(texts))
            for texts, name in constants.items()]
    out += [""] + lines
    if last:
        out += ["}  // namespace NXR_BUILD_NS::batch::leaves", ""]
    return out, rows


def _unit(precision, kind, n):
    # Units of comparable compile time.
    if kind == "tw":
        for unit, last in (("passes_short", 12), ("passes_middle", 25), ("passes_long", 64)):
            if n <= last:
                return unit
    for unit, last in (("short", 12), ("middle", 25), ("long", 40), ("longer", 50), ("longest", 63),
                       ("widest", 128)):
        if n <= last:
            return unit


# The arguments of each compute form after the node.
FORM_ARGUMENTS = {
    "adjacent": "nxrgComplex64*, const nxrgComplex64*, nxrgArena*, int64_t, int64_t, int64_t",
    "in_place": "nxrgComplex64*, nxrgArena*, int64_t, int64_t",
    "twiddle20": "nxrgComplex64*, nxrgArena*, int64_t",
    "twiddle21": "nxrgComplex64*, nxrgArena*, int64_t, int64_t, int64_t",
    "copying20": "nxrgComplex64*, const nxrgComplex64*, nxrgArena*, int64_t, int64_t",
    "copying21": "nxrgComplex64*, const nxrgComplex64*, nxrgArena*, int64_t, int64_t, int64_t, "
                 "int64_t",
}
FORM_ARGUMENTS["contiguous"] = FORM_ARGUMENTS["out_of_place"] = FORM_ARGUMENTS["adjacent"]


def gather(precision, paths, command, header):
    """The leaves' and the passes' tables: per form, the compute of each
    generated size or radix, indexed by it (null where it has none)."""
    import tables
    rows = tables.read_rows(paths)
    out = emit_cpp.header(command)
    out += ['#include "dft/batch/leaf_backends.h"', "", "namespace NXR_BUILD_NS::batch::leaves {", ""]
    for r in rows:
        for form in r["forms"].split(","):
            out.append("Status %s_%s_%s(void*, %s);"
                       % (form, r["direction"], r["size"], FORM_ARGUMENTS[form]))
    for table, forms, kind, longest, direction in (
            ("LeafTable inverse_leaves", FORMS, "c", LONGEST, "inv"),
            ("PassTable inverse_passes", PASS_FORMS, "tw", max(RADICES), "inv"),
            ("LeafTable forward_leaves", FORMS, "c", LONGEST, "fwd"),
            ("PassTable forward_passes", PASS_FORMS, "tw", max(RADICES), "fwd")):
        out += ["", "constinit const %s = {" % table]
        for form in forms:
            entries = ["nullptr"] * (longest + 1)
            for r in rows:
                if r["kind"] == kind and r["direction"] == direction and form in r["forms"].split(","):
                    entries[int(r["size"])] = "&%s_%s_%s" % (form, direction, r["size"])
            out.append("    {%s}," % ", ".join(entries))
        out.append("};")
    out += ["", "}  // namespace NXR_BUILD_NS::batch::leaves"]
    return "\n".join(out) + "\n"


FAMILY = contract.Family(
    name="batchleaf",
    precisions=("64f",),
    members={"64f": tuple(("c", n) for n in sorted(SIZES)) + tuple(("tw", r) for r in RADICES)},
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
    tables=lambda precision: ("batchleaf_64f_tables.cpp",),
    folder="batch",
    scaled=False,
)
