#!/usr/bin/env python3
"""The instruction-set check reads a function line by line only when one of
its build's screens matches the function's text, so a screen that misses a
rule lets offending code through unseen. Every rule of every build, in the
spellings objdump gives, must be found through the screens exactly as the
line-by-line reading finds it, and the lookalikes the rules allow must stay
allowed; the output is fed in small reads so that blocks straddle them."""
import io
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import isa_check  # noqa: E402

# build, bytes column, text column, rule the line breaks (None: allowed)
CASES = [
    ("def", "c5 f8 77", "vzeroupper", "VEX"),
    ("sv3", "67 c4 e2 79 18 00", "vbroadcastss (%eax),%xmm0", "VEX"),
    ("untagged", "62 f1 7c 48 58 c1", "vaddps %zmm1,%zmm0,%zmm0", "EVEX"),
    ("def", "66 0f 38 00 c1", "pshufb %xmm1,%xmm0", "SSSE3"),
    ("def", "66 66 0f 38 00 c1", "data16 pshufb %xmm1,%xmm0", "SSSE3"),
    ("sv", "66 0f 38 17 c1", "ptest  %xmm1,%xmm0", "SSE4"),
    ("sv", "66 0f 3a 0b c1 00", "roundsd $0x0,%xmm1,%xmm0", "SSE4"),
    ("sv", "f3 48 0f b8 c7", "popcnt %rdi,%rax", "SSE4"),
    ("sv3", "62 f2 fd 48 c8 c1", "vexp2pd %zmm1,%zmm0", "AVX-512 ER/PF"),
    ("avx", "c4 e2 f1 a8 c2", "vfmadd213pd %xmm2,%xmm1,%xmm0", "FMA"),
    ("avx", "c4 e2 f1 ae c2", "vfnmsub213pd %xmm2,%xmm1,%xmm0", "FMA"),
    ("avx", "c4 e2 7d 58 c0", "vpbroadcastd %xmm0,%ymm0", "AVX2"),
    ("avx", "c5 fd fe c1", "vpaddd %ymm1,%ymm0,%ymm0", "AVX2"),
    ("avx", "c4 e3 7d 46 c1 01", "vperm2i128 $0x1,%ymm1,%ymm0,%ymm0", "AVX2"),
    ("avx", "c4 e3 7d 38 c1 01", "vinserti128 $0x1,%xmm1,%ymm0,%ymm0", "AVX2"),
    ("avx", "c4 e2 f5 92 04 c8", "vgatherdpd %ymm1,(%rax,%xmm1,8),%ymm0", "AVX2"),
    ("avx", "62 f1 fd 28 58 c1", "vaddpd %ymm1,%ymm0,%ymm0", "EVEX"),
    ("avx2", "62 f1 fd 28 58 c1", "vaddpd %ymm1,%ymm0,%ymm0", "EVEX"),
    ("avx512", "62 f2 fd 48 c8 c1", "vexp2pd %zmm1,%zmm0", "AVX-512 ER/PF"),
    ("avx512_vor", "62 f2 7d 48 c6 0c 08", "vgatherpf0dps (%rax,%zmm1,1){%k1}", "AVX-512 ER/PF"),
    ("def", "66 0f 58 c1", "addpd  %xmm1,%xmm0", None),
    ("def", "c4 00 00 00", "(bad)", None),
    ("sv3", "66 0f 38 00 c1", "pshufb %xmm1,%xmm0", None),
    ("avx", "c4 e3 7d 04 c0 b1", "vpermilps $0xb1,%ymm0,%ymm0", None),
    ("avx", "c4 e2 7d 17 c1", "vptest %ymm1,%ymm0", None),
    ("avx", "c4 e2 7d 2d 02", "vmaskmovpd (%rdx),%ymm0,%ymm0", None),
    ("avx", "e8 00 00 00 00", "call   <nxr_dft_avx_gather_x>", None),
    ("avx2", "c4 e2 f1 a8 c2", "vfmadd213pd %xmm2,%xmm1,%xmm0", None),
    ("avx512", "62 f1 fd 48 58 c1", "vaddpd %zmm1,%zmm0,%zmm0", None),
]


def function(index, build, hexbytes, text):
    """One function of objdump's output without addresses: the line under
    test between two plain ones, so that it is neither first nor last."""
    name = ("plain_case_%d" if build == "untagged" else "nxr_dft_%s_case_%%d" % build) % index
    plain = "\t48 89 e5 %s\tmov    %%rsp,%%rbp" % (" " * 39)
    line = "\t%s %s\t%s" % (hexbytes, " " * (47 - len(hexbytes)), text)
    return name, "<%s>:\n%s\n%s\n%s\n" % (name, plain, line, plain)


class Screens(unittest.TestCase):
    def test_screens_find_what_the_lines_break(self):
        functions = [function(i, *case[:3]) for i, case in enumerate(CASES)]
        output = ("\nlib.so:     file format elf64-x86-64\n\n\nDisassembly of section .text:\n\n"
                  + "\n".join(text for _, text in functions)).encode()
        read_whole = isa_check.Scan()
        read_whole.lines(output.decode().split("\n"))
        screened = isa_check.scan_output(io.BytesIO(output), chunk=97)
        self.assertEqual(screened.bad, read_whole.bad)
        self.assertEqual(screened.functions, read_whole.functions)
        for (name, _), (build, _, text, rule) in zip(functions, CASES):
            with self.subTest(build=build, text=text):
                found = screened.bad.get((name, build), set())
                if rule is None:
                    self.assertEqual(found, set())
                else:
                    self.assertTrue(any(v.startswith(rule + " (") for v in found), found)


if __name__ == "__main__":
    unittest.main()
