#pragma once
// Messages: typed, double-buffered queues. A message sent in one frame can be
// read during that frame and the next; the buffer swap at the start of each
// frame drops what is older. Every reader keeps its own cursor, so each
// reader sees each message exactly once.
#include <cstdint>
#include <deque>
#include <iterator>
#include <utility>

namespace eng {

template <class M>
class MessageRange;

template <class M>
class Messages {
 public:
  void send(M message) { current_.push_back(std::move(message)); }
  template <class... A>
  void emplace(A&&... args) { current_.emplace_back(std::forward<A>(args)...); }

  // Drops the older buffer; the current one becomes the older.
  void update() {
    older_start_ = current_start();
    older_ = std::move(current_);
    current_.clear();
  }
  void clear() {
    older_start_ = next_id();
    older_.clear();
    current_.clear();
  }

  // Id the next message sent will get.
  std::uint64_t next_id() const { return current_start() + current_.size(); }
  std::uint64_t oldest_id() const { return older_start_; }
  std::size_t size() const { return older_.size() + current_.size(); }
  bool empty() const { return size() == 0; }

  // The messages with ids from `cursor` on (older ones are gone).
  MessageRange<M> read_from(std::uint64_t cursor) const;

 private:
  friend class MessageRange<M>;
  std::uint64_t current_start() const { return older_start_ + older_.size(); }

  std::deque<M> older_;
  std::deque<M> current_;
  std::uint64_t older_start_ = 0;
};

// The unread messages of one reader at the time of reading; messages sent
// while iterating are not part of it.
template <class M>
class MessageRange {
 public:
  MessageRange() = default;
  MessageRange(const Messages<M>* m, std::uint64_t from, std::uint64_t to) : m_(m), from_(from), to_(to) {}

  class iterator {
   public:
    using value_type = M;
    using difference_type = std::ptrdiff_t;
    using reference = const M&;
    using iterator_category = std::forward_iterator_tag;
    iterator() = default;
    iterator(const Messages<M>* m, std::uint64_t id) : m_(m), id_(id) {}
    const M& operator*() const {
      if (id_ < m_->current_start()) return m_->older_[id_ - m_->older_start_];
      return m_->current_[id_ - m_->current_start()];
    }
    const M* operator->() const { return &**this; }
    iterator& operator++() {
      ++id_;
      return *this;
    }
    iterator operator++(int) {
      iterator t = *this;
      ++id_;
      return t;
    }
    friend bool operator==(const iterator& a, const iterator& b) { return a.id_ == b.id_; }

   private:
    const Messages<M>* m_ = nullptr;
    std::uint64_t id_ = 0;
  };

  iterator begin() const { return iterator(m_, from_); }
  iterator end() const { return iterator(m_, to_); }
  std::size_t size() const { return static_cast<std::size_t>(to_ - from_); }
  bool empty() const { return from_ == to_; }
  const M* first() const { return empty() ? nullptr : &*begin(); }
  const M* last() const { return empty() ? nullptr : &*iterator(m_, to_ - 1); }

 private:
  const Messages<M>* m_ = nullptr;
  std::uint64_t from_ = 0;
  std::uint64_t to_ = 0;
};

template <class M>
MessageRange<M> Messages<M>::read_from(std::uint64_t cursor) const {
  std::uint64_t from = cursor < older_start_ ? older_start_ : cursor;
  std::uint64_t to = next_id();
  if (from > to) from = to;
  return MessageRange<M>(this, from, to);
}

}  // namespace eng
