"""The double-complex straight-line kernels of 8, 16, 32, 64 and 128 points
behind the backend bkd3_z of the 128-bit builds: one complex value per
two-lane vector, every operation one rounded vector addition, subtraction
or multiplication by a stored constant (both lanes the same double), and
products with +-i as a lane exchange with a sign flip (mul_by_i).

The evaluation orders are the kernels' contract and are written out below
size by size:
- 8: the radix-2 butterfly whose odd outputs take c b1 and c b3;
- 16: the 8-point butterfly on the even half, the odd half from mirror
  sums and separately rotated mirror differences with real factors only;
- 32: radix 4 over four 8-point butterflies kept as (F, G) pairs, each
  pair rotated by its twiddle with four real products that serve the
  columns k and 8 - k;
- 64: 16 x 4, the stride-16 classes taken in mirror pairs (r, 16 - r) whose
  conjugate twiddles are applied together to mirror sums and rotated
  differences; the second pass is the 16-point form on the pair values;
- 128: cosine and sine sums throughout, so the only products with i are in
  the output step; pass 1 makes per residue mod 4 the 32-point sums from
  four 8-point ones (products shared by the columns k, 8 - k, 8 + k and
  16 - k), pass 2 rotates them by 2 pi r k / 128 and writes eight outputs
  per column k.
Signs are carried beside the values and folded into the next addition or
subtraction, never computed on their own. The generator checks each graph
against a naive DFT and its operation counts against the designed ones.

Every kernel reads its whole input before its first store, so the
out-of-place kernels also run with one array as input and output. The
aligned sequences differ from the unaligned ones only in their accesses.
"""
import re

import mpmath

import check
import contract
import emit_cpp
import nxr_builds
import pow2_scalar
import schedule
from graph import Graph

SIZES = (8, 16, 32, 64, 128)
BUILDS = tuple(t for t in nxr_builds.TAGS if t in pow2_scalar.SSE_BUILDS)

# Stored cos(2 pi t / 128) that are not the double nearest the exact value,
# each one unit in the last place away from it, as written.
LISTED = {15: "0.7409511253549592", 17: "0.6715589548470183", 21: "0.5141027441932217",
          26: "0.29028467725446233", 27: "0.24298017990326387", 28: "0.19509032201612825"}
# The values the smaller kernels name, t -> text: the first octant of
# 2 pi m / 64 (cosine t = 2m, sine t = 32 - 2m) and the 8- to 32-point factors.
NAMED = {2: "0.9951847266721969", 30: "0.0980171403295606", 4: "0.9807852804032304",
         28: "0.19509032201612825", 6: "0.9569403357322088", 26: "0.29028467725446233",
         8: "0.9238795325112867", 24: "0.3826834323650898", 10: "0.881921264348355",
         22: "0.47139673682599764", 12: "0.8314696123025452", 20: "0.5555702330196022",
         14: "0.773010453362737", 18: "0.6343932841636455", 16: "0.7071067811865476"}
# Designed operation counts: vector additions or subtractions, vector
# multiplications.
COUNTS = {8: (26, 2), 16: (72, 12), 32: (188, 44), 64: (460, 132), 128: (1100, 356)}

mpmath.mp.dps = 50  # the same in every family: one process may import several


def _ulp_neighbours(v):
    import math
    return math.nextafter(v, -2.0), math.nextafter(v, 2.0)


def stored(t):
    """(value, text) of the stored cos(2 pi t / 128), 0 < t < 32."""
    assert 0 < t < 32
    exact = mpmath.cos(2 * mpmath.pi * t / 128)
    nearest = float(exact)
    if t in LISTED:
        value = float(LISTED[t])
        assert value in _ulp_neighbours(nearest), t
        text = LISTED[t]
    else:
        value, text = nearest, repr(nearest)
    assert t not in NAMED or NAMED[t] == text, (t, text)
    return value, text


def cos128(t):
    """cos(2 pi t / 128) as (sign, index): index 0 an exact one, 32 an exact
    zero, any other the stored cosine of that index."""
    t %= 128
    if t <= 32:
        return (1, t)
    if t <= 64:
        return (-1, 64 - t)
    if t <= 96:
        return (-1, t - 64)
    return (1, 128 - t)


def sin128(t):
    return cos128(32 - t)


class StepGraph(Graph):
    """A graph that remembers which step of the recipe made each node (the
    step current when the node was first made), so that the issue order can
    follow the recipe's steps rather than its construction order."""

    def __init__(self, width):
        super().__init__(width)
        self.step = None
        self.steps = {}

    def _make(self, op, args=(), payload=None):
        made = len(self.nodes)
        i = super()._make(op, args, payload)
        if i == made:
            self.steps[i] = self.step
        return i


