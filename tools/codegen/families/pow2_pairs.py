"""The real split-radix flow graphs of pow2_scalar on two-lane vectors, for
the real codelets of 16 to 64 points (xsradix, xdradix), and the closed
forms of the short backward members.

Split radix takes the length-N transform from the transform E of the even
samples and the transforms Z1, Z3 of the samples 4m + 1 and 4m + 3. Z1 and
Z3 are one flow graph on two inputs, so here they run as one graph whose
lane 0 carries Z1 and lane 1 carries Z3: every operation of that graph is
one vector operation doing the scalar operation of both. The twiddle
products W^k Z1_k and W^3k Z3_k are one vector product with a constant per
lane (the sign of a constant goes into the stored value: x - a c and
x + a (-c) are the same rounding). Sums and differences of the two lanes
are formed after a lane interleave, so E, the sums and the outputs hold a
complex value per vector (real part, imaginary part); the two real bins
X_0, X_(N/2) share one vector.

Every lane operation is an operation of the scalar flow graph, with the
same operands: the results are those of the scalar members up to the sign
of a zero where a negation moves into a neighbouring operation.
"""
import math
import random

import check
import contract
import pow2_scalar
import schedule
from graph import Graph

# The (precision, length, direction) of the members written here; the
# others stay scalar. (The single backward members of 2 and 16 points came
# out longer on vectors: a float lane interleave takes two instructions.)
MEMBERS = {(precision, n, direction) for precision in ("32f", "64f") for n in (16, 32, 64)
           for direction in ("fwd", "inv")} - {("32f", 16, "inv")} | {
               ("64f", 2, "inv"), ("64f", 4, "inv"), ("32f", 4, "inv")}


class Pairs:
    """The two-lane graph and the lane operations the combine step uses;
    the scalar recipe runs on it through pow2_scalar.Scalar."""

    def __init__(self, precision):
        self.g = Graph(2)
        self.precision = precision
        self.scalar = pow2_scalar.Scalar(self.g, precision)
        self.lane_stores = []  # (offset, node, lane): lane 0, 1 or None (both)

    def load_lanes(self, first, second):
        return self.g._make("load_lanes", (), (first, second))

    def op(self, name, *args):
        return self.g._make(name, tuple(args))

    def lanes_const(self, weights):
        """A vector of the signed stored cosines weights = ((sign, index),
        (sign, index)); index 16 is an exact one."""
        values, texts = [], []
        for sign, index in weights:
            assert index not in (0, 16), weights
            value, text = pow2_scalar.stored_cosine(index, self.precision)
            values.append(sign * value)
            texts.append(("-" if sign < 0 else "") + text)
        return self.g.const(values, texts)

    def plain(self, a):
        """(node, negated) with a neg node's negation taken off."""
        if self.g.op(a) == "neg":
            return self.g.args(a)[0], True
        return a, False

    def mul_lanes(self, a, weights):
        node, negated = self.plain(a)
        if negated:
            weights = tuple((-s, i) for s, i in weights)
        return self.g.mul(node, self.lanes_const(weights))

    def lanes(self, name, a, b):
        """unpack_low (a0, b0) or unpack_high (a1, b1), a negation common to
        both operands taken outside."""
        (x, nx), (y, ny) = self.plain(a), self.plain(b)
        if nx == ny:
            node = self.op(name, x, y)
            return self.g.neg(node) if nx else node
        return self.op(name, a, b)


def _twiddle(m, sign):
    """Cosine and signed sine of 2 pi m / 64 as (sign, index)."""
    c = pow2_scalar.cosine(m)
    s = pow2_scalar.sine(m)
    return c, (s[0] * sign, s[1])


def _products(P, z, k, step):
    """(re, im) vectors of W^k Z1_k (lane 0) and W^3k Z3_k (lane 1): full
    complex products with a constant per lane."""
    a, b = z
    (c0, s0), (c1, s1) = _twiddle(step * k, -1), _twiddle(3 * step * k, -1)
    cr, ci = (c0, c1), (s0, s1)
    L = P.scalar
    re = P.mul_lanes(a, cr)
    im = P.mul_lanes(a, ci)
    if b is not None:
        re = L.sub(re, P.mul_lanes(b, ci))
        im = L.add(im, P.mul_lanes(b, cr))
    return re, im


