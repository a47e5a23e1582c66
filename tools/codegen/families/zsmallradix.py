"""Family wrapper: the double-complex small-radix codelets of every length
from 2 to 64, one forward and one inverse per length, reached through two
tables per build indexed by length - 2.

Memory contract: interleaved complex (src, dst), N points of (re, im); the
scale is the node's forward or backward scale, applied to every output as
the last step.

Lane-wise form. One complex element is one two-lane vector, and every step
applies real coefficients to both lanes alike: the real parts and the
imaginary parts of the input are transformed as two real sequences at once.
The generator therefore builds real-input transforms whose "real" values are
such vectors (rdft below): each returns the half spectrum as pairs (cosine
part, minus sine part) of vectors, the upper half being the conjugates of
the lower. A complex value inside these algorithms is a pair of vectors, and
a product by a complex constant is four lane-wise products, never an
exchange of lanes. Lanes are exchanged once per output pair (j, N - j):
y_j = A + i*B and y_(N-j) = A - i*B in the forward direction (the signs
trade places in the inverse), A and B being shared by the pair. The
exchange is the last step, or, in the fused build, taken earlier on a
value that a constant multiplies anyway, the constant then stored as the
pair (-c, +c) so that i*B comes out finished: on the pair differences at 3
and 5, on the operand of a sine part that is one product (6, 9, 27), and at
13 on the odd spectrum entries of the sine synthesis (every build there).

Methods per length (PLAN): the symmetric-pair direct form for the primes up
to 11, Rader's convolution for the primes from 13 (one analysis transform;
for the primes in SPLIT the cosine sums come from a synthesis of the even
frequencies alone and the sine sums from one of the odd frequencies, the
others share one synthesis between the two convolutions; a synthesis of a
Hermitian spectrum runs as the analysis of its even plus odd part),
prime-factor maps without twiddles for coprime factors and
Cooley-Tukey with twiddles for prime powers and the powers of two. A later
stage transforms each stage-result sequence (sums, cosine sums, sine sums)
by itself, as two real transforms.

Builds: avx2 fuses each product by a constant into the sums that take it
(fusion.py); def, sv, sv3 and avx run the one unfused graph and agree bit
for bit. The avx512 builds carry no member. In avx2 the coprime lengths
may run paired on four-lane vectors (build_paired): every half does the
operations of the one-element form in the same stage order, so the
results are that form's bits.
"""
import functools
import math

import mpmath

import arith
import check
import contract
import emit_cpp
import fusion
import nxr_builds
import schedule
from graph import Graph

mpmath.mp.dps = 50  # the same in every family: one process may import several

SIZES = tuple(range(2, 65))
MEMBERS = {"64f": tuple(("c", n) for n in SIZES)}
LAYOUTS = {"c": contract.INTERLEAVED}
FUSED = ("avx2",)
UNFUSED = ("def", "sv", "sv3", "avx")
BUILDS = tuple(t for t in nxr_builds.TAGS if t in FUSED + UNFUSED)
WIDTH = 2
SNAP = 1e-12

DIRECT = (3, 5, 7, 11)
# The primes whose convolution splits by parity into a cosine and a sine
# synthesis; the others share one synthesis between the two.
SPLIT = (13,)
RADER = (13, 17, 19, 23, 29, 31, 37, 41, 43, 47, 53, 59, 61)
# Stage order of the composite lengths: ("pfa", first, second) with coprime
# factors, ("ct", P, Q) with P-point transforms first and twiddles between.
PLAN = {
    8: ("ct", 4, 2), 16: ("ct", 4, 4), 32: ("ct", 8, 4), 64: ("ct", 16, 4),
    9: ("ct", 3, 3), 25: ("ct", 5, 5), 27: ("ct", 3, 9), 49: ("ct", 7, 7),
    6: ("pfa", 2, 3), 10: ("pfa", 5, 2), 12: ("pfa", 3, 4), 14: ("pfa", 2, 7),
    15: ("pfa", 5, 3), 18: ("pfa", 9, 2), 20: ("pfa", 5, 4), 21: ("pfa", 7, 3),
    22: ("pfa", 11, 2), 24: ("pfa", 8, 3), 26: ("pfa", 13, 2), 28: ("pfa", 4, 7),
    30: ("pfa", 2, 15), 33: ("pfa", 11, 3), 34: ("pfa", 2, 17), 35: ("pfa", 5, 7),
    36: ("pfa", 4, 9), 38: ("pfa", 2, 19), 39: ("pfa", 13, 3), 40: ("pfa", 8, 5),
    42: ("pfa", 2, 21), 44: ("pfa", 4, 11), 45: ("pfa", 5, 9), 46: ("pfa", 23, 2),
    48: ("pfa", 16, 3), 50: ("pfa", 25, 2), 51: ("pfa", 17, 3), 52: ("pfa", 13, 4),
    54: ("pfa", 2, 27), 55: ("pfa", 11, 5), 56: ("pfa", 7, 8), 57: ("pfa", 19, 3),
    58: ("pfa", 29, 2), 60: ("pfa", 4, 15), 62: ("pfa", 31, 2), 63: ("pfa", 7, 9),
}


