"""DFT algorithms over the complex arithmetic interface of arith.py.

dft(A, xs, sign) returns the DFT of the list xs (sign -1 forward, +1
inverse, unnormalised), choosing among:

  base forms     1, 2 and 4 points (the radix-4 butterfly with one
                 rotation by -+i, never a multiplication)
  cooley_tukey   N = R1 x R2 decimation in time: R1-point DFTs over the
                 subsequences x[r + R2 m], twiddles W^(r q), R2-point DFTs
                 across r; output X[q + R1 s]
  prime_factor   N = N1 x N2 with coprime factors, Good-Thomas index maps,
                 no twiddles
  direct         prime N by the symmetric form: sums and differences of
                 x[n] and x[N-n], real cosine and sine products
  rader          prime N as a cyclic convolution of length N - 1 done by
                 DFTs (for primes whose N - 1 factors well)

A plan may be given to force the split of each length (a dict N -> (R1, R2)
or N -> "direct"/"rader"); otherwise the defaults below apply. Every
algorithm only adds, subtracts, rotates and multiplies by constants, so it
runs on scalars, split vectors and interleaved vectors alike; in a
lane-parallel program each lane carries its own transform.
"""
import math

from arith import root

# Default two-factor splits of the power-of-two lengths: R1 is the first
# stage's length (radix 4, or 8 from 64 points on).
POWER_OF_TWO_SPLITS = {8: (4, 2), 16: (4, 4), 32: (4, 8), 64: (8, 8), 128: (16, 8),
                       256: (16, 16)}
DIRECT_PRIME_LIMIT = 23


def is_prime(n):
    return n >= 2 and all(n % d for d in range(2, int(n ** 0.5) + 1))


