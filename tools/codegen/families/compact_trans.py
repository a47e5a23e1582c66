"""Family wrapper: the compact transposing codelets (dft/codelets/
compact_trans.h), count DFTs of 8, 12, 16, 32 or 64 points whose points lie
in adjacent columns, each written as one contiguous row of the output, one
transform per complex vector lane; forward and backward, both precisions,
and a 12-point single form on 128-bit vectors (two transforms a group).

The networks are the column-batch ones (colbatch_networks.py, built and
checked against a naive DFT by colbatch.graph and colbatch.verify): the
first pass of a row of a two-pass transform is the same small DFT as a
column's, only the store differs. The body stores its outputs in blocks of
consecutive indices, once every value of a block is known; the access
policy of the header transposes each block in registers into row pieces.
The backward member is the forward network with output k stored as output
(N - k) mod N, so it has a body of its own (its blocks hold other values).

The 12-point members exist in the avx and avx2 builds, the others in avx2
and avx512: a unit holds members of one build set and is compiled only in
those builds.
"""
import colbatch
import contract
import emit_cpp
import lane_order
import nxr_builds
import tables
from batch import CALLS, body

SIZES = (8, 12, 16, 32, 64)
BUILDS = ("avx", "avx2", "avx512")
UNIT_BUILDS = {"r12": ("avx", "avx2"), "small": ("avx2", "avx512"), "r32": ("avx2", "avx512"),
               "r64": ("avx2", "avx512")}
UNITS = {8: "small", 12: "r12", 16: "small", 32: "r32", 64: "r64"}
# The 12-point single form on 128-bit vectors: kind "h".
MEMBERS = {"64f": tuple(("c", n) for n in SIZES),
           "32f": tuple(m for n in SIZES for m in ((("c", n),) + ((("h", n),) if n == 12 else ())))}
# The argument set (in_stride, count, out_stride) that gets a copy of its
# own with every offset built in: the row-batch call of length 1024.
FIXED = {("32f", 32, "fwd"): (64, 32, 64)}
SUFFIX = {"64f": "d", "32f": "s"}
# The sizes whose networks outgrow the 16 registers of the 256-bit builds:
# their bodies there are issued in the order of lane_order.
ORDERED = (16, 32, 64)


def member_name(n, direction, precision, kind="c"):
    return "cDFTBatch_CompactTrans_%s_v_%d_%s%s" % ("Fwd" if direction == "fwd" else "Bwd", n,
                                                    SUFFIX[precision], "_half" if kind == "h" else "")


def block(precision, n):
    """Outputs per store statement: a multiple of the complex lanes of every
    vector the member runs on (2 or 4 doubles; 4 or 8 floats, 4 or 2 for
    the 12-point forms)."""
    return 8 if precision == "32f" and n != 12 else 4