def _snap(v):
    if abs(v) < SNAP:
        return 0.0
    if abs(abs(v) - 1.0) < SNAP:
        return 1.0 if v > 0 else -1.0
    return v


# Cosines and sines the codelets carry as these texts, a unit or a few from
# the correctly rounded value (keyed by that value); the convolution
# kernels' multipliers are computed in high precision instead.
LISTED = {
    0.17364817766693036: 0.17364817766693033, 0.19509032201612828: 0.19509032201612825,
    0.23061587074244017: 0.23061587074244028, 0.2486898871648548: 0.24868988716485485,
    0.28680323271109026: 0.2868032327110902, 0.2902846772544624: 0.2902846772544623,
    0.30901699437494745: 0.3090169943749474, 0.39607976603915684: 0.3960797660391568,
    0.41541501300188644: 0.4154150130018864, 0.4539904997395468: 0.45399049973954675,
    0.47139673682599764: 0.4713967368259976, 0.48175367410171527: 0.4817536741017153,
    0.6427876096865394: 0.6427876096865393, 0.6845471059286887: 0.6845471059286886,
    0.766044443118978: 0.7660444431189781, 0.9096319953545183: 0.9096319953545184,
    0.9685831611286311: 0.9685831611286312,
}


def _listed(v):
    return math.copysign(LISTED.get(abs(v), abs(v)), v)


def _root(m, n):
    """exp(-2 pi i m / n) as (cos, -sin) doubles."""
    m %= n
    angle = 2 * mpmath.pi * m / n
    return complex(_listed(_snap(float(mpmath.cos(angle)))),
                   _listed(_snap(-float(mpmath.sin(angle)))))


def _primitive_root(p):
    for g in range(2, p):
        if len({pow(g, k, p) for k in range(p - 1)}) == p - 1:
            return g
    raise ValueError(p)


class Lanes(arith.ZeroAware):
    """Lane-wise arithmetic on vectors (graph nodes), None standing for an
    exact zero, and on complex values made of two such vectors."""

    def __init__(self, g):
        self.g = g

    def scale(self, a, c):
        """a times the real constant c; the constant is stored as its
        magnitude and the sign goes to the operation."""
        c = _snap(c)
        if a is None or c == 0.0:
            return None
        if c == 1.0:
            return a
        if c == -1.0:
            return self.g.neg(a)
        product = self.g.mul(a, self.g.const((abs(c),), (repr(abs(c)),)))
        return product if c > 0 else self.g.neg(product)

    def scale_turned(self, a, c):
        """i times a times the real constant c, for a whose halves are
        already exchanged: the constant is stored as the pair (-|c|, +|c|)
        and the sign goes to the operation."""
        c = _snap(c)
        if a is None or c == 0.0:
            return None
        magnitude = abs(c)
        pair = self.g.const((-magnitude, magnitude), (repr(-magnitude), repr(magnitude)))
        product = self.g.mul(a, pair)
        return product if c > 0 else self.g.neg(product)

    def cadd(self, x, y):
        return (self.add(x[0], y[0]), self.add(x[1], y[1]))

    def csub(self, x, y):
        return (self.sub(x[0], y[0]), self.sub(x[1], y[1]))

    def conj(self, x):
        return (x[0], self.neg(x[1]))

    def cmul(self, x, w):
        """x times the complex constant w."""
        re = self.sub(self.scale(x[0], w.real), self.scale(x[1], w.imag))
        im = self.add(self.scale(x[0], w.imag), self.scale(x[1], w.real))
        return (re, im)


