"""The networks of the column-batch first-pass codelets (family colbatch),
one forward network per radix over one complex lane, as the codelets
round: fma marks one fused multiply-add, mul a rounded product, every other
step one rounded addition or subtraction; parentheses are the association.
The backward members store the same values mirrored (output k at
(N - k) mod N), so only the forward network is written.

Constants are the listed literals, as written. Products by +-i are exact
(a lane exchange and a sign); a negation rides into the next addition or
fused operation where it can.
"""
import math
from fractions import Fraction

from batch_networks import _Folding, single_text, to_float32


def _round_single(x):
    """x (a Fraction, nonzero) rounded to the nearest float, ties to even."""
    sign = -1 if x < 0 else 1
    x = abs(x)
    e = x.numerator.bit_length() - x.denominator.bit_length()
    if Fraction(2) ** e > x:
        e -= 1
    if Fraction(2) ** (e + 1) <= x:
        e += 1
    q = Fraction(2) ** (e - 23)
    m, r = divmod(x, q)
    if r * 2 > q or (r * 2 == q and m % 2):
        m += 1
    return sign * m * q


def single_constant(text):
    """The float of a double literal: the literal is the double nearest a
    constant, so the constant lies within half a double step of it; the
    float nearest the constant and the float nearest the literal are one
    number only if the whole interval rounds to one float. A constant near
    a float tie would stop the generator rather than take either."""
    exact = Fraction(text)
    if exact == 0:
        return 0.0, text
    d = float(text)
    half = Fraction(math.ulp(d)) / 2
    ends = {_round_single(Fraction(d) - half), _round_single(Fraction(d) + half), _round_single(exact)}
    if len(ends) != 1:
        raise AssertionError("single constant %s: the float nearest the constant and the float nearest"
                             " the double literal may differ" % text)
    value = float(ends.pop())
    assert value == to_float32(d)
    return value, single_text(text)


class Net(_Folding):
    """The operations of the networks over a graph of one complex lane.
    fused is false for the builds without fused multiply-add: there the
    radices whose constants differ take their cosine and sine forms."""

    def __init__(self, graph, fused=True, precision="64f"):
        self.g = graph
        self.fused = fused
        self.precision = precision

    def k(self, text):
        if self.precision == "32f":
            value, written = single_constant(text)
            return self.g.const((value,), (written,))
        return self.g.const((float(text),), (text,))

    def add(self, a, b):
        return self.g.add(a, b)

    def sub(self, a, b):
        return self.g.sub(a, b)

    def neg(self, a):
        return self.g.neg(a)

    def fma(self, x, c, w):
        """w + c*x, one rounding."""
        return self._fma(x, self.k(c), w)

    def fnma(self, x, c, w):
        """w - c*x, one rounding."""
        return self._fnma(x, self.k(c), w)

    def fms(self, x, c, w):
        """c*x - w, one rounding."""
        return self._fms(x, self.k(c), w)

    def mul(self, c, x):
        return self._mul(x, self.k(c))

    def lin(self, terms, start=None):
        """start + (c1 x1 +- c2 x2 +- ...), each product rounded, summed left
        to right; terms are (sign, constant, node)."""
        acc = None
        for sign, c, x in terms:
            p = self.mul(c, x)
            if acc is None:
                acc = p if sign > 0 else self.g.neg(p)
            else:
                acc = self.g.add(acc, p) if sign > 0 else self.g.sub(acc, p)
        return acc if start is None else self.g.add(start, acc)

    # Twiddles by an angle phi below pi/4 given as (tan, cos, sin): with
    # fused multiply-add the tangent form, the pair divided by cos phi (the
    # factor goes into the next butterfly, scaled()); without, the pair
    # turned by the cosine and sine themselves.
    def turn(self, A, B, t):
        """(A, B) turned by +phi: (A cos - B sin, A sin + B cos)."""
        tan, c, s = t
        if self.fused:
            return self.fnma(B, tan, A), self.fma(A, tan, B)
        return self.lin([(1, c, A), (-1, s, B)]), self.lin([(1, s, A), (1, c, B)])

    def turn_back(self, A, B, t):
        tan, c, s = t
        if self.fused:
            return self.fma(B, tan, A), self.fnma(A, tan, B)
        return self.lin([(1, c, A), (1, s, B)]), self.lin([(1, c, B), (-1, s, A)])

    def turn_co(self, A, B, t):
        """(A, B) turned by pi/2 - phi, divided by cos phi in the tangent form:
        (tan A - B, A + tan B)."""
        tan, c, s = t
        if self.fused:
            return self.fms(A, tan, B), self.fma(B, tan, A)
        return self.lin([(1, s, A), (-1, c, B)]), self.lin([(1, c, A), (1, s, B)])

    def scaled(self, x, f, w, sign=1):
        """w + sign f x for a factor f left over by a tangent twiddle (a
        plain sum or difference in the cosine and sine form); sign 0 gives
        f x - w."""
        if f is not None and (self.fused or not isinstance(f, tuple)):
            f = f[1] if isinstance(f, tuple) else f
            if sign > 0:
                return self.fma(x, f, w)
            return self.fnma(x, f, w) if sign < 0 else self.fms(x, f, w)
        if sign > 0:
            return self.add(w, x)
        return self.sub(w, x) if sign < 0 else self.sub(x, w)

    def _i(self, x):
        xi = self._inner(x)
        if xi is not None:
            return self.g.neg(self._i(xi))
        return self.g.unary("mul_by_i", x)

    def pi(self, r, t):
        """r + i*t."""
        return self.g.add(r, self._i(t))

    def mi(self, r, t):
        """r - i*t."""
        return self.g.sub(r, self._i(t))


H = "0.7071067811865476"


def radix6(n, x):
    a0, b0 = n.add(x[0], x[3]), n.sub(x[0], x[3])
    a1, b1 = n.add(x[2], x[5]), n.sub(x[2], x[5])
    a2, b2 = n.add(x[4], x[1]), n.sub(x[4], x[1])
    X = [None] * 6
    s = n.add(a1, a2)
    X[0] = n.add(a0, s)
    A = n.fnma(s, "0.5", a0)
    z = n.mul("0.8660254037844386", n.sub(a2, a1))
    X[2], X[4] = n.mi(A, z), n.pi(A, z)
    t = n.add(b1, b2)
    X[3] = n.add(b0, t)
    B = n.fnma(t, "0.5", b0)
    w = n.mul("0.8660254037844386", n.sub(b2, b1))
    X[1], X[5] = n.pi(B, w), n.mi(B, w)
    return X


K7 = ("0.9009688679024191", "0.6920214716300959", "0.35689586789220945")
L7 = ("0.9749279121818236", "0.8019377358048383", "0.5549581320873712")


def seven(n, z0, s, d):
    """The 7-point chains on the pair sums s1..s3 and the differences
    d_j = z_(7-j) - z_j; returns Z0 and (C_q, T_q) with Z_q = C_q + i T_q
    and Z_(7-q) = C_q - i T_q."""
    s1, s2, s3 = s
    d1, d2, d3 = d
    K1, K2, K3 = K7
    L1, L2, L3 = L7
    z = n.add(z0, n.add(s1, n.add(s2, s3)))
    if not n.fused:
        return z, seven_direct(n, z0, s, d)

    def c(a, b, e):
        return n.fnma(n.fnma(n.fnma(e, K3, a), K2, b), K1, z0)
    C = [c(s1, s3, s2), c(s3, s2, s1), c(s2, s1, s3)]
    T = [n.mul(L1, n.fma(n.fma(d3, L3, d1), L2, d2)),
         n.mul(L1, n.fnma(n.fma(d2, L3, d3), L2, d1)),
         n.mul(L1, n.fnma(n.fnma(d1, L3, d2), L2, d3))]
    return z, list(zip(C, T))


COS7 = (None, "0.6234898018587335", "0.2225209339563144", "0.9009688679024191")
SIN7 = (None, "0.7818314824680298", "0.9749279121818236", "0.4338837391175581")


def seven_direct(n, z0, s, d):
    """The 7-point cosine and sine sums as sums of rounded products with the
    cosines and sines of the multiples of 2 pi/7."""
    pairs = []
    for k in (1, 2, 3):
        cs, ts = [], []
        for j in (1, 2, 3):
            r = (j * k) % 7
            m = min(r, 7 - r)
            cs.append((1 if m == 1 else -1, COS7[m], s[j - 1]))
            ts.append((1 if r <= 3 else -1, SIN7[m], d[j - 1]))
        pairs.append((n.lin(cs, z0), n.lin(ts)))
    return pairs


def radix7(n, x):
    u = [n.add(x[1], x[6]), n.add(x[2], x[5]), n.add(x[3], x[4])]
    d = [n.sub(x[6], x[1]), n.sub(x[5], x[2]), n.sub(x[4], x[3])]
    X = [None] * 7
    X[0] = n.add(x[0], n.add(u[0], n.add(u[2], u[1])))
    _, pairs = seven(n, x[0], u, d)
    for q, (C, T) in enumerate(pairs, 1):
        X[q], X[7 - q] = n.pi(C, T), n.mi(C, T)
    return X


def radix8(n, x):
    a = [n.add(x[j], x[j + 4]) for j in range(4)]
    b0, b1, b2 = n.sub(x[0], x[4]), n.sub(x[1], x[5]), n.sub(x[2], x[6])
    c = n.sub(x[7], x[3])
    X = [None] * 8
    e, f = n.add(a[0], a[2]), n.add(a[1], a[3])
    X[0], X[4] = n.add(e, f), n.sub(e, f)
    g, h = n.sub(a[0], a[2]), n.sub(a[3], a[1])
    X[2], X[6] = n.pi(g, h), n.mi(g, h)
    u, m = n.add(b1, c), n.sub(c, b1)
    P, P2 = n.fma(u, H, b0), n.fnma(u, H, b0)
    Q, Q2 = n.fnma(m, H, b2), n.fma(m, H, b2)
    X[1], X[7] = n.mi(P, Q), n.pi(P, Q)
    X[3], X[5] = n.pi(P2, Q2), n.mi(P2, Q2)
    return X


Q5 = "0.25"
H5 = "0.5590169943749475"
G5 = "0.6180339887498949"
S5 = "0.9510565162951535"


