#pragma once
// Component storage: one sparse set per component type. The dense arrays
// (entities, values, ticks) are packed and iterated in order; the paged
// sparse array maps an entity index to its dense slot.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/entity.hpp"
#include "engine/core/tick.hpp"
#include "engine/core/type_info.hpp"

namespace eng {

namespace detail {
std::size_t next_stagger_offset();

// Large arrays from the system allocator all start at the same offset in a
// page, so parallel arrays walked together (values of two components, their
// ticks) collide in the cache (4K aliasing). This allocator starts each large
// array at a different multiple of 128 bytes into its block.
template <class T>
struct StaggeredAllocator {
  using value_type = T;
  static constexpr std::size_t kThreshold = 64 * 1024;

  StaggeredAllocator() = default;
  template <class U>
  StaggeredAllocator(const StaggeredAllocator<U>&) {}

  T* allocate(std::size_t n) {
    std::size_t bytes = n * sizeof(T);
    if (bytes < kThreshold) return std::allocator<T>().allocate(n);
    std::size_t off = next_stagger_offset();
    auto* raw = static_cast<char*>(::operator new(bytes + off));
    char* out = raw + off;
    std::memcpy(out - sizeof(void*), &raw, sizeof(void*));
    return reinterpret_cast<T*>(out);
  }
  void deallocate(T* p, std::size_t n) {
    if (n * sizeof(T) < kThreshold) return std::allocator<T>().deallocate(p, n);
    char* raw;
    std::memcpy(&raw, reinterpret_cast<char*>(p) - sizeof(void*), sizeof(void*));
    ::operator delete(raw);
  }
  template <class U>
  bool operator==(const StaggeredAllocator<U>&) const {
    return true;
  }
};
template <class T>
using StaggeredVector = std::vector<T, StaggeredAllocator<T>>;
}  // namespace detail

// Read-only view of a storage's sparse array, cheap to copy into loops.
struct SparseView {
  static constexpr std::uint32_t kPageBits = 12;
  const std::unique_ptr<std::uint32_t[]>* pages = nullptr;
  std::uint32_t count = 0;
  std::uint32_t find(std::uint32_t index) const {
    std::uint32_t page = index >> kPageBits;
    if (page >= count) return UINT32_MAX;
    const std::uint32_t* p = pages[page].get();
    return p ? p[index & ((1u << kPageBits) - 1)] : UINT32_MAX;
  }
};

class StorageBase;

// Storages kept in step by every structural change: slots [0, len) of each
// owned storage hold the entities that have all of them (the members), in
// the same order. An entity that gains the last of them is moved to slot len
// of each; one about to lose one is moved out to the region's end first. A
// walk over these storages then pairs values by slot from the first frame
// after a map load or a wave of spawns, whatever order the components came
// in. A change made while a walk holds one of the storages may not move
// values: the group then leaves the entity outside (or cuts the region short
// before it), and the upkeep between frames (build) pulls the members left
// outside back in, a bounded number a frame. A group formed over storages
// already filled out of step is sorted into step at once (sort), when no
// walk holds any of them, else at the next upkeep; either way in one pass.
// A storage belongs to one group at most.
struct Group {
  std::vector<StorageBase*> owned;
  // The storage whose slots build() scans for members outside the region.
  StorageBase* lead = nullptr;
  std::uint32_t len = 0;
  // Every member is inside the region.
  bool complete = true;
  // Lead slots in [len, cursor) hold no member.
  std::uint32_t cursor = 0;
  // Formed out of step while a walk held one of the storages: the next
  // upkeep sorts it.
  bool needs_sort = false;

