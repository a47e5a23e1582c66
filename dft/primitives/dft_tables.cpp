// Root tables of the any-length DFT: the base table (all N roots of one
// length, the source of every other table of a spec) and the direct table
// (the roots of a shorter length taken by stride, followed by a wrap index
// that replaces the modulo in the direct kernels' inner loop).
//
// Only an eighth of the base table (a quarter, a half for lengths that are
// not multiples of 4) comes from the math library; the rest is copied or
// negated from stored entries, so that the table's symmetries hold bit for
// bit in the stored precision.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "common/build_tag.h"
#include "dft/primitives/dft_spec.h"

namespace NXR_BUILD_NS {
namespace {

using namespace nxr::primitives;

template <class T>
T* build_base_table(int32_t n, T* table) {
  const double delta = 6.283185307179586 / static_cast<double>(n);
  auto direct = [&](int32_t k) {
    const double angle = static_cast<double>(k) * delta;
    table[2 * k] = static_cast<T>(std::cos(angle));
    table[2 * k + 1] = static_cast<T>(-std::sin(angle));
  };
  auto re = [&](int32_t k) { return table[2 * k]; };
  auto im = [&](int32_t k) { return table[2 * k + 1]; };
  if (n % 2 == 1) {
    for (int32_t k = 0; k <= n / 2; ++k) direct(k);
  } else if (n % 4 == 2) {
    for (int32_t k = 0; k <= n / 4; ++k) direct(k);
    for (int32_t k = n / 4 + 1; k <= n / 2; ++k) {
      table[2 * k] = -re(n / 2 - k);
      table[2 * k + 1] = im(n / 2 - k);
    }
  } else {
    for (int32_t k = 0; k <= n / 8; ++k) direct(k);
    for (int32_t k = n / 8 + 1; k <= n / 4; ++k) {
      table[2 * k] = -im(n / 4 - k);
      table[2 * k + 1] = -re(n / 4 - k);
    }
    for (int32_t k = n / 4 + 1; k <= n / 2; ++k) {
      table[2 * k] = -re(n / 2 - k);
      table[2 * k + 1] = im(n / 2 - k);
    }
  }
  for (int32_t k = n / 2 + 1; k < n; ++k) {
    table[2 * k] = re(n - k);
    table[2 * k + 1] = -im(n - k);
  }
  return table + 2 * static_cast<int64_t>(n);
}

template <class T>
uint8_t* build_direct_table(int32_t m, const T* base, int32_t base_length, T* table) {
  const int64_t stride = base_length / m;
  for (int64_t k = 0; k < m; ++k) {
    table[2 * k] = base[2 * k * stride];
    table[2 * k + 1] = base[2 * k * stride + 1];
  }
  int32_t* wrap = reinterpret_cast<int32_t*>(table + 2 * static_cast<int64_t>(m));
  for (int32_t k = 0; k < m; ++k) {
    wrap[k] = 2 * k;
    wrap[m + k] = 2 * k;
  }
  return reinterpret_cast<uint8_t*>(wrap + 2 * static_cast<int64_t>(m));
}

template <class T>
int32_t base_bytes(int32_t n) {
  return static_cast<int32_t>(round_up_64(int64_t{2} * sizeof(T) * n));
}
template <class T>
int32_t direct_bytes(int32_t m) {
  return static_cast<int32_t>(round_up_64(int64_t{2 * sizeof(T) + 8} * m));
}

}  // namespace
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS;

extern "C" {

int32_t NXR_DFT(ownsGetSizeTabDftBase_32f)(int32_t n) { return base_bytes<float>(n); }
int32_t NXR_DFT(ownsGetSizeTabDftBase_64f)(int32_t n) { return base_bytes<double>(n); }

uint8_t* NXR_DFT(ownsInitTabDftBase_32f)(int32_t n, void* memory) {
  return reinterpret_cast<uint8_t*>(build_base_table(n, align_64(static_cast<float*>(memory))));
}
uint8_t* NXR_DFT(ownsInitTabDftBase_64f)(int32_t n, void* memory) {
  return reinterpret_cast<uint8_t*>(build_base_table(n, align_64(static_cast<double*>(memory))));
}

float* NXR_DFT(ownsCreateTabDftBase_32f)(int32_t n) {
  auto table = static_cast<float*>(NXR_DFT(kvqsMalloc_8u)(8 * n));
  if (table != nullptr) build_base_table(n, table);
  return table;
}
double* NXR_DFT(ownsCreateTabDftBase_64f)(int32_t n) {
  auto table = static_cast<double*>(NXR_DFT(kvqsMalloc_8u)(16 * n));
  if (table != nullptr) build_base_table(n, table);
  return table;
}

int32_t NXR_DFT(ownsGetSizeTabDftDir_32f)(int32_t m) { return direct_bytes<float>(m); }
int32_t NXR_DFT(ownsGetSizeTabDftDir_64f)(int32_t m) { return direct_bytes<double>(m); }

uint8_t* NXR_DFT(ownsInitTabDftDir_32f)(int32_t m, const float* base, int32_t base_length,
                                        void* memory) {
  return build_direct_table(m, base, base_length, align_64(static_cast<float*>(memory)));
}
uint8_t* NXR_DFT(ownsInitTabDftDir_64f)(int32_t m, const double* base, int32_t base_length,
                                        void* memory) {
  return build_direct_table(m, base, base_length, align_64(static_cast<double*>(memory)));
}

void* NXR_DFT(ownsCreateTabDftDir_32f)(int32_t m, const float* base, int32_t base_length) {
  auto table = static_cast<float*>(NXR_DFT(kvqsMalloc_8u)(16 * m));
  if (table != nullptr) build_direct_table(m, base, base_length, table);
  return table;
}
void* NXR_DFT(ownsCreateTabDftDir_64f)(int32_t m, const double* base, int32_t base_length) {
  auto table = static_cast<double*>(NXR_DFT(kvqsMalloc_8u)(24 * m));
  if (table != nullptr) build_direct_table(m, base, base_length, table);
  return table;
}

}  // extern "C"
