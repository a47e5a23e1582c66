"""The networks of the small-size batch codelets (family batch), one per
length, written once against a small complex-arithmetic interface (Ops) and
lowered either to interleaved vectors (re, im pairs in one vector) or to
split vectors (real parts in one vector, imaginary parts in another).

Every operation is one rounding, written where the codelets round: fmac is
a fused multiply-add (the contract fuses it in the builds that fuse and
rounds the product first elsewhere), mulc a rounded product. Products by
-i are exact: a lane exchange and a sign in the interleaved lowering, an
exchange of the roles of the two vectors in the split one. A product by
-i*s of a difference d takes the exchanged d and the sine pool (+s, -s) in
the interleaved lowering, so that one multiply-add gives w + (-i)*s*d.

The networks give the forward transform; a member whose inverse is the
mirror of its forward transform (output k of the inverse is output N - k
of the forward one, operation for operation) takes that mirror, the others
(lengths 9 and 32) carry the direction through their steps.

Variant switches: form is "c" (lane-count member), "vl" (whole-vector
member) or "cr" (split member); the few places where these members round
differently take the form.
"""
import struct

# Listed values of the pools: cosine cos(2 pi k/N) and sine sin(2 pi k/N),
# as written, never recomputed (some are a few units from the nearest
# double).
DOUBLE = {
    "CC_1_3": "-0.5", "SS_1_3": "0.8660254037844386",
    "CC_1_5": "0.30901699437494745", "CC_2_5": "-0.8090169943749473",
    "SS_1_5": "0.9510565162951535", "SS_2_5": "0.5877852522924732",
    "CC_1_7": "0.6234898018587336", "CC_2_7": "-0.22252093395631434",
    "CC_3_7": "-0.900968867902419", "SS_1_7": "0.7818314824680298",
    "SS_2_7": "0.9749279121818236", "SS_3_7": "0.43388373911755823",
    "CC_1_9": "0.766044443118978", "SS_1_9": "0.6427876096865394",
    "CC_2_9": "0.17364817766693036", "SS_2_9": "0.984807753012208",
    "CC_4_9": "-0.9396926207859084", "SS_4_9": "0.3420201433256687",
    "CC_1_11": "0.8412535328311812", "CC_2_11": "0.41541501300188644",
    "CC_3_11": "-0.142314838273285", "CC_4_11": "-0.654860733945285",
    "CC_5_11": "-0.9594929736144974", "SS_1_11": "0.5406408174555976",
    "SS_2_11": "0.9096319953545183", "SS_3_11": "0.9898214418809328",
    "SS_4_11": "0.7557495743542583", "SS_5_11": "0.28173255684142967",
    "CC_1_13": "0.8854560256532099", "CC_2_13": "0.5680647467311559",
    "CC_3_13": "0.120536680255323", "CC_4_13": "-0.35460488704253545",
    "CC_5_13": "-0.7485107481711012", "CC_6_13": "-0.970941817426052",
    "SS_1_13": "0.4647231720437685", "SS_2_13": "0.8229838658936564",
    "SS_3_13": "0.992708874098054", "SS_4_13": "0.9350162426854148",
    "SS_5_13": "0.6631226582407952", "SS_6_13": "0.23931566428755768",
    "CC_1_8": "0.7071067811865476", "SS_1_8": "0.7071067811865476",
    "CC_3_8": "-0.7071067811865476",
    "CC_1_16": "0.9238795325112867", "SS_1_16": "0.3826834323650898",
    "CC_3_16": "0.3826834323650898", "SS_3_16": "0.9238795325112867",
    "CC_5_16": "-0.3826834323650898", "CC_7_16": "-0.9238795325112867",
    "CC_9_16": "-0.9238795325112867", "SS_9_16": "-0.3826834323650898",
    "CC_1_32": "0.9807852804032304", "SS_1_32": "0.19509032201612825",
    "CC_3_32": "0.8314696123025452", "SS_3_32": "0.5555702330196022",
    "CC_5_32": "0.5555702330196022", "SS_5_32": "0.8314696123025452",
    "CC_7_32": "0.19509032201612825", "SS_7_32": "0.9807852804032304",
    "CC_9_32": "-0.19509032201612825", "SS_9_32": "0.9807852804032304",
    "CC_15_32": "-0.9807852804032304", "SS_15_32": "0.19509032201612825",
    "CC_21_32": "-0.5555702330196022", "SS_21_32": "-0.8314696123025452",
}


def to_float32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def single_text(text):
    """The shortest decimal that reads back as the float nearest the
    double literal."""
    x = to_float32(float(text))
    for digits in range(1, 10):
        candidate = "%.*g" % (digits, x)
        if to_float32(float(candidate)) == x:
            break
    if "." not in candidate and "e" not in candidate:
        candidate += ".0"
    return candidate + "f"