class Z:
    """Complex values as (node, negated) over a two-lane graph; sigma -1
    forward, +1 backward."""

    def __init__(self, g, sigma):
        self.g = g
        self.sigma = sigma
        self.consts = {}

    def load(self, k):
        return (self.g.load("src", 2 * k), False)

    def add(self, x, y):
        (a, na), (b, nb) = x, y
        if na == nb:
            return (self.g.add(a, b), na)
        return (self.g.sub(b, a), False) if na else (self.g.sub(a, b), False)

    def sub(self, x, y):
        return self.add(x, self.neg(y))

    @staticmethod
    def neg(x):
        return (x[0], not x[1])

    def rot(self, x):
        """sigma i x: a lane exchange and a sign flip."""
        op = "mul_by_minus_i" if self.sigma < 0 else "mul_by_i"
        return (self.g.unary(op, x[0]), x[1])

    def plus_rot(self, x, y):
        return self.add(x, self.rot(y))

    def minus_rot(self, x, y):
        return self.sub(x, self.rot(y))

    def const(self, index):
        if index not in self.consts:
            value, text = stored(index)
            self.consts[index] = self.g.const((value,), (text,))
        return self.consts[index]

    def scale(self, x, weight):
        """x times the signed stored constant weight = (sign, index); None
        for an exact zero."""
        sign, index = weight
        if index == 32:
            return None
        product = x if index == 0 else (self.g.mul(x[0], self.const(index)), x[1])
        return product if sign > 0 else self.neg(product)

    def combine(self, x, y, subtract=False):
        """x + y (or x - y) where either may be an exact zero (None)."""
        if y is None:
            return x
        if subtract:
            y = self.neg(y)
        return y if x is None else self.add(x, y)

    def rotate(self, f, g_, t):
        """(P, Q) = (cos F - sin G, sin F + cos G) at the angle 2 pi t / 128."""
        c, s = cos128(t), sin128(t)
        p = self.combine(self.scale(f, c), self.scale(g_, s), subtract=True)
        q = self.combine(self.scale(f, s), self.scale(g_, c))
        return p, q


def butterfly8(z, x):
    """The 8-point transform: two radix-2 levels, then the outputs, the odd
    ones from c b1 and c b3."""
    a = [z.add(x[m], x[m + 4]) for m in range(4)]
    b = [z.sub(x[m], x[m + 4]) for m in range(4)]
    e1, e3 = z.scale(b[1], (1, 16)), z.scale(b[3], (1, 16))
    g, h = z.add(e1, e3), z.sub(e1, e3)
    out = [None] * 8
    s02, s13 = z.add(a[0], a[2]), z.add(a[1], a[3])
    out[0], out[4] = z.add(s02, s13), z.sub(s02, s13)
    d02, d13 = z.sub(a[0], a[2]), z.sub(a[1], a[3])
    out[2], out[6] = z.plus_rot(d02, d13), z.minus_rot(d02, d13)
    p, q = z.add(b[0], h), z.add(b[2], g)
    out[1], out[7] = z.plus_rot(p, q), z.minus_rot(p, q)
    p, q = z.sub(b[0], h), z.sub(b[2], g)
    out[5], out[3] = z.plus_rot(p, q), z.minus_rot(p, q)
    return out


def transform16(z, x):
    even = butterfly8(z, x[0::2])
    p, q = [], []
    for m in range(4):
        j = 4 * m + 1
        p.append(z.add(x[j], x[16 - j]))
        q.append(z.sub(z.rot(x[j]), z.rot(x[16 - j])))
    pp, pm = z.add(p[0], p[2]), z.sub(p[0], p[2])
    rp, rm = z.add(p[1], p[3]), z.sub(p[1], p[3])
    qp, qm = z.add(q[0], q[2]), z.sub(q[0], q[2])
    tp, tm = z.add(q[1], q[3]), z.sub(q[1], q[3])
    odd = [None] * 8
    odd[0], odd[4] = z.add(pp, rp), z.add(qp, tp)
    alpha = z.scale(z.sub(pp, rp), (1, 16))
    beta = z.scale(z.sub(qp, tp), (1, 16))
    odd[2], odd[6] = z.add(alpha, beta), z.sub(beta, alpha)
    odd[1], odd[5], odd[3], odd[7] = _odd_quarter(z, z.add(pm, tm), z.sub(qm, rm),
                                                  z.sub(pm, tm), z.add(qm, rm))
    out = [None] * 16
    for k in range(8):
        out[k], out[k + 8] = z.add(even[k], odd[k]), z.sub(even[k], odd[k])
    return out


