// A verbose summary that does not fit its 512-byte line ends with the last
// piece that fitted. The printer of the line frame is replaced in this
// program, so the summary is seen exactly as the descriptor layer hands it
// over, whatever the frame then does with a text that long.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dft/interface/test_backends.h"
#include "service/service.h"

namespace {
std::vector<std::string> printed;
}

// Takes the place of the service layer's printer for the whole process.
extern "C" __attribute__((visibility("default"))) int nxr_serv_print_verbose_info(int,
                                                                                  const char* text,
                                                                                  double) {
  printed.emplace_back(text);
  return 0;
}

namespace nxr::test::interface {
namespace {

constexpr long extreme = -9223372036854775807L;
constexpr long lengths[] = {10, 11, 12, 13, 14, 15, 16};

TEST(VerboseCut, OverlongSummaryEndsWithTheLastPieceThatFits) {
  ASSERT_EQ(nxr_serv_verbose(1), 1);
  dfti_descriptor* d = nullptr;
  ASSERT_EQ(DftiCreateDescriptor_d_md(&d, 33, 7, lengths), 0);
  const long strides[] = {0, extreme, extreme, extreme, extreme, extreme, extreme, extreme};
  ASSERT_EQ(DftiSetValue(d, DFTI_CFG_DESCRIPTOR_NAME, "abcdefghij"), 0);
  ASSERT_EQ(DftiSetValue(d, DFTI_CFG_PLACEMENT, 44), 0);
  ASSERT_EQ(DftiSetValue(d, DFTI_CFG_INPUT_STRIDES, strides), 0);
  ASSERT_EQ(DftiSetValue(d, DFTI_CFG_OUTPUT_STRIDES, strides), 0);
  ASSERT_EQ(DftiSetValue(d, DFTI_CFG_NUMBER_OF_TRANSFORMS, extreme), 0);
  ASSERT_EQ(DftiSetValue(d, DFTI_CFG_INPUT_DISTANCE, extreme), 0);
  ASSERT_EQ(DftiSetValue(d, DFTI_CFG_OUTPUT_DISTANCE, extreme), 0);
  ASSERT_EQ(DftiSetValue(d, DFTI_CFG_FORWARD_SCALE, 1e-300), 0);
  ASSERT_EQ(DftiSetValue(d, DFTI_CFG_BACKWARD_SCALE, 1e-300), 0);
  ASSERT_EQ(DftiSetValue(d, DFTI_CFG_PACKED_FORMAT, 56), 0);
  ASSERT_EQ(DftiSetValue(d, DFTI_CFG_WORKSPACE, 52), 0);
  ASSERT_EQ(DftiSetValue(d, DFTI_CFG_DESTROY_INPUT, 51), 0);
  TestBackend backend(100);
  BackendList list{&backend};
  list.install(d);
  EXPECT_EQ(DftiCommitDescriptor(d), 3);
  EXPECT_EQ(DftiFreeDescriptor(&d), 0);
  ASSERT_EQ(printed.size(), 1u);

  // The pieces as they would read with unlimited room.
  const std::string e = std::to_string(extreme);
  std::vector<std::string> pieces = {"FFT: abcdefghij | ", "d", "r", "o"};
  for (int i = 0; i < 7; ++i)
    pieces.push_back((i ? "x" : "") + std::to_string(lengths[i]) + ":" + e + ":" + e);
  for (std::string piece :
       {"*" + e, ":" + e + ":" + e, std::string(" |"), std::string(" F/B SCALE = "),
        std::string("1e-300/1e-300 |"), std::string(" PACK = "), std::string("PERM |"),
        std::string(" WSPACE = "), std::string("AVOID |"), std::string(" DESTRUCT = "),
        std::string("ALLOW |"), std::string(" STATUS = "), std::string("UNCOMMITTED |"),
        std::string(" THR_LIMIT = "), std::string("1 |")})
    pieces.push_back(piece);
  std::string fitted;
  size_t next = 0;
  while (next < pieces.size() && fitted.size() + pieces[next].size() < 512)
    fitted += pieces[next++];
  ASSERT_LT(next, pieces.size()) << "the case must overflow the line";
  EXPECT_EQ(printed[0], fitted);
}

}  // namespace
}  // namespace nxr::test::interface