def five(n, a):
    """The forward 5-point network: outputs Y0..Y4."""
    p, q = n.add(a[1], a[4]), n.add(a[2], a[3])
    T = n.add(p, q)
    Y = [None] * 5
    Y[0] = n.add(T, a[0])
    h = n.fnma(T, Q5, a[0])
    pq = n.sub(p, q)
    r1, r2 = n.fma(pq, H5, h), n.fnma(pq, H5, h)
    u, v = n.sub(a[1], a[4]), n.sub(a[2], a[3])
    if n.fused:
        w1 = n.mul(S5, n.fma(v, G5, u))
        w2 = n.mul(S5, n.fnma(u, G5, v))
    else:
        w1 = n.lin([(1, S5, u), (1, "0.5877852522924731", v)])
        w2 = n.lin([(1, S5, v), (-1, "0.5877852522924731", u)])
    Y[1], Y[4] = n.mi(r1, w1), n.pi(r1, w1)
    Y[2], Y[3] = n.pi(r2, w2), n.mi(r2, w2)
    return Y


def radix10(n, x):
    pairs = [(x[(2 * m) % 10], x[(2 * m + 5) % 10]) for m in range(5)]
    s = [n.add(a, b) for a, b in pairs]
    d = [n.sub(a, b) for a, b in pairs]
    X = [None] * 10
    for m, y in enumerate(five(n, s)):
        X[(6 * m) % 10] = y
    for m, y in enumerate(five(n, d)):
        X[(6 * m + 5) % 10] = y
    return X


C11 = ("0.3425847256816375", "0.6343562706824245", "0.7784344533346518", "0.8767688310025893",
       "0.9594929736144974")
S11 = ("0.5211085581132027", "0.7153703234534298", "0.8308300260037729", "0.9189859472289947",
       "0.9898214418809327")
S12_11 = "0.3727855977717922"
CHAINS11 = {
    1: ((5, 1, 4, 2, 3), (3, 2, 4, 1, 5), (1, 1, 1, 1, 1)),
    2: ((3, 5, 2, 1, 4), (4, 1, 2, 5, 3), (-1, 1, 1, -1, -1)),
    3: ((2, 4, 5, 3, 1), (1, 3, 5, 4, 2), (1, -1, 1, 1, -1)),
    4: ((4, 3, 1, 5, 2), (2, 5, 1, 3, 4), (-1, -1, 1, 1, 1)),
    5: ((1, 2, 3, 4, 5), (5, 4, 3, 2, 1), (1, -1, 1, -1, 1)),
}


COS11 = (None, "0.8412535328311812", "0.41541501300188644", "0.14231483827328514", "0.6548607339452851",
         "0.9594929736144974")
SIN11 = (None, "0.5406408174555976", "0.9096319953545183", "0.9898214418809327", "0.7557495743542583",
         "0.28173255684142967")


def radix11(n, x):
    P = {j: n.add(x[j], x[11 - j]) for j in range(1, 6)}
    D = {j: n.sub(x[11 - j], x[j]) for j in range(1, 6)}
    X = [None] * 11
    X[0] = n.add(x[0], n.add(P[1], n.add(P[2], n.add(P[3], n.add(P[4], P[5])))))
    c1, c2, c3, c4, c5 = C11
    s1, s2, s3, s4, s5 = S11
    if not n.fused:
        for k in range(1, 6):
            cs, ts = [], []
            for j in range(1, 6):
                r = (j * k) % 11
                m = min(r, 11 - r)
                cs.append((1 if m <= 2 else -1, COS11[m], P[j]))
                ts.append((1 if r <= 5 else -1, SIN11[m], D[j]))
            C, T = n.lin(cs, x[0]), n.lin(ts)
            X[k], X[11 - k] = n.pi(C, T), n.mi(C, T)
        return X
    for k, (qs, rs, signs) in CHAINS11.items():
        Q = [P[j] for j in qs]
        R = [D[j] if sign > 0 else n.neg(D[j]) for j, sign in zip(rs, signs)]
        C = n.fnma(n.fnma(n.fnma(n.fnma(n.fnma(Q[4], c1, Q[3]), c2, Q[2]), c3, Q[1]), c4, Q[0]), c5, x[0])
        if k == 4:
            inner = n.fma(R[4], S12_11, n.fma(R[3], s2, R[2]))
        else:
            inner = n.fma(n.fma(R[4], s1, R[3]), s2, R[2])
        T = n.mul(s5, n.fma(n.fma(inner, s3, R[1]), s4, R[0]))
        X[k], X[11 - k] = n.pi(C, T), n.mi(C, T)
    return X


R3 = "0.8660254037844386"


def radix12(n, x):
    groups = [(x[3 * m], x[(3 * m + 4) % 12], x[(3 * m + 8) % 12]) for m in range(4)]
    A, B, E = [], [], []
    for g0, g1, g2 in groups:
        s = n.add(g1, g2)
        A.append(n.add(s, g0))
        B.append(n.fnma(s, "0.5", g0))
        E.append(n.sub(g2, g1))
    X = [None] * 12
    a02, a13 = n.add(A[0], A[2]), n.add(A[1], A[3])
    X[0], X[6] = n.add(a02, a13), n.sub(a02, a13)
    d, e = n.sub(A[0], A[2]), n.sub(A[1], A[3])
    X[3], X[9] = n.pi(d, e), n.mi(d, e)
    b02, b13 = n.add(B[0], B[2]), n.add(B[1], B[3])
    e02, e13 = n.add(E[0], E[2]), n.add(E[1], E[3])
    a, b = n.add(b02, b13), n.mul(R3, n.add(e02, e13))
    X[4], X[8] = n.pi(a, b), n.mi(a, b)
    a, b = n.sub(b02, b13), n.mul(R3, n.sub(e13, e02))
    X[2], X[10] = n.pi(a, b), n.mi(a, b)
    bd0, bd1 = n.sub(B[0], B[2]), n.sub(B[1], B[3])
    ed0, ed1 = n.sub(E[0], E[2]), n.sub(E[1], E[3])
    a, b = n.fma(ed1, R3, bd0), n.fnma(ed0, R3, bd1)
    X[1], X[11] = n.mi(a, b), n.pi(a, b)
    a, b = n.fnma(ed1, R3, bd0), n.fma(ed0, R3, bd1)
    X[5], X[7] = n.mi(a, b), n.pi(a, b)
    return X


# The cosines and sines of the multiples of 2 pi/13 (magnitudes), for the
# builds without fused multiply-add.
COS13 = (None, "0.8854560256532099", "0.5680647467311558", "0.12053668025532305", "0.3546048870425356",
         "0.7485107481711011", "0.970941817426052")
SIN13 = (None, "0.46472317204376856", "0.8229838658936564", "0.992708874098054", "0.9350162426854148",
         "0.6631226582407952", "0.23931566428755777")


def radix13_direct(n, x):
    """The 13-point sums of the builds without fused multiply-add: the
    ratios of the group network lose their point once every product is
    rounded on its own, so each cosine and sine sum of the pair sums and
    differences is formed from products with the cosines and sines
    themselves, as radix 11 does."""
    P = {j: n.add(x[j], x[13 - j]) for j in range(1, 7)}
    D = {j: n.sub(x[13 - j], x[j]) for j in range(1, 7)}
    X = [None] * 13
    X[0] = n.add(x[0], n.add(P[1], n.add(P[2], n.add(P[3], n.add(P[4], n.add(P[5], P[6]))))))
    for k in range(1, 7):
        cs, ts = [], []
        for j in range(1, 7):
            r = (j * k) % 13
            m = min(r, 13 - r)
            cs.append((1 if m <= 3 else -1, COS13[m], P[j]))
            ts.append((1 if r <= 6 else -1, SIN13[m], D[j]))
        C, T = n.lin(cs, x[0]), n.lin(ts)
        X[k], X[13 - k] = n.pi(C, T), n.mi(C, T)
    return X


