/*
 * Resolves the functions of the build under test and tells whether this machine can run them, with
 * the build's tag settled once per process.
 */
#include "primitive_calls.h"

namespace nxr::test::primitives {

std::string_view build_tag() {
  // Static because the returned view points into this string, which must outlive the call.
  static const std::string tag = [] {
    const auto forced = forced_build();
    return forced ? std::string(forced->tag) : std::string("avx2");
  }();
  return tag;
}

bool runnable() {
  const auto build = find_build(build_tag());
  return build && can_run(*build);
}

void* lookup(std::string_view name) {
  void* symbol = find_build_symbol("dft", build_tag(), name);
  if (symbol == nullptr) ADD_FAILURE() << "no symbol " << build_symbol_name("dft", build_tag(), name);
  return symbol;
}

}  // namespace nxr::test::primitives