def pool_value(name, precision):
    v = float(DOUBLE[name])
    return to_float32(v) if precision == "32f" else v


def pool_text(name, precision):
    return single_text(DOUBLE[name]) if precision == "32f" else DOUBLE[name]


class _Folding:
    """Sign folding shared by both lowerings: a negation is exact, so it
    rides into the next addition, subtraction or fused operation."""

    def _inner(self, x):
        return self.g.args(x)[0] if self.g.op(x) == "neg" else None

    def _add(self, a, b):
        return self.g.add(a, b)

    def _sub(self, a, b):
        return self.g.sub(a, b)

    def _fma(self, x, c, w):
        """x*c + w, one rounding."""
        wi = self._inner(w)
        xi = self._inner(x)
        if xi is not None:
            return self._fnma(xi, c, w)
        if wi is not None:
            return self.g.mul_sub(x, c, wi)
        return self.g.mul_add(x, c, w)

    def _fnma(self, x, c, w):
        """w - x*c, one rounding."""
        xi = self._inner(x)
        if xi is not None:
            return self._fma(xi, c, w)
        wi = self._inner(w)
        if wi is not None:
            return self.g.neg(self.g.mul_add(x, c, wi))
        return self.g.neg_mul_add(x, c, w)

    def _fms(self, x, c, w):
        """x*c - w, one rounding."""
        xi = self._inner(x)
        if xi is not None:
            return self.g.neg(self._fma(xi, c, w))
        wi = self._inner(w)
        if wi is not None:
            return self.g.mul_add(x, c, wi)
        return self.g.mul_sub(x, c, w)

    def _mul(self, x, c):
        xi = self._inner(x)
        if xi is not None:
            return self.g.neg(self.g.mul(xi, c))
        return self.g.mul(x, c)


class Interleaved(_Folding):
    """A complex value is one node; constants are the named pools."""

    def __init__(self, graph, precision):
        self.g = graph
        self.precision = precision

    def _pool(self, name):
        v = pool_value(name, self.precision)
        values = (v, -v) if name.startswith("SS") else (v, v)
        return self.g.const(values, (name, name))

    def add(self, x, y):
        return self._add(x, y)

    def sub(self, x, y):
        return self._sub(x, y)

    def neg(self, x):
        return self.g.neg(x)

    def mi(self, x):
        """-i*x, exact."""
        xi = self._inner(x)
        if xi is not None:
            return self.g.neg(self.mi(xi))
        return self.g.unary("mul_by_minus_i", x)

    def pi(self, x):
        """+i*x, exact."""
        xi = self._inner(x)
        if xi is not None:
            return self.g.neg(self.pi(xi))
        return self.g.unary("mul_by_i", x)

    def mulc(self, c, x):
        return self._mul(x, self._pool(c))

    def fmac(self, c, x, w):
        return self._fma(x, self._pool(c), w)

    def fnmac(self, c, x, w):
        return self._fnma(x, self._pool(c), w)

    def fmsc(self, c, x, w):
        return self._fms(x, self._pool(c), w)

    def _swap(self, x):
        xi = self._inner(x)
        if xi is not None:
            return self.g.neg(self.g.unary("swap", xi))
        return self.g.unary("swap", x)

    def ms(self, s, d):
        """-i*s*d, the product rounded."""
        return self._mul(self._swap(d), self._pool(s))

    def fms(self, s, d, w):
        """w + (-i*s*d), one rounding per part."""
        return self._fma(self._swap(d), self._pool(s), w)

    def fnms(self, s, d, w):
        """w - (-i*s*d)."""
        return self._fnma(self._swap(d), self._pool(s), w)

    def fmss(self, s, d, w):
        """(-i*s*d) - w."""
        return self._fms(self._swap(d), self._pool(s), w)

    def parts(self, for_re, for_im):
        """The real part of one value with the imaginary part of another;
        the interleaved members compute both parts alike, so the first."""
        del for_im
        return for_re


