// The built-in message table. Only the entries this library prints carry a
// text; the others stay empty, at their ids, so that catalogue numbers keep
// their meaning.
#include "service/service.h"

#include <utility>

namespace {

struct known_message {
  int id;
  int kind;
  const char* text;
};

// Row order is free because make_entry searches by id; if an id appeared twice, the first row
// would win, and an id of 1414 or more would never be reached.
constexpr known_message known_messages[] = {
    {0, 1, "\n"},
    {1, 4, "Corvane NXR FATAL ERROR: Cannot load %s."},
    {1209, 4,
     "Corvane NXR WARNING: incorrect conditional numerical reproducibility mode, "
     "NXR_CBWR_AUTO is set"},
    {1210, 4,
     "Corvane NXR FATAL ERROR: This system does not meet the minimum requirements for use of "
     "the Corvane(R) Nexar Library."},
    {1211, 4,
     "The processor must support the Corvane(R) Streaming SIMD 2 Extensions (Corvane(R) SSE2) "
     "instructions."},
    {1213, 4, "Corvane NXR ERROR: CPU %d is not supported."},
    {1399, 1, "AO library failed to initialize!"},
    {1400, 1, "[NXR] [VOR --]   [AO Function] %s"},
    {1401, 1, "[NXR] [VOR %02d] [AO %s %s Time] %f seconds"},
    {1402, 1, "[NXR] [VOR %02d] [AO %s %s->%s Data] %llu bytes"},
    {1403, 1, "[NXR] [VOR --]   [AO %s Workdivision] %s"},
};

// Scans the short list once per id during compilation. Id 1211 finds its row; 1212 matches none
// and gets the fallback, which keeps its own id and a non-null text.
constexpr msgtab_entry make_entry(int id) {
  for (const known_message& message : known_messages) {
    if (message.id == id) return {id, message.kind, message.text};
  }
  return {id, 1, ""};
}

// The pack expands to 0, 1, 2 and so on in order, so each entry's index equals its id, which
// builtin_text relies on when it indexes directly.
template <size_t... Ids>
constexpr std::array<msgtab_entry, sizeof...(Ids)> make_table(std::index_sequence<Ids...>) {
  return {{make_entry(int(Ids))...}};
}

}  // namespace

// constinit makes the compiler reject any run-time initialisation, so static constructors
// elsewhere can already look up messages.
extern "C" constinit const std::array<msgtab_entry, 1414> nxr_msgtab =
    make_table(std::make_index_sequence<1414>());
