#pragma once
// A background job on a thread of its own whose outcome (a value, an error
// or an escaped exception) is polled without blocking or waited for, and
// taken once. A job dropped before it finishes is let go: the thread runs
// to its end touching only the job's shared record.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <variant>

#include "base/error.hpp"
#include "base/panic.hpp"

namespace wardrobe {

struct Panicked {};

template <class T>
using JobOutcome = std::variant<T, base::Error, Panicked>;

template <class T>
class Job {
 public:
  // Starts the thread; the program stops when the system refuses one.
  explicit Job(std::function<base::Result<T>()> body) : shared_(std::make_shared<Shared>()) {
    try {
      thread_ = std::thread([shared = shared_, body = std::move(body)] {
        try {
          auto r = body();
          if (r)
            shared->outcome.emplace(std::in_place_index<0>, std::move(*r));
          else
            shared->outcome.emplace(std::in_place_index<1>, std::move(r.error()));
        } catch (...) {
          shared->outcome.emplace(std::in_place_index<2>);
        }
        shared->done.store(true, std::memory_order_release);
      });
    } catch (const std::system_error&) {
      base::panic("failed to spawn thread");
    }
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
  // Blocks until the thread ends, then gives the outcome (once).
  JobOutcome<T> wait() {
    if (thread_.joinable()) thread_.join();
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
    std::optional<JobOutcome<T>> outcome;
  };
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

}  // namespace wardrobe