def radix13(n, x):
    if not n.fused:
        return radix13_direct(n, x)
    a = n.add(x[3], x[9])
    b = n.add(x[10], x[4])
    A1 = n.add(x[1], a)
    A2 = n.add(x[12], b)
    A = n.add(A2, A1)
    B1 = n.add(x[8], x[5])
    B2 = n.add(x[11], x[6])
    B3 = n.add(x[7], x[2])
    B23 = n.add(B2, B3)
    B = n.add(B1, B23)
    T = n.add(A, B)
    e1, e2 = n.sub(x[10], x[4]), n.sub(x[9], x[3])
    f1, f2 = n.sub(x[11], x[6]), n.sub(x[7], x[2])
    f12 = n.add(f1, f2)
    g = n.sub(x[8], x[5])
    h1 = n.fnma(a, "0.5", x[1])
    h2 = n.fms(b, "0.5", x[12])
    h3 = n.fnma(B23, "0.5", B1)
    h4 = n.fnma(f12, "0.5", g)
    y = [None] * 13
    y[0] = n.add(x[0], T)
    # Cosine network.
    D1 = n.sub(A, B)
    E = n.sub(e1, e2)
    F = n.sub(f1, f2)
    G = n.sub(E, F)
    Hh = n.sub(h1, h2)
    J = n.sub(Hh, h3)
    K = n.add(h3, Hh)
    L = n.add(F, E)
    c6 = "0.5035370328637666"
    c20 = "0.5165207806234897"
    p0 = n.fnma(T, "0.08333333333333333", x[0])
    p1 = n.fnma(G, "0.5149187780863158", J)
    p2 = n.fma(D1, "0.5817047785105157", p1)
    p3 = n.fma(K, "0.30147926004770986", L)
    p4 = n.fma(p3, c6, p0)
    P1, P5 = n.fma(p2, c20, p4), n.fnma(p2, c20, p4)
    p5 = n.fma(J, "0.6865583707817543", G)
    p6 = n.fnma(L, "0.2261094450357824", K)
    p7, p8 = n.fma(p5, "0.7693388175729806", p6), n.fnma(p5, "0.7693388175729806", p6)
    p9 = n.fnma(p1, "0.8595425350987749", D1)
    p10 = n.fnma(p3, "0.2517685164318833", p0)
    p11, p12 = n.fnma(p9, "0.3004626062886658", p10), n.fma(p9, "0.3004626062886658", p10)
    P2, P6 = n.fma(p7, c6, p11), n.fnma(p7, c6, p11)
    P3, P4 = n.fma(p8, c6, p12), n.fnma(p8, c6, p12)
    # Sine network.
    D2 = n.sub(A1, A2)
    M = n.add(g, f12)
    R = n.sub(B2, B3)
    S = n.add(h2, h1)
    U = n.add(e1, e2)
    q1 = n.fnma(D2, "0.3027756377319947", M)
    q2 = n.fma(M, "0.3027756377319947", D2)
    q3, q4 = n.fnma(R, R3, S), n.fma(R, R3, S)
    q5, q6 = n.fnma(U, R3, h4), n.fma(U, R3, h4)
    q7 = n.fma(q3, "0.6122646503767566", q5)
    q8 = n.fnma(q5, "0.6122646503767566", q3)
    q9 = n.fma(q4, "0.03863295464434817", q6)
    q10 = n.fnma(q6, "0.03863295464434817", q4)
    k13 = "0.853480001859824"
    q11, q12 = n.fnma(q7, k13, q9), n.fma(q7, k13, q9)
    q13, q14 = n.fnma(q8, k13, q10), n.fma(q8, k13, q10)
    Q1 = n.mul("0.6004772719326653", n.fma(q1, "0.9578059925946651", q11))
    Q5 = n.mul("0.6004772719326653", n.fma(q2, "0.9578059925946651", q13))
    q15 = n.fnma(q13, "0.5220263851612751", q2)
    q16 = n.fnma(q11, "0.5220263851612751", q1)
    k17, k18 = "0.9041762219908482", "0.5751407294740031"
    Q2, Q6 = n.mul(k18, n.fma(q12, k17, q15)), n.mul(k18, n.fnma(q12, k17, q15))
    Q3, Q4 = n.mul(k18, n.fnma(q14, k17, q16)), n.mul(k18, n.fma(q14, k17, q16))
    for k, P, Q, plus in ((1, P1, Q1, True), (2, P2, Q2, False), (3, P3, Q3, True),
                          (4, P4, Q4, False), (5, P5, Q5, False), (6, P6, Q6, False)):
        if plus:
            y[k], y[13 - k] = n.pi(P, Q), n.mi(P, Q)
        else:
            y[k], y[13 - k] = n.mi(P, Q), n.pi(P, Q)
    return y


def radix14(n, x):
    u, v = [], []
    for m in range(7):
        e, o = x[(2 * m) % 14], x[(2 * m + 7) % 14]
        u.append(n.add(e, o))
        v.append(n.sub(e, o))
    y = [None] * 14
    for z, offset in ((u, 0), (v, 7)):
        s = [n.add(z[1], z[6]), n.add(z[2], z[5]), n.add(z[3], z[4])]
        d = [n.sub(z[6], z[1]), n.sub(z[5], z[2]), n.sub(z[4], z[3])]
        Z = [None] * 7
        Z[0], pairs = seven(n, z[0], s, d)
        for q, (C, T) in enumerate(pairs, 1):
            Z[q], Z[7 - q] = n.pi(C, T), n.mi(C, T)
        for q in range(7):
            y[(8 * q + offset) % 14] = Z[q]
    return y


K15 = "0.823639103546332"
K15p = "0.9105929973100293"


# The builds without fused multiply-add: sin(pi/5) in place of the ratio,
# and the five-point constants times sqrt(3)/2 for the differences of the
# three-point stage.
S36 = "0.5877852522924731"
R3_Q5, R3_H5, R3_S36 = "0.21650635094610965", "0.4841229182759271", "0.5090369604551271"


def radix15_direct(n, et, de, y):
    """The outputs of the branches p = 1 and 2 from the five-point pieces of
    eta and of (sqrt(3)/2) delta, every product rounded on its own: the
    transforms of eta +- i (sqrt(3)/2) delta, without the ratio constants
    that only pay off fused."""
    def sums(w):
        a, b = n.add(w[1], w[4]), n.add(w[2], w[3])
        return a, b, n.add(a, b), n.sub(a, b), n.sub(w[1], w[4]), n.sub(w[2], w[3])
    a, b, s, dd, u, v = sums(et)
    Se = n.add(et[0], s)
    c = n.fnma(s, Q5, et[0])
    h = n.mul(H5, dd)
    Ce1, Ce2 = n.add(c, h), n.sub(c, h)
    Ge1, Ge2 = n.lin([(1, S5, u), (1, S36, v)]), n.lin([(1, S5, v), (-1, S36, u)])
    a, b, s, dd, u, v = sums(de)
    t = n.mul(R3, n.add(de[0], s))
    y[10], y[5] = n.pi(Se, t), n.mi(Se, t)
    Cd1 = n.lin([(1, R3, de[0]), (-1, R3_Q5, s), (1, R3_H5, dd)])
    Cd2 = n.lin([(1, R3, de[0]), (-1, R3_Q5, s), (-1, R3_H5, dd)])
    Hd1, Hd2 = n.lin([(1, K15, u), (1, R3_S36, v)]), n.lin([(1, K15, v), (-1, R3_S36, u)])
    W1p, W1m, W2p, W2m = n.add(Ce1, Hd1), n.sub(Ce1, Hd1), n.add(Ce2, Hd2), n.sub(Ce2, Hd2)
    V1p, V1m, V2p, V2m = n.add(Ge1, Cd1), n.sub(Ge1, Cd1), n.add(Ge2, Cd2), n.sub(Ge2, Cd2)
    y[1], y[14] = n.mi(W1p, V1m), n.pi(W1p, V1m)
    y[11], y[4] = n.mi(W1m, V1p), n.pi(W1m, V1p)
    y[7], y[8] = n.pi(W2m, V2p), n.mi(W2m, V2p)
    y[2], y[13] = n.pi(W2p, V2m), n.mi(W2p, V2m)
    return y


def radix15(n, x):
    sg, et, de = [], [], []
    for m in range(5):
        a0, a1, a2 = x[(3 * m) % 15], x[(3 * m + 5) % 15], x[(3 * m + 10) % 15]
        t = n.add(a1, a2)
        sg.append(n.add(a0, t))
        et.append(n.fnma(t, "0.5", a0))
        de.append(n.sub(a2, a1))
    y = [None] * 15
    Sa, Sb = n.add(sg[1], sg[4]), n.add(sg[2], sg[3])
    S = n.add(Sa, Sb)
    y[0] = n.add(sg[0], S)
    c = n.fnma(S, Q5, sg[0])
    dS = n.sub(Sa, Sb)
    Cs1, Cs2 = n.fma(dS, H5, c), n.fnma(dS, H5, c)
    u, v = n.sub(sg[1], sg[4]), n.sub(sg[2], sg[3])
    if n.fused:
        Ss1 = n.mul(S5, n.fma(v, G5, u))
        Ss2 = n.mul(S5, n.fnma(u, G5, v))
    else:
        Ss1 = n.lin([(1, S5, u), (1, S36, v)])
        Ss2 = n.lin([(1, S5, v), (-1, S36, u)])
    y[6], y[9] = n.mi(Cs1, Ss1), n.pi(Cs1, Ss1)
    y[3], y[12] = n.mi(Cs2, Ss2), n.pi(Cs2, Ss2)
    if not n.fused:
        return radix15_direct(n, et, de, y)

    def pieces(w):
        a, b = n.add(w[1], w[4]), n.add(w[2], w[3])
        s = n.add(a, b)
        total = n.add(w[0], s)
        c = n.fnma(s, Q5, w[0])
        dd = n.sub(a, b)
        u, v = n.sub(w[1], w[4]), n.sub(w[2], w[3])
        return total, n.fma(dd, H5, c), n.fnma(dd, H5, c), n.fma(v, G5, u), n.fnma(u, G5, v)
    Se, Ce1, Ce2, G1, G2 = pieces(et)
    Sd, Cd1, Cd2, H1, H2 = pieces(de)
    t = n.mul(R3, Sd)
    y[10], y[5] = n.pi(Se, t), n.mi(Se, t)
    W1p, W1m = n.fma(H1, K15, Ce1), n.fnma(H1, K15, Ce1)
    W2p, W2m = n.fma(H2, K15, Ce2), n.fnma(H2, K15, Ce2)
    V1p, V1m = n.mul(S5, n.fma(Cd1, K15p, G1)), n.mul(S5, n.fnma(Cd1, K15p, G1))
    V2p, V2m = n.mul(S5, n.fma(Cd2, K15p, G2)), n.mul(S5, n.fnma(Cd2, K15p, G2))
    y[1], y[14] = n.mi(W1p, V1m), n.pi(W1p, V1m)
    y[11], y[4] = n.mi(W1m, V1p), n.pi(W1m, V1p)
    y[7], y[8] = n.pi(W2m, V2p), n.mi(W2m, V2p)
    y[2], y[13] = n.pi(W2p, V2m), n.mi(W2p, V2m)
    return y