  bool member(std::uint32_t index) const;
  bool held() const;
  // After e was added to one owned storage.
  void joined(Entity e);
  // Before e, inside the region at `slot`, is erased from one owned storage.
  void leaving(Entity e, std::uint32_t slot);
  // Up to `budget` units of work (a slot examined, a value swapped) toward
  // completeness; returns the units done, 0 when there is nothing to do.
  std::size_t build(std::size_t budget);
  // Puts every member inside the region at once: each owned storage is
  // reordered to the members in entity order (each sparse array is then
  // read and written front to back), then the others in their present
  // order. Values stay in their buffers (a walk made before keeps its
  // addresses) but move between slots: only when none is held.
  void sort();
  // Links between owned storages: their common prefix covers the region.
  void raise_links() const;
};

// How far the dense arrays of two storages hold the same entities in the same
// order: slots [0, common) agree. Spawning the same components for the same
// entities keeps two storages in step; a query walking both then pairs their
// values by slot instead of looking each entity up. Kept exact (never too
// high) by every push and erase of either storage.
struct Alignment {
  const StorageBase* a = nullptr;
  const StorageBase* b = nullptr;
  std::uint32_t common = 0;
  // A swap-erase of a fully aligned storage at `slot` (its last slot was
  // `last`): the same erase on the other one brings them back in step.
  const StorageBase* pending = nullptr;
  std::uint32_t pending_slot = 0;
  std::uint32_t pending_last = 0;
};

class StorageBase {
 public:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  explicit StorageBase(TypeId type, std::string_view name) : type_(type), name_(name) {}
  virtual ~StorageBase() = default;
  StorageBase(const StorageBase&) = delete;
  StorageBase& operator=(const StorageBase&) = delete;

  TypeId type() const { return type_; }
  std::string_view name() const { return name_; }
  std::size_t size() const { return dense_.size(); }
  const Entity* entities() const { return dense_.data(); }
  std::span<const Entity> entity_list() const { return {dense_.data(), dense_.size()}; }

  // Dense slot of the entity with this index, or kNone.
  std::uint32_t find(std::uint32_t index) const {
    std::uint32_t page = index >> kPageBits;
    if (page >= pages_.size() || !pages_[page]) return kNone;
    return pages_[page][index & kPageMask];
  }
  SparseView sparse_view() const { return {pages_.data(), static_cast<std::uint32_t>(pages_.size())}; }
  bool contains(Entity e) const {
    std::uint32_t slot = find(e.index);
    return slot != kNone && dense_[slot] == e;
  }

  Tick added_tick(std::uint32_t slot) const { return added_[slot]; }
  Tick changed_tick(std::uint32_t slot) const { return changed_[slot]; }
  // Changed after `last_run`: its own tick, or a write that covered every
  // value of the storage at once (see mark_all_changed).
  bool changed_since(std::uint32_t slot, Tick last_run, Tick now) const {
    return tick_is_newer(changed_[slot], last_run, now) || (has_bulk_ && tick_is_newer(bulk_changed_, last_run, now));
  }
  bool added_since(std::uint32_t slot, Tick last_run, Tick now) const {
    return tick_is_newer(added_[slot], last_run, now);
  }
  // Every value present now changed at tick t (a query wrote them all).
  void mark_all_changed(Tick t) {
    bulk_changed_ = t;
    has_bulk_ = true;
  }
  void set_changed(std::uint32_t slot, Tick t) { changed_[slot] = t; }
  Tick* changed_ticks() { return changed_.data(); }
  const Tick* changed_ticks() const { return changed_.data(); }
  const Tick* added_ticks() const { return added_.data(); }

  // Queries walking this storage hold it; adding or removing values then
  // would move what they point at.
  void hold() const { ++holders_; }
  void release() const { --holders_; }
  bool held() const { return holders_ != 0; }
  // Walks that hand out writable values of this storage. Two at once would
  // give one value to two writers, so a second one is refused.
  void hold_for_writing() const {
    if (writers_) two_writing_walks();
    ++writers_;
  }
  void release_writing() const { --writers_; }

  // Number of leading dense slots that hold the same entities as `other`'s.
  // Cheap once known: the first call compares the arrays, later calls only
  // the part that changed since.
  std::uint32_t aligned_prefix(const StorageBase& other) const {
    if (&other == this) return static_cast<std::uint32_t>(dense_.size());
    Alignment& link = link_to(other);
    const std::size_t n = std::min(dense_.size(), other.dense_.size());
    std::uint32_t c = link.common;
    while (c < n && dense_[c] == other.dense_[c]) ++c;
    link.common = c;
    return c;
  }

