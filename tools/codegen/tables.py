"""Gathers the row lines of generated sources into a family's tables.

For the small power-of-two family: a header of prototypes and a source of
the dispatch tables indexed by order, each entry present in the builds whose
rows say they have the kernel. A table ends at the first order a build
lacks, so its length differs by build.
"""
import re

import contract
import emit_cpp
import nxr_builds

ROW = re.compile(r"^// row: (.*)$")


def read_rows(paths):
    rows = []
    for path in paths:
        with open(path) as f:
            for line in f:
                m = ROW.match(line.rstrip("\n"))
                if m:
                    rows.append(dict(kv.split("=", 1) for kv in m.group(1).split()))
    return rows


def _condition(builds):
    return nxr_builds.condition(builds)


def _signature(row, precision):
    return contract.LAYOUTS[row["layout"]].signature(precision, row["scaled"] == "1", named=False)


def small_fft_tables(precision, paths, command, header):
    rows = read_rows(paths)
    kernels = {}
    for row in rows:
        entry = kernels.setdefault(row["name"], dict(row, builds=set()))
        entry["builds"] |= set(row["builds"].split(","))
    out = emit_cpp.header(command)
    if header:
        guard = "NXR_GENERATED_SMALL_FFT_%s_H" % precision.upper()
        out += ["#ifndef " + guard, "#define " + guard, '#include "common/build_tag.h"', ""]
        out.append('extern "C" {')
        for name in sorted(kernels):
            k = kernels[name]
            cond = _condition(k["builds"])
            decl = "void NXR_DFT(%s)(%s);" % (name, _signature(k, precision))
            out += (["#if " + cond, decl, "#endif"] if cond else [decl])
        out += ["}", "", "#endif"]
        return "\n".join(out) + "\n"
    out += ['#include "dft/primitives/small_fft.h"', "",
            "namespace NXR_BUILD_NS {", "namespace small_fft_%s {" % precision, ""]
    suffix = precision + "c"
    for kind, type_name in (("c", "complex_kernel"), ("cr", "split_kernel"), ("r", "real_kernel")):
        for direction in ("fwd", "inv"):
            for scaled in (False, True):
                prefix = {"c": "c", "cr": "cr", "r": "r"}[kind]
                table = "tbl_%sFFT%s_small%s" % (prefix, direction, "_scale" if scaled else "")
                by_size = {}
                for k in kernels.values():
                    if k["kind"] != kind or k["scaled"] != str(int(scaled)):
                        continue
                    if k["direction"] in (direction, "both"):
                        by_size[int(k["size"])] = k
                out.append("const %s%s %s[] = {" % (type_name, "_scaled" if scaled else "", table))
                order = 0
                while (1 << order) in by_size:
                    k = by_size[1 << order]
                    cond = _condition(k["builds"])
                    line = "    NXR_DFT(%s)," % k["name"]
                    out += (["#if " + cond, line, "#endif"] if cond else [line])
                    order += 1
                out += ["};", ""]
    out += ["}  // namespace small_fft_%s" % precision, "}  // namespace NXR_BUILD_NS"]
    del suffix
    return "\n".join(out) + "\n"


def member_frame(family, precision, n, header, namespace, builds):
    """The lines around one radix's member of a unit that holds several:
    before its network body (the unit's include and build test, and the
    namespace, when it is the unit's first member), between the body and its
    exported entries, and after them (the namespace reopened for the next
    member, or the build test closed after the last)."""
    units = family.units(precision)[family.unit(precision, "c", n)]
    first, last = units[0] == ("c", n), units[-1] == ("c", n)
    opening = "namespace NXR_BUILD_NS::%s {" % namespace
    before = ['#include "%s"' % header, "", "#if " + nxr_builds.condition(builds), "", opening, ""] if first else []
    between = ["", "}  // namespace NXR_BUILD_NS::%s" % namespace, "", 'extern "C" {']
    after = ['}  // extern "C"', ""] + ([opening, ""] if not last else ["#endif", ""])
    return before, between, after


def direction_pair_row(name, n, direction, precision, builds, graph):
    """The row of one member that direction_pair_table reads back, with the
    member's operation counts."""
    counts = graph.counts()
    return emit_cpp.row([("name", name), ("size", n), ("direction", direction),
                         ("precision", precision), ("builds", ",".join(builds)),
                         ("adds", counts["add"]), ("muls", counts["mul"]),
                         ("fmas", counts["fma"]), ("shuffles", counts["other"])])


def direction_pair_table(precision, paths, command, *, family, table, parameters, radices,
                         builds):
    """A header of one precision that declares a family's members and
    defines `table` as a static of the including source: one row
    {size, forward, backward} per radix that has both directions, then the
    zero row. `parameters` lists the members' parameters after the scalar
    type is put in for "S"."""
    rows = [r for r in read_rows(paths) if r["precision"] == precision]
    s = contract.scalar_type(precision)
    guard = "NXR_GENERATED_%s_%s_%s_H" % (family.upper(), table.upper(), precision.upper())
    out = emit_cpp.header(command)
    out += ["#ifndef " + guard, "#define " + guard, "", '#include "dft/codelets/%s.h"' % family, "",
            "#if " + nxr_builds.condition(builds), "", 'extern "C" {']
    arguments = ", ".join(p.replace("S", s) for p in parameters)
    for r in rows:
        out.append("std::int64_t NXR_DFT(%s)(%s);" % (r["name"], arguments))
    out += ['}  // extern "C"', "", "namespace NXR_BUILD_NS {", "",
            "[[maybe_unused]] static const %s_%s %s[] = {" % (table.replace("_db", "_row"), precision,
                                                              table)]
    by_size = {}
    for r in rows:
        by_size.setdefault(int(r["size"]), {})[r["direction"]] = r["name"]
    for n in radices:
        if "fwd" in by_size.get(n, {}) and "bwd" in by_size.get(n, {}):
            out.append("    {%d, NXR_DFT(%s), NXR_DFT(%s)}," % (n, by_size[n]["fwd"], by_size[n]["bwd"]))
    out += ["    {0, nullptr, nullptr},", "};", "", "}  // namespace NXR_BUILD_NS", "", "#endif", "",
            "#endif"]
    return "\n".join(out) + "\n"
