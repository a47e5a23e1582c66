"""Family wrapper: the 96-point batch codelets (dft/codelets/batch96.h),
one unscaled 96-point DFT per complex vector lane over any number of
transforms with any strides and distances, out of place (co) and in place
(ci), forward and backward, in the avx, avx2 and avx512 builds.

The network is the prime-factor split 96 = 3 x 32 without twiddles: a
3-point step gives per residue r the sums S[r] = a + (b + c),
M[r] = a - (b + c)/2 and D[r] = b - c; the 32-point cosine and sine sums of
the column-batch family (colbatch_networks.cosine_sine32) run on each
sequence; output k, with k1 = k mod 3 and q = k mod 32, is then
R + sigma i T from

    k1 = 0:  R = CS[q],              T = SS[q]
    k1 = 1:  R = CM[q] - s SD[q],    T = SM[q] + s CD[q]
    k1 = 2:  R = CM[q] + s SD[q],    T = SM[q] - s CD[q]

(s = sqrt(3)/2; each product by s is fused into its sum, except at q = 0
and 16, where SD and SM vanish and T is a plain product). Outputs k and
96 - k share R and T. Every operation but the last pair step has real
coefficients.

One body per precision, written in forward order; the backward members
store output k at (96 - k) mod 96, which gives the backward transform bit
for bit (the pair step only swaps k and 96 - k). The builds without fused
multiply-add take the rotations as cosine and sine products. Each body is
run through the reference interpreter against a naive DFT in both
directions before it is written. The constants are the literals the
family lists, the single ones those literals as floats.
"""
import math
import random
import struct

import check
import colbatch_networks as nets
import contract
import emit_cpp
import lane_order
import nxr_builds
from batch import CALLS, body
from evaluate import run
from graph import Graph

BUILDS = ("avx", "avx2", "avx512")
assert all(tag in nxr_builds.TAGS for tag in BUILDS)
N = 96
SUFFIX = {"64f": "d", "32f": "s"}
H = "0.5"
S3 = "0.8660254037844386"

# The listed constants, double literal and single literal; a network
# constant of the same double value is written as the listed text.
LISTED = (
    ("0.98078528040323043", "0.980785251"),   # cos(pi/16)
    ("0.19891236737965801", "0.198912367"),   # tan(pi/16)
    ("0.83146961230254524", "0.831469595"),   # cos(3 pi/16)
    ("0.66817863791929888", "0.668178618"),   # tan(3 pi/16)
    ("0.92387953251128674", "0.923879504"),   # cos(pi/8)
    ("0.41421356237309503", "0.414213568"),   # tan(pi/8)
    ("0.70710678118654757", "0.707106769"),   # cos(pi/4)
    ("0.8660254037844386", "0.866025388"),    # sin(pi/3)
    ("0.5", "0.5"),
    # The sines of the cosine and sine form of the builds without fused
    # multiply-add.
    ("0.19509032201612828", None),            # sin(pi/16)
    ("0.55557023301960218", None),            # sin(3 pi/16)
    ("0.38268343236508978", None),            # sin(pi/8)
)


def _float32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


class Net96(nets.Net):
    def k(self, text):
        for double, single in LISTED:
            if float(double) == float(text):
                break
        else:
            raise AssertionError("batch96: constant %s is not listed" % text)
        if self.precision == "64f":
            return self.g.const((float(double),), (double,))
        value, written = nets.single_constant(double)
        if single is not None:
            if _float32(float(single)) != value:
                raise AssertionError("batch96: single literal %s is not the float of %s" % (single, double))
            written = single + "f"
        return self.g.const((value,), (written,))