class Split(_Folding):
    """A complex value is a pair of nodes (re, im), one sequence per lane;
    constants are broadcast literals."""

    def __init__(self, graph, precision):
        self.g = graph
        self.precision = precision

    def _const(self, name):
        return self.g.const((pool_value(name, self.precision),), (pool_text(name, self.precision),))

    def add(self, x, y):
        return (self._add(x[0], y[0]), self._add(x[1], y[1]))

    def sub(self, x, y):
        return (self._sub(x[0], y[0]), self._sub(x[1], y[1]))

    def neg(self, x):
        return (self.g.neg(x[0]), self.g.neg(x[1]))

    def mi(self, x):
        return (x[1], self.g.neg(x[0]))

    def pi(self, x):
        return (self.g.neg(x[1]), x[0])

    def mulc(self, c, x):
        k = self._const(c)
        return (self._mul(x[0], k), self._mul(x[1], k))

    def fmac(self, c, x, w):
        k = self._const(c)
        return (self._fma(x[0], k, w[0]), self._fma(x[1], k, w[1]))

    def fnmac(self, c, x, w):
        k = self._const(c)
        return (self._fnma(x[0], k, w[0]), self._fnma(x[1], k, w[1]))

    def fmsc(self, c, x, w):
        k = self._const(c)
        return (self._fms(x[0], k, w[0]), self._fms(x[1], k, w[1]))

    # -i*s*d = (s*Im d, -s*Re d)
    def ms(self, s, d):
        k = self._const(s)
        return (self._mul(d[1], k), self.g.neg(self._mul(d[0], k)))

    def fms(self, s, d, w):
        k = self._const(s)
        return (self._fma(d[1], k, w[0]), self._fnma(d[0], k, w[1]))

    def fnms(self, s, d, w):
        k = self._const(s)
        return (self._fnma(d[1], k, w[0]), self._fma(d[0], k, w[1]))

    def fmss(self, s, d, w):
        k = self._const(s)
        return (self._fms(d[1], k, w[0]), self.g.neg(self._fma(d[0], k, w[1])))

    def parts(self, for_re, for_im):
        return (for_re[0], for_im[1])


# -- helpers ------------------------------------------------------------

def sine_sum(A, terms):
    """-i * sum(sign * s * d) over terms (sign, pool, d) in this order: the
    first a rounded product, each further one fused."""
    sign, s, d = terms[0]
    acc = A.ms(s, d)
    if sign < 0:
        acc = A.neg(acc)
    for sign, s, d in terms[1:]:
        acc = A.fms(s, d, acc) if sign > 0 else A.fnms(s, d, acc)
    return acc


def chain(A, start, terms):
    """start + sum(c * a) by fused multiply-adds in the order given."""
    acc = start
    for c, a in terms:
        acc = A.fmac(c, a, acc)
    return acc


def butterfly3(A, a, b, c, variant="fused"):
    """(y0, y1, y2) of the forward 3-point transform of (a, b, c)."""
    s = A.add(b, c)
    d = A.sub(b, c)
    y0 = A.add(s, a)
    t = A.fmac("CC_1_3", s, a)
    if variant == "fused":
        return [y0, A.fms("SS_1_3", d, t), A.fnms("SS_1_3", d, t)]
    p = A.ms("SS_1_3", d)
    return [y0, A.add(t, p), A.sub(t, p)]


def _index(j, k, n):
    """(cosine pool index, sine sign) of exp(-2 pi i jk/n)."""
    r = (j * k) % n
    h = (n - 1) // 2
    return (r, 1) if r <= h else (n - r, -1)


def odd_prime(A, xs, cos_order=None, x0_sum=None):
    """The symmetric scheme of an odd prime length: pair sums a_k and
    differences b_k, cosine chains from x0 taking the pairs from the last
    one down, sine sums from the k = 2 product then k = 1, 3, 4, ..."""
    n = len(xs)
    h = (n - 1) // 2
    a = [None] + [A.add(xs[k], xs[n - k]) for k in range(1, h + 1)]
    b = [None] + [A.sub(xs[k], xs[n - k]) for k in range(1, h + 1)]
    if x0_sum is not None:
        x0 = x0_sum(a, xs[0])
    else:
        total = a[1]
        for k in range(2, h + 1):
            total = A.add(total, a[k])
        x0 = A.add(total, xs[0])
    out = [None] * n
    out[0] = x0
    order = [2, 1] + list(range(3, h + 1))
    for m in range(1, h + 1):
        if cos_order is not None:
            cosine = cos_order(m, a, xs[0])
        else:
            cosine = chain(A, xs[0], [("CC_%d_%d" % (_index(m, k, n)[0], n), a[k])
                                      for k in range(h, 0, -1)])
        terms = []
        for k in order:
            r, sign = _index(m, k, n)
            terms.append((sign, "SS_%d_%d" % (r, n), b[k]))
        v = sine_sum(A, terms)
        out[m] = A.add(cosine, v)
        out[n - m] = A.sub(cosine, v)
    return out


def five(A, u, c2_order="first"):
    """The 5-point transform with the second cosine sum in the given order
    (first: the s2 term onto u0 first; second: the s1 term first)."""
    s1, d1 = A.add(u[1], u[4]), A.sub(u[1], u[4])
    s2, d2 = A.add(u[2], u[3]), A.sub(u[2], u[3])
    x0 = A.add(A.add(s1, s2), u[0])
    c1 = A.fmac("CC_1_5", s1, A.fmac("CC_2_5", s2, u[0]))
    first = A.fmac("CC_2_5", s1, A.fmac("CC_1_5", s2, u[0]))
    second = A.fmac("CC_1_5", s2, A.fmac("CC_2_5", s1, u[0]))
    c2 = {"first": first, "second": second, "im_second": A.parts(first, second)}[c2_order]
    v1 = sine_sum(A, [(1, "SS_2_5", d2), (1, "SS_1_5", d1)])
    v2 = sine_sum(A, [(-1, "SS_1_5", d2), (1, "SS_2_5", d1)])
    return [x0, A.add(c1, v1), A.add(c2, v2), A.sub(c2, v2), A.sub(c1, v1)]


