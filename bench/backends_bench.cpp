// The backends without codelets of their own, through the descriptor
// interface, against FFTW 3 on the same data: single transforms of 64 to
// 4096 points (powers of two and composites, in place, the single-transform
// backend's ground) also against the avx2 build's primitive DFT called
// directly (the backend should add no cost of its own: run with
// NXR_DEBUG_CPU_TYPE=5), and split-storage batches of one and two
// dimensions against FFTW's split guru plans, and three transforms of 2^22
// points each (larger than the last-level cache).
#include <complex>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "nxr_dfti.h"

extern "C" {
// These prototypes are written by hand. C linkage carries no argument types, so the linker would
// not notice if one drifted from its definition; change both together.
int nxr_dft_avx2_kvqsDFTInitAlloc_C_64fc(void**, std::int32_t, int, int);
int nxr_dft_avx2_kvqsDFTFwd_CToC_64fc(const double*, double*, const void*, std::uint8_t*);
int nxr_dft_avx2_kvqsDFTFree_C_64fc(void*);
int nxr_dft_avx2_kvqsDFTGetBufSize_C_64fc(const void*, std::int32_t*);
int nxr_dft_avx2_kvqsDFTGetBufSize_C_32fc(const void*, std::int32_t*);
int nxr_dft_avx2_kvqsDFTInitAlloc_C_32fc(void**, std::int32_t, int, int);
int nxr_dft_avx2_kvqsDFTFwd_CToC_32fc(const float*, float*, const void*, std::uint8_t*);
int nxr_dft_avx2_kvqsDFTFree_C_32fc(void*);
}

namespace {

// Left undefined on purpose of lookup: only the double and float specialisations below exist, so
// any other T fails to compile. Each one binds the four entries of its precision as compile-time
// constants, which lets one class template serve both.
template <class T> struct Spec;
template <> struct Spec<double> {
  static constexpr auto init = nxr_dft_avx2_kvqsDFTInitAlloc_C_64fc;
  static constexpr auto forward = nxr_dft_avx2_kvqsDFTFwd_CToC_64fc;
  static constexpr auto release = nxr_dft_avx2_kvqsDFTFree_C_64fc;
  static constexpr auto work = nxr_dft_avx2_kvqsDFTGetBufSize_C_64fc;
};
template <> struct Spec<float> {
  static constexpr auto init = nxr_dft_avx2_kvqsDFTInitAlloc_C_32fc;
  static constexpr auto forward = nxr_dft_avx2_kvqsDFTFwd_CToC_32fc;
  static constexpr auto release = nxr_dft_avx2_kvqsDFTFree_C_32fc;
  static constexpr auto work = nxr_dft_avx2_kvqsDFTGetBufSize_C_32fc;
};

// Builds a descriptor step by step and returns it committed, ready to compute. The caller owns it
// and must release it with DftiFreeDescriptor. A status other than zero skips the remaining steps
// and ends in an exception that carries that status.
dfti_descriptor* committed(int precision, long n, bool in_place, int storage = DFTI_VAL_COMPLEX_COMPLEX,
                           long howmany = 1, long distance = 0, const std::vector<long>& lengths = {}) {
  dfti_descriptor* handle = nullptr;
  // Only two or more lengths take the general call, which reads the sizes through a pointer. With
  // an empty or one-entry list the size comes from n, so a caller passing {1024} must also pass n
  // = 1024.
  long status = lengths.size() > 1
                    ? DftiCreateDescriptor(&handle, precision, DFTI_VAL_COMPLEX, long(lengths.size()),
                                           lengths.data())
                : precision == DFTI_VAL_DOUBLE ? DftiCreateDescriptor_d_1d(&handle, DFTI_VAL_COMPLEX, n)
                                               : DftiCreateDescriptor_s_1d(&handle, DFTI_VAL_COMPLEX, n);
  if (status == 0)
    status = DftiSetValue(handle, DFTI_CFG_PLACEMENT,
                          in_place ? int(DFTI_VAL_INPLACE) : int(DFTI_VAL_NOT_INPLACE));
  if (status == 0) status = DftiSetValue(handle, DFTI_CFG_COMPLEX_STORAGE, storage);
  // Distances matter only between transforms, so a single transform keeps the descriptor's
  // defaults and the distance argument is ignored.
  if (status == 0 && howmany > 1) {
    status = DftiSetValue(handle, DFTI_CFG_NUMBER_OF_TRANSFORMS, howmany);
    if (status == 0) status = DftiSetValue(handle, DFTI_CFG_INPUT_DISTANCE, distance);
    if (status == 0) status = DftiSetValue(handle, DFTI_CFG_OUTPUT_DISTANCE, distance);
  }
  if (status == 0) status = DftiCommitDescriptor(handle);
  if (status != 0) throw std::runtime_error("descriptor not committed: " + std::to_string(status));
  return handle;
}

// One transform in place: ours through the descriptor, FFTW 3 in place.
template <class T>
class Single {
 public:
  // The element size selects the precision: 4 bytes is float, otherwise double. The descriptor
  // works in place on the rival's own input array, so the two sides share one buffer.
  explicit Single(int n)
      : n_(n), rival_({n}, 1, FFTW_FORWARD, true),
        handle_(committed(sizeof(T) == 4 ? DFTI_VAL_SINGLE : DFTI_VAL_DOUBLE, n, true)) {}
  ~Single() { DftiFreeDescriptor(&handle_); }
  void ours() { DftiComputeForward(handle_, rival_.input()); }
  void fftw() { rival_.execute(); }
  double flops() const { return nxr::bench::complex_flops(double(n_)); }

