"""The wide_butterfly family's recipes of radices 9 to 16, and the separate
radix-6 recipe of the twiddled stages, on any builder with the operations
of wide_butterfly.GraphBuilder (add, sub, mul_i, scale, mul_add = c x + y,
mul_sub = c x - y, neg_mul_add = y - c x).

  9   3 x 3 by input index mod 3; each output pair (l, 9 - l) from a cosine
      and a sine part evaluated as nested chains of ratio constants (k1 ..
      k16), shared terms P, W, R, V for the pairs (1, 8) and (4, 5)
  10  prime-factor 2 x 5 on the pairs (2n, 2n + 5), 5-point DFTs with
      1/4, sqrt(5)/4, (sqrt(5) - 1)/2 and sin(2 pi/5)
  11  symmetric pairs, differences x_(11-n) - x_n; cosine chains of ratios
      in the level order 5, 1, 4, 2, 3 and sine chains in the order 3, 2,
      4, 1, 5 (pair k = 4 takes its two innermost levels as one pair of
      steps with the product constant), signs by the choice of fused step
  12  prime-factor 3 x 4 on the triples (3m, 3m + 4, 3m + 8); sin(pi/3)
      taken after the 4-point sums of the triples' differences
  13  over the group mod 13 with generator 2: inverse-index pairs, residue
      classes, cosine part a length-6 cyclic and sine part a negacyclic
      convolution through the 21 constants K0 .. K20
  14  prime-factor 2 x 7 on the pairs (2n, 2n + 7), 7-point DFTs started
      from z0 with three fused steps (cosines) or a product and two fused
      steps (sines)
  15  prime-factor 3 x 5 on the triples (3r, 3r + 5, 3r + 10); sin(pi/3)
      folded into two merged constants at the positions 1 to 4
  16  decimation in frequency 2 x 8: the even half an 8-point DFT split
      2 x 4 and stored before the odd half starts, the odd half cosine and
      sine parts through tan(pi/8), cos(pi/8) and sqrt(1/2) in fused steps
  t6  twiddled radix 6: a 2-point split at distance 3, then 3-point DFTs of
      the sums (even outputs) and of the differences (odd outputs) with the
      internal factors folded into the order of the differences
"""

