"""Family wrapper: the kernels and twiddle passes of the single-precision
batch engine (dft/batch/single_*), for the sv3 build only.

Each size is one graph over complex values (the recipes of the double
batch family, batchleaf.SIZES, with its constants rounded to float), and
one lane-pair back end turns it into code over 128-bit vectors of two
complex floats of the same transform:

  * every point moves as one 8-byte unit into or out of one half of a
    vector, so a transform of odd length is read and written point by
    point and nothing past its last point is touched;
  * two graph operations of the same kind whose operands are ready are
    issued as one vector operation, one in each half; an operand that
    sits in the wrong half is brought there by one shuffle. Each half
    therefore runs its own scalar sequence of rounded operations: the
    pairing never changes a bit, so the general nodes in and out of
    place, and a twiddle pass with unit factors and the kernel, agree bit
    for bit (the pass is the kernel's graph on the twiddled points).

The forward kernels are the inverse bodies with their outputs stored at
the negated indices (y_fwd[k] = y_inv[-k mod n]): the same operations,
so the same bits, as the inverse transform of the same points.

A twiddle pass multiplies leg j of a row by its table entry as
x*(c, c) + swap(x)*(-s, s), two rounded products and one sum; the caller
hands one pointer per leg to the (c, c) half of the entry (the (-s, s)
half lies four floats further), so the pass reads its table through the
engine's layout description and never needs to know it. Legs 0 of the
radices 3, 5, 7, 11 and 13 have no entry and are not multiplied.
"""
import math
import random
import struct

import check
import contract
import emit_cpp
from graph import Graph

import batchleaf

BUILDS = ("sv3",)
DIRECTIONS = ("inv", "fwd")
SIZES = (2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 20, 25, 32, 64, 128)
UNMULTIPLIED_LEG0 = (3, 5, 7, 11, 13)
LONGEST = 128