def radix16(n, x):
    c, C, t = H, "0.9238795325112867", "0.41421356237309503"
    a = [n.add(x[j], x[j + 8]) for j in range(8)]
    b = [n.sub(x[j], x[j + 8]) for j in range(8)]
    X = [None] * 16
    A = [n.add(a[j], a[j + 4]) for j in range(4)]
    B = [n.sub(a[j], a[j + 4]) for j in range(4)]
    e, f = n.add(A[0], A[2]), n.add(A[1], A[3])
    X[0], X[8] = n.add(e, f), n.sub(e, f)
    g, h = n.sub(A[0], A[2]), n.sub(A[1], A[3])
    X[4], X[12] = n.mi(g, h), n.pi(g, h)
    P, Q = n.sub(B[1], B[3]), n.add(B[1], B[3])
    G2, G6 = n.fma(P, c, B[0]), n.fnma(P, c, B[0])
    H2, H6 = n.fma(Q, c, B[2]), n.fnma(Q, c, B[2])
    X[2], X[14] = n.mi(G2, H2), n.pi(G2, H2)
    X[6], X[10] = n.pi(G6, H6), n.mi(G6, H6)
    m, p = n.sub(b[2], b[6]), n.add(b[2], b[6])
    E, E2 = n.fma(m, c, b[0]), n.fnma(m, c, b[0])
    F, F2 = n.fma(p, c, b[4]), n.fnma(p, c, b[4])
    tw = (t, C, "0.3826834323650898")
    U1, V1 = n.turn(b[1], b[5], tw)
    U3, V3 = n.turn_co(b[3], b[7], tw)
    R1, I1 = n.add(U1, U3), n.add(V1, V3)
    R3_, I3 = n.sub(V1, V3), n.sub(U3, U1)
    G1, G7 = n.scaled(R1, tw, E), n.scaled(R1, tw, E, -1)
    H1, H7 = n.scaled(I1, tw, F), n.scaled(I1, tw, F, -1)
    G3, G5 = n.scaled(R3_, tw, E2), n.scaled(R3_, tw, E2, -1)
    H3, H5 = n.scaled(I3, tw, F2), n.scaled(I3, tw, F2, -1)
    X[1], X[15] = n.mi(G1, H1), n.pi(G1, H1)
    X[7], X[9] = n.pi(G7, H7), n.mi(G7, H7)
    X[3], X[13] = n.pi(G3, H3), n.mi(G3, H3)
    X[5], X[11] = n.mi(G5, H5), n.pi(G5, H5)
    return X


# The magnitudes of the cosines and sines of the multiples of 20 degrees
# and of their products with sqrt(3)/2, and sqrt(3)/2 itself: the plain
# coefficients of the 9-point sums of the builds without fused
# multiply-add.
PLAIN9 = ("0.766044443118978 0.17364817766693036 0.9396926207859084 0.6427876096865394 0.984807753012208 "
          "0.3420201433256687 0.5566703992264194 0.8528685319524432 0.29619813272602386 0.6634139481689384 "
          "0.1503837331804353 0.8137976813493737 0.8660254037844386").split()


def plain9(value):
    """(sign, literal) of a coefficient of the 9-point sums."""
    found = [t for t in PLAIN9 if abs(float(t) - abs(value)) < 1e-12]
    assert len(found) == 1, value
    return (1 if value > 0 else -1), found[0]


def radix18_direct(n, X, sums, differences):
    """The outputs outside the multiples of 3 for the builds without fused
    multiply-add: X_m = C_m - i S_m with C_m and S_m sums of rounded products
    of the three groups' values (B, w) with their plain coefficients.
    A group (B, w, b, sign) is the three legs b, b + 6, b + 12 of the
    18-point index (the sums repeat with period 9, the differences change
    sign), B its partial three-point value and sign*w the difference of
    legs b + 12 and b + 6; at m (not a multiple of 3) the three legs give
    exp(-2 pi i b m/18) (B + i rho (sqrt(3)/2) sign w), rho = +1 for
    m = 1 mod 3 and -1 for m = 2 mod 3."""
    h = math.sqrt(3) / 2
    for m in (2, 4, 8, 1, 5, 7):
        groups = sums if m % 2 == 0 else differences
        rho = 1 if m % 3 == 1 else -1
        B0, w0, _, sign0 = groups[0]
        cs, ss = [], [plain9(-rho * sign0 * h) + (w0,)]
        for B, w, b, sign in groups[1:]:
            c, s = math.cos(2 * math.pi * b * m / 18), math.sin(2 * math.pi * b * m / 18)
            cs += [plain9(c) + (B,), plain9(rho * sign * h * s) + (w,)]
            ss += [plain9(s) + (B,), plain9(-rho * sign * h * c) + (w,)]
        C, S = n.lin(cs, B0), n.lin(ss)
        X[m], X[18 - m] = n.mi(C, S), n.pi(C, S)
    return X


def radix18(n, x):
    s = [n.add(x[j], x[j + 9]) for j in range(9)]
    d = [n.sub(x[j], x[j + 9]) for j in range(9)]
    u0, w0 = n.add(s[3], s[6]), n.sub(s[3], s[6])
    A0, B0 = n.add(s[0], u0), n.fnma(u0, "0.5", s[0])
    u1, w1 = n.add(s[1], s[7]), n.sub(s[7], s[1])
    A1, B1 = n.add(s[4], u1), n.fnma(u1, "0.5", s[4])
    u2, w2 = n.add(s[5], s[8]), n.sub(s[8], s[5])
    A2, B2 = n.add(s[2], u2), n.fnma(u2, "0.5", s[2])
    e0, z0 = n.sub(d[6], d[3]), n.neg(n.add(d[3], d[6]))
    Ap0, Bp0 = n.add(d[0], e0), n.fnma(e0, "0.5", d[0])
    e1, z1 = n.neg(n.add(d[1], d[7])), n.sub(d[1], d[7])
    Ap1, Bp1 = n.add(d[4], e1), n.fnma(e1, "0.5", d[4])
    e2, z2 = n.sub(d[8], d[5]), n.neg(n.add(d[5], d[8]))
    Ap2, Bp2 = n.add(d[2], e2), n.fnma(e2, "0.5", d[2])
    X = [None] * 18
    a12 = n.add(A1, A2)
    X[0] = n.add(A0, a12)
    M = n.fnma(a12, "0.5", A0)
    T = n.mul(R3, n.sub(A1, A2))
    X[6], X[12] = n.mi(M, T), n.pi(M, T)
    a12 = n.add(Ap1, Ap2)
    X[9] = n.add(Ap0, a12)
    M = n.fnma(a12, "0.5", Ap0)
    T = n.mul(R3, n.sub(Ap1, Ap2))
    X[3], X[15] = n.pi(M, T), n.mi(M, T)
    if not n.fused:
        return radix18_direct(n, X, ((B0, w0, 0, 1), (B1, w1, 4, 1), (B2, w2, 2, -1)),
                              ((Bp0, z0, 0, 1), (Bp1, z1, 4, 1), (Bp2, z2, 2, 1)))
    # Sums side.
    p1 = n.fma(w1, "0.31520746909590464", B1)
    p2 = n.fnma(w1, "0.1527036446661393", B1)
    p3 = n.fma(B1, "0.2036048595548524", w1)
    p4 = n.fnma(w2, "0.4396926207859084", B1)
    p5 = n.fnma(p4, "0.42027662546120614", w1)
    q1 = n.fma(B2, "0.9689087958742366", w2)
    q2 = n.fma(B2, "0.2036048595548524", w2)
    q3 = n.fnma(w2, "0.7266815969056775", B2)
    q4 = n.fnma(p5, "0.8263518223330697", B2)
    r1 = n.fma(q3, "0.8981975702225738", p3)
    r2 = n.fnma(q3, "0.8981975702225738", p3)
    r3 = n.fma(r1, "0.7422271989685592", q1)
    r4 = n.fma(q1, "0.6736481776669303", p2)
    r5 = n.fnma(r3, "0.6736481776669303", p2)
    r6 = n.fma(r4, "0.6666666666666666", r2)
    r7 = n.fma(q2, "0.9076037345479523", p1)
    r8 = n.fnma(q2, "0.9076037345479523", p1)
    r9 = n.fma(q4, "0.6050691563653016", r7)
    C2 = n.fnma(r8, "0.9396926207859084", B0)
    C4 = n.fma(r5, "0.8528685319524432", B0)
    C8 = n.fma(r1, "0.8528685319524432", B0)
    S2 = n.mul("0.984807753012208", n.fma(w0, "0.8793852415718167", q4))
    S4 = n.neg(n.mul(R3, n.fma(r6, "0.8528685319524432", w0)))
    S8 = n.mul(R3, n.fnma(r9, "0.9396926207859084", w0))
    # Differences side.
    g1 = n.fnma(Bp1, "0.42027662546120614", z1)
    g2 = n.fnma(z1, "0.1527036446661393", Bp1)
    g3 = n.fma(z1, "0.31520746909590464", Bp1)
    g4 = n.fma(Bp1, "0.2036048595548524", z1)
    h1 = n.fnma(Bp2, "0.9689087958742366", z2)
    h2 = n.fnma(Bp2, "0.2036048595548524", z2)
    h3 = n.fma(z2, "0.7266815969056775", Bp2)
    h4 = n.fma(z2, "0.1527036446661393", Bp2)
    n1 = n.fma(h2, "0.9076037345479523", g3)
    n2 = n.fnma(n1, "0.6666666666666666", g1)
    n3 = n.fma(n2, "0.8263518223330697", h4)
    n4 = n.fnma(g1, "0.8263518223330697", h4)
    n5 = n.fma(n4, "0.6666666666666666", h2)
    n6 = n.fnma(n5, "0.9076037345479523", g3)
    n7 = n.fnma(h3, "0.8981975702225738", g4)
    n8 = n.fma(h3, "0.8981975702225738", g4)
    n9 = n.fma(h1, "0.6736481776669303", g2)
    n10 = n.fnma(h1, "0.6736481776669303", g2)
    n11 = n.fma(n8, "0.5", n9)
    n12 = n.fnma(n10, "0.6666666666666666", n7)
    C1 = n.fma(n8, "0.8528685319524432", Bp0)
    C5 = n.fnma(n3, "0.8528685319524432", Bp0)
    C7 = n.fnma(n11, "0.8528685319524432", Bp0)
    S1 = n.mul("0.984807753012208", n.fnma(z0, "0.8793852415718167", n10))
    S5 = n.mul(R3, n.fma(n6, "0.9396926207859084", z0))
    S7 = n.neg(n.mul(R3, n.fnma(n12, "0.8528685319524432", z0)))
    for m, C, S in ((2, C2, S2), (4, C4, S4), (8, C8, S8), (1, C1, S1), (5, C5, S5), (7, C7, S7)):
        X[m], X[18 - m] = n.mi(C, S), n.pi(C, S)
    return X