# The literals as the tables list them; doubles one unit in the last place
# off their formula's nearest value are kept as stored.
LITERALS = {
    "32f": {
        "half": "0.5", "third2": "0.666666687", "sq3": "0.866025388",
        "k1": "0.939692616", "k2": "0.907603741", "k3": "0.347296357", "k4": "0.586256802",
        "k5": "0.98480773", "k6": "0.826351821", "k7": "0.420276612", "k8": "0.439692616",
        "k9": "0.879385233", "k10": "0.203604862", "k11": "0.72668159", "k12": "0.152703643",
        "k13": "0.968908787", "k14": "0.898197591", "k15": "0.673648179", "k16": "0.852868557",
        "quarter": "0.25", "c5": "0.559017003", "phi": "0.618034005", "s5": "0.95105654",
        "g15": "0.823639095", "f15": "0.910592973",
        "rho5": "0.959493", "rho1": "0.8767688", "rho4": "0.77843446", "rho2": "0.63435626",
        "rho3": "0.34258473", "sig3": "0.98982143", "sig2": "0.91898596", "sig4": "0.83083004",
        "sig1": "0.7153703", "sig5": "0.52110857", "sig15": "0.3727856",
        "K0": "0.904176235", "K1": "0.575140715", "K2": "0.516520798", "K3": "0.300462604",
        "K4": "0.251768529", "K5": "0.503537059", "K6": "0.0833333358", "K7": "0.581704795",
        "K8": "0.859542549", "K9": "0.52202636", "K10": "0.957805991", "K11": "0.600477278",
        "K12": "0.853479981", "K13": "0.612264633", "K14": "0.0386329554", "K15": "0.302775651",
        "K16": "0.769338846", "K17": "0.514918804", "K18": "0.686558366", "K19": "0.226109445",
        "K20": "0.30147925",
        "c71": "0.623489797", "c72": "0.222520933", "c73": "0.90096885",
        "s71": "0.781831503", "s72": "0.974927902", "s73": "0.433883727",
        "r16": "0.707106769", "t16": "0.414213568", "c16": "0.923879504",
    },
    "64f": {
        "half": "0.5", "third2": "0.66666666666666663", "sq3": "0.8660254037844386",
        "k1": "0.93969262078590843", "k2": "0.90760373454795229", "k3": "0.34729635533386066",
        "k4": "0.58625682771454446", "k5": "0.98480775301220802", "k6": "0.8263518223330697",
        "k7": "0.42027662546120614", "k8": "0.43969262078590837", "k9": "0.87938524157181674",
        "k10": "0.20360485955485241", "k11": "0.72668159690567746", "k12": "0.15270364466613931",
        "k13": "0.96890879587423662", "k14": "0.89819757022257374", "k15": "0.6736481776669303",
        "k16": "0.85286853195244317",
        "quarter": "0.25", "c5": "0.5590169943749475", "phi": "0.6180339887498948",
        "s5": "0.9510565162951535", "g15": "0.82363910354633196", "f15": "0.9105929973100293",
        "rho5": "0.95949297361449737", "rho1": "0.87676883100258929", "rho4": "0.77843445333465178",
        "rho2": "0.63435627068242451", "rho3": "0.3425847256816375", "sig3": "0.98982144188093268",
        "sig2": "0.91898594722899474", "sig4": "0.83083002600377287", "sig1": "0.71537032345342966",
        "sig5": "0.52110855811320267", "sig15": "0.37278559777179221",
        "K0": "0.90417622199084824", "K1": "0.57514072947400308", "K2": "0.51652078062348972",
        "K3": "0.30046260628866578", "K4": "0.2517685164318833", "K5": "0.50353703286376661",
        "K6": "0.083333333333333329", "K7": "0.58170477851051572", "K8": "0.85954253509877487",
        "K9": "0.52202638516127498", "K10": "0.95780599259466515", "K11": "0.60047727193266531",
        "K12": "0.85348000185982398", "K13": "0.61226465037675659", "K14": "0.038632954644348169",
        "K15": "0.30277563773199462", "K16": "0.76933881757298062", "K17": "0.5149187780863157",
        "K18": "0.6865583707817543", "K19": "0.2261094450357824", "K20": "0.30147926004770986",
        "c71": "0.62348980185873359", "c72": "0.22252093395631434", "c73": "0.90096886790241903",
        "s71": "0.7818314824680298", "s72": "0.97492791218182362", "s73": "0.43388373911755823",
        "r16": "0.70710678118654757", "t16": "0.41421356237309503", "c16": "0.92387953251128674",
    },
}


def plus_i(B, a, b):
    """a + i b and a - i b."""
    ib = B.mul_i(b)
    return B.add(a, ib), B.sub(a, ib)


def radix9(B, x):
    T, M = [], []
    for j in range(3):
        pair = B.add(x[j + 3], x[j + 6])
        T.append(B.add(x[j], pair))
        M.append(B.neg_mul_add("half", pair, x[j]))
    D0, D1, D2 = B.sub(x[6], x[3]), B.sub(x[4], x[7]), B.sub(x[8], x[5])
    out = [None] * 9
    t12 = B.add(T[1], T[2])
    out[0] = B.add(T[0], t12)
    Q = B.neg_mul_add("half", t12, T[0])
    E = B.scale("sq3", B.sub(T[2], T[1]))
    out[3], out[6] = plus_i(B, Q, E)
    C2 = B.neg_mul_add("k1", B.neg_mul_add("k2", B.neg_mul_add(
        "k3", B.neg_mul_add("k4", M[1], D2), D1), M[2]), M[0])
    S2 = B.scale("k5", B.mul_add("k9", D0, B.neg_mul_add("k6", B.neg_mul_add(
        "k7", B.neg_mul_add("k8", D1, M[2]), D2), M[1])))
    out[7], out[2] = plus_i(B, C2, S2)
    P = B.mul_add("k10", M[2], D2)
    W = B.neg_mul_add("k11", D1, M[1])
    R = B.neg_mul_add("k12", D2, M[2])
    V = B.mul_add("k13", M[1], D1)
    Pp, Pm = B.mul_add("k14", W, P), B.neg_mul_add("k14", W, P)
    Rp, Rm = B.mul_add("k15", V, R), B.neg_mul_add("k15", V, R)
    C1 = B.mul_add("k16", Pp, M[0])
    S1 = B.scale("k5", B.neg_mul_add("k9", D0, Rp))
    out[8], out[1] = plus_i(B, C1, S1)
    C4 = B.mul_add("k16", B.neg_mul_add("half", Pp, Rm), M[0])
    Z = B.scale("sq3", B.mul_add("k16", B.mul_add("third2", Rp, Pm), D0))
    out[4], out[5] = plus_i(B, C4, Z)
    return out