def _cos7(m, k):
    return "CC_%d_7" % _index(m, k, 7)[0]


def seven(A, y, variant="plain"):
    """The 7-point transform. Variants: vl, the whole-vector cosine orders
    of the second row of length 14; cr_fwd and cr_inv, the split members'
    groupings (X0 as (a1 + a2) + (a3 + x0); forward cosine sums as two
    halves, the a2 products rounded; inverse chains in other orders)."""
    if variant == "plain":
        return odd_prime(A, y)

    def x0_sum(a, x0):
        return A.add(A.add(a[1], a[2]), A.add(a[3], x0))

    def cos_order(m, a, x0):
        if variant == "vl":
            if m == 2:
                return chain(A, x0, [("CC_3_7", a[2]), ("CC_2_7", a[1]), ("CC_1_7", a[3])])
            if m == 3:
                return chain(A, x0, [("CC_3_7", a[1]), ("CC_2_7", a[3]), ("CC_1_7", a[2])])
            return chain(A, x0, [("CC_3_7", a[3]), ("CC_2_7", a[2]), ("CC_1_7", a[1])])
        plain = chain(A, x0, [(_cos7(m, k), a[k]) for k in (3, 2, 1)])
        if variant == "cr_fwd":
            first = A.fmac(_cos7(m, 1), a[1], A.mulc(_cos7(m, 2), a[2]))
            fused = A.add(first, A.fmac(_cos7(m, 3), a[3], x0))
            if m != 3:
                return fused
            return A.parts(fused, A.add(first, A.add(A.mulc(_cos7(m, 3), a[3]), x0)))
        if m == 2:
            return A.parts(chain(A, x0, [(_cos7(2, k), a[k]) for k in (2, 3, 1)]),
                           chain(A, x0, [(_cos7(2, k), a[k]) for k in (2, 1, 3)]))
        if m == 3:
            return A.parts(plain, chain(A, x0, [(_cos7(3, k), a[k]) for k in (1, 3, 2)]))
        return plain

    return odd_prime(A, y, cos_order=cos_order,
                     x0_sum=x0_sum if variant in ("cr_fwd", "cr_inv") else None)


def eleven(A, y, variant="plain"):
    """The 11-point transform; the split members group X0 as
    ((s1 + s2) + (s3 + s4)) + (s5 + x0), and the forward ones each cosine
    sum as (fma + fma) + fma with the even terms' products rounded."""
    if variant == "plain":
        return odd_prime(A, y)

    def x0_sum(a, x0):
        return A.add(A.add(A.add(a[1], a[2]), A.add(a[3], a[4])), A.add(a[5], x0))

    def cos_order(m, a, x0):
        c = lambda k: "CC_%d_11" % _index(m, k, 11)[0]
        if variant == "cr_inv":
            return chain(A, x0, [(c(k), a[k]) for k in (5, 4, 3, 2, 1)])
        return A.add(A.add(A.fmac(c(1), a[1], A.mulc(c(2), a[2])), A.fmac(c(3), a[3], A.mulc(c(4), a[4]))),
                     A.fmac(c(5), a[5], x0))

    return odd_prime(A, y, cos_order=cos_order, x0_sum=x0_sum)


def _split_variant(form, inverse):
    if form != "cr":
        return "plain"
    return "cr_inv" if inverse else "cr_fwd"


# -- lengths --------------------------------------------------------------

def n1(A, x, form, inverse=False):
    return [x[0]]


def n2(A, x, form, inverse=False):
    return [A.add(x[0], x[1]), A.sub(x[0], x[1])]


def n3(A, x, form, inverse=False):
    return butterfly3(A, x[0], x[1], x[2], "separate" if form == "cr" and inverse else "fused")


def n4(A, x, form, inverse=False):
    a, b = A.add(x[0], x[2]), A.sub(x[0], x[2])
    c, d = A.add(x[1], x[3]), A.sub(x[1], x[3])
    e = A.mi(d)
    return [A.add(a, c), A.add(b, e), A.sub(a, c), A.sub(b, e)]


def n5(A, x, form, inverse=False):
    return five(A, x, "im_second" if form == "cr" else "first")


def n6(A, x, form, inverse=False):
    variant = "separate" if form == "cr" and not inverse else "fused"
    a = butterfly3(A, x[0], x[2], x[4], variant)
    b = butterfly3(A, x[3], x[5], x[1], variant)
    return [A.add(a[0], b[0]), A.sub(a[1], b[1]), A.add(a[2], b[2]),
            A.sub(a[0], b[0]), A.add(a[1], b[1]), A.sub(a[2], b[2])]


