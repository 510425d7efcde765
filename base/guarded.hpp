#pragma once
// A value behind a mutex that marks itself poisoned when an exception escapes
// while it is held, so readers can fall back to defaults afterwards.
#include <exception>
#include <mutex>
#include <utility>

namespace base {

template <class T>
class Guarded {
 public:
  Guarded() = default;
  explicit Guarded(T value) : value_(std::move(value)) {}

  // Runs f(T&) under the lock; an exception leaving f poisons the value and is rethrown.
  template <class F>
  decltype(auto) with(F&& f) {
    std::lock_guard lock(mutex_);
    try {
      return std::forward<F>(f)(value_);
    } catch (...) {
      poisoned_ = true;
      throw;
    }
  }
  template <class F>
  decltype(auto) with(F&& f) const {
    std::lock_guard lock(mutex_);
    return std::forward<F>(f)(static_cast<const T&>(value_));
  }

  bool poisoned() const {
    std::lock_guard lock(mutex_);
    return poisoned_;
  }
  void clear_poison() {
    std::lock_guard lock(mutex_);
    poisoned_ = false;
  }

  // A copy of the value, or `fallback` when poisoned.
  T get_or(T fallback) const {
    std::lock_guard lock(mutex_);
    return poisoned_ ? std::move(fallback) : value_;
  }

 private:
  mutable std::mutex mutex_;
  T value_{};
  bool poisoned_ = false;
};

}  // namespace base
