// Thread-count settings from the environment, and the processes-per-node
// query. The library is sequential: the settings are kept for a threading
// layer and the verbose line, and every thread-count query answers 1.
#include "service/thread_settings.h"
#include "service/service.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

extern "C" {
// Fills global integers from environment variables and works out how many processes share the
// node. nxr_read_threads_env runs the readers in a fixed order; each fetches its variable into a
// local buffer, checks the text and stores a number. The OMP count, the processes-per-node count
// and the thread level may be replaced by a later read, while the other globals are filled only
// while they hold -1, so the earliest source wins. The node count is cached separately in
// cached_ppn, and the setters and getters at the end neither change nor consult the globals.
int32_t __nxr_num_threads = -1;
int32_t __nxr_num_stripes = -1;
int32_t __nxr_dynamic = -1;
int32_t __omp_num_threads = -1;
int32_t __nxr_mpi_ppn = -1;
int32_t __nxr_mpi_thread_level = -1;
int32_t __nxr_blas_num_threads = -1;
int32_t __nxr_fft_num_threads = -1;
int32_t __nxr_vector_math_num_threads = -1;
int32_t __nxr_sparse_num_threads = -1;
}

namespace {

constexpr int value_buffer_size = 256;

// 0 not yet computed, -1 none found, otherwise the count.
std::atomic<int> cached_ppn{0};

// An empty string passes, because the loop meets no offending character; callers for whom that
// matters test for it themselves. Signs, blanks and points fail, so "+4" is not a number here.
bool digits_only(const char* text) {
  for (; *text; ++text) {
    if (*text < '0' || *text > '9') return false;
  }
  return true;
}

// A count clamped into int: an absurd value must not wrap negative.
int32_t decimal(const char* text) {
  // strtol reports overflow through errno and leaves it alone on success, so it must be cleared
  // first. Where long has 64 bits, 3000000000 raises no ERANGE and is caught by the INT_MAX
  // comparison instead.
  errno = 0;
  const long value = std::strtol(text, nullptr, 10);
  if (errno == ERANGE || value > INT_MAX) return INT_MAX;
  return int32_t(value);
}

// NXR_NUM_THREADS and OMP_NUM_THREADS: a positive number, a 0 that is
// ignored, or 1 for anything that is not a number.
void read_thread_count(const char* name, int32_t& target, bool overwrite) {
  char value[value_buffer_size];
  if (nxr_serv_getenv(name, value, value_buffer_size) <= 0) return;
  int32_t count = 1;
  if (digits_only(value)) {
    count = decimal(value);
    // Returning here leaves the target untouched: if it is still -1, a later source can fill it.
    if (count == 0) return;
  }
  if (overwrite || target == -1) target = count;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_quote(char c) { return c == '"' || c == '\''; }
bool is_pair_separator(char c) {
  return is_blank(c) || is_quote(c) || c == ',' || c == ':' || c == ';';
}

struct domain_name {
  const char* name;
  int32_t* count;
};

// Splits the value in place into name and count pairs. "NXR_DOMAIN_BLAS=4,NXR_DOMAIN_FFT=2" stores
// 4 and 2. A name ends at a blank, a quote or '=', and a count at any pair separator. Unknown
// names are parsed and passed over.
void read_domain_counts() {
  char value[value_buffer_size];
  if (nxr_serv_getenv("NXR_DOMAIN_NUM_THREADS", value, value_buffer_size) <= 0) return;
  const domain_name domains[] = {
      {"NXR_DOMAIN_ALL", &__nxr_num_threads},
      {"NXR_DOMAIN_BLAS", &__nxr_blas_num_threads},
      {"NXR_DOMAIN_FFT", &__nxr_fft_num_threads},
      {"NXR_DOMAIN_VECTOR_MATH", &__nxr_vector_math_num_threads},
      {"NXR_DOMAIN_SPARSE", &__nxr_sparse_num_threads},
  };
  char* p = value;
  for (;;) {
    while (*p && is_pair_separator(*p)) ++p;
    char* name = p;
    while (*p && !is_blank(*p) && !is_quote(*p) && *p != '=') ++p;
    if (p == name) return;
    // The stopping character is kept before the terminator overwrites it. It tells a delimiter,
    // which may be stepped over, from the real end of the string, which must not be.
    const char name_end = *p;
    *p = '\0';
    if (name_end) ++p;
    while (*p && (is_blank(*p) || *p == '=')) ++p;
    char* number = p;
    while (*p && !is_pair_separator(*p)) ++p;
    const char number_end = *p;
    *p = '\0';
    // A name with a missing or non-numeric count asks for 1, so "NXR_DOMAIN_FFT=" stores 1.
    const int32_t count = number[0] != '\0' && digits_only(number) ? decimal(number) : 1;
    for (const domain_name& domain : domains) {
      // A count of 0 is ignored, and a filled target is kept, so the first of two entries for the
      // same domain wins.
      if (std::strcmp(name, domain.name) == 0 && count > 0 && *domain.count == -1) {
        *domain.count = count;
      }
    }
    if (!number_end) return;
    ++p;
  }
}

// Settles on 1 unless the first word, after leading blanks and quotes, is exactly "FALSE" or
// "false"; "False" or "0" still give 1. An unset variable also gives 1, so the value is no longer
// -1 afterwards.
void read_dynamic() {
  if (__nxr_dynamic != -1) return;
  char value[value_buffer_size];
  int32_t dynamic = 1;
  if (nxr_serv_getenv("NXR_DYNAMIC", value, value_buffer_size) > 0) {
    char* word = value;
    while (*word && (is_blank(*word) || is_quote(*word))) ++word;
    char* end = word;
    while (*end && !is_blank(*end) && !is_quote(*end)) ++end;
    *end = '\0';
    if (std::strcmp(word, "FALSE") == 0 || std::strcmp(word, "false") == 0) dynamic = 0;
  }
  __nxr_dynamic = dynamic;
}

void read_thread_level() {
  char value[value_buffer_size];
  if (nxr_serv_getenv("KX_MPI_THREAD_LEVEL", value, value_buffer_size) <= 0) return;
  int32_t level = 0;
  if (digits_only(value)) {
    level = decimal(value);
    // Only 0 to 3 are kept; 4 and above fall back to 0, as does text that is not a number. An
    // unset variable leaves the global alone.
    if (level >= 4) level = 0;
  }
  __nxr_mpi_thread_level = level;
}

// Reads one processes-per-node variable; 0 when it gives no positive count.
int ppn_from(const char* name, bool needs_colon) {
  char value[value_buffer_size];
  if (nxr_serv_getenv(name, value, value_buffer_size) <= 0) return 0;
  if (needs_colon) {
    char* colon = std::strchr(value, ':');
    // Only the part before the first colon is the count, so "4:0" gives 4. A value with no colon,
    // or with nothing before it, gives none.
    if (!colon || colon == value) return 0;
    *colon = '\0';
  }
  if (!digits_only(value)) return 0;
  const int32_t count = decimal(value);
  return count > 0 ? count : 0;
}

}  // namespace

extern "C" {

// NXR_NUM_THREADS must be read before the domain list: NXR_DOMAIN_ALL writes the same global and
// may fill it only when the first variable did not.
void nxr_read_threads_env(void) {
  read_thread_count("NXR_NUM_THREADS", __nxr_num_threads, false);
  char stripes[value_buffer_size];
  if (nxr_serv_getenv("NXR_NUM_STRIPES", stripes, value_buffer_size) > 0 &&
      digits_only(stripes) && __nxr_num_stripes == -1) {
    __nxr_num_stripes = decimal(stripes);
  }
  read_domain_counts();
  read_dynamic();
  read_thread_count("OMP_NUM_THREADS", __omp_num_threads, true);
  __nxr_mpi_ppn = nxr_serv_mpi_get_ppn();
  read_thread_level();
}

int nxr_serv_mpi_get_ppn(void) {
  // Relaxed ordering is enough because no other data is published through this value. Concurrent
  // first callers may each search the environment and store what they found.
  const int known = cached_ppn.load(std::memory_order_relaxed);
  if (known != 0) return known;
  struct source {
    const char* name;
    bool needs_colon;
  };
  // Order is priority: the first source with a positive count ends the search. With NXR_MPI_PPN=0
  // and OMPI_COMM_WORLD_LOCAL_SIZE=8, the first is passed over and 8 can be found.
  constexpr source sources[] = {
      {"NXR_MPI_PPN", false},
      {"KX_MPI_NUMBER_OF_MPI_PROCESSES_PER_NODE", false},
      {"KX_MPI_PIN_MAPPING", true},
      {"OMPI_COMM_WORLD_LOCAL_SIZE", false},
      {"MPI_LOCALNRANKS", false},
  };
  int found = -1;
  for (const source& candidate : sources) {
    if (const int count = ppn_from(candidate.name, candidate.needs_colon); count > 0) {
      found = count;
      break;
    }
  }
  cached_ppn.store(found, std::memory_order_relaxed);
  return found;
}

// The sequential layer's setters and getters.
void nxr_serv_set_num_threads(int) {}
int nxr_serv_domain_set_num_threads(int, int) { return 1; }
int nxr_serv_domain_get_max_threads(int) { return 1; }
void nxr_serv_set_dynamic(int) {}
int nxr_serv_get_dynamic(void) { return 1; }
void nxr_serv_mpi_safe(void) {}
int nxr_serv_omp_in_parallel(void) { return 0; }
void nxr_serv_set_num_stripes(int) {}
int nxr_serv_get_num_stripes(void) { return 1; }
int nxr_serv_set_num_threads_local(int) { return 1; }
// The NThr field of the verbose line comes from here, so it shows 1 whatever NXR_NUM_THREADS
// holds.
int nxr_serv_get_max_threads(void) { return 1; }
int nxr_serv_get_thread_layer(void) { return 1; }

}  // extern "C"
