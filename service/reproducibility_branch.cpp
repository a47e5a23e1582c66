// Conditional reproducibility: pinning the engine to one processor level so
// that results agree across processors. The branch comes from NXR_CBWR or
// the setter, is checked against what this processor can run, and freezes
// once the processor type has been decided.
#include "service/service.h"

#include <atomic>
#include <cstring>

namespace {

constexpr int branch_buffer_size = 128;
constexpr int branch_off = 1;
constexpr int branch_auto = 2;
constexpr int branch_compatible = 3;

// 0: nothing stored (reads as OFF). Only the low 6 bits are a branch code.
std::atomic<int> nxr_cbwr{0};
// -1 until the environment has been read or OFF has been set.
std::atomic<int> env_read{-1};

struct branch_name {
  const char* name;
  int code;
};
// Compared in this order, whole and case-sensitively.
constexpr branch_name branch_names[] = {
    {"AUTO", 2},   {"COMPATIBLE", 3}, {"SSE2", 4},           {"SSE3", 4},
    {"SSSE3", 6},  {"SSE4_1", 7},     {"SSE4_2", 8},         {"AVX", 9},
    {"AVX2", 10},  {"AVX512_VOR_E1", 13}, {"AVX512_VOR", 11}, {"AVX512", 12},
};

// Branches this processor cannot run: above its own level, and the two
// AVX-512 flavours in either direction.
bool beyond_processor(int branch, int own) {
  return (branch > own && branch <= 13) || (own == 12 && branch == 11) ||
         (own == 13 && branch == 12);
}

void read_branch_setting() {
  char value[branch_buffer_size];
  int branch = 0;
  if (nxr_serv_getenv("NXR_CBWR", value, branch_buffer_size) > 0) {
    const char* name = value;
    if (std::strncmp(name, "BRANCH=", 7) == 0) name += 7;
    branch = branch_auto;
    for (const branch_name& candidate : branch_names) {
      if (std::strcmp(name, candidate.name) == 0) {
        branch = candidate.code;
        break;
      }
    }
    if (branch >= branch_compatible) {
      if (nxr_serv_corvane_cpu_true()) {
        if (beyond_processor(branch, nxr_serv_cbwr_get_auto_branch())) branch = branch_auto;
      } else if (branch >= 4) {
        branch = branch_auto;
      }
    }
  }
  nxr_cbwr.store(branch);
  env_read.store(1);
}

bool setting_due() { return nxr_cbwr.load() == 0 && env_read.load() == -1; }

int branch_answer(int what) {
  if (what == -1) return nxr_cbwr.load();
  if (what != 1) return -2;
  const int stored = nxr_cbwr.load();
  return stored != 0 ? stored & 0x3F : branch_off;
}

}  // namespace

extern "C" {

int nxr_serv_cbwr_get(int what) {
  if (what == 1 && setting_due()) {
    nxr_serv_lock(&NXR_Detect_Cpu_Global_Lock);
    if (setting_due()) read_branch_setting();
    nxr_serv_unlock(&NXR_Detect_Cpu_Global_Lock);
  }
  return branch_answer(what);
}

int nxr_serv_cbwr_get_nolock(int what) {
  if (what == 1 && setting_due()) read_branch_setting();
  return branch_answer(what);
}

int nxr_serv_cbwr_get_auto_branch(void) {
  if (!nxr_serv_corvane_cpu_true()) return branch_auto;
  switch (nxr_serv_get_cpu_type(1)) {
    case 0:
    case 1: return 4;
    case 2: return nxr_serv_cpuhasjzp_true() ? 7 : 6;
    case 3: return 8;
    case 4: return 9;
    case 5: return 10;
    case 6: return 11;
    case 7: return 12;
    case 8: return 13;
    default: return -4;
  }
}

int nxr_serv_cbwr_set(int code) {
  // Frozen once the processor type is decided, or when an earlier setter
  // call fixed the branch before the environment was read.
  auto frozen = [] {
    return nxr_serv_get_cpu_type(0) >= 0 || (nxr_cbwr.load() != 0 && env_read.load() != 1);
  };
  auto unchanged = [code] { return code == nxr_cbwr.load() ? 0 : -8; };
  if (frozen()) return unchanged();
  nxr_serv_lock(&NXR_Detect_Cpu_Global_Lock);
  int result;
  if (frozen()) {
    result = unchanged();
  } else if (code == 0 || code == branch_off) {
    nxr_cbwr.store(0);
    env_read.store(1);
    result = 0;
  } else if (code == branch_auto) {
    nxr_cbwr.store(branch_auto);
    result = 0;
  } else {
    const int branch = code & 0x3F;
    const bool makers = nxr_serv_corvane_cpu_true() != 0;
    if (makers && beyond_processor(branch, nxr_serv_cbwr_get_auto_branch())) {
      result = -3;
    } else if (branch == branch_auto || branch == branch_compatible) {
      nxr_cbwr.store(branch);
      result = 0;
    } else if (branch >= 4 && branch <= 13) {
      if (makers) nxr_cbwr.store(branch);
      result = makers ? 0 : -3;
    } else {
      result = -4;
    }
  }
  nxr_serv_unlock(&NXR_Detect_Cpu_Global_Lock);
  return result;
}

}  // extern "C"