  // Reordering between frames. A walk whose storages fell out of step (after
  // removals and re-adds, components added in different orders, or a driver
  // holding a subset) asks each out-of-step storage to follow the walk's
  // driver; realign_step() then moves values, a bounded number at a time, so
  // that this storage's leading slots hold the leader's entities in the
  // leader's order, and the walk gets its aligned path back. A storage
  // follows one leader, the first to ask; a leader is never asked to follow
  // its own follower.
  // A storage in a group follows nobody: the group keeps it in step.
  void ask_to_follow(const StorageBase& leader) const {
    if (group_ || leader_ || &leader == this) return;
    for (const StorageBase* l = &leader; l; l = l->leader_)
      if (l == this) return;
    leader_ = &leader;
  }
  // The storage whose order this one takes (for one in a group, the group's
  // lead), or null.
  const StorageBase* leader() const {
    if (group_) return group_->lead == this ? nullptr : group_->lead;
    return leader_;
  }
  const Group* group() const { return group_; }
  // Up to `budget` swaps toward the leader's order; returns the swaps made.
  // Values move between slots: only when no walk holds this storage.
  std::size_t realign_step(std::size_t budget) {
    if (!leader_ || group_ || holders_) return 0;
    const StorageBase& lead = *leader_;
    std::uint32_t c = aligned_prefix(lead);
    const std::uint32_t n = static_cast<std::uint32_t>(std::min(dense_.size(), lead.dense_.size()));
    std::size_t swaps = 0;
    while (c < n && swaps < budget) {
      const Entity e = lead.dense_[c];
      const std::uint32_t at = find(e.index);
      // The leader's next entity is not here: the prefix cannot grow.
      if (at == kNone || dense_[at] != e) break;
      swap_slots(c, at);  // at > c: slots below c hold the leader's first c entities
      ++swaps;
      ++c;
      while (c < n && dense_[c] == lead.dense_[c]) ++c;
    }
    link_to(lead).common = c;
    return swaps;
  }

  // Removes the entity's value (swap with the last one); false when absent.
  bool erase(Entity e) {
    std::uint32_t slot = find(e.index);
    if (slot == kNone || dense_[slot] != e) return false;
    if (holders_) structural_change_while_held();
    if (group_ && slot < group_->len) {
      group_->leaving(e, slot);
      slot = find(e.index);
    }
    std::uint32_t last = static_cast<std::uint32_t>(dense_.size() - 1);
    if (!links_.empty()) note_erase(slot, last);
    if (slot != last) {
      move_value(last, slot);
      dense_[slot] = dense_[last];
      added_[slot] = added_[last];
      changed_[slot] = changed_[last];
      set_sparse(dense_[slot].index, slot);
    }
    pop_value();
    dense_.pop_back();
    added_.pop_back();
    changed_.pop_back();
    set_sparse(e.index, kNone);
    // The lead's last entity moved into `slot`: a member left outside the
    // region must not land below the scan position.
    if (group_ && group_->lead == this && !group_->complete && slot < dense_.size() && slot < group_->cursor &&
        group_->member(dense_[slot].index))
      group_->cursor = slot;
    return true;
  }

  void clamp_ticks(Tick now) {
    for (auto& t : added_) clamp_tick(t, now);
    for (auto& t : changed_) clamp_tick(t, now);
    if (has_bulk_) clamp_tick(bulk_changed_, now);
  }

  // Drops every value.
  virtual void clear() = 0;

 protected:
  static constexpr std::uint32_t kPageBits = SparseView::kPageBits;
  static constexpr std::uint32_t kPageSize = 1u << kPageBits;
  static constexpr std::uint32_t kPageMask = kPageSize - 1;

