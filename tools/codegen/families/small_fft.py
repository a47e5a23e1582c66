"""Family wrapper: straight-line power-of-two kernels of the primitive layer.

Memory contracts (no strides, no counts, natural order, in place allowed):
  c   interleaved complex (src, dst[, factor]), N points of (re, im)
  cr  split complex (srcRe, srcIm, dstRe, dstIm[, factor])
  r   real data to and from the Perm arrangement (src, dst[, factor])

Vector choice per build width: the complex kernels run the lane-parallel
two-stage form on the widest vector whose lane count L divides both factors
of the length's split; split kernels do the same on real lanes, or, when the
interleaved form allows a wider vector, interleave on load and separate on
store. Lengths too short for any vector and all real kernels are scalar,
except the double complex 2 and 4 points of the 256-bit builds, which hold
one complex value per two-lane vector with the scalar kernel's operations,
and the double 32- and 64-point kernels of the 128-bit builds, which run a
real-input transform over one complex value per vector (_real_linear).

  rrL the 32-point real kernels over a vector of L rows, one row per lane:
      sample k of lane r at src[k L + r], the Perm output likewise (the
      128- and 256-bit builds, L their lanes; callers with many rows of
      one length)
"""
import math

import algorithms
import check
import contract
import emit_cpp
import fusion
import schedule
import tables
from arith import InterleavedArith, Literals, SplitArith, root
import nxr_builds
from graph import Graph

WIDTHS = (512, 256, 128)
# The builds of each vector width.
BUILDS = {width: nxr_builds.with_trait("vector_bits", width) for width in WIDTHS}

# The members, in source order: complex and split kernels up to 128 points
# in single precision and 64 in double, real kernels up to 32.
_COMPLEX_32F = (1, 2, 4, 8, 16, 32, 64, 128)
_COMPLEX_64F = (1, 2, 4, 8, 16, 32, 64)
_REAL = (1, 2, 4, 8, 16, 32)
_REAL_ROWS = (32,)
# The rows kinds by lane count: a 128-bit and a 256-bit vector.
_ROW_KINDS = {"32f": ("rr4", "rr8"), "64f": ("rr2", "rr4")}
MEMBERS = {
    p: tuple([("c", n) for n in (_COMPLEX_32F if p == "32f" else _COMPLEX_64F)]
             + [("cr", n) for n in (_COMPLEX_32F if p == "32f" else _COMPLEX_64F)]
             + [("r", n) for n in _REAL] + [(k, n) for k in _ROW_KINDS[p] for n in _REAL_ROWS])
    for p in ("32f", "64f")
}
LAYOUTS = {"c": contract.INTERLEAVED, "cr": contract.SPLIT, "r": contract.PERM}
LAYOUTS.update({"rr%d" % lanes: layout for lanes, layout in contract.PERM_ROWS.items()})


def _row_lanes(kind):
    """The lane count of a rows kind, 0 for the other kinds."""
    return int(kind[2:]) if kind.startswith("rr") else 0

# Single-precision roundings of cos(2 pi m / 64), m = 0..16, as the kernels
# of this family store them.
FLOAT_TWIDDLES = ["1", "0.99518472", "0.98078525", "0.95694035", "0.9238795", "0.8819213",
                  "0.8314696", "0.77301043", "0.70710677", "0.6343933", "0.55557024",
                  "0.47139674", "0.38268343", "0.29028466", "0.19509032", "0.09801714"]
DOUBLE_LITERALS = ["0.7071067811865476", "0.9238795325112867", "0.3826834323650898",
                   "0.9807852804032304", "0.19509032201612825", "0.8314696123025452",
                   "0.5555702330196022", "1.4142135623730951"]


def literals(precision):
    if precision == "32f":
        return Literals("32f", FLOAT_TWIDDLES + ["1.4142135"])
    return Literals("64f", DOUBLE_LITERALS)


