"""Issue order of the lane-group bodies of the compact and 96-point
families on the 16 vector registers of the 256-bit builds.

Their bodies were written in graph order, the order the recipe built its
nodes: every stage of a 32- or 64-point network runs to its end before the
next starts, so its values all stay live across it. On 16 registers the
64-point network spilled about 490 values per group that way, the 96-point
kernel about 600. schedule.order finishes one sub-transform before it
starts the next; the results (single outputs, or a member's block of
consecutive outputs that is transposed and stored at once) become sinks of
the graph, so that a block leaves the registers as soon as its values are
known.

Only the order of the operations changes, never an operation or its
operands: a body gives the same bits in either order. Every load is still
issued before the first store (the twiddle and 96-point members run in
place; the transposing members promise it), so the model's sinks that
come earlier are held back until the last load.
"""
import schedule


def ordered(g, groups):
    """The issue order of g's operations with the results leaving in
    `groups` (lists of output nodes stored by one statement each), and the
    sink of each group: of schedule.order's candidates, each also with its
    groups in their given order, the one with the least modelled spill
    traffic, ties to the one whose groups leave closest to that order."""
    stores = g.stores
    sinks = [g.sink(nodes, tag) for tag, nodes in enumerate(groups)]
    g.stores = [("group", tag, sink) for tag, sink in enumerate(sinks)]
    try:
        candidates = [schedule.arranged(g, leaf) for leaf in schedule.LEAVES]
        candidates += [schedule.sinks_in_order(g, o) for o in candidates]
        best = min(candidates, key=lambda o: (schedule.spill_traffic(g, o, schedule.REGISTERS),
                                              schedule.sink_inversions(g, o)))
    finally:
        g.stores = stores
    return best, sinks


def spills(g, groups):
    """Modelled spill traffic of the graph order and of the issue order of
    `ordered`, for the family's notes and tests."""
    order, sinks = ordered(g, groups)
    stores = g.stores
    g.stores = [("group", tag, sink) for tag, sink in enumerate(sinks)]
    try:
        plain = [i for i in g.live() if g.op(i) not in ("load", "const")]
        return (schedule.spill_traffic(g, plain, schedule.REGISTERS),
                schedule.spill_traffic(g, order, schedule.REGISTERS))
    finally:
        g.stores = stores


def body(g, name, calls, groups, store_line, load_line="  const V t%d = io.load(%d);"):
    """The network as an inline function template over an access policy,
    in the order of `ordered`. groups: lists of output nodes; store_line(k,
    nodes) the statement that stores group k. A load or constant comes
    right before its first use."""
    order, sinks = ordered(g, groups)
    sink_group = {s: k for k, s in enumerate(sinks)}
    lines = ["template <class IO>",
             "[[gnu::always_inline]] inline void %s(const IO& io) {" % name,
             "  using V = typename IO::vector;"]
    live = set(g.live())
    loads = [i for i in live if g.op(i) == "load"]
    emitted, held = set(), []

    def emit(i):
        op, args, payload = g.nodes[i]
        if op == "load":
            lines.append(load_line % (i, payload[1] // 2))
        elif op == "const":
            text = payload[1][0]
            expr = ("simd::load_aligned<V>(%s)" % text if text[:3] in ("CC_", "SS_")
                    else "simd::splat<V>(%s)" % text)
            lines.append("  const V t%d = %s;" % (i, expr))
        else:
            lines.append("  const V t%d = simd::%s(%s);" % (i, calls[op], ", ".join("t%d" % a for a in args)))
        emitted.add(i)

    def release():
        if all(i in emitted for i in loads):
            for k in held:
                lines.append(store_line(k, groups[k]))
            del held[:]

    for i in order:
        for a in g.args(i):
            if g.op(a) in ("load", "const") and a not in emitted:
                emit(a)
        if i in sink_group:
            held.append(sink_group[i])
        else:
            emit(i)
        release()
    for i in loads:
        if i not in emitted:
            emit(i)
    release()
    assert not held and all(i in emitted for group in groups for i in group)
    lines.append("}")
    return lines
