// Commit cores: which kernels, specs and compute functions each length
// class and layout gets, the scratch size, the two-dimensional routine, the
// real cores' primitive pairs, and the refusals.
#include <gtest/gtest.h>

#include <string>

#include "dft/interface/commit/commit_support.h"

namespace nxr::test::commit {
namespace {

using buffer_size_fn = int(const void*, int32_t*);

struct BindCase {
  const char* what;
  long length;
  int placement;
  int ordering;
  int storage;
};

void PrintTo(const BindCase& c, std::ostream* os) { *os << c.what; }

const BindCase bind_cases[] = {
    {"power_of_two_16_in_place", 16, DFTI_VAL_INPLACE, DFTI_VAL_ORDERED, DFTI_VAL_COMPLEX_COMPLEX},
    {"power_of_two_4096_out", 4096, DFTI_VAL_NOT_INPLACE, DFTI_VAL_ORDERED,
     DFTI_VAL_COMPLEX_COMPLEX},
    {"small_15_in_place", 15, DFTI_VAL_INPLACE, DFTI_VAL_ORDERED, DFTI_VAL_COMPLEX_COMPLEX},
    {"composite_100_out", 100, DFTI_VAL_NOT_INPLACE, DFTI_VAL_ORDERED, DFTI_VAL_COMPLEX_COMPLEX},
    {"prime_17_in_place", 17, DFTI_VAL_INPLACE, DFTI_VAL_ORDERED, DFTI_VAL_COMPLEX_COMPLEX},
    {"prime_1009_out", 1009, DFTI_VAL_NOT_INPLACE, DFTI_VAL_ORDERED, DFTI_VAL_COMPLEX_COMPLEX},
    {"scrambled_15_in_place", 15, DFTI_VAL_INPLACE, DFTI_VAL_BACKWARD_SCRAMBLED,
     DFTI_VAL_COMPLEX_COMPLEX},
    {"scrambled_1024_out", 1024, DFTI_VAL_NOT_INPLACE, DFTI_VAL_BACKWARD_SCRAMBLED,
     DFTI_VAL_COMPLEX_COMPLEX},
    {"split_12_in_place", 12, DFTI_VAL_INPLACE, DFTI_VAL_ORDERED, DFTI_VAL_REAL_REAL},
    {"split_256_out", 256, DFTI_VAL_NOT_INPLACE, DFTI_VAL_ORDERED, DFTI_VAL_REAL_REAL},
};

class SingleComplexBinding : public ::testing::TestWithParam<BindCase> {};

TEST_P(SingleComplexBinding, NodeGetsItsAdaptorsSpecAndComputePair) {
  const BindCase& c = GetParam();
  Settings settings;
  settings.lengths = {c.length};
  settings.placement = c.placement;
  settings.ordering = c.ordering;
  settings.complex_storage = c.storage;
  FallbackDescriptor d(settings);
  ASSERT_EQ(d.commit(), 0);

  const bool split = c.storage == DFTI_VAL_REAL_REAL;
  const bool scrambled = c.ordering == DFTI_VAL_BACKWARD_SCRAMBLED;
  const bool in_place = c.placement == DFTI_VAL_INPLACE;
  const char* forward = split ? "xkvqs_fwd_32f" : scrambled ? "xkvqs_fwd_rev_32fc" : "xkvqs_fwd_32fc";
  const char* backward = split ? "xkvqs_inv_32f" : scrambled ? "xkvqs_inv_rev_32fc" : "xkvqs_inv_32fc";
  EXPECT_EQ(d->kernel_c_forward, tagged<int(void*, void*, dfti_descriptor*, void*)>(forward));
  EXPECT_EQ(d->kernel_c_backward, tagged<int(void*, void*, dfti_descriptor*, void*)>(backward));
  EXPECT_EQ(d->kernel_c_par_forward, nullptr);
  EXPECT_EQ(d->spec_path, 1);

  void* spec = split ? d->spec_c_split : scrambled ? d->spec_c_outord : d->spec_c;
  ASSERT_NE(spec, nullptr);
  EXPECT_EQ(d->spec_c != nullptr, !split && !scrambled);
  EXPECT_EQ(d->spec_c_outord != nullptr, scrambled);
  EXPECT_EQ(d->spec_c_split != nullptr, split);
  const char* size_query = split       ? "kvqsDFTGetBufSize_C_32f"
                           : scrambled ? "kvqsDFTOutOrdGetBufSize_C_32fc"
                                       : "kvqsDFTGetBufSize_C_32fc";
  int32_t work = -1;
  ASSERT_EQ(tagged<buffer_size_fn>(size_query)(spec, &work), 0);
  EXPECT_EQ(d->work_size, work);
  EXPECT_EQ(d->scratch_size, work);

  const std::string suffix = in_place ? "_i" : "_o";
  EXPECT_EQ(d->compute_forward, tagged<int(dfti_descriptor*, void*, void*, void*, void*)>(
                                    ("compute_fwd_s_c2c_1d" + suffix).c_str()));
  EXPECT_EQ(d->compute_backward, tagged<int(dfti_descriptor*, void*, void*, void*, void*)>(
                                     ("compute_bwd_s_c2c_1d" + suffix).c_str()));
  EXPECT_EQ(d->data_pointer_count, (split ? 2 : 1) * (in_place ? 1 : 2));
  EXPECT_EQ(d->commit_status, DFTI_VAL_COMMITTED);
}

INSTANTIATE_TEST_SUITE_P(Core, SingleComplexBinding, ::testing::ValuesIn(bind_cases),
                         [](const auto& info) { return std::string(info.param.what); });

// Every node is bound; the root carries the 2-D routine of its placement,
// the md compute pair and the largest work size of the chain.
TEST(SingleComplexTwoDimensions, RootGetsTheTwoDimensionalRoutine) {
  for (int placement : {DFTI_VAL_INPLACE, DFTI_VAL_NOT_INPLACE}) {
    SCOPED_TRACE(placement == DFTI_VAL_INPLACE ? "in place" : "out of place");
    Settings settings;
    settings.lengths = {1000, 16};
    settings.placement = placement;
    FallbackDescriptor d(settings);
    ASSERT_EQ(d.commit(), 0);
    const bool in_place = placement == DFTI_VAL_INPLACE;
    EXPECT_EQ(reinterpret_cast<void*>(d->dft2d_c),
              tagged<void>(in_place ? "xcdft2d" : "xcdft2d_out"));
    EXPECT_EQ(d->compute_forward, tagged<int(dfti_descriptor*, void*, void*, void*, void*)>(
                                      in_place ? "compute_fwd_s_c2c_md_i" : "compute_fwd_s_c2c_md_o"));
    int64_t largest = 0;
    for (int i = 0; i < 2; ++i) {
      dfti_descriptor* node = d.node(i);
      ASSERT_NE(node->spec_c, nullptr);
      EXPECT_EQ(node->commit_status, DFTI_VAL_COMMITTED);
      EXPECT_EQ(node->dimension_index, i);
      EXPECT_NE(node->kernel_c_forward, nullptr);
      largest = std::max(largest, node->work_size);
    }
    EXPECT_EQ(d->scratch_size, largest);
  }
}

struct RefusalCase {
  const char* what;
  Settings settings;
  long status;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.what; }

Settings complex_1d(long n) {
  Settings s;
  s.lengths = {n};
  return s;
}

Settings split_scrambled() {
  Settings s;
  s.lengths = {16};
  s.complex_storage = DFTI_VAL_REAL_REAL;
  s.ordering = DFTI_VAL_BACKWARD_SCRAMBLED;
  return s;
}

Settings real(std::vector<long> lengths, int storage, int format = 0) {
  Settings s;
  s.domain = DFTI_VAL_REAL;
  s.lengths = std::move(lengths);
  s.conjugate_even_storage = storage;
  s.packed_format = format;
  if (storage == DFTI_VAL_COMPLEX_COMPLEX) s.placement = DFTI_VAL_NOT_INPLACE;
  return s;
}

// Lengths beyond the limits of the transform spec objects that split in two take the four-step
// decomposition; primes have no split, so the transform spec builder refuses them.
const RefusalCase refusal_cases[] = {
    {"single_prime_2p25_plus_35", complex_1d((1L << 25) + 35), DFTI_STATUS_LENGTH_TOO_LARGE},
    {"single_prime_2p27_plus_2p26_plus_19", complex_1d((1L << 27) + (1L << 26) + 19),
     DFTI_STATUS_LENGTH_TOO_LARGE},
    {"single_prime_2p28_plus_3", complex_1d((1L << 28) + 3), DFTI_STATUS_LENGTH_TOO_LARGE},
    {"split_storage_scrambled", split_scrambled(), DFTI_STATUS_NOT_IMPLEMENTED},
    {"split_storage_two_dimensional",
     [] {
       Settings s;
       s.lengths = {16, 128};
       s.complex_storage = DFTI_VAL_REAL_REAL;
       return s;
     }(),
     DFTI_STATUS_NOT_IMPLEMENTED},
    {"real_3d_ccs_storage", real({4, 6, 8}, DFTI_VAL_COMPLEX_REAL), DFTI_STATUS_NOT_IMPLEMENTED},
    {"real_cce_format_without_cce_storage", real({8}, DFTI_VAL_COMPLEX_REAL, DFTI_VAL_CCE_FORMAT),
     DFTI_STATUS_NOT_IMPLEMENTED},
};

class Refusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, CommitAnswersTheFirstFailureAndHoldsNothing) {
  const RefusalCase& c = GetParam();
  const int64_t before = held_bytes();
  {
    FallbackDescriptor d(c.settings);
    const int64_t created = held_bytes();
    EXPECT_EQ(d.commit(), c.status);
    EXPECT_NE(d->commit_status, DFTI_VAL_COMMITTED);
    EXPECT_EQ(d->compute_forward, nullptr);
    d->uncommit(d.get());
    EXPECT_EQ(held_bytes(), created);
  }
  EXPECT_EQ(held_bytes(), before);
}

INSTANTIATE_TEST_SUITE_P(Core, Refusals, ::testing::ValuesIn(refusal_cases),
                         [](const auto& info) { return std::string(info.param.what); });

// The real cores: every node has real kernels over a real spec in the
// caller's format; later nodes also have complex kernels and an ordered
// complex spec.
TEST(SingleReal, NodesHoldRealAndInnerComplexPlans) {
  Settings settings = real({6, 10}, DFTI_VAL_COMPLEX_REAL, DFTI_VAL_CCS_FORMAT);
  settings.placement = DFTI_VAL_NOT_INPLACE;
  FallbackDescriptor d(settings);
  ASSERT_EQ(d.commit(), 0);
  using kernel = int(void*, void*, dfti_descriptor*, void*);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE("node " + std::to_string(i));
    dfti_descriptor* node = d.node(i);
    EXPECT_NE(node->spec_s_real, nullptr);
    EXPECT_EQ(node->kernel_s_forward, tagged<kernel>("xkvqs_fwd_rtocomplex_32f"));
    EXPECT_EQ(node->kernel_s_backward, tagged<kernel>("xkvqs_inv_complextor_32f"));
    EXPECT_EQ(reinterpret_cast<void*>(node->real_prim_s_forward), tagged<void>("kvqsDFTFwd_RToCCS_32f"));
    EXPECT_EQ(reinterpret_cast<void*>(node->real_prim_s_backward), tagged<void>("kvqsDFTInv_CCSToR_32f"));
    EXPECT_EQ(node->spec_c != nullptr, i == 1);
    EXPECT_EQ(node->kernel_c_forward, i == 1 ? tagged<kernel>("xkvqs_fwd_32fc") : nullptr);
    EXPECT_EQ(node->commit_status, DFTI_VAL_COMMITTED);
  }
  EXPECT_EQ(d->data_pointer_count, 2);
  EXPECT_EQ(d->compute_forward, tagged<int(dfti_descriptor*, void*, void*, void*, void*)>(
                                    "compute_fwd_s_r2c_md_o"));
}