def _odd_quarter(z, u1, u2, u3, u4):
    """c8 u1 + s8 u2, c8 u2 - s8 u1, s8 u3 + c8 u4, s8 u4 - c8 u3."""
    c8, s8 = (1, 8), (1, 24)
    return (z.add(z.scale(u1, c8), z.scale(u2, s8)), z.sub(z.scale(u2, c8), z.scale(u1, s8)),
            z.add(z.scale(u3, s8), z.scale(u4, c8)), z.sub(z.scale(u4, s8), z.scale(u3, c8)))


def transform32(z, x):
    parts = []
    for r in range(4):
        y = [x[r + 4 * m] for m in range(8)]
        s = [z.add(y[m], y[m + 4]) for m in range(4)]
        d = [z.sub(y[m], y[m + 4]) for m in range(4)]
        s0, s2 = z.add(s[0], s[2]), z.sub(s[0], s[2])
        s1, s3 = z.add(s[1], s[3]), z.sub(s[1], s[3])
        e1, e3 = z.scale(d[1], (1, 16)), z.scale(d[3], (1, 16))
        g, h = z.add(e1, e3), z.sub(e1, e3)
        a, a_ = z.add(d[0], h), z.sub(d[0], h)
        b, b_ = z.add(d[2], g), z.sub(d[2], g)
        parts.append({"Y0": z.add(s0, s1), "Y4": z.sub(s0, s1),
                      1: (a, b), 2: (s2, s3), 3: (a_, z.neg(b_))})
    out = [None] * 32
    y0 = [parts[r]["Y0"] for r in range(4)]
    p02, p13 = z.add(y0[0], y0[2]), z.add(y0[1], y0[3])
    out[0], out[16] = z.add(p02, p13), z.sub(p02, p13)
    m02, m13 = z.sub(y0[0], y0[2]), z.sub(y0[1], y0[3])
    out[8], out[24] = z.plus_rot(m02, m13), z.minus_rot(m02, m13)
    y4 = [parts[r]["Y4"] for r in range(4)]
    c1, c3 = z.scale(y4[1], (1, 16)), z.scale(y4[3], (1, 16))
    u, v = z.add(c1, c3), z.sub(c1, c3)
    p, q = z.add(y4[0], v), z.add(y4[2], u)
    out[4], out[28] = z.plus_rot(p, q), z.minus_rot(p, q)
    p, q = z.sub(y4[0], v), z.sub(y4[2], u)
    out[20], out[12] = z.plus_rot(p, q), z.minus_rot(p, q)
    for k in (1, 2, 3):
        pq = [parts[0][k]] + [z.rotate(*parts[r][k], 4 * r * k) for r in (1, 2, 3)]
        P = [w[0] for w in pq]
        Q = [w[1] for w in pq]
        p02, q02 = z.add(P[0], P[2]), z.add(Q[0], Q[2])
        p13, q13 = z.add(P[1], P[3]), z.add(Q[1], Q[3])
        t0, u0 = z.add(p02, p13), z.add(q02, q13)
        t2, u2 = z.sub(p02, p13), z.sub(q02, q13)
        pm02, qm13 = z.sub(P[0], P[2]), z.sub(Q[1], Q[3])
        qm02, pm13 = z.sub(Q[0], Q[2]), z.sub(P[1], P[3])
        t1, u1 = z.sub(pm02, qm13), z.add(qm02, pm13)
        t3, u3 = z.add(pm02, qm13), z.sub(qm02, pm13)
        out[k], out[32 - k] = z.plus_rot(t0, u0), z.minus_rot(t0, u0)
        out[k + 16], out[16 - k] = z.plus_rot(t2, u2), z.minus_rot(t2, u2)
        out[k + 8], out[24 - k] = z.plus_rot(t1, u1), z.minus_rot(t1, u1)
        out[k + 24], out[8 - k] = z.plus_rot(t3, u3), z.minus_rot(t3, u3)
    return out


