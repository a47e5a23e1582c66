"""Family wrapper: the column twiddle codelets (dft/codelets/coltwid.h),
one column of a twiddled radix-N pass per vector lane over 1 to L adjacent
transforms, forward and backward, for the radices of the ker_twid_db
tables.

The N-point networks are those of the column-batch codelets
(colbatch_networks.py), with the radices only this family has (4, 5, 9) added
here, each written once as the forward transform. The twiddle step is part
of the access policy: leg k >= 1 is multiplied by its twiddle as it is
loaded. The backward member conjugates the twiddles and stores the forward
network's values mirrored, output m at (N - m) mod N. Every network is run
through the reference interpreter against a naive DFT in both directions
before it is written.

The members and tables exist in the builds of 256 bits and more, grouped
into a few units of comparable compile time. The ker_twid_db table of each
precision is a generated header that the column-batch backend of that
precision includes as a static of its source: one row per radix in
increasing radix, then a row of zeros.
"""
import math
import random

import check
import colbatch_networks as nets
import contract
import nxr_builds
import tables
from batch import body
from graph import Graph

BUILDS = tuple(b.tag for b in nxr_builds.BUILDS if b.vector_bits >= 256)
RADICES = (4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 25, 32)
# The stride pair (in reals) that gets a copy of its own with both strides
# built in.
FIXED = {"64f": {16: (256, 65792)}, "32f": {16: (512, 66048)}}
UNITS = {4: "small", 5: "small", 6: "small", 7: "small", 8: "small", 9: "small", 10: "small",
         11: "small", 12: "middle", 13: "middle", 14: "middle", 15: "middle", 16: "middle",
         18: "large", 25: "large", 32: "r32"}
SUFFIX = {"64f": "d", "32f": "s"}


def radix4(n, y):
    c, d = n.add(y[3], y[1]), n.sub(y[1], y[3])
    a, b = n.add(y[0], y[2]), n.sub(y[0], y[2])
    return [n.add(a, c), n.mi(b, d), n.sub(a, c), n.pi(b, d)]


C5, S5, T5, Q5 = "0.5590169943749475", "0.9510565162951535", "0.6180339887498949", "0.5877852522924731"


def radix5(n, y):
    p, q = n.add(y[1], y[4]), n.add(y[3], y[2])
    u, v = n.add(p, q), n.sub(p, q)
    d1, d2 = n.sub(y[1], y[4]), n.sub(y[2], y[3])
    X = [None] * 5
    X[0] = n.add(y[0], u)
    if n.fused:
        H = n.fnma(u, "0.25", y[0])
        R1, R2 = n.fma(v, C5, H), n.fnma(v, C5, H)
        J1 = n.mul(S5, n.fma(d2, T5, d1))
        J2 = n.mul(S5, n.fnma(d1, T5, d2))
    else:
        H = n.sub(y[0], n.mul("0.25", u))
        cv = n.mul(C5, v)
        R1, R2 = n.add(H, cv), n.sub(H, cv)
        J1 = n.lin([(1, S5, d1), (1, Q5, d2)])
        J2 = n.lin([(1, S5, d2), (-1, Q5, d1)])
    X[1], X[4] = n.mi(R1, J1), n.pi(R1, J1)
    X[2], X[3] = n.pi(R2, J2), n.mi(R2, J2)
    return X


H3 = "0.8660254037844386"
K9 = {1: "0.7266815969056775", 2: "0.2036048595548524", 3: "0.8981975702225738", 4: "0.8528685319524432",
      5: "0.9689087958742366", 6: "0.1527036446661393", 7: "0.6736481776669303", 8: "0.8793852415718167",
      9: "0.984807753012208", 10: "0.5862568277145445", 11: "0.3472963553338607", 12: "0.9076037345479523",
      13: "0.9396926207859084", 14: "0.4396926207859084", 15: "0.42027662546120614",
      16: "0.8263518223330697", 17: "0.6666666666666666"}
