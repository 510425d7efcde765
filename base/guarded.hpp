#pragma once
// Values behind a lock that mark themselves poisoned when an exception escapes
// while the value is held for writing, so readers can fall back to defaults
// afterwards. Guarded<T> has one mutex; SharedGuarded<T> lets readers share.
#include <exception>
#include <mutex>
#include <shared_mutex>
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

// A value many threads read at once and one at a time writes. Access goes
// through a held lock object:
//
//   if (auto r = store.read(); !r.poisoned()) use(r->field);
//   { auto w = store.write(); w->field = 3; }
//
// A writer left by an exception (the stack unwinding through it) poisons the
// value; a reader cannot change it, so its exceptions do not.
template <class T>
class SharedGuarded {
 public:
  class Reader {
   public:
    const T& operator*() const { return owner_->value_; }
    const T* operator->() const { return &owner_->value_; }
    bool poisoned() const { return owner_->poisoned_; }

   private:
    friend class SharedGuarded;
    explicit Reader(const SharedGuarded& owner) : lock_(owner.mutex_), owner_(&owner) {}
    std::shared_lock<std::shared_mutex> lock_;
    const SharedGuarded* owner_;
  };

  class Writer {
   public:
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    ~Writer() {
      if (std::uncaught_exceptions() > exceptions_at_start_) owner_->poisoned_ = true;
    }
    T& operator*() const { return owner_->value_; }
    T* operator->() const { return &owner_->value_; }
    bool poisoned() const { return owner_->poisoned_; }
    void clear_poison() const { owner_->poisoned_ = false; }

   private:
    friend class SharedGuarded;
    explicit Writer(SharedGuarded& owner)
        : lock_(owner.mutex_), owner_(&owner), exceptions_at_start_(std::uncaught_exceptions()) {}
    std::unique_lock<std::shared_mutex> lock_;
    SharedGuarded* owner_;
    int exceptions_at_start_;
  };

  SharedGuarded() = default;
  explicit SharedGuarded(T value) : value_(std::move(value)) {}

  // Shared access: other readers may hold the value at the same time.
  Reader read() const { return Reader(*this); }
  // Exclusive access.
  Writer write() { return Writer(*this); }

  bool poisoned() const { return read().poisoned(); }
  void clear_poison() { write().clear_poison(); }

  // A copy of the value, or `fallback` when poisoned.
  T get_or(T fallback) const {
    auto r = read();
    return r.poisoned() ? std::move(fallback) : *r;
  }

 private:
  mutable std::shared_mutex mutex_;
  T value_{};
  bool poisoned_ = false;
};

}  // namespace base
