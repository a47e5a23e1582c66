// The run time every node kind of the batch engine stands on, in both
// precisions and both directions: a bump-pointer arena inside a
// caller-sized buffer, the owner lists and child-slot arrays through which
// nodes hold their children, and the twiddle functions. It keeps no state
// and never calls the memory manager; the sizing functions guarantee the
// room, so taking memory checks no limit.
#include <cmath>
#include <cstring>

#include "dft/batch/batch.h"
#include "dft/batch/nodes.h"

namespace NXR_BUILD_NS::batch {
namespace {

constexpr double pi = 3.141592653589793;
constexpr double two_pi = 6.283185307179586;

// A plan buffer handed to Init need not be aligned, so its arena word may
// not be either.
uint64_t load_word(const nxrgArena* arena) {
  uint64_t value;
  std::memcpy(&value, arena, sizeof value);
  return value;
}
void store_word(nxrgArena* arena, uint64_t value) { std::memcpy(arena, &value, sizeof value); }

// a·b^k reduced step by step with the remainder of truncating division has
// the magnitude |a|·|b|^k mod |m| and the sign of a·b^k (0 once it is 0),
// so square-and-multiply on the magnitudes gives the same answer without k
// steps. Products are formed in 128 bits: the operands are below 2^64.
int64_t power_modulo(int64_t a, int64_t b, int64_t k, int64_t m) {
  if (m == 0) return 0;
  const unsigned __int128 modulus = m < 0 ? -static_cast<unsigned __int128>(m) : m;
  const auto magnitude = [](int64_t x) {
    return x < 0 ? -static_cast<unsigned __int128>(x) : static_cast<unsigned __int128>(x);
  };
  unsigned __int128 result = magnitude(a) % modulus;
  bool negative = a < 0;
  if (k > 0) {
    unsigned __int128 base = magnitude(b) % modulus;
    if (b < 0 && (k & 1)) negative = !negative;
    for (uint64_t e = static_cast<uint64_t>(k); e != 0 && result != 0; e >>= 1) {
      if (e & 1) result = result * base % modulus;
      base = base * base % modulus;
    }
  }
  const auto value = static_cast<int64_t>(static_cast<uint64_t>(result));
  return negative ? -value : value;
}

}  // namespace
}  // namespace NXR_BUILD_NS::batch

using NXR_BUILD_NS::batch::round_up;

