// A byte array with guard bytes on both sides and a chosen start residue
// modulo 64, for kernels that must write exactly their range at any
// address. Cheaper than the kit's guarded buffer for the hundreds of
// thousands of small cases the fill and copy tables run.
#ifndef NXR_TESTS_VECPRIM_BYTE_BUFFER_H
#define NXR_TESTS_VECPRIM_BYTE_BUFFER_H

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
  bool guards_intact() const {
    for (uint8_t* p = storage_; p < data_; ++p)
      if (*p != guard_value) return false;
    for (uint8_t* p = data_ + bytes_; p < storage_ + total_; ++p)
      if (*p != guard_value) return false;
    return true;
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