def five_point(B, a):
    """The 5-point scheme of the prime-factor radices: A_0, the cosine
    parts c1, c2 and the unscaled sine parts g1, g2, with
    A_1 = c1 - i s5 g1, A_4 = c1 + i s5 g1, A_2 = c2 + i s5 g2,
    A_3 = c2 - i s5 g2 (forward)."""
    p1, p2 = B.add(a[1], a[4]), B.add(a[2], a[3])
    r1, r2 = B.sub(a[1], a[4]), B.sub(a[2], a[3])
    p = B.add(p1, p2)
    a0 = B.add(a[0], p)
    c = B.neg_mul_add("quarter", p, a[0])
    q = B.sub(p1, p2)
    c1, c2 = B.mul_add("c5", q, c), B.neg_mul_add("c5", q, c)
    g1, g2 = B.mul_add("phi", r2, r1), B.neg_mul_add("phi", r1, r2)
    return a0, c1, c2, g1, g2


def five_point_outputs(B, a):
    a0, c1, c2, g1, g2 = five_point(B, a)
    h1, h2 = B.scale("s5", g1), B.scale("s5", g2)
    A4, A1 = plus_i(B, c1, h1)
    A2, A3 = plus_i(B, c2, h2)
    return [a0, A1, A2, A3, A4]


def radix10(B, x):
    pairs = [(2 * n % 10, (2 * n + 5) % 10) for n in range(5)]
    E = five_point_outputs(B, [B.add(x[u], x[v]) for u, v in pairs])
    F = five_point_outputs(B, [B.sub(x[u], x[v]) for u, v in pairs])
    out = [None] * 10
    for q in range(10):
        out[q] = (E if q % 2 == 0 else F)[q % 5]
    return out


# Pair indices of the radix-11 chains, outermost level first, per output
# pair k: cosine levels m = 5, 1, 4, 2, 3; sine levels m = 3, 2, 4, 1, 5
# with the sign of the pair difference.
COSINE11 = {1: (5, 1, 4, 2, 3), 2: (3, 5, 2, 1, 4), 3: (2, 4, 5, 3, 1), 4: (4, 3, 1, 5, 2),
            5: (1, 2, 3, 4, 5)}
SINE11 = {1: (3, 2, 4, 1, 5), 2: (-4, 1, 2, -5, -3), 3: (1, -3, 5, 4, -2), 4: (-2, -5, 1, 3, 4),
          5: (5, -4, 3, -2, 1)}


def radix11(B, x):
    a = [None] + [B.add(x[n], x[11 - n]) for n in range(1, 6)]
    # Differences x_(11-n) - x_n: every sine chain gives the negative of
    # its sum, which the final combination absorbs.
    b = [None] + [B.sub(x[11 - n], x[n]) for n in range(1, 6)]
    out = [None] * 11
    out[0] = B.add(x[0], B.add(a[1], B.add(a[2], B.add(a[3], B.add(a[4], a[5])))))
    for k in range(1, 6):
        c5, c1, c4, c2, c3 = COSINE11[k]
        C = B.neg_mul_add("rho5", B.neg_mul_add("rho1", B.neg_mul_add(
            "rho4", B.neg_mul_add("rho2", B.neg_mul_add(
                "rho3", a[c3], a[c2]), a[c4]), a[c1]), a[c5]), x[0])
        # Each level's value is sign * acc; b holds the negated pair
        # differences, so an outer term eps b_n enters as -eps b[n].
        (n3, e3), (n2, e2), (n4, e4), (n1, e1), (n5, e5) = [
            (abs(n), 1 if n > 0 else -1) for n in SINE11[k]]

        def outer(name, n, eps, acc, sign):
            fused = B.mul_add if -eps * sign > 0 else B.neg_mul_add
            return fused(name, acc, b[n]), -eps

        if k == 4:
            acc = (B.mul_add if e4 * e1 > 0 else B.neg_mul_add)("sig1", b[n1], b[n4])
            acc = (B.mul_add if e4 * e5 > 0 else B.neg_mul_add)("sig15", b[n5], acc)
            sign = -e4
        else:
            acc, sign = outer("sig5", n1, e1, b[n5], -e5)
            acc, sign = outer("sig1", n4, e4, acc, sign)
        acc, sign = outer("sig4", n2, e2, acc, sign)
        acc, sign = outer("sig2", n3, e3, acc, sign)
        P = B.scale("sig3", acc)
        # X_k = C - i S_k with S_k = sign P.
        plus, minus = plus_i(B, C, P)
        out[k], out[11 - k] = (minus, plus) if sign > 0 else (plus, minus)
    return out