def n7(A, x, form, inverse=False):
    return seven(A, x, _split_variant(form, inverse))


def n8(A, x, form, inverse=False):
    s = [A.add(x[n], x[n + 4]) for n in range(4)]
    d = [A.sub(x[n], x[n + 4]) for n in range(4)]
    e0, e1 = A.add(s[0], s[2]), A.add(s[1], s[3])
    y = [None] * 8
    y[0], y[4] = A.add(e0, e1), A.sub(e0, e1)
    b = A.mi(A.sub(s[1], s[3]))
    f = A.sub(s[0], s[2])
    y[2], y[6] = A.add(f, b), A.sub(f, b)
    if form == "cr":
        return _split8(A, d, y)
    m = A.mulc("CC_1_8", d[3])
    p = A.fmsc("CC_1_8", d[1], m)                 # c8 d1 - c8 d3
    q = A.neg(A.fmac("CC_1_8", d[1], m))          # -c8 d1 - c8 d3
    t1 = A.mi(A.sub(q, d[2]))
    t3 = A.mi(A.add(q, d[2]))
    g, h = A.add(d[0], p), A.sub(d[0], p)
    y[1], y[7] = A.sub(g, t1), A.add(g, t1)
    y[3], y[5] = A.sub(h, t3), A.add(h, t3)
    return y


def _split8(A, d, y):
    """The odd outputs of the split members of length 8: d0 -+ i d2 and
    d1 -+ i d3, then d1 - i d3 times c8 - i c8 and d1 + i d3 times
    -c8 - i c8, each part one fused product onto the other part's rounded
    product."""
    e0, f0 = A.add(d[0], A.mi(d[2])), A.sub(d[0], A.mi(d[2]))
    e1, f1 = A.add(d[1], A.mi(d[3])), A.sub(d[1], A.mi(d[3]))
    h = A._const("CC_1_8")
    m = A._mul(e1[1], h)
    w = (A._fma(e1[0], h, m), A._fnma(e1[0], h, m))
    m2 = A._mul(f1[1], h)
    z = (A._fnma(f1[0], h, m2), A.g.neg(A._fma(f1[0], h, m2)))
    y[1], y[5] = A.add(e0, w), A.sub(e0, w)
    y[3], y[7] = A.add(f0, z), A.sub(f0, z)
    return y


def _split16(A, x, inverse):
    """The split members of length 16: the odd outputs folded into two
    quarter-length transforms (outputs 4j + 1 and 4j + 3). The inverse is
    the conjugate scheme, fusing the products of q1, e2 and f2 into the
    sums that take them."""
    rot = A.pi if inverse else A.mi
    g = [A.add(x[n], x[n + 8]) for n in range(8)]
    d = [A.sub(x[n], x[n + 8]) for n in range(8)]
    p = [A.add(g[n], g[n + 4]) for n in range(4)]
    q = [A.sub(g[n], g[n + 4]) for n in range(4)]
    y = [None] * 16
    e, f = A.add(p[0], p[2]), A.add(p[1], p[3])
    y[0], y[8] = A.add(e, f), A.sub(e, f)
    b = rot(A.sub(p[1], p[3]))
    r = A.sub(p[0], p[2])
    y[4], y[12] = A.add(r, b), A.sub(r, b)
    h3 = A.neg(A.mulc("CC_1_8", A.sub(q[3], rot(q[3]))))
    u1 = A.add(q[1], rot(q[1]))
    if inverse:
        both, diff = A.fmac("CC_1_8", u1, h3), A.fmac("CC_1_8", u1, A.neg(h3))
    else:
        h1 = A.mulc("CC_1_8", u1)
        both, diff = A.add(h1, h3), A.sub(h1, h3)
    a, a2 = A.add(q[0], rot(q[2])), A.sub(q[0], rot(q[2]))
    t = rot(diff)
    y[2], y[10], y[6], y[14] = A.add(a, both), A.sub(a, both), A.add(a2, t), A.sub(a2, t)
    en = [A.add(d[n], rot(d[n + 4])) for n in range(4)]
    fn = [A.sub(d[n], rot(d[n + 4])) for n in range(4)]
    we1 = twiddle(A, en[1], "CC_1_16", "SS_1_16", inverse)
    we3 = twiddle(A, en[3], "CC_3_16", "SS_3_16", inverse)
    wf1 = twiddle(A, fn[1], "CC_3_16", "SS_3_16", inverse)
    wf3 = A.neg(twiddle(A, fn[3], "CC_1_16", "SS_1_16", inverse))
    e2 = A.add(en[2], rot(en[2]))
    f2 = A.sub(fn[2], rot(fn[2]))
    if inverse:
        ep, em = A.fmac("CC_1_8", e2, en[0]), A.fnmac("CC_1_8", e2, en[0])
        fp, fm = A.fnmac("CC_1_8", f2, fn[0]), A.fmac("CC_1_8", f2, fn[0])
    else:
        we2, wf2 = A.mulc("CC_1_8", e2), A.neg(A.mulc("CC_1_8", f2))
        ep, em = A.add(en[0], we2), A.sub(en[0], we2)
        fp, fm = A.add(fn[0], wf2), A.sub(fn[0], wf2)
    s1, t1 = A.add(we1, we3), rot(A.sub(we1, we3))
    s3, t3 = A.add(wf1, wf3), rot(A.sub(wf1, wf3))
    y[1], y[9], y[5], y[13] = A.add(ep, s1), A.sub(ep, s1), A.add(em, t1), A.sub(em, t1)
    y[3], y[11], y[7], y[15] = A.add(fp, s3), A.sub(fp, s3), A.add(fm, t3), A.sub(fm, t3)
    return y


