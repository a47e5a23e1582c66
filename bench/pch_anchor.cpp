// The translation unit that owns the benchmarks' precompiled header: CMake
// makes a header for a target with sources.
