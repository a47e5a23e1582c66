"""Family wrapper: the small-size batch codelets, lengths 1 to 16 and 32,
forward and inverse, double and single precision, in three calling forms
(dft/codelets/batch.h):

  c    interleaved columns with a lane count     cFFT_1, cFFT_2 (both
       directions), cDFTfwd_N / cDFTinv_N, cFFTfwd_N / cFFTinv_N
  vl   interleaved columns filling one vector    f01 .. f16, f32, i01 .. i32
  cr   split real and imaginary arrays           crDFTfwd_N, crFFTinv_N, ...

One network per length, direction and rounding (batch_networks.py). The
lane-count and whole-vector members of a length run one interleaved body
through two access policies (whole rows, or the first lanes of each row);
where their roundings differ (lengths 10, 13, 14, 15, 16) each has its own
body. The split members lower the same network to real and imaginary
vectors. A body is an inline template over the access policy; the member
instantiates it for the whole vector and for the narrow counts.

Every body is run through the reference interpreter against a naive DFT
before it is written. One copy of the members and of the four tables per
build and precision: the interleaved members in the 128-bit builds and up,
the split members in the builds of 256 bits and up, nothing in def.
"""
import math
import random

import batch_networks as nets
import check
import contract
import emit_cpp
import nxr_builds
import schedule
from graph import Graph

SIZES = tuple(range(1, 17)) + (32,)
BUILDS = tuple(t for t in nxr_builds.TAGS if t != "def")
SPLIT_BUILDS = tuple(b.tag for b in nxr_builds.BUILDS if b.tag in BUILDS and b.vector_bits >= 256)
MEMBERS = {p: tuple(("c", n) for n in SIZES) + tuple(("cr", n) for n in SIZES)
           for p in ("64f", "32f")}
POWERS = (1, 2, 4, 8, 16, 32)
# Interleaved lengths whose bodies also have the order of stash_order.
STASH = (13,)
# Interleaved lengths whose bodies take stage_order in the 128-bit builds,
# with the radix of their first stage.
STAGED = {32: 8}
# Interleaved lengths whose whole rows the 128-bit builds address in groups
# (batch::GroupedRows), with the periods of their loads and of their
# stores: for 16 and 32 the first stage's (it reads rows g, g + 8, ...) and
# the second's; for the others the pair that made the fewest instructions
# in sv3 of those tried ((1|2|4, 1|2|4) and half the length), 5 to 19 %
# fewer than rows at base + k * stride in both directions and precisions.
# Length 4 gained nothing.
PERIODS = {3: (1, 1), 5: (2, 2), 6: (2, 2), 7: (1, 2), 8: (4, 2), 9: (2, 2), 10: (2, 2), 11: (2, 4),
           12: (2, 4), 13: (2, 2), 14: (2, 2), 15: (2, 2), 16: (8, 2), 32: (8, 4)}
ALIGNED = "[[gnu::aligned(batch::member_alignment)]] "


def scalar(precision):
    return "double" if precision == "64f" else "float"


def member_name(form, n, direction):
    if form == "vl":
        return "%s%02d" % ("f" if direction == "fwd" else "i", n)
    if form == "c" and n <= 2:
        return "cFFT_%d" % n
    kind = "FFT" if n in POWERS else "DFT"
    return "%s%s%s_%d" % ("c" if form == "c" else "cr", kind, direction, n)


def graph(precision, form, n, direction):
    """The network of one member as a graph: interleaved members over one
    complex lane (two real lanes), split members over one real lane."""
    if form == "cr":
        g = Graph(1)
        A = nets.Split(g, precision)
        xs = [(g.load("srcRe", k), g.load("srcIm", k)) for k in range(n)]
        ys = nets.network(A, xs, form, direction)
        for k, (re, im) in enumerate(ys):
            g.store("dstRe", k, re)
            g.store("dstIm", k, im)
        return g
    g = Graph(2)
    A = nets.Interleaved(g, precision)
    xs = [g.load("src", 2 * k) for k in range(n)]
    ys = nets.network(A, xs, form, direction)
    for k, y in enumerate(ys):
        g.store("dst", 2 * k, y)
    return g


