/*
 * Turns a byte string into a bounded run of calls on the DFTI interface and the memory manager,
 * and records a fault wherever an answer differs from what the status rules allow. Each step draws
 * its choices from one byte source, works out the permitted statuses, makes the call, then checks
 * the status, the guard zones and the values written. Three descriptor slots live across the
 * steps, so a descriptor can be created, configured, committed, computed with and freed in
 * whatever order the bytes dictate. Faults accumulate instead of stopping the run, and a set of
 * feature keys summarises which kinds of answers were seen.
 */
#include "fuzz/call_driver.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>

#include "fuzz/byte_source.h"
#include "fuzz/layout_reach.h"
#include "fuzz/status_rules.h"
#include "fuzz/value_maker.h"
#include "kit/guarded_buffer.h"
#include "nxr_dfti.h"

namespace nxr::fuzz {
namespace {

using test::GuardedBuffer;
using test::GuardOptions;
using test::Interior;

// Divides 240, the number of byte values pick_target gives to slots, so each slot is chosen by
// exactly 80 of them.
constexpr int slot_count = 3;
constexpr int max_calls = 64;
// Larger than any descriptor record, so that a library reading a fake
// descriptor stays inside it; all zero, so its magic is wrong.
constexpr std::size_t bogus_bytes = 8192;

// Stored in the low four bits of a feature key, so the values must stay below 16.
enum Kind : std::uint64_t { create_call = 1, set_call, get_call, commit_call, compute_call, free_call, misc_call };

// What the caller knows about a descriptor it created.
struct Slot {
  // Null marks an empty slot; the other fields then hold stale or default values and are read only
  // through known(), which hides them.
  dfti_descriptor* handle = nullptr;
  int precision = DFTI_VAL_DOUBLE;
  int domain = DFTI_VAL_COMPLEX;
  long rank = 1;
  long lengths[7] = {1};
};

// Which descriptor a call is made on.
struct Target {
  dfti_descriptor* descriptor = nullptr;
  // A slot with a null descriptor is a freed or unused one; no slot and no descriptor is a plain
  // NULL. free_one() answers the two differently.
  Slot* slot = nullptr;  // a live or empty slot, or none
  bool bogus = false;    // a zeroed block that is no descriptor
  const char* name = "";
};

// The first entry is what an exhausted input picks. The 32 entries divide 256 evenly, so each is
// chosen by eight byte values; the last five are zero, negative or huge lengths.
constexpr long length_table[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 15, 16, 17, 24, 25, 27,
                                 32, 45, 64, 97, 100, 128, 243, 256, 1000, 0, -1, -7,
                                 1L << 40, LONG_MAX};
// Repeated entries are weights: of 16, rank 1 takes four, rank 2 three and rank 3 two, while 0, -1
// and 8 appear once each.
constexpr long rank_table[] = {1, 1, 1, 1, 2, 2, 2, 3, 3, 4, 5, 6, 7, 0, -1, 8};

// Holds the state of one run. Each action consumes a varying number of bytes, so adding, dropping
// or reordering a draw changes what existing inputs decode to.
class Driver {
 public:
  // The trailing parentheses zero the block; check_bogus_untouched() relies on that starting
  // value.
  explicit Driver(std::span<const std::uint8_t> input)
      : source_(input), bogus_(new unsigned char[bogus_bytes]()) {}

  // Every step draws at least one byte, so the loop ends even without the call limit. An input
  // that runs out inside a step still completes it, with zeros for the remaining choices.
  Outcome run() {
    while (!source_.exhausted() && outcome_.calls < max_calls) {
      ++outcome_.calls;
      // The number of case labels is the weight of an action: 3 in 16 for setting a value or
      // computing, 2 in 16 for creating, and 14 and 15 fall to the coherent layout.
      switch (source_.below(16)) {
        case 0: case 1: create(); break;
        case 2: case 3: case 4: set_value(); break;
        case 5: case 6: get_value(); break;
        case 7: case 8: commit(); break;
        case 9: case 10: case 11: compute(); break;
        case 12: free_one(); break;
        case 13: misc(); break;
        default: coherent_layout(); break;
      }
      // Checked after each step, so that the damage is reported under the number of the call that
      // did it.
      check_bogus_untouched();
    }
    // Descriptors still live at the end are freed here, and this release must succeed like one
    // made during the run.
    for (Slot& slot : slots_)
      if (slot.handle) {
        const long status = DftiFreeDescriptor(&slot.handle);
        if (status != DFTI_STATUS_SUCCESS) fault("final DftiFreeDescriptor", status, "0");
      }
    // A member is not moved implicitly on return, so the move avoids copying the fault list and
    // feature set. It leaves the driver spent.
    return std::move(outcome_);
  }