def transform64(z, x):
    # First pass: per class pair and k0, S(k0) and D(k0).
    S = [[None] * 8 for _ in range(4)]
    D = [[None] * 8 for _ in range(4)]
    y = butterfly8(z, [x[8 * q] for q in range(8)])
    for k0 in range(4):
        S[k0][0], D[k0][0] = y[k0], y[k0 + 4]
    for r in range(1, 8):
        a = [z.add(x[r + 16 * m], x[64 - r - 16 * m]) for m in range(4)]
        b = [z.rot(z.sub(x[r + 16 * m], x[64 - r - 16 * m])) for m in range(4)]
        a02, b02 = z.add(a[0], a[2]), z.add(b[0], b[2])
        a13, b13 = z.add(a[1], a[3]), z.add(b[1], b[3])
        P = [z.add(a02, a13), None, z.sub(a02, a13), None]
        Q = [z.add(b02, b13), None, z.sub(b02, b13), None]
        am02, bm02 = z.sub(a[0], a[2]), z.sub(b[0], b[2])
        am13, bm13 = z.sub(a[1], a[3]), z.sub(b[1], b[3])
        P[1], Q[1] = z.add(am02, bm13), z.sub(bm02, am13)
        P[3], Q[3] = z.sub(am02, bm13), z.add(bm02, am13)
        S[0][r], D[0][r] = P[0], Q[0]
        for k0 in (1, 2, 3):
            t = 2 * r * k0
            c, s = cos128(t), sin128(t)
            S[k0][r] = z.add(z.scale(P[k0], c), z.scale(Q[k0], s))
            D[k0][r] = z.sub(z.scale(Q[k0], c), z.scale(P[k0], s))
    out = [None] * 64
    h = (1, 16)
    for k0 in range(4):
        s, d = S[k0], D[k0]
        a = [z.add(s[0], s[4]), z.add(d[0], d[4]), z.sub(s[0], s[4]), z.sub(d[0], d[4])]
        ss, dd = z.add(s[2], s[6]), z.sub(d[2], d[6])
        sd, ds = z.sub(s[2], s[6]), z.add(d[2], d[6])
        alpha, beta = z.scale(sd, h), z.scale(ds, h)
        b = [ss, z.add(alpha, beta), dd, z.sub(beta, alpha)]
        e = [None] * 8
        for j in range(4):
            e[j], e[j + 4] = z.add(a[j], b[j]), z.sub(a[j], b[j])
        o = [None] * 8
        sp, s3p = z.add(s[1], s[7]), z.add(s[3], s[5])
        dp, d3p = z.sub(d[1], d[7]), z.sub(d[3], d[5])
        o[0], o[4] = z.add(sp, s3p), z.sub(dp, d3p)
        alpha, beta = z.scale(z.sub(sp, s3p), h), z.scale(z.add(dp, d3p), h)
        o[2], o[6] = z.add(alpha, beta), z.sub(beta, alpha)
        sm, s3m = z.sub(s[1], s[7]), z.sub(s[3], s[5])
        dm, d3m = z.add(d[1], d[7]), z.add(d[3], d[5])
        o[1], o[5], o[3], o[7] = _odd_quarter(z, z.add(sm, d3m), z.add(dm, s3m),
                                              z.sub(sm, d3m), z.sub(dm, s3m))
        for j in range(8):
            out[k0 + 4 * j], out[k0 + 4 * j + 32] = z.add(e[j], o[j]), z.sub(e[j], o[j])
    return out


def sums8(z, y, steps=None):
    """Cosine and sine sums of eight values, radix 2: y_m with y_(m+4),
    then the results two apart, then one apart; sqrt(1/2) times the
    difference and the sum of the odd differences. Returns (D[0], D[4],
    Dc[1..3], Ds[1..3]) with Dc, Ds as lists indexed 1..3.

    With `steps` = (sums, differences) given, the half from the y_m +
    y_(m+4) (D[0], D[4], Dc[2], Ds[2]) is made under the first step of the
    graph and the half from the differences under the second."""
    def mark(half):
        if steps is not None:
            z.g.step = steps[0 if half == "sums" else 1]
    mark("sums")
    a = [z.add(y[m], y[m + 4]) for m in range(4)]
    mark("differences")
    b = [z.sub(y[m], y[m + 4]) for m in range(4)]
    mark("sums")
    a0, a2 = z.add(a[0], a[2]), z.sub(a[0], a[2])
    a1, a3 = z.add(a[1], a[3]), z.sub(a[1], a[3])
    mark("differences")
    ce = z.scale(z.sub(b[1], b[3]), (1, 16))
    cf = z.scale(z.add(b[1], b[3]), (1, 16))
    mark("sums")
    d0, d4 = z.add(a0, a1), z.sub(a0, a1)
    mark("differences")
    dc = [None, z.add(b[0], ce), a2, z.sub(b[0], ce)]
    ds = [None, z.add(b[2], cf), a3, z.sub(cf, b[2])]
    return d0, d4, dc, ds


