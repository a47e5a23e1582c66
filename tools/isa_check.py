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


def checker(build):
    """The rules of one build as a function of (mnemonic, operands, bytes
    column) giving the names of the sets an instruction falls outside;
    only the rules that can fail for the build are evaluated."""
    isa = ISA[build]
    legacy_only = "avx" not in isa
    no_evex = "avx" in isa and "avx512f" not in isa
    no_ssse3 = "ssse3" not in isa
    no_sse41, no_sse42 = "sse4.1" not in isa, "sse4.2" not in isa
    avx_only = "avx" in isa and "avx2" not in isa
    no_fma = avx_only and "fma" not in isa
    need_encoding = legacy_only or no_evex

    def violations(m, operands, hexbytes):
        out = []
        if m[0] == "v" and AVX512_ER_PF.match(m):
            out.append("AVX-512 ER/PF")
        if need_encoding:
            enc = encoding_of_hex(hexbytes)
            if legacy_only and enc != "legacy":
                out.append(enc.upper())
            if no_evex and enc == "evex":
                out.append("EVEX")
        if no_ssse3 and m in SSSE3:
            out.append("SSSE3")
        if (no_sse41 and m in SSE41) or (no_sse42 and m in SSE42):
            out.append("SSE4")
        if avx_only:
            if no_fma and FMA.match(m):
                out.append("FMA")
            if m in AVX2_ONLY or m.startswith("vpbroadcast") or "gather" in m:
                out.append("AVX2")
            elif (m.startswith("vp") and "%ymm" in operands
                  and not m.startswith("vpermil") and m not in ("vptest", "vperm2f128")):
                out.append("AVX2")
        return out

    return violations


LEGACY_PREFIX_HEX = {"%02x" % b for b in LEGACY_PREFIXES}
SKIPPED_PREFIX_WORDS = ("rex", "data16", "cs", "ds", "notrack", "bnd", "lock", "rep", "repz", "repnz")


def encoding_of_hex(hexbytes):
    """The encoding ("vex", "evex" or "legacy") from the byte column as objdump
    prints it ("c5 f8 77 ")."""
    for byte in hexbytes.split():
        if byte in LEGACY_PREFIX_HEX:
            continue
        if byte in ("c4", "c5"):
            return "vex"
        return "evex" if byte == "62" else "legacy"
    return "legacy"


# Screens: per build, patterns of bytes of which one matches somewhere in a
# function's disassembly whenever one of its lines breaks a rule of the
# build. A function no screen matches cannot offend; only the rest is read
# line by line, which keeps the check near objdump's own time (almost all
# code passes, and the line-by-line reading cost more than objdump). Each
# pattern opens with a literal, which the regular-expression engine scans
# for quickly; one alternation of them all is several times slower.

# The text column's mnemonic, maybe after one of the prefix words that the
# line-by-line reading steps over.
MNEMONIC_START = rb"\t *(?:(?:%s)\s+)?" % "|".join(SKIPPED_PREFIX_WORDS).encode()


def byte_screen(first_bytes):
    """Lines whose bytes column, at the start of the line (objdump's form
    without addresses), opens with one of first_bytes after legacy
    prefixes: what encoding_of_hex answers as VEX or EVEX."""
    prefixes = b"|".join(sorted(h.encode() for h in LEGACY_PREFIX_HEX))
    return rb"\n\t *(?:(?:%s) +)*(?:%s)(?=\s)" % (prefixes, b"|".join(first_bytes))


def spelled(names):
    """An alternation of names as a prefix tree: the engine then tries one
    branch per character instead of every name in turn."""
    heads = {}
    for name in names:
        if name:
            heads.setdefault(name[0], set()).add(name[1:])
    branches = [re.escape(head).encode() + spelled(rests) for head, rests in sorted(heads.items())]
    if not branches:
        return b""
    tree = branches[0] if len(branches) == 1 else b"(?:" + b"|".join(branches) + b")"
    return b"(?:" + tree + b")?" if "" in names else tree


