"""Hash-consed expression graph: the intermediate form of the generator.

Every node is a vector operation over W scalar lanes (W = 1 for scalar
code). A node is identified by (op, args, payload); building the same
expression twice yields the same node, so common subexpressions are shared
by construction. The graph is append-only: node ids are a topological order,
and emission follows it.

Association and rounding are explicit: every node is one rounded operation
(the fused forms one rounding). Simplifications only apply rules that are
exact in floating point (x*1, -(-x), a + (-b) -> a - b, -(a - b) -> b - a).

Ops (lanes are real lanes; "complex" ops treat lanes 2j, 2j+1 as re, im):
  load       payload (array, element offset)
  const      payload (tuple of W lane values, tuple of W literal texts)
  param      payload name (a scalar broadcast to all lanes, e.g. the factor)
  add sub mul neg
  mul_add (a*b + c)  mul_sub (a*b - c)  neg_mul_add (c - a*b)
  mul_by_i mul_by_minus_i                     complex lanes
  swap                                        (re, im) -> (im, re) per complex lane
  cmul_tw (v, re_dup, im_signed)              v*re_dup + swap(v)*im_signed
  cmul_tw_conj (v, re_dup, im_signed)         v*re_dup - swap(v)*im_signed
  transpose_c / transpose_r (k vectors)       multi-output, read with proj
  interleave (re, im) / deinterleave (lo, hi) multi-output, read with proj
  proj       payload index into a multi-output node
  sink       payload a tag; consumes its operands and makes no value (a
             step of the code around a body, such as storing a group of
             results, for the issue order to place; see schedule.py)
"""

COMMUTATIVE = {"add", "mul"}
MULTI = {"transpose_c", "transpose_r", "interleave", "deinterleave"}
ADDS = {"add", "sub", "neg"}
MULS = {"mul"}
FMAS = {"mul_add", "mul_sub", "neg_mul_add"}


class Graph:
    def __init__(self, width):
        self.width = width
        self.nodes = []          # (op, args, payload)
        self.index = {}
        self.scale_param = None  # node id of the scale factor, when any
        self.stores = []         # (array, offset, node)

    # -- construction -------------------------------------------------
    def _make(self, op, args=(), payload=None):
        if op in COMMUTATIVE:
            args = tuple(sorted(args))
        key = (op, tuple(args), payload)
        found = self.index.get(key)
        if found is not None:
            return found
        self.nodes.append(key)
        self.index[key] = len(self.nodes) - 1
        return len(self.nodes) - 1

    def op(self, i):
        return self.nodes[i][0]

    def args(self, i):
        return self.nodes[i][1]

    def payload(self, i):
        return self.nodes[i][2]

    def load(self, array, offset):
        return self._make("load", (), (array, offset))

    def const(self, values, texts):
        values = tuple(values)
        texts = tuple(texts)
        if len(values) == 1 and self.width > 1:
            values, texts = values * self.width, texts * self.width
        assert len(values) == self.width
        return self._make("const", (), (values, texts))

    def param(self, name):
        node = self._make("param", (), name)
        return node

    def is_const(self, i, value=None):
        if self.op(i) != "const":
            return False
        return value is None or all(v == value for v in self.payload(i)[0])

    def neg(self, a):
        op = self.op(a)
        if op == "neg":
            return self.args(a)[0]
        if op == "sub":
            x, y = self.args(a)
            return self._make("sub", (y, x))
        return self._make("neg", (a,))

    def _scaled(self, i):
        """(x, factor) when i is x times the scale factor, else None."""
        if self.scale_param is None or self.op(i) != "mul":
            return None
        x, y = self.args(i)
        if y == self.scale_param:
            return x
        if x == self.scale_param:
            return y
        return None

    def add(self, a, b):
        if self.op(b) == "neg":
            return self.sub(a, self.args(b)[0])
        if self.op(a) == "neg":
            return self.sub(b, self.args(a)[0])
        # Scaled inputs meet in the first butterflies: factor*a + factor*b
        # becomes one multiply-add on the already scaled partner.
        sa = self._scaled(a)
        if sa is not None:
            return self._make("mul_add", (sa, self.scale_param, b))
        sb = self._scaled(b)
        if sb is not None:
            return self._make("mul_add", (sb, self.scale_param, a))
        return self._make("add", (a, b))

    def sub(self, a, b):
        if self.op(b) == "neg":
            return self.add(a, self.args(b)[0])
        if self.op(a) == "neg":
            return self.neg(self.add(self.args(a)[0], b))
        sa = self._scaled(a)
        if sa is not None:
            return self._make("mul_sub", (sa, self.scale_param, b))
        sb = self._scaled(b)
        if sb is not None:
            return self._make("neg_mul_add", (sb, self.scale_param, a))
        return self._make("sub", (a, b))

    def mul(self, a, b):
        if self.is_const(b, 1.0):
            return a
        if self.is_const(a, 1.0):
            return b
        if self.is_const(b, -1.0):
            return self.neg(a)
        if self.is_const(a, -1.0):
            return self.neg(b)
        return self._make("mul", (a, b))

    def mul_add(self, a, b, c):
        return self._make("mul_add", (a, b, c))

    def mul_sub(self, a, b, c):
        return self._make("mul_sub", (a, b, c))

    def neg_mul_add(self, a, b, c):
        return self._make("neg_mul_add", (a, b, c))

    def unary(self, op, a):
        return self._make(op, (a,))

    def cmul_tw(self, v, re_dup, im_signed, conj=False):
        return self._make("cmul_tw_conj" if conj else "cmul_tw", (v, re_dup, im_signed))

    def multi(self, op, args):
        node = self._make(op, tuple(args))
        count = 2 if op in ("interleave", "deinterleave") else len(args)
        return [self._make("proj", (node,), k) for k in range(count)]

    def sink(self, args, tag):
        return self._make("sink", tuple(args), tag)

    def store(self, array, offset, node):
        self.stores.append((array, offset, node))

    # -- analysis -----------------------------------------------------
    def live(self):
        """Ids reachable from the stores, in topological (id) order."""
        seen = set()
        stack = [n for _, _, n in self.stores]
        while stack:
            i = stack.pop()
            if i in seen:
                continue
            seen.add(i)
            stack.extend(self.args(i))
        return sorted(seen)

    def counts(self):
        counts = {"add": 0, "mul": 0, "fma": 0, "other": 0}
        for i in self.live():
            op = self.op(i)
            if op in ADDS:
                counts["add"] += 1
            elif op in MULS:
                counts["mul"] += 1
            elif op in FMAS:
                counts["fma"] += 1
            elif op in ("cmul_tw", "cmul_tw_conj"):
                counts["mul"] += 1
                counts["fma"] += 1
            elif op not in ("load", "const", "param", "proj"):
                counts["other"] += 1
        return counts
