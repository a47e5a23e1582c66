// Random test data that can be replayed. The process draws one base seed,
// from NXR_TEST_SEED when set (decimal or 0x-hex), otherwise at random; each
// Random object derives its own stream from the base seed, the running test's
// name and a stream number, so a failing test is replayed exactly by running
// it again with NXR_TEST_SEED set to the printed value. When a test that drew
// random data fails, the seed is printed after the failure; describe() gives
// the same text for a SCOPED_TRACE.
#ifndef NXR_TESTS_KIT_RANDOM_DATA_H
#define NXR_TESTS_KIT_RANDOM_DATA_H

#include <complex>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace nxr::test {

// The process's base seed (drawn once).
std::uint64_t base_seed();

class Random {
 public:
  explicit Random(std::uint64_t stream = 0);

  std::uint64_t seed() const { return seed_; }
  // "random data: NXR_TEST_SEED=<base> (stream <n> of <test>)"
  std::string describe() const;

  // Uniform in [-1, 1), from 52 random bits (the same on every platform).
  double uniform();
  // Uniform in [0, bound), unbiased.
  std::uint64_t below(std::uint64_t bound);

  template <class T> void fill(std::span<T> values) {
    for (T& value : values) value = static_cast<T>(uniform());
  }
  template <class T> void fill(std::span<std::complex<T>> values) {
    for (std::complex<T>& value : values) {
      const double real = uniform();
      value = std::complex<T>(static_cast<T>(real), static_cast<T>(uniform()));
    }
  }
  template <class T> std::vector<T> reals(std::size_t count) {
    std::vector<T> values(count);
    fill(std::span<T>(values));
    return values;
  }
  template <class T> std::vector<std::complex<T>> complexes(std::size_t count) {
    std::vector<std::complex<T>> values(count);
    fill(std::span<std::complex<T>>(values));
    return values;
  }

 private:
  std::uint64_t seed_;
  std::uint64_t stream_;
  std::string test_name_;
  // xoshiro256** (Blackman and Vigna): several times cheaper per draw than
  // a Mersenne twister, which matters under user-mode emulation, where the
  // draws of the matrix tests were half of the run.
  std::uint64_t state_[4];
  std::uint64_t next();
};

}  // namespace nxr::test

#endif
