#!/usr/bin/env python3
"""The preprocessor tests that tools/nxr_builds.py writes for groups of
builds (generated sources guard their per-build sections with them): for
every group of builds, the test must hold in exactly the builds of the
group, evaluated with each build's NXR_BUILD_<TRAIT> and NXR_BUILD_IS_<tag>
macros as CMake defines them from the table."""
import itertools
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import nxr_builds  # noqa: E402


def holds(test, build):
    """Evaluates a test of the && / || / ! / == / >= / defined() forms."""
    def macro(m):
        name = m.group(0)
        if name.startswith("NXR_BUILD_IS_"):
            return "True" if name[len("NXR_BUILD_IS_"):] == build.tag else "False"
        return str(int(getattr(build, name[len("NXR_BUILD_"):].lower())))
    python = re.sub(r"defined\((NXR_BUILD_IS_\w+)\)", r"\1", test)
    python = re.sub(r"NXR_BUILD_\w+", macro, python)
    python = python.replace("&&", " and ").replace("||", " or ").replace("!", " not ")
    python = python.replace(" not =", "!=")
    return bool(eval(python))


def main():
    failures = 0
    for size in range(1, len(nxr_builds.TAGS) + 1):
        for group in itertools.combinations(nxr_builds.TAGS, size):
            test = nxr_builds.condition(group)
            if test is None:
                if set(group) != set(nxr_builds.TAGS):
                    print("no test for %s" % ",".join(group))
                    failures += 1
                continue
            chosen = {b.tag for b in nxr_builds.BUILDS if holds(test, b)}
            if chosen != set(group):
                print("%s: '%s' holds in %s" % (",".join(group), test, ",".join(sorted(chosen))))
                failures += 1
    # Groups that share traits get a test of the traits, not of names.
    for group, expected in ((nxr_builds.with_trait("vector_bits", 512), "NXR_BUILD_VECTOR_BITS == 512"),
                            (nxr_builds.with_trait("fused_multiply_add", True),
                             "NXR_BUILD_FUSED_MULTIPLY_ADD")):
        if nxr_builds.condition(group) != expected:
            print("%s: '%s', expected '%s'" % (",".join(group), nxr_builds.condition(group), expected))
            failures += 1
    try:
        nxr_builds.condition(["avx3"])
        print("an unknown build was accepted")
        failures += 1
    except KeyError:
        pass
    print("%d groups checked, %d failures" % (2 ** len(nxr_builds.TAGS) - 1, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
