"""Issue order of a straight-line body for a machine with few vector
registers.

The compiler allocates registers in the order the body is written and
reorders little before it does (x86 compilers run no pre-allocation
scheduler by default), so the order the generator writes decides how many
values are spilled. Graph order is the order a recipe built its nodes,
stage by stage: a 128-point body written that way keeps every value of a
stage alive across the whole next stage and spills about twice as much as
an order that finishes one small transform before starting the next.

An order here is made in two steps. The body's graph is cut top-down into
independent pieces: a connected piece is split at half its depth (the
first half of its stages, then the second), and each half falls apart into
the independent sub-transforms of a Cooley-Tukey or prime-factor split,
which are ordered one after the other (the recursive order of the
cache-oblivious FFT, which keeps the working set small at every scale, here
a register file's worth). Pieces of up to
`leaf` nodes are ordered greedily: of the operations whose operands are
ready, the one that adds the fewest live values (its result, less the
operands it uses for the last time, plus the inputs it loads first), ties
going to the one whose operands were made most recently, so a butterfly's
outputs are consumed while they are still in registers.

Neither way wins everywhere (the greedy order of the whole body is the
better one for most sizes, the cut into pieces for the 128-point inverse),
so both are made and the one with the less spill traffic under an ideal
allocation on the machine's registers is written.

Only the order changes: every node keeps its operation and operands, so a
body's results are the same bits in any order.

A body may end in sinks: operations that consume values and make none (a
driver's step that lays out and stores a group of results). A graph gives
them as stores of nodes whose operation is in SINKS; the order places each
where its operands are ready, so the group leaves the registers early
rather than at the end of the body (sinks_in_order keeps the groups in the
order of their tags instead).
"""

from graph import Graph


# Piece sizes tried: the whole body ordered greedily, and cut down to
# pieces of 128 operations.
LEAVES = (None, 128)
# The vector registers of the 128-bit builds.
REGISTERS = 16
# Operations that make no value.
SINKS = {"sink"}


def order(g):
    """The live nodes of g other than loads and constants in issue order (a
    topological order of the graph): of the candidate orders, the one with
    the least spill traffic on REGISTERS registers."""
    candidates = [arranged(g, leaf) for leaf in LEAVES]
    return min(candidates, key=lambda o: spill_traffic(g, o, REGISTERS))


def arranged(g, leaf=None, pieces=None):
    """One candidate order: pieces of up to `leaf` operations (None: the
    whole body) ordered greedily; or, when `pieces` is given (lists of
    nodes that together hold every operation but the sinks, a node's
    operands in its own piece or an earlier one), those pieces in that
    order, each ordered greedily, and each sink as soon as its operands
    are made."""
    nodes = [i for i in g.live() if g.op(i) not in ("load", "const")]
    inside = set(nodes)
    operands = {i: sorted(set(a for a in g.args(i) if g.op(a) != "const")) for i in nodes}
    preds = {i: [a for a in operands[i] if a in inside] for i in nodes}
    succs = {i: [] for i in nodes}
    users = {}
    for i in nodes:
        for a in preds[i]:
            succs[a].append(i)
        for a in operands[i]:
            users.setdefault(a, set()).add(i)
    # Operations that read the same input belong together: a butterfly's
    # sum and difference of two loaded points are one piece.
    neighbours = {i: preds[i] + succs[i] for i in nodes}
    for a, readers in users.items():
        if g.op(a) == "load":
            for i in readers:
                neighbours[i] = neighbours[i] + [r for r in readers if r != i]
    stored = set(node for _, _, node in g.stores)
    loaded, made = set(), {}

    def greedy(piece):
        members = set(piece)
        waiting = {i: sum(1 for a in preds[i] if a in members) for i in piece}
        ready = set(i for i in piece if waiting[i] == 0)
        out = []
        while ready:
            def cost(v):
                last = sum(1 for a in operands[v] if users[a] == {v} and a not in stored)
                first_loads = sum(1 for a in operands[v] if g.op(a) == "load" and a not in loaded)
                recent = max([made.get(a, -1) for a in operands[v]] or [-1])
                made_values = 0 if g.op(v) in SINKS else 1
                return (made_values + first_loads - last, -recent, v)
            v = min(ready, key=cost)
            ready.discard(v)
            out.append(v)
            made[v] = len(made)
            for a in operands[v]:
                if g.op(a) == "load" and a not in loaded:
                    loaded.add(a)
                    made[a] = made[v]
                users[a].discard(v)
            for w in succs[v]:
                if w in members:
                    waiting[w] -= 1
                    if waiting[w] == 0:
                        ready.add(w)
        return out

    def components(piece):
        members, seen, found = set(piece), set(), []
        for start in piece:
            if start in seen:
                continue
            seen.add(start)
            stack, component = [start], []
            while stack:
                v = stack.pop()
                component.append(v)
                for w in neighbours[v]:
                    if w in members and w not in seen:
                        seen.add(w)
                        stack.append(w)
            found.append(sorted(component))
        return found

    def halves(piece):
        members, depth = set(piece), {}
        for v in piece:
            depth[v] = 1 + max([depth[a] for a in preds[v] if a in members] or [-1])
        middle = (max(depth.values()) + 1) // 2
        return [v for v in piece if depth[v] < middle], [v for v in piece if depth[v] >= middle]

    def arrange(piece):
        if leaf is None or len(piece) <= leaf:
            return greedy(piece)
        parts = components(piece)
        if len(parts) > 1:
            return [v for part in parts for v in arrange(part)]
        first, second = halves(piece)
        if not first or not second:
            return greedy(piece)
        return arrange(first) + arrange(second)

    if pieces is not None:
        issued = [v for piece in pieces for v in greedy(piece)]
        position = {v: k for k, v in enumerate(issued)}
        sinks = sorted((max(position[a] for a in operands[v]), v)
                       for v in nodes if g.op(v) in SINKS)
        for after, v in reversed(sinks):
            issued.insert(after + 1, v)
        return issued
    return arrange(sorted(nodes))