def screens(build):
    isa = ISA[build]
    legacy_only = "avx" not in isa
    no_evex = "avx" in isa and "avx512f" not in isa
    avx_only = "avx" in isa and "avx2" not in isa
    patterns = [rb"v(?:exp2p|rcp28|rsqrt28|gatherpf|scatterpf)"]
    if legacy_only:
        patterns.append(byte_screen([b"c4", b"c5", b"62"]))
    elif no_evex:
        patterns.append(byte_screen([b"62"]))
    names = set()
    if "ssse3" not in isa:
        names |= SSSE3
    if "sse4.1" not in isa:
        names |= SSE41
    if "sse4.2" not in isa:
        names |= SSE42
    if names:
        patterns.append(MNEMONIC_START + spelled(names))
    if avx_only:
        patterns += [rb"vfn?m(?:add|sub)", rb"gather",
                     b"v" + spelled({"pbroadcast"} | {n[1:] for n in AVX2_ONLY}),
                     MNEMONIC_START + rb"vp(?!ermil|test\s|erm2f128\s)[^\n]*?%ymm"]
    return [re.compile(p) for p in patterns]


class Scan:
    def __init__(self):
        self.current, self.build = None, "untagged"
        self.bad = {}
        self.functions = {}
        self.checkers = {tag: checker(tag) for tag in ISA}
        self.screens = {tag: screens(tag) for tag in ISA}
        self.violations = self.checkers["untagged"]

    def enter(self, name):
        self.current = name
        self.build = build_of(name)
        self.violations = self.checkers[self.build]
        self.functions[self.build] = self.functions.get(self.build, 0) + 1

    def block(self, block):
        """One stretch of output between blank lines: normally one function,
        its label first."""
        label, _, body = block.partition(b"\n")
        if (label.startswith(b"<") and label.endswith(b">:") and b"\t" not in label
                and b">:\n" not in body and not body.endswith(b">:")):
            self.enter(label[1:-2].decode())
            # Searched with the label, so that the first line too follows
            # a line end.
            if not any(pattern.search(block) for pattern in self.screens[self.build]):
                return
            block = body
        self.lines(block.decode(errors="replace").split("\n"))

    def lines(self, lines):
        for line in lines:
            # Instruction lines are "<tab><bytes><tab><text>"; labels are
            # "<name>:".
            fields = line.split("\t")
            if len(fields) < 3:
                if line.startswith("<") and line.endswith(">:"):
                    self.enter(line[1:-2])
                continue
            if self.current is None:
                continue
            text = fields[2].strip()
            if not text or text.startswith("(bad)"):
                continue
            parts = text.split(None, 1)
            mnemonic = parts[0]
            if mnemonic in SKIPPED_PREFIX_WORDS and len(parts) > 1:
                parts = parts[1].split(None, 1)
                mnemonic = parts[0]
            operands = parts[1] if len(parts) > 1 else ""
            for v in self.violations(mnemonic, operands, fields[1]):
                key = (self.current, self.build)
                self.bad.setdefault(key, set()).add("%s (%s)" % (v, mnemonic))


def scan_output(stream, chunk=1 << 22):
    """Reads objdump's output from a binary stream as it comes, a run of
    whole blocks at a time."""
    scan = Scan()
    pending = b""
    for data in iter(lambda: stream.read(chunk), b""):
        pending += data
        cut = pending.rfind(b"\n\n")
        if cut < 0:
            continue
        for block in pending[:cut].split(b"\n\n"):
            scan.block(block)
        pending = pending[cut + 2:]
    scan.block(pending)
    return scan


def check(path, max_report):
    proc = subprocess.Popen(["objdump", "-d", "-w", "--insn-width=16", "--no-addresses", path],
                            stdout=subprocess.PIPE)
    scan = scan_output(proc.stdout)
    if proc.wait() != 0:
        print("objdump failed on %s" % path)
        return 2
    bad, functions = scan.bad, scan.functions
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
