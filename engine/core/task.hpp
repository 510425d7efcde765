#pragma once
// Task pools on oneTBB. spawn() runs a job on the pool and returns a Task
// whose result a system polls (is_finished / try_take) or waits for. A job
// that throws hands the failure over as the task's error; nothing escapes
// the worker thread. A pool waits for its jobs when it is destroyed.
// parallel_for runs on a team of the pool's own (its threads less one, made
// by the first loop) with the calling thread; between loops the team sleeps.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "base/error.hpp"
#include "engine/core/app.hpp"

namespace eng {

namespace detail {
template <class T>
struct TaskState {
  std::mutex m;
  std::condition_variable cv;
  std::optional<base::Result<T>> result;
  bool done = false;
};

inline std::string describe_exception(std::exception_ptr p) {
  try {
    std::rethrow_exception(p);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}
}  // namespace detail

template <class T>
class Task {
 public:
  Task() = default;
  explicit Task(std::shared_ptr<detail::TaskState<T>> s) : s_(std::move(s)) {}

  bool valid() const { return s_ != nullptr; }
  bool is_finished() const {
    if (!s_) return false;
    std::lock_guard lock(s_->m);
    return s_->done;
  }
  // The result when finished (once); nullopt while running.
  std::optional<base::Result<T>> try_take() {
    if (!s_) return std::nullopt;
    std::lock_guard lock(s_->m);
    if (!s_->done || !s_->result) return std::nullopt;
    auto out = std::move(s_->result);
    s_->result.reset();
    return out;
  }
  // Blocks until finished; the result (once).
  base::Result<T> wait() {
    std::unique_lock lock(s_->m);
    s_->cv.wait(lock, [&] { return s_->done; });
    if (!s_->result) return base::fail("task: result already taken");
    auto out = std::move(*s_->result);
    s_->result.reset();
    return out;
  }

 private:
  std::shared_ptr<detail::TaskState<T>> s_;
};

class TaskPool {
 public:
  // threads 0: the machine's hardware concurrency.
  explicit TaskPool(std::string name, int threads = 0);
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  // Runs fn() on the pool. A result of type base::Result<U> is kept as is.
  template <class F>
  auto spawn(F fn) {
    using R = std::invoke_result_t<F&>;
    using T = typename ResultOf<R>::type;
    auto state = std::make_shared<detail::TaskState<T>>();
    run_detached([state, f = std::move(fn)]() mutable {
      std::optional<base::Result<T>> r;
      try {
        if constexpr (std::is_void_v<R>) {
          f();
          r.emplace();
        } else {
          r.emplace(f());
        }
      } catch (...) {
        r.emplace(base::fail("task failed: " + detail::describe_exception(std::current_exception())));
      }
      {
        std::lock_guard lock(state->m);
        state->result = std::move(r);
        state->done = true;
      }
      state->cv.notify_all();
    });
    return Task<T>(state);
  }
  // Fire and forget; exceptions are caught and dropped.
  void run_detached(std::move_only_function<void()> fn);
  // fn(i) for i in [0, n) on the pool's threads; returns when all are done.
  // The first exception a call throws is rethrown here (the rest of the
  // items may not run). A loop started while another has the team (from
  // inside a loop's body, or from a second thread) runs on its caller alone.
  void parallel_for(std::size_t n, const std::function<void(std::size_t)>& fn);
  // Blocks until every job spawned so far has finished.
  void wait_idle();
  int thread_count() const;
  const std::string& name() const { return name_; }
  // For tests hunting work whose outcome hangs on timing: from now on every
  // job and every parallel_for index first sleeps a random time below `most`
  // (0, the default: no delay), so jobs finish late and in shuffled order.
  void set_random_delays(std::chrono::microseconds most);

 private:
  template <class R>
  struct ResultOf {
    using type = R;
  };
  template <class U>
  struct ResultOf<base::Result<U>> {
    using type = U;
  };

  struct Impl;
  std::string name_;
  std::unique_ptr<Impl> impl_;
};

// The number of cores the calling thread may run on (its affinity mask),
// never less than 1: the default size of the pools below.
int usable_cores();

// The three pools: compute (frame work split across cores), async compute
// (longer background jobs), io (file reads and asset loads).
class TaskPools {
 public:
  // Handing work to the pools is the same whichever system does it first.
  using writes_commute = void;
  explicit TaskPools(int compute_threads = 0, int async_threads = 0, int io_threads = 0);
  TaskPool& compute() { return *compute_; }
  TaskPool& async_compute() { return *async_; }
  TaskPool& io() { return *io_; }
  // Random delays on all three pools (see TaskPool::set_random_delays).
  void set_random_delays(std::chrono::microseconds most);

 private:
  std::unique_ptr<TaskPool> compute_;
  std::unique_ptr<TaskPool> async_;
  std::unique_ptr<TaskPool> io_;
};

// Inserts the TaskPools resource.
struct TaskPoolPlugin : EnginePlugin {
  TaskPoolPlugin() = default;
  TaskPoolPlugin(int compute, int async, int io) : compute_threads(compute), async_threads(async), io_threads(io) {}
  int compute_threads = 0;
  int async_threads = 0;
  int io_threads = 0;
  void build(App& app) override;
};

}  // namespace eng
