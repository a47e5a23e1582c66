// Build tag machinery for per-build code. Every per-build source is compiled
// seven times with NXR_BUILD_TAG set to one of def, sv, sv3, avx, avx2,
// avx512_vor, avx512; these macros paste the tag into exported names so that
// one source yields nxr_dft_avx2_foo, nxr_dft_sv3_foo and so on.
#ifndef NXR_COMMON_BUILD_TAG_H
#define NXR_COMMON_BUILD_TAG_H

#ifndef NXR_BUILD_TAG
#error "per-build code must be compiled through nxr_build_sources()"
#endif

#define NXR_PASTE3_(a, b, c) a##b##c
#define NXR_PASTE3(a, b, c) NXR_PASTE3_(a, b, c)
#define NXR_STRINGIFY_(x) #x
#define NXR_STRINGIFY(x) NXR_STRINGIFY_(x)

// nxr_dft_<tag>_<name>
#define NXR_DFT(name) NXR_PASTE3(nxr_dft_, NXR_BUILD_TAG, NXR_PASTE3(_, name, ))
// nxr_trans_<tag>_<name>
#define NXR_TRANS(name) NXR_PASTE3(nxr_trans_, NXR_BUILD_TAG, NXR_PASTE3(_, name, ))
// nxr_<domain>_<tag>_<name> for any other domain prefix
#define NXR_TAGGED(domain, name) \
  NXR_PASTE3(NXR_PASTE3(nxr_, domain, _), NXR_BUILD_TAG, NXR_PASTE3(_, name, ))

#define NXR_BUILD_NAME NXR_STRINGIFY(NXR_BUILD_TAG)

#endif
