#pragma once
// Component storage: one sparse set per component type. The dense arrays
// (entities, values, ticks) are packed and iterated in order; the paged
// sparse array maps an entity index to its dense slot.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/entity.hpp"
#include "engine/core/tick.hpp"
#include "engine/core/type_info.hpp"

namespace eng {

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
  const std::vector<Entity>& entity_list() const { return dense_; }

  // Dense slot of the entity with this index, or kNone.
  std::uint32_t find(std::uint32_t index) const {
    std::uint32_t page = index >> kPageBits;
    if (page >= pages_.size() || !pages_[page]) return kNone;
    return pages_[page][index & kPageMask];
  }
  bool contains(Entity e) const {
    std::uint32_t slot = find(e.index);
    return slot != kNone && dense_[slot] == e;
  }

  Tick added_tick(std::uint32_t slot) const { return added_[slot]; }
  Tick changed_tick(std::uint32_t slot) const { return changed_[slot]; }
  void set_changed(std::uint32_t slot, Tick t) { changed_[slot] = t; }
  Tick* changed_ticks() { return changed_.data(); }
  const Tick* changed_ticks() const { return changed_.data(); }
  const Tick* added_ticks() const { return added_.data(); }

  // Removes the entity's value (swap with the last one); false when absent.
  bool erase(Entity e) {
    std::uint32_t slot = find(e.index);
    if (slot == kNone || dense_[slot] != e) return false;
    std::uint32_t last = static_cast<std::uint32_t>(dense_.size() - 1);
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
    return true;
  }

  void clamp_ticks(Tick now) {
    for (auto& t : added_) clamp_tick(t, now);
    for (auto& t : changed_) clamp_tick(t, now);
  }

  // Drops every value.
  virtual void clear() = 0;

 protected:
  static constexpr std::uint32_t kPageBits = 12;
  static constexpr std::uint32_t kPageSize = 1u << kPageBits;
  static constexpr std::uint32_t kPageMask = kPageSize - 1;

  // Appends a dense slot for e (its value is pushed by the derived class).
  std::uint32_t push_slot(Entity e, Tick tick) {
    std::uint32_t slot = static_cast<std::uint32_t>(dense_.size());
    dense_.push_back(e);
    added_.push_back(tick);
    changed_.push_back(tick);
    set_sparse(e.index, slot);
    return slot;
  }
  void clear_base() {
    dense_.clear();
    added_.clear();
    changed_.clear();
    pages_.clear();
  }
  virtual void move_value(std::uint32_t from, std::uint32_t to) = 0;
  virtual void pop_value() = 0;

 private:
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

  TypeId type_;
  std::string_view name_;
  std::vector<Entity> dense_;
  std::vector<Tick> added_;
  std::vector<Tick> changed_;
  std::vector<std::unique_ptr<std::uint32_t[]>> pages_;
};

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
    push_slot(e, tick);
    if constexpr (std::is_aggregate_v<T>)
      return data_.emplace_back(T{std::forward<A>(args)...});
    else
      return data_.emplace_back(std::forward<A>(args)...);
  }

  void clear() override {
    data_.clear();
    clear_base();
  }

 private:
  void move_value(std::uint32_t from, std::uint32_t to) override { data_[to] = std::move(data_[from]); }
  void pop_value() override { data_.pop_back(); }

  std::vector<T> data_;
};

}  // namespace eng
