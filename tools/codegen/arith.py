"""Complex arithmetic over the expression graph, in two representations.

The DFT algorithms are written once against this small interface (add, sub,
neg, multiply by +-i, multiply by a constant) and run unchanged on either
representation:

  SplitArith        a complex value is a pair of real nodes (re, im); lanes
                    are independent real lanes. With width 1 this is scalar
                    code; with vectors it is split-complex code in which each
                    lane carries its own transform.
  InterleavedArith  a complex value is one node whose lanes hold (re, im)
                    pairs; constants are per complex lane.

A constant is either one complex value (the same in every complex lane) or a
list with one value per complex lane (twiddles of a lane-parallel stage).
"""
import math
import struct


def root(k, n):
    """exp(2 pi i k / n) with exact zeros and ones on the axes and diagonals."""
    m = k % n
    # Reduce to the first octant so that symmetric values round alike.
    if (8 * m) % n == 0:
        octant = (8 * m) // n
        h = math.sqrt(0.5)
        table = [(1, 0), (h, h), (0, 1), (-h, h), (-1, 0), (-h, -h), (0, -1), (h, -h)]
        c, s = table[octant]
        return complex(c, s)
    angle = 2 * math.pi * m / n
    return complex(math.cos(angle), math.sin(angle))


def to_float32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


class Literals:
    """Literal texts of constants, with overrides the family prescribes.

    Values are rounded to the target precision; an override maps a rounded
    value to the exact text that must appear in the output, so constants a
    family lists as literals are emitted as written, never recomputed.
    """

    def __init__(self, precision, overrides=None):
        self.precision = precision
        self.overrides = {}
        for text in overrides or []:
            self.overrides[self.round(float(text))] = text

    def round(self, x):
        return to_float32(x) if self.precision == "32f" else float(x)

    def text(self, x):
        x = self.round(x)
        if x == 0.0:
            body = "0.0"
        elif abs(x) in self.overrides:
            body = ("-" if x < 0 else "") + self.overrides[abs(x)]
        elif self.precision == "32f":
            body = None
            for digits in range(6, 10):
                candidate = "%.*g" % (digits, x)
                if to_float32(float(candidate)) == x:
                    body = candidate
                    break
        else:
            body = repr(x)
        if "." not in body and "e" not in body:
            body += ".0"
        return body + ("f" if self.precision == "32f" else "")

    def value(self, x):
        x = self.round(x)
        if abs(x) in self.overrides:
            return math.copysign(float(self.overrides[abs(x)]), x)
        return x


def _uniform(w, lanes):
    if isinstance(w, (list, tuple)):
        assert len(w) == lanes
        if all(v == w[0] for v in w):
            return w[0]
        return None
    return w


def _is(x, y):
    return abs(x - y) < 1e-15


class ZeroAware:
    """Add, subtract and negate graph nodes where None stands for an exact
    zero, so that terms known to vanish never reach the graph. Subclasses
    set self.g to the graph."""

    def add(self, a, b):
        if a is None:
            return b
        if b is None:
            return a
        return self.g.add(a, b)

    def sub(self, a, b):
        if b is None:
            return a
        if a is None:
            return self.g.neg(b)
        return self.g.sub(a, b)

    def neg(self, a):
        return None if a is None else self.g.neg(a)


