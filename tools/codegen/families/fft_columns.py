"""Family wrapper: the straight-line power-of-two kernels of the primitive
layer (small_fft) run across columns: one transform per complex lane of the
build's widest vector, over as many adjacent transforms as the vector holds,
each point read from and written to a caller's stride (point k of transform
t at in + k*in_stride + 2t reals, output k at out + k*out_stride + 2t).

A batch of short transforms laid out element by element (distance 1) then
runs without gathering its columns into rows and scattering them back: the
copies took about as long as the kernel itself at 64 points, since every
point of a column lies on its own page.

The network of a member is the small_fft kernel of the same build width,
sliced by complex lane (sliced): each of the kernel's vector operations
becomes one operation per complex lane it computes, on that lane's operands
and constants, and its lane transposes disappear into the addressing. Every
operation applied to one transform's values is the kernel's own, in the
build's contract, so each column gets the kernel's results bit for bit;
the generator checks the sliced network against the kernel's own through
the reference interpreter and against a naive DFT before it writes it.

Interface (fft_columns.h): member(in, out, in_stride, out_stride), strides
in reals, whole vectors only; every input of a call is read before its first
store, so out may equal in.
"""
import math
import random

import check
import contract
import emit_cpp
import nxr_builds
import schedule
import small_fft
from evaluate import run
from graph import Graph

WIDTHS = small_fft.WIDTHS
BUILDS = small_fft.BUILDS
# The kernels past the short lengths (whose rows run other kernels): every
# length the kernels' tables hold in some build.
MEMBERS = {"64f": (("c", 32), ("c", 64)), "32f": (("c", 32), ("c", 64), ("c", 128))}
SCALAR = {"32f": "float", "64f": "double"}


def member_name(n, direction, precision):
    return "kvqs_cFFT%s_%d_columns_%sc" % (direction, n, precision)


def sliced(g):
    """The one-complex-lane network computing lane j of every vector of g
    as its own value: loads and stores of point p + j for a vector of
    points p.., a constant's lane j pair, a transpose's output q lane i as
    its input i lane q. Built in g's order, every lane of a node in turn."""
    lanes = g.width // 2
    out = Graph(2)
    value = {}

    def lane(i, j):
        return value[(i, j)]

    for i in g.live():
        op, args, payload = g.nodes[i]
        if op == "proj":
            source = args[0]
            kind = g.op(source)
            assert kind == "transpose_c", kind
            operands = g.args(source)
            assert len(operands) == lanes
            for j in range(lanes):
                value[(i, j)] = lane(operands[j], payload)
            continue
        if op == "transpose_c":
            continue
        for j in range(lanes):
            if op == "load":
                array, offset = payload
                assert not isinstance(offset, tuple) and offset % 2 == 0
                value[(i, j)] = out.load(array, offset + 2 * j)
            elif op == "const":
                values, texts = payload
                value[(i, j)] = out.const(values[2 * j:2 * j + 2], texts[2 * j:2 * j + 2])
            elif op == "param":
                value[(i, j)] = out.param(payload)
            else:
                assert op in emit_cpp.CALLS, op
                value[(i, j)] = out._make(op, tuple(lane(a, j) for a in args), payload)
    for array, offset, node in g.stores:
        assert offset % 2 == 0
        for j in range(lanes):
            out.store(array, offset + 2 * j, lane(node, j))
    return out


def _same_values(kernel, network, n, precision):
    """The sliced network gives the kernel's values, exactly, on one set of
    random inputs through the reference interpreter."""
    rng = random.Random(4000 + n)
    src = [rng.uniform(-1, 1) for _ in range(2 * n)]
    results = []
    for g in (kernel, network):
        memory = {"src": list(src), "dst": [0.0] * (2 * n)}
        run(g, memory, {})
        results.append(memory["dst"])
    if results[0] != results[1]:
        raise AssertionError("fft_columns n=%d %s: the sliced network differs from the kernel"
                             % (n, precision))


def network(precision, n, direction, width):
    """The checked one-lane network of the member at one build width, or
    None where the width carries no kernel."""
    kernel = small_fft.build(precision, "c", n, direction, False, width)
    if kernel is None:
        return None
    g = sliced(kernel)
    check.check(g, contract.INTERLEAVED, n, direction, False, precision)
    _same_values(kernel, g, n, precision)
    # Issued in pieces of 128 operations, each ordered greedily: where the
    # kernel had four complex lanes or more, a column call ran 5 to 15 %
    # faster than in the order of the whole body (double 64 points in the
    # 512-bit builds, single in the 256-bit ones); no slower elsewhere.
    return schedule.in_issue_order(g, schedule.arranged(g, 128))