# The plain coefficients of the 9-point sums, for the builds without fused
# multiply-add: the cosines and sines of multiples of 2 pi/9 and their
# products with sqrt(3)/2.
PLAIN9 = ("0.766044443118978 0.17364817766693036 0.9396926207859084 0.6427876096865394 0.984807753012208 "
          "0.3420201433256687 0.5566703992264194 0.8528685319524432 0.29619813272602386 0.6634139481689384 "
          "0.1503837331804353 0.8137976813493737 0.8660254037844386").split()


def _plain9(value):
    """(sign, literal) of a coefficient of the 9-point sums."""
    found = [t for t in PLAIN9 if abs(float(t) - abs(value)) < 1e-12]
    assert len(found) == 1, value
    return (1 if value > 0 else -1), found[0]


def radix9(n, y):
    S, P, D = [], [], []
    for r in range(3):
        t = n.add(y[r + 3], y[r + 6])
        S.append(n.add(y[r], t))
        P.append(n.fnma(t, "0.5", y[r]) if n.fused else n.sub(y[r], n.mul("0.5", t)))
        D.append(n.sub(y[r + 3], y[r + 6]))
    X = [None] * 9
    s12 = n.add(S[1], S[2])
    X[0] = n.add(S[0], s12)
    F = n.fnma(s12, "0.5", S[0]) if n.fused else n.sub(S[0], n.mul("0.5", s12))
    E = n.mul(H3, n.sub(S[2], S[1]))
    X[3], X[6] = n.pi(F, E), n.mi(F, E)
    if n.fused:
        K = K9
        g = n.fnma(D[1], K[1], P[1])
        a = n.fms(P[2], K[2], D[2])
        b = n.fma(P[1], K[5], D[1])
        c = n.fma(D[2], K[6], P[2])
        e = n.fma(b, K[7], c)
        l = n.fma(g, K[3], a)
        R = {1: n.fma(l, K[4], P[0]),
             2: n.fnma(n.fnma(n.fma(n.fma(P[1], K[10], D[2]), K[11], D[1]), K[12], P[2]), K[13], P[0]),
             5: n.fma(n.fnma(l, "0.5", n.fnma(b, K[7], c)), K[4], P[0])}
        J = {1: n.mul(K[9], n.fma(D[0], K[8], e)),
             2: n.mul(K[9], n.fnma(D[0], K[8], n.fma(n.fma(n.fnma(D[1], K[14], P[2]), K[15], D[2]), K[16], P[1]))),
             5: n.mul(H3, n.fms(n.fma(e, K[17], n.fnma(g, K[3], a)), K[4], D[0]))}
    else:
        alpha = 2 * math.pi / 9
        h = math.sqrt(3) / 2
        R, J = {}, {}
        for m in (1, 2, 5):
            eps = 1 if m == 1 else -1
            rt, jt = [], []
            for r in (1, 2):
                c, s = math.cos(r * m * alpha), math.sin(r * m * alpha)
                rt += [_plain9(c) + (P[r],), _plain9(-eps * h * s) + (D[r],)]
                jt += [_plain9(s) + (P[r],), _plain9(eps * h * c) + (D[r],)]
            R[m] = n.lin(rt, P[0])
            J[m] = n.lin([_plain9(eps * h) + (D[0],)] + jt)
    for m in (1, 2, 5):
        X[m], X[9 - m] = n.mi(R[m], J[m]), n.pi(R[m], J[m])
    return X


NETWORKS = dict(nets.NETWORKS)
NETWORKS.update({4: radix4, 5: radix5, 9: radix9})
MEMBERS = {p: tuple(("c", n) for n in RADICES) for p in ("64f", "32f")}


def member_name(n, direction, precision="64f"):
    return "coDFTColTwid_Compact_%s_v_%d_%s" % ("Fwd" if direction == "fwd" else "Bwd", n, SUFFIX[precision])


def graph(n, direction, fused=True):
    """The network over one complex lane of twiddled legs; the backward graph
    stores the forward values mirrored. fused: the form of the builds that
    fuse."""
    g = Graph(2)
    xs = [g.load("src", 2 * j) for j in range(n)]
    ys = NETWORKS[n](nets.Net(g, fused), xs)
    for k, y in enumerate(ys):
        m = k if direction == "fwd" else (n - k) % n
        g.store("dst", 2 * m, y)
    return g


