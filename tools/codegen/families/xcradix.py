"""Single-precision complex codelets of 2 and 4 points for the 128-bit
builds' commit cores: scalar, interleaved (src, dst) of N complex values.
When the direction's node scale is not 1.0 every input value is multiplied
by it first, so the outputs are sums of scaled inputs; then the butterflies,
each output value one addition or subtraction of two partial sums."""
import check
import contract
import nxr_builds
import pow2_scalar
from graph import Graph

SIZES = (2, 4)
BUILDS = tuple(t for t in nxr_builds.TAGS if t in pow2_scalar.SSE_BUILDS)


def build(n, direction):
    g = Graph(1)
    r = [g.load("src", 2 * k) for k in range(n)]
    i = [g.load("src", 2 * k + 1) for k in range(n)]
    if n == 2:
        y = [(g.add(r[0], r[1]), g.add(i[0], i[1])), (g.sub(r[0], r[1]), g.sub(i[0], i[1]))]
    else:
        a0 = (g.add(r[0], r[2]), g.add(i[0], i[2]))
        a1 = (g.sub(r[0], r[2]), g.sub(i[0], i[2]))
        b0 = (g.add(r[1], r[3]), g.add(i[1], i[3]))
        b1 = (g.sub(r[1], r[3]), g.sub(i[1], i[3]))
        minus_i = (g.add(a1[0], b1[1]), g.sub(a1[1], b1[0]))   # a1 - i b1
        plus_i = (g.sub(a1[0], b1[1]), g.add(a1[1], b1[0]))    # a1 + i b1
        first, third = (minus_i, plus_i) if direction == "fwd" else (plus_i, minus_i)
        y = [(g.add(a0[0], b0[0]), g.add(a0[1], b0[1])), first,
             (g.sub(a0[0], b0[0]), g.sub(a0[1], b0[1])), third]
    for k, (re, im) in enumerate(y):
        g.store("dst", 2 * k, re)
        g.store("dst", 2 * k + 1, im)
    return g


def kernel_name(precision, kind, n, direction, scaled, build_tag):
    return "xc_f%d_1d%s" % (n, "f" if direction == "fwd" else "b")


def graph(precision, kind, n, direction, scaled, build_tag):
    return build(n, direction) if build_tag in BUILDS else None


def member(precision, kind, n, address):
    body = ['#include "dft/backends/pow2_codelets.h"', "", "#if " + nxr_builds.condition(BUILDS)]
    rows = []
    for direction in ("fwd", "inv"):
        g = build(n, direction)
        check.check(g, contract.INTERLEAVED, n, direction, False, precision)
        name = kernel_name(precision, kind, n, direction, False, None)
        scale = "node_forward_scale_f" if direction == "fwd" else "node_backward_scale_f"
        body.append('extern "C" NXR_EXPORT int NXR_DFT(%s)(void* input, void* output, '
                    'dfti_descriptor* node, void*) {' % name)
        body.append("  const float* src = static_cast<const float*>(input);")
        body.append("  float* dst = static_cast<float*>(output);")
        body += ["  float v%d = src[%d];" % (p, p) for p in range(2 * n)]
        body.append("  const float scale = node->%s;" % scale)
        body.append("  if (scale != 1.0f) {")
        body += ["    v%d = v%d * scale;" % (p, p) for p in range(2 * n)]
        body.append("  }")
        names, lines = pow2_scalar.statements(g, "float", lambda array, offset: "v%d" % offset)
        body += lines
        body += ["  dst[%d] = %s;" % (offset, names[node]) for array, offset, node in g.stores]
        body += ["  return 0;", "}"]
        adds, muls = pow2_scalar.counts(g)
        rows.append("// row: name=%s size=%d adds=%d muls=%d" % (name, n, adds, muls))
    body += ["#endif", ""]
    return body, rows


def gather(precision, paths, command, header):
    raise AssertionError("xcradix has no tables")


FAMILY = contract.Family(
    name="xcradix",
    precisions=("32f",),
    members={"32f": tuple(("c", n) for n in SIZES)},
    layouts={"c": contract.INTERLEAVED},
    graph=graph,
    kernel_name=kernel_name,
    member=member,
    builds=BUILDS,
    unit=lambda precision, kind, n: "all",
    gather=gather,
    tables=lambda precision: (),
    folder="backends",
    scaled=False,
)