  // Appends a dense slot for e (its value is pushed by the derived class).
  std::uint32_t push_slot(Entity e, Tick tick) {
    if (holders_) structural_change_while_held();
    std::uint32_t slot = static_cast<std::uint32_t>(dense_.size());
    dense_.push_back(e);
    added_.push_back(tick);
    changed_.push_back(tick);
    set_sparse(e.index, slot);
    if (!links_.empty()) note_push(e, slot);
    return slot;
  }
  // After the value for e was pushed at `slot`: e's slot once its group has
  // taken it in.
  std::uint32_t joined(Entity e, std::uint32_t slot) {
    if (!group_) return slot;
    group_->joined(e);
    return find(e.index);
  }
  void clear_base() {
    dense_.clear();
    added_.clear();
    changed_.clear();
    pages_.clear();
    has_bulk_ = false;
    if (group_) {
      // No entity holds this storage's component now: no members.
      group_->len = 0;
      group_->cursor = 0;
      group_->complete = true;
      group_->needs_sort = false;
    }
    for (const auto& l : links_) {
      l->common = 0;
      l->pending = nullptr;
    }
  }
  [[noreturn]] void structural_change_while_held() const;
  [[noreturn]] void two_writing_walks() const;
  virtual void move_value(std::uint32_t from, std::uint32_t to) = 0;
  virtual void swap_values(std::uint32_t a, std::uint32_t b) = 0;
  virtual void pop_value() = 0;
  // Slot i takes the value of slot order[i] (order is a permutation).
  virtual void permute_values(std::span<const std::uint32_t> order) = 0;

  // Gathers v's elements into the order given, keeping v's buffer.
  template <class V>
  static void gather(V& v, std::span<const std::uint32_t> order) {
    std::vector<typename V::value_type> tmp;
    const std::size_t n = order.size();
    tmp.reserve(n);
    // The reads jump about: ask for them a few ahead.
    constexpr std::size_t kAhead = 16;
    for (std::size_t i = 0; i < n; ++i) {
      if (i + kAhead < n) __builtin_prefetch(&v[order[i + kAhead]]);
      tmp.push_back(std::move(v[order[i]]));
    }
    std::move(tmp.begin(), tmp.end(), v.begin());
  }

 private:
  friend struct Group;
  friend class World;

  void set_sparse(std::uint32_t index, std::uint32_t slot) {
    std::uint32_t page = index >> kPageBits;
    if (page >= pages_.size()) pages_.resize(page + 1);
    if (!pages_[page]) {
      if (slot == kNone) return;
      pages_[page] = std::make_unique<std::uint32_t[]>(kPageSize);
      std::fill_n(pages_[page].get(), kPageSize, kNone);
    }
    pages_[page][index & kPageMask] = slot;
  }