extern "C" {

void* nxr_dft_sv3_nxrgArenaMalloc(nxrgArena* arena, int64_t bytes) {
  const uint64_t position = NXR_BUILD_NS::batch::load_word(arena);
  NXR_BUILD_NS::batch::store_word(arena, position + static_cast<uint64_t>(bytes));
  return reinterpret_cast<void*>(position);
}

void nxr_dft_sv3_nxrgArenaFree(nxrgArena* arena, void*, int64_t bytes) {
  NXR_BUILD_NS::batch::store_word(
      arena, NXR_BUILD_NS::batch::load_word(arena) - static_cast<uint64_t>(bytes));
}

nxrgEnvList* nxr_dft_sv3_nxrgEnvList___init__(nxrgEnvList* list, nxrgArena* arena,
                                              int64_t alignment) {
  list->env = nullptr;
  list->next = nullptr;
  list->arena = arena;
  list->alignment = alignment;
  return list;
}

void* nxr_dft_sv3_nxrgEnvList_add(nxrgEnvList* head, void* node) {
  nxrgEnvList* last = head;
  while (last->next != nullptr) last = last->next;
  if (last->env == nullptr) {
    last->env = node;
    return node;
  }
  auto* record = static_cast<nxrgEnvList*>(
      nxr_dft_sv3_nxrgArenaMalloc(head->arena, round_up(32, head->alignment)));
  nxr_dft_sv3_nxrgEnvList___init__(record, head->arena, head->alignment);
  record->env = node;
  last->next = record;
  return node;
}

int64_t nxr_dft_sv3_nxrgEnvList_add_mem(int64_t count, int64_t alignment) {
  return count * round_up(32, alignment);
}

void nxr_dft_sv3_nxrgEnvList_freeChildren(nxrgEnvList* head) {
  for (nxrgEnvList* record = head; record != nullptr; record = record->next) {
    if (record->env == nullptr) continue;
    const auto* ops = *static_cast<const NXR_BUILD_NS::batch::VtableHead* const*>(record->env);
    ops->del(record->env);
    // The size is read after the destructor, which leaves ops in place.
    const auto size = static_cast<int32_t>(ops->size);
    nxr_dft_sv3_nxrgArenaFree(record->arena, record->env, round_up(size, record->alignment));
  }
}

void nxr_dft_sv3_nxrgEnvList___del__(nxrgEnvList* head) {
  nxrgEnvList* record = head->next;
  while (record != nullptr) {
    nxrgEnvList* next = record->next;
    nxr_dft_sv3_nxrgArenaFree(head->arena, record, round_up(32, head->alignment));
    record = next;
  }
}

nxrgChList* nxr_dft_sv3_nxrgChList___init__(nxrgChList* list, nxrgArena* arena, int64_t alignment) {
  list->slots = nullptr;
  list->arena = arena;
  list->alignment = alignment;
  list->count = 0;
  return list;
}

nxrgStatus nxr_dft_sv3_nxrgChList_setSize(nxrgChList* list, int64_t count) {
  if (list->count != 0) return NXR_BUILD_NS::batch::unsupported;
  list->slots = static_cast<void**>(
      nxr_dft_sv3_nxrgArenaMalloc(list->arena, round_up(8 * count, list->alignment)));
  list->count = count;
  return NXR_BUILD_NS::batch::success;
}

int64_t nxr_dft_sv3_nxrgChList_add_mem(int64_t count, int64_t alignment) {
  return round_up(8 * count, alignment);
}

void nxr_dft_sv3_nxrgChList___del__(nxrgChList* list) {
  if (list->count <= 0) return;
  nxr_dft_sv3_nxrgArenaFree(list->arena, list->slots, round_up(8 * list->count, list->alignment));
  list->count = 0;
}

double nxr_dft_sv3_nxrgCosPi_64fc(double x) { return std::cos(x * NXR_BUILD_NS::batch::pi); }
double nxr_dft_sv3_nxrgSinPi_64fc(double x) { return std::sin(x * NXR_BUILD_NS::batch::pi); }
float nxr_dft_sv3_nxrgCosPi_32fc(float x) {
  return std::cos(static_cast<float>(static_cast<double>(x) * NXR_BUILD_NS::batch::pi));
}
float nxr_dft_sv3_nxrgSinPi_32fc(float x) {
  return std::sin(static_cast<float>(static_cast<double>(x) * NXR_BUILD_NS::batch::pi));
}

nxrgComplex64 nxr_dft_sv3_nxrgOmegaPi_64fc(double x) {
  const double angle = x * NXR_BUILD_NS::batch::pi;
  return {std::cos(angle), std::sin(angle)};
}
nxrgComplex32 nxr_dft_sv3_nxrgOmegaPi_32fc(float x) {
  const auto angle = static_cast<float>(static_cast<double>(x) * NXR_BUILD_NS::batch::pi);
  return {std::cos(angle), std::sin(angle)};
}

nxrgComplex64 nxr_dft_sv3_nxrgOmega_64fc(int64_t n, int64_t k) {
  const double angle =
      static_cast<double>(k) * NXR_BUILD_NS::batch::two_pi / static_cast<double>(n);
  return {std::cos(angle), std::sin(angle)};
}
nxrgComplex32 nxr_dft_sv3_nxrgOmega_32fc(int64_t n, int64_t k) {
  const auto angle = static_cast<float>(static_cast<double>(k) * NXR_BUILD_NS::batch::two_pi /
                                        static_cast<double>(n));
  return {std::cos(angle), std::sin(angle)};
}

int64_t nxr_dft_sv3_nxrgPowMod_64fc(int64_t a, int64_t b, int64_t k, int64_t m) {
  return NXR_BUILD_NS::batch::power_modulo(a, b, k, m);
}
int64_t nxr_dft_sv3_nxrgPowMod_32fc(int64_t a, int64_t b, int64_t k, int64_t m) {
  return NXR_BUILD_NS::batch::power_modulo(a, b, k, m);
}

}  // extern "C"