def verify(g, form, n, direction, precision):
    """The graph on random data through the reference interpreter against
    a naive DFT of the direction."""
    rng = random.Random(1000 * n + (direction == "inv"))
    xs = [complex(rng.uniform(-1, 1), rng.uniform(-1, 1)) for _ in range(n)]
    want = contract.naive(xs, -1 if direction == "fwd" else 1)
    if form == "cr":
        memory = {"srcRe": [x.real for x in xs], "srcIm": [x.imag for x in xs],
                  "dstRe": [0.0] * n, "dstIm": [0.0] * n}
        from evaluate import run
        run(g, memory, {})
        got = [complex(a, b) for a, b in zip(memory["dstRe"], memory["dstIm"])]
    else:
        memory = {"src": [v for x in xs for v in (x.real, x.imag)], "dst": [0.0] * (2 * n)}
        from evaluate import run
        run(g, memory, {})
        got = [complex(memory["dst"][2 * k], memory["dst"][2 * k + 1]) for k in range(n)]
    error = check.relative_error(got, want)
    if not error <= check.TOLERANCE[precision] * max(1, math.log2(max(n, 2))):
        raise AssertionError("batch %s n=%d %s %s: relative error %.3g"
                             % (form, n, direction, precision, error))


CALLS = {"add": "add", "sub": "sub", "mul": "mul", "neg": "neg", "mul_add": "mul_add",
         "mul_sub": "mul_sub", "neg_mul_add": "neg_mul_add", "swap": "swap_pairs",
         "mul_by_i": "mul_by_i", "mul_by_minus_i": "mul_by_minus_i"}


def body(g, name, form, store_entries=None, stash=False, narrow=None):
    """The network as an inline function template over an access policy.
    A load comes right before its first use, so that a row is taken as the
    operand of the first operation on it rather than held in a register
    (or spilled) from the top of the body; every input is still loaded
    before the first store, so a member may run in place, and a store
    follows the definition of its value once all inputs are loaded, which
    bounds the live values of the longer networks. store_entries, when
    given, turns the graph's stores into (last node, line) pairs of the
    caller's own (several values in one statement). stash: the body also
    has the order of stash_order, which the 256-bit builds take. narrow,
    when given, is the issue order the 128-bit builds take instead."""
    lines = ["template <class IO>",
             "[[gnu::always_inline]] inline void %s(const IO& io) {" % name,
             "  using V = typename IO::vector;"]
    if narrow is not None:
        lines += ["  if constexpr (NXR_BUILD_VECTOR_BITS == 128) {"]
        lines += _statements(g, form, store_entries, "    ", order=narrow)
        lines += ["  } else {"]
        lines += _statements(g, form, store_entries, "    ")
        lines += ["  }"]
    elif not stash:
        lines += _statements(g, form, store_entries, "  ")
    else:
        lines += ["  if constexpr (batch::stash_exchanged) {"]
        lines += _statements(g, form, store_entries, "    ", stash_order(g))
        lines += ["  } else {"]
        lines += _statements(g, form, store_entries, "    ")
        lines += ["  }"]
    lines.append("}")
    return lines


