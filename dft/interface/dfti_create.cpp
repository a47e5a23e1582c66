// The creating descriptor functions: check the arguments, turn the caller's
// row-major lengths into the fastest-first order kept inside, and let the
// chosen build's creator of the kind make the descriptor.
#include <atomic>
#include <cstdarg>

#include "dft/interface/descriptor.h"
#include "service/service.h"

namespace {

// Sizes the stack arrays below, so a dimension must be tested against it before any length is
// copied. The node constructor refuses ranks above 7 as well, and the two limits have to move
// together.
constexpr long max_dimension = 7;

// Needed only by the variadic entry; the _s_ and _d_ entries fix the precision themselves.
bool valid_precision(int precision) {
  return precision == DFTI_VAL_SINGLE || precision == DFTI_VAL_DOUBLE;
}

bool valid_domain(int domain) { return domain == DFTI_VAL_COMPLEX || domain == DFTI_VAL_REAL; }

// Caller order (slowest first) to the order kept inside (fastest first).
void reverse_lengths(const long* row_major, long dimension, long* fastest_first) {
  // With dimension 3, {4, 3, 2} becomes {2, 3, 4}: index 0 takes row_major[2], the dimension that
  // varies fastest.
  for (long i = 0; i < dimension; ++i) fastest_first[i] = row_major[dimension - 1 - i];
}

// Expects a precision, domain and dimension that were already checked. Whatever is not SINGLE goes
// to a double creator and whatever is not COMPLEX to a real one, so an unchecked value would pick
// a kind silently instead of failing.
int create_several(dfti_descriptor** handle, int precision, int domain, long dimension,
                   const long* fastest_first) {
  const int rank = int(dimension);
  if (precision == DFTI_VAL_SINGLE)
    return domain == DFTI_VAL_COMPLEX ? nxr_dft_dfti_create_scmd(handle, rank, fastest_first)
                                      : nxr_dft_dfti_create_srmd(handle, rank, fastest_first);
  return domain == DFTI_VAL_COMPLEX ? nxr_dft_dfti_create_dcmd(handle, rank, fastest_first)
                                    : nxr_dft_dfti_create_drmd(handle, rank, fastest_first);
}

// Last step of each creating entry. The threading hooks are filled in only after a successful
// creation, because on failure there may be no descriptor behind *handle to follow.
long finish(dfti_descriptor** handle, int status) {
  if (status == 0) nxr_dft_bless_node_omp(*handle);
  return status;
}

// Shared by the two _md entries, which have already checked and cleared the handle. The dimension
// is judged before the array, so dimension 0 with a null array reports an invalid configuration,
// not an inconsistent one.
long create_from_array(dfti_descriptor** handle, int precision, int domain, long dimension,
                       const long* lengths) {
  if (dimension < 1 || dimension > max_dimension) return DFTI_STATUS_INVALID_CONFIGURATION;
  if (!lengths) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  if (!valid_domain(domain)) return DFTI_STATUS_INVALID_CONFIGURATION;
  long fastest_first[max_dimension];
  reverse_lengths(lengths, dimension, fastest_first);
  // Lengths below 1 are refused by the constructor before it allocates.
  return finish(handle, create_several(handle, precision, domain, dimension, fastest_first));
}

template <class Hook>
void fill(Hook& slot, Hook value) {
  // The slots are plain fields that other threads may read or write at the same moment, hence the
  // atomic view. Relaxed order is enough here because the release store that ends
  // nxr_dft_bless_node_omp publishes these writes.
  std::atomic_ref<Hook> shared(slot);
  shared.store(value, std::memory_order_relaxed);
}

}  // namespace

