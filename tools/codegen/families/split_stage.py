"""Family wrapper: the p-point butterflies of the split-complex stage kernels
of the prime-factor engines, radices 2, 3, 4, 5, 6, 7, 8, 11, 13 and 16.

Unlike the other families this one exports nothing: it writes one header
per precision of inline function templates over the vector contract,

    template <class V> inline void dft_fwd(V (&re)[p], V (&im)[p]);
    template <class V> inline void dft_inv(V (&re)[p], V (&im)[p]);

in namespace NXR_BUILD_NS::split_stage_<precision>, overloaded on p. Every
lane of V carries its own transform (split form), so one function serves
every vector width of a build and its scalar tail; the hand-written stage
drivers (dft/primefactor/) gather the points, apply the stage twiddles and
lay out the results around it.

The radices whose points fill the register file (8, 11, 13 and 16) also
get a streaming form for the first stages,

    template <class V, class In, class Out>
    inline void dft_fwd(radix<p>, const In& in, const Out& out);

which reads point k as in.re(k), in.im(k) where it is first needed and
hands each finished block of W results (W = 4 floats or 2 doubles) to
out.block(b, re[W], im[W]): results bW ... bW + W - 1, or the last W
results for the last block of a p that W does not divide.
The two arrays of the other form hold 2p vectors, twice the register file
of every build from p = 16 on, so everything they hold is spilled and read
back; the streaming form's body is issued in a register-aware order
(schedule.py) in which points arrive late and blocks leave early. The
arithmetic is the same graph: both forms give the same bits.

Every radix but 2 in single precision, and every radix in double
precision (whose SSE leaves run each transform so), also get a
form for a lone transform of a leaf, one interleaved complex value a
vector (128 bits double; 64 float, or half a 128-bit vector whose other half may
carry a second transform),

    template <class Ops, class In, class Out>
    inline void dft_fwd_lone(radix<p>, const In& in, const Out& out);

which reads point k as in(k), hands results 2b and 2b + 1 to
out.pair(b, x, y) once both are made (an odd p each result k to
out.point(k, x)), and takes swap, mul_by_i, mul_by_minus_i, pair(c0, c1)
(a constant vector), add, sub, mul, mul_add and neg_mul_add from Ops. Its
graph is the split recipe's, one node a complex value: a sum is one
operation on both parts, a product by c + i d is swap(x) (-d, d) fused
onto the rounded x c (forward; (d, -d) inverse), rotations by i swap the parts and flip a
sign, and the odd primes' cosine terms take c in both lanes, their sine
terms swap(u) times (sin, -sin) or its negation. Each part takes the split form's operations on the same operands
(x + (-y) is x - y, (-d) b is -(d b)), so both forms give the same bits,
fused or not;
the split form of one transform holds 32 scalars in 16 registers and
pays twice the sums. The float radices 8 and 16 get a paired form of one
transform besides, two of its complex values a vector,

    template <class Ops, class In, class Out>
    inline void dft_fwd_paired(radix<p>, const In& in, const Out& out);

which reads points ka and kb as in.two(ka, kb), hands results 4s and
4s + 2 (one vector) with 4s + 1 and 4s + 3 to out.quad(s, x, y), and
takes lanes(c0, c1, c2, c3) and transpose(a, b) (the low halves, the
high halves) from Ops besides; each half takes the lone form's
operations, the same bits.

The arithmetic is fixed, not chosen by the generic algorithms:

  odd primes   symmetric pairs t_k = x_k + x_(p-k), u_k = x_k - x_(p-k);
               A_j = x_0 + sum_k cos(2 pi jk/p) t_k accumulated by fused
               multiply-adds from k = h down to 1, B_j from the k = 2
               product, then k = 1, then k = 3 up to h; the real part of
               -i B_j takes +sin times im u, its imaginary part -sin times
               re u, so that an inverse twin is bit for bit the conjugate of
               its forward twin on conjugated input
  4            two sums, two differences, one rotation
  6            2 x 3 prime-factor map, A over (x0, x2, x4), B over (x3, x5, x1)
  8            4-point DFTs of the even and odd points, odd ones times
               exp(-+2 pi i q/8), a last radix-2 step
  16           4 x 4 decimation in time with twiddles exp(-+2 pi i rq/16)

Products by a twiddle c + i d of x = a + i b: forward re = ac - bd (ac
rounded first), im = ad + bc (bc rounded first); inverse re = ac + bd, im =
bc - ad, the same roundings. Constants are emitted as the literals the
tables below list, never recomputed; the fused forms fuse in the builds
whose contract fuses.
"""
import itertools
import math

