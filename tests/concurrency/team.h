// A team of threads released together: each member waits at a barrier
// until all have started, so that their first steps overlap as much as the
// scheduler allows.
#ifndef NXR_TESTS_CONCURRENCY_TEAM_H
#define NXR_TESTS_CONCURRENCY_TEAM_H

#include <barrier>
#include <functional>
#include <thread>
#include <vector>

namespace nxr::test::concurrency {

// Runs body(member) on `members` threads started at once and joins them.
inline void run_team(int members, const std::function<void(int)>& body) {
  std::barrier start(members);
  std::vector<std::thread> team;
  team.reserve(members);
  for (int member = 0; member < members; ++member)
    team.emplace_back([&start, &body, member] {
      start.arrive_and_wait();
      body(member);
    });
  for (auto& thread : team) thread.join();
}

}  // namespace nxr::test::concurrency

#endif
