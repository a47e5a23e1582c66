"""Single-precision real codelets of 2 to 64 points (pow2_real_family)."""
import pow2_real_family

FAMILY = pow2_real_family.make("xsradix", "32f", "xs")