def verify(n):
    from evaluate import run
    for direction, fused in (("fwd", True), ("bwd", True), ("fwd", False), ("bwd", False)):
        g = graph(n, direction, fused)
        rng = random.Random(8000 + n)
        xs = [complex(rng.uniform(-1, 1), rng.uniform(-1, 1)) for _ in range(n)]
        want = contract.naive(xs, -1 if direction == "fwd" else 1)
        memory = {"src": [v for x in xs for v in (x.real, x.imag)], "dst": [0.0] * (2 * n)}
        run(g, memory, {})
        got = [complex(memory["dst"][2 * k], memory["dst"][2 * k + 1]) for k in range(n)]
        error = check.relative_error(got, want)
        if not error <= check.TOLERANCE["64f"] * math.log2(n):
            raise AssertionError("coltwid n=%d %s: relative error %.3g" % (n, direction, error))


def _unit(precision, kind, n):
    del precision, kind
    return UNITS[n]


def member(precision, kind, n, address):
    del address, kind
    before, between, after = tables.member_frame(FAMILY, precision, n, "dft/codelets/coltwid.h",
                                                 "coltwid", BUILDS)
    out = list(before)
    verify(n)
    g = graph(n, "fwd")
    net = "net_%d" % n
    unfused = graph(n, "fwd", fused=False)
    if unfused.nodes == g.nodes and unfused.stores == g.stores:
        out += body(g, net, "c")
    else:
        # The builds without fused multiply-add take the cosine and sine form.
        out += ["#if NXR_BUILD_FUSED_MULTIPLY_ADD"] + body(g, net, "c") + ["#else"]
        out += body(unfused, net, "c") + ["#endif"]
    out += between
    fixed = "".join(", %d" % s for s in FIXED[precision].get(n, ()))
    rows = []
    for direction in ("fwd", "bwd"):
        name = member_name(n, direction, precision)
        t = contract.scalar_type(precision)
        out += ["NXR_EXPORT std::int64_t NXR_DFT(%s)(const %s* in, %s* out, const %s* twiddles," % (name, t, t, t),
                "                                  std::int64_t in_stride, std::int64_t out_stride,"
                " std::int64_t count) {",
                "  return NXR_BUILD_NS::coltwid::entry<%d, %s%s>(in, out, twiddles, in_stride, out_stride, count,"
                % (n, "false" if direction == "fwd" else "true", fixed),
                "      [](const auto& io) __attribute__((always_inline)) { NXR_BUILD_NS::coltwid::%s(io); });"
                % net,
                "}"]
        rows.append(tables.direction_pair_row(name, n, direction, precision, BUILDS, g))
    out += after
    return out, rows


def gather(precision, paths, command, header):
    """The ker_twid_db table of one precision, which the backends of that precision include."""
    del header
    return tables.direction_pair_table(precision, paths, command, family="coltwid", table="ker_twid_db",
                                       parameters=("const S*", "S*", "const S*", "std::int64_t", "std::int64_t", "std::int64_t"),
                                       radices=RADICES, builds=BUILDS)


FAMILY = contract.Family(
    name="coltwid",
    precisions=("64f", "32f"),
    members=MEMBERS,
    layouts={"c": contract.INTERLEAVED},
    graph=lambda precision, kind, n, direction, scaled, build_tag:
        graph(n, "fwd" if direction == "fwd" else "bwd", nxr_builds.by_tag(build_tag).fused_multiply_add)
        if build_tag in BUILDS
        else None,
    kernel_name=lambda precision, kind, n, direction, scaled, build_tag:
        member_name(n, "fwd" if direction == "fwd" else "bwd", precision),
    member=member,
    builds=BUILDS,
    unit=_unit,
    gather=gather,
    tables=lambda precision: ("coltwid_ker_twid_db_%s.h" % precision,),
    folder="codelets",
    scaled=False,
)