def _store_entries(n, width):
    def entries(stores):
        value = {offset // 2: node for _, offset, node in stores}
        assert sorted(value) == list(range(n))
        out = []
        for p in range(0, n, width):
            nodes = [value[m] for m in range(p, p + width)]
            out.append((max(nodes), "  { const V b[] = {%s}; io.store_block(%d, b); }"
                        % (", ".join("t%d" % v for v in nodes), p)))
        return out
    return entries


def _block_groups(g, n, width):
    value = {offset // 2: node for _, offset, node in g.stores}
    return [[value[m] for m in range(p, p + width)] for p in range(0, n, width)]


def _ordered_body(g, name, n, precision):
    # Blocks of the 256-bit lanes alone (2 doubles, 4 floats): a block
    # leaves as soon as its few values are known.
    width = 2 if precision == "64f" else 4
    return lane_order.body(
        g, name, CALLS, _block_groups(g, n, width),
        lambda k, nodes: "  { const V b[] = {%s}; io.store_block(%d, b); }"
        % (", ".join("t%d" % v for v in nodes), k * width))


def _builds(kind, n):
    del kind
    return UNIT_BUILDS[UNITS[n]]


def _unit(precision, kind, n):
    del precision, kind
    return UNITS[n]


def member(precision, kind, n, address):
    del address
    units = FAMILY.units(precision)[UNITS[n]]
    first, last = units[0] == (kind, n), units[-1] == (kind, n)
    builds = _builds(kind, n)
    fused = [nxr_builds.by_tag(b).fused_multiply_add for b in builds]
    out = []
    if first:
        out += ['#include "dft/codelets/compact_trans.h"', "", "namespace NXR_BUILD_NS::compact_trans {", ""]
    colbatch.verify(n, precision)
    graphs = {d: colbatch.graph(n, d, True, precision) for d in ("fwd", "bwd")}
    if not all(fused):
        # One body serves the builds that fuse and those that do not: the
        # network must not take another form without fused multiply-add
        # (simd::mul_add rounds the product there).
        plain = colbatch.graph(n, "fwd", False, precision)
        assert plain.nodes == graphs["fwd"].nodes and plain.stores == graphs["fwd"].stores, n
    # The half form runs the body of the full 12-point member of its unit
    # (a template over the access policy, so the same source serves both
    # vector widths).
    suffix = SUFFIX[precision]
    if kind != "h":
        for d in ("fwd", "bwd"):
            name = "net_%d_%s_%s" % (n, suffix, d)
            plain = body(graphs[d], name, "c", _store_entries(n, block(precision, n)))
            if n in ORDERED:
                # The 256-bit builds take the order with fewer spills; the
                # 512-bit build keeps the graph order it was measured with.
                out += ["#if NXR_BUILD_VECTOR_BITS == 256"] + _ordered_body(graphs[d], name, n, precision)
                out += ["#else"] + plain + ["#endif"]
            else:
                out += plain
    else:
        assert ("c", n) in units[:units.index((kind, n))]
    out += ["", "}  // namespace NXR_BUILD_NS::compact_trans", "", 'extern "C" {']
    t = contract.scalar_type(precision)
    vector = "simd::f32x4" if kind == "h" else ("simd::native_f64" if precision == "64f" else "simd::native_f32")
    rows = []
    for d in ("fwd", "bwd"):
        name = member_name(n, d, precision, kind)
        fixed = "".join(", %d" % v for v in FIXED.get((precision, n, d), ()))
        out += ["NXR_EXPORT void NXR_DFT(%s)(const %s* in, %s* out, std::int64_t in_stride," % (name, t, t),
                "                            std::int64_t count, std::int64_t out_stride) {",
                "  NXR_BUILD_NS::compact_trans::entry<NXR_BUILD_NS::%s%s>(in, out, in_stride, count, out_stride,"
                % (vector, fixed),
                "      [](const auto& io) __attribute__((always_inline)) {"
                " NXR_BUILD_NS::compact_trans::net_%d_%s_%s(io); });" % (n, suffix, d),
                "}"]
        rows.append(tables.direction_pair_row(name, n, d, precision, builds, graphs[d]))
    out += ['}  // extern "C"', ""]
    if not last:
        out += ["namespace NXR_BUILD_NS::compact_trans {", ""]
    return out, rows


def gather(precision, paths, command, header):
    """The members' prototypes of one precision, each in the builds that
    carry it, for the backends that call them by name."""
    del header
    rows = [r for r in tables.read_rows(paths) if r["precision"] == precision]
    t = contract.scalar_type(precision)
    guard = "NXR_GENERATED_COMPACT_TRANS_%s_H" % precision.upper()
    out = emit_cpp.header(command)
    out += ["#ifndef " + guard, "#define " + guard, "", '#include "dft/codelets/compact_trans.h"', "",
            'extern "C" {']
    for r in rows:
        out += ["#if " + nxr_builds.condition(r["builds"].split(",")),
                "void NXR_DFT(%s)(const %s* in, %s* out, std::int64_t in_stride, std::int64_t count,"
                " std::int64_t out_stride);" % (r["name"], t, t),
                "#endif"]
    out += ['}  // extern "C"', "", "#endif"]
    return "\n".join(out) + "\n"


FAMILY = contract.Family(
    name="compact_trans",
    precisions=("64f", "32f"),
    members=MEMBERS,
    layouts={"c": contract.INTERLEAVED, "h": contract.INTERLEAVED},
    graph=lambda precision, kind, n, direction, scaled, build_tag:
        colbatch.graph(n, "fwd" if direction == "fwd" else "bwd", True, precision)
        if build_tag in _builds(kind, n)
        else None,
    kernel_name=lambda precision, kind, n, direction, scaled, build_tag:
        member_name(n, "fwd" if direction == "fwd" else "bwd", precision, kind),
    member=member,
    builds=BUILDS,
    unit=_unit,
    gather=gather,
    tables=lambda precision: ("compact_trans_%s.h" % precision,),
    folder="codelets",
    scaled=False,
    unit_builds=lambda precision, unit: UNIT_BUILDS[unit],
)