import check
import contract
import schedule
import emit_cpp
import fusion
from graph import Graph

RADICES = (2, 3, 4, 5, 6, 7, 8, 11, 13, 16)
MEMBERS = {p: tuple(("split", n) for n in RADICES) for p in ("32f", "64f")}
LAYOUTS = {"split": contract.SPLIT}
# Stage kernels exist in the builds up to avx2; the 512-bit builds carry
# their own wide-vector engines and no copy of these.
BUILDS = ("def", "sv", "sv3", "avx", "avx2")

# cos(2 pi k/p) and sin(2 pi k/p), k = 1 ... (p - 1)/2, as listed.
PRIME_LITERALS = {
    "64f": {
        3: [("-0.5", "0.8660254037844386")],
        5: [("0.30901699437494745", "0.9510565162951535"),
            ("-0.8090169943749473", "0.5877852522924732")],
        7: [("0.6234898018587336", "0.7818314824680298"),
            ("-0.22252093395631434", "0.9749279121818236"),
            ("-0.900968867902419", "0.43388373911755823")],
        11: [("0.8412535328311812", "0.5406408174555976"),
             ("0.41541501300188644", "0.9096319953545183"),
             ("-0.142314838273285", "0.9898214418809328"),
             ("-0.654860733945285", "0.7557495743542583"),
             ("-0.9594929736144974", "0.28173255684142967")],
        13: [("0.8854560256532099", "0.4647231720437685"),
             ("0.5680647467311559", "0.8229838658936564"),
             ("0.120536680255323", "0.992708874098054"),
             ("-0.35460488704253545", "0.9350162426854148"),
             ("-0.7485107481711012", "0.6631226582407952"),
             ("-0.970941817426052", "0.23931566428755768")],
    },
    "32f": {
        3: [("-0.5", "0.8660254")],
        5: [("0.309017", "0.95105654"), ("-0.809017", "0.58778524")],
        7: [("0.6234898", "0.7818315"), ("-0.22252093", "0.9749279"),
            ("-0.90096885", "0.43388373")],
        11: [("0.8412535", "0.54064083"), ("0.41541502", "0.90963197"),
             ("-0.14231484", "0.98982143"), ("-0.65486073", "0.7557496"),
             ("-0.959493", "0.28173256")],
        13: [("0.8854560256532099", "0.4647231720437685"),
             ("0.5680647467311559", "0.8229838658936564"),
             ("0.120536680255323", "0.992708874098054"),
             ("-0.35460488704253545", "0.9350162426854148"),
             ("-0.7485107481711012", "0.6631226582407952"),
             ("-0.970941817426052", "0.23931566428755768")],
    },
}
# sqrt(1/2), cos(pi/8), sin(pi/8): the internal twiddles of radices 8 and 16.
OCTANT_LITERALS = {
    "64f": ("0.7071067811865476", "0.9238795325112867", "0.3826834323650898"),
    "32f": ("0.70710677", "0.9238795", "0.38268343"),
}


def exact_twiddle(B, x, c_text, d_text, inverse):
    """x times the twiddle c + i d (forward) or c - i d (inverse) where the
    factor is exactly 1 or -i and needs no product; None otherwise."""
    c, d = float(c_text), float(d_text)
    if c == 1.0 and d == 0.0:
        return x
    if c == 0.0 and d == -1.0:
        return B.mul_i(x, 1 if inverse else -1)
    return None


class Builder:
    """The split-form arithmetic of one function: a complex value is a pair
    of graph nodes, every constant one of the listed literals."""

    def __init__(self, precision):
        self.precision = precision
        self.g = Graph(1)
        # (end, stage): the nodes made since the previous mark, up to node
        # id `end`, form one sub-transform of the recipe's stage `stage`.
        self.marks = []

    def mark(self, stage):
        self.marks.append((len(self.g.nodes), stage))

    def const(self, text):
        return self.g.const([literal_value(self.precision, text)],
                            [literal_text(self.precision, text)])

    def neg_text(self, text):
        return text[1:] if text.startswith("-") else "-" + text

    def add(self, x, y):
        return (self.g.add(x[0], y[0]), self.g.add(x[1], y[1]))

    def sub(self, x, y):
        return (self.g.sub(x[0], y[0]), self.g.sub(x[1], y[1]))

    def mul_i(self, x, sign):
        """x times +i (sign > 0) or -i: the parts trade places."""
        re, im = x
        return (self.g.neg(im), re) if sign > 0 else (im, self.g.neg(re))

    def twiddle(self, x, c_text, d_text, inverse):
        """x times c + i d (forward) or c - i d (inverse); the exact
        factors 1 and -i need no product."""
        exact = exact_twiddle(self, x, c_text, d_text, inverse)
        if exact is not None:
            return exact
        g = self.g
        a, b = x
        cc, dd = self.const(c_text), self.const(d_text)
        if not inverse:
            return (g.neg_mul_add(b, dd, g.mul(a, cc)), g.mul_add(a, dd, g.mul(b, cc)))
        return (g.mul_add(b, dd, g.mul(a, cc)), g.neg_mul_add(a, dd, g.mul(b, cc)))


