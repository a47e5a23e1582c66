"""Family wrapper: the p-point butterflies of the SSE builds' radix-7, 11
and 13 stage kernels of the prime-factor engines (dft/primefactor/).

Like split_stage this family exports nothing: it writes one header per
precision, in namespace NXR_BUILD_NS::sse_prime_<precision>, holding

  - the radix constants as 16-byte tables with internal linkage, named
    after kind, index r and radix p: CC_r_p (cos 2 pi r/p in every lane),
    SS_r_p (-sin in every lane), SS_r_ps (sin, -sin alternating), and the
    sign mask SIGN_IM (+0, -0 alternating);
  - per radix and direction one butterfly over complex values,

        template <class Ops, class C, class Out>
        inline void dft_fwd(const C (&x)[p], Out& out);   // and dft_inv

    which hands output q to out(q, value) as soon as it is made (the
    inputs are all in x by then, so an out that stores may write where x
    was read). C is whatever the loop keeps a group of complex values
    in (one interleaved vector, or a pair of real and imaginary vectors),
    and Ops supplies add, sub, scale(c, CC) (times a cosine table) and
    sine(d, SS_s, SS) (-i sin times d, in the loop's own representation:
    the interleaved loops multiply d with its parts swapped by the
    alternating table, the split loops multiply the parts by the negated
    one). The sums of -i sin terms and R +- T are add and sub again, which
    Ops overloads on that representation.

The arithmetic is fixed, one order for every loop, variant and build, so
that all of them give the same bits: with a_j the twiddled inputs,
s_j = a_j + a_(p-j), d_j = a_j - a_(p-j) (j = 1 ... h);
y_0 = (...((s_1 + s_2) + s_3) ... + s_h) + a_0;
for q = 1 ... h, with n = qj mod p folded to r_j = n (sign +) or p - n
(sign -): R_q = (...(c_(r_1) s_1 + c_(r_2) s_2) ... + c_(r_h) s_h) + a_0,
T_q = -i (sin_(r_1) d_1 +- sin_(r_2) d_2 +- ... in order of j), and
forward y_q = R_q + T_q, y_(p-q) = R_q - T_q; the inverse stores the same
two values in exchanged places. No fused operation. The single-precision
constants are the nearest floats, the double ones the listed doubles
(several an ulp from the nearest), written as literals.

The generator builds each butterfly as a graph of interleaved complex
values (two lanes: re, im), checks it against a naive DFT and writes the
Ops calls from it.

The split loops (real parts in one vector, imaginary parts in another) take
a second form of the same butterfly, one value per part:

    template <class Ops, class In, class Out>
    inline void dft_fwd_parts(radix<p>, In& in, Out& out);   // and dft_inv_parts

in(j) hands over input j (twiddled by the loop) with members re and im;
Ops supplies add, sub and mul(v, table) on single vectors; out(q, part, v)
takes part 0 (real) or 1 (imaginary) of output q. Its operations are those
of the complex form, lane by lane, in the same order (the sine sums held
negated in the real part, as (-re T, im T), so that only the negated sine
tables are needed), so it gives the same bits. What differs is the order in
which they are written: every s_j and d_j first, then all real parts of the
outputs (from the s_j real and the d_j imaginary parts), then all imaginary
parts. A radix-13 butterfly then keeps about 13 vectors live instead of
26, close to what the 16 registers of the SSE builds hold.
"""
import check
import contract
import emit_cpp
from graph import Graph

RADICES = (7, 11, 13)
MEMBERS = {p: tuple(("odd", n) for n in RADICES) for p in ("32f", "64f")}
LAYOUTS = {"odd": contract.INTERLEAVED}
BUILDS = ("def", "sv", "sv3")
LANES = {"32f": 4, "64f": 2}

