#pragma once
// An unbounded first-in first-out channel between a game thread and a
// background thread. Copies are handles to one queue; either side may
// close it, after which sends fail and the receiver sees it closed once
// drained. An optional wake function runs after each successful send (the
// online thread uses it to wake its runtime).
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace online {

template <class T>
class Pipe {
 public:
  Pipe() : s_(std::make_shared<State>()) {}

  // False when the pipe is closed (the value is dropped).
  bool send(T value) const {
    std::lock_guard lock(s_->m);
    if (s_->closed) return false;
    s_->queue.push_back(std::move(value));
    if (s_->wake) s_->wake();
    return true;
  }
  std::optional<T> try_recv() const {
    std::lock_guard lock(s_->m);
    if (s_->queue.empty()) return std::nullopt;
    T v = std::move(s_->queue.front());
    s_->queue.pop_front();
    return v;
  }
  std::vector<T> drain() const {
    std::lock_guard lock(s_->m);
    std::vector<T> out;
    out.reserve(s_->queue.size());
    for (auto& v : s_->queue) out.push_back(std::move(v));
    s_->queue.clear();
    return out;
  }
  void close() const {
    std::lock_guard lock(s_->m);
    s_->closed = true;
    if (s_->wake) s_->wake();
  }
  bool is_closed() const {
    std::lock_guard lock(s_->m);
    return s_->closed;
  }
  // Closed and nothing left to take.
  bool finished() const {
    std::lock_guard lock(s_->m);
    return s_->closed && s_->queue.empty();
  }
  // Runs under the pipe's lock; set to empty before what it touches goes away.
  void set_wake(std::function<void()> wake) const {
    std::lock_guard lock(s_->m);
    s_->wake = std::move(wake);
  }

 private:
  struct State {
    mutable std::mutex m;
    std::deque<T> queue;
    bool closed = false;
    std::function<void()> wake;
  };
  std::shared_ptr<State> s_;
};

}  // namespace online