def n16(A, x, form, inverse=False):
    if form == "cr":
        return _split16(A, x, inverse)
    g = [A.add(x[n], x[n + 8]) for n in range(8)]
    d = [A.sub(x[n], x[n + 8]) for n in range(8)]
    p = [A.add(g[n], g[n + 4]) for n in range(4)]
    q = [A.sub(g[n], g[n + 4]) for n in range(4)]
    y = [None] * 16
    e, f = A.add(p[0], p[2]), A.add(p[1], p[3])
    y[0], y[8] = A.add(e, f), A.sub(e, f)
    b = A.mi(A.sub(p[1], p[3]))
    r = A.sub(p[0], p[2])
    y[4], y[12] = A.add(r, b), A.sub(r, b)
    if form == "c":
        m1, m3 = A.mulc("CC_1_8", q[1]), A.mulc("CC_1_8", q[3])
        u, v = A.sub(m1, m3), A.add(m1, m3)
    else:
        m = A.mulc("CC_1_8", q[3])
        u, v = A.fmsc("CC_1_8", q[1], m), A.fmac("CC_1_8", q[1], m)
    h, h2 = A.mi(A.add(q[2], v)), A.mi(A.sub(q[2], v))
    a, a2 = A.add(q[0], u), A.sub(q[0], u)
    y[2], y[14], y[10], y[6] = A.add(a, h), A.sub(a, h), A.add(a2, h2), A.sub(a2, h2)
    m6 = A.mulc("CC_1_8", d[6])
    L = A.fmsc("CC_1_8", d[2], m6)
    T = A.neg(A.fmac("CC_1_8", d[2], m6))
    O = A.fmsc("CC_1_16", d[1], A.mulc("CC_3_16", d[5]))
    M = A.neg(A.fmac("CC_1_16", d[5], A.mulc("CC_3_16", d[1])))
    R = A.fmsc("CC_3_16", d[3], A.mulc("CC_1_16", d[7]))
    Q = A.neg(A.fmac("CC_3_16", d[7], A.mulc("CC_1_16", d[3])))
    dl, dm = A.add(d[0], L), A.sub(d[0], L)
    orr, mq, ro = A.add(O, R), A.sub(M, Q), A.sub(R, O)
    A1, B1 = A.add(dl, orr), A.add(A.sub(T, d[4]), A.add(M, Q))
    A3, B3 = A.sub(dm, mq), A.add(ro, A.add(d[4], T))
    A5, B5 = A.add(dm, mq), A.sub(ro, A.add(d[4], T))
    A7, B7 = A.sub(dl, orr), A.add(A.add(M, Q), A.sub(d[4], T))
    for k, ak, bk in ((1, A1, B1), (3, A3, B3), (5, A5, B5), (7, A7, B7)):
        t = A.mi(bk)
        y[k], y[16 - k] = A.sub(ak, t), A.add(ak, t)
    return y


def twiddle(A, y, c, s, inverse):
    """y * (c -+ i s): the sine product rounded, the cosine one fused."""
    if inverse:
        return A.fmsc(c, y, A.ms(s, y))
    return A.fmac(c, y, A.ms(s, y))


def b3_direction(A, a, b, c, inverse, variant):
    y = butterfly3(A, a, b, c, variant)
    return [y[0], y[2], y[1]] if inverse else y


def n9(A, x, form, inverse=False):
    col = "separate" if form == "cr" and not inverse else "fused"
    row = "separate" if form == "cr" else "fused"
    Y = [b3_direction(A, x[n], x[n + 3], x[n + 6], inverse, col) for n in range(3)]
    w = {(1, 1): 1, (2, 1): 2, (1, 2): 2, (2, 2): 4}
    T = [list(Y[0]), [Y[1][0], None, None], [Y[2][0], None, None]]
    for (n, k), e in w.items():
        T[n][k] = twiddle(A, Y[n][k], "CC_%d_9" % e, "SS_%d_9" % e, inverse)
    X = [None] * 9
    for k2 in range(3):
        z = b3_direction(A, T[0][k2], T[1][k2], T[2][k2], inverse, row)
        for k1 in range(3):
            X[k2 + 3 * k1] = z[k1]
    return X