 private:
  int n_;
  nxr::bench::FftwComplex<T> rival_;
  dfti_descriptor* handle_;
};

// The descriptor against the primitive transform record the single-transform
// backend binds, that record called directly on the same data.
template <class T>
class DescriptorVersusSpec {
 public:
  explicit DescriptorVersusSpec(int n)
      : n_(n), data_(std::size_t(n)),
        handle_(committed(sizeof(T) == 4 ? DFTI_VAL_SINGLE : DFTI_VAL_DOUBLE, n, true)) {
    // The fill works on real numbers, hence two per complex point.
    nxr::bench::fill_data(reinterpret_cast<T*>(data_.data()), 2 * data_.size());
    if (Spec<T>::init(&spec_, n, 8, 0) != 0) throw std::runtime_error("no spec");
    std::int32_t bytes = 0;
    // The work size is asked of the initialised record, so this has to follow init; 64 bytes are
    // then added to the reported size.
    Spec<T>::work(spec_, &bytes);
    work_.resize(std::size_t(bytes) + 64);
  }
  ~DescriptorVersusSpec() {
    DftiFreeDescriptor(&handle_);
    Spec<T>::release(spec_);
  }
  void ours() { DftiComputeForward(handle_, data_.data()); }
  // The rival slot of the pair, though no FFTW runs here: it calls the primitive directly, so the
  // ratio shows what the descriptor layer costs.
  void fftw() {
    // The same pointer serves as source and destination, matching the in-place descriptor.
    T* x = reinterpret_cast<T*>(data_.data());
    Spec<T>::forward(x, x, spec_, work_.data());
  }
  double flops() const { return nxr::bench::complex_flops(double(n_)); }

