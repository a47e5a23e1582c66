// A byte array with guard bytes on both sides and a chosen start residue
// modulo 64, for kernels that must write exactly their range at any
// address. Cheaper than the kit's guarded buffer for the hundreds of
// thousands of small cases the fill and copy tables run.
#ifndef NXR_TESTS_VECPRIM_BYTE_BUFFER_H
#define NXR_TESTS_VECPRIM_BYTE_BUFFER_H

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace nxr::test::vecprim {

inline constexpr uint8_t guard_value = 0xA5;

class ByteBuffer {
 public:
  ByteBuffer(int64_t bytes, int residue, uint8_t initial = 0x5A) : bytes_(bytes) {
    total_ = static_cast<size_t>(bytes + 2 * guard_ + 64);
    storage_ = static_cast<uint8_t*>(::operator new(total_, std::align_val_t(64)));
    std::memset(storage_, guard_value, total_);
    data_ = storage_ + guard_ + residue;
    std::memset(data_, initial, static_cast<size_t>(bytes));
  }
  ~ByteBuffer() { ::operator delete(storage_, std::align_val_t(64)); }
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;

  uint8_t* data() { return data_; }
  // Whether every byte outside [data, data + bytes) still holds the guard.
  // Compared with a run of guard bytes by memcmp: byte loops compiled at
  // the test units' level were a quarter of the multiply tests' time.
  bool guards_intact() const {
    static const std::array<uint8_t, guard_ + 64> run = [] {
      std::array<uint8_t, guard_ + 64> bytes;
      bytes.fill(guard_value);
      return bytes;
    }();
    const size_t before = static_cast<size_t>(data_ - storage_);
    const size_t after = static_cast<size_t>(storage_ + total_ - (data_ + bytes_));
    return std::memcmp(storage_, run.data(), before) == 0 &&
           std::memcmp(data_ + bytes_, run.data(), after) == 0;
  }

 private:
  static constexpr int64_t guard_ = 128;
  int64_t bytes_;
  size_t total_;
  uint8_t* storage_;
  uint8_t* data_;
};

}  // namespace nxr::test::vecprim

#endif
