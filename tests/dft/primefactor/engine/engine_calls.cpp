/*
 * Resolves the engine's exported functions in every build below 512 bits into one table of
 * pointers, and prepares what those calls take. A test picks an entry from engines(), then hands a
 * make_spec result and the base_table roots to init_alloc before it runs a transform.
 */
#include "dft/primefactor/engine/engine_calls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace nxr::test::pf {

namespace {

template <class Function>
void look_up(Function*& target, const std::string& tag, const char* name) {
  target = build_symbol<Function>("dft", tag, name);
  // Non-fatal, so the remaining names are still looked up and reported; the pointer stays null.
  if (target == nullptr) ADD_FAILURE() << build_symbol_name("dft", tag, name) << " is missing";
}

}  // namespace

const std::vector<Engine>& engines() {
  // Filled on the first call only, so a missing symbol is reported in whichever test gets here
  // first.
  static const std::vector<Engine> list = [] {
    std::vector<Engine> result;
    for_each_build([&](const Build& build) {
      if (build.vector_bits >= 512) return;
      Engine e;
      e.tag = std::string(build.tag);
      look_up(e.get_size, e.tag, "ownsGetSizeDftPrimeFact_64f_64f");
      look_up(e.init, e.tag, "ownsInitDftPrimeFact_64f_64f");
      look_up(e.init_alloc, e.tag, "ownsInitAllocDftPrimeFact_64f");
      look_up(e.forward, e.tag, "ownscDftFwd_PrimeFact_64fc");
      look_up(e.inverse, e.tag, "ownscDftInv_PrimeFact_64fc");
      look_up(e.split_forward, e.tag, "ownscrDftFwd_PrimeFact_64f");
      look_up(e.split_inverse, e.tag, "ownscrDftInv_PrimeFact_64f");
      look_up(e.out_of_order_forward, e.tag, "ownscDftFwd_OutOrd_64fc");
      look_up(e.out_of_order_inverse, e.tag, "ownscDftInv_OutOrd_64fc");
      look_up(e.real_forward, e.tag, "ownsrDftFwd_PrimeFact_64f");
      look_up(e.real_inverse, e.tag, "ownsrDftInv_PrimeFact_64f");
      look_up(e.regroup, e.tag, "ownscDftReord_64fc");
      look_up(e.free_block, e.tag, "kvqsFree");
      result.push_back(e);
    });
    return result;
  }();
  return list;
}

std::unique_ptr<Spec64> make_spec(const std::vector<int>& given, bool out_of_order) {
  auto spec = std::make_unique<Spec64>();
  spec->prime_factor_mode = 1;
  spec->out_of_order_large = out_of_order ? 1 : 0;
  // {4, 3, 5} gives 1, the index of the 3: the last entry is the leaf and is not counted as a
  // level.
  spec->last_factor_index = static_cast<std::int32_t>(given.size()) - 2;
  for (std::size_t i = 0; i < given.size(); ++i) spec->factors[i].factor = given[i];
  std::int64_t n = 1;
  for (int radix : given) n *= radix;
  // The product must fit 32 bits, since it is narrowed here.
  spec->length = static_cast<std::int32_t>(n);
  return spec;
}

std::vector<double> base_table(int base_length) {
  std::vector<double> base(2 * static_cast<std::size_t>(base_length));
  for (int k = 0; k < base_length; ++k) {
    const long double angle = 2 * std::numbers::pi_v<long double> * k / base_length;
    base[2 * k] = static_cast<double>(std::cos(angle));
    // The sine is negated, as in a forward transform: of 4 roots, k = 1 gives about (0, -1).
    base[2 * k + 1] = static_cast<double>(-std::sin(angle));
  }
  return base;
}

}  // namespace nxr::test::pf
