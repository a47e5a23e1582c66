// Every scenario of the offload tests runs in a child process of its own,
// and the library calibrates its timer once per process, at the first
// section, by spinning until the wall-clock second turns: up to a second of
// busy CPU in each child that enters a section, most of these programs'
// time (the children start in step with the second, after the previous
// one's spin). Such a child calibrates first thing instead, after sleeping
// until shortly before the turn: the same calibration with a short spin,
// and about the same wall time.
#ifndef NXR_TESTS_OFFLOAD_CHILD_CLOCK_H
#define NXR_TESTS_OFFLOAD_CHILD_CLOCK_H

#include <sys/time.h>
#include <unistd.h>

#include "service/machine.h"

namespace nxr::test {

inline void calibrate_timer_near_the_second_turn() {
  constexpr long margin_microseconds = 20000;
  timeval now{};
  gettimeofday(&now, nullptr);
  const long left = 1000000 - long(now.tv_usec);
  if (left > margin_microseconds) usleep(useconds_t(left - margin_microseconds));
  nxr_serv_get_clocks_frequency();
}

}  // namespace nxr::test

#endif