def radix12(B, x):
    S, M, D = [], [], []
    for m in range(4):
        a, b, c = x[3 * m % 12], x[(3 * m + 4) % 12], x[(3 * m + 8) % 12]
        bc = B.add(b, c)
        S.append(B.add(a, bc))
        M.append(B.neg_mul_add("half", bc, a))
        D.append(B.sub(c, b))
    out = [None] * 12
    s02, s13 = B.add(S[0], S[2]), B.add(S[1], S[3])
    out[0], out[6] = B.add(s02, s13), B.sub(s02, s13)
    out[3], out[9] = plus_i(B, B.sub(S[0], S[2]), B.sub(S[1], S[3]))
    m02, m13 = B.add(M[0], M[2]), B.add(M[1], M[3])
    d02, d13 = B.add(D[0], D[2]), B.add(D[1], D[3])
    sum_m, alt_m = B.add(m02, m13), B.sub(m02, m13)
    sum_d, alt_d = B.add(d02, d13), B.sub(d13, d02)
    out[4], out[8] = plus_i(B, sum_m, B.scale("sq3", sum_d))
    out[2], out[10] = plus_i(B, alt_m, B.scale("sq3", alt_d))
    mm02, mm13 = B.sub(M[0], M[2]), B.sub(M[1], M[3])
    dd02, dd13 = B.sub(D[0], D[2]), B.sub(D[1], D[3])
    U1, U2 = B.mul_add("sq3", dd13, mm02), B.neg_mul_add("sq3", dd13, mm02)
    V1, V2 = B.neg_mul_add("sq3", dd02, mm13), B.mul_add("sq3", dd02, mm13)
    out[11], out[1] = plus_i(B, U1, V1)
    out[7], out[5] = plus_i(B, U2, V2)
    return out


def radix13(B, x):
    p = {}
    q = {}
    for n, m in ((2, 7), (3, 9), (4, 10), (5, 8), (6, 11)):
        p[n], q[n] = B.add(x[n], x[m]), B.sub(x[m], x[n])
    e1, e12 = B.add(x[1], p[3]), B.add(x[12], p[4])
    h1 = B.neg_mul_add("half", p[3], x[1])
    h12 = B.mul_sub("half", p[4], x[12])
    sQ, dQ = B.add(e1, e12), B.sub(e1, e12)
    u, v = B.sub(h1, h12), B.add(h1, h12)
    n = B.add(p[2], p[6])
    sN = B.add(n, p[5])
    hN = B.neg_mul_add("half", n, p[5])
    dN = B.sub(p[6], p[2])
    r = B.add(q[2], q[6])
    r_ = B.sub(q[6], q[2])
    sR = B.add(r, q[5])
    hR = B.neg_mul_add("half", r, q[5])
    w, w_ = B.sub(q[4], q[3]), B.add(q[3], q[4])
    sA = B.add(sN, sQ)
    delta = B.sub(sQ, sN)
    out = [None] * 13
    out[0] = B.add(x[0], sA)
    z = B.neg_mul_add("K6", sA, x[0])
    # Cosine part.
    a, a_ = B.add(u, hN), B.sub(u, hN)
    b, b_ = B.add(w, r_), B.sub(w, r_)
    c1 = B.mul_add("K20", a, b)
    c2 = B.neg_mul_add("K19", b, a)
    c3 = B.mul_add("K18", a_, b_)
    c4 = B.neg_mul_add("K17", b_, a_)
    c5, c6 = B.mul_add("K16", c3, c2), B.neg_mul_add("K16", c3, c2)
    c7 = B.neg_mul_add("K8", c4, delta)
    c8 = B.mul_add("K7", delta, c4)
    c9 = B.mul_add("K5", c1, z)
    c10 = B.neg_mul_add("K4", c1, z)
    c11, c12 = B.mul_add("K3", c7, c10), B.neg_mul_add("K3", c7, c10)
    C = [None,
         B.mul_add("K2", c8, c9), B.mul_add("K5", c5, c12), B.mul_add("K5", c6, c11),
         B.neg_mul_add("K5", c6, c11), B.neg_mul_add("K2", c8, c9), B.neg_mul_add("K5", c5, c12)]
    # Sine part.
    d1, d2 = B.mul_add("sq3", w_, hR), B.neg_mul_add("sq3", w_, hR)
    d3, d4 = B.mul_add("sq3", dN, v), B.neg_mul_add("sq3", dN, v)
    d5 = B.mul_add("K15", sR, dQ)
    d6 = B.neg_mul_add("K15", dQ, sR)
    d7 = B.mul_add("K14", d3, d1)
    d8 = B.neg_mul_add("K14", d1, d3)
    d9 = B.neg_mul_add("K13", d2, d4)
    d10 = B.mul_add("K13", d4, d2)
    d11, d12 = B.neg_mul_add("K12", d10, d7), B.mul_add("K12", d10, d7)
    d13, d14 = B.neg_mul_add("K12", d9, d8), B.mul_add("K12", d9, d8)
    d15 = B.mul_add("K10", d6, d11)
    d16 = B.neg_mul_add("K9", d11, d6)
    d17 = B.neg_mul_add("K9", d13, d5)
    d18 = B.mul_add("K10", d5, d13)
    P = [None,
         B.scale("K11", d15),
         B.scale("K1", B.mul_add("K0", d12, d17)),
         B.scale("K1", B.neg_mul_add("K0", d14, d16)),
         B.scale("K1", B.mul_add("K0", d14, d16)),
         B.scale("K11", d18),
         B.scale("K1", B.neg_mul_add("K0", d12, d17))]
    # X_k = C_k - i S_k with S_1 = -P_1 and S_3 = -P_3.
    for k in range(1, 7):
        plus, minus = plus_i(B, C[k], P[k])
        out[k], out[13 - k] = (plus, minus) if k in (1, 3) else (minus, plus)
    return out