  const StorageBase& partner(const Alignment& l) const { return l.a == this ? *l.b : *l.a; }
  Alignment& link_to(const StorageBase& other) const {
    for (const auto& l : links_)
      if (l->a == &other || l->b == &other) return *l;
    auto made = std::make_shared<Alignment>();
    made->a = this;
    made->b = &other;
    links_.push_back(made);
    other.links_.push_back(made);
    return *made;
  }
  // Exchanges two slots' entities, values and ticks; prefixes over either shrink.
  void swap_slots(std::uint32_t a, std::uint32_t b) {
    std::swap(dense_[a], dense_[b]);
    std::swap(added_[a], added_[b]);
    std::swap(changed_[a], changed_[b]);
    swap_values(a, b);
    set_sparse(dense_[a].index, a);
    set_sparse(dense_[b].index, b);
    const std::uint32_t low = std::min(a, b);
    for (const auto& l : links_) {
      l->pending = nullptr;
      l->common = std::min(l->common, low);
    }
  }
  // Reorders every slot at once (slot i takes slot order[i]'s entity, ticks
  // and value); every prefix shared with another storage starts again from 0.
  void permute(std::span<const std::uint32_t> order) {
    gather(dense_, order);
    gather(added_, order);
    gather(changed_, order);
    permute_values(order);
    const std::uint32_t n = static_cast<std::uint32_t>(dense_.size());
    for (std::uint32_t i = 0; i < n; ++i) pages_[dense_[i].index >> kPageBits][dense_[i].index & kPageMask] = i;
    for (const auto& l : links_) {
      l->pending = nullptr;
      l->common = 0;
    }
  }
  // e was appended at `slot`: the common prefix grows when the partner
  // already holds e there.
  void note_push(Entity e, std::uint32_t slot) {
    for (const auto& l : links_) {
      l->pending = nullptr;
      const StorageBase& o = partner(*l);
      if (l->common == slot && o.dense_.size() > slot && o.dense_[slot] == e) ++l->common;
    }
  }
  // Before the swap-erase of `slot` (`last` moves into it).
  void note_erase(std::uint32_t slot, std::uint32_t last) {
    for (const auto& l : links_) {
      const StorageBase& o = partner(*l);
      if (l->pending == &o && l->pending_slot == slot && l->pending_last == last &&
          o.dense_.size() == last) {
        // The partner made this same erase: in step again over all slots.
        l->common = last;
        l->pending = nullptr;
        continue;
      }
      bool whole = l->common == dense_.size() && o.dense_.size() == dense_.size();
      l->pending = nullptr;
      if (slot < last && whole) {
        l->pending = this;
        l->pending_slot = slot;
        l->pending_last = last;
      }
      l->common = std::min(l->common, slot);
    }
  }

  TypeId type_;
  std::string_view name_;
  detail::StaggeredVector<Entity> dense_;
  detail::StaggeredVector<Tick> added_;
  detail::StaggeredVector<Tick> changed_;
  std::vector<std::unique_ptr<std::uint32_t[]>> pages_;
  Tick bulk_changed_ = 0;
  bool has_bulk_ = false;
  mutable std::uint32_t holders_ = 0;
  mutable std::uint32_t writers_ = 0;
  mutable std::vector<std::shared_ptr<Alignment>> links_;
  mutable const StorageBase* leader_ = nullptr;
  mutable Group* group_ = nullptr;
};

inline bool Group::member(std::uint32_t index) const {
  for (const StorageBase* s : owned)
    if (s->find(index) == StorageBase::kNone) return false;
  return true;
}
inline bool Group::held() const {
  for (const StorageBase* s : owned)
    if (s->held()) return true;
  return false;
}

template <class T>
class Storage final : public StorageBase {
 public:
  Storage() : StorageBase(type_id<T>(), type_name<T>()) {}

  T* values() { return data_.data(); }
  const T* values() const { return data_.data(); }
  T& at(std::uint32_t slot) { return data_[slot]; }
  const T& at(std::uint32_t slot) const { return data_[slot]; }

  T* get(Entity e) {
    std::uint32_t slot = find(e.index);
    return (slot != kNone && entities()[slot] == e) ? &data_[slot] : nullptr;
  }
  const T* get(Entity e) const { return const_cast<Storage*>(this)->get(e); }

  // Adds a new value for e (which must not have one).
  template <class... A>
  T& emplace(Entity e, Tick tick, A&&... args) {
    std::uint32_t slot = push_slot(e, tick);
    if constexpr (std::is_aggregate_v<T>) data_.emplace_back(T{std::forward<A>(args)...});
    else data_.emplace_back(std::forward<A>(args)...);
    return data_[joined(e, slot)];
  }

  void clear() override {
    data_.clear();
    clear_base();
  }

 private:
  void move_value(std::uint32_t from, std::uint32_t to) override { data_[to] = std::move(data_[from]); }
  void swap_values(std::uint32_t a, std::uint32_t b) override {
    using std::swap;
    swap(data_[a], data_[b]);
  }
  void pop_value() override { data_.pop_back(); }
  void permute_values(std::span<const std::uint32_t> order) override { gather(data_, order); }

  detail::StaggeredVector<T> data_;
};

}  // namespace eng