def _statements(g, precision):
    """The body over the access policy: each load right before its first
    use, each store once its value is made and every input is loaded."""
    lines, tables = [], []
    live = g.live()
    loads = [i for i in live if g.op(i) == "load"]
    last_load = max(loads)
    stores = {}
    for _, offset, node in g.stores:
        stores.setdefault(max(node, last_load), []).append("  io.store(%d, t%d);" % (offset // 2, node))
    emitted = set()
    count = 16 if precision == "32f" else 8

    def emit(i):
        op, args, payload = g.nodes[i]
        if op == "load":
            expr = "io.load(%d)" % (payload[1] // 2)
        elif op == "const":
            texts = payload[1]
            if texts[0] == texts[1]:
                expr = "simd::splat<V>(%s)" % texts[0]
            else:
                table = "k%d" % i
                tables.append("  alignas(64) static const %s %s[%d] = {%s};"
                              % (SCALAR[precision], table, count, ", ".join(list(texts) * (count // 2))))
                expr = "simd::load_aligned<V>(%s)" % table
        elif op == "param":
            raise ValueError("unscaled members only")
        else:
            expr = "simd::%s(%s)" % (emit_cpp.CALLS[op], ", ".join("t%d" % a for a in args))
        lines.append("  const V t%d = %s;" % (i, expr))
        emitted.add(i)

    for i in live:
        if g.op(i) == "load":
            continue
        for a in g.args(i):
            if g.op(a) == "load" and a not in emitted:
                emit(a)
        emit(i)
        lines += stores.pop(i, [])
    for i in loads:
        if i not in emitted:
            emit(i)
    for key in sorted(stores):
        lines += stores.pop(key)
    return tables + lines


def member(precision, kind, n, address):
    del kind, address
    sections = {}
    rows = []
    s = SCALAR[precision]
    for width in WIDTHS:
        text = []
        for direction in ("fwd", "inv"):
            g = network(precision, n, direction, width)
            if g is None:
                continue
            net = "net_%s_%d_%s" % (direction, n, precision)
            name = member_name(n, direction, precision)
            text += ["namespace NXR_BUILD_NS::fft_columns {",
                     "template <class IO>",
                     "[[gnu::always_inline]] inline void %s(const IO& io) {" % net,
                     "  using V = typename IO::vector;"]
            text += _statements(g, precision)
            text += ["}", "}  // namespace NXR_BUILD_NS::fft_columns", "",
                     'extern "C" void NXR_DFT(%s)(const %s* in, %s* out, std::int64_t in_stride,'
                     % (name, s, s),
                     "                            std::int64_t out_stride) {",
                     "  NXR_BUILD_NS::fft_columns::%s(NXR_BUILD_NS::fft_columns::Io<%s>{in, out, in_stride,"
                     " out_stride});" % (net, s),
                     "}", ""]
            counts = g.counts()
            rows.append(emit_cpp.row([
                ("name", name), ("family", "fft_columns_" + precision), ("size", n),
                ("row", small_fft.kernel_name("c", n, direction, False, precision)),
                ("direction", direction), ("builds", ",".join(BUILDS[width])),
                ("adds", counts["add"]), ("muls", counts["mul"]), ("fmas", counts["fma"]),
                ("shuffles", counts["other"])]))
        sections.setdefault("\n".join(text), []).append(width)
    body = ['#include "dft/primitives/fft_columns.h"', ""]
    for text, widths in sections.items():
        if not text:
            continue
        cond = nxr_builds.condition([t for w in widths for t in BUILDS[w]])
        body += (["#if " + cond] if cond else []) + [text.rstrip("\n")] + (["#endif"] if cond else [])
        body.append("")
    return body, rows


def gather(precision, paths, command, header):
    """The prototypes of one precision's members, each in the builds that
    carry it, and the table of the row kernels' column forms (row kernel,
    column form; a row of nulls ends it), which fft_columns.h reads."""
    del header
    import tables
    s = SCALAR[precision]
    kernels = {}
    for r in tables.read_rows(paths):
        entry = kernels.setdefault(r["name"], {"row": r["row"], "builds": set()})
        entry["builds"].update(r["builds"].split(","))
    guard = "NXR_GENERATED_FFT_COLUMNS_%s_H" % precision.upper()
    out = emit_cpp.header(command)
    out += ["#ifndef " + guard, "#define " + guard, "", "#include <cstdint>", "",
            '#include "common/build_tag.h"', '#include "primitives/small_fft_%s.h"' % precision, "",
            'extern "C" {']
    entries = []
    for name in sorted(kernels):
        cond = nxr_builds.condition(sorted(kernels[name]["builds"]))
        decl = ("void NXR_DFT(%s)(const %s* in, %s* out, std::int64_t in_stride, std::int64_t out_stride);"
                % (name, s, s))
        out += ["#if " + cond, decl, "#endif"] if cond else [decl]
        line = "    {NXR_DFT(%s), NXR_DFT(%s)}," % (kernels[name]["row"], name)
        entries += ["#if " + cond, line, "#endif"] if cond else [line]
    out += ['}  // extern "C"', "", "namespace NXR_BUILD_NS::fft_columns {", "",
            "struct column_form_%s {" % precision,
            "  void (*row)(const %s*, %s*);" % (s, s),
            "  void (*columns)(const %s*, %s*, std::int64_t, std::int64_t);" % (s, s), "};",
            "inline constexpr column_form_%s column_forms_%s[] = {" % (precision, precision)]
    out += entries + ["    {nullptr, nullptr},", "};", "", "}  // namespace NXR_BUILD_NS::fft_columns", "",
                      "#endif"]
    return "\n".join(out) + "\n"


FAMILY = contract.Family(
    name="fft_columns",
    precisions=("64f", "32f"),
    members=MEMBERS,
    layouts={"c": contract.INTERLEAVED},
    graph=lambda precision, kind, n, direction, scaled, build_tag:
        network(precision, n, "fwd" if direction == "fwd" else "inv", small_fft._build_width(build_tag)),
    kernel_name=lambda precision, kind, n, direction, scaled, build_tag:
        member_name(n, "fwd" if direction == "fwd" else "inv", precision),
    member=member,
    builds=small_fft.fusion.ALL_BUILDS,
    unit=lambda precision, kind, n: "c",
    gather=gather,
    tables=lambda precision: ("fft_columns_%s.h" % precision,),
    scaled=False,
)