def forward(P, offsets):
    """Half spectrum of the real samples at offsets: (the vector (X_0,
    X_(N/2)), {k: the vector (R_k, I_k)} for 0 < k < N/2)."""
    n = len(offsets)
    L = P.scalar
    g = P.g
    if n == 4:
        a = P.load_lanes(offsets[0], offsets[1])
        b = P.load_lanes(offsets[2], offsets[3])
        s, d = g.add(a, b), g.sub(a, b)
        # X_0, X_2 = s0 +- s1; X_1 = (d0, -d1).
        total = g.add(P.op("unpack_low", s, s), P.op("conj", P.op("unpack_high", s, s)))
        return total, {1: P.op("conj", d)}
    q, h = n // 4, n // 2
    step = 64 // n
    rb_even, even = forward(P, offsets[0::2])
    quarter = pow2_scalar.real_forward(
        L, [P.load_lanes(first, second) for first, second in zip(offsets[1::4], offsets[3::4])])
    products = {k: _products(P, quarter[k], k, step) for k in range(1, q // 2 + 1)}
    bins = {}
    # k = 0: T = Z1_0 + Z3_0, D = Z1_0 - Z3_0 (real), X_0 = E_0 + T,
    # X_(N/2) = E_0 - T, X_(N/4) = (E_(N/4), -D).
    z0 = quarter[0][0]
    first, second = P.lanes("unpack_low", z0, z0), P.lanes("unpack_high", z0, z0)
    t = L.add(first, second)
    minus_d = L.sub(second, first)
    total = L.add(P.lanes("unpack_low", rb_even, rb_even), P.op("conj", t))
    bins[q] = P.lanes("unpack_high", rb_even, minus_d)
    for k in range(1, q):
        if 2 * k <= q:
            re, im = products[k]
            p1, p3 = P.lanes("unpack_low", re, im), P.lanes("unpack_high", re, im)
            t, d = L.add(p1, p3), L.sub(p1, p3)
        else:
            # W^k Z1_k = -i conj(W^j Z1_j), W^3k Z3_k = i conj(W^3j Z3_j),
            # j = N/4 - k: (-im, -re) and (im, re) of the products of j.
            re, im = products[q - k]
            minus_p1, p3 = P.lanes("unpack_low", im, re), P.lanes("unpack_high", im, re)
            t, d = L.sub(p3, minus_p1), L.neg(L.add(minus_p1, p3))
        bins[k] = L.add(even[k], t)
        # E_(k + N/4) - i D with E_(k + N/4) = conj(E_(N/4 - k)):
        # conj(E_(N/4 - k) + swap(D)).
        dn, negated = P.plain(d)
        swapped = P.op("swap", dn)
        g_ = even[q - k]
        bins[k + q] = P.op("conj", L.sub(g_, swapped) if negated else L.add(g_, swapped))
    return total, bins


def graph(n, precision):
    """The forward member's graph; lane_stores give where each result goes
    in PERM order: (position, node, lane)."""
    P = Pairs(precision)
    total, bins = forward(P, list(range(n)))
    P.lane_stores = [(0, total, 0), (1, total, 1)]
    for k in range(1, n // 2):
        P.lane_stores.append((2 * k, bins[k], None))
    for position, node, lane in P.lane_stores:
        P.g.store("dst", position, node)
    return P


def run(P, xs):
    """The PERM result of the graph on the samples xs (the reference
    interpreter of these lane operations)."""
    g = P.g
    values = {}
    for i in g.live():
        op, args, payload = g.nodes[i]
        a = [values[x] for x in args]
        if op == "load_lanes":
            v = [xs[payload[0]], xs[payload[1]]]
        elif op == "load":
            v = xs[payload[1]:payload[1] + 2]
        elif op == "flip_real":
            v = [-a[0][0], a[0][1]]
        elif op == "const":
            v = list(payload[0])
        elif op == "add":
            v = [x + y for x, y in zip(*a)]
        elif op == "sub":
            v = [x - y for x, y in zip(*a)]
        elif op == "mul":
            v = [x * y for x, y in zip(*a)]
        elif op == "neg":
            v = [-x for x in a[0]]
        elif op == "unpack_low":
            v = [a[0][0], a[1][0]]
        elif op == "unpack_high":
            v = [a[0][1], a[1][1]]
        elif op == "swap":
            v = [a[0][1], a[0][0]]
        elif op == "conj":
            v = [a[0][0], -a[0][1]]
        else:
            raise ValueError(op)
        values[i] = v
    out = [0.0] * len(xs)
    for position, node, lane in P.lane_stores:
        if lane is None:
            out[position:position + 2] = values[node]
        else:
            out[position] = values[node][lane]
    return out


def check_member(P, n, direction, precision):
    rng = random.Random(1000 + n)
    xs, want = contract.PERM.case(rng, n, direction)
    error = check.relative_error(run(P, xs), want)
    if not error <= check.TOLERANCE[precision] * max(1, math.log2(n)):
        raise AssertionError("paired real %s n=%d: relative error %.3g" % (direction, n, error))


CALLS = {"add": "add", "sub": "sub", "mul": "mul", "neg": "neg", "unpack_low": "unpack_low",
         "unpack_high": "unpack_high", "swap": "swap_pairs"}


LOADS = ("load", "load_lanes")



def body(P, vtype, ctype, order, read, store):
    """Statements in issue order, each input read where first used (read(op,
    payload) gives the expression), every store held until the last input
    has been read (store(position, lane, name) gives its line). Returns
    the lines and the name of each node."""
    g = P.g
    names, lines, tables = {}, [], []
    loads = [i for i in g.live() if g.op(i) in LOADS]
    unread = len(loads)
    stores = {}
    for position, node, lane in P.lane_stores:
        stores.setdefault(node, []).append((position, lane))
    held = []

    def define(i):
        op, args, payload = g.nodes[i]
        a = [names[x] for x in args]
        if op in LOADS:
            return read(op, payload)
        if op == "const":
            values, texts = payload
            if all(t == texts[0] for t in texts):
                return "splat<%s>(%s)" % (vtype, texts[0])
            table = "k%d" % i
            tables.append("  alignas(16) static const %s %s[2] = {%s};" % (ctype, table, ", ".join(texts)))
            return "load_aligned<%s>(%s)" % (vtype, table)
        if op == "conj":
            return "flip_signs(%s, imag_sign_mask(%s))" % (a[0], a[0])
        if op == "flip_real":
            return "flip_signs(%s, real_sign_mask(%s))" % (a[0], a[0])
        return "%s(%s)" % (CALLS[op], ", ".join(a))

    def store_lines(i):
        out = []
        return [line for position, lane in stores.get(i, ())
                for line in [store(position, lane, names[i])] if line]

    sequence, placed = [], set()
    for i in order:
        for a in g.args(i) + (i,):
            inputs = g.op(a) in LOADS + ("const",)
            if a != i and not inputs or inputs and a in placed:
                continue
            placed.add(a)
            sequence.append(a)
    for i in sequence:
        names[i] = "t%d" % i
        lines.append("  const %s t%d = %s;" % (vtype, i, define(i)))
        if g.op(i) in LOADS:
            unread -= 1
        more = store_lines(i)
        if unread:
            held += more
        else:
            lines += held + more
            held = []
    return tables + lines + held, names


def member_head(prefix, n, precision, direction):
    """Element and vector types, name and opening lines of a member in
    direction "f" or "b"."""
    ctype, vtype = ("double", "f64x2") if precision == "64f" else ("float", "f32x2")
    name = "%s_f%d_1d%s" % (prefix, n, direction)
    lines = ['extern "C" NXR_EXPORT int NXR_DFT(%s)(void* input, void* output, '
             'dfti_descriptor* node, void*) {' % name,
             "  using namespace NXR_BUILD_NS::simd;",
             "  const %s* src = static_cast<const %s*>(input);" % (ctype, ctype),
             "  %s* dst = static_cast<%s*>(output);" % (ctype, ctype)]
    return ctype, vtype, name, lines


def member_lines(prefix, n, precision):
    """The C++ of the forward member: name, lines, operation counts (the
    lane operations of the graph)."""
    P = graph(n, precision)
    check_member(P, n, "fwd", precision)
    ctype, vtype, name, lines = member_head(prefix, n, precision, "f")
    lines += [
             # R_0 lies at 0 in every format and R_(N/2) by format at the
             # end; from R_1 on the values lie in PERM order from position
             # 2 (CCS, CCE, PERM) or 1 (PACK).
             "  const int32_t format = node->packed_format;",
             "  %s* const from_r1 = dst + (format == DFTI_VAL_PACK_FORMAT ? 1 : 2);" % ctype]
    def read(op, offsets):
        return "load_lanes(src + %d, src + %d)" % offsets

    def store(position, lane, name):
        if lane is None:
            return "  store(from_r1 + %d, %s);" % (position - 2, name)
        # R_(N/2), lane 1, is placed by format at the end.
        return "  store_low_lane(dst, %s);" % name if position == 0 else None

    statements, names = body(P, vtype, ctype, issue_order(P.g, n, "fwd"), read, store)
    lines += statements
    total = [node for position, node, lane in P.lane_stores if position == 1][0]
    zero = "0.0f" if precision == "32f" else "0.0"
    lines += ["  store_high_lane(dst + (format == DFTI_VAL_PACK_FORMAT ? %d : format == DFTI_VAL_PERM_FORMAT"
              " ? 1 : %d), %s);" % (n - 1, n, names[total]),
              "  if (format != DFTI_VAL_PACK_FORMAT && format != DFTI_VAL_PERM_FORMAT) {",
              "    NXR_BUILD_NS::write_element(dst + 1, %s);" % zero,
              "    NXR_BUILD_NS::write_element(dst + %d, %s);" % (n + 1, zero),
              "  }"]
    return name, lines, operation_counts(P)


# Backward members: the transposed graph. The spectrum halves of the two
# quarter-length transforms, (A + iB) W^k and (A - iB) W^3k, become the
# lanes of one vector pair (real parts, imaginary parts); the two
# quarter-length transforms then run as one, and their results x_(4m+1),
# x_(4m+3) leave as the two lanes of one vector.

def backward(P, rb, bins, positions):
    """Stores x_j at positions[j] of the real sequence whose half spectrum
    is rb = (R_0, R_(N/2)) and bins[k] = (R_k, I_k), 0 < k < N/2."""
    n = len(positions)
    L = P.scalar
    g = P.g
    if n == 4:
        first, second = P.lanes("unpack_low", rb, rb), P.lanes("unpack_high", rb, rb)
        s, d = L.add(first, second), L.sub(first, second)
        t = L.add(bins[1], bins[1])
        tr, ti = P.lanes("unpack_low", t, t), P.lanes("unpack_high", t, t)
        # x_0, x_2 = s +- 2 R_1; x_1, x_3 = d -+ 2 I_1.
        even = L.add(s, P.op("conj", tr))
        odd = L.sub(d, P.op("conj", ti))
        P.lane_stores += [(positions[0], even, 0), (positions[2], even, 1),
                          (positions[1], odd, 0), (positions[3], odd, 1)]
        return
    q, o, h = n // 4, n // 8, n // 2
    step = 64 // n
    # k = 0: U_0 = R_0 + R_(N/2), U_(N/4) = 2 R_(N/4); the quarter spectra
    # start with (R_0 - R_(N/2)) -+ 2 I_(N/4).
    first, second = P.lanes("unpack_low", rb, rb), P.lanes("unpack_high", rb, rb)
    s, d = L.add(first, second), L.sub(first, second)
    twice_q = L.add(bins[q], bins[q])
    rb_even = P.lanes("unpack_low", s, twice_q)
    iq = P.lanes("unpack_high", twice_q, twice_q)
    quarter = {0: (L.add(d, P.op("flip_real", iq)), None)}
    even = {}
    conjugates = {}

    def conjugate(k):
        if k not in conjugates:
            conjugates[k] = P.op("conj", bins[k])
        return conjugates[k]

    for k in range(1, q):
        even[k] = L.add(bins[k], conjugate(h - k))
    for k in range(1, o + 1):
        a = L.sub(bins[k], conjugate(h - k))
        b = L.sub(bins[k + q], conjugate(q - k))
        # A + iB = A - conj(swap B), A - iB = A + conj(swap B).
        cs = P.op("conj", P.op("swap", b))
        y1, y3 = L.sub(a, cs), L.add(a, cs)
        re, im = P.lanes("unpack_low", y1, y3), P.lanes("unpack_high", y1, y3)
        (c0, s0), (c1, s1) = _twiddle(step * k, 1), _twiddle(3 * step * k, 1)
        cr, ci = (c0, c1), (s0, s1)
        vre = L.sub(P.mul_lanes(re, cr), P.mul_lanes(im, ci))
        if k == o:
            # The quarter-length spectra are conjugate-even: real here.
            quarter[k] = (vre, None)
        else:
            quarter[k] = (vre, L.add(P.mul_lanes(re, ci), P.mul_lanes(im, cr)))
    backward(P, rb_even, even, positions[0::2])
    lanes = pow2_scalar.real_backward(L, [quarter[k] for k in range(o + 1)], q)
    for m, node in enumerate(lanes):
        P.lane_stores += [(positions[4 * m + 1], node, 0), (positions[4 * m + 3], node, 1)]


def backward_closed(P, n):
    """The whole 2- or 4-point backward member as lane operations. N = 2:
    (x_0, x_1) = (R_0, R_0) + (R_1, -R_1). N = 4: with T = (R_0 + R_2,
    R_0 - R_2) and V = (2 R_1, -2 I_1), (x_0, x_1) = T + V and (x_2, x_3)
    = T - V. Adding a negated value is subtracting it and subtracting one
    is adding it, so every lane rounds as the scalar closed form does,
    zeros included; R_0 and R_(N/2) are each read once into both lanes
    and the results leave in one or two whole stores."""
    L = P.scalar
    r0 = P.g._make("load_lanes", (), (0, 0))
    nyquist = P.op("conj", P.g._make("load_lanes", (), (1, 1)))
    first = L.add(r0, nyquist)
    if n == 2:
        P.lane_stores.append((0, first, None))
        return
    bin1 = P.g.load("src", 2)
    twice = P.op("conj", L.add(bin1, bin1))
    P.lane_stores += [(0, L.add(first, twice), None), (2, L.sub(first, twice), None)]


def backward_graph(n, precision):
    P = Pairs(precision)
    if n <= 4:
        backward_closed(P, n)
        for position, node, lane in P.lane_stores:
            P.g.store("dst", position, node)
        return P
    rb = P.g._make("load_lanes", (), (0, 1))
    bins = {k: P.g.load("src", 2 * k) for k in range(1, n // 2)}
    backward(P, rb, bins, list(range(n)))
    for position, node, lane in P.lane_stores:
        P.g.store("dst", position, node)
    return P


def backward_lines(prefix, n, precision):
    """The C++ of the backward member up to its scaling: name, lines,
    operation counts."""
    P = backward_graph(n, precision)
    check_member(P, n, "inv", precision)
    ctype, vtype, name, lines = member_head(prefix, n, precision, "b")
    lines += [
             "  // A node whose backward input is always PERM reads no format.",
             "  const int32_t format = node->perm_rows == 1 ? int32_t(DFTI_VAL_PERM_FORMAT)"
             " : node->packed_format;",
             # R_0 lies at 0 in every layout, R_(N/2) at N (CCS, CCE), N - 1
             # (PACK) or 1 (PERM); from R_1 on the values lie in PERM order
             # from position 2 (CCS, CCE, PERM) or 1 (PACK).
             "  const int nyquist_at = format == DFTI_VAL_PACK_FORMAT ? %d"
             " : format == DFTI_VAL_PERM_FORMAT ? 1 : %d;" % (n - 1, n),
             "  const %s* const from_r1 = src + (format == DFTI_VAL_PACK_FORMAT ? 1 : 2);" % ctype]
    if n == 2:
        # No R_k lies between R_0 and R_1, and PACK and PERM are one layout.
        lines[-2:] = ["  const int nyquist_at = format == DFTI_VAL_PACK_FORMAT || "
                      "format == DFTI_VAL_PERM_FORMAT ? 1 : 2;"]

    def read(op, payload):
        if op == "load_lanes":
            at = {0: "src", 1: "src + nyquist_at"}
            return "load_lanes(%s, %s)" % (at[payload[0]], at[payload[1]])
        return "load<%s>(from_r1 + %d)" % (vtype, payload[1] - 2)

    def store(position, lane, name):
        if lane is None:
            return "  store(dst + %d, %s);" % (position, name)
        return "  store_%s_lane(dst + %d, %s);" % ("low" if lane == 0 else "high", position, name)

    statements, names = body(P, vtype, ctype, issue_order(P.g, n, "inv"), read, store)
    lines += statements
    return name, lines, operation_counts(P)


def operation_counts(P):
    adds = muls = 0
    for i in P.g.live():
        op = P.g.op(i)
        adds += op in ("add", "sub", "neg")
        muls += op == "mul"
    return adds, muls



def issue_order(g, n, direction):
    """The order the statements are written in: the graph's own (the order
    the recursion made the nodes, each quarter-length transform before the
    step that combines it, loads where the recursion reads them) except for
    the backward 64-point members, whose scheduler order ran faster (timed
    alone, sv3, best of rounds: double 79.5 -> 72.7 ns, while the forward
    members and the 32-point ones were 3 to 10 % faster in graph order)."""
    if direction == "inv" and n == 64:
        return schedule.order(g)
    return [i for i in g.live() if g.op(i) != "const"]
