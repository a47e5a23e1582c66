// Callers' arrays at addresses that are not a multiple of their element
// size. The library promises that data arrays need no alignment, so every
// routine that takes a caller's array must read and write it without a
// typed access (undefined at such an address, and reported by the checking
// build's UndefinedBehaviorSanitizer). One table of entry points, each
// called at a 64-byte boundary and again shifted by one byte, half an
// element and one element, in the build a PER_BUILD run forces; the
// shifted runs must leave every array with the bytes of the aligned run
// (the results never depend on alignment).
#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kit/builds.h"
#include "kit/error_measure.h"
#include "kit/random_data.h"
#include "nxr_dfti.h"

namespace nxr::test {
namespace {

// ---- The arrays of one call ----------------------------------------------

enum class Scalar { u8, u16, s16, s32, s64, f32, f64 };

// These sizes drive the byte offsets in the fill, the storage sizes and the shifts, so a new
// scalar type needs its case here as well as in fill_value.
int bytes_of(Scalar s) {
  switch (s) {
    case Scalar::u8: return 1;
    case Scalar::u16:
    case Scalar::s16: return 2;
    case Scalar::s32:
    case Scalar::f32: return 4;
    case Scalar::s64:
    case Scalar::f64: return 8;
  }
  return 1;
}

// One array: its scalar type and its size, `per` scalars per unit of the
// call's length plus `extra`.
struct Array {
  // Complex data is two scalars per unit, and packed spectra add two at the end. Array{f32, 1, 2}
  // at length 17 is 19 floats, 76 bytes. The descriptor tests put a whole count into `per` and use
  // length 1.
  Scalar scalar;
  int per = 1;
  int extra = 0;
};

// Values that every routine accepts: small integers (no overflow, no
// saturation to hide a wrong lane) and reals in [-1, 1).
void fill_value(Scalar s, unsigned char* at, Random& random) {
  // One draw is taken per scalar whatever its type, so the sequence of values depends on the
  // stream and the array list but not on where the arrays lie.
  const double u = random.uniform();
  // The cast truncates toward zero: u = -0.995 gives -99, and the unsigned cases add 100 to store
  // 1. With u in [-1, 1) the unsigned values stay within 0..199, which fits a byte.
  const int64_t small = static_cast<int64_t>(u * 100);
  switch (s) {
    // The value is built in an aligned local and copied bytewise, because `at` may be misaligned
    // and a typed store there would trip the sanitizer in the test itself.
    case Scalar::u8: { const uint8_t v = uint8_t(small + 100); std::memcpy(at, &v, 1); break; }
    case Scalar::u16: { const uint16_t v = uint16_t(small + 100); std::memcpy(at, &v, 2); break; }
    case Scalar::s16: { const int16_t v = int16_t(small); std::memcpy(at, &v, 2); break; }
    case Scalar::s32: { const int32_t v = int32_t(small); std::memcpy(at, &v, 4); break; }
    case Scalar::s64: { const int64_t v = small; std::memcpy(at, &v, 8); break; }
    case Scalar::f32: { const float v = float(u); std::memcpy(at, &v, 4); break; }
    case Scalar::f64: std::memcpy(at, &u, 8); break;
  }
}

// The arrays of one call, each starting `shift` bytes past a 64-byte
// boundary of a storage of its own.
class Arrays {
 public:
  // Two objects built with the same array list, length and stream hold the same values at any
  // shift. The comparison of aligned and shifted runs rests on this.
  Arrays(const std::vector<Array>& arrays, int64_t length, int shift, uint64_t stream) {
    Random random(stream);
    for (const Array& a : arrays) {
      // `length` is 64 bits wide, so the product is formed in 64 bits although `per` is an int.
      const int64_t count = a.per * length + a.extra;
      const size_t bytes = size_t(count) * bytes_of(a.scalar);
      // Of the 128 spare bytes at most 63 go to reaching the boundary and at most 8 to the shift,
      // the widest scalar being 8 bytes. At least 57 bytes stay behind the array's end.
      storage_.emplace_back(bytes + 128);
      const auto base = reinterpret_cast<uintptr_t>(storage_.back().data());
      // With base % 64 == 16 the start moves by 48 bytes. The outer % 64 turns the 64 that an
      // already aligned base would give into 0. The shift is added after the alignment, so it is
      // the exact distance from a boundary.
      unsigned char* at = storage_.back().data() + (64 - base % 64) % 64 + shift;
      for (int64_t i = 0; i < count; ++i) fill_value(a.scalar, at + i * bytes_of(a.scalar), random);
      // The pointer stays valid while storage_ grows: reallocating the outer vector moves the
      // inner vectors, and a moved vector keeps its heap buffer.
      pointers_.push_back(at);
      sizes_.push_back(bytes);
    }
  }
  // Answers a writable pointer even from a const object, since the calls take `const Arrays&` and
  // still have to write their destinations.
  void* operator[](size_t i) const { return pointers_[i]; }
  // Every array's bytes, in order.
  std::vector<unsigned char> contents() const {
    // Inputs are included along with outputs, so a shifted call that changes a source array
    // differently from the aligned one is noticed too. The spare bytes around the arrays are left
    // out, which keeps the result independent of the shift.
    std::vector<unsigned char> all;
    for (size_t i = 0; i < pointers_.size(); ++i)
      all.insert(all.end(), pointers_[i], pointers_[i] + sizes_[i]);
    return all;
  }