def transform128(z, x):
    # Pass 1: per residue r the cosine and sine sums C_r[k], S_r[k] of
    # z_m = x_(r + 4m), k = 1 .. 15 but 8, and the 8-point sums D_j[0].
    C = [[None] * 16 for _ in range(4)]
    S = [[None] * 16 for _ in range(4)]
    D0 = [[None] * 4 for _ in range(4)]
    # Steps of the issue order (see issue_order) are tuples sorted as they
    # run: per residue the four blocks' sums halves, the columns 2 and 4
    # made of them alone, then the differences halves and the columns 1
    # and 3; pass 2 one column k at a time.
    for r in range(4):
        blocks = [sums8(z, [x[r + 4 * j + 16 * m] for m in range(8)],
                        ((0, r, 0, j), (0, r, 2, j))) for j in range(4)]
        for j in range(4):
            D0[r][j] = blocks[j][0]
        for k in (1, 2, 3):
            z.g.step = (0, r, 1 if k == 2 else 3, k)
            t = [blocks[0][2][k]]
            u = [blocks[0][3][k]]
            for j in (1, 2, 3):
                z.g.step = (0, r, 0 if k == 2 else 2, j)
                p, q = z.rotate(blocks[j][2][k], blocks[j][3][k], 4 * j * k)
                t.append(p)
                u.append(q)
            z.g.step = (0, r, 1 if k == 2 else 3, k)
            # The column 8 - k takes the same products: its terms are
            # (t0, u1, -t2, -u3) and (-u0, t1, u2, -t3).
            for kk, T, U in ((k, t, u),
                             (8 - k, [t[0], u[1], z.neg(t[2]), z.neg(u[3])],
                              [z.neg(u[0]), t[1], u[2], z.neg(t[3])])):
                t02, t13 = z.add(T[0], T[2]), z.add(T[1], T[3])
                u02, u13 = z.add(U[0], U[2]), z.add(U[1], U[3])
                C[r][kk], C[r][16 - kk] = z.add(t02, t13), z.sub(t02, t13)
                S[r][kk], S[r][16 - kk] = z.add(u02, u13), z.sub(u13, u02)
        z.g.step = (0, r, 1, 4)
        d4 = [blocks[j][1] for j in range(4)]
        c1, c3 = z.scale(d4[1], (1, 16)), z.scale(d4[3], (1, 16))
        m, p = z.sub(c1, c3), z.add(c1, c3)
        C[r][4], C[r][12] = z.add(d4[0], m), z.sub(d4[0], m)
        S[r][4], S[r][12] = z.add(d4[2], p), z.sub(p, d4[2])
    # Pass 2.
    z.g.step = (1, -1)
    e0 = [None] * 8
    e8 = [None] * 8
    for r in range(4):
        for j in (0, 1):
            e0[r + 4 * j] = z.add(D0[r][j], D0[r][j + 2])
            e8[r + 4 * j] = z.sub(D0[r][j], D0[r][j + 2])
    out = [None] * 128

    def write(m, c, s):
        out[m], out[128 - m] = z.plus_rot(c, s), z.minus_rot(c, s)

    z.g.step = (1, 0)
    d0, d4, dc, ds = sums8(z, e0)
    out[0], out[64] = d0, d4
    for v in (1, 2, 3):
        write(16 * v, dc[v], ds[v])
    for k in range(1, 16):
        z.g.step = (1, k)
        if k == 8:
            _column8(z, e8, write)
            continue
        P, Q = [C[0][k]], [S[0][k]]
        for r in (1, 2, 3):
            p, q = z.rotate(C[r][k], S[r][k], r * k)
            P.append(p)
            Q.append(q)
        a, b = z.add(P[0], P[2]), z.sub(P[0], P[2])
        c, d = z.add(Q[0], Q[2]), z.sub(Q[0], Q[2])
        e, f = z.add(P[1], P[3]), z.sub(P[1], P[3])
        g, h = z.add(Q[1], Q[3]), z.sub(Q[1], Q[3])
        write(k, z.add(a, e), z.add(c, g))
        write(32 - k, z.add(b, h), z.sub(f, d))
        write(32 + k, z.sub(b, h), z.add(d, f))
        write(64 - k, z.sub(a, e), z.sub(g, c))
    return out


def _column8(z, e, write):
    """Outputs 8 + 16 v: the sums of E_u cos(2 pi u (2v + 1) / 16) and
    E_u sin(...), from the mirror differences and sums of u and 8 - u."""
    c8, s8, h = (1, 8), (1, 24), (1, 16)
    d = [None] + [z.sub(e[u], e[8 - u]) for u in (1, 2, 3)]
    s = [None] + [z.add(e[u], e[8 - u]) for u in (1, 2, 3)]
    cd2 = z.scale(d[2], h)
    p, q = z.add(e[0], cd2), z.sub(e[0], cd2)
    w0 = z.add(z.scale(d[1], c8), z.scale(d[3], s8))
    w1 = z.sub(z.scale(d[1], s8), z.scale(d[3], c8))
    cos = [z.add(p, w0), z.add(q, w1), z.sub(q, w1), z.sub(p, w0)]
    cs2 = z.scale(s[2], h)
    f, g = z.add(e[4], cs2), z.sub(cs2, e[4])
    v0 = z.add(z.scale(s[1], s8), z.scale(s[3], c8))
    v1 = z.sub(z.scale(s[1], c8), z.scale(s[3], s8))
    sin = [z.add(f, v0), z.add(v1, g), z.sub(v1, g), z.sub(v0, f)]
    for v in range(4):
        write(8 + 16 * v, cos[v], sin[v])


