// A stand-in for memkind with high-bandwidth memory that always succeeds
// (it is ordinary memory), so that the budget and the page-size fall-back of
// the memory manager can be exercised. Its version comes from
// "FAKE_MEMKIND_VERSION"; "FAKE_MEMKIND_NO_LARGE_PAGES" makes 2 MiB pages
// fail. The counters are read by the tests through dlsym.
#include <cstdlib>

extern "C" {

int fake_memkind_allocations = 0;
int fake_memkind_releases = 0;
int fake_memkind_last_page_code = 0;
size_t fake_memkind_last_alignment = 0;

int memkind_get_version() {
  const char* version = std::getenv("FAKE_MEMKIND_VERSION");
  return version ? std::atoi(version) : 1014000;
}

int hbw_posix_memalign_psize(void** result, size_t alignment, size_t size, int page_code) {
  if (page_code == 2 && std::getenv("FAKE_MEMKIND_NO_LARGE_PAGES")) return 12;
  if (posix_memalign(result, alignment, size) != 0) return 12;
  ++fake_memkind_allocations;
  fake_memkind_last_page_code = page_code;
  fake_memkind_last_alignment = alignment;
  return 0;
}

void hbw_free(void* pointer) {
  ++fake_memkind_releases;
  std::free(pointer);
}

}  // extern "C"
