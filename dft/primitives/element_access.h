// One element of a caller's array read or written at any byte address.
// Callers' arrays need no alignment, and a typed access to an element that
// does not lie on a multiple of its size is undefined; the copy compiles to
// the same single move. The scalar remainders of the vector loops go
// through these.
#ifndef NXR_DFT_PRIMITIVES_ELEMENT_ACCESS_H
#define NXR_DFT_PRIMITIVES_ELEMENT_ACCESS_H

#include <cstring>

#include "common/build_tag.h"

namespace NXR_BUILD_NS {

template <class T>
inline T read_element(const T* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

template <class T, class V>
inline void write_element(T* at, V value) {
  const T converted = static_cast<T>(value);
  std::memcpy(at, &converted, sizeof converted);
}

}  // namespace NXR_BUILD_NS

#endif
