// The mechanism behind every untagged dispatch stub, of any folder. A
// folder's stubs reach the functions of one build through a table of
// function pointers (Targets), of which each build exports one; a cache slot
// per stub stays empty until the stub's first call, then holds the address
// the build chosen for this processor has in its table. Writers race without
// a lock: each stores the same address, since the processor type is itself
// decided once.
//
// The stubs, their tables and the tables of the builds are generated from
// one list per folder by tools/gen_dispatch.py; that generated code supplies
// builds<Targets>, the table of every build by processor-type code.
#ifndef NXR_COMMON_DISPATCH_H
#define NXR_COMMON_DISPATCH_H

#ifdef NXR_BUILD_TAG
#error "dispatch stubs are untagged code: one copy for all builds"
#endif

#include <atomic>
#include <iterator>

#include "service/service.h"

namespace nxr::dispatch {

inline constexpr int unsupported_message = 1213;

// by_code[code]: the table of the build that serves processor-type code, or
// nullptr where no build does.
template <class Targets>
struct builds;

// The table of the build for this processor, or nullptr when the processor
// type has no build: then message 1213 has been printed and the exit handler
// has run (and returned, or the process would be gone).
template <class Targets>
const Targets* chosen_build() {
  const auto& by_code = builds<Targets>::by_code;
  const int code = nxr_serv_cpu_detect();
  if (code >= 0 && code < int(std::size(by_code)) && by_code[code]) return by_code[code];
  nxr_serv_print(0, unsupported_message, 1, nxr_serv_cpu_detect());
  nxr_serv_exit(1);
  return nullptr;
}

template <class Member>
struct member_of;
template <class Function, class Targets>
struct member_of<Function Targets::*> {
  using function = Function;
  using targets = Targets;
};

// The private cache slot of the stub whose target is Member.
template <auto Member>
struct slot {
  using function = typename member_of<decltype(Member)>::function;
  static inline std::atomic<function> address{nullptr};
};

// The bound target of the stub whose target is Member, binding it on the
// first call; nullptr when the processor has no build, so that nothing is
// called through an empty slot.
template <auto Member>
typename slot<Member>::function resolve() {
  auto& address = slot<Member>::address;
  if (auto bound = address.load(std::memory_order_acquire)) return bound;
  const auto* build = chosen_build<typename member_of<decltype(Member)>::targets>();
  if (!build) return nullptr;
  const auto target = build->*Member;
  address.store(target, std::memory_order_release);
  return target;
}

}  // namespace nxr::dispatch

#endif
