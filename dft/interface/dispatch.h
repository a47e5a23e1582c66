// The mechanism behind every untagged dispatch stub: a cache slot per stub,
// empty until the stub's first call, then holding the address of the
// function of the build chosen for this processor. Writers race without a
// lock; each stores the same address, since the processor type is itself
// decided once.
#ifndef NXR_DFT_INTERFACE_DISPATCH_H
#define NXR_DFT_INTERFACE_DISPATCH_H

#include <atomic>

#include "dft/interface/dispatch_targets.h"

namespace nxr::dft::dispatch {

// The table of the build for this processor, or nullptr when the processor
// type has no build: then message 1213 has been printed and the exit
// handler has run (and returned, or the process would be gone).
const dfti_dispatch_targets* chosen_build();

template <class Function>
struct member_type;
template <class Function>
struct member_type<Function dfti_dispatch_targets::*> {
  using type = Function;
};

// The private cache slot of the stub whose target is Member.
template <auto Member>
struct slot {
  using function = typename member_type<decltype(Member)>::type;
  static inline std::atomic<function> address{nullptr};
};

// The bound target of the stub whose target is Member, binding it on the
// first call; nullptr when the processor has no build.
template <auto Member>
typename slot<Member>::function resolve() {
  auto& address = slot<Member>::address;
  if (auto bound = address.load(std::memory_order_acquire)) return bound;
  const dfti_dispatch_targets* build = chosen_build();
  if (!build) return nullptr;
  const auto target = build->*Member;
  address.store(target, std::memory_order_release);
  return target;
}

}  // namespace nxr::dft::dispatch

#endif
