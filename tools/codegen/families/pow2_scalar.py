"""Shared by the power-of-two codelet families of the 128-bit builds
(xsradix, xdradix, xcradix): the split-radix flow graphs of real data, the
stored cosines they use, and a scalar C++ writer whose loads and stores
go through maps the family chooses at run time (packed format, PERM input).

Everything here is scalar and unfused: one graph node is one rounded
operation, written as one statement, so the three builds that compile it
(def, sv, sv3) run the same operation sequence. Loads come first, all of
them, then the arithmetic, then the stores: a codelet may run in place or
on overlapping arrays.
"""
import math
import struct

import mpmath

import arith

from graph import Graph

mpmath.mp.dps = 50  # the same in every family: one process may import several

# The builds whose codelets these are: 128-bit vectors, no fused
# multiply-add.
SSE_BUILDS = ("def", "sv", "sv3")

# Stored cosines cos(2 pi m / 64) that are not the value nearest the exact
# one, as written: m -> text (double members only).
DOUBLE_LISTED = {14: "0.19509032201612825", 13: "0.29028467725446233"}


def _float32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def _float32_neighbours(f):
    bits = struct.unpack("I", struct.pack("f", f))[0]
    return [struct.unpack("f", struct.pack("I", b))[0] for b in (bits - 1, bits, bits + 1)]


def _nearest(exact, precision):
    """The value of the precision nearest exact (an mpf)."""
    d = float(exact)
    if precision == "64f":
        return d
    if abs(exact) < mpmath.mpf(2) ** -100:
        return 0.0
    if exact < 0:
        return -_nearest(-exact, precision)
    # Rounding through double can miss the nearest float by a tie; pick by
    # distance to the exact value among the neighbours.
    return min(_float32_neighbours(_float32(d)), key=lambda f: abs(mpmath.mpf(f) - exact))


def _text(value, precision):
    if precision == "64f":
        return repr(value)
    for digits in range(6, 10):
        candidate = "%.*g" % (digits, value)
        if _float32(float(candidate)) == value:
            if "." not in candidate and "e" not in candidate:
                candidate += ".0"
            return candidate + "f"
    raise AssertionError(value)


def stored_cosine(m, precision):
    """(value, text) of the stored cos(2 pi m / 64), 0 < m < 16."""
    assert 0 < m < 16
    if precision == "64f" and m in DOUBLE_LISTED:
        text = DOUBLE_LISTED[m]
        return float(text), text
    value = _nearest(mpmath.cos(2 * mpmath.pi * m / 64), precision)
    return value, _text(value, precision)


def cosine(m):
    """cos(2 pi m / 64) as (sign, index): index 16 stands for an exact one,
    0 for an exact zero, any other for the stored cosine of that index, so
    that the first quadrant's stored values serve every angle."""
    m %= 64
    sign, a = ((1, m) if m <= 16 else (-1, 32 - m) if m <= 32 else
               (-1, m - 32) if m <= 48 else (1, 64 - m))
    return (sign, 16 if a == 0 else 0 if a == 16 else a)


def sine(m):
    return cosine(16 - m)


class Scalar(arith.ZeroAware):
    """None-aware scalar arithmetic over a width-1 graph (None is an exact
    zero), and complex values as pairs of such scalars."""

    def __init__(self, graph, precision):
        self.g = graph
        self.precision = precision

    def twice(self, a):
        return None if a is None else self.g.add(a, a)

    def scale(self, a, factor):
        """a times the stored cosine factor = (sign, index); the constant is
        stored as its magnitude, the sign goes to the next operation."""
        sign, index = factor
        if a is None or index == 0:
            return None
        if index == 16:
            return a if sign > 0 else self.g.neg(a)
        if index == 0:
            return None
        value, text = stored_cosine(index, self.precision)
        product = self.g.mul(a, self.g.const((value,), (text,)))
        return product if sign > 0 else self.g.neg(product)

    def cadd(self, x, y):
        return (self.add(x[0], y[0]), self.add(x[1], y[1]))

    def csub(self, x, y):
        return (self.sub(x[0], y[0]), self.sub(x[1], y[1]))

    def conj(self, x):
        return (x[0], self.neg(x[1]))

    def cmul(self, x, m, sign):
        """x times e^(sign * 2 pi i m / 64): a full complex product, except
        for the factors +-1 and +-i (no multiplication) and the diagonals
        (1 +- i) sqrt(1/2) (two multiplications by the one constant)."""
        wr = cosine(m)
        ws = sine(m)
        wi = (ws[0] * sign, ws[1])
        a, b = x
        if wr[1] == 8 and wi[1] == 8:
            # (a + ib)(wr + i wi) with |wr| = |wi|: the signed sums first,
            # then one product each.
            re = self._diagonal(a, wr[0], b, -wi[0])
            im = self._diagonal(b, wr[0], a, wi[0])
            return (re, im)
        re = self.sub(self.scale(a, wr), self.scale(b, wi))
        im = self.add(self.scale(a, wi), self.scale(b, wr))
        return (re, im)

    def _diagonal(self, a, sa, b, sb):
        """sqrt(1/2) (sa a + sb b), the sign given to the product."""
        if a is None and b is None:
            return None
        if b is None:
            return self.scale(a, (sa, 8))
        if a is None:
            return self.scale(b, (sb, 8))
        if sa > 0:
            return self.scale(self.add(a, b) if sb > 0 else self.sub(a, b), (1, 8))
        if sb > 0:
            return self.scale(self.sub(b, a), (1, 8))
        return self.scale(self.add(a, b), (-1, 8))