 private:
  int n_;
  std::vector<std::complex<T>> data_;
  dfti_descriptor* handle_;
  void* spec_ = nullptr;
  std::vector<std::uint8_t> work_;
};

// Maps a precision to FFTW's separately named double (fftw_) and single (fftwf_) types and
// functions, so that Split can be written once.
template <class T> struct SplitFftw;

template <>
struct SplitFftw<double> {
  using IoDim = fftw_iodim;
  using Plan = fftw_plan;
  static Plan split(int rank, const IoDim* dims, int howmany_rank, const IoDim* howmany, double* ri,
                    double* ii, double* ro, double* io) {
    // FFTW_MEASURE runs trial transforms and overwrites the arrays while planning, so data must be
    // written after this call.
    return fftw_plan_guru_split_dft(rank, dims, howmany_rank, howmany, ri, ii, ro, io, FFTW_MEASURE);
  }
  static void split_execute(Plan plan, double* ri, double* ii, double* ro, double* io) {
    fftw_execute_split_dft(plan, ri, ii, ro, io);
  }
  static void destroy(Plan plan) { fftw_destroy_plan(plan); }
};

template <>
struct SplitFftw<float> {
  using IoDim = fftwf_iodim;
  using Plan = fftwf_plan;
  static Plan split(int rank, const IoDim* dims, int howmany_rank, const IoDim* howmany, float* ri,
                    float* ii, float* ro, float* io) {
    return fftwf_plan_guru_split_dft(rank, dims, howmany_rank, howmany, ri, ii, ro, io, FFTW_MEASURE);
  }
  static void split_execute(Plan plan, float* ri, float* ii, float* ro, float* io) {
    fftwf_execute_split_dft(plan, ri, ii, ro, io);
  }
  static void destroy(Plan plan) { fftwf_destroy_plan(plan); }
};

// Split storage, out of place, dense: a batch of one-dimensional transforms
// or one two-dimensional transform, against FFTW's split guru plan.
template <class T>
class Split {
 public:
  Split(std::vector<int> lengths, int howmany)
      : points_(nxr::bench::product(lengths)),
        count_(points_ * std::size_t(howmany)),
        in_re_(count_), in_im_(count_), out_re_(count_), out_im_(count_) {
    std::vector<typename Fftw<T>::IoDim> dims(lengths.size());
    std::size_t stride = 1;
    // Strides grow from the last dimension to the first, giving row-major order. For {256, 256},
    // dims[1] gets stride 1 and dims[0] gets 256. The test decrements k after comparing, so the
    // unsigned index stops cleanly at 0.
    for (std::size_t k = lengths.size(); k-- > 0;) {
      dims[k] = {lengths[k], int(stride), int(stride)};
      stride *= std::size_t(lengths[k]);
    }
    // Consecutive transforms lie points_ elements apart: {1024} with 64 transforms gives {64,
    // 1024, 1024}.
    typename Fftw<T>::IoDim batch{howmany, int(points_), int(points_)};
    plan_ = Fftw<T>::split(int(dims.size()), dims.data(), 1, &batch, in_re_.data(), in_im_.data(),
                           out_re_.data(), out_im_.data());
    if (!plan_) throw std::runtime_error("FFTW 3 could not plan the split transform");
    // Filled only now, because planning with FFTW_MEASURE destroys the contents.
    nxr::bench::fill_data(in_re_.data(), count_, 3);
    nxr::bench::fill_data(in_im_.data(), count_, 4);
    std::vector<long> sizes(lengths.begin(), lengths.end());
    // Passes both sizes[0] and the full list, since committed reads the first for one dimension
    // and the list for more. The distance equals the FFTW batch stride, so both sides see the same
    // layout.
    handle_ = committed(sizeof(T) == 4 ? DFTI_VAL_SINGLE : DFTI_VAL_DOUBLE, sizes[0], false,
                        DFTI_VAL_REAL_REAL, howmany, long(points_), sizes);
  }
  ~Split() {
    DftiFreeDescriptor(&handle_);
    Fftw<T>::destroy(plan_);
  }
  void ours() {
    // Real-real storage takes four pointers: real and imaginary input, then real and imaginary
    // output.
    DftiComputeForward(handle_, in_re_.data(), in_im_.data(), out_re_.data(), out_im_.data());
  }
  // The arrays are those the plan was made with, which meets FFTW's demand for equal alignment
  // when a plan is executed on given arrays.
  void fftw() { Fftw<T>::split_execute(plan_, in_re_.data(), in_im_.data(), out_re_.data(), out_im_.data()); }
  // The division recovers the number of transforms: 65536 / 1024 = 64.
  double flops() const { return nxr::bench::complex_flops(double(points_)) * double(count_ / points_); }

