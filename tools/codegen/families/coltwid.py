"""Family wrapper: the column twiddle codelets (dft/codelets/coltwid.h),
one column of a twiddled radix-N pass per vector lane over 1 to L adjacent
transforms, forward and backward, for the radices of the ker_twid_db
tables.

The N-point networks are those of the column-batch codelets
(colbatch_networks.py), with the radices only this family has (4, 5, 9) added
here, each written once as the forward transform. The twiddle step is part
of the access policy: leg k >= 1 is multiplied by its twiddle as it is
loaded. The backward member conjugates the twiddles and stores the forward
network's values mirrored, output m at (N - m) mod N, except where the
backward transform has a scheme of its own (BACKWARD: radix 5's plain
sqrt(5)/4 product, the prime-factor maps of 10 and 14, radix 11's output 0,
radix 12's late sqrt(3)/2, radix 13's multiplicative-group form); such a
body is written with its outputs pre-mirrored, so the member's access
policy puts them back in natural order. Every network is run through the
reference interpreter against a naive DFT in both directions before it is
written.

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
import schedule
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
                rt += [nets.plain9(c) + (P[r],), nets.plain9(-eps * h * s) + (D[r],)]
                jt += [nets.plain9(s) + (P[r],), nets.plain9(eps * h * c) + (D[r],)]
            R[m] = n.lin(rt, P[0])
            J[m] = n.lin([nets.plain9(eps * h) + (D[0],)] + jt)
    for m in (1, 2, 5):
        X[m], X[9 - m] = n.mi(R[m], J[m]), n.pi(R[m], J[m])
    return X


NETWORKS = dict(nets.NETWORKS)
NETWORKS.update({4: radix4, 5: radix5, 9: radix9})
MEMBERS = {p: tuple(("c", n) for n in RADICES) for p in ("64f", "32f")}


# The backward members whose scheme is not the forward network with the
# other sign of i. Each returns the backward outputs in natural order.
def mirrored(X):
    return [X[(len(X) - k) % len(X)] for k in range(len(X))]


def five_backward(n, z):
    """The factored five-point backward transform: the sqrt(5)/4 product b
    rounded on its own, then added to and subtracted from a."""
    s1, s2 = n.add(z[1], z[4]), n.add(z[2], z[3])
    d1, d2 = n.sub(z[1], z[4]), n.sub(z[2], z[3])
    s = n.add(s1, s2)
    a = n.fnma(s, "0.25", z[0])
    b = n.mul(C5, n.sub(s1, s2))
    if n.fused:
        u, v = n.mul(S5, n.fma(d2, T5, d1)), n.mul(S5, n.fnma(d1, T5, d2))
    else:
        u, v = n.lin([(1, S5, d1), (1, Q5, d2)]), n.lin([(1, S5, d2), (-1, Q5, d1)])
    plus, minus = n.add(a, b), n.sub(a, b)
    return [n.add(z[0], s), n.pi(plus, u), n.mi(minus, v), n.pi(minus, v), n.mi(plus, u)]


def seven_backward(n, z):
    """The seven-point backward transform: the forward chains on the pair
    differences z_k - z_(7-k), output 0 summed as z0 + (q2 + (q1 + q3))."""
    q = [n.add(z[k], z[7 - k]) for k in (1, 2, 3)]
    e = [n.sub(z[k], z[7 - k]) for k in (1, 2, 3)]
    X = [None] * 7
    X[0] = n.add(z[0], n.add(q[1], n.add(q[0], q[2])))
    for r, (C, T) in enumerate(nets.seven(n, z[0], q, e)[1], 1):
        X[r], X[7 - r] = n.pi(C, T), n.mi(C, T)
    return X


def three_backward(n, z):
    s = n.add(z[1], z[2])
    P = n.fnma(s, "0.5", z[0])
    d = n.mul(H3, n.sub(z[1], z[2]))
    return [n.add(z[0], s), n.pi(P, d), n.mi(P, d)]


def halves_then(inner, m):
    """N = 2M by the prime-factor map: M butterflies on the legs half a
    transform apart; the inner transform of the sums gives the even
    outputs, that of the differences with alternating signs (each sign
    taken where the difference is formed) the outputs 2r + M."""
    def network(n, y):
        N = 2 * m
        p = [n.add(y[k], y[k + m]) for k in range(m)]
        z = [n.sub(y[k], y[k + m]) if k % 2 == 0 else n.sub(y[k + m], y[k]) for k in range(m)]
        X = [None] * N
        for r, v in enumerate(inner(n, p)):
            X[2 * r] = v
        for r, v in enumerate(inner(n, z)):
            X[(2 * r + m) % N] = v
        return X
    return network


def backward11(n, y):
    """The forward network mirrored, but output 0 summed from y0 upward:
    ((((y0 + s1) + s2) + s3) + s4) + s5."""
    X = mirrored(nets.radix11(n, y))
    X[0] = y[0]
    for k in range(1, 6):
        X[0] = n.add(X[0], n.add(y[k], y[11 - k]))
    return X


def backward12(n, y):
    """3 x 4 with the factor sqrt(3)/2 applied late: four plain products on
    the combined three-point differences, after the radix-2 steps across
    the triples and before the turn by i."""
    D, P, E = [], [], []
    for r in range(4):
        a, b, c = y[3 * r], y[(3 * r + 4) % 12], y[(3 * r + 8) % 12]
        s = n.add(b, c)
        D.append(n.add(a, s))
        P.append(n.fnma(s, "0.5", a))
        E.append(n.sub(b, c))
    X = [None] * 12
    d02, d13 = n.add(D[0], D[2]), n.add(D[1], D[3])
    X[0], X[6] = n.add(d02, d13), n.sub(d02, d13)
    a, b = n.sub(D[0], D[2]), n.sub(D[1], D[3])
    X[3], X[9] = n.mi(a, b), n.pi(a, b)
    p02, p13 = n.add(P[0], P[2]), n.add(P[1], P[3])
    e02, e13 = n.add(E[0], E[2]), n.add(E[1], E[3])
    g, k = n.mul(H3, n.add(e02, e13)), n.mul(H3, n.sub(e13, e02))
    a, b = n.add(p02, p13), n.sub(p02, p13)
    X[4], X[8] = n.pi(a, g), n.mi(a, g)
    X[2], X[10] = n.pi(b, k), n.mi(b, k)
    e, f = n.mul(H3, n.sub(E[0], E[2])), n.mul(H3, n.sub(E[1], E[3]))
    pd0, pd1 = n.sub(P[0], P[2]), n.sub(P[1], P[3])
    A1, B1, A5, B5 = n.sub(pd0, f), n.add(pd1, e), n.add(pd0, f), n.sub(pd1, e)
    X[1], X[11] = n.pi(A1, B1), n.mi(A1, B1)
    X[5], X[7] = n.pi(A5, B5), n.mi(A5, B5)
    return X


K13 = (None, "0.5149187780863158", "0.5165207806234897", "0.5817047785105157", "0.30147926004770986",
       "0.5035370328637666", "0.7693388175729806", "0.6865583707817543", "0.2261094450357824",
       "0.3004626062886658", "0.8595425350987749")
L13 = (None, "0.3027756377319947", "0.03863295464434817", "0.853480001859824", "0.6122646503767566",
       "0.6004772719326653", "0.9578059925946651", "0.9041762219908482", "0.5220263851612751",
       "0.5751407294740031")


def backward13(n, y):
    """The multiplicative-group form over the cosets {1, 3, 9}, {12, 10, 4},
    {5, 2, 6} and {8, 11, 7} of the indices modulo 13: the cosine parts
    from the residue and non-residue sums (U, V, P, P', Q, Q'), the sine
    parts from the corresponding differences (W, X, R, T, R', T'). The
    builds without fused multiply-add run the forward cosine and sine
    form mirrored."""
    if not n.fused:
        return mirrored(nets.radix13(n, y))
    k, lam, half = K13, L13, "0.5"
    s1, s3, s9 = n.add(y[1], y[12]), n.add(y[3], y[10]), n.add(y[9], y[4])
    s5, s2, s6 = n.add(y[5], y[8]), n.add(y[2], y[11]), n.add(y[6], y[7])
    s39, s26 = n.add(s3, s9), n.add(s2, s6)
    SQ, SN = n.add(s1, s39), n.add(s5, s26)
    U, V = n.add(SQ, SN), n.sub(SQ, SN)
    P, Pn = n.fnma(s39, half, s1), n.fnma(s26, half, s5)
    Q, Qn = n.sub(s3, s9), n.sub(s2, s6)
    X = [None] * 13
    X[0] = n.add(y[0], U)
    z = n.fnma(U, "0.08333333333333333", y[0])
    Pm, Pp, Qm, Qp = n.sub(P, Pn), n.add(P, Pn), n.sub(Q, Qn), n.add(Q, Qn)
    m1 = n.fnma(Qm, k[1], Pm)
    a1 = n.mul(k[2], n.fma(V, k[3], m1))
    m2 = n.fma(Pp, k[4], Qp)
    a2 = n.fma(m2, k[5], z)
    m3 = n.mul(k[6], n.fma(Pm, k[7], Qm))
    m4 = n.fnma(Qp, k[8], Pp)
    a3, a4 = n.mul(k[5], n.add(m3, m4)), n.mul(k[5], n.sub(m4, m3))
    a5 = n.fnma(m2, "0.2517685164318833", z)
    a6 = n.mul(k[9], n.fnma(m1, k[10], V))
    a56p, a56m = n.add(a5, a6), n.sub(a5, a6)
    A = {1: n.add(a1, a2), 2: n.add(a3, a56m), 3: n.add(a4, a56p), 4: n.sub(a56p, a4), 5: n.sub(a2, a1),
         6: n.sub(a56m, a3)}
    # Differences, each pair taken in the orientation its sum needs.
    f5, f6, f2 = n.sub(y[8], y[5]), n.sub(y[7], y[6]), n.sub(y[11], y[2])
    g1, g3, g9 = n.sub(y[1], y[12]), n.sub(y[3], y[10]), n.sub(y[9], y[4])
    f26, g39 = n.add(f2, f6), n.add(g3, g9)
    W, Xs = n.add(f5, f26), n.add(g1, g39)
    R, T = n.mul(H3, n.sub(f2, f6)), n.fnma(g39, half, g1)
    Rp, Tp = n.mul(H3, n.sub(g9, g3)), n.fnma(f26, half, f5)
    u1, u2 = n.fnma(Xs, lam[1], W), n.fma(W, lam[1], Xs)
    e1, e2, f1, f2_ = n.add(T, R), n.sub(T, R), n.add(Tp, Rp), n.sub(Tp, Rp)
    h1, h2 = n.fma(e1, lam[2], f1), n.fnma(f1, lam[2], e1)
    j1, j2 = n.mul(lam[3], n.fma(e2, lam[4], f2_)), n.mul(lam[3], n.fnma(f2_, lam[4], e2))
    p1, p2 = n.sub(h1, j1), n.sub(h2, j2)
    q1, q2 = n.mul(lam[7], n.add(j1, h1)), n.mul(lam[7], n.add(j2, h2))
    r1, r2 = n.fnma(p2, lam[8], u2), n.fnma(p1, lam[8], u1)
    E = {1: n.mul(lam[5], n.fma(u1, lam[6], p1)), 2: n.mul(lam[9], n.add(q1, r1)),
         3: n.mul(lam[9], n.sub(r2, q2)), 4: n.mul(lam[9], n.add(q2, r2)),
         5: n.mul(lam[5], n.fma(u2, lam[6], p2)), 6: n.mul(lam[9], n.sub(r1, q1))}
    for j, plus in ((1, False), (2, True), (3, False), (4, True), (5, True), (6, True)):
        first, second = (n.pi, n.mi) if plus else (n.mi, n.pi)
        X[j], X[13 - j] = first(A[j], E[j]), second(A[j], E[j])
    return X


# Radix 6's backward scheme (the same map on the sums, the alternating signs
# on the differences) gives the mirrored forward network's values; the
# twiddle-free maps of 10 and 14 pair other legs than the forward ones.
BACKWARD = {5: five_backward, 10: halves_then(five_backward, 5), 11: backward11, 12: backward12,
            13: backward13, 14: halves_then(seven_backward, 7)}


def member_name(n, direction, precision="64f"):
    return "coDFTColTwid_Compact_%s_v_%d_%s" % ("Fwd" if direction == "fwd" else "Bwd", n, SUFFIX[precision])


def graph(n, direction, fused=True):
    """The network over one complex lane of twiddled legs, outputs in
    natural order: the backward graph is the radix's own backward scheme,
    or else the forward values mirrored. fused: the form of the builds that
    fuse."""
    g = Graph(2)
    xs = [g.load("src", 2 * j) for j in range(n)]
    if direction == "bwd" and n in BACKWARD:
        ys = BACKWARD[n](nets.Net(g, fused), xs)
    else:
        ys = NETWORKS[n](nets.Net(g, fused), xs)
        if direction == "bwd":
            ys = mirrored(ys)
    for m, y in enumerate(ys):
        g.store("dst", 2 * m, y)
    return g


def stored_mirrored(g):
    """g with output m stored at (N - m) mod N: the body of a backward
    scheme of its own, which the backward member's access policy stores
    mirrored once more."""
    width = 2 * (max(o for _, o, _ in g.stores) // 2 + 1)
    g.stores = [(a, (width - o) % width, v) for a, o, v in g.stores]
    return g


def _bodies(fused, unfused, name):
    fused, unfused = schedule.clearly_fewer_spills(fused), schedule.clearly_fewer_spills(unfused)
    if unfused.nodes == fused.nodes and unfused.stores == fused.stores:
        return body(fused, name, "c")
    # The builds without fused multiply-add take the cosine and sine form.
    return (["#if NXR_BUILD_FUSED_MULTIPLY_ADD"] + body(fused, name, "c") + ["#else"]
            + body(unfused, name, "c") + ["#endif"])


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
    nets_of = {"fwd": "net_%d" % n, "bwd": "net_%d" % n}
    out += _bodies(g, graph(n, "fwd", fused=False), nets_of["fwd"])
    if n in BACKWARD:
        nets_of["bwd"] = "net_%d_bwd" % n
        out += _bodies(stored_mirrored(graph(n, "bwd")), stored_mirrored(graph(n, "bwd", fused=False)),
                       nets_of["bwd"])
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
                % nets_of[direction],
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
