#include "engine/core/task.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include "engine/core/channel.hpp"

namespace {

TEST(TaskPool, ResultsErrorsAndThrows) {
  eng::TaskPool pool("test", 2);
  auto plain = pool.spawn([] { return 21 * 2; });
  auto failing = pool.spawn([]() -> base::Result<int> { return base::fail("no map"); });
  auto throwing = pool.spawn([]() -> int { throw std::runtime_error("boom"); });
  auto nothing = pool.spawn([] {});
  EXPECT_EQ(plain.wait().value(), 42);
  auto f = failing.wait();
  ASSERT_FALSE(f.has_value());
  EXPECT_EQ(f.error().message(), "no map");
  auto t = throwing.wait();
  ASSERT_FALSE(t.has_value());
  EXPECT_EQ(t.error().message(), "task failed: boom");
  EXPECT_TRUE(nothing.wait().has_value());
  // A result is handed over once.
  EXPECT_TRUE(plain.is_finished());
  EXPECT_FALSE(plain.try_take().has_value());
}

TEST(TaskPool, PollingAndParallelFor) {
  eng::TaskPool pool("test", 3);
  eng::Slot<int> gate;
  auto task = pool.spawn([gate]() mutable {
    while (!gate.ready()) std::this_thread::yield();
    return *gate.take();
  });
  EXPECT_FALSE(task.try_take().has_value());
  gate.put(5);
  pool.wait_idle();
  auto r = task.try_take();
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->value(), 5);

  std::vector<int> out(1000, 0);
  pool.parallel_for(out.size(), [&](std::size_t i) { out[i] = int(i) * 2; });
  for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], int(i) * 2);
}

// Random delays only make work late: every parallel index still runs once,
// a job still hands over its result or its failure, and turning them off
// again leaves the pool as it was.
TEST(TaskPool, RandomDelaysChangeOnlyWhenWorkRuns) {
  using namespace std::chrono_literals;
  eng::TaskPool pool("test", 3);
  for (std::chrono::microseconds most : {300us, 0us}) {
    pool.set_random_delays(most);
    std::vector<std::atomic<int>> runs(200);
    pool.parallel_for(runs.size(), [&](std::size_t i) { runs[i].fetch_add(1); });
    for (std::size_t i = 0; i < runs.size(); ++i) ASSERT_EQ(runs[i].load(), 1) << "index " << i;
    auto value = pool.spawn([] { return 7; });
    auto thrown = pool.spawn([]() -> int { throw std::runtime_error("late boom"); });
    std::atomic<bool> detached{false};
    pool.run_detached([&] { detached = true; });
    pool.wait_idle();
    EXPECT_TRUE(detached.load());
    auto v = value.wait();
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(*v, 7);
    auto t = thrown.wait();
    ASSERT_FALSE(t.has_value());
    EXPECT_NE(t.error().to_string().find("late boom"), std::string::npos);
  }
}

// Processor time so far of every thread of this process but the calling one.
std::chrono::nanoseconds other_threads_cpu() {
  const std::string self = std::to_string(::gettid());
  std::uint64_t ns = 0;
  for (const auto& t : std::filesystem::directory_iterator("/proc/self/task")) {
    if (t.path().filename() == self) continue;
    std::ifstream stat(t.path() / "schedstat");
    std::uint64_t run = 0;
    if (stat >> run) ns += run;
  }
  return std::chrono::nanoseconds(ns);
}

// Between a game frame's loops the pool's other threads sleep: none of them
// keeps the processor after a loop has returned (spinning, it took a few
// percent of a match's processor on two cores). A loop's body that throws
// hands its failure to the caller, and a loop inside a loop runs.
TEST(TaskPool, LoopThreadsSleepBetweenLoops) {
  using namespace std::chrono_literals;
  eng::TaskPool pool("test", 3);
  std::vector<std::atomic<int>> runs(64);
  auto body = [&](std::size_t i) {
    runs[i].fetch_add(1);
    const auto until = std::chrono::steady_clock::now() + 20us;
    while (std::chrono::steady_clock::now() < until) {
    }
  };
  std::chrono::nanoseconds after_loops{0};
  constexpr int kLoops = 20;
  for (int loop = 0; loop < kLoops; ++loop) {
    pool.parallel_for(runs.size(), body);
    const auto before = other_threads_cpu();
    std::this_thread::sleep_for(5ms);
    after_loops += other_threads_cpu() - before;
  }
  for (std::size_t i = 0; i < runs.size(); ++i) ASSERT_EQ(runs[i].load(), kLoops) << "index " << i;
  EXPECT_LT(after_loops, kLoops * 25us) << "the other threads' processor time after the loops had returned";

  EXPECT_THROW(pool.parallel_for(100, [](std::size_t i) {
    if (i == 57) throw std::runtime_error("item 57");
  }),
               std::runtime_error);
  std::vector<std::atomic<int>> inner(16 * 16);
  pool.parallel_for(16, [&](std::size_t i) {
    pool.parallel_for(16, [&](std::size_t j) { inner[i * 16 + j].fetch_add(1); });
  });
  for (std::size_t i = 0; i < inner.size(); ++i) ASSERT_EQ(inner[i].load(), 1) << "index " << i;
}

