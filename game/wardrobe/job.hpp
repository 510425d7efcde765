#pragma once
// A background job, on the io pool or on a thread of its own, whose outcome
// (a value, an error or an escaped exception) is polled without blocking or
// waited for, and taken once. A job dropped before it finishes is let go: it
// runs to its end touching only the job's shared record.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <variant>

#include "base/error.hpp"
#include "base/panic.hpp"
#include "base/thread_refused.hpp"
#include "engine/core/task.hpp"

namespace wardrobe {

struct Panicked {};

template <class T>
using JobOutcome = std::variant<T, base::Error, Panicked>;

template <class T>
class Job {
 public:
  // Starts the thread; the program stops when the system refuses one.
  explicit Job(std::function<base::Result<T>()> body) : shared_(std::make_shared<Shared>()) {
    start_thread(std::move(body));
  }
  // Runs on the io pool of `pools`, so whoever waits for the pools between
  // frames (a seeded run) finds it done; in place, before returning, without
  // pools.
  Job(eng::TaskPools* pools, std::function<base::Result<T>()> body) : shared_(std::make_shared<Shared>()) {
    if (!pools) {
      run(*shared_, body);
      return;
    }
    pools->io().run_detached([shared = shared_, body = std::move(body)] { run(*shared, body); });
  }
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;
  ~Job() {
    if (!thread_.joinable()) return;
    if (finished())
      thread_.join();
    else
      thread_.detach();
  }

  bool finished() const { return shared_->done.load(std::memory_order_acquire); }
  // Blocks until the job ends, then gives the outcome (once).
  JobOutcome<T> wait() {
    if (thread_.joinable()) thread_.join();
    std::unique_lock lock(shared_->lock);
    shared_->ended.wait(lock, [&] { return finished(); });
    lock.unlock();
    return take();
  }
  // The outcome when the thread has ended, else none.
  std::optional<JobOutcome<T>> poll() {
    if (!finished()) return std::nullopt;
    return wait();
  }

 private:
  JobOutcome<T> take() {
    if (!shared_->outcome) return Panicked{};  // taken before: nothing left
    JobOutcome<T> out = std::move(*shared_->outcome);
    shared_->outcome.reset();
    return out;
  }
  struct Shared {
    std::atomic<bool> done{false};
    std::mutex lock;  // with `ended`, for a wait on a job that has no thread to join
    std::condition_variable ended;
    std::optional<JobOutcome<T>> outcome;
  };
  void start_thread(std::function<base::Result<T>()> body) {
    try {
      thread_ = std::thread([shared = shared_, body = std::move(body)] { run(*shared, body); });
    } catch (const std::system_error& e) {
      base::thread_refused(e);
    }
  }
  static void run(Shared& shared, const std::function<base::Result<T>()>& body) {
    try {
      auto r = body();
      if (r)
        shared.outcome.emplace(std::in_place_index<0>, std::move(*r));
      else
        shared.outcome.emplace(std::in_place_index<1>, std::move(r.error()));
    } catch (...) {
      shared.outcome.emplace(std::in_place_index<2>);
    }
    {
      std::lock_guard guard(shared.lock);
      shared.done.store(true, std::memory_order_release);
    }
    shared.ended.notify_all();
  }
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

}  // namespace wardrobe
