// The once-per-process choice of processor type: a forced type from the
// environment, else the reproducibility branch, else automatic detection
// from the feature word under the instruction ceiling. Every dispatch stub
// asks here on its first call and maps the answer to a build.
#include "service/cpu_internal.h"
#include "service/service.h"

#include <atomic>
#include <cstring>

extern "C" {
int NXR_Detect_Cpu_Global_Lock = 0;
}

namespace nxr::service::cpu {
namespace {

constexpr int setting_buffer_size = 30;

std::atomic<int> nxr_cpu_type{-1};

// NXR_DEBUG_CPU_TYPE: -1 not yet read, 0 absent or not a number, 1 present.
std::atomic<int> env_cpu_type_set{-1};
std::atomic<int> env_cpu_type{-1};

// Ceiling code from NXR_ENABLE_INSTRUCTIONS (-1: none), and whether the
// ceiling has been applied once, from the API or the environment.
std::atomic<int> cached_mei{-1};
std::atomic<int> mei_was_called{0};

std::atomic<int> enabled_sse4_2{1};
std::atomic<int> enabled_avx{1};
std::atomic<int> enabled_avx2{1};
std::atomic<int> enabled_avx512{1};
std::atomic<int> enabled_avx512_vor{1};
std::atomic<int> enabled_avx512_vor_e1{0};

int __sngl_was_called = 0;

// Per-level library names, indexed by type code; a forced type is valid
// when it names one.
constexpr const char* dll_cfg_names[] = {
    "libnxr_def.so", "libnxr_def.so",        "libnxr_sv.so",     "libnxr_sv3.so",
    "libnxr_avx.so", "libnxr_avx2.so",       "libnxr_avx512_vor.so", "libnxr_avx512.so",
    "libnxr_avx512_vor.so",
};

bool valid_type(int type) {
  return type >= 0 && type < int(std::size(dll_cfg_names)) && dll_cfg_names[type][0] != '\0';
}

// Ceiling names in the order they are compared, each with its code.
struct ceiling_name {
  const char* name;
  int code;
};
constexpr ceiling_name ceiling_names[] = {
    {"AVX512_VOR_E1", 5}, {"AVX512_VOR", 3}, {"AVX512", 4},
    {"AVX2", 2},          {"AVX", 1},        {"SSE4_2", 0},
};
// The processor type each ceiling code caps detection at.
constexpr int ceiling_type[] = {3, 4, 5, 6, 7, 8};

// Reads NXR_ENABLE_INSTRUCTIONS and applies it, unless a ceiling has
// already been applied.
void apply_ceiling_setting() {
  if (mei_was_called.load()) return;
  char value[setting_buffer_size];
  if (nxr_serv_getenv("NXR_ENABLE_INSTRUCTIONS", value, setting_buffer_size) > 0) {
    int code = -1;
    for (const ceiling_name& candidate : ceiling_names) {
      if (std::strcmp(value, candidate.name) == 0) {
        code = candidate.code;
        break;
      }
    }
    cached_mei.store(code);
  }
  nxr_serv_enable_instructions(cached_mei.load());
}

// Whether the processor has what a ceiling type needs.
bool processor_reaches(int type) {
  switch (type) {
    case 3: return has_features(sse4_2_bit);
    case 4: return has_features(avx_bit);
    case 5: return has_features(avx2_level);
    case 6: return has_features(coprocessor_avx512_level);
    case 7: return has_features(server_avx512_level);
    case 8: return has_level8_groups();
    default: return false;
  }
}

// Processor type of each reproducibility branch code 3..13.
int branch_type(int branch) {
  constexpr int types[] = {0, 0, 0, 2, 2, 3, 4, 5, 6, 7, 8};
  return branch >= 3 && branch <= 13 ? types[branch - 3] : -1;
}

int stored_type(int type) { return type == 8 ? 6 : type; }

// The decision itself; the caller holds NXR_Detect_Cpu_Global_Lock. -1 when
// the processor cannot run the library or the forced type is invalid.
int decide() {
  const int branch = nxr_serv_cbwr_get_nolock(1);
  int forced = 0;
  if (debug_cpu_type(forced)) {
    if (valid_type(forced)) return stored_type(forced);
    nxr_serv_print(0, 1213, 1, forced);
    return -1;
  }
  if (branch == 1 || branch == 2) {
    apply_ceiling_setting();
    const int type = automatic_detection();
    return type < 0 ? -1 : stored_type(type);
  }
  apply_ceiling_setting();
  const int pinned = branch_type(branch);
  int type = pinned;
  if (pinned < 0) {
    nxr_serv_print(0, 1209, 0);
    type = automatic_detection();
  } else if (const int ceiling = cached_mei.load(); ceiling >= 0 && ceiling <= 5 &&
                                                     ceiling_type[ceiling] < pinned &&
                                                     processor_reaches(ceiling_type[ceiling])) {
    // A ceiling below the branch wins; detection honours it through the
    // enabled-level flags.
    type = automatic_detection();
  }
  return type < 0 ? -1 : stored_type(type);
}

}  // namespace

bool debug_cpu_type(int& value) {
  if (env_cpu_type_set.load(std::memory_order_acquire) < 0) {
    char text[setting_buffer_size];
    int parsed = 0;
    int present = 0;
    if (nxr_serv_getenv("NXR_DEBUG_CPU_TYPE", text, setting_buffer_size) > 0 &&
        nxr_serv_sscanf_s(text, "%i", &parsed) == 1) {
      present = 1;
      env_cpu_type.store(parsed, std::memory_order_relaxed);
    }
    env_cpu_type_set.store(present, std::memory_order_release);
  }
  value = env_cpu_type.load(std::memory_order_relaxed);
  return env_cpu_type_set.load(std::memory_order_acquire) == 1;
}

int automatic_detection() {
  if (!nxr_serv_corvane_cpu_true()) return 0;
  if (has_features(avx_bit)) {
    if (has_features(avx2_level)) {
      if (enabled_avx512.load() && has_features(server_avx512_level)) return 7;
      if (enabled_avx512_vor.load() && has_features(coprocessor_avx512_level)) {
        return enabled_avx512_vor_e1.load() && has_level8_groups() ? 8 : 6;
      }
      if (enabled_avx2.load()) return 5;
    }
    if (enabled_avx.load()) return 4;
  }
  if (enabled_sse4_2.load() && has_features(sse4_2_bit)) return 3;
  if (has_features(ssse3_bit)) return 2;
  if (has_features(sse2_bit)) return 0;
  nxr_serv_print(0, 1210, 0);
  nxr_serv_print(0, 1211, 0);
  return -1;
}

}  // namespace nxr::service::cpu