# cos(2 pi r/p) and sin(2 pi r/p), r = 1 ... (p - 1)/2, as listed.
LITERALS = {
    "64f": {
        7: [("0.6234898018587336", "0.7818314824680298"),
            ("-0.22252093395631434", "0.9749279121818236"),
            ("-0.900968867902419", "0.43388373911755823")],
        11: [("0.8412535328311812", "0.5406408174555976"),
             ("0.41541501300188644", "0.9096319953545183"),
             ("-0.142314838273285", "0.9898214418809328"),
             ("-0.654860733945285", "0.7557495743542583"),
             ("-0.9594929736144974", "0.28173255684142967")],
        13: [("0.8854560256532099", "0.4647231720437685"),
             ("0.5680647467311559", "0.8229838658936564"),
             ("0.120536680255323", "0.992708874098054"),
             ("-0.35460488704253545", "0.9350162426854148"),
             ("-0.7485107481711012", "0.6631226582407952"),
             ("-0.970941817426052", "0.23931566428755768")],
    },
    "32f": {
        7: [("0.62348980", "0.78183150"), ("-0.22252093", "0.97492790"),
            ("-0.90096885", "0.43388373")],
        11: [("0.84125352", "0.54064083"), ("0.41541502", "0.90963197"),
             ("-0.14231484", "0.98982143"), ("-0.65486073", "0.75574958"),
             ("-0.95949298", "0.28173256")],
        13: [("0.88545603", "0.46472317"), ("0.56806475", "0.82298386"),
             ("0.12053668", "0.99270886"), ("-0.35460490", "0.93501621"),
             ("-0.74851078", "0.66312265"), ("-0.97094184", "0.23931566")],
    },
}


def to_float(x):
    import struct
    return struct.unpack("f", struct.pack("f", x))[0]


def literal(precision, text):
    return text + "f" if precision == "32f" else text


def negated(text):
    return text[1:] if text.startswith("-") else "-" + text


def value(precision, text):
    v = float(text)
    return to_float(v) if precision == "32f" else v


def table_constant(g, names, precision, text, name):
    """A constant of the table, the same in every lane of the graph, with
    the name the generated code gives it."""
    node = g.const([value(precision, text)] * g.width, [literal(precision, text)] * g.width)
    names[node] = name
    return node


def factor(p, q, j):
    """(r, sign) of the terms of s_j and d_j in output q."""
    h = (p - 1) // 2
    n = q * j % p
    return (n, 1) if n <= h else (p - n, -1)


def build(precision, p, direction):
    """The graph of one butterfly and the table names of its constants."""
    g = Graph(2)
    h = (p - 1) // 2
    table = LITERALS[precision][p]
    names = {}

    def cosine(r):
        return table_constant(g, names, precision, table[r - 1][0], "CC_%d_%d" % (r, p))

    def sine(r):
        text = table[r - 1][1]
        v = value(precision, text)
        node = g.const([v, -v], [literal(precision, text), literal(precision, negated(text))])
        names[node] = "SS_%d_%ds" % (r, p)
        return node

    a = [g.load("src", 2 * k) for k in range(p)]
    s = [None] + [g.add(a[j], a[p - j]) for j in range(1, h + 1)]
    d = [None] + [g.sub(a[j], a[p - j]) for j in range(1, h + 1)]
    y = [None] * p
    acc = s[1]
    for j in range(2, h + 1):
        acc = g.add(acc, s[j])
    y[0] = g.add(acc, a[0])
    for q in range(1, h + 1):
        rs = [factor(p, q, j) for j in range(1, h + 1)]
        r_sum = g.mul(s[1], cosine(rs[0][0]))
        for j in range(2, h + 1):
            r_sum = g.add(r_sum, g.mul(s[j], cosine(rs[j - 1][0])))
        r_sum = g.add(r_sum, a[0])
        t_sum = g.mul(g.unary("swap", d[1]), sine(rs[0][0]))
        for j in range(2, h + 1):
            r, sign = rs[j - 1]
            term = g.mul(g.unary("swap", d[j]), sine(r))
            t_sum = g.add(t_sum, term) if sign > 0 else g.sub(t_sum, term)
        plus, minus = g.add(r_sum, t_sum), g.sub(r_sum, t_sum)
        y[q], y[p - q] = (plus, minus) if direction == "fwd" else (minus, plus)
    for q in range(p):
        g.store("dst", 2 * q, y[q])
    return g, names


