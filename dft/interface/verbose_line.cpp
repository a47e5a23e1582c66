// The line verbose mode prints after every commit: kind, placement and
// layout of the descriptor, then only the settings that differ from their
// defaults; and the version text behind the version query.
#include <cstring>

#include "dft/interface/build_interface.h"
#include "service/service.h"

namespace {

constexpr size_t text_size = 512;
constexpr int version_size = 198;
constexpr int max_rank = 7;

// Appends pieces until one does not fit; the line then ends with the last
// piece that did, so an overlong line is cut, never garbled.
class Line {
 public:
  template <class... Args>
  void add(const char* format, Args... args) {
    if (full_) return;
    const size_t room = text_size - used_;
    const int written = nxr_serv_sprintf_s(text_ + used_, room, format, args...);
    if (written < 0 || size_t(written) > room) {
      text_[used_] = '\0';
      full_ = true;
      return;
    }
    used_ += size_t(written);
  }
  const char* text() const { return text_; }

 private:
  char text_[text_size] = {};
  size_t used_ = 0;
  bool full_ = false;
};

void add_dimensions(Line& line, dfti_descriptor* d) {
  long lengths[max_rank] = {};
  long input[max_rank + 1] = {};
  long output[max_rank + 1] = {};
  d->methods->getLengths(d, lengths);
  d->methods->getInputStrides(d, input);
  d->methods->getOutputStrides(d, output);
  // Slowest dimension first, as callers give them; offsets are not shown.
  for (int i = d->rank - 1; i >= 0; --i)
    line.add(i == d->rank - 1 ? "%zi:%ti:%ti" : "x%zi:%ti:%ti", ptrdiff_t(lengths[i]),
             ptrdiff_t(input[i + 1]), ptrdiff_t(output[i + 1]));
}

}  // namespace

extern "C" void NXR_DFT(dfti_verbose)(dfti_descriptor* d) {
  // Another thread may be switching the mode or reading the setting for
  // the first time: the word is only ever read atomically.
  if (__atomic_load_n(nxr_serv_verbose_mode(), __ATOMIC_ACQUIRE) == 0) return;
  Line line;

  char name[sizeof d->name + 1] = {};
  std::memcpy(name, d->name, sizeof d->name);
  line.add("%s %s %s", "FFT:", name, "| ");
  line.add(d->precision == DFTI_VAL_SINGLE ? "s" : d->precision == DFTI_VAL_DOUBLE ? "d" : "");
  line.add(d->forward_domain == DFTI_VAL_COMPLEX ? "c"
           : d->forward_domain == DFTI_VAL_REAL  ? "r"
                                                 : "");
  line.add(d->placement == DFTI_VAL_NOT_INPLACE ? "o"
           : d->placement == DFTI_VAL_INPLACE   ? "i"
                                                : "");
  if (d->forward_domain == DFTI_VAL_COMPLEX && d->complex_storage == DFTI_VAL_REAL_REAL)
    line.add("/");
  if (d->rank >= 1 && d->rank <= max_rank) add_dimensions(line, d);

  long transforms = 0;
  d->methods->getNumberOfTransforms(d, &transforms);
  if ((unsigned long)transforms > 1) {
    long input_distance = 0;
    long output_distance = 0;
    d->methods->getInputDistance(d, &input_distance);
    d->methods->getOutputDistance(d, &output_distance);
    line.add("*%zi", ptrdiff_t(transforms));
    line.add(":%ti:%ti", ptrdiff_t(input_distance), ptrdiff_t(output_distance));
  }
  line.add(" |");

  // A NaN scale differs from 1 and is shown.
  if (!(d->forward_scale == 1.0) || !(d->backward_scale == 1.0)) {
    line.add(" F/B SCALE = ");
    line.add("%lg/%lg |", d->forward_scale, d->backward_scale);
  }
  if (d->forward_domain == DFTI_VAL_REAL && d->conjugate_even_storage == DFTI_VAL_COMPLEX_REAL) {
    line.add(" PACK = ");
    if (d->packed_format == DFTI_VAL_CCS_FORMAT)
      line.add("CCS |");
    else if (d->packed_format == DFTI_VAL_PACK_FORMAT)
      line.add("PACK |");
    else if (d->packed_format == DFTI_VAL_PERM_FORMAT)
      line.add("PERM |");
  }
  if (d->workspace != DFTI_VAL_ALLOW) {
    line.add(" WSPACE = ");
    if (d->workspace == DFTI_VAL_AVOID)
      line.add("AVOID |");
    else if (d->workspace == DFTI_VAL_NONE)
      line.add("NONE |");
  }
  if (d->option_flags & dfti_option_destroy_input) {
    line.add(" DESTRUCT = ");
    line.add("ALLOW |");
  }
  if (d->ordering != DFTI_VAL_ORDERED) {
    line.add(" ORDER = ");
    if (d->ordering == DFTI_VAL_BACKWARD_SCRAMBLED) line.add("SCRAMBLED |");
  }
  if (d->commit_status != DFTI_VAL_COMMITTED) {
    line.add(" STATUS = ");
    if (d->commit_status == DFTI_VAL_UNCOMMITTED) line.add("UNCOMMITTED |");
  }
  long thread_limit = 0;
  d->methods->getThreadLimit(d, &thread_limit);
  line.add(" THR_LIMIT = ");
  line.add("%ti |", ptrdiff_t(thread_limit));

  nxr_serv_print_verbose_info(0, line.text(), 0.0);
}

extern "C" int NXR_DFT(dfti_get_version_string)(char* buffer, size_t length) {
  char local[version_size] = {};
  nxr_serv_get_version_string_c(local, version_size);
  const size_t limit = length < size_t(version_size) ? length : size_t(version_size);
  for (size_t i = 0; i < limit && local[i] != '\0'; ++i) buffer[i] = local[i];
  return 0;
}