class LoneBuilder:
    """The interleaved arithmetic of a lone transform: a complex value is one
    node of two lanes (re, im), every operation the split Builder's on both
    parts at once."""

    def __init__(self, precision):
        self.precision = precision
        self.g = Graph(2)

    def mark(self, stage):
        del stage

    def pair(self, re_text, im_text):
        texts = (re_text, im_text)
        return self.g.const([literal_value(self.precision, t) for t in texts],
                            [literal_text(self.precision, t) for t in texts])

    def neg_text(self, text):
        return text[1:] if text.startswith("-") else "-" + text

    def add(self, x, y):
        return self.g.add(x, y)

    def sub(self, x, y):
        return self.g.sub(x, y)

    def mul_i(self, x, sign):
        return self.g.unary("mul_by_i" if sign > 0 else "mul_by_minus_i", x)

    def twiddle(self, x, c_text, d_text, inverse):
        exact = exact_twiddle(self, x, c_text, d_text, inverse)
        if exact is not None:
            return exact
        g = self.g
        signed = ((self.neg_text(d_text), d_text) if not inverse
                  else (d_text, self.neg_text(d_text)))
        # The split form rounds x c and fuses the swapped product into it;
        # where the build does not fuse, this is the rounded sum of the two
        # rounded products, in either order.
        return g.mul_add(g.unary("swap", x), self.pair(*signed),
                         g.mul(x, self.pair(c_text, c_text)))


def lone_direct(B, xs, inverse):
    """direct() on interleaved values: each sum, each cosine product and
    each signed sine product is one operation on both parts (the sine
    terms take the swapped difference, times (sin, -sin) or its
    negation), in direct()'s order."""
    g = B.g

    def cosine_sum(a, terms):
        for value, c in terms:
            a = g.mul_add(B.pair(c, c), value, a)
        return a

    def sine_sum(terms):
        rot = None
        for value, s, sign in terms:
            plus, minus = s, B.neg_text(s)
            swapped = g.unary("swap", value)
            if rot is None:
                rot = g.mul(B.pair(plus, minus) if sign > 0 else B.pair(minus, plus), swapped)
            elif sign > 0:
                rot = g.mul_add(B.pair(plus, minus), swapped, rot)
            else:
                rot = g.neg_mul_add(B.pair(plus, minus), swapped, rot)
        return rot

    return symmetric_direct(B, xs, inverse, cosine_sum, sine_sum)


# The radices of the lone form by precision: the double leaves' (every
# transform of the SSE builds' leaves, the 256-bit builds' counts one past
# a multiple of four) and the float leaves' (the SSE builds' leftover transforms, each
# complex float in half a 128-bit vector so that the other half may carry
# a second transform, where the split form would run them in one lane or
# two; in the 256-bit builds the leaves of 8 and 16 whose count is one past
# a multiple of eight, 144 = 3 3 16, the stages of 11 and 13 over one block
# of a rest of 2, 22 and 26, a butterfly a half, and the odd radices'
# butterflies across blocks of an interleaved rest, a block a quarter of a
# 256-bit vector).
LONE_RADICES = {"64f": (2, 3, 4, 5, 6, 7, 8, 11, 13, 16), "32f": (3, 4, 5, 6, 7, 8, 11, 13, 16)}


def lone_builder(precision, p, direction):
    B = LoneBuilder(precision)
    g = B.g
    xs = [g.load("src", 2 * k) for k in range(p)]
    ys = transform(B, xs, direction == "inv")
    for k, y in enumerate(ys):
        g.store("dst", 2 * k, y)
    return g


