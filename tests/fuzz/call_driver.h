// The descriptor-interface fuzzer's core: decodes a byte string into a
// sequence of calls on the public interface (create, set, get, commit,
// compute, free, plus the version query and the memory and thread-count
// wrappers) on up to three descriptors at once, and checks every answer.
//
// A fault is any status outside the documented set of the function, a
// status that contradicts a rule with no room for judgement (a NULL
// descriptor is 5, a failed creation leaves the handle NULL, a valid query
// succeeds), or a write outside an array the call was given (guard zones
// around every array and every result object, checked after each call).
// Crashes and leaks are left to the process and to the checking build's
// sanitizers. Every input ends with the live descriptors freed.
#ifndef NXR_TESTS_FUZZ_CALL_DRIVER_H
#define NXR_TESTS_FUZZ_CALL_DRIVER_H

#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace nxr::fuzz {

struct Outcome {
  // One line per fault: the call, its arguments and what was wrong.
  std::vector<std::string> faults;
  // Coarse signatures of what the calls reached (call kind, status,
  // domain, precision, rank, placement, storage, parameter number): lets a
  // corpus keep only inputs that reach something new.
  std::set<std::uint64_t> features;
  int calls = 0;
  int commits_succeeded = 0;
  int computes_run = 0;
  int computes_succeeded = 0;
};

Outcome run_calls(std::span<const std::uint8_t> input);

// Arrays larger than this are not computed on (the driver's choice, to keep
// one input to milliseconds).
inline constexpr std::int64_t compute_cap_bytes = 4 << 20;
inline constexpr std::int64_t compute_cap_elements = 1 << 17;

}  // namespace nxr::fuzz

#endif