def stash_order(g):
    """Three phases of a symmetric-pair network: the pair sums and the
    exchanged pair differences, each exchanged difference put on a stack
    array at once; the cosine sums and whatever else does not hang on the
    exchanged differences; then the sine sums over the differences read
    back from the array and the output pairs. At length 13 the six pair
    sums, six exchanged differences, x_0 and the accumulators are more
    values than sixteen registers hold, and the compiler spilled some fifty
    times a call; stashed, six stores and six loads remain (re-reading the
    input rows instead lost in layouts whose rows share a cache set). The
    operations, and so the bits, are the same. Returns (early, middle,
    late, exchanges) as lists of nodes in the graph's order."""
    live = g.live()
    swaps = [i for i in live if g.op(i) == "swap"]
    below = set()
    for i in live:
        if any(a in below or g.op(a) == "swap" for a in g.args(i)):
            below.add(i)
    cone, stack = set(), list(swaps)
    while stack:
        i = stack.pop()
        if i not in cone:
            cone.add(i)
            stack.extend(g.args(i))
    early = [i for i in live if i in cone or (i not in below and g.args(i)
                                              and all(g.op(a) == "load" for a in g.args(i)))]
    taken = set(early)
    # Each pair's sum and exchanged difference right after its two loads,
    # so that the loads die at once.
    done, eager, rest = set(), [], [i for i in early if g.op(i) != "load"]
    while rest:
        i = rest.pop(0)
        eager.append(i)
        done.add(i)
        done.update(a for a in g.args(i) if g.op(a) == "load")
        moved = True
        while moved:
            moved = False
            for j in list(rest):
                if all(a in done for a in g.args(j)):
                    rest.remove(j)
                    eager.append(j)
                    done.add(j)
                    moved = True
    early = eager
    middle = [i for i in live if i not in below and i not in taken]
    late = [i for i in live if i in below]
    return early, middle, late, swaps