class FloatPairedOps:
    """The graph operations of the float paired forms: four lanes a node,
    two complex values, each half taking the lone form's operations."""

    def __init__(self, inverse):
        self.inverse = inverse
        self.B = LoneBuilder("32f")
        self.g = Graph(4)

    def lanes(self, texts):
        return self.g.const([literal_value("32f", t) for t in texts],
                            [literal_text("32f", t) for t in texts])

    def rotate(self, x):
        return self.g.unary("mul_by_i" if self.inverse else "mul_by_minus_i", x)

    def dft4(self, xs):
        g = self.g
        a = g.add(xs[0], xs[2])
        b = g.sub(xs[0], xs[2])
        c = g.add(xs[1], xs[3])
        d = self.rotate(g.sub(xs[1], xs[3]))
        return [g.add(a, c), g.add(b, d), g.sub(a, c), g.sub(b, d)]

    def twiddle(self, x, low, high, den):
        """x times the roots exp(-+2 pi i low/den) and exp(-+2 pi i
        high/den), one a half, as LoneBuilder.twiddle forms each."""
        B, g = self.B, self.g
        cs, ds = [], []
        for e in (low, high):
            c, d = root_texts(B, e, den)
            assert exact_twiddle(B, 0, c, d, self.inverse) is None
            cs += [c, c]
            ds += [B.neg_text(d), d] if not self.inverse else [d, B.neg_text(d)]
        return g.add(g.mul(x, self.lanes(cs)), g.mul(g.unary("swap", x), self.lanes(ds)))

    def halves(self, x, y):
        return self.g.multi("transpose_c", (x, y))


def float_paired_dft8(direction):
    """dft8 of one float transform, two of its complex values a vector:
    points 2m and 2m + 1 share the vectors of the even and odd 4-point
    DFTs, result pairs (q, q + 2) the last step's, the exact factor -+i
    of q = 2 by a rotated copy that the transpose takes one half of."""
    ops = FloatPairedOps(direction == "inv")
    g = ops.g
    assert root_texts(ops.B, 2, 8) == ("0", "-1")
    d = ops.dft4([g.load("src", (4 * m, 4 * m + 2)) for m in range(4)])
    # d[q] = (e_q, o_q)
    e02, _ = ops.halves(d[0], d[2])
    _, o02 = ops.halves(d[0], ops.rotate(d[2]))
    e13, o13 = ops.halves(d[1], d[3])
    o13 = ops.twiddle(o13, 1, 3, 8)
    for q, (e, o) in ((0, (e02, o02)), (1, (e13, o13))):
        g.store("dst", (2 * q, 2 * (q + 2)), g.add(e, o))
        g.store("dst", (2 * (q + 4), 2 * (q + 6)), g.sub(e, o))
    return g


def float_paired_dft16(direction):
    """dft16 of one float transform, two of its complex values a vector:
    rows (0, 2) and (1, 3) of the 4 x 4 decimation share the first
    stage's vectors, column pairs (0, 2) and (1, 3) the second's, a
    transpose of halves between them. Every twiddle is applied where both
    halves of a vector take a general product, the one exact factor -+i
    (row 2, column 2) by a rotated copy that the transpose takes one half
    of."""
    ops = FloatPairedOps(direction == "inv")
    g = ops.g
    assert root_texts(ops.B, 4, 16) == ("0", "-1")
    rows = {}
    for r in (0, 1):
        rows[r] = ops.dft4([g.load("src", (2 * (r + 4 * m), 2 * (r + 2 + 4 * m)))
                            for m in range(4)])
    # rows[0][q] = (z0q, z2q), rows[1][q] = (z1q, z3q)
    turned = [rows[1][0]] + [ops.twiddle(rows[1][q], q, 3 * q, 16) for q in (1, 2, 3)]
    columns = {}
    c0, _ = ops.halves(rows[0][0], rows[0][2])
    _, c2 = ops.halves(rows[0][0], ops.rotate(rows[0][2]))
    c1, c3 = ops.halves(turned[0], turned[2])
    columns[0] = [c0, c1, c2, c3]
    c0, c2 = ops.halves(rows[0][1], rows[0][3])
    c1, c3 = ops.halves(turned[1], turned[3])
    columns[1] = [c0, c1, ops.twiddle(c2, 2, 6, 16), c3]
    for q, col in columns.items():
        for s, y in enumerate(ops.dft4(col)):
            g.store("dst", (2 * (q + 4 * s), 2 * (q + 2 + 4 * s)), y)
    return g


