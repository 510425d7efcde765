#pragma once
// Hand-over from background threads to systems. Slot<T> carries one result
// (put once, taken once); Channel<T> carries many, in order. Both are
// copyable handles to shared state, so the producer and the consumer each
// hold one and either may go first.
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace eng {

template <class T>
class Slot {
 public:
  Slot() : s_(std::make_shared<State>()) {}

  // Stores the value; false (and nothing stored) when one was already put.
  bool put(T value) {
    std::lock_guard lock(s_->m);
    if (s_->filled) return false;
    s_->value.emplace(std::move(value));
    s_->filled = true;
    return true;
  }
  // The value once it is there; after that, empty for good.
  std::optional<T> take() {
    std::lock_guard lock(s_->m);
    std::optional<T> out = std::move(s_->value);
    s_->value.reset();
    return out;
  }
  bool ready() const {
    std::lock_guard lock(s_->m);
    return s_->value.has_value();
  }
  // A value was put (it may have been taken since).
  bool filled() const {
    std::lock_guard lock(s_->m);
    return s_->filled;
  }

 private:
  struct State {
    mutable std::mutex m;
    std::optional<T> value;
    bool filled = false;
  };
  std::shared_ptr<State> s_;
};

template <class T>
class Channel {
 public:
  Channel() : s_(std::make_shared<State>()) {}

  // False when the channel was closed (the value is dropped).
  bool send(T value) {
    std::lock_guard lock(s_->m);
    if (s_->closed) return false;
    s_->queue.push_back(std::move(value));
    return true;
  }
  std::optional<T> try_recv() {
    std::lock_guard lock(s_->m);
    if (s_->queue.empty()) return std::nullopt;
    T v = std::move(s_->queue.front());
    s_->queue.pop_front();
    return v;
  }
  // Everything queued so far, in order.
  std::vector<T> drain() {
    std::lock_guard lock(s_->m);
    std::vector<T> out;
    out.reserve(s_->queue.size());
    for (auto& v : s_->queue) out.push_back(std::move(v));
    s_->queue.clear();
    return out;
  }
  void close() {
    std::lock_guard lock(s_->m);
    s_->closed = true;
  }
  bool is_closed() const {
    std::lock_guard lock(s_->m);
    return s_->closed;
  }
  std::size_t size() const {
    std::lock_guard lock(s_->m);
    return s_->queue.size();
  }

 private:
  struct State {
    mutable std::mutex m;
    std::deque<T> queue;
    bool closed = false;
  };
  std::shared_ptr<State> s_;
};

}  // namespace eng