 private:
  void fault(const std::string& call, long status, const std::string& wanted) {
    std::ostringstream text;
    text << "call " << outcome_.calls << ": " << call << " answered " << status << ", expected " << wanted;
    outcome_.faults.push_back(text.str());
  }
  void fault_text(const std::string& text) {
    outcome_.faults.push_back("call " + std::to_string(outcome_.calls) + ": " + text);
  }
  void expect(const std::string& call, long status, const Expected& wanted) {
    // NXR_FUZZ_TRACE=1 prints every checked call, to read what an input does.
    static const bool trace = std::getenv("NXR_FUZZ_TRACE") != nullptr;
    if (trace) std::fprintf(stderr, "%3d %s -> %ld\n", outcome_.calls, call.c_str(), status);
    if (!wanted.allows(status)) fault(call, status, wanted.describe());
  }
  // Packs an answer into one number: kind in bits 0 to 3, status in 4 to 11, domain, precision and
  // rank in 12 to 16, detail from bit 20. A misc_call with status 0 and detail 1 gives 0x100007.
  // The masks keep a negative status or a large detail from spilling into other fields.
  void feature(Kind kind, long status, const Slot* slot, long detail) {
    std::uint64_t key = kind | (static_cast<std::uint64_t>(status & 0xff) << 4);
    if (slot && slot->handle)
      key |= (static_cast<std::uint64_t>(slot->domain & 1) << 12) | (static_cast<std::uint64_t>(slot->precision & 1) << 13) |
             (static_cast<std::uint64_t>(slot->rank & 7) << 14);
    key |= static_cast<std::uint64_t>(detail & 0xffffff) << 20;
    outcome_.features.insert(key);
  }
  template <class T> void guards(const GuardedBuffer<T>& buffer, const std::string& call) {
    const auto intact = buffer.guards_intact();
    if (!intact) fault_text(call + " wrote outside its array: " + intact.message());
  }
  void check_bogus_untouched() {
    // Damage is reported once; the block stays damaged, so without this flag every later step
    // would repeat the fault.
    if (bogus_damaged_) return;
    for (std::size_t i = 0; i < bogus_bytes; ++i)
      if (bogus_[i] != 0) {
        fault_text("a call wrote into a block that is no descriptor, at byte " + std::to_string(i));
        bogus_damaged_ = true;
        return;
      }
  }

  // Byte values 0 to 239 choose a slot by remainder (239 gives slot 2), 240 to 247 give NULL and
  // 248 to 255 the zeroed block. An exhausted input therefore lands on slot 0.
  Target pick_target() {
    const std::uint8_t choice = source_.byte();
    Target target;
    if (choice < 240) {
      target.slot = &slots_[choice % slot_count];
      target.descriptor = target.slot->handle;
      target.name = target.descriptor ? "descriptor" : "NULL (freed slot)";
    } else if (choice < 248) {
      target.name = "NULL";
    } else {
      target.descriptor = reinterpret_cast<dfti_descriptor*>(bogus_.get());
      target.bogus = true;
      target.name = "zeroed block";
    }
    return target;
  }
  // Gives callers something to read for every target: without a live slot it is a default record,
  // double complex of rank 1 and length 1, from which arguments and result sizes can still be
  // derived.
  const Slot& known(const Target& target) const {
    static const Slot none;
    return target.slot && target.descriptor ? *target.slot : none;
  }