def network(n, x):
    """The 96 forward outputs of the inputs x."""
    S, M, D = [], [], []
    for r in range(32):
        a, b, c = x[(3 * r) % N], x[(3 * r + 32) % N], x[(3 * r + 64) % N]
        bc = n.add(b, c)
        S.append(n.add(a, bc))
        M.append(n.fnma(bc, H, a))
        D.append(n.sub(b, c))
    CS, SS = nets.cosine_sine32(n, S)
    CM, SM = nets.cosine_sine32(n, M)
    CD, SD = nets.cosine_sine32(n, D)
    X = [None] * N
    X[0], X[48] = CS[0], CS[16]
    for k in range(1, 48):
        k1, q = k % 3, k % 32
        # f: the sign the sine parts take at q above 16 (q' = 32 - q).
        f, qq = (1, q) if q <= 16 else (-1, 32 - q)
        if k1 == 0:
            R, T = CS[qq], SS[qq]
        elif qq in (0, 16):
            # SD and SM vanish: R = CM, T = +-s CD.
            e = 1 if k1 == 1 else -1
            R, T = CM[qq], n.mul(S3, CD[qq])
            f *= e
        else:
            ef = (1 if k1 == 1 else -1) * f
            if ef > 0:
                R, T = n.fnma(SD[qq], S3, CM[qq]), n.fma(CD[qq], S3, SM[qq])
            else:
                R, T = n.fma(SD[qq], S3, CM[qq]), n.fnma(CD[qq], S3, SM[qq])
        # Forward: X[k] = R - i f T, X[96 - k] = R + i f T.
        if f > 0:
            X[k], X[N - k] = n.mi(R, T), n.pi(R, T)
        else:
            X[k], X[N - k] = n.pi(R, T), n.mi(R, T)
    return X


def graph(precision, fused, direction="fwd"):
    g = Graph(2)
    xs = [g.load("src", 2 * j) for j in range(N)]
    for k, y in enumerate(network(Net96(g, fused, precision), xs)):
        g.store("dst", 2 * (k if direction == "fwd" else (N - k) % N), y)
    return g


def verify(precision):
    for fused in (True, False):
        for direction in ("fwd", "bwd"):
            g = graph(precision, fused, direction)
            rng = random.Random(9600 + fused)
            xs = [complex(rng.uniform(-1, 1), rng.uniform(-1, 1)) for _ in range(N)]
            want = contract.naive(xs, -1 if direction == "fwd" else 1)
            memory = {"src": [v for x in xs for v in (x.real, x.imag)], "dst": [0.0] * (2 * N)}
            run(g, memory, {})
            got = [complex(memory["dst"][2 * k], memory["dst"][2 * k + 1]) for k in range(N)]
            error = check.relative_error(got, want)
            if not error <= check.TOLERANCE[precision] * math.log2(N):
                raise AssertionError("batch96 %s %s fused=%s: relative error %.3g"
                                     % (precision, direction, fused, error))


def member_name(form, direction, precision):
    return "%sDFTBatch_Compact_%s_v_96_%s" % (form, "Fwd" if direction == "fwd" else "Bwd", SUFFIX[precision])