def to_float(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


def float_text(value):
    value = to_float(value)
    if value == 0:
        return "-0.0f" if math.copysign(1.0, value) < 0 else "0.0f"
    return "%.9gf" % value


# ---- Graphs ------------------------------------------------------------------

def _outputs(n, direction, ys):
    """(store index, value): the forward kernel stores y_inv[k] at −k."""
    if direction == "inv":
        return list(enumerate(ys))
    return [((-k) % n, y) for k, y in enumerate(ys)]


def graph(n, direction):
    g = Graph(2)
    xs = [g.load("src", 2 * j) for j in range(n)]
    for k, y in _outputs(n, direction, batchleaf.SIZES[n][0](batchleaf.Ops(g), xs)):
        g.store("dst", 2 * k, y)
    return g


def pass_graph(n, direction):
    g = Graph(2)
    xs = [g.load("src", 2 * j) for j in range(n)]
    twiddled = []
    for j, x in enumerate(xs):
        if j == 0 and n in UNMULTIPLIED_LEG0:
            twiddled.append(x)
            continue
        cosine, sine = g.load("twc", 2 * j), g.load("tws", 2 * j)
        twiddled.append(g.add(g.mul(x, cosine), g.mul(g.unary("swap", x), sine)))
    for k, y in _outputs(n, direction, batchleaf.SIZES[n][0](batchleaf.Ops(g), twiddled)):
        g.store("dst", 2 * k, y)
    return g


# ---- Lane-pair back end --------------------------------------------------------
# A value lives in one half (lane 0 low, lane 1 high) of a named vector.

WINDOW = 96
CALLS = {"add": "add", "sub": "sub", "mul": "mul", "neg": "neg", "swap": "swap_pairs",
         "mul_by_i": "mul_by_i", "mul_by_minus_i": "mul_by_minus_i"}


class Emitter:
    def __init__(self, g, name, constants):
        self.g = g
        self.name = name
        self.constants = constants
        self.lines = []
        self.loc = {}
        self.count = 0
        self.shuffles = 0
        self.vector_ops = 0
        self.shuffled = {}

    def shuffle(self, low, high, a, b):
        key = (low, high, a, b)
        if key not in self.shuffled:
            self.shuffles += 1
            self.shuffled[key] = self.fresh("lanes<%d, %d>(%s, %s)" % key)
        return self.shuffled[key]

    def fresh(self, expr):
        v = "v%d" % self.count
        self.count += 1
        self.lines.append("    const V %s = %s;" % (v, expr))
        return v

    def is_const(self, i):
        return self.g.op(i) == "const"

    def const_vector(self, a, b):
        def lane_texts(i):
            return [float_text(v) for v in self.g.payload(i)[0]]
        texts = tuple(lane_texts(a) + lane_texts(b if b is not None else a))
        if texts not in self.constants:
            self.constants[texts] = "k%d" % len(self.constants)
        return "simd::load_aligned<V>(%s)" % self.constants[texts]

    def operand(self, a, b):
        """The vector holding a in the low half and b in the high half (b
        None: a in either half, returned with its lane)."""
        if b is None:
            if self.is_const(a):
                return self.fresh(self.const_vector(a, None)), 0
            return self.loc[a]
        if self.is_const(a) and self.is_const(b):
            return self.fresh(self.const_vector(a, b)), None
        (va, la), (vb, lb) = self.loc[a], self.loc[b]
        if va == vb and la == 0 and lb == 1:
            return va, None
        return self.shuffle(la, lb, va, vb), None

    def cost(self, a, b):
        """Shuffles to pair a (low) with b (high)."""
        total = 0
        for x, y in zip(self.g.args(a), self.g.args(b)):
            if self.is_const(x) and self.is_const(y):
                continue
            (vx, lx), (vy, ly) = self.loc[x], self.loc[y]
            total += not (vx == vy and lx == 0 and ly == 1)
        return total

    def single(self, a):
        """One operation in whichever half its operands share."""
        args = self.g.args(a)
        placed = [self.loc[x] for x in args if not self.is_const(x)]
        lane = placed[0][1] if placed else 0
        exprs = []
        for x in args:
            if self.is_const(x):
                exprs.append(self.fresh(self.const_vector(x, None)))
                continue
            v, l = self.loc[x]
            if l != lane:
                v = self.shuffle(l, l, v, v)
            exprs.append(v)
        v = self.fresh("simd::%s(%s)" % (CALLS[self.g.op(a)], ", ".join(exprs)))
        self.vector_ops += 1
        self.loc[a] = (v, lane)

    def pair(self, a, b):
        if self.cost(b, a) < self.cost(a, b):
            a, b = b, a
        exprs = [self.operand(x, y)[0] for x, y in zip(self.g.args(a), self.g.args(b))]
        v = self.fresh("simd::%s(%s)" % (CALLS[self.g.op(a)], ", ".join(exprs)))
        self.vector_ops += 1
        self.loc[a], self.loc[b] = (v, 0), (v, 1)


def signature(g, i):
    return (g.op(i), tuple(g.op(a) == "const" for a in g.args(i)))


def emit_body(g, name, constants):
    """Straight-line code of one transform (or one twiddle row), loads and
    stores through 8-byte halves. Every load precedes the first store."""
    e = Emitter(g, name, constants)
    live = g.live()
    ops = [i for i in live if g.op(i) not in ("load", "const")]
    loads = [i for i in live if g.op(i) == "load"]
    ready = set(loads) | {i for i in live if g.op(i) == "const"}
    done = set()

    # Loads pair by the first operation pair that wants them together.
    load_pairs, paired = [], set()
    plan = []
    pending = list(ops)
    emitted = set()
    position = 0
    available = set(ready)
    while position < len(pending):
        a = pending[position]
        position += 1
        if a in emitted:
            continue
        partner = None
        for b in pending[position:position + WINDOW]:
            if b in emitted or signature(g, b) != signature(g, a):
                continue
            if all(x in available for x in g.args(b)):
                partner = b
                break
        emitted.add(a)
        available.add(a)
        if partner is not None:
            emitted.add(partner)
            available.add(partner)
        plan.append((a, partner))
        if partner is not None:
            for x, y in zip(g.args(a), g.args(partner)):
                if (g.op(x) == "load" and g.op(y) == "load" and x != y and x not in paired
                        and y not in paired and g.payload(x)[0][:2] == g.payload(y)[0][:2]):
                    load_pairs.append((x, y))
                    paired.update((x, y))
    rest = [i for i in loads if i not in paired]
    by_array = {}
    for i in rest:
        by_array.setdefault(g.payload(i)[0], []).append(i)
    for group in by_array.values():
        for k in range(0, len(group), 2):
            load_pairs.append(tuple(group[k:k + 2]) if k + 1 < len(group) else (group[k], None))
    load_of = {}
    for p in load_pairs:
        for i in p:
            if i is not None:
                load_of[i] = p

    def address(i):
        array, offset = g.payload(i)
        j = offset // 2
        if array == "src":
            return "src + %d * in_stride" % j
        return "tw[%d] + row%s" % (j, "" if array == "twc" else " + 4")

    loaded = set()

    def need(i):
        if g.op(i) != "load" or i in loaded:
            return
        a, b = load_of[i]
        v = e.fresh("load_point(%s)" % address(a))
        if b is not None:
            v = e.fresh("load_high_point(%s, %s)" % (v, address(b)))
            e.loc[b] = (v, 1)
            loaded.add(b)
        e.loc[a] = (v, 0)
        loaded.add(a)

    stores = list(g.stores)

    def flush():
        if len(loaded) < len(loads):
            return
        for entry in list(stores):
            _, offset, node = entry
            if node in e.loc:
                v, lane = e.loc[node]
                e.lines.append("    store_%s_point(dst + %d * out_stride, %s);"
                               % ("low" if lane == 0 else "high", offset // 2, v))
                stores.remove(entry)

    for a, b in plan:
        for x in g.args(a) + (g.args(b) if b is not None else ()):
            need(x)
        if b is None:
            e.single(a)
        else:
            e.pair(a, b)
        flush()
    for i in loads:
        need(i)
    flush()
    # A store of a point straight from a load (none in these kernels).
    assert not stores, name
    return e


# ---- Members --------------------------------------------------------------------

KERNEL = ("void {name}(const Complex* src, int64_t in_stride, int64_t in_dist, Complex* dst, "
          "int64_t out_stride, int64_t out_dist, int64_t count) {{",
          "  for (int64_t t = 0; t < count; ++t, src += in_dist, dst += out_dist) {{")
PASS = ("void {name}(const Complex* src, int64_t in_stride, int64_t in_row, Complex* dst, "
        "int64_t out_stride, int64_t out_row, int64_t rows, const float* const* tw, "
        "const int64_t* step) {{",
        "  for (int64_t l = 0; l < rows; ++l, src += in_row, dst += out_row) {{")


def lane_bits(values):
    return [struct.pack("<ff", v.real, v.imag) for v in values]


def verify(g, n, direction, tw=False):
    """The graph (in double lanes) against a naive DFT; the emitted code is
    checked in float by the engine's tests."""
    from evaluate import run
    sign = 1 if direction == "inv" else -1
    rng = random.Random(n * 2 + (direction == "fwd"))
    xs = [complex(rng.uniform(-1, 1), rng.uniform(-1, 1)) for _ in range(n)]
    memory = contract.INTERLEAVED.place(xs, n)
    products = list(xs)
    if tw:
        entries = [(rng.uniform(-1.5, 1.5), rng.uniform(-1.5, 1.5)) for _ in range(n)]
        memory["twc"] = [v for c, s in entries for v in (c, c)]
        memory["tws"] = [v for c, s in entries for v in (-s, s)]
        products = [x if (j == 0 and n in UNMULTIPLIED_LEG0) else x * complex(c, s)
                    for j, (x, (c, s)) in enumerate(zip(xs, entries))]
    run(g, memory, {})
    got = contract.INTERLEAVED.read(memory, n)
    error = check.relative_error(got, contract.naive(products, sign))
    if not error <= check.TOLERANCE["64f"] * max(1, math.log2(n)):
        raise AssertionError("batchsingle %s n=%d: relative error %.3g" % (direction, n, error))


def member(precision, kind, n, address):
    del address
    out, rows, lines = [], [], []
    unit = _unit(precision, kind, n)
    first = FAMILY.units(precision)[unit][0] == (kind, n)
    last = FAMILY.units(precision)[unit][-1] == (kind, n)
    for direction in DIRECTIONS:
        constants = {}
        if kind == "tw":
            g = pass_graph(n, direction)
            name = "twiddled_%s_%d" % (direction, n)
            head = PASS
        else:
            g = graph(n, direction)
            name = "%s_%d" % (direction, n)
            head = KERNEL
        verify(g, n, direction, kind == "tw")
        e = emit_body(g, name, constants)
        lines += ["alignas(16) static const float %s_%s[4] = {%s};" % (name, k, ", ".join(texts))
                  for texts, k in constants.items()]
        body = [t.replace("simd::load_aligned<V>(k", "simd::load_aligned<V>(%s_k" % name)
                for t in e.lines]
        lines += [h.format(name=name) for h in head]
        if kind == "tw":
            body = [_row_address(t) for t in body]
        lines += body + ["  }", "}", ""]
        c = batchleaf.counts(g)
        rows.append(emit_cpp.row([("kind", kind), ("size", n), ("direction", direction),
                                  ("adds", c["add"]), ("subs", c["sub"]), ("muls", c["mul"]),
                                  ("negs", c["neg"]), ("swaps", c["swap"]),
                                  ("rotations", c["rotation"]),
                                  ("vector_ops", e.vector_ops), ("shuffles", e.shuffles)]))
    if first:
        out += ['#include "dft/batch/single_lanes.h"', "",
                "namespace NXR_BUILD_NS::batch::single::kernels {", ""]
    out += lines
    if last:
        out += ["}  // namespace NXR_BUILD_NS::batch::single::kernels", ""]
    return out, rows


def _row_address(text):
    """Leg j's entry of row l: its pointer plus l row steps."""
    import re
    return re.sub(r"tw\[(\d+)\] \+ row", lambda m: "tw[%s] + l * step[%s]" % (m.group(1), m.group(1)),
                  text)


def _unit(precision, kind, n):
    # Units of comparable compile time.
    for unit, last in (("short", 13), ("middle", 25), ("long", 32), ("longer", 64),
                       ("longest", 128)):
        if n <= last:
            return ("passes_" if kind == "tw" else "") + unit


def gather(precision, paths, command, header):
    """Per direction, the kernel and the twiddle pass of each size, indexed
    by it (null where it has none)."""
    import tables
    rows = tables.read_rows(paths)
    out = emit_cpp.header(command)
    out += ['#include "dft/batch/single_lanes.h"', "",
            "namespace NXR_BUILD_NS::batch::single::kernels {", ""]
    for r in rows:
        if r["kind"] == "tw":
            out.append("void twiddled_%s_%s(const Complex*, int64_t, int64_t, Complex*, int64_t, "
                       "int64_t, int64_t, const float* const*, const int64_t*);"
                       % (r["direction"], r["size"]))
        else:
            out.append("void %s_%s(const Complex*, int64_t, int64_t, Complex*, int64_t, int64_t, "
                       "int64_t);" % (r["direction"], r["size"]))
    for direction, table in (("inv", "inverse"), ("fwd", "forward")):
        kernels = ["nullptr"] * (LONGEST + 1)
        passes = ["nullptr"] * (LONGEST + 1)
        for r in rows:
            if r["direction"] != direction:
                continue
            if r["kind"] == "tw":
                passes[int(r["size"])] = "&twiddled_%s_%s" % (direction, r["size"])
            else:
                kernels[int(r["size"])] = "&%s_%s" % (direction, r["size"])
        out += ["", "constinit const Table %s = {" % table,
                "    {%s}," % ", ".join(kernels), "    {%s}," % ", ".join(passes), "};"]
    out += ["", "}  // namespace NXR_BUILD_NS::batch::single::kernels"]
    return "\n".join(out) + "\n"


FAMILY = contract.Family(
    name="batchsingle",
    precisions=("32f",),
    members={"32f": tuple(("c", n) for n in SIZES) + tuple(("tw", n) for n in SIZES)},
    layouts={"c": contract.INTERLEAVED, "tw": contract.INTERLEAVED},
    graph=lambda precision, kind, n, direction, scaled, build_tag:
        (pass_graph(n, direction) if kind == "tw" else graph(n, direction))
        if build_tag in BUILDS and direction in DIRECTIONS else None,
    kernel_name=lambda precision, kind, n, direction, scaled, build_tag:
        ("twiddled_%s_%d" if kind == "tw" else "%s_%d") % (direction, n),
    member=member,
    builds=BUILDS,
    unit=_unit,
    gather=gather,
    tables=lambda precision: ("batchsingle_32f_tables.cpp",),
    folder="batch",
    scaled=False,
)