def rdft(L, xs):
    """Forward DFT of a sequence of vectors: the full spectrum as complex
    values, entry N - k the conjugate of entry k (only the lower half is
    computed), entries 0 and N/2 with no imaginary part."""
    n = len(xs)
    if n == 1:
        return [(xs[0], None)]
    if n == 2:
        return [(L.add(xs[0], xs[1]), None), (L.sub(xs[0], xs[1]), None)]
    if n == 4:
        a, b = L.add(xs[0], xs[2]), L.add(xs[1], xs[3])
        half = [(L.add(a, b), None), (L.sub(xs[0], xs[2]), L.sub(xs[3], xs[1])),
                (L.sub(a, b), None)]
    elif n in DIRECT:
        half = _direct(L, xs)
    elif n in SPLIT:
        half = _rader_split(L, xs)
    elif n in RADER:
        half = _rader(L, xs)
    elif PLAN[n][0] == "pfa":
        half = _prime_factor(L, xs, PLAN[n][1], PLAN[n][2])
    else:
        half = _cooley_tukey(L, xs, PLAN[n][1], PLAN[n][2])
    # The second stages leave some of the lower half to their conjugates.
    half = [half[k] if half[k] is not None else L.conj(half[n - k]) for k in range(n // 2 + 1)]
    if half[0][1] is not None or (n % 2 == 0 and half[n // 2][1] is not None):
        raise AssertionError("length %d: a real output got an imaginary part" % n)
    return half + [L.conj(half[n - k]) for k in range(n // 2 + 1, n)]


def cdft(L, zs):
    """Forward DFT of complex values: the transforms of the real-part and
    of the imaginary-part sequences, joined."""
    re = [z[0] for z in zs]
    im = [z[1] for z in zs]
    if all(v is None for v in im):
        return rdft(L, re)
    u = rdft(L, re) if any(v is not None for v in re) else [(None, None)] * len(zs)
    v = rdft(L, im)
    # u + i*v
    return [(L.sub(a[0], b[1]), L.add(a[1], b[0])) for a, b in zip(u, v)]


def _direct(L, xs):
    n = len(xs)
    m = (n - 1) // 2
    s = [L.add(xs[k], xs[n - k]) for k in range(1, m + 1)]
    d = [L.sub(xs[k], xs[n - k]) for k in range(1, m + 1)]
    total = s[0]
    for k in range(1, m):
        total = L.add(total, s[k])
    out = [(L.add(total, xs[0]), None)]
    for j in range(1, m + 1):
        cosine = xs[0]
        sine = None
        for k in range(1, m + 1):
            w = _root(j * k, n)
            cosine = L.add(cosine, L.scale(s[k - 1], w.real))
            # The imaginary part -sum(sin * d) keeps its sign in w.
            sine = L.add(sine, L.scale(d[k - 1], w.imag))
        out.append((cosine, sine))
    return out


def _rader(L, xs):
    """Prime length p: the inputs other than x_0 in primitive-root order,
    cyclically convolved with the cosine and the sine kernels. Both
    convolutions share the analysis transform A of length p - 1; their
    kernel spectra live on the even and on the odd frequencies, so one
    synthesis of the joined products gives u, whose sum and difference with
    u shifted by (p - 1)/2 are the two convolutions."""
    p = len(xs)
    g = _primitive_root(p)
    n = p - 1
    m = n // 2
    a = [xs[pow(g, b, p)] for b in range(n)]
    spectrum = rdft(L, a)
    ginv = pow(g, -1, p)
    angle = [2 * mpmath.pi * pow(ginv, t, p) / p for t in range(n)]
    kernel = []
    for f in range(m + 1):
        # (KC + KS)[f] / (2n): the 1/2 splits u into its two halves, the
        # 1/n is the synthesis' normalisation.
        acc = mpmath.mpc(0)
        for t in range(n):
            acc += (mpmath.cos(angle[t]) + mpmath.sin(angle[t])) * mpmath.expjpi(-2 * mpmath.mpf(f * t) / n)
        acc /= 2 * n
        kernel.append(complex(_snap(float(acc.real)), _snap(float(acc.imag))))
    # Synthesis of the Hermitian spectrum H = A * kernel: the analysis of
    # v = Re H + Im H (v_(n-f) = Re H - Im H), each entry formed straight
    # from A with the kernel's sum and difference as multipliers.
    assert kernel[0].imag == 0 and kernel[m].imag == 0, p
    v = [None] * n
    v[0] = L.scale(spectrum[0][0], kernel[0].real)
    v[m] = L.scale(spectrum[m][0], kernel[m].real)
    for f in range(1, m):
        re, im = spectrum[f]
        plus, minus = kernel[f].real + kernel[f].imag, kernel[f].real - kernel[f].imag
        v[f] = L.add(L.scale(re, plus), L.scale(im, minus))
        v[n - f] = L.sub(L.scale(re, minus), L.scale(im, plus))
    back = rdft(L, v)
    u = [None] * n
    for t in range(m + 1):
        u[t] = L.add(back[t][0], back[t][1])
        if 0 < t < m:
            u[n - t] = L.sub(back[t][0], back[t][1])
    out = [None] * p
    out[0] = (L.add(xs[0], spectrum[0][0]), None)
    for t in range(m):
        k = pow(ginv, t, p)
        cosine = L.add(xs[0], L.add(u[t], u[t + m]))
        out[k] = (cosine, L.sub(u[t + m], u[t]))
        out[p - k] = L.conj(out[k])
    return out


@functools.lru_cache(maxsize=None)
def _kernel_spectrum(p, g, parts):
    """(1/L) times the transform of the kernel cos(2 pi g^(-t) / p) (parts
    "cos") or sin(...) ("sin"), frequencies 0 ... L/2, in high precision."""
    n = p - 1
    ginv = pow(g, -1, p)
    kernel = [(mpmath.cos if parts == "cos" else mpmath.sin)(2 * mpmath.pi * pow(ginv, t, p) / p)
              for t in range(n)]
    out = []
    for f in range(n // 2 + 1):
        acc = mpmath.mpc(0)
        for t in range(n):
            acc += kernel[t] * mpmath.expjpi(-2 * mpmath.mpf(f * t) / n)
        out.append(acc / n)
    return tuple(out)


def _synthesis(L, spectrum, frequencies, kernel, seed=None, turned=False):
    """u_t = sum over F of Re(A_F K_F e^(2 pi i F t / L)) for t = 0 ... L/2 - 1,
    A Hermitian and K the kernel spectrum on the given frequencies only
    (with their conjugates), seed joining the zero frequency. Runs as the
    analysis of v_F = Re H_F + Im H_F, v_(L-F) = Re H_F - Im H_F (H = A K),
    each entry formed straight from A with the multiplier's sum and
    difference; the frequencies left out are exact zeros, which the
    analysis never touches.

    turned: the results come out times i, the synthesis running on the
    spectrum entries with their halves exchanged (one exchange each) and
    its multipliers stored as pairs (-c, +c); every operation is the
    untouched synthesis' with its signs moved, so the values are its bits
    times i exactly."""
    n = len(spectrum)
    m = n // 2
    v = [None] * n
    scale = L.scale_turned if turned else L.scale
    for f in frequencies:
        re, im = spectrum[f]
        if turned:
            re, im = (None if x is None else L.g.unary("swap", x) for x in (re, im))
        k = complex(_snap(float(kernel[f].real)), _snap(float(kernel[f].imag)))
        if f == 0 or f == m:
            assert k.imag == 0 and im is None, (n, f)
            v[f] = scale(re, k.real)
            continue
        plus, minus = k.real + k.imag, k.real - k.imag
        v[f] = L.add(scale(re, plus), scale(im, minus))
        v[n - f] = L.sub(scale(re, minus), scale(im, plus))
    if seed is not None:
        assert not turned
        v[0] = L.add(seed, v[0])
    back = rdft(L, v)
    return [L.add(back[t][0], back[t][1]) for t in range(m)]


def _rader_split(L, xs, turned=False):
    """Prime length p, the convolution split by parity: the analysis
    transform A of the inputs in primitive-root order; the cosine kernel's
    spectrum lives on the even frequencies, the sine kernel's on the odd
    ones, so the cosine sums come from a synthesis of the even frequencies
    alone (with x_0 - A_0/L at frequency 0, one fused step) and the sine
    sums from one of the odd frequencies alone. turned: the sine parts come
    out times i (the output pairs' exchanges taken on the odd spectrum)."""
    p = len(xs)
    g = _primitive_root(p)
    n = p - 1
    m = n // 2
    spectrum = rdft(L, [xs[pow(g, b, p)] for b in range(n)])
    even = [f for f in range(1, m + 1) if f % 2 == 0]
    odd = [f for f in range(1, m + 1) if f % 2 == 1]
    # The zero-frequency term x_0 - A_0 / L.
    zero = L.sub(xs[0], L.scale(spectrum[0][0], 1.0 / n))
    # Minus the sine sums: out_k = (P, -Q) as the pairs rdft returns.
    sine = [-v for v in _kernel_spectrum(p, g, "sin")]
    cosine = _synthesis(L, spectrum, even, _kernel_spectrum(p, g, "cos"), seed=zero)
    minus_sine = _synthesis(L, spectrum, odd, sine, turned=turned)
    ginv = pow(g, -1, p)
    out = [None] * p
    out[0] = (L.add(xs[0], spectrum[0][0]), None)
    for t in range(m):
        k = pow(ginv, t, p)
        out[k] = (cosine[t], minus_sine[t])
        out[p - k] = L.conj(out[k])
    return out


def _prime_factor(L, xs, n1, n2):
    """Coprime n1 x n2: n1-point transforms over the groups of the input
    map, then n2-point transforms of each stage-result sequence; output k
    holds the residues (k mod n1, k mod n2). Only the lower half of the
    second stage runs, the rest being conjugates."""
    n = n1 * n2
    rows = [rdft(L, [xs[(n2 * a + n1 * b) % n] for a in range(n1)]) for b in range(n2)]
    e1 = n2 * pow(n2, -1, n1)
    e2 = n1 * pow(n1, -1, n2)
    out = [None] * n
    for k1 in range(n1 // 2 + 1):
        z = cdft(L, [rows[b][k1] for b in range(n2)])
        for k2 in range(n2):
            out[(e1 * k1 + e2 * k2) % n] = z[k2]
    return out


def _cooley_tukey(L, xs, p, q):
    """N = p q: p-point transforms over the groups x_(m + q j), twiddles
    w_N^(m j), q-point transforms across m; output j + p s."""
    n = p * q
    out = [None] * n
    columns = []
    for mm in range(q):
        y = rdft(L, [xs[mm + q * j] for j in range(p)])
        columns.append([L.cmul(y[j], _root(mm * j, n)) for j in range(p)])
    for j in range(p // 2 + 1):
        z = cdft(L, [columns[mm][j] for mm in range(q)])
        for s in range(q):
            out[j + p * s] = z[s]
    return out


def _pairs_of(items):
    """Consecutive pairs; an odd last item pairs with itself."""
    return [(items[k], items[min(k + 1, len(items) - 1)]) for k in range(0, len(items), 2)]


def _form_outputs(g, L, direction, factor, candidates, n):
    """Stores every output once from the spectrum vectors: a candidate is
    ((a, b), low, high), its halves holding spectrum entries low and high
    (high None: the low half alone). Forward y_k = a + i b and
    y_(N-k) = a - i b (the signs trade places in the inverse): one exchange
    of halves per output pair, as in the one-element form."""
    written = set()
    for (a, b), low, high in candidates:
        ks = [k for k in (low, high) if k is not None]
        places = set(ks) | set((n - k) % n for k in ks)
        if places & written:
            assert places <= written, (n, low, high)
            continue
        written |= places
        mirror = [(n - k) % n for k in ks]
        if all(k == m for k, m in zip(ks, mirror)):
            assert b is None, (n, low, high)
            pair = (2 * low, 2 * high if high is not None else None)
            g.store("dst", _place(pair), g.mul(a, factor))
            continue
        assert all(k != m for k, m in zip(ks, mirror)), (n, low, high)
        forward = direction == "fwd"
        if b is not None and g.op(b) == "neg":
            b, forward = g.args(b)[0], not forward
        turned = g.unary("mul_by_i", b)
        first, second = L.add(a, turned), L.sub(a, turned)
        if not forward:
            first, second = second, first
        g.store("dst", _place((2 * low, 2 * high if high is not None else None)), g.mul(first, factor))
        g.store("dst", _place((2 * mirror[0], 2 * mirror[1] if high is not None else None)),
                g.mul(second, factor))
    assert written == set(range(n)), n


def _place(pair):
    """A store's offset: one place when the halves are adjacent."""
    low, high = pair
    return low if high == low + 2 else pair


def build_paired(n, direction, n1, n2):
    """Coprime n1 x n2 on four-lane vectors, two complex elements each,
    both halves under the same real coefficients: the n1-point transforms
    of two input groups at once, then, after exchanging halves (a 2 x 2
    transpose of elements), the n2-point transforms of two stage-1 result
    sequences at once. Stage 1 results 0 and n1/2 have no sine part and
    pair with each other; an odd one out pairs with itself."""
    g = Graph(2 * WIDTH)
    L = Lanes(g)
    e1 = n2 * pow(n2, -1, n1)
    e2 = n1 * pow(n1, -1, n2)
    index = lambda a, b: (n2 * a + n1 * b) % n

    def load(i, j):
        return g.load("src", 2 * i if j == i + 1 else (2 * i, 2 * j))

    groups = _pairs_of(list(range(n2)))
    rows = [rdft(L, [load(index(a, b0), index(a, b1)) for a in range(n1)]) for b0, b1 in groups]
    real = [0] + ([n1 // 2] if n1 % 2 == 0 else [])
    generic = [k for k in range(1, (n1 + 1) // 2)]
    candidates = []
    for ka, kb in _pairs_of(real) + _pairs_of(generic):
        columns = [None] * n2
        for (b0, b1), row in zip(groups, rows):
            parts = []
            for part in (0, 1):
                x, y = row[ka][part], row[kb][part]
                if x is None and y is None:
                    parts.append((None, None))
                    continue
                assert x is not None and y is not None, (n, ka, kb)
                parts.append(tuple(g.multi("transpose_c", [x, y])))
            columns[b0] = (parts[0][0], parts[1][0])
            columns[b1] = (parts[0][1], parts[1][1]) if b1 != b0 else columns[b0]
        z = cdft(L, columns)
        for k2 in range(n2):
            candidates.append((z[k2], (e1 * ka + e2 * k2) % n,
                               (e1 * kb + e2 * k2) % n if kb != ka else None))
    _form_outputs(g, L, direction, g.param("factor"), candidates, n)
    return g


def cost(g):
    """Instructions a body is written as: every operation, a load or store
    of two places twice, a 2 x 2 transpose two permutes."""
    total = 0
    for i in g.live():
        op, _, payload = g.nodes[i]
        if op in ("const", "param", "proj"):
            continue
        total += 2 if op in ("load", "transpose_c") and (op == "transpose_c" or isinstance(payload[1], tuple)) else 1
    for _, offset, _ in g.stores:
        total += 2 if isinstance(offset, tuple) and offset[1] is not None else 1
    return total


# Bodies of up to this many instructions keep the one-element form: called
# in place, one call waits on the last one's stores, and the paired form's
# transposes and half loads lengthen so short a body's chain more than its
# fewer instructions gain (6: 12.4 -> 10.6 ns in place, 4.0 -> 4.2 out of
# place).
SHORT_BODY = 60


def build(n, direction, fused):
    """The fused build takes whichever of the one-element form and the
    paired forms in either stage order writes the fewest instructions: the
    stage order of a coprime map only regroups the same sums, and the
    paired form wastes half its vectors on a group without a partner, so
    the order whose stages pair up evenly wins (36 as 9 x 4, 60 as 15 x 4)."""
    plain = build_plain(n, direction, fused)
    if not fused or PLAN.get(n, ("",))[0] != "pfa" or cost(plain) <= SHORT_BODY:
        return _issued(plain, n, fused)
    paired = min((fusion.fuse(build_paired(n, direction, PLAN[n][1], PLAN[n][2])),
                  fusion.fuse(build_paired(n, direction, PLAN[n][2], PLAN[n][1]))), key=cost)
    # Its exchanges of halves sit on the critical path: a paired form has to
    # save a twentieth of the instructions (12 saves three of 93 and ran
    # slower).
    return _issued(paired if cost(paired) < 0.95 * cost(plain) else plain, n, fused)


# The fused members whose bodies are issued in pieces of 64 operations (the
# schedule's cut at half depth and into independent sub-transforms) rather
# than greedily as a whole. The whole-body order keeps the fewest values
# alive but runs each sub-transform's chain to its end before the next
# starts, and the reorder window of these 250-700-instruction bodies then
# sees one chain at a time; in pieces they spill more and run 3-20 % faster
# (avx2, both directions, in and out of place: 48 51.8 -> 41.7 ns, 56
# 68.9 -> 58.5, 36 38.9 -> 33.6, 64 93.4 -> 82.6). Lengths not listed ran
# as fast or faster greedily (25, 33, 39, 44, 47, 49 and 61 up to 11 %
# slower in pieces, 27 no faster).
PIECES_OF_64 = (36, 40, 45, 48, 52, 54, 56, 57, 60, 63, 64)


def _issued(body, n, fused):
    if fused and n in PIECES_OF_64:
        return schedule.in_issue_order(body, schedule.arranged(body, 64))
    return schedule.in_issue_order(body)


def _direct_exchanged(g, L, xs, direction):
    """The direct form of 3 and 5 with the exchange of halves moved onto the
    pair differences: i times sin * d is the exchanged d times the constant
    pair (-sin, +sin), so the sine sums come out already multiplied by i
    and each output is its cosine sum plus or minus them (one fused
    operation each at 3) with no sign mask. One exchange per output pair
    still: d_k for pair k."""
    n = len(xs)
    m = (n - 1) // 2
    half = _direct(L, xs)
    d = [L.sub(xs[k], xs[n - k]) for k in range(1, m + 1)]
    exchanged = [g.unary("swap", v) for v in d]
    outputs = [None] * n
    outputs[0] = half[0][0]
    for j in range(1, m + 1):
        turned = None
        for k in range(1, m + 1):
            # i * (w.imag * d) = swap(d) * (-w.imag, +w.imag); the stored pair
            # is (-c, +c) with c = |w.imag| and the sign goes to the sum.
            c = abs(_root(j * k, n).imag)
            pair = g.const((-c, c), (repr(-c), repr(c)))
            term = g.mul(exchanged[k - 1], pair)
            turned = L.add(turned, term if _root(j * k, n).imag > 0 else g.neg(term))
        first, second = L.add(half[j][0], turned), L.sub(half[j][0], turned)
        outputs[j], outputs[n - j] = (first, second) if direction == "fwd" else (second, first)
    return outputs


# The lengths whose fused codelets exchange the pair differences rather
# than the sine sums (the constant pairs fold the multiplication by i).
EXCHANGED_DIFFERENCES = (3, 5)


def build_plain(n, direction, fused):
    g = Graph(WIDTH)
    L = Lanes(g)
    xs = [g.load("src", 2 * k) for k in range(n)]
    if fused and n in EXCHANGED_DIFFERENCES:
        factor = g.param("factor")
        for k, y in enumerate(_direct_exchanged(g, L, xs, direction)):
            g.store("dst", 2 * k, g.mul(y, factor))
        return fusion.fuse(g)
    # The split convolutions give their sine parts already times i: the
    # exchanges of the output pairs move onto the odd spectrum entries, one
    # each, and the sign mask goes (the values are the same bits).
    sines_turned = n in SPLIT
    if sines_turned:
        half = _rader_split(L, xs, turned=True)
        spectrum = [half[k] if half[k] is not None else L.conj(half[n - k]) for k in range(n)]
    else:
        spectrum = rdft(L, xs)
    factor = g.param("factor")
    outputs = [None] * n
    outputs[0] = spectrum[0][0]
    if n % 2 == 0:
        outputs[n // 2] = spectrum[n // 2][0]
    for k in range(1, (n + 1) // 2):
        a, b = spectrum[k]
        if sines_turned:
            first, second = L.add(a, b), L.sub(a, b)
            outputs[k], outputs[n - k] = (first, second) if direction == "fwd" else (second, first)
            continue
        # y_k = a + i b forward; a stored minus sign on b turns into the
        # opposite operation instead of a sign flip of its own.
        forward = direction == "fwd"
        if b is not None and g.op(b) == "neg":
            b, forward = g.args(b)[0], not forward
        product = _sole_product(g, b) if fused else None
        if product is not None:
            # i * (c x) is the exchanged x times (-c, +c): the sign mask goes
            # and the product fuses into the pair's sum and difference.
            x, c = product
            turned = g.mul(g.unary("swap", x), g.const((-c, c), (repr(-c), repr(c))))
        else:
            turned = g.unary("mul_by_i", b)
        first, second = (L.add(a, turned), L.sub(a, turned))
        outputs[k], outputs[n - k] = (first, second) if forward else (second, first)
    for k, y in enumerate(outputs):
        g.store("dst", 2 * k, g.mul(y, factor))
    return fusion.fuse(g) if fused else g


def _sole_product(g, b):
    """(x, c) when b is x times a positive constant c and nothing reads b
    but its own negation (the sign a stage put on it, which the pair's
    operations take over)."""
    if b is None or g.op(b) != "mul":
        return None
    x, c = g.args(b)
    if g.op(x) == "const":
        x, c = c, x
    if g.op(c) != "const" or len(set(g.payload(c)[0])) != 1 or g.payload(c)[0][0] <= 0:
        return None
    if any(b in g.args(i) and g.op(i) != "neg" for i in range(len(g.nodes))):
        return None
    return x, g.payload(c)[0][0]


def kernel_name(n, direction):
    return "smallradixDFT%s_CToC_%d_64fc" % ("Fwd" if direction == "fwd" else "Inv", n)


def graph(precision, kind, n, direction, scaled, build_tag):
    if build_tag not in BUILDS:
        return None
    return build(n, direction, build_tag in FUSED)


def build_kernel_name(precision, kind, n, direction, scaled, build_tag):
    return kernel_name(n, direction)


def member(precision, kind, n, address):
    """The forward and inverse codelets of one length: one section for the
    fused build, one for the builds that do not fuse."""
    body = ['#include "dft/codelets/zsmallradix.h"', ""]
    rows = []
    for builds, fused in ((FUSED, True), (UNFUSED, False)):
        body.append("#if " + nxr_builds.condition(builds))
        body.append("namespace NXR_BUILD_NS::zsmallradix {")
        for direction in ("fwd", "inv"):
            g = build(n, direction, fused)
            check.check(g, contract.INTERLEAVED, n, direction, True, precision)
            name = kernel_name(n, direction)
            scale = "node_forward_scale" if direction == "fwd" else "node_backward_scale"
            body.append("int %s(void* input, void* output, dfti_descriptor* node, void*) {" % name)
            body.append("  using namespace NXR_BUILD_NS::simd;")
            body.append("  const double* src = static_cast<const double*>(input);")
            body.append("  double* dst = static_cast<double*>(output);")
            body.append("  const double factor = node->%s;" % scale)
            body += emit_cpp.body(g, precision, address, early_stores=True)
            body.append("  return 0;")
            body.append("}")
            counts = g.counts()
            rows.append(emit_cpp.row([
                ("name", name), ("size", n), ("direction", direction),
                ("builds", ",".join(builds)), ("adds", counts["add"]),
                ("muls", counts["mul"]), ("fmas", counts["fma"]),
                ("shuffles", counts["other"])]))
        body.append("}  // namespace NXR_BUILD_NS::zsmallradix")
        body.append("#endif")
        body.append("")
    return body, rows


def _unit(precision, kind, n):
    # Four units of roughly equal code size: the long lengths cost most.
    if n <= 30:
        return "short"
    if n <= 44:
        return "middle"
    if n <= 54:
        return "long"
    return "longest"


def gather(precision, paths, command, header):
    """The tables source: the two exported tables of each build holding
    the family, slot k the codelet of length k + 2."""
    out = emit_cpp.header(command)
    out += ['#include "dft/codelets/zsmallradix.h"', "",
            "#if " + nxr_builds.condition(BUILDS), "",
            "namespace NXR_BUILD_NS::zsmallradix {", ""]
    for direction in ("fwd", "inv"):
        for n in SIZES:
            out.append("int %s(void*, void*, dfti_descriptor*, void*);" % kernel_name(n, direction))
    out += ["", "}  // namespace NXR_BUILD_NS::zsmallradix", "", 'extern "C" {', ""]
    for direction, table in (("fwd", "forward"), ("inv", "inverse")):
        out.append("NXR_EXPORT extern const node_kernel_fn NXR_DFT(zsmallradix_%s)[%d] = {"
                   % (table, len(SIZES)))
        for n in SIZES:
            out.append("    NXR_BUILD_NS::zsmallradix::%s," % kernel_name(n, direction))
        out += ["};", ""]
    out += ['}  // extern "C"', "", "#endif"]
    return "\n".join(out) + "\n"


FAMILY = contract.Family(
    name="zsmallradix",
    precisions=("64f",),
    members=MEMBERS,
    layouts=LAYOUTS,
    graph=graph,
    kernel_name=build_kernel_name,
    member=member,
    builds=BUILDS,
    unit=_unit,
    gather=gather,
    tables=lambda precision: ("zsmallradix_tables.cpp",),
    folder="codelets",
)
