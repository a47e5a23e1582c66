"""Double-precision real codelets of 2 to 64 points (pow2_real_family)."""
import pow2_real_family

FAMILY = pow2_real_family.make("xdradix", "64f", "xd")