def seven_point(B, z):
    t1, t2, t3 = B.add(z[1], z[6]), B.add(z[2], z[5]), B.add(z[3], z[4])
    u1, u2, u3 = B.sub(z[1], z[6]), B.sub(z[2], z[5]), B.sub(z[3], z[4])
    out = [None] * 7
    out[0] = B.add(B.add(B.add(z[0], t1), t2), t3)
    R1 = B.neg_mul_add("c73", t3, B.neg_mul_add("c72", t2, B.mul_add("c71", t1, z[0])))
    R2 = B.mul_add("c71", t3, B.neg_mul_add("c73", t2, B.neg_mul_add("c72", t1, z[0])))
    R3 = B.neg_mul_add("c72", t3, B.mul_add("c71", t2, B.neg_mul_add("c73", t1, z[0])))
    S1 = B.mul_add("s73", u3, B.mul_add("s72", u2, B.scale("s71", u1)))
    S2 = B.neg_mul_add("s71", u3, B.neg_mul_add("s73", u2, B.scale("s72", u1)))
    S3 = B.mul_add("s72", u3, B.neg_mul_add("s71", u2, B.scale("s73", u1)))
    for m, (R, S) in enumerate(((R1, S1), (R2, S2), (R3, S3)), 1):
        out[7 - m], out[m] = plus_i(B, R, S)
    return out


def radix14(B, x):
    pairs = [(2 * n % 14, (2 * n + 7) % 14) for n in range(7)]
    A = seven_point(B, [B.add(x[u], x[v]) for u, v in pairs])
    D = seven_point(B, [B.sub(x[u], x[v]) for u, v in pairs])
    return [(A if k % 2 == 0 else D)[k % 7] for k in range(14)]


def radix15(B, x):
    t, u, v = [], [], []
    for r in range(5):
        a, b, c = x[3 * r], x[(3 * r + 5) % 15], x[(3 * r + 10) % 15]
        bc = B.add(b, c)
        t.append(B.add(a, bc))
        u.append(B.neg_mul_add("half", bc, a))
        v.append(B.sub(c, b))
    T = five_point_outputs(B, t)
    u0, cu1, cu2, gu1, gu2 = five_point(B, u)
    v0, cv1, cv2, gv1, gv2 = five_point(B, v)
    out = [None] * 15
    for q in range(15):
        if q % 3 == 0:
            out[q] = T[q % 5]
    # Position 0: y = U_0 -+ i sin(pi/3) V_0 (forward: + for q mod 3 = 1).
    out[10], out[5] = plus_i(B, u0, B.scale("sq3", v0))
    # Positions 1 and 2 give their own outputs and, by the opposite sign of
    # i, those of positions 4 and 3 (q and 15 - q).
    for position in (1, 2):
        cu, gu, cv, gv = (cu1, gu1, cv1, gv1) if position == 1 else (cu2, gu2, cv2, gv2)
        sigma = 1 if position == 1 else -1
        for mu in (-1, 1):
            q = next(q for q in range(15) if q % 5 == position and q % 3 == (1 if mu < 0 else 2))
            # re = cu - mu sigma g15 gv; im part s5 (sigma gu + mu f15 cv),
            # forward y = re - i im.
            re = (B.mul_add if mu * sigma < 0 else B.neg_mul_add)("g15", gv, cu)
            inner = (B.mul_add if mu * sigma > 0 else B.neg_mul_add)("f15", cv, gu)
            im = B.scale("s5", inner)
            plus, minus = plus_i(B, re, im)
            out[q], out[15 - q] = (minus, plus) if sigma > 0 else (plus, minus)
    return out


