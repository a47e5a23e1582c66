// Setting and reading configuration values. Integer settings all pass
// through nxr_dft_dfti_set_value_intval, which leaves the descriptor
// uncommitted first; strides, scales and the name go to the descriptor's
// methods. Lengths and strides are turned between the caller's row-major
// order and the fastest-first order kept inside.
#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "dft/interface/descriptor_handle.h"
#include "service/service.h"

namespace {

// Strides carry an offset in front, so the stack arrays below hold max_rank + 1 = 8 longs.
constexpr int max_rank = 7;
// Upper bound for both setting and reading. A parameter numbered above it is refused until this
// constant moves; only the version query is answered before the bound is tested.
constexpr int last_parameter = DFTI_CFG_DESTROY_INPUT;
// Bounds the scan for the end of a caller's descriptor name.
constexpr size_t name_text_limit = 4096;
// Bytes written for a version query; the caller's buffer must be at least this long.
constexpr size_t version_buffer_size = 198;
// Nine characters and the terminating NUL. A name query copies all ten bytes, however short the
// name is.
constexpr size_t name_buffer_size = 10;

// Entries 1 to rank swap ends; entry 0, the offset, stays first.
void reverse_strides(const long* from, int rank, long* to) {
  // With rank 3, {0, 12, 4, 1} becomes {0, 1, 4, 12}. Applying it twice gives the input back, so
  // setting and reading strides share it. Both arrays need rank + 1 entries and must not overlap.
  to[0] = from[0];
  for (int i = 0; i < rank; ++i) to[1 + i] = from[rank - i];
}

// Settings that every node of a chain carries.
template <class Store>
void store_along_chain(dfti_descriptor* d, Store store) {
  // The walk starts at d itself, so a descriptor without a chain gets exactly one store.
  for (dfti_descriptor* node = d; node; node = node->next) store(node);
}

// Reached with a valid descriptor that is already marked uncommitted. Three outcomes are kept
// apart: 0 when stored, NOT_IMPLEMENTED for values that are recognised but unsupported, and a
// break to the inconsistent status at the end for everything else. Domain, precision, transpose
// and commit status have no case, so trying to set them ends there too.
int set_integer(dfti_descriptor* d, long parameter, long value) {
  switch (parameter) {
    // These four are left to the descriptor's methods, whose status is passed on unchanged.
    case DFTI_CFG_NUMBER_OF_TRANSFORMS:
      return d->methods->setNumberOfTransforms(d, value);
    case DFTI_CFG_INPUT_DISTANCE:
      return d->methods->setInputDistance(d, value);
    case DFTI_CFG_OUTPUT_DISTANCE:
      return d->methods->setOutputDistance(d, value);
    case DFTI_CFG_THREAD_LIMIT:
      return d->methods->setThreadLimit(d, value);
    case DFTI_CFG_COMPLEX_STORAGE:
      if (value == DFTI_VAL_COMPLEX_REAL || value == DFTI_VAL_REAL_COMPLEX)
        return DFTI_STATUS_NOT_IMPLEMENTED;
      if (value != DFTI_VAL_COMPLEX_COMPLEX && value != DFTI_VAL_REAL_REAL) break;
      store_along_chain(d, [&](dfti_descriptor* node) { node->complex_storage = int32_t(value); });
      return 0;
    case DFTI_CFG_REAL_STORAGE:
      if (value == DFTI_VAL_REAL_COMPLEX) return DFTI_STATUS_NOT_IMPLEMENTED;
      if (value != DFTI_VAL_REAL_REAL) break;
      store_along_chain(d, [&](dfti_descriptor* node) { node->real_storage = int32_t(value); });
      return 0;
    case DFTI_CFG_CONJUGATE_EVEN_STORAGE:
      if (value == DFTI_VAL_REAL_COMPLEX || value == DFTI_VAL_REAL_REAL)
        return DFTI_STATUS_NOT_IMPLEMENTED;
      if (value != DFTI_VAL_COMPLEX_COMPLEX && value != DFTI_VAL_COMPLEX_REAL) break;
      // Choosing COMPLEX_COMPLEX also replaces a packed format set earlier, while a
      // DFTI_CFG_PACKED_FORMAT call made afterwards still overrides this one. The order of the two
      // calls therefore matters.
      store_along_chain(d, [&](dfti_descriptor* node) {
        node->conjugate_even_storage = int32_t(value);
        // Complex elements on the conjugate-even side are the CCE layout.
        if (value == DFTI_VAL_COMPLEX_COMPLEX) node->packed_format = DFTI_VAL_CCE_FORMAT;
      });
      return 0;
    case DFTI_CFG_PLACEMENT:
      if (value != DFTI_VAL_INPLACE && value != DFTI_VAL_NOT_INPLACE) break;
      store_along_chain(d, [&](dfti_descriptor* node) { node->placement = int32_t(value); });
      return 0;
    case DFTI_CFG_ORDERING:
      if (value == DFTI_VAL_SCRAMBLED) return DFTI_STATUS_NOT_IMPLEMENTED;
      // Backward scrambled order is accepted for the complex domain only.
      if (value == DFTI_VAL_BACKWARD_SCRAMBLED && d->forward_domain == DFTI_VAL_REAL)
        return DFTI_STATUS_NOT_IMPLEMENTED;
      if (value != DFTI_VAL_ORDERED && value != DFTI_VAL_BACKWARD_SCRAMBLED) break;
      store_along_chain(d, [&](dfti_descriptor* node) { node->ordering = int32_t(value); });
      return 0;
    case DFTI_CFG_PACKED_FORMAT:
      // A range test, so it accepts whatever lies between the two constants. A new format numbered
      // between them becomes settable without a change here.
      if (value < DFTI_VAL_CCS_FORMAT || value > DFTI_VAL_CCE_FORMAT) break;
      store_along_chain(d, [&](dfti_descriptor* node) { node->packed_format = int32_t(value); });
      return 0;
    case DFTI_CFG_USER_THREADS:
      // Keeps the narrowing below from changing the number: 4294967297 would otherwise be stored
      // as 1.
      if (value < INT32_MIN || value > INT32_MAX) break;
      store_along_chain(d, [&](dfti_descriptor* node) { node->user_threads = int32_t(value); });
      return 0;
    case DFTI_CFG_WORKSPACE:
      if (value != DFTI_VAL_ALLOW && value != DFTI_VAL_AVOID) break;
      // Stored on this descriptor only; the nodes behind next keep their own value. The
      // destroy-input flag below is handled the same way.
      d->workspace = int32_t(value);
      return 0;
    // Kept as one bit of option_flags, so the other bits must survive both branches. DftiGetValue
    // turns the bit back into ALLOW or AVOID.
    case DFTI_CFG_DESTROY_INPUT:
      if (value == DFTI_VAL_ALLOW)
        d->option_flags |= dfti_option_destroy_input;
      else if (value == DFTI_VAL_AVOID)
        d->option_flags &= ~dfti_option_destroy_input;
      else
        break;
      return 0;
    default:
      break;
  }
  return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
}

// The type of value decides how many bytes reach the caller, so the int and long casts at the
// calls are part of the interface: the caller's variable must have that same type. A null out is
// refused here, which spares the calling cases a test of their own.
template <class Value>
long write_result(void* out, Value value) {
  if (!out) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  std::memcpy(out, &value, sizeof value);
  return 0;
}

long get_version(void* out) {
  if (!out) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  char* buffer = static_cast<char*>(out);
  // Clears the whole buffer first, so whatever the version text does not cover reads as zeros. The
  // last byte is set again after the call, which keeps the result terminated even if the text
  // fills the buffer.
  std::memset(buffer, 0, version_buffer_size);
  const int status = nxr_dft_dfti_get_version_string(buffer, version_buffer_size);
  buffer[version_buffer_size - 1] = '\0';
  return status;
}

}  // namespace