TRANSFORMS = {8: butterfly8, 16: transform16, 32: transform32, 64: transform64,
              128: transform128}


def build(n, direction):
    g = StepGraph(2)
    z = Z(g, -1 if direction == "fwd" else 1)
    x = [z.load(k) for k in range(n)]
    out = TRANSFORMS[n](z, x)
    for k, (node, negated) in enumerate(out):
        assert not negated, "output %d of %d left negated" % (k, n)
        g.store("dst", 2 * k, node)
    counts = g.counts()
    assert (counts["add"], counts["mul"]) == COUNTS[n], (n, counts)
    assert counts["fma"] == 0
    return g


def issue_order(g, n):
    """The issue order of the n-point body. Up to 32 points the scheduler's
    choice; at 64 its greedy order of pieces of up to 256 operations. At 128
    the recipe's steps one after the other, each ordered greedily: a pass-1
    residue holds its block sums in two halves of 16 values (the sums
    halves, each block's rotations made with it, and the columns 2 and 4,
    then the differences halves and the columns 1 and 3), where the
    scheduler's cut kept whole blocks alive and spilled about 350 values
    besides the 128 handed to pass 2 (sv3 forward: 3,188 instructions, 613
    stack accesses -> 3,073 and 375; 9-12 % faster, timed alternately with
    the former order in one process)."""
    if n <= 32:
        return schedule.order(g)
    if n == 64:
        return schedule.arranged(g, 256)
    pieces = {}
    for i in g.live():
        if g.op(i) not in ("load", "const"):
            pieces.setdefault(g.steps[i], []).append(i)
    return schedule.arranged(g, pieces=[pieces[step] for step in sorted(pieces)])


def reordered(g, order):
    """A copy of g whose node ids follow the issue order `order` (every
    operation but the loads and constants), each load and constant right
    before its first use: the C++ writer emits in id order."""
    copy = Graph(g.width)
    new = {}
    for i in order:
        for a in g.args(i) + (i,):
            if a in new or (a != i and g.op(a) not in ("load", "const")):
                continue
            op, args, payload = g.nodes[a]
            new[a] = copy._make(op, tuple(new[x] for x in args), payload)
    for array, offset, node in g.stores:
        copy.store(array, offset, new[node])
    return copy


def kernel_name(precision, kind, n, direction, scaled, build_tag):
    return "%so%d" % ("f" if direction == "fwd" else "b", n)


def graph(precision, kind, n, direction, scaled, build_tag):
    return build(n, direction) if build_tag in BUILDS else None


def _aligned(lines):
    return [line.replace("load<f64x2>(src", "load_aligned<f64x2>(src")
                .replace("load<f64x2>(in", "load_aligned<f64x2>(in")
                .replace("store(dst", "store_aligned(dst")
                .replace("store(out", "store_aligned(out") for line in lines]


def _indent(lines):
    return ["  " + line for line in lines]


SIGNATURE = "(dfti_descriptor* descriptor, void* input, void* output, void*, void*)"
IN_PLACE = "(dfti_descriptor* descriptor, void* data, void*, void*, void*)"
HEAD = ["  const double* src = static_cast<const double*>(input);",
        "  double* dst = static_cast<double*>(output);"]
MISALIGNED = "(reinterpret_cast<uintptr_t>(input) | reinterpret_cast<uintptr_t>(output)) & 15"


def _both(lines):
    """The unaligned and the aligned sequence of one function."""
    return (["  if (%s) {" % MISALIGNED] + _indent(lines) + ["  } else {"]
            + _indent(_aligned(lines)) + ["  }"])


def _functions(n, letter, lines):
    """The kernels of one size and direction: the out-of-place entry, its
    unaligned twin from 16 points up, and the in-place entry."""
    out = []
    unaligned = "%so%d_u" % (letter, n)
    if n >= 16:
        out.append("int %s%s {" % (unaligned, SIGNATURE))
        out += ["  (void)descriptor;"] + HEAD + lines + ["  return 0;", "}", ""]
        out.append("int %so%d%s {" % (letter, n, SIGNATURE))
        out.append("  if (%s) return %s(descriptor, input, output, nullptr, nullptr);"
                   % (MISALIGNED, unaligned))
        out += HEAD + _aligned(lines) + ["  return 0;", "}", ""]
    else:
        out.append("int %so%d%s {" % (letter, n, SIGNATURE))
        out += ["  (void)descriptor;"] + HEAD + _both(lines) + ["  return 0;", "}", ""]
    out.append("int %si%d%s {" % (letter, n, IN_PLACE))
    if n <= 16:
        # A kernel of its own on the one array.
        out += ["  void* input = data;", "  void* output = data;", "  (void)descriptor;"]
        out += HEAD + _both(lines)
        out += ["  return 0;", "}", ""]
    else:
        # The out-of-place kernel on the one array: it reads everything
        # before its first store.
        out.append("  if (reinterpret_cast<uintptr_t>(data) & 15)")
        out.append("    return %s(descriptor, data, data, nullptr, nullptr);" % unaligned)
        out.append("  return %so%d(descriptor, data, data, nullptr, nullptr);" % (letter, n))
        out += ["}", ""]
    return out