def n10(A, x, form, inverse=False):
    if form == "c":
        even_order = odd_order = "first"
    elif form == "vl":
        even_order, odd_order = "first", "second"
    else:
        even_order = odd_order = "im_second"
    E = five(A, [x[0], x[2], x[4], x[6], x[8]], even_order)
    O = five(A, [x[5], x[7], x[9], x[1], x[3]], odd_order)
    X = [None] * 10
    for k in range(10):
        X[k] = A.add(E[k % 5], O[k % 5]) if k % 2 == 0 else A.sub(E[k % 5], O[k % 5])
    return X


def n11(A, x, form, inverse=False):
    return eleven(A, x, _split_variant(form, inverse))


def n12(A, x, form, inverse=False):
    triples = [(x[0], x[4], x[8]), (x[3], x[7], x[11]), (x[6], x[10], x[2]), (x[9], x[1], x[5])]
    variant = "separate" if form == "cr" and not inverse else "fused"
    Y = [butterfly3(A, *t, variant=variant) for t in triples]
    X = [None] * 12
    for p in range(3):
        u0, u1 = A.add(Y[0][p], Y[2][p]), A.sub(Y[0][p], Y[2][p])
        g0, g1 = A.add(Y[1][p], Y[3][p]), A.sub(Y[1][p], Y[3][p])
        w = A.mi(g1)
        Z = [A.add(u0, g0), A.add(u1, w), A.sub(u0, g0), A.sub(u1, w)]
        for z in range(4):
            X[(4 * p + 9 * z) % 12] = Z[z]
    return X


# Cosine sums of length 13 as two partial sums, the pairs k in order.
_THIRTEEN_A = {1: (5, 3, 1), 2: (5, 2, 1), 3: (3, 2, 1), 4: (4, 2, 1), 5: (4, 2, 1), 6: (6, 4, 1)}
_THIRTEEN_B = {1: (6, 4, 2), 2: (4, 3, 6), 3: (6, 5, 4), 4: (5, 6, 3), 5: (6, 3, 5), 6: (5, 3, 2)}


def n13(A, x, form, inverse=False):
    def x0_sum(a, x0):
        if form == "vl":
            return A.add(A.add(A.add(a[5], a[6]), A.add(a[3], a[4])), A.add(A.add(a[1], a[2]), x0))
        return A.add(A.add(A.add(a[1], a[2]), A.add(a[3], a[4])), A.add(A.add(a[5], a[6]), x0))

    def cos_order(m, a, x0):
        first = _THIRTEEN_A[m]
        part_a = A.mulc("CC_%d_13" % _index(m, first[0], 13)[0], a[first[0]])
        part_a = chain(A, part_a, [("CC_%d_13" % _index(m, k, 13)[0], a[k]) for k in first[1:]])
        part_b = chain(A, x0, [("CC_%d_13" % _index(m, k, 13)[0], a[k]) for k in _THIRTEEN_B[m]])
        return A.add(part_a, part_b)

    return odd_prime(A, x, cos_order=cos_order, x0_sum=x0_sum)


def n14(A, x, form, inverse=False):
    rows = [[x[(7 * r + 2 * m) % 14] for m in range(7)] for r in range(2)]
    split = _split_variant(form, inverse)
    a = seven(A, rows[0], split)
    b = seven(A, rows[1], "vl" if form == "vl" else split)
    X = [None] * 14
    for k in range(7):
        X[(8 * k) % 14] = A.add(a[k], b[k])
        X[(8 * k + 7) % 14] = A.sub(a[k], b[k])
    return X


def n15(A, x, form, inverse=False):
    rows = [[x[(5 * r + 3 * m) % 15] for m in range(5)] for r in range(3)]
    orders = {"c": ("first",) * 3, "vl": ("first", "second", "second"), "cr": ("im_second",) * 3}
    R = [five(A, rows[r], orders[form][r]) for r in range(3)]
    variant = "separate" if form == "cr" else "fused"
    X = [None] * 15
    for k in range(5):
        y = butterfly3(A, R[0][k], R[1][k], R[2][k], variant)
        for q in range(3):
            X[(6 * k + 10 * q) % 15] = y[q]
    return X