TEST(SingleReal, PrimitivePairFollowsThePackedFormat) {
  const bool def = build_under_test().tag == "def";
  const struct {
    int format;
    const char* forward;
    const char* backward;  // nullptr: the PERM-based PACK inverse of the interface
  } cases[] = {
      {DFTI_VAL_CCS_FORMAT, "kvqsDFTFwd_RToCCS_32f", "kvqsDFTInv_CCSToR_32f"},
      {DFTI_VAL_PACK_FORMAT, "kvqsDFTFwd_RToPack_32f", def ? "kvqsDFTInv_PackToR_32f" : nullptr},
      {DFTI_VAL_PERM_FORMAT, "kvqsDFTFwd_RToPerm_32f", "kvqsDFTInv_PermToR_32f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("format " + std::to_string(c.format));
    FallbackDescriptor d(real({12}, DFTI_VAL_COMPLEX_REAL, c.format));
    ASSERT_EQ(d.commit(), 0);
    EXPECT_EQ(reinterpret_cast<void*>(d->real_prim_s_forward), tagged<void>(c.forward));
    if (c.backward)
      EXPECT_EQ(reinterpret_cast<void*>(d->real_prim_s_backward), tagged<void>(c.backward));
    else
      EXPECT_NE(reinterpret_cast<void*>(d->real_prim_s_backward),
                tagged<void>("kvqsDFTInv_PackToR_32f"));
    EXPECT_NE(d->real_prim_s_backward, nullptr);
  }
}

// (No length is a power of two: the 128-bit builds give
// those of 2 to 64 points real codelets instead of a real spec.)
TEST(SingleReal, ThreeDimensionsCommitWithComplexStorage) {
  FallbackDescriptor d(real({12, 6, 10}, DFTI_VAL_COMPLEX_COMPLEX));
  ASSERT_EQ(d.commit(), 0);
  EXPECT_NE(d.node(2)->spec_s_real, nullptr);
  EXPECT_NE(d.node(2)->spec_c, nullptr);
}

// In place, one array holds reals and complex values: offsets must pair
// 1:2 or 2:1.
TEST(SingleReal, InPlaceComplexStorageNeedsPairedOffsets) {
  for (long input_offset : {3L, 4L}) {
    Settings settings = real({8}, DFTI_VAL_COMPLEX_COMPLEX);
    settings.placement = DFTI_VAL_INPLACE;
    settings.input_strides = {input_offset, 1};
    settings.output_strides = {2, 1};
    FallbackDescriptor d(settings);
    EXPECT_EQ(d.commit(), input_offset == 4 ? 0 : DFTI_STATUS_INCONSISTENT_CONFIGURATION)
        << "input offset " << input_offset;
  }
}

}  // namespace
}  // namespace nxr::test::commit