def radix16(B, x):
    s = [B.add(x[n], x[n + 8]) for n in range(8)]
    d = [B.sub(x[n], x[n + 8]) for n in range(8)]
    out = [None] * 16
    # Even half, whole before the odd half starts, so that only the eight
    # differences wait beside it.
    e = [B.add(s[n], s[n + 4]) for n in range(4)]
    f = [B.sub(s[n], s[n + 4]) for n in range(4)]
    e02, e13 = B.add(e[0], e[2]), B.add(e[1], e[3])
    out[0], out[8] = B.add(e02, e13), B.sub(e02, e13)
    out[12], out[4] = plus_i(B, B.sub(e[0], e[2]), B.sub(e[1], e[3]))
    minus, plus = B.sub(f[1], f[3]), B.add(f[1], f[3])
    P, P_ = B.mul_add("r16", minus, f[0]), B.neg_mul_add("r16", minus, f[0])
    Q, Q_ = B.mul_add("r16", plus, f[2]), B.neg_mul_add("r16", plus, f[2])
    out[14], out[2] = plus_i(B, P, Q)
    out[6], out[10] = plus_i(B, P_, Q_)
    # Odd half.
    minus, plus = B.sub(d[2], d[6]), B.add(d[2], d[6])
    p0, q0 = B.mul_add("r16", minus, d[0]), B.neg_mul_add("r16", minus, d[0])
    p4, q4 = B.mul_add("r16", plus, d[4]), B.neg_mul_add("r16", plus, d[4])
    alpha = B.mul_add("t16", d[1], d[5])
    beta = B.neg_mul_add("t16", d[5], d[1])
    gamma = B.mul_add("t16", d[7], d[3])
    delta = B.mul_sub("t16", d[3], d[7])
    G, G_ = B.add(alpha, gamma), B.sub(alpha, gamma)
    H, H_ = B.add(beta, delta), B.sub(delta, beta)
    U1, U2 = B.mul_add("c16", H, p0), B.neg_mul_add("c16", H, p0)
    V1, V2 = B.mul_add("c16", G, p4), B.neg_mul_add("c16", G, p4)
    U3, U4 = B.mul_add("c16", G_, q0), B.neg_mul_add("c16", G_, q0)
    V3, V4 = B.mul_add("c16", H_, q4), B.neg_mul_add("c16", H_, q4)
    out[15], out[1] = plus_i(B, U1, V1)
    out[7], out[9] = plus_i(B, U2, V2)
    out[3], out[13] = plus_i(B, U3, V3)
    out[11], out[5] = plus_i(B, U4, V4)
    return out


def twiddled_radix6(B, x):
    a = [B.add(x[j], x[j + 3]) for j in range(3)]
    b = [B.sub(x[j], x[j + 3]) for j in range(3)]
    out = [None] * 6
    S = B.add(a[1], a[2])
    out[0] = B.add(a[0], S)
    T = B.neg_mul_add("half", S, a[0])
    U = B.scale("sq3", B.sub(a[1], a[2]))
    out[4], out[2] = plus_i(B, T, U)
    S_ = B.sub(b[2], b[1])
    out[3] = B.add(b[0], S_)
    T_ = B.neg_mul_add("half", S_, b[0])
    U_ = B.scale("sq3", B.add(b[1], b[2]))
    out[5], out[1] = plus_i(B, T_, U_)
    return out


RECIPES = {9: radix9, 10: radix10, 11: radix11, 12: radix12, 13: radix13, 14: radix14,
           15: radix15, 16: radix16}
TWIDDLED = {6: twiddled_radix6}