def emit(graph, names, p, direction):
    """The function template over Ops, C and Out: the inputs are x[], and
    each output is handed to out() right after its definition."""
    lines = ["template <class Ops, class C, class Out>",
             "[[gnu::always_inline]] inline void dft_%s(const C (&x)[%d], Out& out) {"
             % (direction, p)]
    stored = {}
    for _, offset, node in graph.stores:
        stored.setdefault(node, []).append(offset // 2)
    expr = {}
    for i in graph.live():
        op, args, payload = graph.nodes[i]
        if op == "load":
            expr[i] = "x[%d]" % (payload[1] // 2)
            continue
        if op in ("const", "swap"):
            continue
        if op == "mul":
            const = [x for x in args if graph.op(x) == "const"]
            other = [x for x in args if graph.op(x) != "const"]
            assert len(const) == 1 and len(other) == 1
            name = names[const[0]]
            if graph.op(other[0]) == "swap":
                rotated = graph.args(other[0])[0]
                call = "Ops::sine(%s, %s, %s)" % (expr[rotated], name, name[:-1])
            else:
                call = "Ops::scale(%s, %s)" % (expr[other[0]], name)
        elif op in ("add", "sub"):
            call = "Ops::%s(%s, %s)" % (op, expr[args[0]], expr[args[1]])
        else:
            raise ValueError(op)
        lines.append("  const auto t%d = %s;" % (i, call))
        expr[i] = "t%d" % i
        # An output goes out as soon as it is made, so that it holds no
        # register through the rest of the butterfly.
        for q in stored.get(i, []):
            lines.append("  out(%d, t%d);" % (q, i))
    lines.append("}")
    lines.append("")
    return lines


def build_parts(precision, p, direction):
    """The butterfly one part at a time: a graph of single lanes whose node
    order is the order the code is written in (see the module's note)."""
    g = Graph(1)
    h = (p - 1) // 2
    table = LITERALS[precision][p]
    names = {}

    def cosine(r):
        return table_constant(g, names, precision, table[r - 1][0], "CC_%d_%d" % (r, p))

    def negated_sine(r):
        return table_constant(g, names, precision, negated(table[r - 1][1]), "SS_%d_%d" % (r, p))

    re, im = 0, 1
    s, d = [None] * (h + 1), [None] * (h + 1)
    for j in range(1, h + 1):
        a = [g.load("src", 2 * j + part) for part in (re, im)]
        b = [g.load("src", 2 * (p - j) + part) for part in (re, im)]
        s[j] = [g.add(a[part], b[part]) for part in (re, im)]
        d[j] = [g.sub(a[part], b[part]) for part in (re, im)]
    a0 = [g.load("src", part) for part in (re, im)]
    for part in (re, im):
        acc = s[1][part]
        for j in range(2, h + 1):
            acc = g.add(acc, s[j][part])
        g.store("dst", part, g.add(acc, a0[part]))
        for q in range(1, h + 1):
            rs = [factor(p, q, j) for j in range(1, h + 1)]
            r_sum = g.mul(s[1][part], cosine(rs[0][0]))
            for j in range(2, h + 1):
                r_sum = g.add(r_sum, g.mul(s[j][part], cosine(rs[j - 1][0])))
            r_sum = g.add(r_sum, a0[part])
            # -i sin d has real part sin d_im and imaginary part -sin d_re:
            # both are sums of the other part of d times -sin, the real one
            # negated.
            other = im if part == re else re
            t_sum = g.mul(d[1][other], negated_sine(rs[0][0]))
            for j in range(2, h + 1):
                r, sign = rs[j - 1]
                term = g.mul(d[j][other], negated_sine(r))
                t_sum = g.add(t_sum, term) if sign > 0 else g.sub(t_sum, term)
            plus, minus = (g.sub(r_sum, t_sum), g.add(r_sum, t_sum)) if part == re \
                else (g.add(r_sum, t_sum), g.sub(r_sum, t_sum))
            first, second = (plus, minus) if direction == "fwd" else (minus, plus)
            g.store("dst", 2 * q + part, first)
            g.store("dst", 2 * (p - q) + part, second)
    return g, names


def emit_parts(graph, names, p, direction):
    lines = ["template <class Ops, class In, class Out>",
             "[[gnu::always_inline]] inline void dft_%s_parts(radix<%d>, In& in, Out& out) {"
             % (direction, p)]
    stored = {}
    for _, offset, node in graph.stores:
        stored.setdefault(node, []).append(offset)
    expr, taken = {}, set()
    for i in graph.live():
        op, args, payload = graph.nodes[i]
        if op == "load":
            j, part = divmod(payload[1], 2)
            if j not in taken:
                taken.add(j)
                lines.append("  const auto x%d = in(%d);" % (j, j))
            expr[i] = "x%d.%s" % (j, ("re", "im")[part])
            continue
        if op == "const":
            continue
        if op == "mul":
            const = [x for x in args if graph.op(x) == "const"]
            other = [x for x in args if graph.op(x) != "const"]
            assert len(const) == 1 and len(other) == 1
            call = "Ops::mul(%s, %s)" % (expr[other[0]], names[const[0]])
        elif op in ("add", "sub"):
            call = "Ops::%s(%s, %s)" % (op, expr[args[0]], expr[args[1]])
        else:
            raise ValueError(op)
        lines.append("  const auto t%d = %s;" % (i, call))
        expr[i] = "t%d" % i
        for offset in stored.get(i, []):
            lines.append("  out(%d, %d, t%d);" % (offset // 2, offset % 2, i))
    lines.append("}")
    lines.append("")
    return lines


def constants(precision, p):
    """The radix's 16-byte tables, in a namespace of internal linkage."""
    ctype = contract.scalar_type(precision)
    lanes = LANES[precision]
    lines = []

    def table(name, texts):
        lines.append("alignas(16) const %s %s[%d] = {%s};"
                     % (ctype, name, lanes, ", ".join(literal(precision, t) for t in texts)))

    for r, (c_text, s_text) in enumerate(LITERALS[precision][p], 1):
        table("CC_%d_%d" % (r, p), [c_text] * lanes)
        table("SS_%d_%d" % (r, p), [negated(s_text)] * lanes)
        table("SS_%d_%ds" % (r, p), [s_text, negated(s_text)] * (lanes // 2))
    lines.append("")
    return lines


def member(precision, kind, p, address):
    del kind, address
    body, rows = [], []
    if p == RADICES[0]:
        ctype = contract.scalar_type(precision)
        body += ["#pragma once", "", "namespace NXR_BUILD_NS {",
                 "namespace sse_prime_%s {" % precision, "namespace {", "",
                 "template <int P>", "struct radix {};", "",
                 "alignas(16) const %s SIGN_IM[%d] = {%s};"
                 % (ctype, LANES[precision],
                    ", ".join([literal(precision, "0.0"), literal(precision, "-0.0")]
                              * (LANES[precision] // 2))), ""]
    body += constants(precision, p)
    for direction in ("fwd", "inv"):
        graph, names = build(precision, p, direction)
        check.check(graph, contract.INTERLEAVED, p, direction, False, precision)
        body += emit(graph, names, p, direction)
        parts, part_names = build_parts(precision, p, direction)
        check.check(parts, contract.INTERLEAVED, p, direction, False, precision)
        body += emit_parts(parts, part_names, p, direction)
        counts = graph.counts()
        rows.append(emit_cpp.row([
            ("name", "sse_prime_%s::dft_%s" % (precision, direction)),
            ("family", "sse_prime_" + precision), ("kind", "odd"), ("size", p),
            ("layout", "interleaved"), ("direction", direction), ("scaled", 0),
            ("builds", ",".join(BUILDS)), ("lanes", "any"), ("adds", counts["add"]),
            ("muls", counts["mul"]), ("fmas", counts["fma"]), ("shuffles", counts["other"])]))
    if p == RADICES[-1]:
        body += ["}  // namespace", "}  // namespace sse_prime_%s" % precision,
                 "}  // namespace NXR_BUILD_NS", ""]
    return body, rows


def graph(precision, kind, p, direction, scaled, build_tag):
    del kind, scaled, build_tag
    return build(precision, p, direction)[0]


FAMILY = contract.HeaderFamily(
    name="sse_prime",
    folder="primefactor",
    precisions=("32f", "64f"),
    members=MEMBERS,
    layouts=LAYOUTS,
    graph=graph,
    kernel_name=lambda precision, kind, p, direction, scaled, build_tag:
        "sse_prime_%s::dft_%s" % (precision, direction),
    member=member,
    builds=BUILDS,
    unit=lambda precision, kind, p: "butterflies",
    gather=lambda precision, paths, command, header: "",
    tables=lambda precision: (),
    scaled=False,
)
