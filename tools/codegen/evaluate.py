"""Reference interpreter of a graph: runs the program on memory arrays.

The generator runs every function it is about to write through this
interpreter (loads, lane shuffles, transposes and stores included) and
compares the outcome with a naive DFT, so an addressing or shuffle mistake is
caught before any C++ is written.
"""


def _lanewise(f, *vectors):
    return [f(*vals) for vals in zip(*vectors)]


def _pairs(v, f):
    out = []
    for j in range(0, len(v), 2):
        out += f(v[j], v[j + 1])
    return out


def run(graph, memory, params):
    """Executes graph on memory (dict name -> list of floats) in place."""
    w = graph.width
    values = {}
    for i in graph.live():
        op, args, payload = graph.nodes[i]
        a = [values[x] for x in args]
        if op == "load" and isinstance(payload[1], tuple):
            # The two halves of the vector from two places (of two arrays
            # when the array is a pair).
            array, (low, high) = payload
            low_array, high_array = array if isinstance(array, tuple) else (array, array)
            half = w // 2
            v = memory[low_array][low:low + half] + memory[high_array][high:high + half]
            assert len(v) == w, "load beyond the array"
        elif op == "load":
            array, offset = payload
            v = memory[array][offset:offset + w]
            assert len(v) == w, "load beyond the array"
        elif op == "const":
            v = list(payload[0])
        elif op == "param":
            v = [params[payload]] * w
        elif op == "add":
            v = _lanewise(lambda x, y: x + y, *a)
        elif op == "sub":
            v = _lanewise(lambda x, y: x - y, *a)
        elif op == "mul":
            v = _lanewise(lambda x, y: x * y, *a)
        elif op == "neg":
            v = [-x for x in a[0]]
        elif op == "mul_add":
            v = _lanewise(lambda x, y, z: x * y + z, *a)
        elif op == "mul_sub":
            v = _lanewise(lambda x, y, z: x * y - z, *a)
        elif op == "neg_mul_add":
            v = _lanewise(lambda x, y, z: z - x * y, *a)
        elif op == "mul_by_i":
            v = _pairs(a[0], lambda re, im: [-im, re])
        elif op == "mul_by_minus_i":
            v = _pairs(a[0], lambda re, im: [im, -re])
        elif op == "swap":
            v = _pairs(a[0], lambda re, im: [im, re])
        elif op == "flip_real":
            v = _pairs(a[0], lambda re, im: [-re, im])
        elif op == "flip_imag":
            v = _pairs(a[0], lambda re, im: [re, -im])
        elif op in ("cmul_tw", "cmul_tw_conj"):
            sign = 1 if op == "cmul_tw" else -1
            swapped = _pairs(a[0], lambda re, im: [im, re])
            v = [x * c + sign * s * t for x, c, s, t in zip(a[0], a[1], swapped, a[2])]
        elif op == "transpose_r":
            v = [[a[i][j] for i in range(len(a))] for j in range(len(a))]
        elif op == "transpose_c":
            k = len(a)
            v = [[a[i][2 * j + p] for i in range(k) for p in (0, 1)] for j in range(k)]
        elif op == "interleave":
            re, im = a
            mixed = [x for pair in zip(re, im) for x in pair]
            v = [mixed[:w], mixed[w:]]
        elif op == "deinterleave":
            joined = a[0] + a[1]
            v = [joined[0::2], joined[1::2]]
        elif op == "proj":
            v = a[0][payload]
        else:
            raise ValueError(op)
        values[i] = v
    for array, offset, node in graph.stores:
        if isinstance(offset, tuple):
            # Each half to its own place; no place for the high half: the
            # low half alone.
            low, high = offset
            low_array, high_array = array if isinstance(array, tuple) else (array, array)
            half = w // 2
            memory[low_array][low:low + half] = values[node][:half]
            if high is not None:
                memory[high_array][high:high + half] = values[node][half:]
        else:
            memory[array][offset:offset + w] = values[node]
