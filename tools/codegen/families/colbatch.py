"""Family wrapper: the column-batch first-pass codelets (dft/codelets/
colbatch.h), one unscaled DFT of radix N per vector lane over 1 to L
adjacent transforms, forward and backward, for the radices of the
ker_notw_db tables.

One network per radix (colbatch_networks.py), written once as the forward
transform and shared by both precisions (the single members round each
constant of the double literal to the nearest float), but for the single
32- and 64-point members, which run the conjugate-pair split radix in place
of the 4 x 8 and 8 x 8 networks: the backward member stores the same values
mirrored, output k at (N - k) mod N. The network becomes one inline body over an access
policy; the member instantiates it for the whole vector and the partial
count, each with the strides from the arguments, with a 64-byte output row
built in, and with the input strides its radix lists. Every body is run
through the reference interpreter against a naive DFT in both directions
before it is written.

The members and tables exist in the builds of 256 bits and more; the units
are compiled only there. Members are grouped into a few units of comparable
compile time. The ker_notw_db table of each precision is a generated header
that the column-batch backend of that precision includes as a static of its
source: one row per radix that has members, in increasing radix, then a
row of zeros.
"""
import math
import random

import check
import colbatch_networks as nets
import contract
import nxr_builds
import schedule
import tables
from batch import body
from graph import Graph

BUILDS = tuple(b.tag for b in nxr_builds.BUILDS if b.vector_bits >= 256)
RADICES = (6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 18, 25, 32, 64)
# The input strides (in reals) that get a copy of their own, with the 64-byte
# output row.
IN_STEPS = {"64f": {16: (65792,), 32: (32896, 33024)},
            "32f": {16: (66048,), 32: (33024, 33280, 262656)}}
MEMBERS = {p: tuple(("c", n) for n in RADICES if n in nets.NETWORKS) for p in ("64f", "32f")}
UNITS = {6: "small", 7: "small", 8: "small", 10: "small", 11: "small", 12: "small",
         13: "middle", 14: "middle", 15: "middle", 16: "middle", 18: "middle",
         25: "large", 32: "large", 64: "r64"}
SUFFIX = {"64f": "d", "32f": "s"}


def member_name(n, direction, precision="64f"):
    return "coDFTColBatch_Compact_%s_v_%d_%s" % ("Fwd" if direction == "fwd" else "Bwd", n,
                                                SUFFIX[precision])


def x0_left_to_right(n, direction, fused, precision):
    """The single backward 11-point member of the builds that fuse sums its
    output 0 left to right, ((((x0 + P1) + P2) + P3) + P4) + P5, where the
    forward network nests it the other way; every other output is the
    forward one mirrored."""
    return n == 11 and direction == "bwd" and fused and precision == "32f"


def first_pass_network(n, precision):
    """The network of this family's member: the single-precision 32- and
    64-point members run the conjugate-pair split radix, every other member
    the network the other families share."""
    if precision == "32f" and n in nets.SINGLE_FIRST_PASS:
        return nets.SINGLE_FIRST_PASS[n]
    return nets.NETWORKS[n]


def graph(n, direction, fused=True, precision="64f", network=None):
    """The network over one complex lane (the shared one of the radix unless
    given); the backward graph stores the forward values mirrored. fused:
    the form of the builds that fuse."""
    g = Graph(2)
    xs = [g.load("src", 2 * j) for j in range(n)]
    ys = (network or nets.NETWORKS[n])(nets.Net(g, fused, precision), xs)
    if x0_left_to_right(n, direction, fused, precision):
        ys[0] = xs[0]
        for j in range(1, 6):
            ys[0] = g.add(ys[0], g.add(xs[j], xs[11 - j]))
    for k, y in enumerate(ys):
        m = k if direction == "fwd" else (n - k) % n
        g.store("dst", 2 * m, y)
    return g


def verify(n, precision="64f", network=None):
    for direction, fused in (("fwd", True), ("bwd", True), ("fwd", False), ("bwd", False)):
        g = graph(n, direction, fused, precision, network)
        rng = random.Random(7000 + n)
        xs = [complex(rng.uniform(-1, 1), rng.uniform(-1, 1)) for _ in range(n)]
        want = contract.naive(xs, -1 if direction == "fwd" else 1)
        memory = {"src": [v for x in xs for v in (x.real, x.imag)], "dst": [0.0] * (2 * n)}
        from evaluate import run
        run(g, memory, {})
        got = [complex(memory["dst"][2 * k], memory["dst"][2 * k + 1]) for k in range(n)]
        error = check.relative_error(got, want)
        if not error <= check.TOLERANCE[precision] * math.log2(n):
            raise AssertionError("colbatch n=%d %s: relative error %.3g" % (n, direction, error))


