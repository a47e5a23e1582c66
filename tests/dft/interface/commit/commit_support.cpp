#include "dft/interface/commit/commit_support.h"

#include <cstdlib>

#include "service/service.h"

namespace nxr::test::commit {

const Build& build_under_test() {
  static const Build build = [] {
    if (auto forced = forced_build()) return *forced;
    return find_build(nxr_serv_cpu_detect()).value_or(all_builds[0]);
  }();
  return build;
}

std::string fallback_record_name(const Settings& s) {
  std::string name = "legacy_";
  name += s.precision == DFTI_VAL_DOUBLE ? "d" : "s";
  name += s.domain == DFTI_VAL_REAL ? "r" : "c";
  name += s.lengths.size() == 1 ? "1d" : "md";
  return name;
}

FallbackDescriptor::FallbackDescriptor(const Settings& s) {
  long status;
  if (s.lengths.size() == 1)
    status = DftiCreateDescriptor(&descriptor_, s.precision, s.domain, 1, s.lengths[0]);
  else
    status = DftiCreateDescriptor(&descriptor_, s.precision, s.domain, long(s.lengths.size()),
                                  s.lengths.data());
  EXPECT_EQ(status, 0);
  if (status != 0) return;
  auto set = [&](int parameter, auto value) {
    EXPECT_EQ(DftiSetValue(descriptor_, parameter, value), 0) << "parameter " << parameter;
  };
  set(DFTI_CFG_PLACEMENT, s.placement);
  set(DFTI_CFG_ORDERING, s.ordering);
  set(DFTI_CFG_COMPLEX_STORAGE, s.complex_storage);
  if (s.conjugate_even_storage) set(DFTI_CFG_CONJUGATE_EVEN_STORAGE, s.conjugate_even_storage);
  if (s.packed_format) set(DFTI_CFG_PACKED_FORMAT, s.packed_format);
  set(DFTI_CFG_NUMBER_OF_TRANSFORMS, s.transforms);
  if (s.input_distance) set(DFTI_CFG_INPUT_DISTANCE, s.input_distance);
  if (s.output_distance) set(DFTI_CFG_OUTPUT_DISTANCE, s.output_distance);
  set(DFTI_CFG_FORWARD_SCALE, s.forward_scale);
  set(DFTI_CFG_BACKWARD_SCALE, s.backward_scale);
  if (!s.input_strides.empty()) set(DFTI_CFG_INPUT_STRIDES, s.input_strides.data());
  if (!s.output_strides.empty()) set(DFTI_CFG_OUTPUT_STRIDES, s.output_strides.data());
  list_[0] = tagged<const bkd_record>(fallback_record_name(s).c_str());
  descriptor_->backend_list = list_;
}

FallbackDescriptor::~FallbackDescriptor() {
  if (descriptor_) {
    EXPECT_EQ(DftiFreeDescriptor(&descriptor_), 0);
  }
}

dfti_descriptor* FallbackDescriptor::node(int i) const {
  dfti_descriptor* node = descriptor_;
  while (node && i-- > 0) node = node->next;
  return node;
}

}  // namespace nxr::test::commit
