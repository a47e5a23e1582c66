"""Numerical check of a generated function against a naive DFT.

Runs the graph through the reference interpreter on seeded random data (and
a random factor for scaled functions) and compares with the naive transform
in double precision. Constants are the target precision's roundings, so the
tolerance is that precision's, not double's.
"""
import cmath
import math
import random

from evaluate import run

TOLERANCE = {"32f": 2e-6, "64f": 1e-13}


def naive(xs, sign):
    n = len(xs)
    return [sum(x * cmath.exp(sign * 2j * math.pi * j * k / n) for j, x in enumerate(xs))
            for k in range(n)]


def relative_error(got, want):
    num = sum(abs(a - b) ** 2 for a, b in zip(got, want))
    den = sum(abs(b) ** 2 for b in want) or 1.0
    return math.sqrt(num / den)


def perm_to_spectrum(perm):
    """Full spectrum of the real signal whose half spectrum is in Perm
    (even n: R0, R(n/2), R1, I1, ...; odd n: R0, R1, I1, ...)."""
    n = len(perm)
    if n == 1:
        return [complex(perm[0])]
    first = 2 if n % 2 == 0 else 1
    half = [complex(perm[0])] + [complex(perm[first + 2 * (k - 1)], perm[first + 2 * k - 1])
                                 for k in range(1, (n + 1) // 2)]
    if n % 2 == 0:
        half.append(complex(perm[1]))
        return half + [h.conjugate() for h in reversed(half[1:-1])]
    return half + [h.conjugate() for h in reversed(half[1:])]


def spectrum_to_perm(spec):
    n = len(spec)
    if n == 1:
        return [spec[0].real]
    out = [spec[0].real] + ([spec[n // 2].real] if n % 2 == 0 else [])
    for k in range(1, (n + 1) // 2):
        out += [spec[k].real, spec[k].imag]
    return out


def check(graph, kind, n, direction, scaled, precision, seed=1):
    rng = random.Random(seed * 1000 + n)
    sign = -1 if direction == "fwd" else 1
    factor = rng.uniform(0.5, 2.0) if scaled else 1.0
    params = {"factor": factor}
    if kind == "c":
        xs = [complex(rng.uniform(-1, 1), rng.uniform(-1, 1)) for _ in range(n)]
        memory = {"src": [v for x in xs for v in (x.real, x.imag)], "dst": [0.0] * (2 * n)}
        run(graph, memory, params)
        got = [complex(memory["dst"][2 * k], memory["dst"][2 * k + 1]) for k in range(n)]
        want = [factor * v for v in naive(xs, sign)]
    elif kind == "cr":
        xs = [complex(rng.uniform(-1, 1), rng.uniform(-1, 1)) for _ in range(n)]
        memory = {"srcRe": [x.real for x in xs], "srcIm": [x.imag for x in xs],
                  "dstRe": [0.0] * n, "dstIm": [0.0] * n}
        run(graph, memory, params)
        got = [complex(memory["dstRe"][k], memory["dstIm"][k]) for k in range(n)]
        want = [factor * v for v in naive(xs, sign)]
    else:
        if direction == "fwd" or n <= 2:
            xs = [rng.uniform(-1, 1) for _ in range(n)]
            want = [factor * v for v in spectrum_to_perm(naive(xs, -1))]
        else:
            xs = [rng.uniform(-1, 1) for _ in range(n)]
            want = [factor * v.real for v in naive(perm_to_spectrum(xs), 1)]
        memory = {"src": list(xs), "dst": [0.0] * n}
        run(graph, memory, params)
        got = memory["dst"]
    error = relative_error(got, want)
    if not error <= TOLERANCE[precision] * max(1, math.log2(max(n, 2))):
        raise AssertionError("%s n=%d %s scaled=%s: relative error %.3g"
                             % (kind, n, direction, scaled, error))
    return error