def _fused_values(g, src):
    """The stored values of a graph of one complex lane, each fused
    multiply-add rounded once (the reference interpreter rounds the product
    on its own, which cannot tell fused steps from separate ones)."""
    from fractions import Fraction

    def fma(a, b, c):
        return float(Fraction(a) * Fraction(b) + Fraction(c))
    v = {}
    for i in g.live():
        op, args, payload = g.nodes[i]
        a = [v[j] for j in args]
        if op == "load":
            v[i] = src[payload[1]:payload[1] + 2]
        elif op == "const":
            v[i] = list(payload[0])
        elif op in ("add", "sub", "mul"):
            f = {"add": lambda x, y: x + y, "sub": lambda x, y: x - y, "mul": lambda x, y: x * y}[op]
            v[i] = [f(x, y) for x, y in zip(a[0], a[1])]
        elif op == "neg":
            v[i] = [-x for x in a[0]]
        elif op == "mul_add":
            v[i] = [fma(x, y, z) for x, y, z in zip(*a)]
        elif op == "mul_sub":
            v[i] = [fma(x, y, -z) for x, y, z in zip(*a)]
        elif op == "neg_mul_add":
            v[i] = [fma(-x, y, z) for x, y, z in zip(*a)]
        elif op == "mul_by_i":
            v[i] = [-a[0][1], a[0][0]]
        else:
            raise ValueError(op)
    out = [None] * (2 * (max(o for _, o, _ in g.stores) // 2 + 1))
    for _, offset, node in g.stores:
        out[offset:offset + 2] = v[node]
    return out


def verify_twin(n):
    """The backward member's own description, where it has one, gives the
    mirrored forward network's values bit for bit."""
    twin = nets.BACKWARD_TWINS.get(n)
    if twin is None:
        return
    g = Graph(2)
    xs = [g.load("src", 2 * j) for j in range(n)]
    for k, y in enumerate(twin(nets.Net(g), xs)):
        g.store("dst", 2 * k, y)
    rng = random.Random(9000 + n)
    for _ in range(4):
        src = [rng.uniform(-1, 1) for _ in range(2 * n)]
        if _fused_values(g, src) != _fused_values(graph(n, "bwd"), src):
            raise AssertionError("colbatch n=%d: the backward description and the mirrored forward"
                                 " network differ" % n)


def _bodies(fused, unfused, name):
    fused, unfused = schedule.clearly_fewer_spills(fused), schedule.clearly_fewer_spills(unfused)
    if unfused.nodes == fused.nodes and unfused.stores == fused.stores:
        return body(fused, name, "c")
    # The builds without fused multiply-add take the cosine and sine form.
    return (["#if NXR_BUILD_FUSED_MULTIPLY_ADD"] + body(fused, name, "c") + ["#else"]
            + body(unfused, name, "c") + ["#endif"])


def _unit(precision, kind, n):
    del precision, kind
    return UNITS[n]


def member(precision, kind, n, address):
    del address, kind
    before, between, after = tables.member_frame(FAMILY, precision, n, "dft/codelets/colbatch.h",
                                                 "colbatch", BUILDS)
    out = list(before)
    own = first_pass_network(n, precision)
    verify(n, precision, own)
    verify_twin(n)
    g = graph(n, "fwd", True, precision, own)
    net = "net_%d_%s" % (n, SUFFIX[precision])
    nets_of = {"fwd": net, "bwd": net}
    out += _bodies(g, graph(n, "fwd", False, precision, own), net)
    if x0_left_to_right(n, "bwd", True, precision):
        # Stored in forward order like the other bodies; the member mirrors
        # it, which keeps output 0 in place.
        nets_of["bwd"] = net + "_bwd"
        ltr = graph(n, "bwd", True, precision)
        ltr.stores = [(a, (2 * n - o) % (2 * n), v) for a, o, v in ltr.stores]
        out += _bodies(ltr, graph(n, "fwd", False, precision), nets_of["bwd"])
    out += between
    steps = "".join(", %d" % s for s in IN_STEPS[precision].get(n, ()))
    t = contract.scalar_type(precision)
    rows = []
    for direction in ("fwd", "bwd"):
        name = member_name(n, direction, precision)
        out += ["NXR_EXPORT std::int64_t NXR_DFT(%s)(const %s* in, %s* out, std::int64_t in_stride,"
                % (name, t, t),
                "                                  std::int64_t out_stride, std::int64_t count) {",
                "  return NXR_BUILD_NS::colbatch::entry<%s, %d, %s%s>(in, out, in_stride, out_stride, count,"
                % (t, n, "false" if direction == "fwd" else "true", steps),
                "      [](const auto& io) __attribute__((always_inline)) { NXR_BUILD_NS::colbatch::%s(io); });"
                % nets_of[direction],
                "}"]
        rows.append(tables.direction_pair_row(name, n, direction, precision, BUILDS, g))
    out += after
    return out, rows


def gather(precision, paths, command, header):
    """The ker_notw_db table of one precision, which the backends of that precision include."""
    del header
    return tables.direction_pair_table(precision, paths, command, family="colbatch", table="ker_notw_db",
                                       parameters=("const S*", "S*", "std::int64_t", "std::int64_t", "std::int64_t"),
                                       radices=RADICES, builds=BUILDS)


FAMILY = contract.Family(
    name="colbatch",
    precisions=("64f", "32f"),
    members=MEMBERS,
    layouts={"c": contract.INTERLEAVED},
    graph=lambda precision, kind, n, direction, scaled, build_tag:
        graph(n, "fwd" if direction == "fwd" else "bwd", nxr_builds.by_tag(build_tag).fused_multiply_add,
              precision, first_pass_network(n, precision))
        if build_tag in BUILDS
        else None,
    kernel_name=lambda precision, kind, n, direction, scaled, build_tag:
        member_name(n, "fwd" if direction == "fwd" else "bwd", precision),
    member=member,
    builds=BUILDS,
    unit=_unit,
    gather=gather,
    tables=lambda precision: ("colbatch_ker_notw_db_%s.h" % precision,),
    folder="codelets",
    scaled=False,
)
