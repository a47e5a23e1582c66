#!/usr/bin/env python3
"""Instruction-set check of a built library.

Disassembles a shared library or object and attributes every function to a
processor build: names that carry a build tag after their domain prefix
(nxr_dft_avx2_...), the plain interface names of a folder that exists in one
build only (the batch engine's nxrgDFT...Batch... entries, sv3), or the
".nxrb.<tag>" suffix that the per-build
localisation step gives every private symbol belong to that build; all other
code is untagged and must run on the x86-64 baseline. Each instruction is
then held against its build's instruction set. Exit status 1 and one line
per offending function when anything is outside its set.

    isa_check.py <library> [--max-report N]
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import nxr_builds  # noqa: E402

# Longest first, so that avx512_vor is not read as avx512.
TAGS = sorted(nxr_builds.TAGS, key=len, reverse=True)
# Each build's instruction set, from the table of builds; untagged code
# keeps to the baseline.
ISA = dict({b.tag: b.isa for b in nxr_builds.BUILDS}, untagged=nxr_builds.BASELINE)
TAGGED_NAME = re.compile(r"^nxr_[a-z0-9]+_(%s)_" % "|".join(TAGS))
# Plain names a single-build folder exports for outside callers, and the
# build they belong to: the batch engine's plan interface exists in sv3 only.
SINGLE_BUILD_NAMES = [(re.compile(r"^nxrgDFT(Inv|Fwd)Batch"), "sv3")]
SUFFIX = re.compile(r"\.nxrb\.(%s)$" % "|".join(TAGS))

LEGACY_PREFIXES = {0x66, 0xF2, 0xF3, 0x67, 0x2E, 0x3E, 0x26, 0x36, 0x64, 0x65, 0xF0}

SSSE3 = {"pabsb", "pabsw", "pabsd", "palignr", "phaddw", "phaddd", "phaddsw",
         "phsubw", "phsubd", "phsubsw", "pmaddubsw", "pmulhrsw", "pshufb",
         "psignb", "psignw", "psignd"}
SSE41 = {"blendpd", "blendps", "blendvpd", "blendvps", "dppd", "dpps",
         "extractps", "insertps", "movntdqa", "mpsadbw", "packusdw", "pblendvb",
         "pblendw", "pcmpeqq", "pextrb", "pextrd", "pextrq", "phminposuw",
         "pinsrb", "pinsrd", "pinsrq", "pmaxsb", "pmaxsd", "pmaxud", "pmaxuw",
         "pminsb", "pminsd", "pminud", "pminuw", "pmuldq", "pmulld", "ptest",
         "roundpd", "roundps", "roundsd", "roundss"}
SSE42 = {"crc32", "pcmpestri", "pcmpestrm", "pcmpistri", "pcmpistrm", "pcmpgtq",
         "popcnt"}
# AVX2-only forms that an AVX (no AVX2) build must not contain.
AVX2_ONLY = {"vperm2i128", "vpermq", "vpermpd", "vpermd", "vpermps", "vinserti128",
             "vextracti128", "vpblendd", "vbroadcasti128", "vpmaskmovd",
             "vpmaskmovq", "vpsllvd", "vpsllvq", "vpsrlvd", "vpsrlvq", "vpsravd"}
AVX512_ER_PF = re.compile(r"^(vexp2p|vrcp28|vrsqrt28|vgatherpf|vscatterpf)")
FMA = re.compile(r"^vf(n?)m(add|sub|addsub|subadd)")


def build_of(name):
    m = SUFFIX.search(name)
    if m:
        return m.group(1)
    base = name.split("@")[0]
    m = TAGGED_NAME.match(base)
    if m:
        return m.group(1)
    for pattern, build in SINGLE_BUILD_NAMES:
        if pattern.match(base):
            return build
    return "untagged"


def encoding(raw):
    """'vex', 'evex' or 'legacy' from the instruction bytes."""
    i = 0
    while i < len(raw) and raw[i] in LEGACY_PREFIXES:
        i += 1
    if i < len(raw):
        if raw[i] in (0xC4, 0xC5):
            return "vex"
        if raw[i] == 0x62:
            return "evex"
    return "legacy"


def violations(build, mnemonic, operands, enc):
    m = mnemonic
    isa = ISA[build]
    out = []
    if AVX512_ER_PF.match(m):
        out.append("AVX-512 ER/PF")
    if "avx" not in isa and enc != "legacy":
        out.append(enc.upper())
    if "ssse3" not in isa and m in SSSE3:
        out.append("SSSE3")
    if ("sse4.1" not in isa and m in SSE41) or ("sse4.2" not in isa and m in SSE42):
        out.append("SSE4")
    if "avx" in isa and "avx512f" not in isa and enc == "evex":
        out.append("EVEX")
    if "avx" in isa and "avx2" not in isa:
        if "fma" not in isa and FMA.match(m):
            out.append("FMA")
        if m in AVX2_ONLY or m.startswith("vpbroadcast") or "gather" in m:
            out.append("AVX2")
        elif (m.startswith("vp") and "%ymm" in operands
              and not m.startswith("vpermil") and m not in ("vptest", "vperm2f128")):
            out.append("AVX2")
    return out


LINE = re.compile(r"^\s*([0-9a-f]+):\s+((?:[0-9a-f]{2} )+)\s*(.*)$")
LABEL = re.compile(r"^[0-9a-f]+ <(.+)>:$")


def check(path, max_report):
    proc = subprocess.run(["objdump", "-d", "-w", "--insn-width=16", path],
                          capture_output=True, text=True, check=True)
    current, build = None, "untagged"
    bad = {}
    functions = {}
    for line in proc.stdout.splitlines():
        lm = LABEL.match(line)
        if lm:
            current = lm.group(1)
            build = build_of(current)
            functions[build] = functions.get(build, 0) + 1
            continue
        im = LINE.match(line)
        if not im or current is None:
            continue
        raw = bytes(int(b, 16) for b in im.group(2).split())
        text = im.group(3).strip()
        if not text or text.startswith("(bad)"):
            continue
        parts = text.split(None, 1)
        mnemonic = parts[0]
        if mnemonic in ("rex", "data16", "cs", "ds", "notrack", "bnd", "lock", "rep", "repz", "repnz") and len(parts) > 1:
            parts = parts[1].split(None, 1)
            mnemonic = parts[0]
        operands = parts[1] if len(parts) > 1 else ""
        for v in violations(build, mnemonic, operands, encoding(raw)):
            key = (current, build)
            bad.setdefault(key, set()).add("%s (%s)" % (v, mnemonic))
    summary = ", ".join("%s: %d" % (b, n) for b, n in sorted(functions.items()))
    print("functions by build: " + summary)
    if bad:
        for i, ((fn, b), what) in enumerate(sorted(bad.items())):
            if i >= max_report:
                print("... and %d more" % (len(bad) - max_report))
                break
            print("%s [%s]: %s" % (fn, b, ", ".join(sorted(what))))
        return 1
    return 0


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    max_report = 20
    if "--max-report" in argv:
        max_report = int(argv[argv.index("--max-report") + 1])
    return check(argv[1], max_report)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
