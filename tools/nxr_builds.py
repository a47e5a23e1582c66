"""The processor builds as the tools see them, read from common/builds.table.

The table is the one place builds and their traits are written; CMake reads
it too. This module reads it wherever the tools run, inside a CMake build or
not:

    import nxr_builds
    nxr_builds.TAGS                     # ("def", "sv", ...), table order
    nxr_builds.BUILDS[i].vector_bits    # every column, yes/no as bool
    nxr_builds.BUILDS[i].isa            # the build's whole instruction set
    nxr_builds.by_tag("avx2")
    nxr_builds.condition(["avx2", "avx512"])   # preprocessor test
"""
import collections
import itertools
import os

TABLE = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                     "common", "builds.table")


def _value(text):
    if text == "yes":
        return True
    if text == "no":
        return False
    try:
        return int(text)
    except ValueError:
        return text


def _read(path):
    columns, rows = None, []
    with open(path) as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            fields = line.split()
            if columns is None:
                columns = fields
                continue
            if len(fields) != len(columns):
                raise ValueError("%s: row %r has %d values for %d columns"
                                 % (path, line, len(fields), len(columns)))
            rows.append(fields)
    Build = collections.namedtuple("Build", columns + ["isa"])
    builds, isa = [], ()
    for fields in rows:
        values = dict(zip(columns, fields))
        isa = isa + tuple(values["extensions"].split(","))
        values = {c: (v if c in ("tag", "extensions") else _value(v)) for c, v in values.items()}
        builds.append(Build(isa=frozenset(isa), **values))
    traits = tuple(c for c in columns if c not in ("tag", "code", "extensions"))
    return tuple(builds), traits


BUILDS, TRAITS = _read(TABLE)
TAGS = tuple(b.tag for b in BUILDS)
# The baseline every untagged function keeps to: the first row's set.
BASELINE = BUILDS[0].isa


def by_tag(tag):
    for build in BUILDS:
        if build.tag == tag:
            return build
    raise KeyError("no processor build %r" % tag)


def with_trait(name, value):
    """Tags of the builds whose trait has that value, in table order."""
    return tuple(b.tag for b in BUILDS if getattr(b, name) == value)


def _test(name, value):
    macro = "NXR_BUILD_" + name.upper()
    if isinstance(value, bool):
        return macro if value else "!" + macro
    return "%s == %d" % (macro, value)


def condition(tags):
    """A preprocessor test true in exactly the builds named: a test of one
    trait, or of two, or a least value of one, when the builds are all
    that share them, else a test of the names. None when the builds are
    all of them."""
    wanted = set(tags)
    unknown = wanted - set(TAGS)
    if unknown:
        raise KeyError("no processor build %s" % ", ".join(sorted(unknown)))
    if wanted == set(TAGS):
        return None
    def chosen(test):
        return {b.tag for b in BUILDS if test(b)} == wanted

    # One trait first, in table order: one value, or (for a width) a least
    # value; then two traits together.
    for name in TRAITS:
        values = sorted({getattr(b, name) for b in BUILDS})
        for value in values:
            if chosen(lambda b: getattr(b, name) == value):
                return _test(name, value)
        if not isinstance(values[0], bool):
            for least in values:
                if chosen(lambda b: getattr(b, name) >= least):
                    return "NXR_BUILD_%s >= %d" % (name.upper(), least)
    for names in itertools.combinations(TRAITS, 2):
        for values in sorted({tuple(getattr(b, n) for n in names) for b in BUILDS}):
            if chosen(lambda b: tuple(getattr(b, n) for n in names) == values):
                return " && ".join(_test(n, v) for n, v in zip(names, values))
    return " || ".join("defined(NXR_BUILD_IS_%s)" % t for t in TAGS if t in wanted)


if __name__ == "__main__":
    # For shell scripts: the tags, one per line, in table order.
    print("\n".join(TAGS))