def cosine_sine32(n, x):
    """The real-coefficient cosine and sine sums of 32 points: P[m] and Q[m]
    with X[m] = P[m] - i Q[m] for m = 0..16 (Q at 1..15)."""
    h = H
    t1 = ("0.198912367379658", "0.9807852804032304", "0.19509032201612828")
    t2 = ("0.41421356237309503", "0.9238795325112867", "0.3826834323650898")
    t3 = ("0.6681786379192989", "0.8314696123025452", "0.5555702330196022")
    A, B, W = {}, {}, {}
    for r in range(4):
        y = [x[r + 4 * m] for m in range(8)]
        e = [n.add(y[m], y[m + 4]) for m in range(4)]
        d = [n.sub(y[m], y[m + 4]) for m in range(4)]
        s02, s13 = n.add(e[0], e[2]), n.add(e[1], e[3])
        A[r, 0], A[r, 4] = n.add(s02, s13), n.sub(s02, s13)
        A[r, 2], B[r, 2] = n.sub(e[0], e[2]), n.sub(e[1], e[3])
        if r in (0, 1):
            p, q = n.sub(d[1], d[3]), n.add(d[1], d[3])
            A[r, 1], A[r, 3] = n.fma(p, h, d[0]), n.fnma(p, h, d[0])
            B[r, 1], B[r, 3] = n.fma(q, h, d[2]), n.fms(q, h, d[2])
        elif r == 3:
            p, q = n.sub(d[0], d[2]), n.add(d[0], d[2])
            W["1-"], W["1+"] = n.fms(p, h, d[3]), n.fma(q, h, d[1])
            W["3-"], W["3+"] = n.fms(q, h, d[1]), n.fma(p, h, d[3])
        else:
            q2, q1 = n.turn(d[0], d[2], t2)
            q3, q4 = n.turn_co(d[1], d[3], t2)
            W["R1"], W["S1"] = n.add(q2, q3), n.add(q1, q4)
            W["R3"], W["S3"] = n.sub(q1, q4), n.sub(q2, q3)
    P, Q = {}, {}
    E, F = n.add(A[0, 0], A[2, 0]), n.sub(A[0, 0], A[2, 0])
    G, Hh = n.add(A[1, 0], A[3, 0]), n.sub(A[1, 0], A[3, 0])
    P[0], P[16], P[8], Q[8] = n.add(E, G), n.sub(E, G), F, Hh
    a, b = n.sub(A[1, 4], A[3, 4]), n.add(A[1, 4], A[3, 4])
    P[4], P[12] = n.fma(a, h, A[0, 4]), n.fnma(a, h, A[0, 4])
    Q[4], Q[12] = n.fma(b, h, A[2, 4]), n.fms(b, h, A[2, 4])
    groups = (
        (2, (2, 10, 14, 6), (n.sub(A[2, 2], B[2, 2]), n.add(A[2, 2], B[2, 2])), h,
         n.turn(A[1, 2], B[1, 2], t2), n.turn_co(A[3, 2], B[3, 2], t2), t2),
        (1, (1, 9, 15, 7), (W["R1"], W["S1"]), t2,
         n.turn(A[1, 1], B[1, 1], t1), n.turn_back(W["1-"], W["1+"], t1), t1),
        (3, (3, 11, 13, 5), (W["R3"], W["S3"]), t2,
         n.turn(A[1, 3], B[1, 3], t3), n.turn_co(W["3-"], W["3+"], t3), t3),
    )
    for k, (N0, N1, N2, N3), (R, S), f, (C1, D1), (C3, D3), g in groups:
        P0, Q0 = A[0, k], B[0, k]
        Up, Um = n.scaled(R, f, P0), n.scaled(R, f, P0, -1)
        Vp, Vm = n.scaled(S, f, Q0), n.scaled(S, f, Q0, -1)
        sP, dP = n.add(C1, C3), n.sub(C1, C3)
        sQ, dQ = n.add(D1, D3), n.sub(D1, D3)
        P[N0], Q[N0] = n.scaled(sP, g, Up), n.scaled(sQ, g, Vp)
        P[N2], Q[N2] = n.scaled(sP, g, Up, -1), n.scaled(sQ, g, Vp, 0)
        P[N1], Q[N1] = n.scaled(dQ, g, Um, -1), n.scaled(dP, g, Vm)
        P[N3], Q[N3] = n.scaled(dQ, g, Um), n.scaled(dP, g, Vm, 0)
    return P, Q


def radix32(n, x):
    P, Q = cosine_sine32(n, x)
    X = [None] * 32
    X[0], X[16] = P[0], P[16]
    for m in range(1, 16):
        X[m], X[32 - m] = n.mi(P[m], Q[m]), n.pi(P[m], Q[m])
    return X


NETWORKS = {6: radix6, 7: radix7, 8: radix8, 10: radix10, 11: radix11, 12: radix12, 13: radix13,
            14: radix14, 15: radix15, 16: radix16, 18: radix18, 32: radix32}


# Radix 25: the multipliers of the network, as literals; the network names
# each by its value to nine digits.
LITERALS25 = (
    "0.059835404262124914 0.06615239596773305 0.1201463785706877 0.1328305692475827 0.2372949558771103 "
    "0.24214579028215777 0.24418980962795328 0.2623468509306079 0.26996961375957207 0.44741747973222756 "
    "0.4475332259826569 0.49478056577051543 0.5226168302057543 0.5228477443315097 0.5590169943749475 "
    "0.5591541692760879 0.5603195349738324 0.5705845187836217 0.578046249379945 0.603558818296015 "
    "0.6178823691144409 0.6180339887498949 0.6672782181402966 0.6694293284794766 0.6816931900615306 "
    "0.6831139464534792 0.6909830056250525 0.7347624487930504 0.7639320225002103 0.7720366808103639 "
    "0.7867823749652951 0.7926268382418195 0.8030035754386604 0.8093858244160083 0.829049696159253 "
    "0.8318647387064572 0.845997307939531 0.855719849902059 0.8605416643679447 0.8673812243965252 "
    "0.8698452003621389 0.8760916994735508 0.8763066800438636 0.8931015153661817 0.8948349594644551 "
    "0.8973761775235577 0.9045084971874737 0.9047304508399223 0.9066160521481962 0.9125758126709624 "
    "0.9165748013834516 0.9210789797423606 0.9232251448464026 0.9454227273885759 0.9491798235084412 "
    "0.9510565162951535 0.9529369196283066 0.9567238770384603 0.9589530967299986 0.9685831611286311 "
    "0.9820097050097464 0.9873887510656213 0.9921147013144779 0.9976753610795566 0.9980267284282716 "
    "0.999544308746293 0.25").split()


def literal25(short):
    """The literal whose value the nine-digit name rounds."""
    found = [t for t in LITERALS25 if abs(float(t) - float(short)) <= 1.2e-7 * float(short)]
    assert len(found) == 1, (short, found)
    return found[0]


# Twiddle merges of groups 1..4, columns 1..4: P = A + cp*B and
# Q = B + cq*A with signed nine-digit names.
TWIDDLES25 = {
    (1, 1): ("-0.244189814", "+0.269969612"), (1, 2): ("+0.522847772", "-0.578046262"),
    (1, 3): ("-0.893101513", "+0.98738873"), (1, 4): ("-0.603558838", "+0.66727823"),
    (2, 1): ("-0.522847772", "+0.578046262"), (2, 2): ("-0.603558838", "+0.66727823"),
    (2, 3): ("+0.0598354042", "-0.0661523938"), (2, 4): ("+0.44753322", "-0.49478057"),
    (3, 1): ("-0.893101513", "+0.98738873"), (3, 2): ("-0.0598354042", "+0.0661523938"),
    (3, 3): ("-0.786782384", "+0.869845212"), (3, 4): ("-0.120146379", "+0.132830575"),
    (4, 1): ("+0.603558838", "-0.66727823"), (4, 2): ("+0.44753322", "-0.49478057"),
    (4, 3): ("+0.120146379", "-0.132830575"), (4, 4): ("-0.786782384", "+0.869845212"),
}


# |cos| and sin of 2 pi j/25 for the twiddles of the builds without fused
# multiply-add.
COS25 = {1: "0.9685831611286311", 2: "0.8763066800438636", 3: "0.7289686274214116", 4: "0.5358267949789967",
         6: "0.06279051952931337", 8: "0.42577929156507266"}
SIN25 = {1: "0.2486898871648548", 2: "0.48175367410171527", 3: "0.6845471059286887", 4: "0.8443279255020151",
         6: "0.9980267284282716", 8: "0.9048270524660196"}


def radix25_direct(n, x):
    """The 5 x 5 decimation in time of the builds without fused
    multiply-add, every product rounded on its own: five-point butterflies
    with 1/4, sqrt(5)/4, sin(2 pi/5) and sin(pi/5); the twiddle w^(g k1) of
    each group as the plain rotation of the pair (C, V) of Y = C - i V; and
    the second pass as five-point sums over the twiddled pairs u_g - i v_g.
    Columns 1 and 2 give every output but 0, 5, 10, 15 and 20, their
    partners 25 - k coming from the same pair (P, Q) as P + i Q."""
    def five(a):
        t1, t2 = n.add(a[1], a[4]), n.add(a[2], a[3])
        t3, t4 = n.sub(a[1], a[4]), n.sub(a[2], a[3])
        s, d = n.add(t1, t2), n.sub(t1, t2)
        p, hd = n.fnma(s, Q5, a[0]), n.mul(H5, d)
        return (n.add(a[0], s), n.add(p, hd), n.sub(p, hd),
                n.lin([(1, S5, t3), (1, S36, t4)]), n.lin([(1, S5, t4), (-1, S36, t3)]))
    Y = [five([x[g + 5 * m] for m in range(5)]) for g in range(5)]
    X = [None] * 25
    c0, c1, c2, s1, s2 = five([Y[g][0] for g in range(5)])
    X[0] = c0
    X[5], X[20] = n.mi(c1, s1), n.pi(c1, s1)
    X[10], X[15] = n.pi(c2, s2), n.mi(c2, s2)
    for k1 in (1, 2):
        # Y(g, 1) = c1 - i s1 and Y(g, 2) = c2 + i s2: V = sign * S.
        sign = 1 if k1 == 1 else -1
        u, v = [], []
        for g in range(5):
            C, S = (Y[g][1], Y[g][3]) if k1 == 1 else (Y[g][2], Y[g][4])
            j = g * k1
            if j == 0:
                u.append(C)
                v.append(S if sign > 0 else n.neg(S))
                continue
            cs = 1 if 4 * j < 25 else -1
            u.append(n.lin([(cs, COS25[j], C), (-sign, SIN25[j], S)]))
            v.append(n.lin([(1, SIN25[j], C), (sign * cs, COS25[j], S)]))
        sums = []
        for w in (u, v):
            a1, a2 = n.add(w[1], w[4]), n.add(w[2], w[3])
            d1, d2 = n.sub(w[1], w[4]), n.sub(w[2], w[3])
            total = n.add(a1, a2)
            base, half = n.fnma(total, Q5, w[0]), n.mul(H5, n.sub(a1, a2))
            sums.append((n.add(w[0], total), n.add(base, half), n.sub(base, half),
                         n.lin([(1, S5, d1), (1, S36, d2)]), n.lin([(1, S36, d1), (-1, S5, d2)])))
        (P0, Pc1, Pc2, _, _), (Q0, Qc1, Qc2, _, _) = sums
        Tu1, Tu2, Tv1, Tv2 = sums[0][3], sums[0][4], sums[1][3], sums[1][4]
        P = {0: P0, 1: n.sub(Pc1, Tv1), 4: n.add(Pc1, Tv1), 2: n.sub(Pc2, Tv2), 3: n.add(Pc2, Tv2)}
        Q = {0: Q0, 1: n.add(Qc1, Tu1), 4: n.sub(Qc1, Tu1), 2: n.add(Qc2, Tu2), 3: n.sub(Qc2, Tu2)}
        for k2 in range(5):
            k = k1 + 5 * k2
            X[k], X[25 - k] = n.mi(P[k2], Q[k2]), n.pi(P[k2], Q[k2])
    return X


