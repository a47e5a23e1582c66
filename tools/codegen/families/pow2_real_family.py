"""The one record of the two real power-of-two codelet families (xsradix in
single precision, xdradix in double precision): the forward and backward
real codelets of 2 to 64 points that the 128-bit builds' commit cores bind
into a node's real slots.

Memory contract of a codelet (node_kernel_fn): a forward member reads N
reals and writes the half spectrum where the node's packed format puts it
(CCS and CCE: N + 2 values with zeros at 1 and N + 1; PACK, PERM: N); a
backward member reads the layout of the node's format, or PERM when the
node's PERM-input flag is set, and writes N reals. Then the direction's
node scale, when it is not 1.0, multiplies the written values (and, for a
backward CCS or CCE member in place, the two values after them). The
checker sees the spectrum side in PERM order.
"""
import check
import contract
import nxr_builds
import pow2_scalar

SIZES = (2, 4, 8, 16, 32, 64)
BUILDS = tuple(t for t in nxr_builds.TAGS if t in pow2_scalar.SSE_BUILDS)


def make(name, precision, prefix):
    def kernel_name(precision_, kind, n, direction, scaled, build):
        return "%s_f%d_1d%s" % (prefix, n, "f" if direction == "fwd" else "b")

    def graph(precision_, kind, n, direction, scaled, build):
        if build not in BUILDS:
            return None
        return pow2_scalar.real_graph(n, direction, precision)

    def member(precision_, kind, n, address):
        body = ['#include "dft/backends/pow2_codelets.h"', '#include "common/simd_lanes.h"', "",
                "#if " + nxr_builds.condition(BUILDS)]
        rows = []
        for direction in ("fwd", "inv"):
            fname, lines, (adds, muls) = pow2_scalar.real_member(
                prefix, n, direction, precision,
                lambda g: check.check(g, contract.PERM, n, direction, False, precision))
            body += lines
            rows.append("// row: name=%s size=%d adds=%d muls=%d" % (fname, n, adds, muls))
        body += ["#endif", ""]
        return body, rows

    def gather(precision_, paths, command, header):
        raise AssertionError("%s has no tables" % name)

    return contract.Family(
        name=name,
        precisions=(precision,),
        members={precision: tuple(("r", n) for n in SIZES)},
        layouts={"r": contract.PERM},
        graph=graph,
        kernel_name=kernel_name,
        member=member,
        builds=BUILDS,
        # One unit: the headers cost as much to compile as the members.
        unit=lambda precision_, kind, n: "all",
        gather=gather,
        tables=lambda precision_: (),
        folder="backends",
        scaled=False,
    )
