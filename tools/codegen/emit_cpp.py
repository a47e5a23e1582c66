"""C++ back end: writes a graph as a body over the per-build vector contract.

The emitted code calls only the contract's operations (common/simd.h):
whether a mul_add is fused is the build's policy, decided by the contract,
never by this back end or the compiler. Every live node becomes one
const-qualified value in id order (a topological order); no store comes
before the last load, so a function reads its whole input before its first
write and may run in place.
"""

import re

VECTOR_TYPES = {
    ("32f", 1): "float", ("32f", 2): "f32x2", ("32f", 4): "f32x4", ("32f", 8): "f32x8", ("32f", 16): "f32x16",
    ("64f", 1): "double", ("64f", 2): "f64x2", ("64f", 4): "f64x4", ("64f", 8): "f64x8",
}
SCALAR = {"32f": "float", "64f": "double"}

CALLS = {
    "add": "add", "sub": "sub", "mul": "mul", "neg": "neg",
    "mul_add": "mul_add", "mul_sub": "mul_sub", "neg_mul_add": "neg_mul_add",
    "mul_by_i": "mul_by_i", "mul_by_minus_i": "mul_by_minus_i", "swap": "swap_pairs",
    "cmul_tw": "cmul_twiddle", "cmul_tw_conj": "cmul_twiddle_conj",
}


def body(graph, precision, address, indent="  ", early_stores=False, splat_tables=False):
    """Statements of a function body. address(array, offset) -> C++ pointer.

    With early_stores each store follows the definition of its value, but
    never precedes the last load: the function still reads all its input
    before its first write, and an output no longer holds a register until
    the end (the compiler keeps statement order, so this is what bounds the
    live values of a long straight-line kernel). With splat_tables a
    constant with the same value in every lane is a full-width table as
    well: the compiler then takes it as the memory operand of the
    arithmetic instead of holding a broadcast in a register."""
    pending = {}
    if early_stores:
        loads = [i for i in graph.live() if graph.op(i) == "load"]
        last_load = max(loads) if loads else -1
        for array, offset, node in graph.stores:
            pending.setdefault(max(node, last_load), []).append((array, offset, node))
    else:
        pending[None] = list(graph.stores)
    vtype = VECTOR_TYPES[(precision, graph.width)]
    stype = SCALAR[precision]
    lines = []
    tables = []
    names = {}
    for i in graph.live():
        op, args, payload = graph.nodes[i]
        a = [names[x] for x in args]
        name = "t%d" % i
        if op == "proj":
            names[i] = "%s[%d]" % (a[0], payload)
            continue
        if op == "load" and isinstance(payload[1], tuple) and isinstance(payload[0], tuple):
            # One complex value from a real-part and an imaginary-part array.
            (low_array, high_array), (low, high) = payload
            expr = "load_high_half(load_low_half(%s), %s)" % (address(low_array, low),
                                                              address(high_array, high))
        elif op == "load" and isinstance(payload[1], tuple):
            array, (low, high) = payload
            expr = "load_halves(%s, %s)" % (address(array, low), address(array, high))
        elif op == "load":
            expr = "load<%s>(%s)" % (vtype, address(*payload))
        elif op == "const":
            values, texts = payload
            if all(t == texts[0] for t in texts) and not splat_tables:
                expr = "splat<%s>(%s)" % (vtype, texts[0])
            else:
                table = "k%d" % i
                tables.append("%salignas(64) static const %s %s[%d] = {%s};"
                              % (indent, stype, table, len(texts), ", ".join(texts)))
                expr = "load_aligned<%s>(%s)" % (vtype, table)
        elif op == "param":
            expr = "splat<%s>(%s)" % (vtype, payload)
        elif op in CALLS:
            expr = "%s(%s)" % (CALLS[op], ", ".join(a))
        elif op in ("transpose_c", "transpose_r"):
            call = "transpose_complex" if op == "transpose_c" else "transpose"
            lines.append("%s%s %s[%d] = {%s};" % (indent, vtype, name, len(a), ", ".join(a)))
            lines.append("%s%s(%s);" % (indent, call, name))
            names[i] = name
            continue
        elif op in ("interleave", "deinterleave"):
            lines.append("%s%s %s[2];" % (indent, vtype, name))
            lines.append("%s%s(%s, %s, %s[0], %s[1]);" % (indent, op, a[0], a[1], name, name))
            names[i] = name
            continue
        else:
            raise ValueError(op)
        lines.append("%sconst %s %s = %s;" % (indent, vtype, name, expr))
        names[i] = name
        for array, offset, node in pending.pop(i, []):
            lines.append(_store(indent, address, array, offset, names[node]))
    for array, offset, node in [s for group in pending.values() for s in group]:
        lines.append(_store(indent, address, array, offset, names[node]))
    return tables + lines


def _store(indent, address, array, offset, value):
    """A store; an offset pair (low, high) stores the vector's halves apart,
    high None the low half alone, and with an array pair each half goes to
    its own array (a complex value to split arrays)."""
    if not isinstance(offset, tuple):
        return "%sstore(%s, %s);" % (indent, address(array, offset), value)
    low, high = offset
    if isinstance(array, tuple):
        return "%sstore_low_half(%s, %s); store_high_half(%s, %s);" % (
            indent, address(array[0], low), value, address(array[1], high), value)
    if high is None:
        return "%sstore_low(%s, %s);" % (indent, address(array, low), value)
    return "%sstore_halves(%s, %s, %s);" % (indent, address(array, low), address(array, high), value)


def header(command):
    return ["// generated, do not edit",
            "// command: " + command,
            ""]


def row(fields):
    """The table row that the build gathers into the family's table."""
    return "// row: " + " ".join("%s=%s" % kv for kv in fields)


def with_reentries(lines, defines, jumps, statement):
    """lines with `statement` (a taken jump to the next instruction) after
    `jumps` of the defining lines (defines(line) true), each the one with
    the fewest live values in the middle half of its share of the body.
    Once a straight-line sequence misses the micro-op cache the front end
    decodes it to its next taken branch, so a long body with no branch
    but its loop's loses the whole of it to one evicted line near its
    start; where few values are live the compiler's allocation stays as
    it was (cutting at even divisions added spills)."""
    last = {}
    for i, line in enumerate(lines):
        for name in re.findall(r"\bt\d+\b", line):
            last[name] = i
    dying = {}
    for i in last.values():
        dying[i] = dying.get(i, 0) + 1
    live, counts = 0, []
    for i, line in enumerate(lines):
        live += defines(line) - dying.get(i, 0)
        counts.append(live)
    statements = [i for i, line in enumerate(lines) if defines(line)]
    share = len(statements) // (jumps + 1)
    cuts = set()
    for c in range(1, jumps + 1):
        middle = statements[c * share - share // 4:c * share + share // 4]
        cuts.add(min(middle, key=lambda i: (counts[i], abs(i - statements[c * share]))))
    out = []
    for i, line in enumerate(lines):
        out.append(line)
        if i in cuts:
            out.append(statement)
    return out