def kernel_name(kind, n, direction, scaled, precision):
    if _row_lanes(kind):
        return "kvqs_rFFT%s_%d_rows_%s" % (direction, n, precision)
    prefix = {"c": "cFFT", "cr": "crFFT", "r": "rFFT"}[kind]
    middle = "" if n <= 2 else direction
    suffix = precision + ("c" if kind == "c" else "")
    return "kvqs_%s%s_%d%s_%s" % (prefix, middle, n, "_scale" if scaled else "", suffix)


def available(precision, kind, n, width):
    """Whether a build of this width carries the member's kernels: the
    longest single-precision complex ones need the wider vectors."""
    if (kind, n) not in MEMBERS[precision]:
        return False
    if _row_lanes(kind):
        # A vector's worth of rows; the 512-bit builds have none.
        return width <= 256 and _row_lanes(kind) * (32 if precision == "32f" else 64) == width
    if kind != "r" and precision == "32f":
        if n == 128:
            return width == 512
        if n == 64:
            return width >= 256
    return True


def lane_options(precision, bits):
    """Real lanes of the vector types up to bits, widest first."""
    per = 32 if precision == "32f" else 64
    return [w // per for w in WIDTHS if w <= bits]


def _worth(complex_lanes, n):
    """Eight complex lanes pay for their three-level lane transposes only
    from 128 points on; below that four lanes are faster (measured)."""
    return complex_lanes < 8 or n >= 128


def build(precision, kind, n, direction, scaled, bits):
    """The graph of one kernel at one build width, or None."""
    if not available(precision, kind, n, bits):
        return None
    sign = -1 if direction == "fwd" else 1
    if _row_lanes(kind):
        # Their callers scale elsewhere.
        return None if scaled else _real(precision, n, direction, False, _row_lanes(kind))
    if kind == "r":
        return _real(precision, n, direction, scaled)
    if kind == "c" and precision == "64f" and n in (2, 4) and bits >= 256:
        return _one_complex_lanes(n, sign, scaled)
    if kind in ("c", "cr") and precision == "64f" and bits == 128 and n in _REAL_LINEAR[kind]:
        return _real_linear(precision, kind, n, sign, scaled)
    split = algorithms.POWER_OF_TWO_SPLITS.get(n)
    if split and n >= 8:
        r1, r2 = split
        if kind == "c":
            for w in lane_options(precision, bits):
                lanes = w // 2
                if lanes >= 1 and r1 % lanes == 0 and r2 % lanes == 0 and _worth(lanes, n):
                    g = _interleaved(precision, n, sign, scaled, w, r1, r2)
                    return _in_issue_order(g, r1, lanes) if _reordered(kind, bits) else g
        else:
            native = [w for w in lane_options(precision, bits)
                      if w >= 2 and r1 % w == 0 and r2 % w == 0]
            mixed = [w for w in lane_options(precision, bits)
                     if w >= 4 and r1 % (w // 2) == 0 and r2 % (w // 2) == 0 and n >= w
                     and _worth(w // 2, n)]
            if mixed and (not native or mixed[0] > native[0]):
                return _split_via_interleaved(precision, n, sign, scaled, mixed[0], r1, r2)
            if native:
                return _split_native(precision, n, sign, scaled, native[0], r1, r2)
    return _scalar_complex(precision, kind, n, sign, scaled)


def _reordered(kind, bits):
    """Whether a member's body may be written in schedule's issue order,
    its stores each right after its value (_in_issue_order). The other
    widths keep the bodies they were measured with."""
    return kind == "c" and bits == 256


def _in_issue_order(g, r1, lanes):
    """g in an issue order where its construction order spills more than
    two register files' worth. In construction order the double 64-point
    body kept all 32 first-stage results and all 32 outputs alive at once:
    60 of its 92 stores were spills; in issue order it spills 24 and runs 5
    to 12 % faster over many rows. Bodies that spill less (the double 32-
    and single 64-point, 10 spills) ran 3 to 10 % slower reordered and keep
    their order. The candidates are schedule's order and the two stages'
    sub-transforms one after the other (_stage_pieces), the better one
    where the scale factor rides on the inputs."""
    def traffic(issued):
        return schedule.spill_traffic(g, issued, schedule.REGISTERS)

    before = traffic([i for i in g.live() if g.op(i) not in ("load", "const")])
    if before <= 2 * schedule.REGISTERS:
        return g
    issued = min([schedule.order(g), schedule.arranged(g, pieces=_stage_pieces(g, r1, lanes))],
                 key=traffic)
    if traffic(issued) >= 0.8 * before:
        return g
    ordered = schedule.in_issue_order(g, issued)
    ordered.early_stores = True
    return ordered


def _stage_pieces(g, r1, lanes):
    """The operations of a lane-parallel two-stage body as its sub-transforms:
    each first-stage block (what the lane transposes reading the same
    inputs need), then each second-stage block with its transposes (what
    the stores of outputs q = qb L .. qb L + L - 1 need beyond the first
    stage)."""
    inside = set(i for i in g.live() if g.op(i) not in ("load", "const"))

    def ancestors(roots, taken=()):
        found, stack = set(), list(roots)
        while stack:
            v = stack.pop()
            if v in found or v in taken or g.op(v) == "const":
                continue
            found.add(v)
            stack.extend(g.args(v))
        return found

    blocks = {}
    for t in sorted(i for i in inside if g.op(i) == "transpose_c"):
        reached = ancestors(g.args(t))
        first_input = min(v for v in reached if g.op(v) == "load")
        blocks.setdefault(first_input, set()).update(reached & inside)
    taken, pieces = set(), []
    for _, block in sorted(blocks.items()):
        pieces.append(sorted(block - taken))
        taken |= block
    outputs = {}
    for _, offset, node in g.stores:
        outputs.setdefault((offset // 2 % r1) // lanes, []).append(node)
    for qb in sorted(outputs):
        block = ancestors(outputs[qb], taken) & inside
        pieces.append(sorted(block))
        taken |= block
    return pieces


def _scale_inputs(g, scaled):
    if scaled:
        g.scale_param = g.param("factor")
    return (lambda v: g.mul(v, g.scale_param)) if scaled else (lambda v: v)


def _scalar_complex(precision, kind, n, sign, scaled):
    g = Graph(1)
    A = SplitArith(g, literals(precision))
    if kind == "c":
        xs = [(g.load("src", 2 * k), g.load("src", 2 * k + 1)) for k in range(n)]
    else:
        xs = [(g.load("srcRe", k), g.load("srcIm", k)) for k in range(n)]
    # Short kernels multiply their results; there are no butterflies to
    # carry the factor.
    ys = algorithms.dft(A, xs, sign)
    if scaled:
        factor = g.param("factor")
        ys = [A.scale(y, factor) for y in ys]
    for k, (re, im) in enumerate(ys):
        if kind == "c":
            g.store("dst", 2 * k, re)
            g.store("dst", 2 * k + 1, im)
        else:
            g.store("dstRe", k, re)
            g.store("dstIm", k, im)
    return g


def _one_complex_lanes(n, sign, scaled):
    """Double 2 and 4 points of the 256- and 512-bit builds on two-lane vectors, one
    complex value each: every lane runs the scalar kernel's operation of its
    part, and +-i is a lane exchange with a sign flip that the next addition
    or subtraction absorbs, so the results are the scalar kernel's bit for
    bit at a third of its instructions (these lengths run on every call of
    a short descriptor transform)."""
    import bkd3z
    g = Graph(2)
    z = bkd3z.Z(g, sign)
    x = [z.load(k) for k in range(n)]
    if n == 2:
        out = [z.add(x[0], x[1]), z.sub(x[0], x[1])]
    else:
        s0, d0 = z.add(x[0], x[2]), z.sub(x[0], x[2])
        s1, d1 = z.add(x[1], x[3]), z.sub(x[1], x[3])
        out = [z.add(s0, s1), z.plus_rot(d0, d1), z.sub(s0, s1), z.minus_rot(d0, d1)]
    factor = g.param("factor") if scaled else None
    for k, (node, negated) in enumerate(out):
        assert not negated, "an output left negated"
        g.store("dst", 2 * k, g.mul(node, factor) if scaled else node)
    return g


def _interleaved(precision, n, sign, scaled, width, r1, r2):
    g = Graph(width)
    A = InterleavedArith(g, literals(precision))
    scale = _scale_inputs(g, scaled)
    lanes = width // 2

    def load(p):
        return scale(g.load("src", 2 * p))

    def store(p, v):
        g.store("dst", 2 * p, v)

    algorithms.lane_parallel_two_stage(
        A, g, load, store, n, r1, r2, lanes, sign,
        lambda block: g.multi("transpose_c", block))
    return g


# Lengths of the 128-bit double kernels built by _real_linear, by kind.
_REAL_LINEAR = {"c": (32, 64), "cr": (64,)}


def _real_linear(precision, kind, n, sign, scaled):
    """Double kernel on 128-bit vectors, one complex value each (split data
    interleaved on the way in), as a real-input transform whose "reals" are
    the vectors. With C_k and
    S_k the cosine and (negated) sine sums of the inputs, each a complex
    value with real coefficients, X_k = C_k + i S_k and X_(N-k) = C_k - i S_k
    forward (the inverse swaps the two), so the whole transform rotates by
    +-i only N/2 - 1 times, once per pair of outputs, and every constant
    product is two real multiplications with no lane swap. The lane-parallel
    two-stage form rotated inside each butterfly and swapped lanes for every
    twiddle: the 32-point kernel ran 80 swaps and sign flips for 30 here."""
    g = Graph(2)
    A = SplitArith(g, literals(precision))
    scale = _scale_inputs(g, scaled)
    if kind == "c":
        xs = [scale(g.load("src", 2 * p)) for p in range(n)]
    else:
        # A split value is loaded into the two halves of one vector and
        # stored from them, so both layouts run one network and give the
        # same bits. Interleaving pairs of values instead tied outputs k and
        # k + 1 together, which the network makes far apart: twice the
        # spills, a third slower than the split core.
        xs = [scale(g.load(("srcRe", "srcIm"), (p, p))) for p in range(n)]
    perm = real_forward(g, A, xs, _octant_root)

    def turned(node):
        # i S, with S's negation taken into the rotation.
        if g.op(node) == "neg":
            return g.unary("mul_by_minus_i", g.args(node)[0])
        return g.unary("mul_by_i", node)

    out = [None] * n
    out[0], out[n // 2] = perm[0], perm[1]
    for k in range(1, n // 2):
        c, r = perm[2 * k], turned(perm[2 * k + 1])
        low, high = (k, n - k) if sign < 0 else (n - k, k)
        out[low], out[high] = g.add(c, r), g.sub(c, r)
    if kind == "c":
        for p, v in enumerate(out):
            g.store("dst", 2 * p, v)
    else:
        for p, v in enumerate(out):
            g.store(("dstRe", "dstIm"), (p, p), v)
    # Built recursively, the body keeps both halves of every split alive at
    # once (32 points: 78 spill stores in construction order).
    plain = [i for i in g.live() if g.op(i) not in ("load", "const")]
    issued = schedule.order(g)
    if schedule.spill_traffic(g, issued, schedule.REGISTERS) >= \
            0.8 * schedule.spill_traffic(g, plain, schedule.REGISTERS):
        return g
    ordered = schedule.in_issue_order(g, issued)
    ordered.early_stores = True
    return ordered


def _octant_root(k, n):
    """root(k, n) with every part taken from a cosine or sine of an angle
    in the first octant, where both are the doubles nearest the exact
    values; cos(2 pi m / n) near a quarter turn, taken directly, is a few
    units in the last place off (0.19509032201612833 for
    0.19509032201612825), and the 32-point kernel was twice as accurate
    with these (mean relative error 1.3e-16 against 2.9e-16 forward)."""
    m = k % n
    quarter, rest = divmod(8 * m, 2 * n)
    if rest > n:
        rest -= 2 * n
        quarter += 1
    angle = 2 * math.pi * rest / (8 * n)
    c, s = math.cos(angle), math.sin(angle)
    if rest == 0:
        c, s = 1.0, 0.0
    elif rest == n:
        c = s = math.sqrt(0.5)
    for _ in range(quarter % 4):
        c, s = -s, c
    return complex(c, s)


def _split_native(precision, n, sign, scaled, width, r1, r2):
    g = Graph(width)
    A = SplitArith(g, literals(precision))
    scale = _scale_inputs(g, scaled)

    def load(p):
        return (scale(g.load("srcRe", p)), scale(g.load("srcIm", p)))

    def store(p, v):
        g.store("dstRe", p, v[0])
        g.store("dstIm", p, v[1])

    def transpose(block):
        re = g.multi("transpose_r", [v[0] for v in block])
        im = g.multi("transpose_r", [v[1] for v in block])
        return list(zip(re, im))

    algorithms.lane_parallel_two_stage(A, g, load, store, n, r1, r2, width, sign, transpose)
    return g


def _split_via_interleaved(precision, n, sign, scaled, width, r1, r2):
    g = Graph(width)
    A = InterleavedArith(g, literals(precision))
    scale = _scale_inputs(g, scaled)
    lanes = width // 2
    pairs = {}
    pending = {}

    def load(p):
        base = p - p % width
        if base not in pairs:
            pairs[base] = g.multi("interleave", [g.load("srcRe", base), g.load("srcIm", base)])
        return scale(pairs[base][0 if p == base else 1])

    def store(p, v):
        base = p - p % width
        slot = pending.setdefault(base, [None, None])
        slot[0 if p == base else 1] = v
        if None not in slot:
            re, im = g.multi("deinterleave", slot)
            g.store("dstRe", base, re)
            g.store("dstIm", base, im)

    algorithms.lane_parallel_two_stage(
        A, g, load, store, n, r1, r2, lanes, sign,
        lambda block: g.multi("transpose_c", block))
    return g


# -- real data, Perm arrangement ---------------------------------------------

def _real(precision, n, direction, scaled, lanes=1):
    """The real kernel, or over one row per lane (lanes > 1): built on
    vectors, every lane runs the scalar kernel's operations in its order, so
    a row's result is that kernel's to the bit, and a row costs its share
    of one vector kernel instead of a scalar one (double 32 points in the
    256-bit builds: about 100 instructions a row with the lane moves
    instead of about 400)."""
    g = Graph(lanes)
    A = SplitArith(g, literals(precision))
    scale = _scale_inputs(g, scaled)
    xs = [scale(g.load("src", k * lanes)) for k in range(n)]
    ys = real_forward(g, A, xs) if direction == "fwd" else real_inverse(g, A, xs)
    for k, y in enumerate(ys):
        g.store("dst", k * lanes, y)
    return g


def _const(A, value):
    return A.real_const(value)


def real_forward(g, A, x, rooted=root):
    n = len(x)
    if n == 1:
        return [x[0]]
    if n == 2:
        return [g.add(x[0], x[1]), g.sub(x[0], x[1])]
    if n == 4:
        s02, s13 = g.add(x[0], x[2]), g.add(x[1], x[3])
        return [g.add(s02, s13), g.sub(s02, s13), g.sub(x[0], x[2]), g.sub(x[3], x[1])]
    half = n // 2
    a = [g.add(x[k], x[k + half]) for k in range(half)]
    b = [g.sub(x[k], x[k + half]) for k in range(half)]
    if n == 8:
        c = root(1, 8).real
        t = g.mul(g.sub(b[1], b[3]), _const(A, c))
        u = g.mul(g.add(b[1], b[3]), _const(A, -c))
        s02, s13 = g.add(a[0], a[2]), g.add(a[1], a[3])
        return [g.add(s02, s13), g.sub(s02, s13), g.add(b[0], t), g.sub(u, b[2]),
                g.sub(a[0], a[2]), g.sub(a[3], a[1]), g.sub(b[0], t), g.add(b[2], u)]
    # Split-radix step: even bins from the half-length real transform of a,
    # odd bins from one complex transform of length N/4.
    even = real_forward(g, A, a, rooted)
    quarter = n // 4
    u = []
    for k in range(quarter):
        bk, ck = b[k], b[k + quarter]
        if k == 0:
            u.append((bk, g.neg(ck)))
            continue
        w = rooted(-k, n)
        cos, sin = _const(A, w.real), _const(A, w.imag)
        # (b - i c)(C + i S) = (bC + cS) + i(bS - cC)
        u.append((g.mul_add(ck, sin, g.mul(bk, cos)), g.mul_sub(bk, sin, g.mul(ck, cos))))
    spectrum = algorithms.dft(A, u, -1, rooted=rooted)
    out = [None] * n
    out[0], out[1] = even[0], even[1]
    for j in range(1, quarter):
        out[4 * j], out[4 * j + 1] = even[2 * j], even[2 * j + 1]
    for l in range(quarter):
        k1 = 4 * l + 1
        if k1 < half:
            out[2 * k1], out[2 * k1 + 1] = spectrum[l]
        k3 = 4 * l + 3
        if k3 < half:
            re, im = spectrum[quarter - 1 - l]
            out[2 * k3], out[2 * k3 + 1] = re, g.neg(im)
    return out


def real_inverse(g, A, y):
    n = len(y)
    if n == 1:
        return [y[0]]
    if n == 2:
        return [g.add(y[0], y[1]), g.sub(y[0], y[1])]
    two = _const(A, 2.0)
    if n == 4:
        s, d = g.add(y[0], y[1]), g.sub(y[0], y[1])
        return [g.mul_add(two, y[2], s), g.neg_mul_add(two, y[3], d),
                g.neg_mul_add(two, y[2], s), g.mul_add(two, y[3], d)]
    if n == 8:
        sqrt2 = _const(A, 2 * root(1, 8).real)
        s, d = g.add(y[0], y[1]), g.sub(y[0], y[1])
        p, m = g.add(y[2], y[6]), g.sub(y[2], y[6])
        q, r = g.add(y[3], y[7]), g.sub(y[3], y[7])
        e0, e2 = g.mul_add(two, y[4], s), g.neg_mul_add(two, y[4], s)
        f1, f3 = g.neg_mul_add(two, y[5], d), g.mul_add(two, y[5], d)
        mq, pq = g.sub(m, q), g.add(m, q)
        out = [None] * 8
        out[0], out[4] = g.mul_add(two, p, e0), g.neg_mul_add(two, p, e0)
        out[2], out[6] = g.neg_mul_add(two, r, e2), g.mul_add(two, r, e2)
        out[1], out[5] = g.mul_add(sqrt2, mq, f1), g.neg_mul_add(sqrt2, mq, f1)
        out[3], out[7] = g.neg_mul_add(sqrt2, pq, f3), g.mul_add(sqrt2, pq, f3)
        return out
    half, quarter = n // 2, n // 4
    even_perm = [y[0], y[1]]
    for j in range(1, quarter):
        even_perm += [y[4 * j], y[4 * j + 1]]
    e = real_inverse(g, A, even_perm)
    spectrum = [None] * quarter
    for l in range(quarter):
        k1 = 4 * l + 1
        if k1 < half:
            spectrum[l] = (y[2 * k1], y[2 * k1 + 1])
        k3 = 4 * l + 3
        if k3 < half:
            spectrum[quarter - 1 - l] = (y[2 * k3], g.neg(y[2 * k3 + 1]))
    u = algorithms.dft(A, spectrum, 1)
    # o_k = 2 Re(u_k w^-k), o_(k+N/4) = -2 Im(u_k w^-k): the factor 2 that
    # each bin carries for its conjugate is folded into the constants.
    odd = [None] * half
    for k in range(quarter):
        a, b = u[k]
        if k == 0:
            odd[0], odd[quarter] = g.add(a, a), g.neg(g.add(b, b))
            continue
        w = root(k, n)
        cos2, sin2, neg_cos2 = _const(A, 2 * w.real), _const(A, 2 * w.imag), _const(A, -2 * w.real)
        odd[k] = g.neg_mul_add(b, sin2, g.mul(a, cos2))
        odd[k + quarter] = g.neg_mul_add(a, sin2, g.mul(b, neg_cos2))
    out = [None] * n
    for k in range(half):
        out[k] = g.add(e[k], odd[k])
        out[k + half] = g.sub(e[k], odd[k])
    return out


# -- the family's sources -----------------------------------------------------

def _build_width(build_tag):
    return next(w for w in WIDTHS if build_tag in BUILDS[w])


def _directions(kind, n):
    # Lengths 1 and 2 have one function for both directions.
    return ["fwd"] if n <= 2 else ["fwd", "inv"]


def graph(precision, kind, n, direction, scaled, build_tag):
    return build(precision, kind, n, direction, scaled, _build_width(build_tag))


def build_kernel_name(precision, kind, n, direction, scaled, build_tag):
    return kernel_name(kind, n, direction, scaled, precision)


def member(precision, kind, n, address):
    """Every kernel of one length, kind and precision (forward and inverse,
    unscaled and scaled), one section per build width; widths whose code
    reads the same share one section."""
    sections = {}      # text -> widths
    rows = []
    layout = LAYOUTS[kind]
    for width in WIDTHS:
        text = []
        for direction in _directions(kind, n):
            for scaled in (False, True):
                g = build(precision, kind, n, direction, scaled, width)
                if g is None:
                    continue
                check.check(g, layout, n, direction, scaled, precision)
                name = kernel_name(kind, n, direction, scaled, precision)
                # Scalar kernels stay scalar: the compiler's own packing of
                # straight-line scalar code adds lane shuffles and no speed.
                attribute = '[[gnu::optimize("no-tree-slp-vectorize")]] ' if g.width == 1 else ""
                text.append('extern "C" %svoid NXR_DFT(%s)(%s) {'
                            % (attribute, name, layout.signature(precision, scaled)))
                text.append("  using namespace NXR_BUILD_NS::simd;")
                early = getattr(g, "early_stores", False)
                text += emit_cpp.body(g, precision, address, early_stores=early)
                text.append("}")
                text.append("")
                rows.append((name, direction, scaled, width, g.width, g.counts()))
        sections.setdefault("\n".join(text), []).append(width)
    body = []
    for text, widths in sections.items():
        if not text:
            continue
        if len(widths) < len(WIDTHS):
            body.append("#if " + nxr_builds.condition([t for w in widths for t in BUILDS[w]]))
        body.append(text.rstrip("\n"))
        if len(widths) < len(WIDTHS):
            body.append("#endif")
        body.append("")
    row_lines = []
    for name, direction, scaled, width, lanes, counts in rows:
        row_lines.append(emit_cpp.row([
            ("name", name), ("family", "small_fft_" + precision), ("kind", kind),
            ("size", n), ("layout", layout.name),
            ("direction", "both" if n <= 2 else direction), ("scaled", int(scaled)),
            ("builds", ",".join(BUILDS[width])), ("lanes", lanes),
            ("adds", counts["add"]), ("muls", counts["mul"]), ("fmas", counts["fma"]),
            ("shuffles", counts["other"])]))
    return body, row_lines


FAMILY = contract.Family(
    name="small_fft",
    precisions=("32f", "64f"),
    members=MEMBERS,
    layouts=LAYOUTS,
    graph=graph,
    kernel_name=build_kernel_name,
    member=member,
    builds=fusion.ALL_BUILDS,
    # One unit per kind and precision: the kinds share no code, and a
    # handful of units keeps every core busy without a compiler run per
    # length.
    unit=lambda precision, kind, n: "rr" if _row_lanes(kind) else kind,
    gather=tables.small_fft_tables,
    tables=lambda precision: ("small_fft_%s.h" % precision, "small_fft_tables_%s.cpp" % precision),
)
