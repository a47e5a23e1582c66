// The translation unit that owns the test programs' precompiled header:
// CMake makes a header for a target with sources, and the kit's own
// library keeps the normal optimisation level.
