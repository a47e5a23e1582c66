// One element of a caller's array read or written at any byte address.
// Callers' arrays need no alignment, and a typed access to an element that
// does not lie on a multiple of its size is undefined. The scalar
// remainders of the vector loops go through these.
#ifndef NXR_DFT_PRIMITIVES_ELEMENT_ACCESS_H
#define NXR_DFT_PRIMITIVES_ELEMENT_ACCESS_H

#include "common/build_tag.h"

namespace NXR_BUILD_NS {

// An element read through a packed wrapper is defined at any address and
// stays an access of the element's own type, so the vectoriser still joins
// neighbouring elements into one wide move; a memcpy of a double turns it
// into an integer load that it no longer pairs.
template <class T>
struct [[gnu::packed, gnu::may_alias]] unaligned_element {
  T value;
};

template <class T>
inline T read_element(const T* at) {
  return reinterpret_cast<const unaligned_element<T>*>(at)->value;
}

template <class T, class V>
inline void write_element(T* at, V value) {
  reinterpret_cast<unaligned_element<T>*>(at)->value = static_cast<T>(value);
}

}  // namespace NXR_BUILD_NS

#endif
