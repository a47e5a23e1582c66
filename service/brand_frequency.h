// Readers of the nominal clock: the last third of the processor brand string
// (for example "... @ 2.60GHz" or "... 3400MHz") and the first "cpu MHz"
// line of "/proc/cpuinfo". Kept apart so that their rules can be checked on
// made-up texts.
#ifndef NXR_SERVICE_BRAND_FREQUENCY_H
#define NXR_SERVICE_BRAND_FREQUENCY_H

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace nxr::service {

// GHz from the 16 bytes of cpuid leaf 0x80000004, or 0 when they name no
// frequency. The unit is the first "MHz", "GHz" or "THz" at positions 4 to
// 13; the four characters in front are either d.dd (scaled by the unit) or
// dddd (always read as MHz).
inline double brand_tail_frequency(const unsigned char tail[16]) {
  if (tail[0] == 0) return 0.0;
  long multiplier = 0;
  int unit = 4;
  for (; unit <= 13; ++unit) {
    if (tail[unit + 1] != 'H' || tail[unit + 2] != 'z') continue;
    if (tail[unit] == 'M') multiplier = 1;
    else if (tail[unit] == 'G') multiplier = 1000;
    else if (tail[unit] == 'T') multiplier = 1000000;
    else continue;
    break;
  }
  if (multiplier == 0) return 0.0;
  auto digit = [&](int i) { return static_cast<long>(tail[i]) - '0'; };
  long megahertz;
  if (tail[unit - 3] == '.') {
    megahertz = digit(unit - 4) * multiplier + digit(unit - 2) * (multiplier / 10) +
                digit(unit - 1) * (multiplier / 100);
  } else {
    megahertz = digit(unit - 4) * 1000 + digit(unit - 3) * 100 + digit(unit - 2) * 10 +
                digit(unit - 1);
  }
  return megahertz > 0 ? megahertz * 0.001 : 0.0;
}

// GHz from the first "cpu MHz" line of a cpuinfo text, or 0.
inline double cpuinfo_frequency(std::FILE* cpuinfo) {
  char line[512];
  while (std::fgets(line, sizeof line, cpuinfo)) {
    if (std::strncmp(line, "cpu MHz", 7) != 0) continue;
    const char* colon = std::strchr(line, ':');
    if (!colon) return 0.0;
    double megahertz = std::strtod(colon + 1, nullptr);
    return megahertz > 0 ? megahertz * 0.001 : 0.0;
  }
  return 0.0;
}

}  // namespace nxr::service

#endif