extern "C" {

// The argument after dimension has two shapes: the length itself, as a long, when dimension is 1,
// and a pointer to an array of dimension longs otherwise. A call for 1024 points passes 1, 1024L;
// a 2-D call passes 2 and an array.
long DftiCreateDescriptor(dfti_descriptor** handle, int precision, int domain, long dimension,
                          ...) {
  if (!handle) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  *handle = nullptr;
  // Must precede va_arg, since the dimension decides which type is read, and must precede the
  // copy, since lengths has room for seven entries.
  if (dimension < 1 || dimension > max_dimension) return DFTI_STATUS_INVALID_CONFIGURATION;
  long lengths[max_dimension];
  va_list args;
  va_start(args, dimension);
  if (dimension == 1) {
    lengths[0] = va_arg(args, long);
    va_end(args);
    if (lengths[0] <= 0) return DFTI_STATUS_INVALID_CONFIGURATION;
  } else {
    const long* given = va_arg(args, const long*);
    va_end(args);
    if (!given) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
    reverse_lengths(given, dimension, lengths);
  }
  // Tested after the lengths, so a null array is reported as inconsistent even when precision or
  // domain is wrong too.
  if (!valid_precision(precision) || !valid_domain(domain))
    return DFTI_STATUS_INVALID_CONFIGURATION;
  // One dimension too makes a descriptor of the multi-dimensional kind.
  return finish(handle, create_several(handle, precision, domain, dimension, lengths));
}

long DftiCreateDescriptor_s_md(dfti_descriptor** handle, int domain, long dimension,
                               const long* lengths) {
  if (!handle) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  *handle = nullptr;
  return create_from_array(handle, DFTI_VAL_SINGLE, domain, dimension, lengths);
}

long DftiCreateDescriptor_d_md(dfti_descriptor** handle, int domain, long dimension,
                               const long* lengths) {
  if (!handle) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  *handle = nullptr;
  return create_from_array(handle, DFTI_VAL_DOUBLE, domain, dimension, lengths);
}

// Uses the creators of the one-dimensional kind, unlike DftiCreateDescriptor with dimension 1,
// which goes through create_several.
long DftiCreateDescriptor_s_1d(dfti_descriptor** handle, int domain, long length) {
  if (!handle) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  *handle = nullptr;
  if (length <= 0 || !valid_domain(domain)) return DFTI_STATUS_INVALID_CONFIGURATION;
  return finish(handle, domain == DFTI_VAL_COMPLEX ? nxr_dft_dfti_create_sc1d(handle, length)
                                                   : nxr_dft_dfti_create_sr1d(handle, length));
}

long DftiCreateDescriptor_d_1d(dfti_descriptor** handle, int domain, long length) {
  if (!handle) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  *handle = nullptr;
  if (length <= 0 || !valid_domain(domain)) return DFTI_STATUS_INVALID_CONFIGURATION;
  return finish(handle, domain == DFTI_VAL_COMPLEX ? nxr_dft_dfti_create_dc1d(handle, length)
                                                   : nxr_dft_dfti_create_dr1d(handle, length));
}

// Every creating thread stores the same addresses, so the table needs no
// lock; the cache-size slot is the constructor's.
void nxr_dft_bless_node_omp(dfti_descriptor* descriptor) {
  nxrapi_entries* hooks = descriptor ? descriptor->threading : nullptr;
  // The acquire load pairs with the release store at the end: a thread that sees getDynamic filled
  // also sees the slots written before it. Nodes made by one build's constructor share one table,
  // so later creations usually stop here.
  if (!hooks || std::atomic_ref(hooks->getDynamic).load(std::memory_order_acquire)) return;
  fill(hooks->setDynamic, setDynamic);
  fill(hooks->getMaxThreadsDFT, getMaxThreadsDFT);
  fill(hooks->getNumCoresPerSocket, getNumCoresPerSocket);
  fill(hooks->getNumSockets, getNumSockets);
  // The team launchers have signatures of their own and are stored under the table's common
  // routine type. Code that calls through such a slot has to cast it back to the launcher's real
  // type first.
  fill(hooks->ttl_parallel_team, reinterpret_cast<dfti_routine>(ttl_parallel_team));
  fill(hooks->ttl_parallel_dynamic_team, reinterpret_cast<dfti_routine>(ttl_parallel_dynamic_team));
  fill(hooks->ttl_parallel_syncable_team,
       reinterpret_cast<dfti_routine>(ttl_parallel_syncable_team));
  fill(hooks->ttl_parallel_syncable_dynamic_team,
       reinterpret_cast<dfti_routine>(ttl_parallel_syncable_dynamic_team));
  fill(hooks->ttl_parallel_syncable_nested_team,
       reinterpret_cast<dfti_routine>(ttl_parallel_syncable_nested_team));
  fill(hooks->ttl_barrier, ttl_barrier);
  fill(hooks->isSequentialNXR, isSequentialNXR);
  // Slot 0 last: a filled slot 0 tells later callers the table is complete.
  std::atomic_ref(hooks->getDynamic).store(getDynamic, std::memory_order_release);
}

}  // extern "C"