def sinks_in_order(g, issued):
    """The order `issued` with each sink moved to where its operands are
    made and the sink of the tag before it has gone, so that the groups
    leave in the order of their tags (stores in memory order, say)."""
    rest = [v for v in issued if g.op(v) not in SINKS]
    position = {v: k for k, v in enumerate(rest)}
    placed, after = [], -1
    for _, v in sorted((g.payload(v), v) for v in issued if g.op(v) in SINKS):
        after = max([after] + [position[a] for a in g.args(v) if a in position])
        placed.append((after, v))
    for after, v in reversed(placed):
        rest.insert(after + 1, v)
    return rest


def sink_inversions(g, issued):
    """Pairs of sinks that leave against the order of their tags."""
    tags = [g.payload(v) for v in issued if g.op(v) in SINKS]
    return sum(1 for k, a in enumerate(tags) for b in tags[k + 1:] if b < a)


def spill_traffic(g, issued, registers):
    """Spill stores and reloads of the order `issued` (loads right before
    their first use) when `registers` vector registers hold its values and
    a full register file gives up the value needed furthest ahead
    (Belady's choice): the compiler's allocator does about as well on the
    orders here, so the fewer of these, the fewer it spills."""
    steps, emitted = [], set()
    for i in issued:
        operands = sorted(set(a for a in g.args(i) if g.op(a) != "const"))
        for a in operands:
            if g.op(a) == "load" and a not in emitted:
                steps.append(((), a))
                emitted.add(a)
        steps.append((operands, i))
    uses = {}
    for position, (operands, _) in enumerate(steps):
        for a in operands:
            uses.setdefault(a, []).append(position)
    for _, _, node in g.stores:
        uses.setdefault(node, []).append(len(steps))
    cursor = {}

    def next_use(v, position):
        positions = uses.get(v, ())
        k = cursor.get(v, 0)
        while k < len(positions) and positions[k] <= position:
            k += 1
        cursor[v] = k
        return positions[k] if k < len(positions) else None

    held, spilled, traffic = set(), set(), 0
    for position, (operands, result) in enumerate(steps):
        for a in operands:
            if a not in held:
                traffic += 1
                held.add(a)
        excess = len(held) + (0 if g.op(result) in SINKS else 1) - registers
        if excess > 0:
            far = sorted((v for v in held if v not in operands),
                         key=lambda v: (-(next_use(v, position) or len(steps) + 1), v))
            for v in far[:excess]:
                held.discard(v)
                if next_use(v, position) is not None and v not in spilled and g.op(v) != "load":
                    spilled.add(v)
                    traffic += 1
        for a in operands:
            if next_use(a, position) is None:
                held.discard(a)
        if next_use(result, position) is not None and g.op(result) not in SINKS:
            held.add(result)
    return traffic


def in_issue_order(g, issued=None):
    """The same graph rebuilt in an issue order (by default the greedy
    order over the whole body, arranged(g)), each load and constant made
    just before its first use. The back ends write nodes in id order, and
    the compiler allocates registers in the order it is given: the
    construction order (every input loaded first, each stage finished
    across all its sub-transforms before the next begins) keeps most of a
    long body's values alive at once, and a third to two fifths of its
    instructions went to spills and reloads. Only the order changes, so the
    results are the same bits; no output of a transform is complete before
    its last input is read, so every load still precedes the first store."""
    out = Graph(g.width)
    new = {}

    def copy(i):
        op, args, payload = g.nodes[i]
        for a in args:
            if a not in new:
                copy(a)
        new[i] = out._make(op, tuple(new[a] for a in args), payload)

    for i in (arranged(g) if issued is None else issued):
        if i not in new:
            copy(i)
    for i in g.live():
        if i not in new:
            copy(i)
    out.scale_param = new.get(g.scale_param) if g.scale_param is not None else None
    for array, offset, node in g.stores:
        out.store(array, offset, new[node])
    return out


def clearly_fewer_spills(g, margin=0.8):
    """g rebuilt in order(g) where that order spills clearly less than the
    construction order, which keeps a stage's every value alive across the
    next stage (a 64-point column network spent over a third of its
    instructions on spills); otherwise g itself: short networks fit the
    registers either way, and the compiler handles their construction
    order as well."""
    plain = [i for i in g.live() if g.op(i) not in ("load", "const")]
    issued = order(g)
    if spill_traffic(g, issued, REGISTERS) < margin * spill_traffic(g, plain, REGISTERS):
        return in_issue_order(g, issued)
    return g