 private:
  // storage_ owns the memory and pointers_ refers into it, so the object is handed around by
  // reference; a copy's pointers would still lead to the storage of its source.
  std::vector<std::vector<unsigned char>> storage_;
  std::vector<unsigned char*> pointers_;
  std::vector<size_t> sizes_;
};

// ---- The table -------------------------------------------------------------

// A call of one entry point on the arrays at the given length; answers the
// routine's status (0 for routines that answer none).
using Call = std::function<int(const Arrays&, int32_t length)>;

// An empty `call` marks a name that the build does not have; check_entries then skips the entry
// after looking for the name in the other builds. The default lengths go from a single element up
// to 300, and 3, 17 and 71 leave a remainder at any even vector width. The transforms replace them
// with their own.
struct Entry {
  std::string name;
  std::vector<Array> arrays;
  Call call;
  std::vector<int32_t> lengths = {1, 3, 17, 71, 300};
};

// `Function` is a plain function type such as int(void*, int32_t). The lookup goes by name alone,
// so the signature written by the caller has to agree with the routine's.
template <class Function>
Function* symbol(const Build& build, const std::string& name) {
  return build_symbol<Function>("dft", build.tag, name);
}

// These structs serve only for complex constants passed by value. The complex arrays themselves
// are described as two scalars per unit, so no struct pointer to a shifted address is formed here.
struct kvq_16sc { int16_t re, im; };
struct kvq_32sc { int32_t re, im; };
struct kvq_32fc { float re, im; };
struct kvq_64sc { int64_t re, im; };
struct kvq_64fc { double re, im; };

// Shapes of the signal primitives' signatures, one maker per shape.
Entry one_array(const Build& b, std::string name, Array a) {
  auto f = symbol<int(void*, int32_t)>(b, name);
  // The entry keeps its name without a call, so that check_entries can tell a routine absent from
  // this build from a misspelt one. The array list no longer matters then.
  if (f == nullptr) return {name, {a}, nullptr};
  // The lambda keeps the function pointer by value, because the entry outlives this maker. The
  // single array is the destination, and for the in-place forms the source as well.
  return {name, {a}, [f](const Arrays& x, int32_t n) { return f(x[0], n); }};
}
// Serves both source-to-destination routines and in-place ones with a second operand; in the
// latter case the second array is read and written.
Entry two_arrays(const Build& b, std::string name, Array a, Array c) {
  auto f = symbol<int(const void*, void*, int32_t)>(b, name);
  if (f == nullptr) return {name, {a}, nullptr};
  return {name, {a, c}, [f](const Arrays& x, int32_t n) { return f(x[0], x[1], n); }};
}
// The _sf makers differ from the plain ones by a last int argument, fixed at 1 for aligned and
// shifted calls alike.
Entry two_arrays_sf(const Build& b, std::string name, Array a, Array c) {
  auto f = symbol<int(const void*, void*, int32_t, int)>(b, name);
  if (f == nullptr) return {name, {a}, nullptr};
  return {name, {a, c}, [f](const Arrays& x, int32_t n) { return f(x[0], x[1], n, 1); }};
}
// Two inputs come first and the destination last. The three arrays may differ in type, as in
// kvqsAdd_8u16u with two byte inputs and a 16-bit result.
Entry three_arrays(const Build& b, std::string name, Array a, Array c, Array d) {
  auto f = symbol<int(const void*, const void*, void*, int32_t)>(b, name);
  if (f == nullptr) return {name, {a}, nullptr};
  return {name, {a, c, d}, [f](const Arrays& x, int32_t n) { return f(x[0], x[1], x[2], n); }};
}
Entry three_arrays_sf(const Build& b, std::string name, Array a, Array c, Array d) {
  auto f = symbol<int(const void*, const void*, void*, int32_t, int)>(b, name);
  if (f == nullptr) return {name, {a}, nullptr};
  return {name, {a, c, d}, [f](const Arrays& x, int32_t n) { return f(x[0], x[1], x[2], n, 1); }};
}
template <class V>
Entry value_first(const Build& b, std::string name, V value, Array a) {
  auto f = symbol<int(V, void*, int32_t)>(b, name);
  if (f == nullptr) return {name, {a}, nullptr};
  return {name, {a}, [f, value](const Arrays& x, int32_t n) { return f(value, x[0], n); }};
}
template <class V>
Entry value_first_sf(const Build& b, std::string name, V value, Array a) {
  auto f = symbol<int(V, void*, int32_t, int)>(b, name);
  if (f == nullptr) return {name, {a}, nullptr};
  return {name, {a}, [f, value](const Arrays& x, int32_t n) { return f(value, x[0], n, 1); }};
}
// The constant stands between source and destination in the argument list; as in value_first, its
// type fixes the signature.
template <class V>
Entry value_between(const Build& b, std::string name, V value, Array a, Array c) {
  auto f = symbol<int(const void*, V, void*, int32_t)>(b, name);
  if (f == nullptr) return {name, {a}, nullptr};
  return {name, {a, c}, [f, value](const Arrays& x, int32_t n) { return f(x[0], value, x[1], n); }};
}
template <class V>
Entry value_between_sf(const Build& b, std::string name, V value, Array a, Array c) {
  auto f = symbol<int(const void*, V, void*, int32_t, int)>(b, name);
  if (f == nullptr) return {name, {a}, nullptr};
  return {name, {a, c}, [f, value](const Arrays& x, int32_t n) { return f(x[0], value, x[1], n, 1); }};
}

// The transforms of the signal-primitive layer, through a spec allocated
// for the call: FFTs take the order, DFTs the length.
Entry spec_transform(const Build& b, std::string name, std::string init, std::string release,
                     bool fft, std::vector<Array> arrays, std::vector<int32_t> lengths) {
  // All the names involved have to be present: the maker of the spec, its release and the
  // transform. With one missing the entry is returned without a call.
  auto make = symbol<int(void**, int32_t, int, int)>(b, init);
  auto release_spec = symbol<int(void*)>(b, release);
  const size_t count = arrays.size();
  Entry e{name, arrays, nullptr, lengths};
  // symbol<void()> serves as a mere presence test and its result is never called. The real
  // signature is chosen below by the number of arrays.
  if (make == nullptr || release_spec == nullptr || symbol<void()>(b, name) == nullptr) return e;
  // Makes a spec, runs the body on it and releases it within one call, so no spec is shared
  // between an aligned and a shifted run. It is captured by value into e.call, which outlives this
  // function.
  const auto with_spec = [=](const std::function<int(const void*)>& body, int32_t n) {
    void* spec = nullptr;
    int32_t size = n;
    // Finds the smallest order with 2^size >= n: 64 gives 6 and 1 << 18 gives 18. FFT lengths must
    // be powers of two, since 1000 would round up to order 10 and the transform would cover 1024
    // elements of arrays sized for 1000.
    if (fft) {
      size = 0;
      while ((int32_t{1} << size) < n) ++size;
    }
    const int made = make(&spec, size, 8, 0);
    // A failed setup returns before the body runs. The offset of 1000 lets the status in the
    // failure message show that the setup failed and not the transform.
    if (made != 0) return 1000 + made;
    const int status = body(spec);
    // The spec is released whatever status the transform gave, and the status is handed on
    // afterwards.
    release_spec(spec);
    return status;
  };
  // The array count selects the signature: one array is in place, two are source and destination,
  // and the last branch takes two inputs and two outputs. An entry therefore has one, two or four
  // arrays; three would make that branch index past the end.
  if (count == 1) {
    auto f = symbol<int(void*, const void*, uint8_t*)>(b, name);
    e.call = [=](const Arrays& x, int32_t n) {
      // The inner lambda may capture by reference, because with_spec runs it before returning.
      return with_spec([&](const void* spec) { return f(x[0], spec, nullptr); }, n);
    };
  } else if (count == 2) {
    auto f = symbol<int(const void*, void*, const void*, uint8_t*)>(b, name);
    e.call = [=](const Arrays& x, int32_t n) {
      return with_spec([&](const void* spec) { return f(x[0], x[1], spec, nullptr); }, n);
    };
  } else {
    auto f = symbol<int(const void*, const void*, void*, void*, const void*, uint8_t*)>(b, name);
    e.call = [=](const Arrays& x, int32_t n) {
      return with_spec([&](const void* spec) { return f(x[0], x[1], x[2], x[3], spec, nullptr); },
                       n);
    };
  }
  return e;
}

// Builds the table afresh for one build, since the calls hold that build's function pointers. A
// row's arrays must be listed in the order of the routine's arguments and be large enough for what
// it reads and writes at each length.
std::vector<Entry> primitive_entries(const Build& b) {
  std::vector<Entry> t;
  const Array u8{Scalar::u8}, u16{Scalar::u16}, s16{Scalar::s16}, s32{Scalar::s32},
      s64{Scalar::s64}, f32{Scalar::f32}, f64{Scalar::f64};
  const Array s16c{Scalar::s16, 2}, s32c{Scalar::s32, 2}, s64c{Scalar::s64, 2},
      f32c{Scalar::f32, 2}, f64c{Scalar::f64, 2};
  // Copies, fills and zeros of every element type.
  const std::vector<std::pair<std::string, Array>> types = {
      {"16s", s16}, {"16sc", s16c}, {"32s", s32}, {"32sc", s32c}, {"32f", f32},
      {"32fc", f32c}, {"64s", s64}, {"64sc", s64c}, {"64f", f64}, {"64fc", f64c}};
  // One Array serves both sides of a copy. The complex types count two scalars per element, so the
  // length passed to the routine stays the number of elements: 17 elements of 32fc are 34 floats.
  for (const auto& [suffix, a] : types) {
    t.push_back(two_arrays(b, "kvqsCopy_" + suffix, a, a));
    t.push_back(one_array(b, "kvqsZero_" + suffix, a));
  }
  t.push_back(value_first(b, "kvqsSet_16s", int16_t(-7), s16));
  t.push_back(value_first(b, "kvqsSet_16sc", kvq_16sc{3, -4}, s16c));
  t.push_back(value_first(b, "kvqsSet_32s", int32_t(-7), s32));
  t.push_back(value_first(b, "kvqsSet_32sc", kvq_32sc{3, -4}, s32c));
  t.push_back(value_first(b, "kvqsSet_32f", 0.25f, f32));
  t.push_back(value_first(b, "kvqsSet_32fc", kvq_32fc{0.25f, -2.0f}, f32c));
  t.push_back(value_first(b, "kvqsSet_64s", int64_t(-7), s64));
  t.push_back(value_first(b, "kvqsSet_64sc", kvq_64sc{3, -4}, s64c));
  t.push_back(value_first(b, "kvqsSet_64f", 0.25, f64));
  t.push_back(value_first(b, "kvqsSet_64fc", kvq_64fc{0.25, -2.0}, f64c));
  // Floating-point multiplies.
  t.push_back(value_between(b, "kvqsMulC_32f", 0.75f, f32, f32));
  t.push_back(value_between(b, "kvqsMulC_64f", 0.75, f64, f64));
  t.push_back(value_first(b, "kvqsMulC_32f_I", 0.75f, f32));
  t.push_back(value_first(b, "kvqsMulC_64f_I", 0.75, f64));
  t.push_back(value_between(b, "kvqsMulC_32fc", kvq_32fc{0.75f, -0.5f}, f32c, f32c));
  t.push_back(value_between(b, "kvqsMulC_64fc", kvq_64fc{0.75, -0.5}, f64c, f64c));
  t.push_back(value_first(b, "kvqsMulC_32fc_I", kvq_32fc{0.75f, -0.5f}, f32c));
  t.push_back(value_first(b, "kvqsMulC_64fc_I", kvq_64fc{0.75, -0.5}, f64c));
  for (const auto& [suffix, a] :
       std::vector<std::pair<std::string, Array>>{{"32f", f32}, {"64f", f64}, {"32fc", f32c}, {"64fc", f64c}}) {
    t.push_back(three_arrays(b, "kvqsMul_" + suffix, a, a, a));
    t.push_back(two_arrays(b, "kvqsMul_" + suffix + "_I", a, a));
  }
  // The factor 300 spreads reals from [-1, 1) over roughly -300..300 before they become 16-bit
  // integers: 0.5 gives 150. With a factor such as 0.75 nearly all products would collapse to a
  // few integers and hide a swapped lane.
  t.push_back(value_between_sf(b, "kvqsMulC_32f16s_Sfs", 300.0f, f32, s16));
  t.push_back(value_between(b, "kvqsMulC_Low_32f16s", 300.0f, f32, s16));
  // Conjugates; the packed forms read n reals (CCS n + 2) and write n complex values.
  for (const auto& [suffix, a, r] : std::vector<std::tuple<std::string, Array, Scalar>>{
           {"16sc", s16c, Scalar::s16}, {"32fc", f32c, Scalar::f32}, {"64fc", f64c, Scalar::f64}}) {
    t.push_back(two_arrays(b, "kvqsConj_" + suffix, a, a));
    t.push_back(one_array(b, "kvqsConj_" + suffix + "_I", a));
    t.push_back(two_arrays(b, "kvqsConjFlip_" + suffix, a, a));
    for (const std::string form : {"Ccs", "Pack", "Perm"}) {
      // The source gets n + 2 scalars for all three forms, the size the largest of them needs. At
      // n = 17 that is 19 scalars in and 34 out.
      t.push_back(two_arrays(b, "kvqsConj" + form + "_" + suffix, Array{r, 1, 2}, a));
      // In place, the one array has to hold the complex result, so it is sized by the 2n scalars
      // of the output and not by the packed input.
      t.push_back(one_array(b, "kvqsConj" + form + "_" + suffix + "_I", a));
    }
  }
  // Integer arithmetic.
  t.push_back(three_arrays(b, "kvqsAdd_16s", s16, s16, s16));
  t.push_back(three_arrays(b, "kvqsAdd_16u", u16, u16, u16));
  t.push_back(three_arrays(b, "kvqsAdd_8u16u", u8, u8, u16));
  t.push_back(two_arrays(b, "kvqsAdd_16s_I", s16, s16));
  for (const auto& [suffix, a] : std::vector<std::pair<std::string, Array>>{
           {"8u", u8}, {"16s", s16}, {"16u", u16}, {"16sc", s16c}, {"32s", s32}, {"32sc", s32c}}) {
    t.push_back(three_arrays_sf(b, "kvqsAdd_" + suffix + "_Sfs", a, a, a));
    t.push_back(two_arrays_sf(b, "kvqsAdd_" + suffix + "_ISfs", a, a));
    if (suffix == "16u") continue;  // no unsigned 16-bit product of its own
    t.push_back(three_arrays_sf(b, "kvqsMul_" + suffix + "_Sfs", a, a, a));
    t.push_back(two_arrays_sf(b, "kvqsMul_" + suffix + "_ISfs", a, a));
  }
  t.push_back(value_between_sf(b, "kvqsAddC_8u_Sfs", uint8_t(9), u8, u8));
  t.push_back(value_first_sf(b, "kvqsAddC_8u_ISfs", uint8_t(9), u8));
  t.push_back(value_between_sf(b, "kvqsAddC_16s_Sfs", int16_t(-9), s16, s16));
  t.push_back(value_first_sf(b, "kvqsAddC_16s_ISfs", int16_t(-9), s16));
  t.push_back(value_first(b, "kvqsAddC_16s_I", int16_t(-9), s16));
  t.push_back(value_between_sf(b, "kvqsAddC_16u_Sfs", uint16_t(9), u16, u16));
  t.push_back(value_first_sf(b, "kvqsAddC_16u_ISfs", uint16_t(9), u16));
  t.push_back(value_between_sf(b, "kvqsAddC_16sc_Sfs", kvq_16sc{3, -4}, s16c, s16c));
  t.push_back(value_first_sf(b, "kvqsAddC_16sc_ISfs", kvq_16sc{3, -4}, s16c));
  t.push_back(value_between_sf(b, "kvqsAddC_32s_Sfs", int32_t(-9), s32, s32));
  t.push_back(value_first_sf(b, "kvqsAddC_32s_ISfs", int32_t(-9), s32));
  t.push_back(value_between_sf(b, "kvqsAddC_32sc_Sfs", kvq_32sc{3, -4}, s32c, s32c));
  t.push_back(value_first_sf(b, "kvqsAddC_32sc_ISfs", kvq_32sc{3, -4}, s32c));
  t.push_back(three_arrays(b, "kvqsMul_16s", s16, s16, s16));
  t.push_back(two_arrays(b, "kvqsMul_16s_I", s16, s16));
  t.push_back(three_arrays(b, "kvqsMul_16s32f", s16, s16, f32));
  t.push_back(three_arrays_sf(b, "kvqsMul_16s32s_Sfs", s16, s16, s32));
  t.push_back(three_arrays_sf(b, "kvqsMul_16u16s_Sfs", u16, s16, s16));
  t.push_back(three_arrays(b, "kvqsMul_8u16u", u8, u8, u16));
  // A real operand against a complex one: both have n elements, so at n = 17 the first array has
  // 17 scalars and the other two have 34 each.
  t.push_back(three_arrays_sf(b, "kvqsMul_32s32sc_Sfs", s32, s32c, s32c));
  t.push_back(two_arrays_sf(b, "kvqsMul_32s32sc_ISfs", s32, s32c));
  t.push_back(value_between_sf(b, "kvqsMulC_8u_Sfs", uint8_t(3), u8, u8));
  t.push_back(value_first_sf(b, "kvqsMulC_8u_ISfs", uint8_t(3), u8));
  t.push_back(value_between_sf(b, "kvqsMulC_16s_Sfs", int16_t(-3), s16, s16));
  t.push_back(value_first_sf(b, "kvqsMulC_16s_ISfs", int16_t(-3), s16));
  t.push_back(value_first(b, "kvqsMulC_16s_I", int16_t(-3), s16));
  t.push_back(value_between_sf(b, "kvqsMulC_16sc_Sfs", kvq_16sc{3, -4}, s16c, s16c));
  t.push_back(value_first_sf(b, "kvqsMulC_16sc_ISfs", kvq_16sc{3, -4}, s16c));
  t.push_back(value_between_sf(b, "kvqsMulC_32s_Sfs", int32_t(-3), s32, s32));
  t.push_back(value_first_sf(b, "kvqsMulC_32s_ISfs", int32_t(-3), s32));
  t.push_back(value_between_sf(b, "kvqsMulC_32sc_Sfs", kvq_32sc{3, -4}, s32c, s32c));
  t.push_back(value_first_sf(b, "kvqsMulC_32sc_ISfs", kvq_32sc{3, -4}, s32c));
  // Transforms: lengths that reach the kernels, the in-cache cores, the
  // direct, prime-factor and convolution DFTs and (order 18) the large FFT
  // with its bit reversal. The direct kernel takes 17 in every build and 53
  // in the 512-bit builds only (the convolution elsewhere).
  const std::vector<int32_t> orders = {4, 64, 1024, 1 << 18};
  // These lengths go to the spec maker unchanged, unlike the FFT lengths, which spec_transform
  // turns into orders.
  const std::vector<int32_t> dft_lengths = {7, 17, 53, 60, 97, 1000};
  for (const auto& [p, c, r] : std::vector<std::tuple<std::string, Array, Array>>{
           {"32f", f32c, f32}, {"64f", f64c, f64}}) {
    const std::string cc = p + "c";
    // Two scalars more than the real signal: 1026 for a length of 1024.
    const Array ccs{r.scalar, 1, 2};
    for (const std::string dir : {"Fwd", "Inv"}) {
      // The maker, the release and the transform of a row carry the same suffix. The rows ending
      // in `cc` use arrays of interleaved pairs, while those ending in `p` use four separate real
      // arrays, two read and two written. Keep the three names in step when adding a row.
      t.push_back(spec_transform(b, "kvqsFFT" + dir + "_CToC_" + cc, "kvqsFFTInitAlloc_C_" + cc,
                                 "kvqsFFTFree_C_" + cc, true, {c, c}, orders));
      t.push_back(spec_transform(b, "kvqsFFT" + dir + "_CToC_" + cc + "_I",
                                 "kvqsFFTInitAlloc_C_" + cc, "kvqsFFTFree_C_" + cc, true, {c},
                                 orders));
      t.push_back(spec_transform(b, "kvqsFFT" + dir + "_CToC_" + p, "kvqsFFTInitAlloc_C_" + p,
                                 "kvqsFFTFree_C_" + p, true, {r, r, r, r}, orders));
      t.push_back(spec_transform(b, "kvqsDFT" + dir + "_CToC_" + cc, "kvqsDFTInitAlloc_C_" + cc,
                                 "kvqsDFTFree_C_" + cc, false, {c, c}, dft_lengths));
      t.push_back(spec_transform(b, "kvqsDFT" + dir + "_CToC_" + p, "kvqsDFTInitAlloc_C_" + p,
                                 "kvqsDFTFree_C_" + p, false, {r, r, r, r}, dft_lengths));
    }
    const std::vector<std::pair<std::string, std::string>> real_forms = {
        {"Fwd_RToPack_", "Inv_PackToR_"}, {"Fwd_RToPerm_", "Inv_PermToR_"}, {"Fwd_RToCCS_", "Inv_CCSToR_"}};
    for (const auto& [forward, inverse] : real_forms) {
      const bool ccs_form = forward == "Fwd_RToCCS_";
      // The CCS form is the one that needs the two extra scalars; the other two forms fit in as
      // many scalars as the signal has.
      const Array packed = ccs_form ? ccs : r;
      t.push_back(spec_transform(b, "kvqsFFT" + forward + p, "kvqsFFTInitAlloc_R_" + p,
                                 "kvqsFFTFree_R_" + p, true, {r, packed}, orders));
      // The inverse reads random values as its packed input, not the result of a forward
      // transform. That is enough here, because a run is compared with another run on the same
      // input and not with a known answer.
      t.push_back(spec_transform(b, "kvqsFFT" + inverse + p, "kvqsFFTInitAlloc_R_" + p,
                                 "kvqsFFTFree_R_" + p, true, {packed, r}, orders));
      // The in-place array takes the packed size, the larger of the two sides, so that the CCS
      // result fits where the signal was.
      t.push_back(spec_transform(b, "kvqsFFT" + forward + p + "_I", "kvqsFFTInitAlloc_R_" + p,
                                 "kvqsFFTFree_R_" + p, true, {packed}, orders));
      t.push_back(spec_transform(b, "kvqsDFT" + forward + p, "kvqsDFTInitAlloc_R_" + p,
                                 "kvqsDFTFree_R_" + p, false, {r, packed}, dft_lengths));
      t.push_back(spec_transform(b, "kvqsDFT" + inverse + p, "kvqsDFTInitAlloc_R_" + p,
                                 "kvqsDFTFree_R_" + p, false, {packed, r}, dft_lengths));
    }
  }
  return t;
}

// The layout routines under the descriptor backends: strided scales and
// copies, the real gathers and scatters, the split scale.
std::vector<Entry> layout_entries(const Build& b) {
  // The routines in this table answer no status, so each lambda returns 0 and the check rests on
  // the array bytes alone. Each entry gets its call without a null test, so the skip in
  // check_entries does not apply: a name listed here has to exist in every build that is run.
  std::vector<Entry> t;
  const Array f32{Scalar::f32}, f64{Scalar::f64}, f32c{Scalar::f32, 2}, f64c{Scalar::f64, 2};
  // The factor is passed by address, so its C++ type decides how many bytes the routine finds
  // there. The complex arrays are scaled by a real factor of their own precision: 0.5f for
  // dft_csscal, 0.5 for dft_zdscal.
  const auto scale = [&](std::string name, Array a, auto factor) {
    auto f = symbol<void(const int64_t*, const void*, void*, const int64_t*)>(b, name);
    return Entry{name, {a}, [f, factor](const Arrays& x, int32_t n) {
                   const int64_t count = n, increment = 1;
                   f(&count, &factor, x[0], &increment);
                   return 0;
                 }};
  };
  t.push_back(scale("dft_sscal", f32, 0.5f));
  t.push_back(scale("dft_dscal", f64, 0.5));
  t.push_back(scale("dft_csscal", f32c, 0.5f));
  t.push_back(scale("dft_zdscal", f64c, 0.5));
  for (const auto& [name, a] : std::vector<std::pair<std::string, Array>>{
           {"dft_dcopy", f64}, {"dft_ccopy", f32c}, {"dft_zcopy", f64c}}) {
    // Counts and increments are passed by address too, as 64-bit integers. They are aligned locals
    // of the lambda, so only the data arrays are ever shifted.
    auto f = symbol<void(const int64_t*, const void*, const int64_t*, void*, const int64_t*)>(b, name);
    t.push_back({name, {a, a}, [f](const Arrays& x, int32_t n) {
                   const int64_t count = n, increment = 1;
                   f(&count, x[0], &increment, x[1], &increment);
                   return 0;
                 }});
  }
  // n values of 3 sequences, strided 2 apart on the caller's side.
  const Array sequences32{Scalar::f32, 6}, sequences64{Scalar::f64, 6};
  const Array rows32{Scalar::f32, 3}, rows64{Scalar::f64, 3};
  using move_fn = void(int64_t, int64_t, void*, int64_t, void*, int64_t, int64_t);
  for (const auto& [name, caller, rows] : std::vector<std::tuple<std::string, Array, Array>>{
           {"gather_s_s", sequences32, rows32}, {"gather_d_d", sequences64, rows64}}) {
    auto f = symbol<move_fn>(b, name);
    t.push_back({name, {caller, rows}, [f](const Arrays& x, int32_t n) {
                   // Value i of sequence s lies at 2 * i + 2 * n * s on the caller's side and at n
                   // * s + i in the rows. At n = 17 the last one read is scalar 2 * 16 + 34 * 2 =
                   // 100 of the 102 available.
                   f(n, 3, x[1], n, x[0], 2, 2 * int64_t(n));
                   return 0;
                 }});
    // Adjacent sequences: the tile path.
    t.push_back({name + " adjacent", {caller, rows}, [f](const Arrays& x, int32_t n) {
                   // With stride 3 and distance 1, value i of sequence s lies at 3 * i + s. This
                   // uses the first 3n scalars of the caller's array, 51 of 102 at n = 17; the
                   // others keep their fill.
                   f(n, 3, x[1], n, x[0], 3, 1);
                   return 0;
                 }});
  }
  for (const auto& [name, caller, rows] : std::vector<std::tuple<std::string, Array, Array>>{
           {"scatter_s_s", sequences32, rows32}, {"scatter_d_d", sequences64, rows64}}) {
    auto f = symbol<move_fn>(b, name);
    // The rows are the source here, so they come first in the array list and the caller's side
    // second. The caller's array starts filled with random values, and the comparison covers the
    // gaps between strided elements, so a stray write into them by a shifted run shows up.
    t.push_back({name, {rows, caller}, [f](const Arrays& x, int32_t n) {
                   f(n, 3, x[0], n, x[1], 2, 2 * int64_t(n));
                   return 0;
                 }});
  }
  for (const auto& [name, a] : std::vector<std::pair<std::string, Array>>{{"scal_ss", f32}, {"scal_dd", f64}}) {
    // The factor is passed by value, so its type belongs to the signature and the two precisions
    // cannot share one lookup.
    if (a.scalar == Scalar::f32) {
      auto f = symbol<void(int64_t, float*, float*, float)>(b, name);
      t.push_back({name, {a, a}, [f](const Arrays& x, int32_t n) {
                     f(n, static_cast<float*>(x[0]), static_cast<float*>(x[1]), 0.5f);
                     return 0;
                   }});
    } else {
      auto f = symbol<void(int64_t, double*, double*, double)>(b, name);
      t.push_back({name, {a, a}, [f](const Arrays& x, int32_t n) {
                     f(n, static_cast<double*>(x[0]), static_cast<double*>(x[1]), 0.5);
                     return 0;
                   }});
    }
  }
  return t;
}

// Shifts of a call: one byte and half the widest element of its arrays
// (no element on a multiple of its size), and one element (elements in
// place, but pairs of them off the boundary of a wider move).
std::vector<int> shifts_of(int widest) {
  // Eight-byte elements give {1, 4, 8}, four-byte ones {1, 2, 4}, two-byte ones {1, 2} and bytes
  // {1}. The conditions keep a shift of 1 from appearing twice.
  std::vector<int> shifts = {1};
  if (widest / 2 > 1) shifts.push_back(widest / 2);
  if (widest > 1) shifts.push_back(widest);
  return shifts;
}
// One shift applies to all arrays of a call, so the widest element decides. For 16-bit inputs with
// a 32-bit result the shifts are {1, 2, 4}; the shift by 2 misaligns the result while the inputs
// stay on multiples of their size.
std::vector<int> shifts_of(const Entry& e) {
  int widest = 1;
  for (const Array& a : e.arrays) widest = std::max(widest, bytes_of(a.scalar));
  return shifts_of(widest);
}

// For each entry and length, one aligned call gives the reference bytes and each shifted call on
// equal input has to reproduce them. The ASSERT macros leave this function at once, so a bad
// status or unknown name ends the rest of the table for this build, while differing bytes are
// reported and the loop goes on.
void check_entries(const Build& b, const std::vector<Entry>& table) {
  uint64_t stream = 0;
  for (const Entry& e : table) {
    if (!e.call) {
      // The builds carry different parts of the layer; a name no build
      // carries is a mistake of the table.
      bool elsewhere = false;
      for (const Build& other : all_builds)
        elsewhere = elsewhere || find_build_symbol("dft", other.tag, e.name) != nullptr;
      ASSERT_TRUE(elsewhere) << e.name << ": no build has it";
      continue;
    }
    for (int32_t n : e.lengths) {
      // Each pair of entry and length draws its own values, and the aligned and shifted objects
      // below share the number so that they start from identical contents.
      ++stream;
      Arrays aligned(e.arrays, n, 0, stream);
      const int want_status = e.call(aligned, n);
      // The aligned call has to succeed first; otherwise two runs that both refuse their arguments
      // would leave equal arrays and look like a pass.
      ASSERT_EQ(want_status, 0) << e.name << " " << b.tag << " n " << n << " aligned";
      const std::vector<unsigned char> want = aligned.contents();
      for (int shift : shifts_of(e)) {
        Arrays shifted(e.arrays, n, shift, stream);
        ASSERT_EQ(e.call(shifted, n), 0) << e.name << " " << b.tag << " n " << n << " shift " << shift;
        // The comparison is on raw bytes, so for floating-point arrays even -0.0 against 0.0
        // counts as a difference.
        EXPECT_TRUE(shifted.contents() == want)
            << e.name << " " << b.tag << " n " << n << " shift " << shift
            << ": results differ from the aligned call";
      }
    }
  }
}

TEST(MisalignedArrays, SignalPrimitives) {
  for_each_build([](const Build& b) { check_entries(b, primitive_entries(b)); });
}

TEST(MisalignedArrays, LayoutRoutines) {
  for_each_build([](const Build& b) { check_entries(b, layout_entries(b)); });
}

// ---- The descriptor interface -----------------------------------------------

struct Transform {
  bool double_precision;
  bool real;
  // The last length is the fastest-varying dimension, the one that is halved in a conjugate-even
  // spectrum.
  std::vector<long> lengths;  // row-major
  long count = 1;
};

// Gives the label for failure messages: three real single-precision transforms of length 32 read
// "single real 32 x3".
std::string describe(const Transform& t) {
  std::string s = std::string(t.double_precision ? "double " : "single ") +
                  (t.real ? "real" : "complex");
  for (long n : t.lengths) s += " " + std::to_string(n);
  if (t.count > 1) s += " x" + std::to_string(t.count);
  return s;
}

// Out of place, forward then backward, with packed strides on both sides
// (conjugate-even results in complex storage for the real domain).
struct Descriptor {
  // The destructor frees the handle on every way out of check_transform, including the early
  // return of a failed ASSERT. Pass it by reference, since a copy would free the same handle
  // again.
  dfti_descriptor* handle = nullptr;
  ~Descriptor() { DftiFreeDescriptor(&handle); }
};

// Configures and commits a descriptor for one direction and answers 0 on success. The handle
// belongs to `d` from its creation on, so a failure in a later step needs no cleanup here.
long make(Descriptor& d, const Transform& t, bool backward) {
  const int precision = t.double_precision ? DFTI_VAL_DOUBLE : DFTI_VAL_SINGLE;
  const int domain = t.real ? DFTI_VAL_REAL : DFTI_VAL_COMPLEX;
  const long rank = long(t.lengths.size());
  // A single dimension is passed as the length itself, several as a pointer to the list.
  long status = rank == 1 ? DftiCreateDescriptor(&d.handle, precision, domain, 1L, t.lengths[0])
                          : DftiCreateDescriptor(&d.handle, precision, domain, rank, t.lengths.data());
  if (status) return status;
  // Statuses are joined with |=, so the result is nonzero once any setting failed, but after
  // several failures it need not be one of the library's codes.
  status |= DftiSetValue(d.handle, DFTI_CFG_PLACEMENT, int(DFTI_VAL_NOT_INPLACE));
  // Packed strides: the fastest dimension of a conjugate-even side holds n / 2 + 1.
  std::vector<long> real_strides(rank + 1, 0), half_strides(rank + 1, 0);
  // Entry 0 of each stride list stays 0 as the offset, and dimension i takes entry i + 1. For a
  // real 12 x 10 transform the loop gives {0, 10, 1} for the reals and {0, 6, 1} for the spectrum,
  // and ends with steps of 120 and 72, the sizes of one whole transform.
  long real_step = 1, half_step = 1;
  for (long i = rank - 1; i >= 0; --i) {
    real_strides[i + 1] = real_step;
    half_strides[i + 1] = half_step;
    real_step *= t.lengths[i];
    // Only the last dimension of a real transform is shortened. For complex transforms both steps
    // stay equal, so either serves as the distance below.
    half_step *= (t.real && i == rank - 1) ? t.lengths[i] / 2 + 1 : t.lengths[i];
  }
  if (t.real) {
    status |= DftiSetValue(d.handle, DFTI_CFG_CONJUGATE_EVEN_STORAGE, int(DFTI_VAL_COMPLEX_COMPLEX));
    // Input and output layouts trade places between the directions, which is why each direction
    // has a descriptor of its own. Strides count elements of their side: reals for the signal,
    // complex values for the spectrum.
    status |= DftiSetValue(d.handle, DFTI_CFG_INPUT_STRIDES,
                           (backward ? half_strides : real_strides).data());
    status |= DftiSetValue(d.handle, DFTI_CFG_OUTPUT_STRIDES,
                           (backward ? real_strides : half_strides).data());
  }
  if (t.count > 1) {
    status |= DftiSetValue(d.handle, DFTI_CFG_NUMBER_OF_TRANSFORMS, t.count);
    // Distances follow the same swap. For three real transforms of length 32 they are 32 reals on
    // one side and 17 complex values on the other.
    status |= DftiSetValue(d.handle, DFTI_CFG_INPUT_DISTANCE, backward ? half_step : real_step);
    status |= DftiSetValue(d.handle, DFTI_CFG_OUTPUT_DISTANCE, backward ? real_step : half_step);
  }
  // Committing comes last, after all settings, and is left out if one of them was refused.
  if (status) return status;
  return DftiCommitDescriptor(d.handle);
}

// Reads `count` scalars, not complex values: each real becomes the real part of an entry with a
// zero imaginary part, so the two halves of a complex number are compared as separate entries. The
// bytewise copy is needed because the shifted arrays are misaligned for T.
template <class T>
std::vector<std::complex<long double>> values_of(const void* at, size_t count) {
  std::vector<std::complex<long double>> values(count);
  for (size_t i = 0; i < count; ++i) {
    T v;
    std::memcpy(&v, static_cast<const unsigned char*>(at) + i * sizeof(T), sizeof v);
    values[i] = v;
  }
  return values;
}

// T has to match t.double_precision, since it sets the element size of the arrays while the
// descriptors take their precision from `t`.
template <class T>
void check_transform(const Transform& t, std::string_view tag) {
  // For a real 12 x 10 transform total is 120 and half is 12 * 6 = 72; for a complex one the two
  // are equal.
  long total = 1, half = 1;
  for (size_t i = 0; i < t.lengths.size(); ++i) {
    total *= t.lengths[i];
    half *= (t.real && i + 1 == t.lengths.size()) ? t.lengths[i] / 2 + 1 : t.lengths[i];
  }
  const Scalar scalar = sizeof(T) == 8 ? Scalar::f64 : Scalar::f32;
  const int reals = t.real ? 1 : 2;
  // Input, spectrum, and the backward result.
  const std::vector<Array> arrays = {{scalar, int(reals * total * t.count)},
                                     {scalar, int(2 * half * t.count)},
                                     {scalar, int(reals * total * t.count)}};
  Descriptor forward, backward;
  ASSERT_EQ(make(forward, t, false), 0) << describe(t);
  ASSERT_EQ(make(backward, t, true), 0) << describe(t);
  const auto run = [&](const Arrays& x) {
    // The backward transform reads the spectrum this call has just written, so the order matters,
    // and a deviation in the forward result also carries into x[2].
    EXPECT_EQ(DftiComputeForward(forward.handle, x[0], x[1]), 0) << describe(t);
    EXPECT_EQ(DftiComputeBackward(backward.handle, x[1], x[2]), 0) << describe(t);
  };
  // Length 1 makes each array exactly `per` scalars long. Stream 7 is used again for the shifted
  // objects, so that all runs start from the same input.
  Arrays aligned(arrays, 1, 0, 7);
  run(aligned);
  const size_t spectrum = size_t(2 * half * t.count), result = size_t(reals * total * t.count);
  for (int shift : shifts_of(int(sizeof(T)))) {
    Arrays shifted(arrays, 1, shift, 7);
    run(shifted);
    const std::string name = describe(t) + " " + std::string(tag) + " shift " + std::to_string(shift);
    // The same algorithm runs whatever the alignment; a bound rather than
    // bits leaves room for a vector path that needs its own alignment.
    expect_within_bound<T>(name + " forward", values_of<T>(shifted[1], spectrum),
                           values_of<T>(aligned[1], spectrum), size_t(total));
    expect_within_bound<T>(name + " backward", values_of<T>(shifted[2], result),
                           values_of<T>(aligned[2], result), size_t(total));
  }
}

TEST(MisalignedArrays, DescriptorTransforms) {
  // Unlike the two tests above, this one does not go through the builds itself. It calls the
  // public interface as the process has it set up, and the tag serves only to name the forced
  // build, if there is one, in the messages.
  const auto forced = forced_build();
  const std::string tag = forced ? std::string(forced->tag) : "dispatched";
  // The fields are precision, domain, lengths and count: {false, false, {16}, 5} is five
  // single-precision complex transforms of length 16. The table mixes powers of two, composite
  // lengths, the prime 97, several dimensions and batches.
  const std::vector<Transform> transforms = {
      {false, false, {8}},          {false, false, {60}},        {false, false, {97}},
      {false, false, {1 << 14}},    {false, false, {16, 12}},    {false, false, {16}, 5},
      {false, true, {16}},          {false, true, {30}},         {false, true, {97}},
      {false, true, {4096}},        {false, true, {12, 10}},     {false, true, {64, 32}},
      {false, true, {8, 6, 4}},     {false, true, {32}, 3},      {true, false, {8}},
      {true, false, {60}},          {true, false, {97}},         {true, false, {1 << 14}},
      {true, false, {16, 12}},      {true, true, {16}},          {true, true, {30}},
      {true, true, {4096}},         {true, true, {12, 10}},      {true, true, {64, 32}},
      {true, true, {32}, 3}};
  for (const Transform& t : transforms) {
    if (t.double_precision)
      check_transform<double>(t, tag);
    else
      check_transform<float>(t, tag);
  }
}

}  // namespace
}  // namespace nxr::test
