"""The contract a codelet family declares, and the memory layouts it may use.

A family is one record (Family): its members, the graph and the name each
build gets for a function, the memory layout of each kind (which fixes the
argument list and how the checker lays out inputs and reads outputs), the
builds it serves, how its members group into translation units, and the
tables gathered from its row lines. The generator, the checker and CMake
read the record; none of them names a family.
"""
import cmath
import math
from dataclasses import dataclass
from typing import Callable, Dict, Optional, Tuple


def scalar_type(precision):
    return "float" if precision == "32f" else "double"


def naive(xs, sign):
    n = len(xs)
    return [sum(x * cmath.exp(sign * 2j * math.pi * j * k / n) for j, x in enumerate(xs))
            for k in range(n)]


@dataclass(frozen=True)
class Layout:
    """How a function's data lies in memory: the arrays it reads and writes
    (argument order), and how N values of the transform map onto them. No
    strides, no counts, natural order; every input is read before the first
    store, so a function may run in place."""
    name: str
    inputs: Tuple[str, ...]
    outputs: Tuple[str, ...]
    real: bool = False

    def signature(self, precision, scaled, named=True):
        s = scalar_type(precision)
        args = ["const %s* %s" % (s, a) if named else "const %s*" % s for a in self.inputs]
        args += ["%s* %s" % (s, a) if named else "%s*" % s for a in self.outputs]
        if scaled:
            args.append("%s factor" % s if named else s)
        return ", ".join(args)

    def case(self, rng, n, direction):
        """Random input values of one function and its unscaled expected
        outputs, both as the transform sees them (complex values, or for
        the real layout the samples or the Perm arrangement)."""
        sign = -1 if direction == "fwd" else 1
        if not self.real:
            xs = [complex(rng.uniform(-1, 1), rng.uniform(-1, 1)) for _ in range(n)]
            return xs, naive(xs, sign)
        xs = [rng.uniform(-1, 1) for _ in range(n)]
        # Lengths 1 and 2 have one real function for both directions.
        if direction == "fwd" or n <= 2:
            return xs, spectrum_to_perm(naive(xs, -1))
        return xs, [v.real for v in naive(perm_to_spectrum(xs), 1)]

    def place(self, values, n):
        """The memory arrays holding values as inputs, outputs zeroed."""
        if self.real:
            parts = [list(values)]
        elif len(self.inputs) == 1:
            parts = [[v for x in values for v in (x.real, x.imag)]]
        else:
            parts = [[x.real for x in values], [x.imag for x in values]]
        memory = dict(zip(self.inputs, parts))
        for array in self.outputs:
            memory[array] = [0.0] * len(parts[0])
        return memory

    def read(self, memory, n):
        if self.real:
            return list(memory[self.outputs[0]])
        if len(self.outputs) == 1:
            out = memory[self.outputs[0]]
            return [complex(out[2 * k], out[2 * k + 1]) for k in range(n)]
        re, im = (memory[a] for a in self.outputs)
        return [complex(re[k], im[k]) for k in range(n)]


INTERLEAVED = Layout("interleaved", ("src",), ("dst",))
SPLIT = Layout("split", ("srcRe", "srcIm"), ("dstRe", "dstIm"))
# Real samples to and from the Perm arrangement: R0, [R(N/2) for even N],
# R1, I1, R2, I2, ...
PERM = Layout("perm", ("src",), ("dst",), real=True)


@dataclass(frozen=True)
class LaneRows(Layout):
    """Perm rows, one per lane of a vector of `lanes`: sample k of row r at
    src[k lanes + r], its Perm output likewise; the checker gives every row
    its own random samples."""
    lanes: int = 1

    def case(self, rng, n, direction):
        rows = [Layout.case(self, rng, n, direction) for _ in range(self.lanes)]
        return ([row[0][k] for k in range(n) for row in rows],
                [row[1][k] for k in range(n) for row in rows])


# The lane counts of the real rows kernels: two to eight doubles or floats.
PERM_ROWS = {lanes: LaneRows("perm_rows%d" % lanes, ("src",), ("dst",), real=True, lanes=lanes)
             for lanes in (2, 4, 8)}
LAYOUTS = {layout.name: layout for layout in (INTERLEAVED, SPLIT, PERM) + tuple(PERM_ROWS.values())}


def perm_to_spectrum(perm):
    """Full spectrum of the real signal whose half spectrum is in Perm."""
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


@dataclass(frozen=True)
class Family:
    """One codelet family.

    members    precision -> ((kind, size), ...) in source order: the one
               list of what the family generates
    layouts    kind -> Layout, the memory contract of the kind's functions
    graph      (precision, kind, size, direction, scaled, build) -> the
               graph of the function that build carries, or None where it
               carries none
    kernel_name  (precision, kind, size, direction, scaled, build) -> the
               function's exported name in that build
    member     (precision, kind, size, address) -> (body lines, row lines)
               of one member's source: every function of every build,
               each checked against a naive DFT
    builds     the processor builds (tags) that carry the family
    unit       (precision, kind, size) -> the translation unit holding the
               member; members of one unit are compiled together, once per
               build
    gather     (precision, row files, command, header) -> text of the
               family's prototypes header (header=True) or tables source
    tables     precision -> (header file, tables source file) names
    folder     the source folder whose build compiles the family
    unit_builds  (precision, unit) -> the builds (tags) that compile the
               unit, where a unit's members exist in fewer builds than
               the family's (None: every unit in every build of the family)
    scaled     whether the graph multiplies by a run-time factor when asked
               for a scaled function (families whose callers scale
               elsewhere ignore the flag)
    """
    name: str
    precisions: Tuple[str, ...]
    members: Dict[str, Tuple[Tuple[str, int], ...]]
    layouts: Dict[str, Layout]
    graph: Callable
    kernel_name: Callable
    member: Callable
    builds: Tuple[str, ...]
    unit: Callable
    gather: Callable
    tables: Callable
    folder: str = "primitives"
    scaled: bool = True
    unit_builds: Optional[Callable] = None

    def units(self, precision):
        """unit name -> members, both in source order."""
        grouped = {}
        for kind, size in self.members[precision]:
            grouped.setdefault(self.unit(precision, kind, size), []).append((kind, size))
        return grouped

    def unit_file(self, precision, unit):
        return "%s_%s_%s.cpp" % (self.name, precision, unit)


class HeaderFamily(Family):
    """A family whose one unit per precision is a header of inline code."""

    def unit_file(self, precision, unit):
        return "%s_%s_%s.h" % (self.name, precision, unit)

