#pragma once
// One background job's result (a thread of its own, or a job of a task
// pool), polled without blocking (a frame's system asks once a frame) and
// taken once: the job's value, its error, or, when it threw, an error that
// says so. Nothing is ever waited for unless asked (`wait`, for runs that
// must take one course whatever the machine's load).
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "base/error.hpp"
#include "base/panic.hpp"
#include "base/thread_refused.hpp"

namespace state {

struct BackgroundStart {
  std::string_view owner;  // named when the system refuses a thread
  // The first poll after the start takes nothing, so a result polled once
  // a frame is taken no sooner than the frame after the one that started
  // it: how fast the thread is decides only whether the taker waits.
  bool not_in_starting_frame = false;
  // Dropped before its result is taken, the thread runs on to its end on
  // its own instead of being waited for.
  bool detach_on_drop = false;
  std::string_view thrown = "the background job stopped";  // the error of a body that threw
};

template <class T>
class BackgroundResult {
 public:
  struct Ended {
    base::Result<T> result;
    bool threw = false;
  };

  BackgroundResult() = default;
  BackgroundResult(BackgroundResult&&) noexcept = default;
  BackgroundResult& operator=(BackgroundResult&& other) noexcept {
    if (this != &other) {
      let_go();
      shared_ = std::move(other.shared_);
      thread_ = std::move(other.thread_);
      skip_next_poll_ = std::exchange(other.skip_next_poll_, false);
      detach_on_drop_ = other.detach_on_drop_;
    }
    return *this;
  }
  ~BackgroundResult() { let_go(); }

  // Started and its result not yet taken.
  bool pending() const { return shared_ != nullptr; }

  // Runs `body` on a new thread unless a result is pending; a thread the
  // system refuses stops the program (base::thread_refused).
  void start(std::function<base::Result<T>()> body, const BackgroundStart& how) {
    if (shared_) return;
    auto shared = std::make_shared<Shared>();
    try {
      thread_ = std::thread(job(shared, std::move(body), how));
    } catch (const std::system_error& e) {
      base::thread_refused(e, how.owner);
    }
    begin(std::move(shared), how);
  }

  // Runs `body` as a job of `pool` (its `run_detached`) unless a result is
  // pending, so whoever waits for the pool finds the result ended. There is
  // no thread to wait for when dropped: the job keeps what it writes to.
  template <class Pool>
  void start_on(Pool& pool, std::function<base::Result<T>()> body, const BackgroundStart& how) {
    if (shared_) return;
    auto shared = std::make_shared<Shared>();
    pool.run_detached(job(shared, std::move(body), how));
    begin(std::move(shared), how);
  }

  // The thread's outcome, once, on the first poll that finds it ended
  // (never the first poll after a start that asked for the next frame).
  std::optional<Ended> poll() {
    if (!shared_) return std::nullopt;
    if (skip_next_poll_) {
      skip_next_poll_ = false;
      return std::nullopt;
    }
    std::optional<Ended> out;
    {
      std::lock_guard held(shared_->lock);
      if (!shared_->ended) return std::nullopt;
      out = std::move(shared_->ended);
    }
    let_go();
    shared_.reset();
    return out;
  }

  // Waits for a pending result's thread to end; the next poll that may
  // take it finds it.
  void wait() {
    if (!shared_) return;
    {
      std::unique_lock held(shared_->lock);
      shared_->done.wait(held, [this] { return shared_->ended.has_value(); });
    }
    if (!detach_on_drop_ && thread_.joinable()) thread_.join();
  }

 private:
  struct Shared {
    std::mutex lock;
    std::condition_variable done;
    std::optional<Ended> ended;  // set once, when the body has returned or thrown
  };
  // The body's run: its outcome stored, then the waiters woken.
  static auto job(std::shared_ptr<Shared> shared, std::function<base::Result<T>()> body, const BackgroundStart& how) {
    return [shared = std::move(shared), body = std::move(body), thrown = std::string(how.thrown)] {
      std::optional<Ended> ended;
      try {
        ended.emplace(Ended{body(), false});
      } catch (...) {
        ended.emplace(Ended{base::fail(thrown), true});
      }
      {
        std::lock_guard held(shared->lock);
        shared->ended = std::move(ended);
      }
      shared->done.notify_all();
    };
  }
  void begin(std::shared_ptr<Shared> shared, const BackgroundStart& how) {
    shared_ = std::move(shared);
    skip_next_poll_ = how.not_in_starting_frame;
    detach_on_drop_ = how.detach_on_drop;
  }
  void let_go() {
    if (!thread_.joinable()) return;
    if (detach_on_drop_)
      thread_.detach();
    else
      thread_.join();
  }

  std::shared_ptr<Shared> shared_;
  std::thread thread_;
  bool skip_next_poll_ = false;
  bool detach_on_drop_ = false;
};

}  // namespace state