def radix25(n, x):
    if not n.fused:
        return radix25_direct(n, x)

    def pm(a, c, b):
        """a + c*b with c a signed nine-digit name."""
        lit = literal25(c[1:])
        return n.fma(b, lit, a) if c[0] == "+" else n.fnma(b, lit, a)

    def mul(c, b):
        return n.mul(literal25(c), b)

    def butterfly(y):
        A1, B1 = n.add(y[1], y[4]), n.sub(y[1], y[4])
        A2, B2 = n.add(y[2], y[3]), n.sub(y[2], y[3])
        S, T = n.add(A1, A2), n.sub(A1, A2)
        Y0 = n.add(y[0], S)
        w = n.fnma(S, Q5, y[0])
        p, q = n.fma(T, H5, w), n.fnma(T, H5, w)
        r, s = n.fma(B2, G5, B1), n.fnma(B1, G5, B2)
        return Y0, p, q, r, s
    Y0, p, q, r, s = {}, {}, {}, {}, {}
    for g in range(5):
        Y0[g], p[g], q[g], r[g], s[g] = butterfly([x[g + 5 * m] for m in range(5)])
    X = [None] * 25
    c0, c1, c2, c3, c4 = butterfly([Y0[g] for g in range(5)])
    X[0] = c0
    r1, s1 = n.mul(S5, c3), n.mul(S5, c4)
    X[5], X[20] = n.mi(c1, r1), n.pi(c1, r1)
    X[10], X[15] = n.pi(c2, s1), n.mi(c2, s1)
    P, Q = {}, {}
    for (g, k), (cp, cq) in TWIDDLES25.items():
        A, B = (p[g], r[g]) if k in (1, 4) else (q[g], s[g])
        P[g, k], Q[g, k] = pm(A, cp, B), pm(B, cq, A)
    U, V = {}, {}
    # Column 1.
    E1, E2 = pm(P[1, 1], "-0.829049706", Q[4, 1]), pm(P[1, 1], "+0.829049706", Q[4, 1])
    E3, E4 = pm(P[2, 1], "+0.831864715", P[3, 1]), pm(P[2, 1], "-0.831864715", P[3, 1])
    F1, F2 = pm(Q[1, 1], "+0.916574776", P[4, 1]), pm(Q[1, 1], "-0.916574776", P[4, 1])
    F3, F4 = pm(Q[2, 1], "+0.831864715", Q[3, 1]), pm(Q[2, 1], "-0.831864715", Q[3, 1])
    G1, G2 = pm(E1, "+0.904730439", E3), pm(E1, "-0.904730439", E3)
    H1, H2 = pm(F1, "+0.904730439", F3), pm(F1, "-0.904730439", F3)
    U[1] = pm(p[0], "+0.968583167", G1)
    V[1] = mul("0.95105654", pm(r[0], "+0.968583167", H1))
    Mu, Mv = pm(p[0], "-0.242145792", G1), pm(r[0], "-0.242145792", H1)
    U[6] = pm(Mu, "-0.876091719", pm(F2, "-0.618034005", pm(G2, "-0.904730439", F4)))
    V[6] = mul("0.95105654", pm(Mv, "+0.968583167", pm(pm(E2, "+0.559154153", E4), "+0.559017003", H2)))
    U[11] = pm(Mu, "+0.792626858", pm(F4, "-0.683113933", n.add(F2, G2)))
    V[11] = mul("0.95105654", pm(Mv, "-0.876306653", pm(pm(E4, "-0.683113933", E2), "+0.617882371", H2)))
    # Column 4.
    E1, E2 = pm(P[1, 4], "-0.912575841", P[4, 4]), pm(P[1, 4], "+0.912575841", P[4, 4])
    F1, F2 = pm(Q[1, 4], "+0.912575841", Q[4, 4]), pm(Q[1, 4], "-0.912575841", Q[4, 4])
    E3, E4 = pm(P[3, 4], "+0.867381215", Q[2, 4]), pm(P[3, 4], "-0.867381215", Q[2, 4])
    F3, F4 = pm(Q[3, 4], "+0.958953083", P[2, 4]), pm(Q[3, 4], "-0.958953083", P[2, 4])
    G1, H1 = pm(E3, "+0.447417468", E1), pm(F4, "+0.447417468", F2)
    U[4] = pm(p[0], "-0.992114723", pm(E4, "-0.809385836", F2))
    V[4] = mul("0.95105654", pm(r[0], "-0.992114723", pm(F3, "+0.894834936", E1)))
    U[9] = pm(p[0], "-0.80300355", pm(E2, "-0.999544322", pm(E4, "+0.690982997", H1)))
    V[9] = mul("0.95105654", pm(r[0], "-0.80300355", pm(F1, "-0.999544322", pm(F3, "-0.763932049", G1))))
    # Column 2.
    E1, E2 = pm(P[3, 2], "+0.845997334", P[2, 2]), pm(P[3, 2], "-0.845997334", P[2, 2])
    E3, E4 = pm(P[4, 2], "+0.92107898", Q[1, 2]), pm(P[4, 2], "-0.92107898", Q[1, 2])
    F1, F2 = pm(Q[3, 2], "+0.845997334", Q[2, 2]), pm(Q[3, 2], "-0.845997334", Q[2, 2])
    F3, F4 = pm(P[1, 2], "+0.982009709", Q[4, 2]), pm(P[1, 2], "-0.982009709", Q[4, 2])
    G1, G2 = pm(E1, "+0.906616032", E4), pm(E1, "-0.906616032", E4)
    H1, H2 = pm(F1, "+0.923225164", F3), pm(F1, "-0.923225164", F3)
    U[2] = pm(q[0], "+0.949179828", H1)
    V[2] = mul("0.998026729", pm(G1, "-0.952936947", s[0]))
    Mu, Mv = pm(q[0], "-0.237294957", H1), pm(s[0], "+0.262346864", G1)
    U[7] = pm(Mu, "+0.860541642", pm(E3, "+0.681693196", pm(E2, "-0.904508471", H2)))
    V[7] = mul("0.95105654", pm(Mv, "-0.876306653", pm(pm(F4, "-0.669429302", F2), "-0.669429302", G2)))
    U[12] = pm(Mu, "-0.949179828", pm(E2, "-0.560319543", pm(E3, "+0.997675359", H2)))
    V[12] = mul("0.95105654", pm(Mv, "-0.949179828", pm(pm(F2, "+0.570584536", F4), "+0.618034005", G2)))
    # Column 3.
    E1, E2 = pm(P[4, 3], "-0.73476243", P[1, 3]), pm(P[4, 3], "+0.73476243", P[1, 3])
    F1, F2 = pm(Q[4, 3], "+0.73476243", Q[1, 3]), pm(Q[4, 3], "-0.73476243", Q[1, 3])
    E3, E4 = pm(P[2, 3], "-0.772036672", P[3, 3]), pm(P[2, 3], "+0.772036672", P[3, 3])
    F3, F4 = pm(Q[2, 3], "+0.772036672", Q[3, 3]), pm(Q[2, 3], "-0.772036672", Q[3, 3])
    U[3] = pm(q[0], "-0.992114723", pm(E1, "+0.956723869", F3))
    V[3] = mul("0.998026729", pm(pm(E4, "-0.945422709", F2), "+0.952936947", s[0]))
    U[8] = pm(q[0], "-0.89737618", pm(F1, "-0.855719864", pm(F3, "-0.763932049", pm(E3, "+0.522616804", E1))))
    V[8] = mul("0.95105654", pm(s[0], "+0.992114723",
                                pm(E2, "-0.855719864", pm(E4, "+0.690982997", pm(F4, "+0.522616804", F2)))))
    for m in (1, 2, 3, 6, 8, 11):
        X[m], X[25 - m] = n.mi(U[m], V[m]), n.pi(U[m], V[m])
    for m in (4, 7, 9, 12):
        X[m], X[25 - m] = n.pi(U[m], V[m]), n.mi(U[m], V[m])
    return X


NETWORKS[25] = radix25


# Radix 64: tan(k pi/32), cos(k pi/32) and sin(k pi/32), k = 1..7.
SIN64 = (None, "0.0980171403295606", "0.19509032201612828", "0.2902846772544624", "0.3826834323650898",
         "0.47139673682599764", "0.5555702330196022", "0.6343932841636455")
TAU64 = (None, "0.09849140335716425", "0.198912367379658", "0.3033466836073424", "0.41421356237309503",
         "0.5345111359507917", "0.6681786379192989", "0.8206787908286604")
GAMMA64 = (None, "0.9951847266721969", "0.9807852804032304", "0.9569403357322088", "0.9238795325112867",
           "0.881921264348355", "0.8314696123025452", "0.773010453362737")


