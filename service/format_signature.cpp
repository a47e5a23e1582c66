// Walks two printf formats conversion by conversion. Each conversion is
// compared as written (flags, width, precision, length and conversion
// letter); "%%" consumes nothing and is skipped; a malformed conversion
// never matches.
#include "service/format_signature.h"

#include <cstring>
#include <string_view>

namespace nxr::service {
namespace {

constexpr const char* flag_letters = "-+ #0'I";
constexpr const char* length_letters = "hlLqjzt";
constexpr const char* conversion_letters = "diouxXeEfFgGaAcspnmCS";

bool one_of(char c, const char* set) { return c != '\0' && std::strchr(set, c) != nullptr; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Finds the next conversion at or after *cursor. Answers false at the end of
// the format; otherwise the conversion's text (empty data() for a malformed
// one, which then spans the rest of the format).
bool next_conversion(const char*& cursor, std::string_view& conversion, bool& malformed) {
  for (;;) {
    const char* percent = std::strchr(cursor, '%');
    if (!percent) return false;
    if (percent[1] == '%') {
      cursor = percent + 2;
      continue;
    }
    const char* p = percent + 1;
    // Positional argument "n$".
    const char* digits = p;
    while (is_digit(*p)) ++p;
    if (!(p > digits && *p == '$')) p = digits;
    else ++p;
    while (one_of(*p, flag_letters)) ++p;
    if (*p == '*') ++p;
    else while (is_digit(*p)) ++p;
    if (*p == '.') {
      ++p;
      if (*p == '*') ++p;
      else while (is_digit(*p)) ++p;
    }
    while (one_of(*p, length_letters)) ++p;
    malformed = !one_of(*p, conversion_letters);
    if (malformed) {
      conversion = std::string_view(percent);
      cursor = percent + conversion.size();
      return true;
    }
    conversion = std::string_view(percent, size_t(p + 1 - percent));
    cursor = p + 1;
    return true;
  }
}

}  // namespace

bool same_conversions(const char* candidate, const char* reference) {
  if (!candidate || !reference) return false;
  for (;;) {
    std::string_view left, right;
    bool left_bad = false, right_bad = false;
    const bool more_left = next_conversion(candidate, left, left_bad);
    const bool more_right = next_conversion(reference, right, right_bad);
    if (more_left != more_right) return false;
    if (!more_left) return true;
    if (left_bad || right_bad || left != right) return false;
  }
}

}  // namespace nxr::service