def emit_float_paired(graph, p, direction):
    """The paired form of a checked graph, in the graph's order; results
    4s ... 4s + 3 go out as soon as both of their vectors are made."""
    lines = ["template <class Ops, class In, class Out>",
             "[[gnu::always_inline]] inline void dft_%s_paired(radix<%d>, const In& in, "
             "const Out& out) {" % (direction, p)]
    quad = {node: offset[0] // 2 for _, offset, node in graph.stores}
    made = {}
    for i in graph.live():
        op, args, payload = graph.nodes[i]
        if op == "load":
            lines.append("  const auto t%d = in.two(%d, %d);" % (i, payload[1][0] // 2,
                                                                 payload[1][1] // 2))
        elif op == "const":
            lines.append("  const auto t%d = Ops::lanes(%s);" % (i, ", ".join(payload[1])))
        elif op == "transpose_c":
            lines.append("  const auto [t%d_0, t%d_1] = Ops::transpose(t%d, t%d);"
                         % (i, i, args[0], args[1]))
        elif op == "proj":
            lines.append("  const auto t%d = t%d_%d;" % (i, args[0], payload))
        elif op in LONE_CALLS:
            lines.append("  const auto t%d = Ops::%s(%s);"
                         % (i, LONE_CALLS[op], ", ".join("t%d" % a for a in args)))
        else:
            raise ValueError(op)
        if i in quad:
            k = quad[i]
            made[k] = i
            s, q = k // 4, k % 4
            if s * 4 in made and s * 4 + 1 in made:
                lines.append("  out.quad(%d, t%d, t%d);" % (s, made[4 * s], made[4 * s + 1]))
    lines.append("}")
    lines.append("")
    return lines


FLOAT_PAIRED = {8: float_paired_dft8, 16: float_paired_dft16}


def float_paired_form(p, direction):
    g = FLOAT_PAIRED[p](direction)
    check.check(g, contract.INTERLEAVED, p, direction, False, "32f")
    return emit_float_paired(g, p, direction)


LONE_CALLS = {"add": "add", "sub": "sub", "mul": "mul", "mul_add": "mul_add",
              "neg_mul_add": "neg_mul_add", "swap": "swap", "mul_by_i": "mul_by_i",
              "mul_by_minus_i": "mul_by_minus_i"}


def emit_lone(graph, p, direction):
    """The lone form of a checked interleaved graph, in the graph's order;
    each pair of results goes out as soon as both are made."""
    lines = ["template <class Ops, class In, class Out>",
             "[[gnu::always_inline]] inline void dft_%s_lone(radix<%d>, const In& in, "
             "const Out& out) {" % (direction, p)]
    result = {node: offset // 2 for _, offset, node in graph.stores}
    assert len(result) == p, "a node stored twice"
    made = set()
    for i in graph.live():
        op, args, payload = graph.nodes[i]
        if op == "load":
            expr = "in(%d)" % (payload[1] // 2)
        elif op == "const":
            expr = "Ops::pair(%s, %s)" % tuple(payload[1])
        elif op in LONE_CALLS:
            expr = "Ops::%s(%s)" % (LONE_CALLS[op], ", ".join("t%d" % a for a in args))
        else:
            raise ValueError(op)
        lines.append("  const auto t%d = %s;" % (i, expr))
        if i in result and p % 2 == 1:
            lines.append("  out.point(%d, t%d);" % (result[i], i))
        elif i in result:
            k = result[i]
            made.add(k)
            if (k ^ 1) in made:
                b = k // 2
                nodes = {result[n]: n for n in result}
                lines.append("  out.pair(%d, t%d, t%d);" % (b, nodes[2 * b], nodes[2 * b + 1]))
    lines.append("}")
    lines.append("")
    return lines


def literal_value(precision, text):
    """The value of a listed literal in the precision's arithmetic."""
    value = float(text)
    return contract_float(value) if precision == "32f" else value


def literal_text(precision, text):
    """A listed literal as the precision's source text."""
    if precision != "32f":
        return text
    return (text if ("." in text or "e" in text) else text + ".0") + "f"


def contract_float(x):
    import struct
    return struct.unpack("f", struct.pack("f", x))[0]


def symmetric_direct(B, xs, inverse, cosine_sum, sine_sum):
    """Odd prime p over symmetric pairs with the fixed sum orders: the sums
    t and differences u of the pairs k, p - k, then per output pair j the
    cosine sum a from xs[0] over k = h .. 1 and the sine sum over the
    fixed order 2, 1, 3 .. h, each term with its folded table entry (and
    sign); the two builders form the products in their own layout."""
    p = len(xs)
    h = (p - 1) // 2
    table = PRIME_LITERALS[B.precision][p]
    t = [None] + [B.add(xs[k], xs[p - k]) for k in range(1, h + 1)]
    u = [None] + [B.sub(xs[k], xs[p - k]) for k in range(1, h + 1)]
    y0 = xs[0]
    for k in range(1, h + 1):
        y0 = B.add(y0, t[k])
    out = [None] * p
    out[0] = y0
    order = [2, 1] + list(range(3, h + 1)) if h >= 2 else [1]
    for j in range(1, h + 1):
        cosines = []
        for k in range(h, 0, -1):
            e = (j * k) % p
            r = e if e <= h else p - e
            cosines.append((t[k], table[r - 1][0]))
        a = cosine_sum(xs[0], cosines)
        sines = []
        for k in order:
            e = (j * k) % p
            r, sign = (e, 1) if e <= h else (p - e, -1)
            sines.append((u[k], table[r - 1][1], sign))
        rot = sine_sum(sines)
        if not inverse:
            out[j], out[p - j] = B.add(a, rot), B.sub(a, rot)
        else:
            out[j], out[p - j] = B.sub(a, rot), B.add(a, rot)
    return out


def direct(B, xs, inverse):
    """Odd prime p over symmetric pairs, on (re, im) pairs of values."""
    g = B.g

    def cosine_sum(a, terms):
        a_re, a_im = a
        for value, c_text in terms:
            c = B.const(c_text)
            a_re = g.mul_add(c, value[0], a_re)
            a_im = g.mul_add(c, value[1], a_im)
        return (a_re, a_im)

    # -i B_j: real part sum sign * sin * im u, imaginary part
    # sum sign * (-sin) * re u.
    def sine_sum(terms):
        r_re = r_im = None
        for value, s_text, sign in terms:
            plus, minus = B.const(s_text), B.const(B.neg_text(s_text))
            if r_re is None:
                first_plus = plus if sign > 0 else minus
                first_minus = minus if sign > 0 else plus
                r_re = g.mul(first_plus, value[1])
                r_im = g.mul(first_minus, value[0])
            elif sign > 0:
                r_re = g.mul_add(plus, value[1], r_re)
                r_im = g.mul_add(minus, value[0], r_im)
            else:
                r_re = g.neg_mul_add(plus, value[1], r_re)
                r_im = g.neg_mul_add(minus, value[0], r_im)
        return (r_re, r_im)

    return symmetric_direct(B, xs, inverse, cosine_sum, sine_sum)


def dft4(B, xs, inverse):
    a = B.add(xs[0], xs[2])
    b = B.sub(xs[0], xs[2])
    c = B.add(xs[1], xs[3])
    d = B.mul_i(B.sub(xs[1], xs[3]), 1 if inverse else -1)
    return [B.add(a, c), B.add(b, d), B.sub(a, c), B.sub(b, d)]


def root_texts(B, num, den):
    """Literal texts of cos and -sin of 2 pi num/den, den 8 or 16: each
    magnitude is 0, 1 or one of the three listed octant values."""
    angle = 2 * math.pi * num / den
    magnitudes = [("0", 0.0), ("1", 1.0)] + [(t, float(t)) for t in OCTANT_LITERALS[B.precision]]

    def text(v):
        name = min(magnitudes, key=lambda m: abs(abs(v) - m[1]))[0]
        return name if v > 0 or name == "0" else "-" + name

    return text(math.cos(angle)), text(-math.sin(angle))


def dft8(B, xs, inverse):
    even = dft4(B, xs[0::2], inverse)
    B.mark(0)
    odd = dft4(B, xs[1::2], inverse)
    B.mark(0)
    out = [None] * 8
    for q in range(4):
        c, d = root_texts(B, q, 8)
        prod = B.twiddle(odd[q], c, d, inverse)
        out[q] = B.add(even[q], prod)
        out[q + 4] = B.sub(even[q], prod)
        B.mark(1)
    return out


def dft16(B, xs, inverse):
    z = []
    for r in range(4):
        z.append(dft4(B, [xs[r + 4 * m] for m in range(4)], inverse))
        for q in range(1, 4) if r else ():
            c, d = root_texts(B, r * q, 16)
            z[r][q] = B.twiddle(z[r][q], c, d, inverse)
        B.mark(0)
    out = [None] * 16
    for q in range(4):
        col = dft4(B, [z[r][q] for r in range(4)], inverse)
        for s in range(4):
            out[q + 4 * s] = col[s]
        B.mark(1)
    return out


def dft6(B, xs, inverse):
    prime = lone_direct if isinstance(B, LoneBuilder) else direct
    a = prime(B, [xs[0], xs[2], xs[4]], inverse)
    b = prime(B, [xs[3], xs[5], xs[1]], inverse)
    out = [None] * 6
    for k in range(6):
        out[k] = B.add(a[k % 3], b[k % 3]) if k % 2 == 0 else B.sub(a[k % 3], b[k % 3])
    return out


def transform(B, xs, inverse):
    p = len(xs)
    prime = lone_direct if isinstance(B, LoneBuilder) else direct
    if p == 2:
        return [B.add(xs[0], xs[1]), B.sub(xs[0], xs[1])]
    if p == 4:
        return dft4(B, xs, inverse)
    if p == 6:
        return dft6(B, xs, inverse)
    if p == 8:
        return dft8(B, xs, inverse)
    if p == 16:
        return dft16(B, xs, inverse)
    return prime(B, xs, inverse)


def build(precision, p, direction, scaled=False):
    return builder(precision, p, direction, scaled).g


def builder(precision, p, direction, scaled=False):
    B = Builder(precision)
    g = B.g
    xs = [(g.load("srcRe", k), g.load("srcIm", k)) for k in range(p)]
    ys = transform(B, xs, direction == "inv")
    if scaled:
        # The stage kernels never scale; the generic checks of every family
        # ask for a scaled graph, which multiplies the outputs.
        factor = g.param("factor")
        ys = [(g.mul(re, factor), g.mul(im, factor)) for re, im in ys]
    for k, (re, im) in enumerate(ys):
        g.store("dstRe", k, re)
        g.store("dstIm", k, im)
    return B


CALLS = {"add": "add", "sub": "sub", "mul": "mul", "neg": "neg", "mul_add": "mul_add",
         "mul_sub": "mul_sub", "neg_mul_add": "neg_mul_add"}


def emit(graph, p, direction):
    """The function template over V, in place on re[] and im[]; every point
    is read before the first result is written."""
    # Always inlined: a call would pass the points through memory, and the
    # compiler declines to inline the larger radices on its own.
    lines = ["template <class V>",
             "[[gnu::always_inline]] inline void dft_%s(V (&re)[%d], V (&im)[%d]) {"
             % (direction, p, p)]
    names = {}
    parts = {"srcRe": "re", "srcIm": "im", "dstRe": "re", "dstIm": "im"}
    for i in graph.live():
        op, args, payload = graph.nodes[i]
        if op == "load":
            expr = "%s[%d]" % (parts[payload[0]], payload[1])
        elif op == "const":
            expr = "simd::splat<V>(%s)" % payload[1][0]
        elif op in CALLS:
            expr = "simd::%s(%s)" % (CALLS[op], ", ".join(names[a] for a in args))
        else:
            raise ValueError(op)
        names[i] = "t%d" % i
        lines.append("  const V t%d = %s;" % (i, expr))
    for array, offset, node in graph.stores:
        lines.append("  %s[%d] = %s;" % (parts[array], offset, names[node]))
    lines.append("}")
    lines.append("")
    return lines


# Complex results per half of an output block.
BLOCK_WIDTH = {"32f": 4, "64f": 2}


def streams(precision, p):
    """Whether radix p gets the streaming form: where its 2p points alone
    fill the register file (the smaller radices run as fast from the
    arrays, and keep that form)."""
    del precision
    return 2 * p >= schedule.REGISTERS


def block_outputs(precision, p, b):
    """The W results block b of the streaming form hands over: results
    bW ... bW + W - 1, the last block of a p that W does not divide ending
    at result p - 1 (it repeats some of the block before it)."""
    w = BLOCK_WIDTH[precision]
    first = min(b * w, p - w)
    return range(first, first + w)


def stage_orders(graph, marks):
    """Candidate piece lists of a recipe built in marked sub-transforms:
    every order of the sub-transforms within each stage, stages in turn
    (the sinks are placed by schedule.arranged)."""
    if not marks:
        return []
    piece_of = {}
    for i in graph.live():
        if graph.op(i) not in ("load", "const") and graph.op(i) not in schedule.SINKS:
            piece_of[i] = next(k for k, (end, _) in enumerate(marks) if i < end)
    members = [[] for _ in marks]
    for i, k in piece_of.items():
        members[k].append(i)
    stages = sorted(set(stage for _, stage in marks))
    per_stage = [[k for k, (_, stage) in enumerate(marks) if stage == s] for s in stages]
    return [[members[k] for order in combination for k in order]
            for combination in itertools.product(*(itertools.permutations(ks) for ks in per_stage))]


def emit_streaming(B, precision, p, direction):
    """The streaming form of a checked graph: its outputs gathered into
    one sink per block, the body in the issue order with the least
    modelled spill traffic, of schedule.order's and of every order of the
    recipe's sub-transforms within each of its stages, each with its
    blocks stored as soon as they are ready or in memory order. (The
    double radix 16 models 48 spill stores and reloads in the best of the
    latter, which leave the untwiddled sub-transform for last, against 74
    in schedule.order's.) Among equals the order whose blocks leave
    closest to memory order wins: stores that fill a cache line one after
    the other run faster (the double radix 8 of the avx build gains 7 %)."""
    graph = B.g
    w = BLOCK_WIDTH[precision]
    outputs = {(array, offset): node for array, offset, node in graph.stores}
    stores = graph.stores
    sinks = []
    for b in range(-(-p // w)):
        ks = block_outputs(precision, p, b)
        operands = [outputs[("dstRe", k)] for k in ks] + [outputs[("dstIm", k)] for k in ks]
        sinks.append(("block", b, graph.sink(operands, b)))
    # The sinks are the body's only roots while it is ordered.
    graph.stores = sinks
    try:
        candidates = [schedule.order(graph)]
        candidates += [schedule.arranged(graph, pieces=pieces)
                       for pieces in stage_orders(graph, B.marks)]
        candidates += [schedule.sinks_in_order(graph, o) for o in candidates]
        order = min(candidates,
                    key=lambda o: (schedule.spill_traffic(graph, o, schedule.REGISTERS),
                                   schedule.sink_inversions(graph, o)))
    finally:
        graph.stores = stores
    lines = ["template <class V, class In, class Out>",
             "[[gnu::always_inline]] inline void dft_%s(radix<%d>, const In& in, const Out& out) {"
             % (direction, p)]
    emitted = set()
    parts = {"srcRe": "re", "srcIm": "im"}
    for i in order:
        op, args, payload = graph.nodes[i]
        for a in args:
            if a in emitted:
                continue
            if graph.op(a) == "load":
                array, k = graph.payload(a)
                lines.append("  const V t%d = in.%s(%d);" % (a, parts[array], k))
                emitted.add(a)
            elif graph.op(a) == "const":
                lines.append("  const V t%d = simd::splat<V>(%s);" % (a, graph.payload(a)[1][0]))
                emitted.add(a)
        names = ["t%d" % a for a in args]
        if op == "sink":
            lines.append("  out.block(%d, {%s}, {%s});"
                         % (payload, ", ".join(names[:w]), ", ".join(names[w:])))
        elif op in CALLS:
            lines.append("  const V t%d = simd::%s(%s);" % (i, CALLS[op], ", ".join(names)))
        else:
            raise ValueError(op)
        emitted.add(i)
    lines.append("}")
    lines.append("")
    return lines


def member(precision, kind, p, address):
    del kind, address
    body, rows = [], []
    if p == RADICES[0]:
        body += ["#pragma once", "", "namespace NXR_BUILD_NS {",
                 "namespace split_stage_%s {" % precision, "",
                 "// Selects a streaming form by its number of points.",
                 "template <int P>", "struct radix {};", ""]
    for direction in ("fwd", "inv"):
        recipe = builder(precision, p, direction)
        graph = recipe.g
        check.check(graph, contract.SPLIT, p, direction, False, precision)
        body += emit(graph, p, direction)
        if streams(precision, p):
            body += emit_streaming(recipe, precision, p, direction)
        if p in LONE_RADICES[precision]:
            lone = lone_builder(precision, p, direction)
            check.check(lone, contract.INTERLEAVED, p, direction, False, precision)
            body += emit_lone(lone, p, direction)
        if precision == "32f" and p in FLOAT_PAIRED:
            body += float_paired_form(p, direction)
        counts = graph.counts()
        rows.append(emit_cpp.row([
            ("name", "split_stage_%s::dft_%s" % (precision, direction)),
            ("family", "split_stage_" + precision), ("kind", "split"), ("size", p),
            ("layout", "split"), ("direction", direction), ("scaled", 0),
            ("builds", ",".join(BUILDS)), ("lanes", "any"), ("adds", counts["add"]),
            ("muls", counts["mul"]), ("fmas", counts["fma"]), ("shuffles", counts["other"])]))
    if p == RADICES[-1]:
        body += ["}  // namespace split_stage_%s" % precision, "}  // namespace NXR_BUILD_NS", ""]
    return body, rows


def graph(precision, kind, p, direction, scaled, build_tag):
    del kind, build_tag
    return build(precision, p, direction, scaled)


FAMILY = contract.HeaderFamily(
    name="split_stage",
    folder="primefactor",
    precisions=("32f", "64f"),
    members=MEMBERS,
    layouts=LAYOUTS,
    graph=graph,
    kernel_name=lambda precision, kind, p, direction, scaled, build_tag:
        "split_stage_%s::dft_%s" % (precision, direction),
    member=member,
    builds=BUILDS,
    unit=lambda precision, kind, p: "butterflies",
    gather=lambda precision, paths, command, header: "",
    tables=lambda precision: (),
)
del fusion