extern "C" {

// Clears the fields that make a descriptor computable but frees nothing. The chain behind next is
// still in place, which is what lets set_integer store a setting on every node. Until the next
// commit the compute entries find a null function and refuse the call.
int nxr_dft_dfti_set_value_intval(dfti_descriptor** handle, const long* parameter,
                                  const long* value) {
  if (!handle) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  dfti_descriptor* d = *handle;
  if (!nxr::dft::valid_descriptor(d)) return DFTI_STATUS_BAD_DESCRIPTOR;
  // Light uncommit: whatever the setting, the descriptor must be committed
  // again before it computes; its plan is released by the next commit.
  d->compute_forward = nullptr;
  d->compute_backward = nullptr;
  d->path_flags &= ~dfti_path_direct;
  d->commit_status = DFTI_VAL_UNCOMMITTED;
  // Comes after the clearing, so even a call refused here or in set_integer leaves the descriptor
  // needing a new commit. DftiSetValue tests the same range earlier and returns with the
  // descriptor untouched.
  if (*parameter < 0 || *parameter > last_parameter) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  return set_integer(d, *parameter, *value);
}

// Reads the one variadic argument with the type its parameter calls for, then hands it to the
// integer path or to a method. A wrong argument type at the call cannot be detected here.
long DftiSetValue(dfti_descriptor* d, int parameter, ...) {
  if (!nxr::dft::valid_descriptor(d)) return DFTI_STATUS_BAD_DESCRIPTOR;
  if (parameter < 0 || parameter > last_parameter) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  const long number = parameter;
  va_list args;
  va_start(args, parameter);
  // The answer for each case that breaks out early, such as a null pointer or a parameter that
  // cannot be set. Breaking instead of returning lets all paths pass the single va_end.
  long status = DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  switch (parameter) {
    case DFTI_CFG_FORWARD_DOMAIN:
    case DFTI_CFG_PRECISION:
    case DFTI_CFG_COMPLEX_STORAGE:
    case DFTI_CFG_REAL_STORAGE:
    case DFTI_CFG_CONJUGATE_EVEN_STORAGE:
    case DFTI_CFG_PLACEMENT:
    case DFTI_CFG_WORKSPACE:
    case DFTI_CFG_ORDERING:
    case DFTI_CFG_TRANSPOSE:
    case DFTI_CFG_PACKED_FORMAT:
    case DFTI_CFG_COMMIT_STATUS:
    // The caller passes an int for this group. -1 arrives as 4294967295, not as a negative long.
    case DFTI_CFG_DESTROY_INPUT: {
      // Widened without sign extension: a negative int is no valid value.
      const long value = long(uint32_t(va_arg(args, int)));
      status = nxr_dft_dfti_set_value_intval(&d, &number, &value);
      break;
    }
    // Read at full width with the sign kept, so the caller must pass a long, not a plain int.
    case DFTI_CFG_NUMBER_OF_TRANSFORMS:
    case DFTI_CFG_INPUT_DISTANCE:
    case DFTI_CFG_OUTPUT_DISTANCE:
    case DFTI_CFG_USER_THREADS:
    case DFTI_CFG_THREAD_LIMIT: {
      const long value = va_arg(args, long);
      status = nxr_dft_dfti_set_value_intval(&d, &number, &value);
      break;
    }
    case DFTI_CFG_FORWARD_SCALE:
    case DFTI_CFG_BACKWARD_SCALE:
      // A float passed through the ellipsis is promoted to double, so this read serves both
      // precisions.
      status = d->methods->setScale(d, parameter, va_arg(args, double));
      break;
    case DFTI_CFG_INPUT_STRIDES:
    case DFTI_CFG_OUTPUT_STRIDES: {
      const long* given = va_arg(args, const long*);
      // Guards the local array: the reversal reads and writes rank + 1 entries, and eight is all
      // there is room for.
      if (!given || d->rank < 1 || d->rank > max_rank) break;
      long strides[max_rank + 1];
      reverse_strides(given, d->rank, strides);
      status = parameter == DFTI_CFG_INPUT_STRIDES ? d->methods->setInputStrides(d, strides)
                                                   : d->methods->setOutputStrides(d, strides);
      break;
    }
    case DFTI_CFG_DESCRIPTOR_NAME: {
      const char* text = va_arg(args, const char*);
      if (!text) break;
      // The length is measured here with a bound, so a text without a NUL is not scanned past 4096
      // characters. What becomes of a name longer than the record holds is up to the method.
      status = d->methods->setDescriptorName(d, text, nxr_serv_strnlen_s(text, name_text_limit), 0);
      break;
    }
    default:
      break;
  }
  va_end(args);
  return status;
}

// Every query takes one pointer, fetched before anything is checked because the version query
// needs it even without a valid descriptor. The pointer must match the type written: int for the
// enumerated settings, long for counts, distances and limits, float or double for scales.
long DftiGetValue(dfti_descriptor* d, int parameter, ...) {
  va_list args;
  va_start(args, parameter);
  void* out = va_arg(args, void*);
  va_end(args);
  // The version needs no descriptor.
  if (parameter == DFTI_CFG_VERSION) return get_version(out);
  if (!nxr::dft::valid_descriptor(d)) return DFTI_STATUS_BAD_DESCRIPTOR;
  if (parameter < 0 || parameter > last_parameter) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;

  const int rank = d->rank;
  const bool rank_fits = rank >= 1 && rank <= max_rank;
  // Holds either up to seven lengths, or an offset and up to seven strides. The methods that yield
  // a single long use entry 0, which the last line of the function writes out.
  long local[max_rank + 1] = {};
  int status = 0;
  switch (parameter) {
    case DFTI_CFG_FORWARD_DOMAIN:
      return write_result(out, int(d->forward_domain));
    case DFTI_CFG_PRECISION:
      return write_result(out, int(d->precision));
    case DFTI_CFG_COMPLEX_STORAGE:
      return write_result(out, int(d->complex_storage));
    case DFTI_CFG_REAL_STORAGE:
      return write_result(out, int(d->real_storage));
    case DFTI_CFG_CONJUGATE_EVEN_STORAGE:
      return write_result(out, int(d->conjugate_even_storage));
    case DFTI_CFG_PLACEMENT:
      return write_result(out, int(d->placement));
    case DFTI_CFG_WORKSPACE:
      return write_result(out, int(d->workspace));
    case DFTI_CFG_ORDERING:
      return write_result(out, int(d->ordering));
    case DFTI_CFG_TRANSPOSE:
      return write_result(out, int(d->transpose));
    case DFTI_CFG_PACKED_FORMAT:
      return write_result(out, int(d->packed_format));
    case DFTI_CFG_COMMIT_STATUS:
      return write_result(out, int(d->commit_status));
    case DFTI_CFG_DESTROY_INPUT:
      // Yields the same ALLOW or AVOID that the setter takes, not the raw bit.
      return write_result(
          out, int(d->option_flags & dfti_option_destroy_input ? DFTI_VAL_ALLOW : DFTI_VAL_AVOID));
    case DFTI_CFG_DIMENSION:
      return write_result(out, long(rank));
    case DFTI_CFG_USER_THREADS:
      return write_result(out, long(d->user_threads));
    case DFTI_CFG_NUMBER_OF_TRANSFORMS:
      status = d->methods->getNumberOfTransforms(d, local);
      break;
    case DFTI_CFG_INPUT_DISTANCE:
      status = d->methods->getInputDistance(d, local);
      break;
    case DFTI_CFG_OUTPUT_DISTANCE:
      status = d->methods->getOutputDistance(d, local);
      break;
    case DFTI_CFG_THREAD_LIMIT:
      status = d->methods->getThreadLimit(d, local);
      break;
    case DFTI_CFG_LENGTHS: {
      // Checked before the method runs, because rank sets how many entries of local are used and
      // where the reversal starts.
      if (!rank_fits) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
      if ((status = d->methods->getLengths(d, local)) != 0) return status;
      if (!out) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
      long* lengths = static_cast<long*>(out);
      // Undoes the reversal made at creation: {2, 3, 4} inside goes back as {4, 3, 2}. The
      // caller's array needs rank entries.
      for (int i = 0; i < rank; ++i) lengths[i] = local[rank - 1 - i];
      return 0;
    }
    case DFTI_CFG_INPUT_STRIDES:
    case DFTI_CFG_OUTPUT_STRIDES: {
      if (!rank_fits) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
      status = parameter == DFTI_CFG_INPUT_STRIDES ? d->methods->getInputStrides(d, local)
                                                   : d->methods->getOutputStrides(d, local);
      if (status != 0) return status;
      if (!out) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
      // Writes rank + 1 entries to the caller's array, the offset first.
      reverse_strides(local, rank, static_cast<long*>(out));
      return 0;
    }
    case DFTI_CFG_FORWARD_SCALE:
    case DFTI_CFG_BACKWARD_SCALE: {
      double scale = 0;
      if ((status = d->methods->getScale(d, &scale, parameter)) != 0) return status;
      // A pointer gets no promotion as a passed value does, so a single-precision descriptor must
      // write a float. Writing a double would overrun the caller's four-byte variable.
      if (d->precision == DFTI_VAL_SINGLE) return write_result(out, float(scale));
      return write_result(out, scale);
    }
    case DFTI_CFG_DESCRIPTOR_NAME: {
      char name[name_buffer_size];
      if ((status = d->methods->getDescriptorName(d, name, name_buffer_size)) != 0) return status;
      // Ends the text whatever the method left in the last byte, before all ten bytes are copied
      // out.
      name[name_buffer_size - 1] = '\0';
      if (!out) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
      std::memcpy(out, name, name_buffer_size);
      return 0;
    }
    default:
      return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  }
  // The long results that come from a method.
  if (status != 0) return status;
  return write_result(out, local[0]);
}

}  // extern "C"
