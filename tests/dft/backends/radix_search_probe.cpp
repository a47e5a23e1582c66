// The radix search of one build, compiled with that build's macros into the
// radix search test and reached there under the build's namespace.
#include <cstdint>

#include "dft/backends/radix_search.h"

namespace NXR_BUILD_NS::radix_search_probe {

bool split(int64_t n, int32_t entry[5]) {
  radix_search::factorization_entry e{};
  if (!radix_search::search(n, e)) return false;
  entry[0] = e.n;
  entry[1] = e.count;
  entry[2] = e.f1;
  entry[3] = e.f2;
  entry[4] = e.f3;
  return true;
}

int table_rows() {
  int rows = 0;
  while (radix_search::factorization_db[rows].n != 0) ++rows;
  return rows;
}

}  // namespace NXR_BUILD_NS::radix_search_probe
