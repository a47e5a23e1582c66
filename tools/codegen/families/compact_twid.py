"""Family wrapper: the compact twiddle codelets (dft/codelets/compact_twid.h),
the twiddled second pass of a two-pass transform of length n = J x N: one
column of an N x J work matrix per vector lane, L columns per step over a
column range, legs 1..N-1 multiplied by the step's twiddle records before
an N-point DFT down the column.

The N-point networks are the column-batch codelets' (colbatch_networks.py),
so that with an identity table a member writes what the first-pass member
of its radix, precision and direction writes. The twiddle step, the column
loop, the tail and the fixed-argument copies are the header's; the backward
member uses the conjugate twiddles and stores the forward network's output
k at (N - k) mod N. Every network is run through the reference interpreter
against a naive DFT in both directions before it is written.

Builds per radix: 14 in avx2 and avx (avx rounds every product and takes
the 7-point cosine and sine form), 16 and 32 in avx2 and avx512. One unit
per radix and precision, compiled only in the builds of its radix.
"""
import colbatch
import contract
import emit_cpp
import lane_order
import nxr_builds
import tables
from batch import CALLS, body

RADIX_BUILDS = {14: ("avx", "avx2"), 16: ("avx2", "avx512"), 32: ("avx2", "avx512")}
BUILDS = tuple(b.tag for b in nxr_builds.BUILDS if any(b.tag in v for v in RADIX_BUILDS.values()))
RADICES = (14, 16, 32)
# The argument sets (in_stride, out_stride, col_end; col_start 0) a member
# tests on entry, in order, each running a copy of the step loop with all of
# them built in: the row-batch calls of the single-precision members, and
# the 168-point call of every radix-14 member.
FIXED = {("32f", 16, "fwd"): ((32, 32, 16),), ("32f", 16, "bwd"): ((32, 32, 16),),
         ("32f", 32, "fwd"): ((64, 64, 32), (32, 32, 16))}
FIXED.update({(p, 14, d): ((24, 24, 12),) for p in ("64f", "32f") for d in ("fwd", "bwd")})
# The row-batch calls of the other members get copies of their own in the
# 256-bit builds: the general loop holds the addresses of all N legs and N
# outputs, more than the integer registers, and reloads them every step.
# Double 2048 reads its work rows one cache line apart from the dense 128
# reals (work_stride in dft/backends/rowbatch.h).
ROWBATCH_CALLS = {(p, 16): ((16, 16, 8), (32, 32, 16)) for p in ("64f", "32f")}
ROWBATCH_CALLS[("64f", 32)] = ((32, 32, 16), (64, 64, 32), (136, 128, 64))
ROWBATCH_CALLS[("32f", 32)] = ((32, 32, 16), (64, 64, 32), (128, 128, 64))
FIXED_256 = {(p, n, d): tuple(f for f in calls if f not in FIXED.get((p, n, d), ()))
             for (p, n), calls in ROWBATCH_CALLS.items() for d in ("fwd", "bwd")}
SUFFIX = {"64f": "d", "32f": "s"}
MEMBERS = {p: tuple(("c", n) for n in RADICES) for p in ("64f", "32f")}


def member_name(n, direction, precision="64f"):
    return "coDFTTwid_Compact_%s_v_%d_%s" % ("Fwd" if direction == "fwd" else "Bwd", n, SUFFIX[precision])


def builds_of(n):
    return RADIX_BUILDS[n]


def _fusing(n):
    """Which forms the builds of a radix need: fused, unfused, or both."""
    return {nxr_builds.by_tag(t).fused_multiply_add for t in builds_of(n)}


