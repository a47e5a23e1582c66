// The primitive layer's power-of-two FFT specs against FFTW 3 (FFTW_MEASURE,
// one thread): complex interleaved forward and real forward into Perm, out
// of place, single and double precision, orders 4 to 22, in the avx2 build
// and (where the processor has them) the avx512 and avx512_vor builds. Our side runs through
// the exported spec entry points exactly as a caller would: an allocated
// spec, a reused work buffer of the size the transform spec object reports.
//
// After the usual summary it prints the avx2 table by order: the time
// ratio ours / FFTW for complex and real transforms in both precisions
// (below 1: we are faster).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_common.h"

// Pastes the build tag and the precision suffixes into the exported names; complex entry points
// take the 32fc or 64fc form and real ones 32f or 64f. C linkage carries no parameter types, so
// the linker will not notice a declaration that differs from the library's definition.
#define NXR_BENCH_DECLARE(tag, suffix, complex_suffix, Real)                                         \
  int nxr_dft_##tag##_kvqsFFTInitAlloc_C_##complex_suffix(void**, int, int, int);                    \
  int nxr_dft_##tag##_kvqsFFTInitAlloc_R_##suffix(void**, int, int, int);                            \
  int nxr_dft_##tag##_kvqsFFTGetBufSize_C_##complex_suffix(const void*, std::int32_t*);              \
  int nxr_dft_##tag##_kvqsFFTGetBufSize_R_##suffix(const void*, std::int32_t*);                      \
  int nxr_dft_##tag##_kvqsFFTFwd_CToC_##complex_suffix(const Real*, Real*, const void*, std::uint8_t*); \
  int nxr_dft_##tag##_kvqsFFTFwd_RToPerm_##suffix(const Real*, Real*, const void*, std::uint8_t*);   \
  int nxr_dft_##tag##_kvqsFFTFree_C_##complex_suffix(void*);                                         \
  int nxr_dft_##tag##_kvqsFFTFree_R_##suffix(void*);
extern "C" {
NXR_BENCH_DECLARE(avx2, 32f, 32fc, float)
NXR_BENCH_DECLARE(avx512, 32f, 32fc, float)
NXR_BENCH_DECLARE(avx2, 64f, 64fc, double)
NXR_BENCH_DECLARE(avx512, 64f, 64fc, double)
NXR_BENCH_DECLARE(avx512_vor, 32f, 32fc, float)
NXR_BENCH_DECLARE(avx512_vor, 64f, 64fc, double)
}