 private:
  // Inside this class Fftw means the split wrapper above, not nxr::bench::Fftw.
  template <class U> using Fftw = SplitFftw<U>;
  // Must stay declared before the arrays: members are initialised in declaration order, and the
  // arrays take their length from count_.
  std::size_t points_, count_;
  nxr::bench::FftwArray<T, T> in_re_, in_im_, out_re_, out_im_;
  typename Fftw<T>::Plan plan_;
  dfti_descriptor* handle_ = nullptr;
};

// A batch of transforms each larger than the last-level cache, out of
// place, dense (the batch-of-large backend's ground).
template <class T>
class LargeBatch {
 public:
  // The distance n packs the transforms without gaps. In double precision 2^22 points take 64 MiB,
  // so three fill 192 MiB per array.
  LargeBatch(int n, int howmany)
      : n_(n), howmany_(howmany), rival_({n}, howmany, FFTW_FORWARD),
        output_(rival_.elements()),
        handle_(committed(sizeof(T) == 4 ? DFTI_VAL_SINGLE : DFTI_VAL_DOUBLE, n, false,
                          DFTI_VAL_COMPLEX_COMPLEX, howmany, n)) {}
  ~LargeBatch() { DftiFreeDescriptor(&handle_); }
  void ours() { DftiComputeForward(handle_, rival_.input(), output_.data()); }
  void fftw() { rival_.execute(); }
  double flops() const { return nxr::bench::complex_flops(double(n_)) * howmany_; }

 private:
  int n_, howmany_;
  // Must stay ahead of output_, whose size is read from it.
  nxr::bench::FftwComplex<T> rival_;
  std::vector<std::complex<T>> output_;
  dfti_descriptor* handle_;
};

const int single_lengths[] = {64, 128, 256, 512, 1024, 2048, 4096, 60, 100, 360, 1000, 1536, 3000, 4000};

// Registers every case under a name starting with z_ for double or c_ for float; the arguments
// after the name match the case's constructor.
void register_all() {
  for (const int n : single_lengths) {
    const std::string size = std::to_string(n);
    nxr::bench::register_pair<Single<double>>("z_single_" + size, n);
    nxr::bench::register_pair<Single<float>>("c_single_" + size, n);
    nxr::bench::register_pair<DescriptorVersusSpec<double>>("z_desc_vs_spec_" + size, n);
    nxr::bench::register_pair<DescriptorVersusSpec<float>>("c_desc_vs_spec_" + size, n);
  }
  nxr::bench::register_pair<LargeBatch<double>>("z_large_batch_4194304x3", 1 << 22, 3);
  nxr::bench::register_pair<LargeBatch<float>>("c_large_batch_4194304x3", 1 << 22, 3);
  // Each shape holds 65,536 points in total, as in 4096 x 16 or 256 x 256, so the cases differ in
  // shape and not in data size.
  const std::pair<std::vector<int>, int> split_shapes[] = {
      {{1024}, 64}, {{4096}, 16}, {{256, 256}, 1}};
  for (const auto& [lengths, howmany] : split_shapes) {
    // Joins the lengths with x and appends the batch, for example 256x256_batch1.
    std::string name;
    for (std::size_t k = 0; k < lengths.size(); ++k) name += (k ? "x" : "") + std::to_string(lengths[k]);
    name += "_batch" + std::to_string(howmany);
    nxr::bench::register_pair<Split<double>>("z_split_" + name, lengths, howmany);
    nxr::bench::register_pair<Split<float>>("c_split_" + name, lengths, howmany);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::printf("rival: FFTW 3 from %s (desc_vs_spec: the avx2 primitive spec called directly)\n",
              NXR_BENCH_FFTW_ORIGIN);
  // The cases have to be registered before run is called.
  register_all();
  return nxr::bench::run(argc, argv);
}