def radix64(n, x):
    """Decimation in time 64 = 4 x 16, each 16 = 2 x 8, on cosine and sine
    sums: a pair (A, B) stands for A - i B with real-coefficient A and B.
    Twiddles are tangent rotations whose cosine is left over and taken out
    by the scaled butterfly that next combines the pair; odd multiples of
    pi/4 are built into the classes' first steps."""
    h = H
    tau = [None] + [(TAU64[k], GAMMA64[k], SIN64[k]) for k in range(1, 8)]
    gam = tau

    def rot(p, t):
        return n.turn(p[0], p[1], t)

    def rot_back(p, t):
        return n.turn_back(p[0], p[1], t)

    def quarter(p):
        return n.neg(p[1]), p[0]

    def join(lo, up, f):
        """The radix-2 step of the cosine and sine sums: pairs q and 8 - q
        (or 16 - k) from the lower pair and the turned upper one, which
        carries the factor 1/f (f None: no factor)."""
        (a, b), (c, d) = lo, up
        return ((n.scaled(c, f, a), n.scaled(d, f, b)),
                (n.scaled(c, f, a, -1), n.scaled(d, f, b, 0)))

    cls = {}
    for r in range(8):
        z = [x[r + 8 * m] for m in range(8)]
        a = [n.add(z[m], z[m + 4]) for m in range(4)]
        b = [n.sub(z[m], z[m + 4]) for m in range(4)]
        s02, s13 = n.add(a[0], a[2]), n.add(a[1], a[3])
        v = {"c0": n.add(s02, s13), "c4": n.sub(s02, s13), 2: (n.sub(a[0], a[2]), n.sub(a[1], a[3]))}
        if r in (0, 1, 2):
            p, q = n.sub(b[1], b[3]), n.add(b[1], b[3])
            v[1] = (n.fma(p, h, b[0]), n.fma(q, h, b[2]))
            v[3] = (n.fnma(p, h, b[0]), n.fms(q, h, b[2]))
        elif r in (6, 7):
            # The q = 1 pair turned by pi/4, the q = 3 pair by 3 pi/4.
            u, w = n.sub(b[0], b[2]), n.add(b[0], b[2])
            v[1] = (n.fms(u, h, b[3]), n.fma(w, h, b[1]))
            v[3] = (n.neg(n.fma(u, h, b[3])), n.fms(w, h, b[1]))
        else:
            # The q = 1 pair turned by pi/8, the q = 3 pair by 3 pi/8, both
            # divided by cos(pi/8); the q = 2 pair turned by pi/4, times sqrt 2.
            g1, g2 = n.turn(b[0], b[2], tau[4])
            g3, g4 = n.turn_co(b[1], b[3], tau[4])
            v[1] = (n.add(g1, g3), n.add(g2, g4))
            v[3] = (n.sub(g2, g4), n.sub(g1, g3))
            c2, s2 = v[2]
            v[2] = (n.sub(c2, s2), n.add(c2, s2))
        if r == 2:
            v[1], v[2], v[3] = rot(v[1], tau[2]), rot(v[2], tau[4]), rot(v[3], tau[6])
        elif r == 6:
            v[1], v[2], v[3] = (rot_back(v[1], tau[2]), rot_back(quarter(v[2]), tau[4]),
                                rot_back(v[3], tau[6]))
        elif r == 7:
            v[2] = quarter(v[2])
        cls[r] = v

    def residue(lo, up, factors):
        """16-point pairs k = 0..8 of a residue from its two classes."""
        out = {0: (n.add(lo["c0"], up["c0"]), None), 8: (n.sub(lo["c0"], up["c0"]), None)}
        for q in (1, 2, 3):
            out[q], out[8 - q] = join(lo[q], up[q], factors[q])
        return out
    g4 = gam[4]
    Y0 = residue(cls[0], cls[4], {1: g4, 2: h, 3: g4})
    Y0[4] = (cls[0]["c4"], cls[4]["c4"])
    Y1 = residue(cls[1], cls[5], {1: g4, 2: h, 3: g4})
    Y1[4] = (cls[1]["c4"], cls[5]["c4"])
    Y3 = residue(cls[7], cls[3], {1: g4, 2: h, 3: g4})
    Y3[0] = (n.add(cls[3]["c0"], cls[7]["c0"]), None)
    Y3[8] = (n.sub(cls[3]["c0"], cls[7]["c0"]), None)
    Y3[4] = (cls[3]["c4"], cls[7]["c4"])
    # Residue 2: both classes already turned alike, so plain butterflies;
    # the pairs 5..7 take a quarter turn.
    R2 = residue(cls[2], cls[6], {1: None, 2: None, 3: None})
    for k in (5, 6, 7):
        R2[k] = quarter(R2[k])
    R2[4] = (n.sub(cls[2]["c4"], cls[6]["c4"]), n.add(cls[2]["c4"], cls[6]["c4"]))
    # Level 2b: residue 1 turned by k pi/32, residue 3 back by k pi/32 over
    # the turns of its classes (a quarter turn first at k = 4).
    R1, R3 = {}, {}
    for k in range(1, 8):
        R1[k] = rot(Y1[k], tau[k])
        R3[k] = rot_back(quarter(Y3[4]) if k == 4 else Y3[k], tau[k])
    # Level 3: the even half (residues 0 and 2), pairs 0..16.
    E = {}
    E[0], E[16] = n.add(Y0[0][0], R2[0][0]), n.sub(Y0[0][0], R2[0][0])
    E[8] = (Y0[8][0], R2[8][0])
    for k in range(1, 8):
        f = {1: gam[2], 7: gam[2], 2: g4, 6: g4, 3: gam[6], 5: gam[6], 4: h}[k]
        E[k], E[16 - k] = join(Y0[k], R2[k], f)
    # The odd half (residues 1 and 3), turned by W^n: pairs k and 16 - k
    # carry 1/cos(k pi/32); pair 16 - k takes a quarter turn.
    O = {}
    O[0], O[16] = n.add(Y1[0][0], Y3[0][0]), n.sub(Y1[0][0], Y3[0][0])
    O[8] = (n.sub(Y1[8][0], Y3[8][0]), n.add(Y1[8][0], Y3[8][0]))
    for k in range(1, 8):
        O[k], m = join(R1[k], R3[k], None)
        O[16 - k] = quarter(m)
    # Level 4: the cosine and sine sums, pairs n and 32 - n.
    C, S = {}, {}
    C[0], C[32] = n.add(E[0], O[0]), n.sub(E[0], O[0])
    C[16], S[16] = E[16], O[16]
    for m in range(1, 16):
        k = m if m < 8 else 16 - m
        f = h if m == 8 else gam[k]
        (C[m], S[m]), (C[32 - m], S[32 - m]) = join(E[m], O[m], f)
    X = [None] * 64
    X[0], X[32] = C[0], C[32]
    for m in range(1, 32):
        X[m], X[64 - m] = n.mi(C[m], S[m]), n.pi(C[m], S[m])
    return X


NETWORKS[64] = radix64


