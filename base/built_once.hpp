#pragma once
// A process-wide value built on first use and kept, like a function-local
// static, but one that tests can forget so the next use builds it again (from
// an install they wrote). A forgotten value stays alive until the process
// ends: callers hold plain pointers into it.
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace base {

template <class T>
class BuiltOnce {
 public:
  // The value, built by `build()` (returning a T) on the first call after
  // start or after forget(). Builds run one at a time.
  template <class F>
  const T& get(F&& build) {
    if (const T* p = current_.load(std::memory_order_acquire)) return *p;
    std::lock_guard lock(mutex_);
    if (const T* p = current_.load(std::memory_order_relaxed)) return *p;
    kept_.push_back(std::make_unique<const T>(std::forward<F>(build)()));
    current_.store(kept_.back().get(), std::memory_order_release);
    return *kept_.back();
  }
  void forget() {
    std::lock_guard lock(mutex_);
    current_.store(nullptr, std::memory_order_release);
  }
  // Forgets `value` only while it is still the current one: a caller that
  // finds what get() answered unusable (a failed read it should not keep)
  // drops it without dropping a value another thread built since.
  void forget_if(const T& value) {
    std::lock_guard lock(mutex_);
    if (current_.load(std::memory_order_relaxed) == &value) current_.store(nullptr, std::memory_order_release);
  }

 private:
  std::mutex mutex_;
  std::atomic<const T*> current_{nullptr};
  std::vector<std::unique_ptr<const T>> kept_;
};

}  // namespace base