// Pools left to size themselves take the cores the starting thread may run
// on, not the machine's count: pinned to two cores, the compute pool has two
// workers and the io pool no more than two.
TEST(TaskPools, DefaultSizesFollowTheCoresTheThreadMayUse) {
  cpu_set_t before;
  CPU_ZERO(&before);
  ASSERT_EQ(sched_getaffinity(0, sizeof(before), &before), 0);
  std::vector<int> allowed;
  for (int c = 0; c < CPU_SETSIZE && allowed.size() < 2; ++c)
    if (CPU_ISSET(c, &before)) allowed.push_back(c);
  if (allowed.size() < 2) GTEST_SKIP() << "this machine gives the test fewer than two cores";
  cpu_set_t two;
  CPU_ZERO(&two);
  for (int c : allowed) CPU_SET(c, &two);
  ASSERT_EQ(sched_setaffinity(0, sizeof(two), &two), 0);
  const int cores = eng::usable_cores();
  eng::TaskPools pools;
  const int compute = pools.compute().thread_count();
  const int io = pools.io().thread_count();
  ASSERT_EQ(sched_setaffinity(0, sizeof(before), &before), 0);
  EXPECT_EQ(cores, 2);
  EXPECT_EQ(compute, 2);
  EXPECT_LE(io, 2);
  EXPECT_EQ(eng::usable_cores(), CPU_COUNT(&before));
}

// Under an address-space limit the pools take one core for each 256 MiB of
// it (at least 2), whatever the machine has: each thread's stack and heap
// segment take address space however little they hold. Run in a fresh
// process, since the limit holds for the rest of it: exits with the cores.
[[noreturn]] void cores_under_limit(std::uint64_t limit) {
  rlimit as{limit, limit};
  if (::setrlimit(RLIMIT_AS, &as) != 0) std::_Exit(100);
  std::_Exit(eng::usable_cores());
}

TEST(TaskPoolDeathTest, AnAddressSpaceLimitBoundsTheCores) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const int cores = eng::usable_cores();
  const struct {
    std::uint64_t limit;
    int most;
  } cases[] = {
      {std::uint64_t{600} << 20, 2},
      {std::uint64_t{768} << 20, 3},
      {std::uint64_t{1536} << 20, 6},
      {std::uint64_t{64} << 30, 256},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit >> 20);
    EXPECT_EXIT(cores_under_limit(c.limit), ::testing::ExitedWithCode(std::min(cores, c.most)), "");
  }
}

// A pool of one thread runs what is queued on it with nobody waiting for
// the pool: the background reads of a small machine's io pool (or a pinned
// run's) must arrive by themselves.
TEST(TaskPool, OneThreadRunsQueuedWorkWithoutAWait) {
  using namespace std::chrono_literals;
  eng::TaskPool pool("one", 1);
  EXPECT_EQ(pool.thread_count(), 1);
  std::atomic<bool> ran{false};
  pool.run_detached([&] { ran = true; });
  auto task = pool.spawn([] { return 7; });
  for (int i = 0; i < 3000 && !(ran && task.is_finished()); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(ran) << "the detached job never ran";
  EXPECT_TRUE(task.is_finished()) << "the spawned task never finished";
  pool.wait_idle();
}

// In a process allowed one core the library makes no worker of its own; a
// pool of one thread still runs what is queued on it (a wait for a job queued
// on the io pool hung there). Run in a fresh process, so the library starts
// under the one-core mask: exits 0 once the queued job ran.
[[noreturn]] void queue_work_on_one_core() {
  using namespace std::chrono_literals;
  cpu_set_t allowed, one;
  CPU_ZERO(&allowed);
  CPU_ZERO(&one);
  if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0) std::_Exit(2);
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &allowed)) {
      CPU_SET(c, &one);
      break;
    }
  if (sched_setaffinity(0, sizeof(one), &one) != 0 || eng::usable_cores() != 1) std::_Exit(3);
  eng::TaskPool pool("one", 1);
  std::atomic<bool> ran{false};
  pool.run_detached([&] { ran = true; });
  for (int i = 0; i < 6000 && !ran; ++i) std::this_thread::sleep_for(10ms);
  std::_Exit(ran ? 0 : 1);
}

TEST(TaskPoolDeathTest, OneThreadRunsQueuedWorkInAProcessOfOneCore) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(queue_work_on_one_core(), ::testing::ExitedWithCode(0), "");
}

TEST(Handover, SlotTakesOnceChannelKeepsOrder) {
  eng::Slot<std::string> slot;
  EXPECT_FALSE(slot.take().has_value());
  EXPECT_TRUE(slot.put("a"));
  EXPECT_FALSE(slot.put("b"));
  EXPECT_EQ(slot.take(), "a");
  EXPECT_FALSE(slot.take().has_value());
  EXPECT_TRUE(slot.filled());

  eng::Channel<int> ch;
  eng::TaskPool pool("test", 4);
  for (int t = 0; t < 4; ++t)
    pool.run_detached([ch, t]() mutable {
      for (int i = 0; i < 100; ++i) ch.send(t * 1000 + i);
    });
  pool.wait_idle();
  std::vector<int> got = ch.drain();
  ASSERT_EQ(got.size(), 400u);
  // Each producer's values arrive in its order.
  std::vector<int> last(4, -1);
  for (int v : got) {
    EXPECT_GT(v % 1000, last[v / 1000]);
    last[v / 1000] = v % 1000;
  }
  ch.close();
  EXPECT_FALSE(ch.send(1));
  EXPECT_FALSE(ch.try_recv().has_value());
}

}  // namespace
