#include "game/state/background_result.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace state {
namespace {

using Job = BackgroundResult<std::string>;

// A body that ends when the test says so.
struct Gate {
  std::promise<void> open;
  std::shared_future<void> opened = open.get_future().share();
  std::function<base::Result<std::string>()> body(std::string value) {
    return [f = opened, value] {
      f.wait();
      return base::Result<std::string>(value);
    };
  }
};

TEST(BackgroundResult, NothingUntilTheThreadEndsThenTheResultOnce) {
  Gate gate;
  Job job;
  EXPECT_FALSE(job.pending());
  EXPECT_FALSE(job.poll());
  job.start(gate.body("first"), {.owner = "test"});
  // A second start while one is pending changes nothing.
  job.start([] { return base::Result<std::string>("second"); }, {.owner = "test"});
  EXPECT_TRUE(job.pending());
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(job.poll());
  gate.open.set_value();
  job.wait();
  auto ended = job.poll();
  ASSERT_TRUE(ended);
  ASSERT_TRUE(ended->result);
  EXPECT_EQ(*ended->result, "first");
  EXPECT_FALSE(ended->threw);
  EXPECT_FALSE(job.pending());
  EXPECT_FALSE(job.poll());
  job.wait();  // nothing pending: returns at once
}

// Polled once a frame, a result asked for the next frame is never taken in
// the frame of its start, however fast its thread; one not asked so is taken
// by the first poll that finds it.
TEST(BackgroundResult, TheFrameAfterTheStartAtTheSoonest) {
  for (bool next_frame : {false, true}) {
    SCOPED_TRACE(next_frame ? "from the next frame" : "at once");
    Job job;
    job.start([] { return base::Result<std::string>("done"); }, {.owner = "test", .not_in_starting_frame = next_frame});
    job.wait();
    auto starting_frame = job.poll();
    EXPECT_EQ(starting_frame.has_value(), !next_frame);
    if (next_frame) {
      auto next = job.poll();
      ASSERT_TRUE(next);
      EXPECT_EQ(next->result.value_or(""), "done");
    }
    EXPECT_FALSE(job.pending());
  }
}

// A body that fails or throws ends the wait and gives an error, once.
TEST(BackgroundResult, AFailingOrThrowingBodyGivesAnError) {
  const struct {
    const char* what;
    std::function<base::Result<std::string>()> body;
    const char* error;
    bool threw;
  } cases[] = {
      {"fails", [] { return base::Result<std::string>(base::fail("no zone")); }, "no zone", false},
      {"throws", []() -> base::Result<std::string> { throw std::runtime_error("bad"); }, "the loader stopped", true},
      {"throws something else", []() -> base::Result<std::string> { throw 7; }, "the loader stopped", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Job job;
    job.start(c.body, {.owner = "test", .thrown = "the loader stopped"});
    job.wait();
    auto ended = job.poll();
    ASSERT_TRUE(ended);
    ASSERT_FALSE(ended->result);
    EXPECT_EQ(ended->result.error().message(), c.error);
    EXPECT_EQ(ended->threw, c.threw);
    EXPECT_FALSE(job.poll());
  }
}

// Dropped before its end, a result waits for its thread, or lets it run on
// to its end alone; replacing it by a fresh one does the same.
TEST(BackgroundResult, DroppedItWaitsForItsThreadOrLetsItRunOn) {
  for (bool detach : {false, true}) {
    SCOPED_TRACE(detach ? "lets it run on" : "waits");
    auto gate = std::make_shared<Gate>();
    auto ran = std::make_shared<std::atomic<bool>>(false);
    std::promise<void> ended;
    auto thread_ended = ended.get_future();
    {
      Job job;
      job.start([gate, ran, ended = std::make_shared<std::promise<void>>(std::move(ended))] {
        gate->opened.wait();
        ran->store(true);
        ended->set_value();
        return base::Result<std::string>("late");
      }, {.owner = "test", .detach_on_drop = detach});
      if (detach) {
        job = Job{};  // replaced while the body is blocked: must not wait
        EXPECT_FALSE(job.pending());
        EXPECT_FALSE(ran->load());
      }
      gate->open.set_value();
    }
    if (!detach) {
      EXPECT_TRUE(ran->load());
    }
    thread_ended.wait();
    EXPECT_TRUE(ran->load());
  }
}

// A pool that runs its jobs when the test says so.
struct HeldPool {
  std::vector<std::move_only_function<void()>> jobs;
  void run_detached(std::move_only_function<void()> fn) { jobs.push_back(std::move(fn)); }
  void run_all() {
    for (auto& job : std::exchange(jobs, {})) job();
  }
};

// On a pool, the result is there as soon as the pool has run the job, for
// a poll or a wait; dropped before that, it waits for nothing and the job
// still runs to its end.
TEST(BackgroundResult, OnAPoolTheResultIsThereOnceThePoolRanTheJob) {
  HeldPool pool;
  Job job;
  job.start_on(pool, [] { return base::Result<std::string>("pooled"); }, {.owner = "test"});
  job.start_on(pool, [] { return base::Result<std::string>("second"); }, {.owner = "test"});
  ASSERT_EQ(pool.jobs.size(), 1u);
  EXPECT_TRUE(job.pending());
  EXPECT_FALSE(job.poll());
  pool.run_all();
  auto ended = job.poll();
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->result.value_or(""), "pooled");
  EXPECT_FALSE(job.pending());

  job.start_on(pool, [] { return base::Result<std::string>("waited"); }, {.owner = "test"});
  std::thread runner([jobs = std::exchange(pool.jobs, {})]() mutable {
    for (auto& j : jobs) j();
  });
  job.wait();
  ended = job.poll();
  runner.join();
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->result.value_or(""), "waited");

  auto ran = std::make_shared<bool>(false);
  {
    Job dropped;
    dropped.start_on(pool, [ran] {
      *ran = true;
      return base::Result<std::string>("late");
    }, {.owner = "test"});
  }
  pool.run_all();
  EXPECT_TRUE(*ran);
}

}  // namespace
}  // namespace state
