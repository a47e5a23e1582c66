"""Numerical check of a generated function against a naive DFT.

Runs the graph through the reference interpreter on seeded random data (and
a random factor for scaled functions) and compares with the naive transform
in double precision. The family's memory layout (contract.Layout) says where
the inputs go and where the outputs are read. Constants are the target
precision's roundings, so the tolerance is that precision's, not double's.
"""
import math
import random

from evaluate import run

TOLERANCE = {"32f": 2e-6, "64f": 1e-13}


def relative_error(got, want):
    num = sum(abs(a - b) ** 2 for a, b in zip(got, want))
    den = sum(abs(b) ** 2 for b in want) or 1.0
    return math.sqrt(num / den)


def check(graph, layout, n, direction, scaled, precision, seed=1):
    rng = random.Random(seed * 1000 + n)
    factor = rng.uniform(0.5, 2.0) if scaled else 1.0
    xs, want = layout.case(rng, n, direction)
    memory = layout.place(xs, n)
    run(graph, memory, {"factor": factor})
    got = layout.read(memory, n)
    error = relative_error(got, [factor * v for v in want])
    if not error <= TOLERANCE[precision] * max(1, math.log2(max(n, 2))):
        raise AssertionError("%s n=%d %s scaled=%s: relative error %.3g"
                             % (layout.name, n, direction, scaled, error))
    return error