namespace {

using nxr::bench::FftwArray;
using nxr::bench::FftwComplex;
using nxr::bench::FftwReal;

// One build's entry points for one precision. The spec classes call through this table, so the
// same template measures every build and the label alone tells the results apart.
template <class Real>
struct Entries {
  int (*init_complex)(void**, int, int, int);
  int (*init_real)(void**, int, int, int);
  int (*buffer_complex)(const void*, std::int32_t*);
  int (*buffer_real)(const void*, std::int32_t*);
  int (*forward_complex)(const Real*, Real*, const void*, std::uint8_t*);
  int (*forward_real)(const Real*, Real*, const void*, std::uint8_t*);
  int (*free_complex)(void*);
  int (*free_real)(void*);
};
// The initialisers are positional and must follow the member order of Entries. Complex and real
// members of a pair have the same type, so swapping two of them would still compile.
#define NXR_BENCH_ENTRIES(tag, suffix, complex_suffix, Real)                                           \
  Entries<Real> {                                                                                      \
    nxr_dft_##tag##_kvqsFFTInitAlloc_C_##complex_suffix, nxr_dft_##tag##_kvqsFFTInitAlloc_R_##suffix,  \
        nxr_dft_##tag##_kvqsFFTGetBufSize_C_##complex_suffix, nxr_dft_##tag##_kvqsFFTGetBufSize_R_##suffix, \
        nxr_dft_##tag##_kvqsFFTFwd_CToC_##complex_suffix, nxr_dft_##tag##_kvqsFFTFwd_RToPerm_##suffix, \
        nxr_dft_##tag##_kvqsFFTFree_C_##complex_suffix, nxr_dft_##tag##_kvqsFFTFree_R_##suffix         \
  }
// Filling these tables only takes addresses. No avx512 code runs until a spec is built on one of
// the avx512 tables, which main does only after checking the processor. The specs keep pointers to
// the tables, which live as long as the program.
const Entries<float> avx2_single = NXR_BENCH_ENTRIES(avx2, 32f, 32fc, float);
const Entries<float> avx512_single = NXR_BENCH_ENTRIES(avx512, 32f, 32fc, float);
const Entries<double> avx2_double = NXR_BENCH_ENTRIES(avx2, 64f, 64fc, double);
const Entries<double> avx512_double = NXR_BENCH_ENTRIES(avx512, 64f, 64fc, double);
const Entries<float> avx512_vor_single = NXR_BENCH_ENTRIES(avx512_vor, 32f, 32fc, float);
const Entries<double> avx512_vor_double = NXR_BENCH_ENTRIES(avx512_vor, 64f, 64fc, double);

template <class Real>
class ComplexSpec {
 public:
  // count_ is declared ahead of rival_ and output_ because both are sized from it: order 4 gives
  // 16 points, order 22 gives 4194304, which still fits the int that FFTW takes.
  ComplexSpec(const Entries<Real>* entries, int order)
      : entries_(entries), count_(std::size_t{1} << order), rival_({static_cast<int>(count_)}, 1, FFTW_FORWARD),
        output_(count_) {
    if (entries_->init_complex(&spec_, order, 8, 0) != 0) throw std::runtime_error("spec");
    std::int32_t bytes = 0;
    entries_->buffer_complex(spec_, &bytes);
    // The extra byte keeps the vector non-empty, so data() points at real storage even when the
    // spec reports that it needs no buffer.
    work_.resize(static_cast<std::size_t>(bytes) + 1);
  }
  // The spec goes back through the same table that allocated it, so one build never frees another
  // build's spec.
  ~ComplexSpec() { entries_->free_complex(spec_); }
  void ours() {
    // Input comes from the FFTW side's own array, so both transforms work on the same data, while
    // the result goes to a separate output_. The casts rely on std::complex<Real> being laid out
    // as a real part followed by an imaginary part.
    entries_->forward_complex(reinterpret_cast<const Real*>(rival_.input()), reinterpret_cast<Real*>(output_.data()),
                              spec_, work_.data());
  }
  void fftw() { rival_.execute(); }
  double flops() const { return nxr::bench::complex_flops(static_cast<double>(count_)); }

 private:
  const Entries<Real>* entries_;
  std::size_t count_;
  FftwComplex<Real> rival_;
  FftwArray<std::complex<Real>, Real> output_;
  std::vector<std::uint8_t> work_;
  void* spec_ = nullptr;
};

// Real counterpart of ComplexSpec. Perm packs the half spectrum into exactly n reals, because the
// imaginary parts at zero and at half the sampling frequency vanish: for n = 16, nine complex
// values less two zeros leave 16 reals. That is why output_ has count_ elements and not count_ +
// 2.
template <class Real>
class RealSpec {
 public:
  RealSpec(const Entries<Real>* entries, int order)
      : entries_(entries), count_(std::size_t{1} << order), rival_({static_cast<int>(count_)}, 1, true),
        output_(count_) {
    if (entries_->init_real(&spec_, order, 8, 0) != 0) throw std::runtime_error("spec");
    std::int32_t bytes = 0;
    entries_->buffer_real(spec_, &bytes);
    work_.resize(static_cast<std::size_t>(bytes) + 1);
  }
  ~RealSpec() { entries_->free_real(spec_); }
  void ours() { entries_->forward_real(rival_.reals(), output_.data(), spec_, work_.data()); }
  void fftw() { rival_.execute(); }
  // A real transform is credited with half the operations of a complex one of the same length.
  double flops() const { return nxr::bench::complex_flops(static_cast<double>(count_)) / 2; }

