"""Tests of the codelet generator's command line and family contracts.

Run by CTest: python3 generator_test.py <source dir>. The library tests
check the generated kernels themselves; these check what the build relies
on before any kernel is compiled.
"""
import copy
import os
import subprocess
import sys
import tempfile
import unittest

SOURCE_DIR = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else
                             os.path.join(os.path.dirname(__file__), "..", ".."))
GENERATOR = os.path.join(SOURCE_DIR, "tools", "gen_codelets.py")
sys.path.insert(0, os.path.join(SOURCE_DIR, "tools"))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tools", "codegen"))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tools", "codegen", "families"))

import check  # noqa: E402
from registry import all_families  # noqa: E402


def generate(*args, cache=None):
    """The generator's run; with its output cache in the folder `cache`,
    else with none (whatever the caller's environment says)."""
    env = dict(os.environ)
    env.pop("NXR_GENERATOR_CACHE", None)
    if cache:
        env["NXR_GENERATOR_CACHE"] = cache
    return subprocess.run([sys.executable, GENERATOR] + list(args), cwd=SOURCE_DIR,
                          capture_output=True, text=True, env=env)


def read(path):
    with open(path) as f:
        return f.read()


class CommandLine(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def test_documented_gather_of_members_and_units(self):
        # The forms in the generator's usage text, chained as a developer
        # would: one member alone, a unit, then the tables over both.
        member = generate("small_fft", "--precision", "32f", "--kind", "c", "--size", "4",
                          "--out", self.path("member.cpp"))
        self.assertEqual(member.returncode, 0, member.stderr)
        unit = generate("unit", "--family", "small_fft", "--precision", "32f", "--unit", "r",
                        "--out", self.path("unit.cpp"))
        self.assertEqual(unit.returncode, 0, unit.stderr)
        for out in ("tables.h", "tables.cpp"):
            gathered = generate("gather", "--family", "small_fft", "--precision", "32f",
                                "--out", self.path(out), self.path("member.cpp"),
                                self.path("unit.cpp"))
            self.assertEqual(gathered.returncode, 0, gathered.stderr)
        with open(self.path("tables.h")) as f:
            header = f.read()
        with open(self.path("tables.cpp")) as f:
            tables = f.read()
        self.assertTrue(header.startswith(
            "// generated, do not edit\n// command: python3 tools/gen_codelets.py gather"
            " --family small_fft --precision 32f\n"), header[:200])
        self.assertIn("void NXR_DFT(kvqs_cFFTinv_4_scale_32fc)(const float*, float*, float);",
                      header)
        self.assertIn("void NXR_DFT(kvqs_rFFTfwd_32_32f)(const float*, float*);", header)
        # Orders 0 and 1 are absent, so the complex table is empty; the real
        # one runs to 32 points.
        self.assertIn("const complex_kernel tbl_cFFTfwd_small[] = {\n};", tables)
        self.assertIn("    NXR_DFT(kvqs_rFFTfwd_32_32f),\n};", tables)

    def test_unit_holds_its_members_and_ends_with_rows(self):
        result = generate("unit", "--family", "small_fft", "--precision", "64f", "--unit", "r",
                          "--out", self.path("r.cpp"))
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(self.path("r.cpp")) as f:
            lines = f.read().splitlines()
        self.assertEqual(lines[0], "// generated, do not edit")
        self.assertEqual(lines[1], "// command: python3 tools/gen_codelets.py unit --family "
                         "small_fft --precision 64f --unit r")
        rows = [line for line in lines if line.startswith("// row: ")]
        self.assertEqual(rows, lines[-len(rows):])
        sizes = sorted({int(r.split(" size=")[1].split()[0]) for r in rows})
        self.assertEqual(sizes, [1, 2, 4, 8, 16, 32])

    def test_list_names_every_unit_and_table(self):
        result = generate("list", "--family", "small_real_dft")
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stdout.splitlines()
        self.assertEqual(lines[0], "family small_real_dft")
        self.assertTrue(lines[1].startswith("builds "))
        self.assertIn("unit 64f r small_real_dft_64f_r.cpp r:3 r:5 r:6 r:7 r:9 r:10 r:11 r:12"
                      " r:13 r:14 r:15", lines)
        self.assertIn("tables 32f small_real_dft_32f.h small_real_dft_tables_32f.cpp", lines)

    def test_errors(self):
        cases = [
            ("unknown family", ["gather", "--family", "small_fftx", "--precision", "32f",
                                "--out", self.path("x.h"), GENERATOR], "unknown family small_fftx"),
            ("unknown command", ["small_fftx", "--precision", "32f", "--kind", "c", "--size",
                                 "4", "--out", self.path("x.cpp")], "unknown family small_fftx"),
            ("undeclared member", ["small_fft", "--precision", "64f", "--kind", "c", "--size",
                                   "128", "--out", self.path("x.cpp")],
             "no member --kind c --size 128"),
            ("unknown unit", ["unit", "--family", "small_dft", "--precision", "32f", "--unit",
                              "r", "--out", self.path("x.cpp")], "no unit r"),
            ("gather without rows", ["gather", "--family", "small_fft", "--precision", "32f",
                                     "--out", self.path("x.h")], "needs the generated sources"),
            ("missing output", ["unit", "--family", "small_fft", "--precision", "32f",
                                "--unit", "c"], "needs --precision and --out"),
        ]
        for name, args, message in cases:
            with self.subTest(name):
                result = generate(*args)
                self.assertEqual(result.returncode, 2, result.stdout)
                self.assertIn(message, result.stderr)
        self.assertEqual(os.listdir(self.dir.name), [])


class OutputCache(unittest.TestCase):
    # A second build tree (CI's checking stage) takes the normal build's
    # outputs from the cache: they must be the bytes the generator writes,
    # and a table gathered from rows that changed must be gathered anew,
    # not served from the first tree's rows.
    def test_second_tree_gets_same_bytes_and_changed_rows_are_gathered_again(self):
        with tempfile.TemporaryDirectory() as d:
            cache = os.path.join(d, "cache")
            trees = [os.path.join(d, name) for name in ("plain", "first", "second")]
            for tree in trees:
                os.mkdir(tree)
            unit = ["unit", "--family", "small_fft", "--precision", "32f", "--unit", "r"]
            for tree, kept in zip(trees, (None, cache, cache)):
                result = generate(*unit, "--out", os.path.join(tree, "r.cpp"), cache=kept)
                self.assertEqual(result.returncode, 0, result.stderr)
            plain = read(os.path.join(trees[0], "r.cpp"))
            for tree in trees[1:]:
                self.assertEqual(read(os.path.join(tree, "r.cpp")), plain)

            # The second tree's rows lose their last member.
            rows = os.path.join(trees[2], "r.cpp")
            with open(rows, "w") as f:
                f.write(plain[:plain.rstrip("\n").rfind("\n// row: ") + 1])
            for tree, kept in zip(trees, (None, cache, cache)):
                source = rows if tree != trees[1] else os.path.join(tree, "r.cpp")
                result = generate("gather", "--family", "small_fft", "--precision", "32f",
                                  "--out", os.path.join(tree, "tables.cpp"), source, cache=kept)
                self.assertEqual(result.returncode, 0, result.stderr)
            tables = [read(os.path.join(tree, "tables.cpp")) for tree in trees]
            self.assertNotEqual(tables[1], tables[0])
            self.assertEqual(tables[2], tables[0])


class Contracts(unittest.TestCase):
    def test_units_partition_members_and_files_are_distinct(self):
        # Two families writing one file would race in the build; a member
        # in no unit would silently leave its table rows out.
        files = {}
        for family in all_families().values():
            for precision in family.precisions:
                grouped = family.units(precision)
                placed = [m for members in grouped.values() for m in members]
                self.assertCountEqual(placed, family.members[precision], family.name)
                names = [family.unit_file(precision, u) for u in grouped]
                names += list(family.tables(precision))
                for name in names:
                    self.assertNotIn(name, files, "%s and %s" % (files.get(name), family.name))
                    files[name] = family.name
                for kind, size in family.members[precision]:
                    self.assertIn(kind, family.layouts)

    def test_checker_lays_out_data_by_contract(self):
        # For every family and layout, the graph of one member in the
        # narrowest and widest builds that carry it passes the check, and
        # the same graph with two outputs exchanged fails it: the checker
        # reads the outputs where the contract puts them.
        for family in all_families().values():
            for precision in family.precisions:
                firsts = {}
                for kind, size in family.members[precision]:
                    if size >= 4 and kind not in firsts:
                        firsts[kind] = size
                for kind, size in firsts.items():
                    layout = family.layouts[kind]
                    # Kinds without a scaled form are checked unscaled.
                    for scaled in dict.fromkeys((family.scaled, False)):
                        carrying = [b for b in family.builds
                                    if family.graph(precision, kind, size, "inv", scaled, b) is not None]
                        if carrying:
                            break
                    self.assertTrue(carrying, "%s %s %s:%d in no build" % (family.name, precision, kind, size))
                    for build in (carrying[0], carrying[-1]):
                        with self.subTest(family=family.name, precision=precision, kind=kind,
                                          size=size, build=build):
                            graph = family.graph(precision, kind, size, "inv", scaled, build)
                            check.check(graph, layout, size, "inv", scaled, precision)
                            broken = copy.deepcopy(graph)
                            stores = broken.stores
                            last = len(stores) - 1
                            stores[0], stores[last] = ((stores[0][0], stores[0][1], stores[last][2]),
                                                       (stores[last][0], stores[last][1],
                                                        stores[0][2]))
                            with self.assertRaises(AssertionError):
                                check.check(broken, layout, size, "inv", scaled, precision)


class WorkingPrecision(unittest.TestCase):
    def test_unit_text_does_not_depend_on_other_families(self):
        # The build writes each unit in a process that imports its family
        # alone, a test imports them all: both must give the same text. When
        # families set their own working precision, the one imported last
        # won, and constants that are exactly zero came out as the residue
        # of the lower precision (subnormal floats in the single-precision
        # batch kernels).
        import re
        import struct
        import gen_codelets
        # The 5- and 7-point members are the cheapest that hold such
        # constants (the whole short unit took most of this program's time).
        family = all_families()["batchsingle"]
        smallest_normal = struct.unpack("<f", bytes.fromhex("00008000"))[0]
        directory = tempfile.TemporaryDirectory()
        self.addCleanup(directory.cleanup)
        for size in (5, 7):
            with self.subTest(size=size):
                out = os.path.join(directory.name, "member_%d.cpp" % size)
                alone = generate("batchsingle", "--precision", "32f", "--kind", "c",
                                 "--size", str(size), "--out", out)
                self.assertEqual(alone.returncode, 0, alone.stderr)
                with open(out) as f:
                    text = f.read()
                command = text.splitlines()[1][len("// command: "):]
                together = gen_codelets.compose(family, "32f", [("c", size)], command)
                self.assertEqual(text, together)
                for literal in re.findall(r"[-+]?\d+\.?\d*(?:e[-+]?\d+)?(?=f\b)", text):
                    value = abs(float(literal))
                    self.assertTrue(value == 0 or value >= smallest_normal, literal)


class BatchLeafDesigns(unittest.TestCase):
    def test_designed_sizes_perform_the_designs_operations(self):
        # The conjugate-pair and mirror-form bodies of the double batch
        # engine, both directions: sums and differences, real products and
        # rotations by ±i as the designs count them (the split between
        # additions and subtractions follows the signs the values are held
        # in), and no value left negated at a store. A plain composition in
        # their place computes the same transform with more operations.
        import batchleaf
        cases = [  # size, direction, additions + subtractions, products, ±i or None
            (36, "inv", 236, 88, None), (50, "inv", 402, 184, None),
            (64, "inv", 462, 122, 31), (128, "inv", 1094, 330, 63),
            (36, "fwd", 232, 80, None), (50, "fwd", 402, 184, None),
            (64, "fwd", 462, 122, None), (128, "fwd", 1094, 330, None)]
        for size, direction, sums, products, rotations in cases:
            with self.subTest(size=size, direction=direction):
                counts = batchleaf.counts(batchleaf.graph(size, direction))
                self.assertEqual(counts["add"] + counts["sub"], sums)
                self.assertEqual(counts["mul"], products)
                self.assertEqual(counts["neg"], 0)
                if rotations is not None:
                    self.assertEqual(counts["rotation"], rotations)


if __name__ == "__main__":
    unittest.main()