def factor_pairs(n):
    return [(d, n // d) for d in range(2, n) if n % d == 0]


def default_split(n):
    if n in POWER_OF_TWO_SPLITS:
        return ("ct",) + POWER_OF_TWO_SPLITS[n]
    if is_prime(n):
        return ("direct",) if n <= DIRECT_PRIME_LIMIT else ("rader",)
    pairs = factor_pairs(n)
    coprime = [(a, b) for a, b in pairs if math.gcd(a, b) == 1]
    if coprime:
        # Most balanced coprime split.
        a, b = min(coprime, key=lambda p: abs(p[0] - p[1]))
        return ("pfa", a, b)
    a, b = min(pairs, key=lambda p: abs(p[0] - p[1]))
    return ("ct", a, b)


def dft(A, xs, sign, plan=None, rooted=root):
    """rooted(k, n) gives the twiddles of the Cooley-Tukey splits (arith's
    root unless a family takes its constants otherwise)."""
    n = len(xs)
    if n == 1:
        return list(xs)
    if n == 2:
        return [A.add(xs[0], xs[1]), A.sub(xs[0], xs[1])]
    if n == 4:
        return butterfly4(A, xs, sign)
    choice = (plan or {}).get(n) or default_split(n)
    if choice[0] == "ct":
        return cooley_tukey(A, xs, sign, choice[1], choice[2], plan, rooted)
    if choice[0] == "pfa":
        return prime_factor(A, xs, sign, choice[1], choice[2], plan)
    if choice[0] == "direct":
        return direct(A, xs, sign)
    if choice[0] == "rader":
        return rader(A, xs, sign, plan)
    raise ValueError("unknown split %r" % (choice,))


def butterfly4(A, xs, sign):
    a = A.add(xs[0], xs[2])
    c = A.sub(xs[0], xs[2])
    b = A.add(xs[1], xs[3])
    d = A.mul_i(A.sub(xs[1], xs[3]), sign)
    return [A.add(a, b), A.add(c, d), A.sub(a, b), A.sub(c, d)]


def cooley_tukey(A, xs, sign, r1, r2, plan=None, rooted=root):
    n = len(xs)
    assert r1 * r2 == n
    columns = []
    for r in range(r2):
        y = dft(A, [xs[r + r2 * m] for m in range(r1)], sign, plan, rooted)
        columns.append([A.mul_const(y[q], rooted(sign * r * q, n)) for q in range(r1)])
    out = [None] * n
    for q in range(r1):
        z = dft(A, [columns[r][q] for r in range(r2)], sign, plan, rooted)
        for s in range(r2):
            out[q + r1 * s] = z[s]
    return out


def prime_factor(A, xs, sign, n1, n2, plan=None):
    n = n1 * n2
    # Ruritanian input map and Chinese-remainder output map.
    rows = []
    for b in range(n2):
        rows.append(dft(A, [xs[(n2 * a + n1 * b) % n] for a in range(n1)], sign, plan))
    out = [None] * n
    inv2 = pow(n2, -1, n1)
    inv1 = pow(n1, -1, n2)
    for k1 in range(n1):
        z = dft(A, [rows[b][k1] for b in range(n2)], sign, plan)
        for k2 in range(n2):
            k = (n2 * inv2 * k1 + n1 * inv1 * k2) % n
            out[k] = z[k2]
    return out


def direct(A, xs, sign):
    n = len(xs)
    half = (n - 1) // 2
    sums = [A.add(xs[j], xs[n - j]) for j in range(1, half + 1)]
    diffs = [A.sub(xs[j], xs[n - j]) for j in range(1, half + 1)]
    out = [None] * n
    out[0] = balanced_sum(A, [xs[0]] + sums)
    for k in range(1, half + 1):
        cos_part = xs[0]
        sin_part = None
        for j in range(1, half + 1):
            w = root(j * k, n)
            cos_part = A.add(cos_part, A.mul_const(sums[j - 1], complex(w.real, 0)))
            if A.rotate_terms:
                term = A.mul_const(diffs[j - 1], complex(0, sign * w.imag))
            else:
                term = A.mul_const(diffs[j - 1], complex(w.imag, 0))
            sin_part = term if sin_part is None else A.add(sin_part, term)
        rotated = sin_part if A.rotate_terms else A.mul_i(sin_part, sign)
        out[k] = A.add(cos_part, rotated)
        out[n - k] = A.sub(cos_part, rotated)
    return out


def balanced_sum(A, terms):
    """The sum of terms as a tree of pairwise additions: the same count as
    a running sum, with a dependency chain of log2 of the terms."""
    while len(terms) > 1:
        terms = [A.add(terms[j], terms[j + 1]) if j + 1 < len(terms) else terms[j]
                 for j in range(0, len(terms), 2)]
    return terms[0]


def primitive_root(p):
    for g in range(2, p):
        if all(pow(g, (p - 1) // q, p) != 1 for q in range(2, p) if (p - 1) % q == 0 and is_prime(q)):
            return g
    raise ValueError(p)


def rader(A, xs, sign, plan=None):
    p = len(xs)
    g = primitive_root(p)
    m = p - 1
    perm = [pow(g, q, p) for q in range(m)]
    inverse_perm = [pow(g, (m - q) % m, p) for q in range(m)]
    a = [xs[perm[q]] for q in range(m)]
    spectrum = dft(A, a, -1, plan)
    # Spectrum of the kernel b_q = W^(g^-q), with the 1/(p-1) of the
    # convolution folded in: computed here, emitted as constants.
    b = [root(sign * inverse_perm[q], p) for q in range(m)]
    kernel = []
    for k in range(m):
        acc = 0j
        for q in range(m):
            acc += b[q] * root(-q * k, m)
        kernel.append(acc / m)
    products = [A.mul_const(spectrum[k], kernel[k]) for k in range(m)]
    conv = dft(A, products, 1, plan)
    out = [None] * p
    out[0] = A.add(xs[0], spectrum[0])
    for r in range(m):
        out[inverse_perm[r]] = A.add(xs[0], conv[r])
    return out


def lane_parallel_two_stage(A, g, load, store, n, r1, r2, lanes, sign, transpose_op, plan=None):
    """A Cooley-Tukey step vectorised inside one transform.

    Lanes carry consecutive subsequences r (first stage) and then
    consecutive outputs q (second stage), so that both the loads and the
    stores are contiguous vectors; an L x L transpose of lanes sits between
    the stages. load(offset) returns the vector of points offset..offset+L-1
    and store(offset, v) writes one. Needs L | R1 and L | R2.
    """
    assert r1 * r2 == n and r1 % lanes == 0 and r2 % lanes == 0
    blocks = r2 // lanes
    first = []       # first[rb][q]
    for rb in range(blocks):
        column = [load(rb * lanes + r2 * m) for m in range(r1)]
        y = dft(A, column, sign, plan)
        twiddled = []
        for q in range(r1):
            w = [root(sign * q * (rb * lanes + l), n) for l in range(lanes)]
            twiddled.append(A.mul_const(y[q], w if lanes > 1 else w[0]))
        first.append(twiddled)
    # second[qb][r]: lanes now run over q = qb*L + lane.
    second = [[None] * r2 for _ in range(r1 // lanes)]
    for qb in range(r1 // lanes):
        for rb in range(blocks):
            block = [first[rb][qb * lanes + i] for i in range(lanes)]
            moved = transpose_op(block) if lanes > 1 else block
            for j in range(lanes):
                second[qb][rb * lanes + j] = moved[j]
    for qb in range(r1 // lanes):
        z = dft(A, second[qb], sign, plan)
        for s in range(r2):
            store(qb * lanes + r1 * s, z[s])