# Pools of the twiddles of length 32 by exponent e = g k.
_TW32 = {1: ("CC_1_32", "SS_1_32"), 2: ("CC_1_16", "SS_1_16"), 3: ("CC_3_32", "SS_3_32"),
         4: ("CC_1_8", "SS_1_8"), 5: ("CC_5_32", "SS_5_32"), 6: ("CC_3_16", "SS_3_16"),
         7: ("CC_7_32", "SS_7_32"), 9: ("CC_9_32", "SS_9_32"), 10: ("CC_5_16", "SS_3_16"),
         12: ("CC_3_8", "SS_1_8"), 14: ("CC_7_16", "SS_1_16"), 15: ("CC_15_32", "SS_15_32"),
         18: ("CC_9_16", "SS_9_16"), 21: ("CC_21_32", "SS_21_32")}


def _split32_odd(A, Q, X, k, rot, inverse):
    """The odd half of an 8-point transform of the split members of length
    32: Q1 +- i Q3 times the eighth root, each part one fused product onto
    the rounded product of the other part's sum."""
    E, E2 = A.add(Q[0], rot(Q[2])), A.sub(Q[0], rot(Q[2]))
    p, q = A.add(Q[1], rot(Q[3]))
    p2, q2 = A.sub(Q[1], rot(Q[3]))
    h = A._const("CC_1_8")
    n, n2 = A._mul(q, h), A._mul(q2, h)
    if inverse:
        F = (A._fms(p, h, n), A._fma(p, h, n))
        F2 = (A.g.neg(A._fma(p2, h, n2)), A._fms(p2, h, n2))
    else:
        F = (A._fma(p, h, n), A._fnma(p, h, n))
        F2 = (A._fnma(p2, h, n2), A.g.neg(A._fma(p2, h, n2)))
    X[k + 4], X[k + 20] = A.add(E, F), A.sub(E, F)
    X[k + 12], X[k + 28] = A.add(E2, F2), A.sub(E2, F2)


def n32(A, x, form, inverse=False):
    rot = A.pi if inverse else A.mi        # the direction's -i (forward)
    Y = []
    for g in range(8):
        a, b = A.add(x[g], x[g + 16]), A.sub(x[g], x[g + 16])
        c, d = A.add(x[g + 8], x[g + 24]), A.sub(x[g + 8], x[g + 24])
        r = rot(d)
        Y.append([A.add(a, c), A.add(b, r), A.sub(a, c), A.sub(b, r)])
    T = [[None] * 4 for _ in range(8)]
    for g in range(8):
        for k in range(4):
            e = g * k
            if e == 0:
                T[g][k] = Y[g][k]
            elif e == 8:
                T[g][k] = rot(Y[g][k])
            elif form == "cr" and e == 4:
                T[g][k] = A.mulc("CC_1_8", A.add(Y[g][k], rot(Y[g][k])))
            elif form == "cr" and e == 12:
                T[g][k] = A.mulc("CC_3_8", A.sub(Y[g][k], rot(Y[g][k])))
            else:
                c, s = _TW32[e]
                T[g][k] = twiddle(A, Y[g][k], c, s, inverse)
    X = [None] * 32
    for k in range(4):
        P = [A.add(T[g][k], T[g + 4][k]) for g in range(4)]
        Q = [A.sub(T[g][k], T[g + 4][k]) for g in range(4)]
        a, b = A.add(P[0], P[2]), A.add(P[1], P[3])
        d, t = A.sub(P[0], P[2]), A.sub(P[1], P[3])
        X[k], X[k + 16] = A.add(a, b), A.sub(a, b)
        r = rot(t)
        X[k + 8], X[k + 24] = A.add(d, r), A.sub(d, r)
        if form == "cr":
            _split32_odd(A, Q, X, k, rot, inverse)
            continue
        m = A.mulc("CC_1_8", Q[3])
        u = A.fmsc("CC_1_8", Q[1], m)
        v = A.neg(A.fmac("CC_1_8", Q[1], m))
        e1, e2 = A.add(Q[0], u), A.sub(Q[0], u)
        f1, f2 = rot(A.sub(v, Q[2])), rot(A.add(v, Q[2]))
        # e + i*f forward is e - (-i*f)
        X[k + 4], X[k + 28] = A.sub(e1, f1), A.add(e1, f1)
        X[k + 12], X[k + 20] = A.sub(e2, f2), A.add(e2, f2)
    return X


NETWORKS = {1: n1, 2: n2, 3: n3, 4: n4, 5: n5, 6: n6, 7: n7, 8: n8, 9: n9, 10: n10,
            11: n11, 12: n12, 13: n13, 14: n14, 15: n15, 16: n16, 32: n32}
# Lengths whose inverse carries the direction through its steps; every other
# inverse is the mirror of the forward network.
DIRECTED = (9, 32)


def network(A, xs, form, direction):
    n = len(xs)
    inverse = direction == "inv"
    out = NETWORKS[n](A, xs, form, inverse)
    directed = n in DIRECTED or (form == "cr" and n == 16)
    if inverse and not directed:
        out = [out[0]] + out[1:][::-1]
    return out
