#pragma once
// Queries: iterate the entities that hold a set of components. Iteration
// walks the dense array of the smallest storage involved and looks the other
// components up through their sparse arrays; nothing is allocated per entity.
// Included by world.hpp.
#include <array>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace eng {

namespace detail {

template <class T>
struct Term {
  using Ptr = std::remove_pointer_t<T>;
  using C = std::remove_const_t<Ptr>;
  static constexpr bool optional = std::is_pointer_v<T>;
  static constexpr bool write = !std::is_const_v<Ptr>;
  using StoragePtr = std::conditional_t<write, Storage<C>*, const Storage<C>*>;
  using Ref = std::conditional_t<optional, Ptr*, Ptr&>;
  static_assert(!std::is_reference_v<T>, "query terms are C, const C, C* or const C*");
};

template <class F>
struct Filter;

template <class... Cs>
struct Filter<With<Cs...>> {
  static constexpr std::size_t kDrivers = sizeof...(Cs);
  std::array<const StorageBase*, sizeof...(Cs)> s{};
  bool missing = false;
  void prepare(const World& w) {
    s = {w.storage_base(type_id<Cs>())...};
    for (auto* p : s) missing |= (p == nullptr);
  }
  void drivers(const StorageBase*& best) const {
    for (auto* p : s)
      if (p && (!best || p->size() < best->size())) best = p;
  }
  bool test(Entity e, Tick, Tick) const {
    for (auto* p : s)
      if (p->find(e.index) == StorageBase::kNone) return false;
    return true;
  }
};

template <class... Cs>
struct Filter<Without<Cs...>> {
  static constexpr std::size_t kDrivers = 0;
  std::array<const StorageBase*, sizeof...(Cs)> s{};
  bool missing = false;
  void prepare(const World& w) { s = {w.storage_base(type_id<Cs>())...}; }
  void drivers(const StorageBase*&) const {}
  bool test(Entity e, Tick, Tick) const {
    for (auto* p : s)
      if (p && p->find(e.index) != StorageBase::kNone) return false;
    return true;
  }
};

template <class C, bool kChanged>
struct TickFilter {
  static constexpr std::size_t kDrivers = 1;
  const StorageBase* s = nullptr;
  bool missing = false;
  void prepare(const World& w) {
    s = w.storage_base(type_id<C>());
    missing = s == nullptr;
  }
  void drivers(const StorageBase*& best) const {
    if (s && (!best || s->size() < best->size())) best = s;
  }
  bool test(Entity e, Tick last_run, Tick this_run) const {
    std::uint32_t slot = s->find(e.index);
    if (slot == StorageBase::kNone) return false;
    Tick t = kChanged ? s->changed_tick(slot) : s->added_tick(slot);
    return tick_is_newer(t, last_run, this_run);
  }
};
template <class C>
struct Filter<Added<C>> : TickFilter<C, false> {};
template <class C>
struct Filter<Changed<C>> : TickFilter<C, true> {};

}  // namespace detail

template <bool Const, class... Ts, class... Fs>
class Query<Const, TypeList<Ts...>, TypeList<Fs...>> {
  static constexpr std::size_t N = sizeof...(Ts);
  static constexpr std::size_t kRequired = ((detail::Term<Ts>::optional ? 0 : 1) + ... + 0);
  static constexpr std::size_t kFilterDrivers = (detail::Filter<Fs>::kDrivers + ... + 0);
  static_assert(kRequired + kFilterDrivers > 0,
                "a query needs a required component or a With/Added/Changed filter");
  static_assert(!Const || (!detail::Term<Ts>::write && ...), "a query on a const world takes only const terms");

  using WorldRef = std::conditional_t<Const, const World&, World&>;
  template <class T>
  using SPtr = std::conditional_t<Const, const Storage<typename detail::Term<T>::C>*,
                                  typename detail::Term<T>::StoragePtr>;

 public:
  using Item = std::tuple<Entity, typename detail::Term<Ts>::Ref...>;

  explicit Query(WorldRef w, Fs... /*tags*/) : last_run_(w.last_run()), this_run_(w.change_tick()) {
    storages_ = std::tuple<SPtr<Ts>...>{w.template storage_if<typename detail::Term<Ts>::C>()...};
    std::apply([&](auto&... f) { (f.prepare(w), ...); }, filters_);
    bool missing = false;
    const StorageBase* best = nullptr;
    [&]<std::size_t... K>(std::index_sequence<K...>) {
      (
          [&] {
            using T = std::tuple_element_t<K, std::tuple<Ts...>>;
            const StorageBase* s = std::get<K>(storages_);
            if constexpr (!detail::Term<T>::optional) {
              if (!s) missing = true;
              else if (!best || s->size() < best->size()) best = s;
            }
          }(),
          ...);
    }(std::index_sequence_for<Ts...>{});
    std::apply([&](auto&... f) { ((missing |= f.missing), ...); }, filters_);
    std::apply([&](auto&... f) { (f.drivers(best), ...); }, filters_);
    driver_ = missing ? nullptr : best;
  }

  class iterator {
   public:
    using value_type = Item;
    using difference_type = std::ptrdiff_t;