def _full(L, half, n, k):
    k %= n
    return half[k] if k <= n // 2 else L.conj(half[n - k])


def real_forward(L, xs):
    """Half spectrum X_0 .. X_(N/2) of real xs by split-radix decimation in
    time; X_0 and X_(N/2) have no imaginary part."""
    n = len(xs)
    if n == 2:
        return [(L.add(xs[0], xs[1]), None), (L.sub(xs[0], xs[1]), None)]
    if n == 4:
        a, b = L.add(xs[0], xs[2]), L.add(xs[1], xs[3])
        return [(L.add(a, b), None), (L.sub(xs[0], xs[2]), L.neg(L.sub(xs[1], xs[3]))),
                (L.sub(a, b), None)]
    q = n // 4
    step = 64 // n
    even = real_forward(L, xs[0::2])
    z1 = real_forward(L, xs[1::4])
    z3 = real_forward(L, xs[3::4])
    p1, p3 = [None] * q, [None] * q
    for k in range(q):
        if 2 * k <= q:
            p1[k] = L.cmul(_full(L, z1, q, k), step * k, -1)
            p3[k] = L.cmul(_full(L, z3, q, k), 3 * step * k, -1)
        else:
            # W^k Z1_k = -i conj(W^j Z1_j) and W^3k Z3_k = i conj(W^3j Z3_j)
            # for j = N/4 - k: the products above serve both.
            j = q - k
            p1[k] = (L.neg(p1[j][1]), L.neg(p1[j][0]))
            p3[k] = (p3[j][1], p3[j][0])
    out = [None] * (n // 2 + 1)
    for k in range(q):
        t = L.cadd(p1[k], p3[k])
        d = L.csub(p1[k], p3[k])
        e = _full(L, even, n // 2, k)
        out[k] = L.cadd(e, t)
        if k == 0:
            out[n // 2] = L.csub(e, t)
        f = _full(L, even, n // 2, k + q)
        # E - i D
        out[k + q] = (L.add(f[0], d[1]), L.sub(f[1], d[0]))
    assert out[0][1] is None and out[n // 2][1] is None, n
    return out


def real_backward(L, half, n):
    """x_0 .. x_(N-1) = sum over k of X_k e^(+2 pi i j k / N) from the half
    spectrum, by split-radix decimation in frequency (the transposed flow
    graph of real_forward); the imaginary parts of X_0 and X_(N/2) are not
    read."""
    if n == 2:
        r0, r1 = half[0][0], half[1][0]
        return [L.add(r0, r1), L.sub(r0, r1)]
    if n == 4:
        s = L.add(half[0][0], half[2][0])
        d = L.sub(half[0][0], half[2][0])
        r, i = L.twice(half[1][0]), L.twice(half[1][1])
        return [L.add(s, r), L.sub(d, i), L.sub(s, r), L.add(d, i)]
    q, o, h = n // 4, n // 8, n // 2
    step = 64 // n
    u = [None] * (q + 1)
    u[0] = (L.add(half[0][0], half[h][0]), None)
    u[q] = (L.twice(half[q][0]), None)
    for k in range(1, q):
        u[k] = L.cadd(half[k], L.conj(half[h - k]))
    even = real_backward(L, u, h)
    v1, v3 = [None] * (o + 1), [None] * (o + 1)
    for k in range(o + 1):
        if k == 0:
            a = (L.sub(half[0][0], half[h][0]), None)
            b = (None, L.twice(half[q][1]))
        else:
            a = L.csub(half[k], L.conj(half[h - k]))
            b = L.csub(half[k + q], L.conj(half[q - k]))
        y1 = (L.sub(a[0], b[1]), L.add(a[1], b[0]))   # A + iB
        y3 = (L.add(a[0], b[1]), L.sub(a[1], b[0]))   # A - iB
        v1[k] = L.cmul(y1, step * k, 1)
        v3[k] = L.cmul(y3, 3 * step * k, 1)
        if k in (0, o):
            # The quarter-length spectra are conjugate-even: these are real.
            v1[k] = (v1[k][0], None)
            v3[k] = (v3[k][0], None)
    x1 = real_backward(L, v1, q)
    x3 = real_backward(L, v3, q)
    out = [None] * n
    out[0::2] = even
    out[1::4] = x1
    out[3::4] = x3
    return out


def perm_positions(n):
    """Position of R_0, R_(N/2), R_1, I_1, ... (the PERM order) in each
    packed format, by format number."""
    ccs = [0, n] + list(range(2, n))
    pack = [0, n - 1] + list(range(1, n - 1))
    return {"ccs": ccs, "pack": pack, "perm": list(range(n))}


def real_graph(n, direction, precision):
    """The codelet's flow graph with its spectrum side in PERM order, which
    the checker reads as the contract's PERM layout."""
    g = Graph(1)
    L = Scalar(g, precision)
    if direction == "fwd":
        xs = [g.load("src", j) for j in range(n)]
        half = real_forward(L, xs)
        perm = [half[0][0], half[n // 2][0]]
        for k in range(1, n // 2):
            perm += [half[k][0], half[k][1]]
        for position, node in enumerate(perm):
            g.store("dst", position, node)
    else:
        values = [g.load("src", position) for position in range(n)]
        half = [(values[0], None)] + [(values[2 * k], values[2 * k + 1])
                                       for k in range(1, n // 2)] + [(values[1], None)]
        for j, node in enumerate(real_backward(L, half, n)):
            g.store("dst", j, node)
    return g


def statements(g, ctype, load, indent="  ", after=None):
    """The arithmetic of g, one statement per operation: node id -> C++
    name, and the lines. load(array, offset) names a value already read.
    after(node, name), when given, returns lines to follow the node's
    definition (its stores)."""
    names, lines = {}, []
    for i in g.live():
        op, args, payload = g.nodes[i]
        a = [names[x] for x in args]
        if op == "load":
            names[i] = load(*payload)
            if after:
                lines += after(i, names[i])
            continue
        if op == "const":
            names[i] = payload[1][0]
            if after:
                lines += after(i, names[i])
            continue
        if op == "add":
            expr = "%s + %s" % tuple(a)
        elif op == "sub":
            expr = "%s - %s" % tuple(a)
        elif op == "mul":
            expr = "%s * %s" % tuple(a)
        elif op == "neg":
            expr = "-%s" % a[0]
        else:
            raise ValueError(op)
        names[i] = "t%d" % i
        lines.append("%sconst %s t%d = %s;" % (indent, ctype, i, expr))
        if after:
            lines += after(i, names[i])
    return names, lines


def counts(g):
    c = g.counts()
    return c["add"], c["mul"]


FORMATS = ("DFTI_VAL_PACK_FORMAT", "DFTI_VAL_PERM_FORMAT")


def _positions_by_branch(n):
    positions = perm_positions(n)
    return (("PACK", positions["pack"]), ("PERM", positions["perm"]), ("CCS", positions["ccs"]))


def _backward_scale_opening(ctype, suffix, one, n):
    """The opening of a backward member's scaling: its scale, and how many
    values it scales."""
    return ["  const %s scale = node->node_backward_scale%s;" % (ctype, suffix),
            "  if (scale != %s) {" % one,
            "    // In place, the two values after a CCS or CCE result are scaled too.",
            "    const int count = format != DFTI_VAL_PACK_FORMAT && "
            "format != DFTI_VAL_PERM_FORMAT && node->placement == DFTI_VAL_INPLACE ? %d : %d;"
            % (n + 2, n)]


def real_member(prefix, n, direction, precision, check):
    """The C++ of one real codelet: name, lines, operation counts. check(g)
    runs the graph through the checker first."""
    import pow2_pairs  # it builds on this module
    g = real_graph(n, direction, precision)
    check(g)
    ctype = "float" if precision == "32f" else "double"
    suffix = "_f" if precision == "32f" else ""
    zero = "0.0f" if precision == "32f" else "0.0"
    one = "1.0f" if precision == "32f" else "1.0"
    name = "%s_f%d_1d%s" % (prefix, n, "f" if direction == "fwd" else "b")
    lines = ['extern "C" NXR_EXPORT int NXR_DFT(%s)(void* input, void* output, '
             'dfti_descriptor* node, void*) {' % name,
             "  const %s* src = static_cast<const %s*>(input);" % (ctype, ctype),
             "  %s* dst = static_cast<%s*>(output);" % (ctype, ctype)]
    paired = (precision, n, direction) in pow2_pairs.MEMBERS
    if direction == "fwd" and paired:
        name, lines, operations = pow2_pairs.member_lines(prefix, n, precision)
        lines.append("  const %s scale = node->node_forward_scale%s;" % (ctype, suffix))
        lines.append("  if (scale != %s) {" % one)
        lines.append("    const int count = format == DFTI_VAL_PACK_FORMAT || "
                     "format == DFTI_VAL_PERM_FORMAT ? %d : %d;" % (n, n + 2))
    elif direction == "fwd":
        lines += ["  const %s x%d = NXR_BUILD_NS::read_element(src + %d);" % (ctype, j, j) for j in range(n)]
        # Each value is stored as soon as it is made (every input has been
        # read by then), so that no result waits in a register or on the
        # stack for the end. From R_1 on, the values lie in PERM order in
        # CCS, CCE and PERM from position 2 and in PACK from position 1;
        # R_0 lies at 0 in every format, and R_(N/2) is placed by format at
        # the end.
        lines.append("  const int32_t format = node->packed_format;")
        if n > 2:
            lines.append("  %s* const from_r1 = dst + (format == DFTI_VAL_PACK_FORMAT ? 1 : 2);" % ctype)
        perm_of = {}
        for array, offset, node in g.stores:
            perm_of.setdefault(node, []).append(offset)
        half_name = []

        def store(node, name):
            out = []
            for p in perm_of.get(node, ()):
                if p == 0:
                    out.append("  NXR_BUILD_NS::write_element(dst, %s);" % name)
                elif p == 1:
                    half_name.append(name)
                else:
                    out.append("  NXR_BUILD_NS::write_element(from_r1 + %d, %s);" % (p - 2, name))
            return out

        names, body = statements(g, ctype, lambda array, offset: "x%d" % offset, after=store)
        lines += body
        assert len(half_name) == 1, n
        half = half_name[0]
        lines += ["  if (format == DFTI_VAL_PACK_FORMAT) {",
                  "    NXR_BUILD_NS::write_element(dst + %d, %s);" % (n - 1, half),
                  "  } else if (format == DFTI_VAL_PERM_FORMAT) {",
                  "    NXR_BUILD_NS::write_element(dst + 1, %s);" % half,
                  "  } else {",
                  "    NXR_BUILD_NS::write_element(dst + 1, %s);" % zero,
                  "    NXR_BUILD_NS::write_element(dst + %d, %s);" % (n, half),
                  "    NXR_BUILD_NS::write_element(dst + %d, %s);" % (n + 1, zero)]
        lines.append("  }")
        lines.append("  const %s scale = node->node_forward_scale%s;" % (ctype, suffix))
        lines.append("  if (scale != %s) {" % one)
        lines.append("    const int count = format == DFTI_VAL_PACK_FORMAT || "
                     "format == DFTI_VAL_PERM_FORMAT ? %d : %d;" % (n, n + 2))
    elif paired:
        name, lines, operations = pow2_pairs.backward_lines(prefix, n, precision)
        lines += _backward_scale_opening(ctype, suffix, one, n)
    else:
        lines.append("  // A node whose backward input is always PERM reads no format.")
        lines.append("  const int32_t format = node->perm_rows == 1 ? int32_t(DFTI_VAL_PERM_FORMAT)"
                     " : node->packed_format;")
        lines.append("  %s %s;" % (ctype, ", ".join("v%d" % p for p in range(n))))
        for number, (label, positions) in enumerate(_positions_by_branch(n)):
            if label == "CCS":
                lines.append("  } else {")
            else:
                lines.append("  %sif (format == DFTI_VAL_%s_FORMAT) {" % ("} else " if number else "", label))
            lines += ["    v%d = NXR_BUILD_NS::read_element(src + %d);" % (p, positions[p]) for p in range(n)]
        lines.append("  }")
        # Each result is stored as soon as it is made: every input has been
        # read by then.
        at = {}
        for array, offset, node in g.stores:
            at.setdefault(node, []).append(offset)
        names, body = statements(
            g, ctype, lambda array, offset: "v%d" % offset,
            after=lambda node, name: ["  NXR_BUILD_NS::write_element(dst + %d, %s);" % (j, name)
                                      for j in at.get(node, ())])
        lines += body
        lines += _backward_scale_opening(ctype, suffix, one, n)
    lines.append("    for (int i = 0; i < count; ++i) NXR_BUILD_NS::write_element(dst + i, NXR_BUILD_NS::read_element(dst + i) * scale);")
    lines.append("  }")
    lines.append("  return 0;")
    lines.append("}")
    if paired:
        return name, lines, operations
    return name, lines, counts(g)