def stage_order(g, radix=8):
    """An issue order of the 32-point network for the 128-bit builds: each
    first-stage 4-point transform with its twiddles (the nodes that read
    only rows g, g + 8, g + 16, g + 24), then each 8-point transform of the
    second stage with its stores. In the graph's order every first-stage
    butterfly of all eight groups comes before the first twiddle, and the
    compiler spilled some 35 values and read them back; in this order the
    first stage ends with its 32 results, of which at least half must go to
    the stack anyway (no output is complete before the last input is read,
    and a member may run in place). Only independent operations move, so
    the bits are the same."""
    n = len(g.stores)
    reads = {}
    for i in g.live():
        if g.op(i) == "load":
            reads[i] = {g.payload(i)[1] // 2}
        else:
            reads[i] = set().union(*(reads[a] for a in g.args(i))) if g.args(i) else set()
    inside = [i for i in g.live() if g.op(i) not in ("load", "const")]
    groups = [[i for i in inside if reads[i] <= set(range(r, n, radix))] for r in range(radix)]
    taken = set(i for group in groups for i in group)
    columns = n // radix
    feeds = {}
    for _, offset, node in g.stores:
        stack = [node]
        while stack:
            v = stack.pop()
            if v in taken or g.op(v) in ("load", "const") or (offset // 2) % columns in feeds.get(v, ()):
                continue
            feeds.setdefault(v, set()).add((offset // 2) % columns)
            stack.extend(g.args(v))
    stages = [[i for i in inside if i not in taken and feeds.get(i) == {k}] for k in range(columns)]
    assert sum(map(len, groups + stages)) == len(inside)
    return schedule.arranged(g, pieces=groups + stages)


def _statements(g, form, store_entries, indent, phases=None, order=None):
    """The body's statements, in the graph's order, in the phases of
    stash_order or in the issue order given."""
    lines = []
    live = g.live()
    loads = [i for i in live if g.op(i) == "load"]
    if store_entries is not None:
        stores = store_entries(g.stores)
    elif form == "cr":
        parts = {}
        for array, offset, node in g.stores:
            parts.setdefault(offset, {})[array] = node
        stores = [(max(pair["dstRe"], pair["dstIm"]), "io.store(%d, t%d, t%d);"
                   % (offset, pair["dstRe"], pair["dstIm"])) for offset, pair in sorted(parts.items())]
    else:
        stores = [(node, "io.store(%d, t%d);" % (offset // 2, node)) for _, offset, node in g.stores]
    emitted = set()
    names = {}
    slots = {} if phases is None else {s: k for k, s in enumerate(phases[3])}

    def name(i):
        return names.get(i, "t%d" % i)

    def emit(i):
        op, args, payload = g.nodes[i]
        if op == "load":
            array, offset = payload
            expr = ("io.load_%s(%d)" % (array[3:].lower(), offset) if form == "cr"
                    else "io.load(%d)" % (offset // 2))
        elif op == "const":
            text = payload[1][0]
            expr = ("simd::load_aligned<V>(%s)" % text if text[:3] in ("CC_", "SS_")
                    else "simd::splat<V>(%s)" % text)
        elif op in CALLS:
            expr = "simd::%s(%s)" % (CALLS[op], ", ".join(name(a) for a in args))
        else:
            raise ValueError(op)
        lines.append("%sconst V %s = %s;" % (indent, name(i), expr))
        emitted.add(i)
        if i in slots:
            lines.append("%sstash[%d] = %s;" % (indent, slots[i], name(i)))

    def flush():
        if not all(i in emitted for i in loads):
            return
        for entry in [e for e in stores if e[0] in emitted]:
            lines.append(indent + entry[1].strip())
            stores.remove(entry)

    def run(order, late=False):
        for i in order:
            if g.op(i) == "load":
                continue
            for a in g.args(i):
                if g.op(a) in ("load", "const") and a not in emitted:
                    emit(a)
                elif late and a in slots and a not in names:
                    names[a] = "t%ds" % a
                    lines.append("%sconst V %s = stash[%d];" % (indent, names[a], slots[a]))
            emit(i)
            flush()

    if order is not None:
        run(order)
    elif phases is None:
        run(live)
    else:
        early, middle, late, swaps = phases
        lines.append("%sV stash[%d];" % (indent, len(swaps)))
        run(early)
        lines.append("%sbatch::keep_in_memory(stash);" % indent)
        run(middle)
        run(late, late=True)
    for i in loads:
        if i not in emitted:
            emit(i)
    flush()
    assert not stores
    return lines


def pools(precision, names):
    """The pool vectors, 64 bytes each: a cosine in every lane, a sine as
    (+s, -s) over every complex element."""
    count = 8 if precision == "64f" else 16
    lines = []
    for name in sorted(names, key=lambda t: (int(t.split("_")[2]), int(t.split("_")[1]), t)):
        text = nets.pool_text(name, precision)
        minus = text[1:] if text.startswith("-") else "-" + text
        values = [text, minus] * (count // 2) if name.startswith("SS") else [text] * count
        lines.append("alignas(64) static const %s %s[%d] = {%s};"
                     % (scalar(precision), name, count, ", ".join(values)))
    return lines


def pool_names(g):
    return {g.payload(i)[1][0] for i in g.live()
            if g.op(i) == "const" and g.payload(i)[1][0][:3] in ("CC_", "SS_")}


def interleaved_member(precision, n):
    """Bodies and members of the interleaved forms of length n: the
    lane-count and whole-vector members share a body where their networks
    agree node for node."""
    s = scalar(precision)
    lines, rows, names = [], [], set()
    directions = ("fwd",) if n <= 2 else ("fwd", "inv")
    for direction in ("fwd", "inv"):
        graphs = {}
        for form in ("c", "vl"):
            g = graph(precision, form, n, direction)
            verify(g, form, n, direction, precision)
            graphs[form] = g
            names |= pool_names(g)
        shared = graphs["c"].nodes == graphs["vl"].nodes and graphs["c"].stores == graphs["vl"].stores
        body_names = {"c": "net_c_%s_%d" % (direction, n),
                      "vl": "net_c_%s_%d" % (direction, n) if shared else "net_vl_%s_%d" % (direction, n)}
        narrow = {form: stage_order(graphs[form], STAGED[n]) if n in STAGED else None for form in graphs}
        periods = "<%d, %d>" % PERIODS[n] if n in PERIODS else ""
        lines += body(graphs["c"], body_names["c"], "c", stash=n in STASH, narrow=narrow["c"])
        if not shared:
            lines += body(graphs["vl"], body_names["vl"], "vl", stash=n in STASH, narrow=narrow["vl"])
        if direction in directions:
            name = member_name("c", n, direction)
            lines += [ALIGNED + "void %s(const %s* in, std::int64_t in_stride, %s* out, std::int64_t out_stride,"
                      " std::int64_t count) {" % (name, s, s),
                      "  batch::by_count%s(in, in_stride, out, out_stride, count," % periods
                      + " [](const auto& io) __attribute__((always_inline)) { %s(io); });" % body_names["c"],
                      "}"]
            rows.append(row(precision, "c", n, "both" if n <= 2 else direction, name, graphs["c"], BUILDS))
        name = member_name("vl", n, direction)
        lines += [ALIGNED + "void %s(const %s* in, std::int64_t in_stride, %s* out, std::int64_t out_stride) {"
                  % (name, s, s),
                  "  batch::whole%s(in, in_stride, out, out_stride," % periods
                  + " [](const auto& io) __attribute__((always_inline)) { %s(io); });" % body_names["vl"],
                  "}", ""]
        rows.append(row(precision, "vl", n, direction, name, graphs["vl"], BUILDS))
    return lines, rows, names


def split_member(precision, n):
    s = scalar(precision)
    lines, rows = [], []
    for direction in ("fwd", "inv"):
        g = graph(precision, "cr", n, direction)
        verify(g, "cr", n, direction, precision)
        net = "net_cr_%s_%d" % (direction, n)
        lines += body(g, net, "cr")
        name = member_name("cr", n, direction)
        args = ("const %s* in_re, const %s* in_im, std::int64_t in_stride, %s* out_re, %s* out_im,"
                " std::int64_t out_stride, std::int64_t count" % (s, s, s, s))
        flag = "split_out" if direction == "fwd" else "1"
        lines += [ALIGNED + "void %s(%s%s) {" % (name, args, ", int split_out" if direction == "fwd" else ""),
                  "  batch::by_split_count(in_re, in_im, in_stride, out_re, out_im, out_stride, count, %s,"
                  % flag,
                  "                        [](const auto& io) __attribute__((always_inline)) { %s(io); });"
                  % net,
                  "}", ""]
        rows.append(row(precision, "cr", n, direction, name, g, SPLIT_BUILDS))
    return lines, rows


def row(precision, form, n, direction, name, g, builds):
    counts = g.counts()
    return emit_cpp.row([("name", name), ("form", form), ("size", n), ("direction", direction),
                         ("precision", precision), ("builds", ",".join(builds)),
                         ("adds", counts["add"]), ("muls", counts["mul"]), ("fmas", counts["fma"]),
                         ("shuffles", counts["other"])])


def _unit(precision, kind, n):
    # Interleaved and split members apart, the long lengths apart: units of
    # comparable compile time.
    if kind == "cr":
        return "split"
    return "interleaved_long" if n >= 13 else "interleaved"


def _unit_pools(precision, unit):
    names = set()
    for kind, n in FAMILY.units(precision)[unit]:
        if kind == "c":
            for direction in ("fwd", "inv"):
                for form in ("c", "vl"):
                    names |= pool_names(graph(precision, form, n, direction))
    return names


def member(precision, kind, n, address):
    del address
    unit = _unit(precision, kind, n)
    first = FAMILY.units(precision)[unit][0] == (kind, n)
    last = FAMILY.units(precision)[unit][-1] == (kind, n)
    builds = SPLIT_BUILDS if kind == "cr" else BUILDS
    out = []
    if first:
        out += ['#include "dft/codelets/batch.h"', "",
                "#if " + nxr_builds.condition(builds), "",
                "namespace NXR_BUILD_NS::batch_%s {" % precision, ""]
        if kind == "c":
            out += pools(precision, _unit_pools(precision, unit)) + [""]
    if kind == "c":
        lines, rows, _ = interleaved_member(precision, n)
    else:
        lines, rows = split_member(precision, n)
    out += lines
    if last:
        out += ["}  // namespace NXR_BUILD_NS::batch_%s" % precision, "", "#endif", ""]
    return out, rows


def gather(precision, paths, command, header):
    """The four tables of one precision, slot N - 1 (forward) and 32 + N - 1
    (inverse) of the interleaved ones, slot N - 1 of the split ones."""
    import tables
    rows = tables.read_rows(paths)
    s = scalar(precision)
    out = emit_cpp.header(command)
    out += ['#include "dft/codelets/batch.h"', "", "#if " + nxr_builds.condition(BUILDS), "",
            "namespace NXR_BUILD_NS::batch_%s {" % precision]
    for r in rows:
        if r["form"] == "cr":
            continue
        if r["form"] == "c":
            out.append("void %s(const %s*, std::int64_t, %s*, std::int64_t, std::int64_t);" % (r["name"], s, s))
        else:
            out.append("void %s(const %s*, std::int64_t, %s*, std::int64_t);" % (r["name"], s, s))
    out += ["#if " + nxr_builds.condition(SPLIT_BUILDS)]
    for r in rows:
        if r["form"] != "cr":
            continue
        flag = ", int" if r["direction"] == "fwd" else ""
        out.append("void %s(const %s*, const %s*, std::int64_t, %s*, %s*, std::int64_t, std::int64_t%s);"
                   % (r["name"], s, s, s, s, flag))
    out += ["#endif", "}  // namespace NXR_BUILD_NS::batch_%s" % precision, "", 'extern "C" {', ""]

    def fill(table, form, direction, offset):
        for r in rows:
            if r["form"] == form and r["direction"] in (direction, "both"):
                table[offset + int(r["size"]) - 1] = "NXR_BUILD_NS::batch_%s::%s" % (precision, r["name"])
        return table

    def emit(type_name, symbol, entries):
        out.append("NXR_EXPORT extern const %s_%s NXR_DFT(%s_%s)[%d] = {"
                   % (type_name, precision, symbol, precision, len(entries)))
        out.extend("    %s," % e for e in entries)
        out.extend(["};", ""])

    for form, type_name, symbol in (("c", "batch_cdft_codelet", "batch_cdft"),
                                    ("vl", "batch_cdft_vl_codelet", "batch_cdft_vl")):
        table = fill(["nullptr"] * 64, form, "fwd", 0)
        emit(type_name, symbol, fill(table, form, "inv", 32))
    out.append("#if " + nxr_builds.condition(SPLIT_BUILDS))
    emit("batch_crdft_codelet", "batch_crdft", fill(["nullptr"] * 32, "cr", "fwd", 0))
    emit("batch_crdft_inv_codelet", "batch_crdft_inv", fill(["nullptr"] * 32, "cr", "inv", 0))
    out += ["#endif", '}  // extern "C"', "", "#endif"]
    return "\n".join(out) + "\n"


FAMILY = contract.Family(
    name="batch",
    precisions=("64f", "32f"),
    members=MEMBERS,
    layouts={"c": contract.INTERLEAVED, "cr": contract.SPLIT},
    graph=lambda precision, kind, n, direction, scaled, build_tag:
        graph(precision, kind, n, direction) if build_tag in BUILDS else None,
    kernel_name=lambda precision, kind, n, direction, scaled, build_tag:
        member_name(kind, n, direction),
    member=member,
    builds=BUILDS,
    unit=_unit,
    gather=gather,
    tables=lambda precision: ("batch_%s_tables.cpp" % precision,),
    folder="codelets",
    scaled=False,
)
