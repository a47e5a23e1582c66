// Calls into every build's copy of the double-precision prime-factor
// engine: its builders and drivers by exported name, a spec holding the
// factor list as the signal-primitive layer hands it over, a test-side
// base table and the release of an allocated plan.
#ifndef NXR_TESTS_DFT_PRIMEFACTOR_ENGINE_ENGINE_CALLS_H
#define NXR_TESTS_DFT_PRIMEFACTOR_ENGINE_ENGINE_CALLS_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dft/primefactor/kit/pf_kit.h"
#include "dft/primitives/primitives.h"
#include "kit/builds.h"

namespace nxr::test::pf {

using Spec64 = nxr::primitives::dft_spec<double>;

struct Engine {
  std::string tag;
  int (*get_size)(void*, std::int32_t, std::int32_t, std::int32_t*, std::int32_t*) = nullptr;
  void (*init)(void*, std::int32_t, const double*, std::int32_t, std::uint8_t**,
               std::uint8_t**) = nullptr;
  int (*init_alloc)(void*, std::int32_t, const double*, std::int32_t) = nullptr;
  int (*forward)(const void*, const double*, double*, std::uint8_t*) = nullptr;
  int (*inverse)(const void*, const double*, double*, std::uint8_t*) = nullptr;
  int (*split_forward)(const void*, const double*, const double*, double*, double*,
                       std::uint8_t*) = nullptr;
  int (*split_inverse)(const void*, const double*, const double*, double*, double*,
                       std::uint8_t*) = nullptr;
  void (*out_of_order_forward)(const void*, const double*, double*, std::uint8_t*) = nullptr;
  void (*out_of_order_inverse)(const void*, const double*, double*, std::uint8_t*) = nullptr;
  // Odd real lengths: N reals to and from the half spectrum in Perm order.
  void (*real_forward)(const void*, const double*, double*, std::uint8_t*) = nullptr;
  void (*real_inverse)(const void*, const double*, double*, std::uint8_t*) = nullptr;
  void (*regroup)(double*, std::int32_t) = nullptr;
  void (*free_block)(void*) = nullptr;
};

// The builds that carry the engine (below 512 bits) and this machine runs.
const std::vector<Engine>& engines();

// A zeroed spec in prime-factor mode holding `given` (levels, then the
// leaf) with L = given.size() - 2.
std::unique_ptr<Spec64> make_spec(const std::vector<int>& given, bool out_of_order = false);

// base_length roots (cos, -sin)(2 pi k/base_length), rounded from long double.
std::vector<double> base_table(int base_length);

}  // namespace nxr::test::pf

#endif