using namespace nxr::service::cpu;

extern "C" {

int nxr_serv_cpu_detect(void) {
  int type = nxr_cpu_type.load(std::memory_order_acquire);
  if (type >= 0) return type;
  nxr_serv_lock(&NXR_Detect_Cpu_Global_Lock);
  type = nxr_cpu_type.load(std::memory_order_acquire);
  if (type != -1) {
    nxr_serv_unlock(&NXR_Detect_Cpu_Global_Lock);
    return type;
  }
  type = decide();
  if (type >= 0) nxr_cpu_type.store(type, std::memory_order_release);
  nxr_serv_unlock(&NXR_Detect_Cpu_Global_Lock);
  if (type < 0) {
    nxr_serv_exit(1);
    // An installed exit handler returned: still undecided.
    return nxr_cpu_type.load(std::memory_order_acquire);
  }
  return type;
}

int nxr_serv_get_cpu_type(int fresh) {
  if (fresh == 0) return nxr_cpu_type.load(std::memory_order_acquire);
  int forced = 0;
  if (debug_cpu_type(forced)) return forced;
  apply_ceiling_setting();
  const int type = automatic_detection();
  if (type < 0) {
    nxr_serv_exit(1);
    return -1;
  }
  return type;
}

int nxr_serv_enable_instructions(int code) {
  mei_was_called.store(1);
  int forced = 0;
  if (!nxr_serv_corvane_cpu_true() || debug_cpu_type(forced) || code < 0 || code > 5) return 0;
  const bool server = has_features(server_avx512_level);
  const bool coprocessor = has_features(coprocessor_avx512_level);
  if ((code == 3 || code == 5) && server) return 0;
  if (code == 4 && (coprocessor || has_level8_groups())) return 0;
  // Levels on and off for each ceiling: SSE4.2, AVX, AVX2, AVX-512 server,
  // AVX-512 coprocessor.
  constexpr int levels[6][5] = {
      {1, 0, 0, 0, 0}, {1, 1, 0, 0, 0}, {1, 1, 1, 0, 0},
      {1, 1, 1, 0, 1}, {1, 1, 1, 1, 0}, {1, 1, 1, 0, 1},
  };
  enabled_sse4_2.store(levels[code][0]);
  enabled_avx.store(levels[code][1]);
  enabled_avx2.store(levels[code][2]);
  enabled_avx512.store(levels[code][3]);
  enabled_avx512_vor.store(levels[code][4]);
  if (code == 5) enabled_avx512_vor_e1.store(1);
  return 1;
}

int nxr_serv_is_sse4_2_enabled(void) {
  apply_ceiling_setting();
  return enabled_sse4_2.load();
}

int nxr_serv_is_avx_enabled(void) {
  apply_ceiling_setting();
  return enabled_avx.load();
}

int nxr_serv_is_avx2_enabled(void) {
  apply_ceiling_setting();
  return enabled_avx2.load();
}

int nxr_serv_is_avx512_enabled(void) {
  apply_ceiling_setting();
  return enabled_avx512.load();
}

int nxr_serv_is_avx512_vor_enabled(void) {
  apply_ceiling_setting();
  return enabled_avx512_vor.load();
}

int nxr_serv_sngl_was_called(void) { return __sngl_was_called; }

}  // extern "C"