# Sizes whose kernels address their arrays and constants through nearby
# base pointers (see short_addresses).
NEAR_BASES = (128,)
# One base pointer covers 256 bytes with 8-bit displacements: 16 complex
# values, or 16 stored constants, from 16 below it to 15 above.
SPAN = 32


def near_address(array, offset):
    """The element at `offset` doubles into the input or output array, as
    base pointer and short displacement (see short_addresses)."""
    base = offset // SPAN
    return "%s%d + %d" % ("in" if array == "src" else "out", base, offset - SPAN * base - SPAN // 2)


# The table behind the constants of short_addresses: the stored cos(2 pi t
# / 128) of t = 1 ... 31 as pairs, then the sign masks of the rotations by
# +i and -i (the real, then the imaginary lane flipped).
MASKS = {"mul_by_i": 31, "mul_by_minus_i": 32}
WEIGHTS = [(stored(t)[1],) * 2 for t in range(1, 32)] + [("-0.0", "0.0"), ("0.0", "-0.0")]


def _base_bias(base, count):
    """Where base pointer `base` of a table (or array) of `count` pairs
    points, in doubles from its span's start: the middle of the span, or
    within a last span that is not whole."""
    return min(SPAN // 2, 2 * count - SPAN * base)


def short_addresses(lines, n):
    """The body of an n-point kernel with short encodings. Without VEX
    these kernels are bound by instruction fetch and the micro-op cache:
    about 3,000 instructions is near what that cache holds, and the same
    machine code ran 205 ns a call from it and 265-300 ns from the
    decoders, by where the linker put it and what else the core ran. So
    bytes count: an array element or a constant addressed from the
    instruction pointer or one array start takes a 32-bit displacement,
    3 bytes more than one from a base pointer at most 128 bytes away.
    Each array is therefore reached through eight base pointers and each
    constant through one of three into the table WEIGHTS, and the bases
    are hidden from the optimiser, which would otherwise fold them back
    into the one array start or the constants into the instruction
    pointer. A constant is loaded at each use, its base hidden anew: the
    compiler then takes it as a memory operand instead of holding it in a
    register or on the stack, and it cannot merge the loads (hiding the
    bases only every 8 to 40 values compiles a little faster but gives 50
    to 90 more instructions). 128-point sv3 forward: 16,491 -> 15,171
    bytes, 3,072 -> 3,088 instructions, stack accesses 375 -> 351; the
    operations and their order are unchanged, and so are the results."""
    import re
    index = {pair[0]: slot for slot, pair in enumerate(WEIGHTS[:31])}

    def weight(slot):
        base = slot // (SPAN // 2)
        return "weight%d(w%d, %d)" % (n, base, 2 * slot - SPAN * base - _base_bias(base, len(WEIGHTS)))

    constants = {}
    used = set()
    out = []
    stored_yet = False
    for line in lines:
        m = re.match(r"\s*const f64x2 (t\d+) = splat<f64x2>\(([^)]*)\);$", line)
        if m:
            constants[m.group(1)] = index[m.group(2)]
            continue
        m = re.match(r"(\s*const f64x2 t\d+ = )(mul_by_i|mul_by_minus_i)\((t\d+)\);$", line)
        if m:
            used.add(MASKS[m.group(2)])
            line = "%sflip_signs(swap_pairs(%s), %s);" % (m.group(1), m.group(3), weight(MASKS[m.group(2)]))
        head, _, tail = line.partition(" = ")
        if tail:
            def constant(t):
                if t.group(0) not in constants:
                    return t.group(0)
                used.add(constants[t.group(0)])
                return weight(constants[t.group(0)])
            line = head + " = " + re.sub(r"\bt\d+\b", constant, tail)
        if line.lstrip().startswith("store(") and not stored_yet:
            # The output bases are made at the first store, when the input
            # bases are no longer needed, so both sets are never live at once.
            stored_yet = True
            out += ["  double* out%d = dst + %d;" % (b, SPAN * b + SPAN // 2) for b in range(2 * n // SPAN)]
            out += ["  hide%d(out%d);" % (n, b) for b in range(2 * n // SPAN)]
        out.append(line)
    bases = sorted(set(slot // (SPAN // 2) for slot in used))
    setup = ["  const double* w%d = kWeights%d + %d;"
             % (b, n, SPAN * b + _base_bias(b, len(WEIGHTS))) for b in bases]
    setup += ["  const double* in%d = src + %d;" % (b, SPAN * b + SPAN // 2) for b in range(2 * n // SPAN)]
    setup += ["  hide%d(in%d);" % (n, b) for b in range(2 * n // SPAN)]
    return setup + out


# How many taken jumps a body carries (see reentry_points).
REENTRIES = {128: 7}


def reentry_points(lines, n):
    """The body with REENTRIES[n] taken jumps to the next instruction, each
    after the statement with the fewest live values in the middle half of
    its share of the body. Once a straight-line sequence misses the
    micro-op cache the front end decodes it to its next taken branch, so
    with no branch one evicted line near the start costs the whole body:
    the 128-point kernels, at the edge of what that cache holds, ran about
    210 ns a call or 255-290 ns by where the linker put them (8 of 32
    placements and directions slow at best of many runs) and, with the
    jumps, 209-227 ns at every placement. Where few values are live the
    compiler's allocation stays as it was (sv3 forward: the same 351 stack
    accesses; cutting at even divisions added 20 to 50)."""
    return emit_cpp.with_reentries(lines, lambda line: line.lstrip().startswith("const f64x2 t"),
                                   REENTRIES[n], "  reenter%d();" % n)


def near_helpers(n):
    """The table and the two helpers of short_addresses, file-local and
    named after the member (a unit holds several)."""
    return (["namespace {",
             "// The stored constants as pairs and the two sign masks, reached, like",
             "// the arrays, through base pointers hidden from the optimiser so that",
             "// every access takes an 8-bit displacement (a fetch-bound kernel).",
             "alignas(16) const double kWeights%d[] = {" % n]
            + ["    %s, %s," % pair for pair in WEIGHTS]
            + ["};",
               "template <class T>",
               "inline void hide%d(T*& pointer) {" % n,
               '  asm("" : "+r"(pointer));',
               "}",
               "// A taken jump to the next instruction: where the front end may return",
               "// to the micro-op cache after a miss.",
               "inline void reenter%d() {" % n,
               '  asm volatile("jmp 1f\\n1:");',
               "}",
               "inline f64x2 weight%d(const double*& base, int offset) {" % n,
               "  hide%d(base);" % n,
               "  return load_aligned<f64x2>(base + offset);",
               "}",
               "}  // namespace", ""])


def member(precision, kind, n, address):
    body = ['#include "dft/backends/pow2_kernels.h"', "",
            "#if " + nxr_builds.condition(BUILDS),
            "namespace NXR_BUILD_NS::bkd3_z {", "using namespace NXR_BUILD_NS::simd;", ""]
    rows = []
    functions = []
    for direction in ("fwd", "inv"):
        g = build(n, direction)
        check.check(g, contract.INTERLEAVED, n, direction, False, precision)
        # Written in an issue order, each input read where it is first
        # used: the order of the recipes above keeps whole stages alive
        # across the next one. Timed alone (sv3, best of rounds), the
        # whole-body greedy order was the faster up to 32 points (32: 44 ->
        # 41 ns), pieces of up to 256 operations at 64 (103 -> 92 ns).
        order = issue_order(g, n)
        if n in NEAR_BASES:
            lines = emit_cpp.body(reordered(g, order), precision, near_address, early_stores=True)
            lines = short_addresses(lines, n)
            lines = reentry_points(lines, n)
        else:
            lines = emit_cpp.body(reordered(g, order), precision, address, early_stores=True)
        letter = "f" if direction == "fwd" else "b"
        functions += _functions(n, letter, lines)
        counts = g.counts()
        rows.append("// row: name=bkd3_z::%so%d size=%d adds=%d muls=%d shuffles=%d"
                    % (letter, n, n, counts["add"], counts["mul"], counts["other"]))
    if n in NEAR_BASES:
        body += near_helpers(n)
    body += functions + ["}  // namespace NXR_BUILD_NS::bkd3_z", "#endif", ""]
    return body, rows


def gather(precision, paths, command, header):
    raise AssertionError("bkd3z has no tables")


FAMILY = contract.Family(
    name="bkd3z",
    precisions=("64f",),
    members={"64f": tuple(("c", n) for n in SIZES)},
    layouts={"c": contract.INTERLEAVED},
    graph=graph,
    kernel_name=kernel_name,
    member=member,
    builds=BUILDS,
    unit=lambda precision, kind, n: "small" if n <= 32 else str(n),
    gather=gather,
    tables=lambda precision: (),
    folder="backends",
    scaled=False,
)