 private:
  const Entries<Real>* entries_;
  std::size_t count_;
  FftwReal<Real> rival_;
  FftwArray<Real, Real> output_;
  std::vector<std::uint8_t> work_;
  void* spec_ = nullptr;
};

// Labels sort by kind, then build, then order.
std::string label(const char* kind, const char* build, int order) {
  // The zero in front of one-digit orders makes text order agree with numeric order: 2^04 sorts
  // before 2^10, where 2^4 would come after it. print_table rebuilds these strings to look up
  // results, so registration and lookup must both go through this function.
  return std::string(kind) + " " + build + " n=2^" + (order < 10 ? "0" : "") + std::to_string(order);
}

// The order here fixes the table's columns and must match the headings in print_table. The strings
// must also equal the kinds main passes to label, or a column shows only dashes.
constexpr const char* kKinds[4] = {"c2c", "z2z", "r2perm", "d2perm"};

// One row per order, one column per kind; "-" where a pair was not run
// (filtered out).
void print_table(const char* build, int first_order, int last_order) {
  const auto& times = nxr::bench::pair_times();
  bool any = false;
  // Looks for at least one result of this build, so a build that was filtered out or never
  // registered prints no empty table.
  for (const char* kind : kKinds)
    for (int order = first_order; order <= last_order; ++order) any = any || times.count(label(kind, build, order));
  if (!any) return;
  std::printf("\n%s build, ratio ours / FFTW 3 per transform (FFTW_MEASURE, one thread)\n", build);
  std::printf("%6s %15s %15s %15s %15s\n", "order", "complex single", "complex double", "real single", "real double");
  for (int order = first_order; order <= last_order; ++order) {
    std::printf("%6d", order);
    for (const char* kind : kKinds) {
      const auto found = times.find(label(kind, build, order));
      if (found == times.end())
        std::printf(" %15s", "-");
      else
        std::printf(" %15.3f", found->second.ratio);
    }
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  // All four extensions must be present; if one is missing, only the avx2 pairs are registered.
  const bool has_avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                          __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
  // Registration and printing share these bounds, so the rows cover exactly the registered orders.
  constexpr int first_order = 4, last_order = 22;
  for (int order = first_order; order <= last_order; ++order) {
    // The compiler checks that the table's precision fits the template argument, but nothing ties
    // the build name in the label to the table passed. Keep the two in step, or times land under
    // the wrong build. Each order adds four pairs, or twelve with avx512: 76 or 228 over the 19
    // orders.
    nxr::bench::register_pair<ComplexSpec<float>>(label("c2c", "avx2", order), &avx2_single, order);
    nxr::bench::register_pair<ComplexSpec<double>>(label("z2z", "avx2", order), &avx2_double, order);
    nxr::bench::register_pair<RealSpec<float>>(label("r2perm", "avx2", order), &avx2_single, order);
    nxr::bench::register_pair<RealSpec<double>>(label("d2perm", "avx2", order), &avx2_double, order);
    if (has_avx512) {
      nxr::bench::register_pair<ComplexSpec<float>>(label("c2c", "avx512", order), &avx512_single, order);
      nxr::bench::register_pair<ComplexSpec<double>>(label("z2z", "avx512", order), &avx512_double, order);
      nxr::bench::register_pair<RealSpec<float>>(label("r2perm", "avx512", order), &avx512_single, order);
      nxr::bench::register_pair<RealSpec<double>>(label("d2perm", "avx512", order), &avx512_double, order);
      nxr::bench::register_pair<ComplexSpec<float>>(label("c2c", "avx512_vor", order), &avx512_vor_single, order);
      nxr::bench::register_pair<ComplexSpec<double>>(label("z2z", "avx512_vor", order), &avx512_vor_double, order);
      nxr::bench::register_pair<RealSpec<float>>(label("r2perm", "avx512_vor", order), &avx512_vor_single, order);
      nxr::bench::register_pair<RealSpec<double>>(label("d2perm", "avx512_vor", order), &avx512_vor_double, order);
    }
  }
  // The tables read the times gathered by this run, so they come after it, and the status is kept
  // to be returned once they are printed.
  const int status = nxr::bench::run(argc, argv);
  print_table("avx2", first_order, last_order);
  print_table("avx512", first_order, last_order);
  print_table("avx512_vor", first_order, last_order);
  return status;
}