def split_halves(n, y):
    """The cosine and sine halves of the node over y (a power-of-two
    length L) in the conjugate-pair split radix, decimation in time:
    Yc[m] = sum cos(2 pi m j/L) y_j for 0 <= m <= L/2 and Ys[m] = sum
    sin(2 pi m j/L) y_j for 0 < m < L/2, from the halves of the children E
    (y_2j), Z (y_4j+1) and W (y_4j-1, from y_(L-1)). The two odd children
    take conjugate twiddles, so at every m they share one tangent and one
    cosine: the tangent turns them (two fused steps each) and the cosine
    is fused into the steps that add the turned sums to E's halves; the
    frequencies m, L/2 - m, L/4 - m and L/4 + m share that step. Without
    fused multiply-add the odd children turn by their cosines and sines."""
    L = len(y)
    if L == 1:
        return {0: y[0]}, {}
    if L == 2:
        return {0: n.add(y[0], y[1]), 1: n.sub(y[0], y[1])}, {}
    Ec, Es = split_halves(n, y[0::2])
    Zc, Zs = split_halves(n, y[1::4])
    Wc, Ws = split_halves(n, [y[(4 * k - 1) % L] for k in range(L // 4)])
    Yc, Ys = {}, {}
    p = n.add(Zc[0], Wc[0])
    Yc[0], Yc[L // 2] = n.add(Ec[0], p), n.sub(Ec[0], p)
    Ys[L // 4] = n.sub(Zc[0], Wc[0])
    Yc[L // 4] = Ec[L // 4]
    if L >= 8:
        # The eighth turn: Z by exp(-i pi/4), W by exp(+i pi/4).
        m = L // 8
        a, b = n.add(Zc[m], Wc[m]), n.sub(Zc[m], Wc[m])
        Yc[m], Yc[3 * m] = n.scaled(a, H, Ec[m]), n.scaled(a, H, Ec[m], -1)
        Ys[m], Ys[3 * m] = n.scaled(b, H, Es[m]), n.scaled(b, H, Es[m], 0)
    for m in range(1, L // 8):
        k = 64 * m // L
        t = (TAU64[k], GAMMA64[k], SIN64[k])
        q = L // 4 - m
        alpha, beta = n.turn(Zc[m], Zs[m], t)
        gamma, delta = n.turn_back(Wc[m], Ws[m], t)
        s, u = n.add(alpha, gamma), n.add(beta, delta)
        d, v = n.sub(alpha, gamma), n.sub(beta, delta)
        Yc[m], Yc[L // 2 - m] = n.scaled(s, t, Ec[m]), n.scaled(s, t, Ec[m], -1)
        Ys[m], Ys[L // 2 - m] = n.scaled(u, t, Es[m]), n.scaled(u, t, Es[m], 0)
        Yc[q], Yc[L // 4 + m] = n.scaled(v, t, Ec[q]), n.scaled(v, t, Ec[q], -1)
        Ys[q], Ys[L // 4 + m] = n.scaled(d, t, Es[q]), n.scaled(d, t, Es[q], 0)
    return Yc, Ys


def split_radix(n, x):
    """The DFT of a power-of-two length from the root's halves: X_m =
    Yc_m - i Ys_m and X_(L-m) = Yc_m + i Ys_m, i entering only here."""
    L = len(x)
    Yc, Ys = split_halves(n, list(x))
    X = [None] * L
    X[0], X[L // 2] = Yc[0], Yc[L // 2]
    for m in range(1, L // 2):
        X[m], X[L - m] = n.mi(Yc[m], Ys[m]), n.pi(Yc[m], Ys[m])
    return X


# The single-precision first-pass members of 32 and 64 points run the split
# radix; every other user of those sizes (both precisions' twiddle and
# compact families, the double first pass) the 4 x 8 and 8 x 8 networks.
SINGLE_FIRST_PASS = {32: split_radix, 64: split_radix}


# The backward 12-, 13- and 15-point members are also described in their
# own terms (other names, groupings and signs); the generator's check runs
# these descriptions beside the mirrored forward networks above and
# requires the same values bit for bit. They are never emitted.
def backward12(n, x):
    rho = R3
    classes = [(x[0], x[4], x[8]), (x[9], x[1], x[5]), (x[6], x[10], x[2]), (x[3], x[7], x[11])]
    A, t, d = [], [], []
    for p0, p1, p2 in classes:
        s = n.add(p1, p2)
        A.append(n.add(p0, s))
        t.append(n.fnma(s, "0.5", p0))
        d.append(n.sub(p1, p2))
    X = [None] * 12
    a02, a13 = n.add(A[0], A[2]), n.add(A[1], A[3])
    X[0], X[6] = n.add(a02, a13), n.sub(a02, a13)
    a, b = n.sub(A[0], A[2]), n.sub(A[3], A[1])
    X[9], X[3] = n.pi(a, b), n.mi(a, b)
    t02, t31 = n.sub(t[0], t[2]), n.sub(t[3], t[1])
    d13, d02 = n.sub(d[1], d[3]), n.sub(d[0], d[2])
    P, Q = n.fma(d13, rho, t02), n.fma(d02, rho, t31)
    P2, Q2 = n.fnma(d13, rho, t02), n.fnma(d02, rho, t31)
    X[1], X[11] = n.pi(P, Q), n.mi(P, Q)
    X[5], X[7] = n.pi(P2, Q2), n.mi(P2, Q2)
    s02, s13 = n.add(d[0], d[2]), n.add(d[1], d[3])
    U, U2 = n.mul(rho, n.sub(s02, s13)), n.mul(rho, n.add(s02, s13))
    u02, u13 = n.add(t[0], t[2]), n.add(t[1], t[3])
    R, R2 = n.sub(u02, u13), n.add(u02, u13)
    X[2], X[10] = n.mi(R, U), n.pi(R, U)
    X[4], X[8] = n.pi(R2, U2), n.mi(R2, U2)
    return X


def backward13(n, x):
    rho = R3
    k = {1: "0.2261094450357824", 2: "0.30147926004770986", 3: "0.5149187780863158", 4: "0.6865583707817543",
         5: "0.2517685164318833", 6: "0.5035370328637666", 7: "0.5817047785105157", 8: "0.8595425350987749",
         9: "0.7693388175729806", 10: "0.3027756377319947", 11: "0.03863295464434817",
         12: "0.6122646503767566", 13: "0.853480001859824", 14: "0.5220263851612751",
         15: "0.9578059925946651", 16: "0.6004772719326653", 17: "0.9041762219908482",
         18: "0.5751407294740031", 19: "0.3004626062886658", 20: "0.5165207806234897"}
    p1, m1 = n.add(x[3], x[9]), n.sub(x[9], x[3])
    p2, m2 = n.add(x[2], x[7]), n.sub(x[7], x[2])
    p3, m3 = n.add(x[5], x[8]), n.sub(x[8], x[5])
    p4, m4 = n.add(x[4], x[10]), n.sub(x[10], x[4])
    p5, m5 = n.add(x[6], x[11]), n.sub(x[11], x[6])
    u1, u2, u3, u4 = n.sub(m4, m1), n.add(m1, m4), n.sub(m5, m2), n.add(m2, m5)
    u5, u6 = n.add(u1, u3), n.sub(u1, u3)
    u7, u8 = n.fnma(u4, "0.5", m3), n.add(m3, u4)
    u9, u10 = n.fnma(u2, rho, u7), n.fma(u2, rho, u7)
    v1, v2 = n.sub(p5, p2), n.add(p2, p5)
    v3, v4 = n.add(p3, v2), n.fnma(v2, "0.5", p3)
    v5, v6 = n.add(x[1], p1), n.fnma(p1, "0.5", x[1])
    v7, v8 = n.fms(p4, "0.5", x[12]), n.add(x[12], p4)
    w1, w2, w3, w4 = n.add(v5, v8), n.sub(v5, v8), n.add(v6, v7), n.sub(v6, v7)
    w5, Z = n.sub(w1, v3), n.add(v3, w1)
    X = [None] * 13
    X[0] = n.add(x[0], Z)
    D = n.fnma(Z, "0.08333333333333333", x[0])
    e1, e2 = n.add(v4, w4), n.sub(w4, v4)
    e3, e4 = n.fnma(u5, k[1], e1), n.fma(e1, k[2], u5)
    e5, e6 = n.fnma(u6, k[3], e2), n.fma(e2, k[4], u6)
    e7, e8 = n.fnma(e4, k[5], D), n.fma(e4, k[6], D)
    e9, e10 = n.fma(w5, k[7], e5), n.fnma(e5, k[8], w5)
    e11, e12 = n.fnma(e6, k[9], e3), n.fma(e6, k[9], e3)
    f1, f2 = n.fnma(v1, rho, w3), n.fma(v1, rho, w3)
    f3, f4 = n.fnma(w2, k[10], u8), n.fma(u8, k[10], w2)
    f5, f6 = n.fnma(u10, k[11], f2), n.fma(f2, k[11], u10)
    f7, f8 = n.fma(f1, k[12], u9), n.fnma(u9, k[12], f1)
    f9, f10 = n.fma(f7, k[13], f6), n.fnma(f7, k[13], f6)
    f11, f12 = n.fnma(f10, k[14], f3), n.fma(f3, k[15], f10)
    f13, f14 = n.fma(f8, k[13], f5), n.fnma(f8, k[13], f5)
    f15, f16 = n.fma(f4, k[15], f14), n.fnma(f14, k[14], f4)
    f17, f18 = n.fnma(f9, k[17], f16), n.fma(f9, k[17], f16)
    f19, f20 = n.fma(f13, k[17], f11), n.fnma(f13, k[17], f11)
    g1, g2 = n.mul(k[16], f12), n.mul(k[16], f15)
    g3, g4, g5, g6 = n.mul(k[18], f17), n.mul(k[18], f18), n.mul(k[18], f19), n.mul(k[18], f20)
    h1, h2 = n.fma(e10, k[19], e7), n.fnma(e10, k[19], e7)
    h3, h4 = n.fnma(e9, k[20], e8), n.fma(e9, k[20], e8)
    h5, h6 = n.fma(e12, k[6], h2), n.fnma(e12, k[6], h2)
    h7, h8 = n.fma(e11, k[6], h1), n.fnma(e11, k[6], h1)
    X[1], X[12] = n.mi(h4, g1), n.pi(h4, g1)
    X[5], X[8] = n.pi(h3, g2), n.mi(h3, g2)
    X[2], X[11] = n.pi(h5, g4), n.mi(h5, g4)
    X[6], X[7] = n.pi(h6, g3), n.mi(h6, g3)
    X[3], X[10] = n.mi(h7, g6), n.pi(h7, g6)
    X[4], X[9] = n.pi(h8, g5), n.mi(h8, g5)
    return X


def backward15(n, x):
    rho, K, Kp = R3, K15, K15p
    groups = [(x[0], x[5], x[10]), (x[3], x[8], x[13]), (x[6], x[11], x[1]), (x[9], x[14], x[4]),
              (x[12], x[2], x[7])]
    y, t, e = [], [], []
    for v0, v1, v2 in groups:
        s = n.add(v1, v2)
        y.append(n.add(v0, s))
        t.append(n.fnma(s, "0.5", v0))
        e.append(n.sub(v2, v1))

    def pieces(v):
        a, b = n.add(v[1], v[4]), n.add(v[2], v[3])
        c, f = n.sub(v[1], v[4]), n.sub(v[2], v[3])
        s = n.add(a, b)
        M = n.fnma(s, Q5, v[0])
        return (n.add(v[0], s), n.fma(n.sub(a, b), H5, M), n.fnma(n.sub(a, b), H5, M),
                n.fma(f, G5, c), n.fnma(c, G5, f))
    Gy, W1y, W2y, Z1y, Z2y = pieces(y)
    Gt, W1t, W2t, Z1t, Z2t = pieces(t)
    Ge, W1e, W2e, Z1e, Z2e = pieces(e)
    X = [None] * 15
    X[0] = Gy
    a, b = n.mul(S5, Z1y), n.mul(S5, Z2y)
    X[6], X[9] = n.pi(W1y, a), n.mi(W1y, a)
    X[12], X[3] = n.mi(W2y, b), n.pi(W2y, b)
    g = n.mul(rho, Ge)
    X[10], X[5] = n.mi(Gt, g), n.pi(Gt, g)
    Pa, Pb = n.fma(Z1e, K, W1t), n.fnma(Z1e, K, W1t)
    Pc, Pd = n.fnma(Z2e, K, W2t), n.fma(Z2e, K, W2t)
    Qa, Qb = n.mul(S5, n.fnma(W1e, Kp, Z1t)), n.mul(S5, n.fma(W1e, Kp, Z1t))
    Qc, Qd = n.mul(S5, n.fnma(W2e, Kp, Z2t)), n.mul(S5, n.fma(W2e, Kp, Z2t))
    X[1], X[14] = n.pi(Pa, Qa), n.mi(Pa, Qa)
    X[11], X[4] = n.pi(Pb, Qb), n.mi(Pb, Qb)
    X[8], X[7] = n.pi(Pc, Qd), n.mi(Pc, Qd)
    X[13], X[2] = n.pi(Pd, Qc), n.mi(Pd, Qc)
    return X


BACKWARD_TWINS = {12: backward12, 13: backward13, 15: backward15}