class SplitArith:
    # A rotation is free here (the parts trade places), so a sine sum is
    # formed first and rotated once.
    rotate_terms = False

    def __init__(self, graph, literals):
        self.g = graph
        self.lit = literals
        self.lanes = graph.width   # one complex value per real lane

    def real_const(self, values):
        if not isinstance(values, (list, tuple)):
            values = [values]
        vals = [self.lit.value(v) for v in values]
        return self.g.const(vals, [self.lit.text(v) for v in values])

    def add(self, x, y):
        return (self.g.add(x[0], y[0]), self.g.add(x[1], y[1]))

    def sub(self, x, y):
        return (self.g.sub(x[0], y[0]), self.g.sub(x[1], y[1]))

    def neg(self, x):
        return (self.g.neg(x[0]), self.g.neg(x[1]))

    def mul_i(self, x, sign):
        re, im = x
        if sign > 0:
            return (self.g.neg(im), re)
        return (im, self.g.neg(re))

    def scale(self, x, node):
        return (self.g.mul(x[0], node), self.g.mul(x[1], node))

    def mul_const(self, x, w):
        g = self.g
        u = _uniform(w, self.lanes)
        if u is not None:
            if _is(u.imag, 0):
                if _is(u.real, 1):
                    return x
                if _is(u.real, -1):
                    return self.neg(x)
                c = self.real_const(u.real)
                return (g.mul(x[0], c), g.mul(x[1], c))
            if _is(u.real, 0):
                rotated = self.mul_i(x, 1 if u.imag > 0 else -1)
                if _is(abs(u.imag), 1):
                    return rotated
                c = self.real_const(abs(u.imag))
                return (g.mul(rotated[0], c), g.mul(rotated[1], c))
            if _is(abs(u.real), abs(u.imag)):
                # c(1 +- i) and its negatives: one rotation, two adds, two muls.
                sign = 1 if (u.imag > 0) == (u.real > 0) else -1
                t = self.add(x, self.mul_i(x, sign))
                c = self.real_const(u.real)
                return (g.mul(t[0], c), g.mul(t[1], c))
            ws = [u] * self.lanes
        else:
            ws = list(w)
        cr = self.real_const([v.real for v in ws])
        ci = self.real_const([v.imag for v in ws])
        a, b = x
        # (a + ib)(c + is) = (ac - bs) + i(as + bc), one product fused each.
        return (g.neg_mul_add(b, ci, g.mul(a, cr)), g.mul_add(a, ci, g.mul(b, cr)))


class InterleavedArith:
    # Sine sums rotate each term (a swap shared by all products of one
    # difference, the sign in the constant) instead of rotating the sum.
    rotate_terms = True

    def __init__(self, graph, literals):
        self.g = graph
        self.lit = literals
        self.lanes = graph.width // 2   # complex lanes

    def _const(self, reals):
        return self.g.const([self.lit.value(v) for v in reals],
                            [self.lit.text(v) for v in reals])

    def add(self, x, y):
        return self.g.add(x, y)

    def sub(self, x, y):
        return self.g.sub(x, y)

    def neg(self, x):
        return self.g.neg(x)

    def mul_i(self, x, sign):
        return self.g.unary("mul_by_i" if sign > 0 else "mul_by_minus_i", x)

    def scale(self, x, node):
        return self.g.mul(x, node)

    def mul_const(self, x, w):
        g = self.g
        u = _uniform(w, self.lanes)
        if u is not None:
            if _is(u.imag, 0):
                if _is(u.real, 1):
                    return x
                if _is(u.real, -1):
                    return g.neg(x)
                return g.mul(x, self._const([u.real]))
            if _is(u.real, 0):
                if _is(abs(u.imag), 1):
                    return self.mul_i(x, 1 if u.imag > 0 else -1)
                # i v (a + ib) = (-v b, v a): the lane swap is shared by every
                # product of x, the sign rides in the constant (-v, v).
                v = u.imag
                return g.mul(g.unary("swap", x), self._const([-v, v] * self.lanes))
            if _is(abs(u.real), abs(u.imag)):
                sign = 1 if (u.imag > 0) == (u.real > 0) else -1
                t = g.add(x, self.mul_i(x, sign))
                return g.mul(t, self._const([u.real]))
            ws = [u] * self.lanes
        else:
            ws = list(w)
        if all(_is(v.real, 1) and _is(v.imag, 0) for v in ws):
            return x
        re_dup, im_signed = [], []
        for v in ws:
            re_dup += [v.real, v.real]
            im_signed += [-v.imag, v.imag]
        return g.cmul_tw(x, self._const(re_dup), self._const(im_signed))