def _ordered_body(g, name):
    outputs = sorted((offset // 2, node) for _, offset, node in g.stores)
    return lane_order.body(g, name, CALLS, [[node] for _, node in outputs],
                           lambda k, nodes: "  io.store(%d, t%d);" % (outputs[k][0], nodes[0]))


def member(precision, kind, n, address):
    del address, kind
    colbatch.verify(n, precision)
    fused = colbatch.graph(n, "fwd", True, precision)
    unfused = colbatch.graph(n, "fwd", False, precision)
    net = "net_%d_%s" % (n, SUFFIX[precision])
    forms = _fusing(n)
    out = ['#include "dft/codelets/compact_twid.h"', "",
           "#if " + nxr_builds.condition(builds_of(n)), "",
           "namespace NXR_BUILD_NS::compact_twid {", ""]
    if forms == {True}:
        # The 256-bit builds take the order with fewer spills; the 512-bit
        # build keeps the graph order it was measured with.
        out += ["#if NXR_BUILD_VECTOR_BITS == 256"] + _ordered_body(fused, net)
        out += ["#else"] + body(fused, net, "c") + ["#endif"]
    elif unfused.nodes == fused.nodes and unfused.stores == fused.stores:
        out += body(fused, net, "c")
    else:
        # The builds without fused multiply-add take the cosine and sine form.
        out += ["#if NXR_BUILD_FUSED_MULTIPLY_ADD"] + body(fused, net, "c") + ["#else"]
        out += body(unfused, net, "c") + ["#endif"]
    out += ["", "}  // namespace NXR_BUILD_NS::compact_twid", "", 'extern "C" {']
    t = contract.scalar_type(precision)
    rows = []
    for direction in ("fwd", "bwd"):
        name = member_name(n, direction, precision)
        fixed = "".join(", compact_twid::Fixed<%d, %d, %d>" % f for f in FIXED.get((precision, n, direction), ()))
        wide = "".join(", compact_twid::Fixed<%d, %d, %d>" % f
                       for f in FIXED.get((precision, n, direction), ()) + FIXED_256.get((precision, n, direction), ()))
        out += ["NXR_EXPORT void NXR_DFT(%s)(const %s* in, %s* out, const %s* twiddles," % (name, t, t, t),
                "                        std::int64_t in_stride, std::int64_t out_stride,"
                " std::int64_t col_start, std::int64_t col_end) {",
                "  using namespace NXR_BUILD_NS;"]
        def call(copies):
            return ["  compact_twid::run<%d, %s%s>(in, out, twiddles, in_stride, out_stride, col_start, col_end,"
                    % (n, "false" if direction == "fwd" else "true", copies),
                    "      [](const auto& io) __attribute__((always_inline)) { compact_twid::%s(io); });" % net]
        if wide != fixed:
            out += ["#if NXR_BUILD_VECTOR_BITS == 256"] + call(wide) + ["#else"] + call(fixed) + ["#endif"]
        else:
            out += call(fixed)
        out += ["}"]
        rows.append(tables.direction_pair_row(name, n, direction, precision, builds_of(n), fused))
    out += ['}  // extern "C"', "", "#endif", ""]
    return out, rows


def gather(precision, paths, command, header):
    """The members' declarations of one precision, each in the builds that
    carry it."""
    del header
    rows = [r for r in tables.read_rows(paths) if r["precision"] == precision]
    s = contract.scalar_type(precision)
    guard = "NXR_GENERATED_COMPACT_TWID_%s_H" % precision.upper()
    out = emit_cpp.header(command)
    out += ["#ifndef " + guard, "#define " + guard, "", "#include <cstdint>", "",
            '#include "common/build_tag.h"', '#include "common/export.h"', "", 'extern "C" {']
    for r in rows:
        out += ["#if " + nxr_builds.condition(r["builds"].split(",")),
                "void NXR_DFT(%s)(const %s* in, %s* out, const %s* twiddles, std::int64_t in_stride,"
                % (r["name"], s, s, s),
                "    std::int64_t out_stride, std::int64_t col_start, std::int64_t col_end);", "#endif"]
    out += ['}  // extern "C"', "", "#endif"]
    return "\n".join(out) + "\n"


FAMILY = contract.Family(
    name="compact_twid",
    precisions=("64f", "32f"),
    members=MEMBERS,
    layouts={"c": contract.INTERLEAVED},
    graph=lambda precision, kind, n, direction, scaled, build_tag:
        colbatch.graph(n, "fwd" if direction == "fwd" else "bwd",
                       nxr_builds.by_tag(build_tag).fused_multiply_add, precision)
        if build_tag in builds_of(n)
        else None,
    kernel_name=lambda precision, kind, n, direction, scaled, build_tag:
        member_name(n, "fwd" if direction == "fwd" else "bwd", precision),
    member=member,
    builds=BUILDS,
    unit=lambda precision, kind, n: "r%d" % n,
    unit_builds=lambda precision, unit: builds_of(int(unit[1:])),
    gather=gather,
    tables=lambda precision: ("compact_twid_members_%s.h" % precision,),
    folder="codelets",
    scaled=False,
)
