"""Explicit fused multiply-add for the builds whose kernels fuse.

The algorithms build products by constants and the sums that accumulate
them as separate nodes, which is what the builds without fusion compute.
fuse() rewrites a copy of such a graph so that each product by a constant
that only additions and subtractions take is fused into each of them (one
mul_add, mul_sub or neg_mul_add node per sum): one rounding in place of
two, and never more operations than the unfused graph. The
unfused graph is left as it is, so the builds that do not fuse keep their
code, and nothing depends on the compiler's choice to contract.

sections() groups the per-build texts of one source: builds whose
functions read the same are emitted once under one condition.
"""
import nxr_builds
from graph import Graph

ALL_BUILDS = nxr_builds.TAGS
FUSING_BUILDS = nxr_builds.with_trait("fused_multiply_add", True)


def _uses(graph):
    """Per node: how many nodes and stores use it, and whether any use is
    other than an addition or a subtraction."""
    uses, other = {}, set()
    for i in graph.live():
        summing = graph.op(i) in ("add", "sub")
        for a in graph.args(i):
            uses[a] = uses.get(a, 0) + 1
            if not summing:
                other.add(a)
    for _, _, node in graph.stores:
        uses[node] = uses.get(node, 0) + 1
        other.add(node)
    return uses, other


def _product(graph, node, uses):
    """(x, constant) when node is a product by a constant that only sums
    take. Each of those sums may fuse it: a product shared by a sum and a
    difference (y = a + p, z = a - p) becomes two fused operations in place
    of a multiply and two additions, and a sum that cannot take it (it
    fuses another term) still finds the product, at no extra cost."""
    counts, other = uses
    if graph.op(node) != "mul" or counts.get(node, 0) == 0 or node in other:
        return None
    a, b = graph.args(node)
    if graph.op(b) == "const":
        return a, b
    if graph.op(a) == "const":
        return b, a
    return None


def fuse(graph):
    """A copy of graph with its products by constants fused into the sums
    that consume them. Of two candidate products in one sum the later one
    (higher id) fuses, so chains of terms accumulate left to right."""
    uses = _uses(graph)
    out = Graph(graph.width)
    mapped = {}
    for i in graph.live():
        op, args, payload = graph.nodes[i]
        new_op, new_args = op, [mapped[a] for a in args]
        if op in ("add", "sub"):
            left, right = args
            candidates = []
            if _product(graph, right, uses) is not None:
                candidates.append((right, 1))
            if _product(graph, left, uses) is not None:
                candidates.append((left, 0))
            if candidates:
                node, position = max(candidates)
                x, c = _product(graph, node, uses)
                other = mapped[args[1 - position]]
                if op == "add":
                    new_op = "mul_add"
                elif position == 1:
                    new_op = "neg_mul_add"   # other - x*c
                else:
                    new_op = "mul_sub"       # x*c - other
                new_args = [mapped[x], mapped[c], other]
        mapped[i] = out._make(new_op, tuple(new_args), payload)
    if graph.scale_param is not None and graph.scale_param in mapped:
        out.scale_param = mapped[graph.scale_param]
    for array, offset, node in graph.stores:
        out.store(array, offset, mapped[node])
    return out


def condition(builds):
    """The preprocessor test of these builds ("1" for all of them)."""
    return nxr_builds.condition(builds) or "1"


def sections(texts):
    """texts: build -> function text. Returns the source lines, one #if
    section per group of builds with the same text, in build order."""
    groups = {}
    for build in ALL_BUILDS:
        groups.setdefault(texts[build], []).append(build)
    lines = []
    for text, builds in groups.items():
        test = nxr_builds.condition(builds)
        lines += ["#if " + test] if test else []
        lines.append(text.rstrip("\n"))
        lines += ["#endif"] if test else []
        lines.append("")
    return lines