    iterator() = default;
    iterator(const Query* q, std::uint32_t i, std::uint32_t n) : q_(q), i_(i), n_(n) { settle(); }

    Item operator*() const { return deref(std::index_sequence_for<Ts...>{}); }
    iterator& operator++() {
      ++i_;
      settle();
      return *this;
    }
    void operator++(int) { ++*this; }
    friend bool operator==(const iterator& a, const iterator& b) { return a.i_ == b.i_; }

   private:
    void settle() {
      const Entity* ents = q_->driver_ ? q_->driver_->entities() : nullptr;
      while (i_ < n_ && !q_->match(i_, ents[i_], slots_)) ++i_;
    }
    template <std::size_t... K>
    Item deref(std::index_sequence<K...>) const {
      return Item(q_->driver_->entities()[i_], q_->template ref<K>(slots_[K])...);
    }

    const Query* q_ = nullptr;
    std::uint32_t i_ = 0;
    std::uint32_t n_ = 0;
    std::array<std::uint32_t, N> slots_{};
  };

  iterator begin() const {
    auto n = driver_ ? static_cast<std::uint32_t>(driver_->size()) : 0u;
    return iterator(this, 0, n);
  }
  iterator end() const {
    auto n = driver_ ? static_cast<std::uint32_t>(driver_->size()) : 0u;
    return iterator(this, n, n);
  }

  std::size_t count() const {
    std::size_t c = 0;
    for (auto it = begin(), e = end(); it != e; ++it) ++c;
    return c;
  }
  bool empty() const { return begin() == end(); }
  // The first match in iteration order.
  std::optional<Item> first() const {
    auto it = begin();
    if (it == end()) return std::nullopt;
    return *it;
  }
  // The match when there is exactly one.
  std::optional<Item> single() const {
    auto it = begin();
    if (it == end()) return std::nullopt;
    auto next = it;
    ++next;
    if (next != end()) return std::nullopt;
    return *it;
  }
  // The item for one entity, when it matches.
  std::optional<Item> get(Entity e) const {
    if (!driver_) return std::nullopt;
    std::uint32_t slot = driver_->find(e.index);
    if (slot == StorageBase::kNone || driver_->entities()[slot] != e) return std::nullopt;
    std::array<std::uint32_t, N> slots{};
    if (!match(slot, e, slots)) return std::nullopt;
    return [&]<std::size_t... K>(std::index_sequence<K...>) {
      return Item(e, ref<K>(slots[K])...);
    }(std::index_sequence_for<Ts...>{});
  }
  bool contains(Entity e) const {
    if (!driver_) return false;
    std::uint32_t slot = driver_->find(e.index);
    if (slot == StorageBase::kNone || driver_->entities()[slot] != e) return false;
    std::array<std::uint32_t, N> slots{};
    return match(slot, e, slots);
  }

 private:
  bool match(std::uint32_t i, Entity e, std::array<std::uint32_t, N>& slots) const {
    bool ok = [&]<std::size_t... K>(std::index_sequence<K...>) {
      return (match_term<K>(i, e, slots[K]) && ...);
    }(std::index_sequence_for<Ts...>{});
    if constexpr (sizeof...(Fs) > 0) {
      if (!ok) return false;
      return std::apply([&](const auto&... f) { return (f.test(e, last_run_, this_run_) && ...); }, filters_);
    }
    return ok;
  }
  template <std::size_t K>
  bool match_term(std::uint32_t i, Entity e, std::uint32_t& slot) const {
    using T = std::tuple_element_t<K, std::tuple<Ts...>>;
    const StorageBase* s = std::get<K>(storages_);
    if constexpr (detail::Term<T>::optional) {
      slot = !s ? StorageBase::kNone : (s == driver_ ? i : s->find(e.index));
      return true;
    } else {
      if (s == driver_) {
        slot = i;
        return true;
      }
      slot = s->find(e.index);
      return slot != StorageBase::kNone;
    }
  }
  template <std::size_t K>
  auto ref(std::uint32_t slot) const -> std::tuple_element_t<K + 1, Item> {
    using T = std::tuple_element_t<K, std::tuple<Ts...>>;
    auto* s = std::get<K>(storages_);
    if constexpr (detail::Term<T>::optional) {
      if (slot == StorageBase::kNone) return nullptr;
      if constexpr (detail::Term<T>::write && !Const) s->changed_ticks()[slot] = this_run_;
      return &s->at(slot);
    } else {
      if constexpr (detail::Term<T>::write && !Const) s->changed_ticks()[slot] = this_run_;
      return s->at(slot);
    }
  }

  std::tuple<SPtr<Ts>...> storages_;
  std::tuple<detail::Filter<Fs>...> filters_;
  const StorageBase* driver_ = nullptr;
  Tick last_run_;
  Tick this_run_;
};

template <class... Ts, class... Fs>
Query<false, TypeList<Ts...>, TypeList<Fs...>> World::query(Fs... fs) {
  return Query<false, TypeList<Ts...>, TypeList<Fs...>>(*this, fs...);
}
template <class... Ts, class... Fs>
Query<true, TypeList<Ts...>, TypeList<Fs...>> World::query(Fs... fs) const {
  return Query<true, TypeList<Ts...>, TypeList<Fs...>>(*this, fs...);
}

}  // namespace eng