def member(precision, kind, n, address):
    del kind, n, address
    verify(precision)
    t = contract.scalar_type(precision)
    net = "net96_" + SUFFIX[precision]
    fused, unfused = graph(precision, True), graph(precision, False)
    out = ['#include "dft/codelets/batch96.h"', "",
           "#if " + nxr_builds.condition(BUILDS), "",
           "namespace NXR_BUILD_NS::batch96 {", "",
           "#if NXR_BUILD_FUSED_MULTIPLY_ADD && NXR_BUILD_VECTOR_BITS == 256"]
    # The 256-bit build that fuses takes the order with fewer spills; the
    # 512-bit build keeps the graph order it was measured with.
    outputs = sorted((offset // 2, node) for _, offset, node in fused.stores)
    out += lane_order.body(fused, net, CALLS, [[node] for _, node in outputs],
                           lambda k, nodes: "  io.store(%d, t%d);" % (outputs[k][0], nodes[0]))
    out += ["#elif NXR_BUILD_FUSED_MULTIPLY_ADD"]
    out += body(fused, net, "c")
    out += ["#else"] + body(unfused, net, "c") + ["#endif", ""]
    group = "group96_" + SUFFIX[precision]
    # The body works on a copy of the group's addresses: the vector stores
    # may alias anything, so fields read through the caller's reference
    # would be read again after every store.
    out += ["// One lane group; the members' loops call it, so that the body is compiled once.",
            "[[gnu::noinline]] static void %s(const Lanes<%s>& group) {" % (group, t),
            "  const Lanes<%s> io = group;" % t,
            "  %s(io);" % net,
            "}", ""]
    if precision == "32f":
        out += ["#if NXR_BUILD_VECTOR_BITS == 256",
                "// One lane group in the stack copy of the blocked moves.",
                "[[gnu::noinline]] static void staged96_s(const Staged& group) {",
                "  const Staged io = group;",
                "  %s(io);" % net,
                "}",
                "#endif", ""]
    out += ["}  // namespace NXR_BUILD_NS::batch96", "", 'extern "C" {']
    rows = []
    for direction in ("fwd", "bwd"):
        backward = "true" if direction == "bwd" else "false"
        co, ci = member_name("co", direction, precision), member_name("ci", direction, precision)
        # The single members of the 256-bit builds take the whole groups of
        # unit-stride calls in blocks, the rest as before.
        def staged(source, target, strides, distances, advance):
            if precision != "32f":
                return []
            return (["#if NXR_BUILD_VECTOR_BITS == 256",
                     "  const std::int64_t done = NXR_BUILD_NS::batch96::run_staged(%s, %s, %s, count, %s, %s,"
                     % (source, target, strides, distances, backward),
                     "      NXR_BUILD_NS::batch96::staged96_s);"]
                    + ["  %s += done * %s;" % pair for pair in advance] + ["  count -= done;", "#endif"])
        out += ["NXR_EXPORT void NXR_DFT(%s)(const %s* in, %s* out, std::int64_t in_stride," % (co, t, t),
                "    std::int64_t out_stride, std::int64_t count, std::int64_t in_distance,"
                " std::int64_t out_distance) {"]
        out += staged("in", "out", "in_stride, out_stride", "in_distance, out_distance",
                      (("in", "in_distance"), ("out", "out_distance")))
        out += ["  NXR_BUILD_NS::batch96::run(in, out, in_stride, out_stride, count, in_distance, out_distance,"
                " %s," % backward,
                "                             NXR_BUILD_NS::batch96::%s);" % group,
                "}",
                "NXR_EXPORT void NXR_DFT(%s)(%s* data, std::int64_t stride, std::int64_t count,"
                " std::int64_t distance) {" % (ci, t)]
        out += staged("data", "data", "stride, stride", "distance, distance", (("data", "distance"),))
        out += ["  NXR_BUILD_NS::batch96::run<%s>(data, data, stride, stride, count, distance, distance, %s,"
                % (t, backward),
                "                             NXR_BUILD_NS::batch96::%s);" % group,
                "}"]
        for form, name in (("co", co), ("ci", ci)):
            counts = fused.counts()
            plain = unfused.counts()
            rows.append(emit_cpp.row([("name", name), ("form", form), ("size", N), ("direction", direction),
                                      ("precision", precision), ("builds", ",".join(BUILDS)),
                                      ("adds", counts["add"]), ("muls", counts["mul"]),
                                      ("fmas", counts["fma"]), ("shuffles", counts["other"]),
                                      ("unfused_adds", plain["add"]), ("unfused_muls", plain["mul"]),
                                      ("unfused_fmas", plain["fma"])]))
    out += ['}  // extern "C"', "", "#endif", ""]
    return out, rows


def gather(precision, paths, command, header):
    """The members' declarations of one precision, for the backends."""
    del header
    from tables import read_rows
    rows = [r for r in read_rows(paths) if r["precision"] == precision]
    t = contract.scalar_type(precision)
    guard = "NXR_GENERATED_BATCH96_%s_H" % precision.upper()
    out = emit_cpp.header(command)
    out += ["#ifndef " + guard, "#define " + guard, "", '#include "dft/codelets/batch96.h"', "",
            "#if " + nxr_builds.condition(BUILDS), "", 'extern "C" {']
    for r in rows:
        if r["form"] == "co":
            out.append("void NXR_DFT(%s)(const %s* in, %s* out, std::int64_t in_stride, std::int64_t out_stride,"
                       " std::int64_t count, std::int64_t in_distance, std::int64_t out_distance);"
                       % (r["name"], t, t))
        else:
            out.append("void NXR_DFT(%s)(%s* data, std::int64_t stride, std::int64_t count,"
                       " std::int64_t distance);" % (r["name"], t))
    out += ['}  // extern "C"', "", "#endif", "", "#endif"]
    return "\n".join(out) + "\n"


FAMILY = contract.Family(
    name="batch96",
    precisions=("64f", "32f"),
    members={"64f": (("c", N),), "32f": (("c", N),)},
    layouts={"c": contract.INTERLEAVED},
    graph=lambda precision, kind, n, direction, scaled, build_tag:
        graph(precision, nxr_builds.by_tag(build_tag).fused_multiply_add,
              "fwd" if direction == "fwd" else "bwd") if build_tag in BUILDS else None,
    kernel_name=lambda precision, kind, n, direction, scaled, build_tag:
        member_name("co", "fwd" if direction == "fwd" else "bwd", precision),
    member=member,
    builds=BUILDS,
    unit=lambda precision, kind, n: "r96",
    gather=gather,
    tables=lambda precision: ("batch96_members_%s.h" % precision,),
    folder="codelets",
    scaled=False,
)