  void create();
  void set_value();
  void get_value();
  void commit();
  void compute();
  void free_one();
  void misc();
  void coherent_layout();
  long set_checked(Target target, int parameter, SetArgument argument);

  ByteSource source_;
  Outcome outcome_;
  Slot slots_[slot_count];
  // Doubles as the preset handle value in create(), where any address other than null or a real
  // descriptor will do.
  std::unique_ptr<unsigned char[]> bogus_;
  bool bogus_damaged_ = false;
};

void Driver::create() {
  Slot& slot = slots_[source_.below(slot_count)];
  // The old occupant goes first, because storing the new handle below would otherwise lose it.
  if (slot.handle) DftiFreeDescriptor(&slot.handle);
  // Forms 0 to 4 are the general entry, 5 the one-dimensional, 6 the multi-dimensional one, and 7
  // passes no place for the handle.
  const int form = static_cast<int>(source_.below(8));
  // A byte of 232 or more leads to an arbitrary integer; otherwise the low bit of a second byte
  // chooses between the two valid values. The domain is drawn the same way.
  const int precision = !source_.chance(24) ? (source_.byte() & 1 ? DFTI_VAL_DOUBLE : DFTI_VAL_SINGLE)
                                            : source_.any_int();
  const int domain = !source_.chance(24) ? (source_.byte() & 1 ? DFTI_VAL_REAL : DFTI_VAL_COMPLEX)
                                         : source_.any_int();
  long rank = source_.pick(rank_table);
  if (source_.chance(4)) rank = source_.any_long();
  // Exactly as many lengths as the rank (up to 7), so that reading one more
  // is caught by the checking build.
  const long stored = std::clamp<long>(rank, 1, 7);
  // Even rank 0 or -1 gets one element, since the one-dimensional and NULL-handle forms read
  // lengths[0] whatever the rank.
  std::unique_ptr<long[]> lengths(new long[stored]);
  for (long d = 0; d < stored; ++d) lengths[d] = source_.pick(length_table);
  // A rank of 1 passes its length by value in the general entry, so there is no pointer to leave
  // out. For ranks up to 1 the test stops early and no byte is drawn.
  const bool null_lengths = rank > 1 && source_.chance(16);

  CreateCall call{form, precision, domain, rank, lengths.get(), null_lengths};
  const Expected wanted = expected_create(call);
  // The handle starts out non-null, so a failing call that forgets to clear it is noticed, and so
  // is a success that stores nothing.
  dfti_descriptor* made = reinterpret_cast<dfti_descriptor*>(bogus_.get());
  long status;
  std::string name;
  switch (form) {
    case 0: case 1: case 2: case 3: case 4:
      name = "DftiCreateDescriptor";
      // The general entry takes a single length by value but several through a pointer, so the
      // call must follow the rank.
      if (rank == 1)
        status = DftiCreateDescriptor(&made, precision, domain, rank, lengths[0]);
      else
        status = DftiCreateDescriptor(&made, precision, domain, rank, null_lengths ? nullptr : lengths.get());
      break;
    case 5:
      name = "DftiCreateDescriptor_1d";
      status = precision == DFTI_VAL_SINGLE ? DftiCreateDescriptor_s_1d(&made, domain, lengths[0])
                                            : DftiCreateDescriptor_d_1d(&made, domain, lengths[0]);
      break;
    case 6:
      name = "DftiCreateDescriptor_md";
      status = precision == DFTI_VAL_SINGLE
                   ? DftiCreateDescriptor_s_md(&made, domain, rank, null_lengths ? nullptr : lengths.get())
                   : DftiCreateDescriptor_d_md(&made, domain, rank, null_lengths ? nullptr : lengths.get());
      break;
    default:
      name = "DftiCreateDescriptor(NULL handle)";
      status = DftiCreateDescriptor(nullptr, precision, domain, rank, lengths[0]);
      // The library was given no handle to clear, so it is cleared here to keep the check after a
      // failure from reporting a fault.
      made = nullptr;
      break;
  }
  name += describe_create(call);
  expect(name, status, wanted);
  // The slot is not filled yet, so form and rank go into the detail: form 6 with rank 3 gives 387,
  // and rank -1 counts as 31.
  feature(create_call, status, nullptr, form * 64 + static_cast<long>(rank & 31));
  if (status != DFTI_STATUS_SUCCESS) {
    if (made != nullptr) fault_text(name + " failed but left the handle set");
    return;
  }
  if (made == nullptr || made == reinterpret_cast<dfti_descriptor*>(bogus_.get())) {
    fault_text(name + " succeeded without a descriptor");
    return;
  }
  slot.handle = made;
  // Forms 5 and 6 carry the precision in the function name, and any value but single went to the
  // double entry. The slot must record what was really created, not the number drawn.
  slot.precision = form == 5 || form == 6 ? (precision == DFTI_VAL_SINGLE ? DFTI_VAL_SINGLE : DFTI_VAL_DOUBLE)
                                           : precision;
  slot.domain = domain;
  // The one-dimensional entry ignores the drawn rank, which may be any number, so it must not
  // reach the slot or the copy loop below.
  slot.rank = form == 5 ? 1 : rank;
  for (long d = 0; d < slot.rank; ++d) slot.lengths[d] = lengths[d];
}

// Makes one DftiSetValue call and checks its status, for single settings and for each step of a
// coherent layout. A NULL or zeroed descriptor must be refused as such, whatever the parameter and
// value.
long Driver::set_checked(Target target, int parameter, SetArgument argument) {
  const Slot& slot = known(target);
  const Expected wanted = target.descriptor == nullptr || target.bogus
                              ? Expected{DFTI_STATUS_BAD_DESCRIPTOR}
                              : expected_set(parameter, argument, slot.domain);
  long status = 0;
  // One call per kind, so that the value is passed with its own C type instead of being converted
  // to a common one.
  switch (argument.kind) {
    case SetArgument::as_int: status = DftiSetValue(target.descriptor, parameter, argument.int_value); break;
    case SetArgument::as_long: status = DftiSetValue(target.descriptor, parameter, argument.long_value); break;
    case SetArgument::as_double: status = DftiSetValue(target.descriptor, parameter, argument.double_value); break;
    case SetArgument::as_pointer: status = DftiSetValue(target.descriptor, parameter, argument.pointer); break;
  }
  expect(std::string("DftiSetValue(") + target.name + ", " + std::to_string(parameter) + ", " +
             argument.describe() + ")",
         status, wanted);
  feature(set_call, status, target.slot, parameter);
  return status;
}

void Driver::set_value() {
  const Target target = pick_target();
  const Slot& slot = known(target);
  const int parameter = pick_parameter(source_);
  ValueMaker maker(source_, slot.domain, slot.precision, slot.rank, slot.lengths);
  SetArgument argument = maker.argument_for(parameter);
  set_checked(target, parameter, argument);
}

// The result buffer has exactly the size the parameter calls for, so a longer write hits the
// guards, and its unwritten bytes can be counted to show whether a refused query still stored
// something.
void Driver::get_value() {
  const Target target = pick_target();
  const Slot& slot = known(target);
  const int parameter = pick_parameter(source_);
  const std::size_t bytes = result_bytes(parameter, slot.rank, slot.precision);
  const bool null_result = source_.chance(12);
  GuardedBuffer<unsigned char> result(bytes, GuardOptions{Interior::never_written});
  const long status = DftiGetValue(target.descriptor, parameter, null_result ? nullptr : result.data());
  const std::string call = std::string("DftiGetValue(") + target.name + ", " + std::to_string(parameter) +
                           (null_result ? ", NULL)" : ", result)");
  const bool has_descriptor = target.descriptor != nullptr && !target.bogus;
  expect(call, status, expected_get(parameter, has_descriptor, null_result));
  guards(result, call);
  feature(get_call, status, target.slot, parameter);
  if (status != DFTI_STATUS_SUCCESS) {
    if (result.count_unwritten() != bytes) fault_text(call + " failed but wrote its result");
    return;
  }
  // A query can succeed without a descriptor, as the version text does in misc(); there are then
  // no slot values to compare the result with.
  if (has_descriptor) {
    const std::string wrong = check_get_result(parameter, result.data(), slot.domain, slot.precision,
                                               slot.rank, slot.lengths);
    if (!wrong.empty()) fault_text(call + ": " + wrong);
  }
}

void Driver::commit() {
  const Target target = pick_target();
  const long status = DftiCommitDescriptor(target.descriptor);
  const std::string call = std::string("DftiCommitDescriptor(") + target.name + ")";
  expect(call, status, target.descriptor == nullptr || target.bogus ? Expected{DFTI_STATUS_BAD_DESCRIPTOR}
                                                                    : expected_commit());
  feature(commit_call, status, target.slot, 0);
  // A successful status is not taken at its word: the commit status is read back from the
  // descriptor.
  if (status == DFTI_STATUS_SUCCESS && target.descriptor && !target.bogus) {
    ++outcome_.commits_succeeded;
    int committed = 0;
    DftiGetValue(target.descriptor, DFTI_CFG_COMMIT_STATUS, &committed);
    if (committed != DFTI_VAL_COMMITTED) fault_text(call + " succeeded but the commit status is " +
                                                    std::to_string(committed));
  }
}

// Runs one transform on four guarded arrays sized from the layout the descriptor itself reports.
// The arrays cover just the bytes that layout can reach, so a stray access lands in a guard. Only
// the status and the guards are checked here, not the numbers.
void Driver::compute() {
  const Target target = pick_target();
  const bool forward = source_.byte() & 1;
  const std::uint8_t null_choice = source_.byte();
  // Values from 232 up make one array NULL, six of them for each array: 233 % 4 is 1, the second
  // array.
  const int null_index = null_choice >= 232 ? null_choice % 4 : -1;
  const std::uint8_t seed = source_.byte();
  const bool has_descriptor = target.descriptor != nullptr && !target.bogus;

  std::optional<QueriedLayout> layout;
  std::optional<ByteReach> reach;
  int committed = DFTI_VAL_UNCOMMITTED;
  if (has_descriptor) {
    DftiGetValue(target.descriptor, DFTI_CFG_COMMIT_STATUS, &committed);
    layout = query_layout(target.descriptor);
    if (!layout) fault_text(std::string("the layout of a live descriptor could not be read back"));
    // Transforms above the element cap get no reach, so on a committed descriptor they are only
    // tried with a NULL first array. This bounds the time and memory of one input.
    if (layout && transformed_elements(*layout) <= compute_cap_elements)
      reach = array_reach(*layout, compute_cap_bytes);
  }
  // Without a known reach only calls that must not touch data are made: on
  // no descriptor, on a zeroed block, or with a NULL first array.
  const bool data_safe = reach.has_value() || !has_descriptor || committed != DFTI_VAL_COMMITTED;
  // Byte offsets relative to the pointer handed to the library; low can differ from zero. Without
  // a reach, 64 bytes stand in.
  const std::int64_t low = reach ? reach->low : 0;
  const std::int64_t high = reach ? reach->high : 64;
  const int real_bytes = layout && layout->precision == DFTI_VAL_SINGLE ? 4 : 8;

  std::unique_ptr<GuardedBuffer<unsigned char>> arrays[4];
  void* pointers[4];
  // The generator is seeded from the input, so a run repeats exactly, and its state carries on
  // from one array to the next.
  std::uint32_t state = 0x9E3779B9u * (seed + 1u);
  for (int a = 0; a < 4; ++a) {
    arrays[a] = std::make_unique<GuardedBuffer<unsigned char>>(static_cast<std::size_t>(high - low),
                                                               GuardOptions{Interior::zero});
    unsigned char* interior = arrays[a]->data();
    for (std::int64_t at = 0; at + real_bytes <= high - low; at += real_bytes) {
      state = state * 1664525u + 1013904223u;
      // The upper 24 bits divided by 2^23 give 0 up to just under 2, shifted to the range from -1
      // to below 1: 12582912 becomes 1.5 and then 0.5. Such values are exact in single precision
      // too.
      const double value = static_cast<double>(state >> 8) / (1 << 23) - 1.0;
      if (real_bytes == 4) {
        const float single = static_cast<float>(value);
        std::memcpy(interior + at, &single, 4);
      } else {
        std::memcpy(interior + at, &value, 8);
      }
    }
    // Undoes the offset of the reach: with low -16 and high 48 the buffer has 64 bytes and the
    // pointer lies 16 bytes into it.
    pointers[a] = interior - low;
  }
  // When touching data is ruled out, the first array is the one made NULL, whatever index was
  // drawn, because that is the one the expected status depends on.
  if (null_index >= 0 || !data_safe) pointers[data_safe ? null_index : 0] = nullptr;

  const long status = forward ? DftiComputeForward(target.descriptor, pointers[0], pointers[1], pointers[2], pointers[3])
                              : DftiComputeBackward(target.descriptor, pointers[0], pointers[1], pointers[2], pointers[3]);
  std::ostringstream call;
  call << (forward ? "DftiComputeForward(" : "DftiComputeBackward(") << target.name;
  for (int a = 0; a < 4; ++a) call << (pointers[a] ? ", array" : ", NULL");
  call << ")";
  if (layout) call << " on " << describe_layout(*layout);
  // Only the first pointer counts towards the expectation; a NULL among the other three leaves the
  // permitted statuses unchanged.
  expect(call.str(), status,
         expected_compute(target.descriptor != nullptr, target.bogus, pointers[0] == nullptr,
                          committed == DFTI_VAL_COMMITTED));
  for (auto& array : arrays) guards(*array, call.str());
  feature(compute_call, status, target.slot,
          layout ? layout->placement * 4096 + layout->complex_storage * 64 + layout->conjugate_even_storage
                 : 0);
  // Counts calls made with a first array on a committed descriptor, whatever they answered; the
  // next counter takes only those that succeeded.
  if (pointers[0] != nullptr && has_descriptor && committed == DFTI_VAL_COMMITTED) ++outcome_.computes_run;
  if (status == DFTI_STATUS_SUCCESS) ++outcome_.computes_succeeded;
}

void Driver::free_one() {
  const Target target = pick_target();
  if (target.bogus) {
    // A copy is passed, so the comparison below can tell whether the refused call altered the
    // handle.
    dfti_descriptor* fake = target.descriptor;
    const long status = DftiFreeDescriptor(&fake);
    expect("DftiFreeDescriptor(&zeroed block)", status, Expected{DFTI_STATUS_BAD_DESCRIPTOR});
    if (fake != target.descriptor) fault_text("DftiFreeDescriptor(&zeroed block) changed the handle");
    return;
  }
  // Here the address of the handle is itself NULL, which has a different status from a valid
  // address holding a null handle, the freed slot further down.
  if (target.slot == nullptr) {
    expect("DftiFreeDescriptor(NULL)", DftiFreeDescriptor(nullptr), Expected{DFTI_STATUS_INCONSISTENT_CONFIGURATION});
    return;
  }
  // Noted before the call, which is expected to clear the handle.
  const bool live = target.slot->handle != nullptr;
  const long status = DftiFreeDescriptor(&target.slot->handle);
  expect(std::string("DftiFreeDescriptor(&") + target.name + ")", status,
         Expected{live ? DFTI_STATUS_SUCCESS : DFTI_STATUS_BAD_DESCRIPTOR});
  feature(free_call, status, nullptr, live);
  if (target.slot->handle != nullptr) {
    fault_text("DftiFreeDescriptor left the handle set");
    // Empties the slot after the fault, so that later steps do not use a descriptor that has
    // already been released.
    target.slot->handle = nullptr;
  }
}

void Driver::misc() {
  switch (source_.below(4)) {
    case 0: {
      const bool null_buffer = source_.chance(64);
      GuardedBuffer<unsigned char> text(198, GuardOptions{Interior::never_written});
      const long status = DftiGetValue(nullptr, DFTI_CFG_VERSION, null_buffer ? nullptr : text.data());
      expect(null_buffer ? "DftiGetValue(NULL, 23, NULL)" : "DftiGetValue(NULL, 23, text)", status,
             Expected{null_buffer ? DFTI_STATUS_INCONSISTENT_CONFIGURATION : DFTI_STATUS_SUCCESS});
      guards(text, "DftiGetValue(NULL, 23, text)");
      // The text fills 198 bytes, so its terminator belongs at index 197.
      if (status == DFTI_STATUS_SUCCESS && text[197] != 0) fault_text("the version text is not terminated");
      feature(misc_call, status, nullptr, 0);
      break;
    }
    case 1: case 2: {
      // The sizes near SIZE_MAX probe the arithmetic around a request: adding 64 to SIZE_MAX - 63
      // wraps to 0, which could turn a huge request into a tiny block.
      constexpr std::size_t sizes[] = {0, 1, 7, 64, 4096, 100000, 1 << 20, SIZE_MAX, SIZE_MAX / 2, SIZE_MAX - 63};
      constexpr int alignments[] = {0, 1, 3, 16, 64, 100, 128, 4096, -1, INT_MIN};
      const std::size_t size = source_.pick(sizes);
      const int alignment = source_.pick(alignments);
      const bool by_reference = source_.byte() & 1;
      void* block = by_reference ? nxr_malloc(&size, &alignment) : NXR_malloc(size, alignment);
      const std::string call = "NXR_malloc(" + std::to_string(size) + ", " + std::to_string(alignment) + ")";
      if (block != nullptr) {
        // Powers of two from 64 up must be honoured, and everything else still has to give 64: 128
        // asks for 128, while 16, 100 and -1 ask for 64.
        const std::size_t wanted = alignment >= 64 && (alignment & (alignment - 1)) == 0 ? alignment : 64;
        if (reinterpret_cast<std::uintptr_t>(block) % wanted != 0) fault_text(call + " gave a misaligned block");
        // A block above 2^40 bytes is a fault in itself and is not filled. Any other is written to
        // its full size, so that a short one shows up in a checking build. A NULL answer is
        // accepted for every size.
        if (size > (std::size_t{1} << 40)) fault_text(call + " gave a block larger than memory");
        else std::memset(block, 0x77, size);
      }
      // Runs for a refused request too, so both release functions also meet a null block.
      if (by_reference) nxr_free(&block);
      else NXR_free(block);
      // The status field is 1 for a granted block and 0 for a refused one; the detail is 2 above 1
      // MiB and 1 otherwise.
      feature(misc_call, block != nullptr, nullptr, 1 + (size > (1u << 20)));
      break;
    }
    default: {
      const int domain = source_.any_int();
      // Both spellings, by value and by reference, must answer 1 for any domain number, valid or
      // not.
      const int threads = source_.byte() & 1 ? NXR_Domain_Get_Max_Threads(domain) : nxr_domain_get_max_threads(&domain);
      if (threads != 1) fault_text("the thread count of domain " + std::to_string(domain) + " is " + std::to_string(threads));
      break;
    }
  }
}

// Applies a group of settings made to fit together, which independent draws in set_value() would
// seldom produce. Each setting is still checked on its own. Without a live descriptor nothing is
// set.
void Driver::coherent_layout() {
  const Target target = pick_target();
  const Slot& slot = known(target);
  if (!target.descriptor || target.bogus) return;
  ValueMaker maker(source_, slot.domain, slot.precision, slot.rank, slot.lengths);
  for (const auto& [parameter, argument] : maker.coherent_layout()) set_checked(target, parameter, argument);
}

}  // namespace

// A fresh driver for each input keeps descriptors and the zeroed block from carrying over to the
// next one.
Outcome run_calls(std::span<const std::uint8_t> input) { return Driver(input).run(); }

}  // namespace nxr::fuzz

// The driver asks the memory manager for sizes up to SIZE_MAX, which must
// answer NULL; AddressSanitizer's allocator would stop the process instead.
// Defined in every build: the checking stage links this object, compiled as
// the normal build compiles it, with the sanitizer's runtime, which reads it
// at start-up; without that runtime nothing calls it.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
