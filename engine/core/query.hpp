#pragma once
// Queries: iterate the entities that hold a set of components. Iteration
// walks the dense array of the smallest storage involved and looks the other
// components up through their sparse arrays; nothing is allocated per entity.
// Over the leading slots where every storage holds the same entities in the
// same order (see Alignment) the lookups are skipped: slot i of the driver is
// slot i of every term. This aligned path is what makes a walk cost what a
// plain loop costs: bench/ecs_bench (a million entities, two components
// written) measures for_each and the range-for at 0.9x to 1.0x a plain
// vector-of-structs loop; with every term looked up through its sparse
// array instead, 2.2x to 2.5x and 5x to 7x. Removing it would put those
// factors on every walk over components spawned together, the common case,
// and on every walk brought back in step (below). A query asks the world to
// keep the storages every match holds (required terms, With filters) in step
// from then on (Group): the structural changes themselves then move each
// entity that gains or loses one of them, so walks after churn, over
// components added in different orders, or driven by a subset keep this path
// from the first frame after the change; a walk new to a world filled out of
// step sorts its group into step once, as the group forms (about 0.1 s for
// a million entities of five components). Storages that can't be grouped
// (one is in another group already) are reordered between frames instead
// (World::realign_storages), a bounded amount a frame.
// Included by world.hpp.
#include <array>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#define ENG_QUERY_INLINE [[gnu::always_inline]] inline
#define ENG_QUERY_LAMBDA_INLINE __attribute__((always_inline))

namespace eng {

namespace detail {

// What a term names: its component and whether the loop writes it.
template <class T>
struct TermKind {
  using C = std::remove_const_t<T>;
  static constexpr bool write = false;
};
template <class T>
struct TermKind<Mut<T>> {
  static_assert(!std::is_const_v<T> && !std::is_pointer_v<T>, "write Mut<C>, or Mut<C>* for an optional term");
  using C = T;
  static constexpr bool write = true;
};
template <class T>
struct TermKind<const Mut<T>> : TermKind<Mut<T>> {};

template <class T>
struct Term {
  static_assert(!std::is_reference_v<T>, "query terms are C, Mut<C>, C* or Mut<C>*");
  using Kind = TermKind<std::remove_pointer_t<T>>;
  using C = typename Kind::C;
  static constexpr bool optional = std::is_pointer_v<T>;
  static constexpr bool write = Kind::write;
  using Elem = std::conditional_t<write, C, const C>;
  using StoragePtr = std::conditional_t<write, Storage<C>*, const Storage<C>*>;
  using Ref = std::conditional_t<optional, Elem*, Elem&>;
};

template <class F>
struct Filter;

template <class... Cs>
struct Filter<With<Cs...>> {
  static constexpr std::size_t kDrivers = sizeof...(Cs);
  static constexpr std::size_t kGrouped = sizeof...(Cs);
  void group_terms(TypeId* ids, const StorageBase** storages, std::size_t& n) const {
    std::size_t k = 0;
    ((ids[n] = type_id<Cs>(), storages[n] = s[k++], ++n), ...);
  }
  std::array<const StorageBase*, sizeof...(Cs)> s{};
  bool missing = false;
  void prepare(const World& w) {
    (w.template note_presence<Cs>(), ...);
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
  static constexpr std::size_t kGrouped = 0;
  void group_terms(TypeId*, const StorageBase**, std::size_t&) const {}
  std::array<const StorageBase*, sizeof...(Cs)> s{};
  bool missing = false;
  void prepare(const World& w) {
    (w.template note_presence<Cs>(), ...);
    s = {w.storage_base(type_id<Cs>())...};
  }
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
  static constexpr std::size_t kGrouped = 0;
  void group_terms(TypeId*, const StorageBase**, std::size_t&) const {}
  const StorageBase* s = nullptr;
  bool missing = false;
  void prepare(const World& w) {
    w.template note_access<C>(false);
    s = w.storage_base(type_id<C>());
    missing = s == nullptr;
  }
  void drivers(const StorageBase*& best) const {
    if (s && (!best || s->size() < best->size())) best = s;
  }
  bool test(Entity e, Tick last_run, Tick this_run) const {
    std::uint32_t slot = s->find(e.index);
    if (slot == StorageBase::kNone) return false;
    return kChanged ? s->changed_since(slot, last_run, this_run) : s->added_since(slot, last_run, this_run);
  }
};
template <class... Fs>
struct Filter<Or<Fs...>> {
  static constexpr std::size_t kDrivers = 0;
  static constexpr std::size_t kGrouped = 0;
  void group_terms(TypeId*, const StorageBase**, std::size_t&) const {}
  std::tuple<Filter<Fs>...> parts;
  bool missing = false;
  void prepare(const World& w) {
    std::apply([&](auto&... f) { (f.prepare(w), ...); }, parts);
  }
  void drivers(const StorageBase*&) const {}
  bool test(Entity e, Tick last_run, Tick this_run) const {
    return std::apply([&](const auto&... f) { return ((!f.missing && f.test(e, last_run, this_run)) || ...); },
                      parts);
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
  // Components every match holds: required terms and With filters.
  static constexpr std::size_t kGrouped = kRequired + (detail::Filter<Fs>::kGrouped + ... + 0);
  static_assert(kRequired + kFilterDrivers > 0,
                "a query needs a required component or a With/Added/Changed filter");
  static_assert(!Const || (!detail::Term<Ts>::write && ...), "a query on a const world cannot write (no Mut<C> terms)");

  using WorldRef = std::conditional_t<Const, const World&, World&>;

  // What a loop needs of one term.
  template <class T>
  static constexpr bool kDeferrable = detail::Term<T>::write && !detail::Term<T>::optional && !Const;
  static constexpr std::size_t kWriteTerms = ((kDeferrable<Ts> ? 1 : 0) + ... + 0);

  template <class T>
  struct View {
    static constexpr bool kWrite = detail::Term<T>::write && !Const;
    using Elem = typename detail::Term<T>::Elem;
    Elem* data = nullptr;
    Tick* ticks = nullptr;
    StorageBase* base = nullptr;
    SparseView sparse;
    bool present = false;
    bool driver = false;
  };
  using Views = std::tuple<View<Ts>...>;

  // for_each marks written components changed lazily: while it yields slots
  // 0, 1, 2, ... of a term in order, nothing is written per entity, and when
  // it has covered the whole storage one storage-wide tick is set instead.
  // A gap writes the ticks of the prefix and falls back to per-entity marks.
  // The range-for marks by runs instead (see iterator).
  struct Marker {
    std::uint32_t prefix = 0;
    bool deferred = false;

    ENG_QUERY_INLINE void start() {
      prefix = 0;
      deferred = true;
    }
    // Before handing out the item at driver index i.
    ENG_QUERY_INLINE void note(const Views& views, std::uint32_t i, const std::array<std::uint32_t, N>& slots,
                               Tick now) {
      if (!deferred) return;
      bool aligned = [&]<std::size_t... K>(std::index_sequence<K...>) ENG_QUERY_LAMBDA_INLINE {
        return ((!kDeferrable<Ts> || slots[K] == i) && ...);
      }(std::index_sequence_for<Ts...>{});
      if (aligned && i == prefix) [[likely]] {
        prefix = i + 1;
        return;
      }
      if (aligned && i < prefix) return;
      write_prefix(views, now);
      deferred = false;
    }
    ENG_QUERY_INLINE void write_prefix(const Views& views, Tick now) const {
      [&]<std::size_t... K>(std::index_sequence<K...>) {
        (
            [&] {
              if constexpr (kDeferrable<Ts>) {
                Tick* t = std::get<K>(views).ticks;
                for (std::uint32_t s = 0; s < prefix; ++s) t[s] = now;
              }
            }(),
            ...);
      }(std::index_sequence_for<Ts...>{});
    }
    ENG_QUERY_INLINE void flush(const Views& views, Tick now) {
      if (!deferred || prefix == 0) {
        deferred = false;
        return;
      }
      [&]<std::size_t... K>(std::index_sequence<K...>) {
        (
            [&] {
              if constexpr (kDeferrable<Ts>) {
                const auto& v = std::get<K>(views);
                if (prefix == v.base->size())
                  v.base->mark_all_changed(now);
                else
                  for (std::uint32_t s = 0; s < prefix; ++s) v.ticks[s] = now;
              }
            }(),
            ...);
      }(std::index_sequence_for<Ts...>{});
      deferred = false;
      prefix = 0;
    }
  };

 public:
  using Item = std::tuple<Entity, typename detail::Term<Ts>::Ref...>;

  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  explicit Query(WorldRef w, Fs... /*tags*/) : world_(&w), last_run_(w.last_run()), this_run_(w.change_tick()) {
    (w.template note_access<typename detail::Term<Ts>::C>(detail::Term<Ts>::write), ...);
    std::apply([&](auto&... f) { (f.prepare(w), ...); }, filters_);
    bool missing = false;
    const StorageBase* best = nullptr;
    std::array<const StorageBase*, N> bases{};
    [&]<std::size_t... K>(std::index_sequence<K...>) {
      (
          [&] {
            using T = std::tuple_element_t<K, std::tuple<Ts...>>;
            auto* s = w.template storage_if<typename detail::Term<T>::C>();
            bases[K] = s;
            if constexpr (!detail::Term<T>::optional) {
              if (!s) missing = true;
              else if (!best || s->size() < best->size()) best = s;
            }
          }(),
          ...);
    }(std::index_sequence_for<Ts...>{});
    std::apply([&](auto&... f) { ((missing |= f.missing), ...); }, filters_);
    std::apply([&](auto&... f) { (f.drivers(best), ...); }, filters_);
    if (missing) return;
    driver_ = best;
    [&]<std::size_t... K>(std::index_sequence<K...>) {
      (
          [&] {
            using T = std::tuple_element_t<K, std::tuple<Ts...>>;
            auto& v = std::get<K>(views_);
            auto* s = w.template storage_if<typename detail::Term<T>::C>();
            held_[K] = s;
            if (!s) return;
            v.present = true;
            v.data = s->values();
            if constexpr (View<T>::kWrite) {
              v.ticks = s->changed_ticks();
              v.base = s;
            }
            v.sparse = s->sparse_view();
            v.driver = bases[K] == driver_;
            if (v.driver && driver_term_ == N) driver_term_ = K;
          }(),
          ...);
    }(std::index_sequence_for<Ts...>{});
  }

  struct sentinel {};

  // The range-for walks runs: the longest stretch of driver slots whose
  // values sit at consecutive slots of every term (the aligned part, up to
  // an item a filter refuses) or, past the aligned part, one matched item
  // found through lookups. Inside a run a step is a counter and a compare,
  // an item the run's first values offset by the counter, as in the plain
  // loop; finding the next run is the cold path. Written terms are marked
  // changed by runs as well: the stretch of a run the walk handed out is
  // marked when the walk leaves it (a whole storage with one storage-wide
  // tick), so an item passed over without being read is never marked.
  class iterator {
    static constexpr bool kMarks = ((View<Ts>::kWrite ? 1 : 0) + ... + 0) > 0;
    using Bases = std::tuple<typename detail::Term<Ts>::Elem*...>;

   public:
    using value_type = Item;
    using difference_type = std::ptrdiff_t;

    iterator() = default;
    ENG_QUERY_INLINE iterator(const Query* q, std::uint32_t n)
        : q_(q),
          ents_(q->driver_ ? q->driver_->entities() : nullptr),
          n_(n),
          aligned_(q->driver_ ? q->aligned_count() : 0) {
      q_->hold();
      find_run(0);
    }
    iterator(const iterator& o) : iterator() { copy_from(o); }
    iterator& operator=(const iterator& o) {
      if (this == &o) return *this;
      leave();
      copy_from(o);
      return *this;
    }
    ENG_QUERY_INLINE ~iterator() { leave(); }

    ENG_QUERY_INLINE Item operator*() const {
      if constexpr (kMarks) {
        // A step past an item without reading it: mark what came before.
        if (k_ != touched_) [[unlikely]]
          restart_marks();
        touched_ = k_ + 1;
      }
      return [&]<std::size_t... K>(std::index_sequence<K...>) ENG_QUERY_LAMBDA_INLINE {
        return Item(run_ents_[k_], ref<K>()...);
      }(std::index_sequence_for<Ts...>{});
    }
    ENG_QUERY_INLINE iterator& operator++() {
      if (++k_ == len_) [[unlikely]] {
        next_run(start_ + len_);
      } else if constexpr (sizeof...(Fs) > 0) {
        // Only aligned runs are longer than one item.
        if (!q_->filters_pass(run_ents_[k_])) [[unlikely]]
          next_run(start_ + k_ + 1);
      }
      return *this;
    }
    void operator++(int) { ++*this; }
    friend bool operator==(const iterator& a, const iterator& b) { return a.start_ + a.k_ == b.start_ + b.k_; }
    friend bool operator==(const iterator& a, const sentinel&) { return a.k_ == a.len_; }

   private:
    // The first run at or after driver slot p, or the end (an empty run at n_).
    ENG_QUERY_INLINE void find_run(std::uint32_t p) {
      k_ = 0;
      if constexpr (kMarks) from_ = touched_ = 0;
      if (p < aligned_) {
        if constexpr (sizeof...(Fs) > 0)
          while (p < aligned_ && !q_->filters_pass(ents_[p])) ++p;
        if (p < aligned_) {
          start_run(p, aligned_ - p, [p](std::size_t) { return p; });
          return;
        }
      }
      std::array<std::uint32_t, N> slots{};
      for (; p < n_; ++p)
        if (q_->match_fast(q_->views_, p, ents_[p], slots)) {
          start_run(p, 1, [&slots](std::size_t k) { return slots[k]; });
          return;
        }
      start_ = n_;
      len_ = 0;
    }
    template <class SlotOf>
    ENG_QUERY_INLINE void start_run(std::uint32_t p, std::uint32_t len, SlotOf slot_of) {
      start_ = p;
      len_ = len;
      run_ents_ = ents_ + p;
      [&]<std::size_t... K>(std::index_sequence<K...>) ENG_QUERY_LAMBDA_INLINE {
        ((std::get<K>(bases_) = base_at<K>(slot_of(K))), ...);
      }(std::index_sequence_for<Ts...>{});
    }
    template <std::size_t K>
    ENG_QUERY_INLINE auto base_at(std::uint32_t slot) const {
      const auto& v = std::get<K>(q_->views_);
      using Elem = std::remove_pointer_t<std::tuple_element_t<K, Bases>>;
      return v.present && slot != StorageBase::kNone ? v.data + slot : static_cast<Elem*>(nullptr);
    }
    ENG_QUERY_INLINE void next_run(std::uint32_t p) {
      mark_handed_out();
      find_run(p);
    }
    template <std::size_t K>
    ENG_QUERY_INLINE auto ref() const -> std::tuple_element_t<K + 1, Item> {
      auto* b = std::get<K>(bases_);
      if constexpr (detail::Term<std::tuple_element_t<K, std::tuple<Ts...>>>::optional)
        return b ? b + k_ : nullptr;
      else
        return b[k_];
    }
    // Marks the written terms' values at run items [from_, touched_).
    void mark_handed_out() const {
      if constexpr (kMarks) {
        if (touched_ == from_) return;
        [&]<std::size_t... K>(std::index_sequence<K...>) {
          (
              [&] {
                const auto& v = std::get<K>(q_->views_);
                if constexpr (View<std::tuple_element_t<K, std::tuple<Ts...>>>::kWrite) {
                  const auto* b = std::get<K>(bases_);
                  if (!b) return;
                  const std::uint32_t first = static_cast<std::uint32_t>(b - v.data) + from_;
                  const std::uint32_t end = first + (touched_ - from_);
                  if (first == 0 && end == v.base->size())
                    v.base->mark_all_changed(q_->this_run_);
                  else
                    for (std::uint32_t s = first; s < end; ++s) v.ticks[s] = q_->this_run_;
                }
              }(),
              ...);
        }(std::index_sequence_for<Ts...>{});
        from_ = touched_;
      }
    }
    void restart_marks() const {
      mark_handed_out();
      from_ = touched_ = k_;
    }
    void copy_from(const iterator& o) {
      q_ = o.q_;
      ents_ = o.ents_;
      run_ents_ = o.run_ents_;
      n_ = o.n_;
      aligned_ = o.aligned_;
      start_ = o.start_;
      k_ = o.k_;
      len_ = o.len_;
      bases_ = o.bases_;
      from_ = o.from_;
      touched_ = o.touched_;
      if (q_) q_->hold();
    }
    ENG_QUERY_INLINE void leave() {
      if (!q_) return;
      mark_handed_out();
      q_->release();
      q_ = nullptr;
    }

    const Query* q_ = nullptr;
    const Entity* ents_ = nullptr;      // the driver's entities
    const Entity* run_ents_ = nullptr;  // from the run's first
    std::uint32_t n_ = 0;
    std::uint32_t aligned_ = 0;
    std::uint32_t start_ = 0;  // driver slot of the run's first item
    std::uint32_t k_ = 0;      // the item's place in the run
    std::uint32_t len_ = 0;
    Bases bases_{};  // each term's value for the run's first item (null: none)
    // Run items handed out and not yet marked: [from_, touched_).
    mutable std::uint32_t from_ = 0;
    mutable std::uint32_t touched_ = 0;
  };

  ENG_QUERY_INLINE iterator begin() const {
    if constexpr (kGrouped >= 2) request_group();
    return iterator(this, size());
  }
  sentinel end() const { return {}; }

  // Calls fn(Entity, terms...) for every match; the tightest loop.
  template <class F>
  void for_each(F&& fn) const {
    if constexpr (kGrouped >= 2) request_group();
    if (!driver_) return;
    struct Holder {
      const Query* q;
      ~Holder() { q->release(); }
    } holder{this};
    hold();
    // One loop per possible driver term, so the driver's slot needs no test.
    [&]<std::size_t... D>(std::index_sequence<D...>) {
      bool done = ((driver_term_ == D ? (loop_driven_by<D>(fn), true) : false) || ...);
      if (!done) loop_driven_by<N>(fn);
    }(std::index_sequence_for<Ts...>{});
  }


  std::size_t count() const {
    std::size_t c = 0;
    const auto e = end();
    for (auto it = begin(); it != e; ++it) ++c;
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
    std::array<std::uint32_t, N> slots{};
    if (!locate(e, slots)) return std::nullopt;
    return [&]<std::size_t... K>(std::index_sequence<K...>) {
      return Item(e, ref_at<K>(views_, slots[K], this_run_, false)...);
    }(std::index_sequence_for<Ts...>{});
  }
  bool contains(Entity e) const {
    std::array<std::uint32_t, N> slots{};
    return locate(e, slots);
  }

 private:
  // A walk asks the world to keep the storages every match holds in step,
  // unless one of them is in a group already (this walk's own, or another's).
  void request_group() const {
    const std::array<const StorageBase*, N>& bases = held_;
    std::array<TypeId, kGrouped> ids{};
    std::array<const StorageBase*, kGrouped> storages{};
    std::size_t n = 0;
    [&]<std::size_t... K>(std::index_sequence<K...>) {
      (
          [&] {
            using T = std::tuple_element_t<K, std::tuple<Ts...>>;
            if constexpr (!detail::Term<T>::optional) {
              ids[n] = type_id<typename detail::Term<T>::C>();
              storages[n] = bases[K];
              ++n;
            }
          }(),
          ...);
    }
    (std::index_sequence_for<Ts...>{});
    std::apply([&](const auto&... f) { (f.group_terms(ids.data(), storages.data(), n), ...); }, filters_);
    for (const StorageBase* s : storages)
      if (s && s->group()) return;
    world_->request_group(ids.data(), n);
  }
  std::uint32_t size() const { return driver_ ? static_cast<std::uint32_t>(driver_->size()) : 0u; }

  // Leading driver slots that are the same slots in every term's storage.
  // Asked when a loop starts: structural changes since the query was made
  // may have reordered a storage.
  // A term's storage found out of step asks to follow the driver, so that
  // the world's upkeep between frames brings it back in step.
  std::uint32_t aligned_count() const {
    std::uint32_t n = size();
    [&]<std::size_t... K>(std::index_sequence<K...>) {
      (
          [&] {
            const auto& v = std::get<K>(views_);
            if (!v.present || v.driver) return;
            const std::uint32_t prefix = driver_->aligned_prefix(*held_[K]);
            if (prefix < std::min<std::size_t>(driver_->size(), held_[K]->size())) held_[K]->ask_to_follow(*driver_);
            n = std::min(n, prefix);
          }(),
          ...);
    }(std::index_sequence_for<Ts...>{});
    return n;
  }
  ENG_QUERY_INLINE static std::array<std::uint32_t, N> aligned_slots(const Views& views, std::uint32_t i) {
    return [&]<std::size_t... K>(std::index_sequence<K...>) ENG_QUERY_LAMBDA_INLINE {
      return std::array<std::uint32_t, N>{aligned_slot<K>(views, i)...};
    }(std::index_sequence_for<Ts...>{});
  }
  template <std::size_t K>
  ENG_QUERY_INLINE static std::uint32_t aligned_slot(const Views& views, std::uint32_t i) {
    using T = std::tuple_element_t<K, std::tuple<Ts...>>;
    if constexpr (detail::Term<T>::optional)
      return std::get<K>(views).present ? i : StorageBase::kNone;
    else
      return i;
  }
  ENG_QUERY_INLINE bool filters_pass(Entity e) const {
    return std::apply([&](const auto&... f) { return (f.test(e, last_run_, this_run_) && ...); }, filters_);
  }

  // match() with term D known to drive (N: a filter drives).
  template <std::size_t D>
  ENG_QUERY_INLINE bool match_driven_by(const Views& views, std::uint32_t i, Entity e,
                                        std::array<std::uint32_t, N>& slots) const {
    bool ok = [&]<std::size_t... K>(std::index_sequence<K...>) ENG_QUERY_LAMBDA_INLINE {
      return ([&]() ENG_QUERY_LAMBDA_INLINE {
        if constexpr (K == D) {
          slots[K] = i;
          return true;
        } else {
          return match_term<K>(views, i, e, slots[K]);
        }
      }() && ...);
    }(std::index_sequence_for<Ts...>{});
    if constexpr (sizeof...(Fs) > 0) {
      if (!ok) return false;
      return std::apply([&](const auto&... f) { return (f.test(e, last_run_, this_run_) && ...); }, filters_);
    }
    return ok;
  }
  ENG_QUERY_INLINE bool match_fast(const Views& views, std::uint32_t i, Entity e,
                                   std::array<std::uint32_t, N>& slots) const {
    bool r = false;
    [&]<std::size_t... D>(std::index_sequence<D...>) ENG_QUERY_LAMBDA_INLINE {
      bool done = ((driver_term_ == D ? (r = match_driven_by<D>(views, i, e, slots), true) : false) || ...);
      if (!done) r = match_driven_by<N>(views, i, e, slots);
    }(std::index_sequence_for<Ts...>{});
    return r;
  }

  // for_each's loop when term D drives (N: a filter drives).
  template <std::size_t D, class F>
  void loop_driven_by(F& fn) const {
    const Views views = views_;
    const Entity* ents = driver_->entities();
    const std::uint32_t n = size();
    const std::uint32_t aligned = aligned_count();
    std::array<std::uint32_t, N> slots{};
    Marker marker;
    if constexpr (kWriteTerms > 0) marker.start();
    std::uint32_t i = 0;
    for (; i < aligned; ++i) {
      const Entity e = ents[i];
      const std::array<std::uint32_t, N> at = aligned_slots(views, i);
      if constexpr (sizeof...(Fs) > 0) {
        if (!filters_pass(e)) continue;
        if constexpr (kWriteTerms > 0) marker.note(views, i, at, this_run_);
      }
      [&]<std::size_t... K>(std::index_sequence<K...>) ENG_QUERY_LAMBDA_INLINE {
        fn(e, ref_at<K>(views, at[K], this_run_, marker.deferred)...);
      }(std::index_sequence_for<Ts...>{});
    }
    // Unfiltered, the aligned part handed out slots 0 .. aligned-1 in order.
    if constexpr (sizeof...(Fs) == 0 && kWriteTerms > 0) marker.prefix = aligned;
    for (; i < n; ++i) {
      const Entity e = ents[i];
      if (!match_driven_by<D>(views, i, e, slots)) continue;
      if constexpr (kWriteTerms > 0) marker.note(views, i, slots, this_run_);
      [&]<std::size_t... K>(std::index_sequence<K...>) ENG_QUERY_LAMBDA_INLINE {
        fn(e, ref_at<K>(views, slots[K], this_run_, marker.deferred)...);
      }(std::index_sequence_for<Ts...>{});
    }
    if constexpr (kWriteTerms > 0) marker.flush(views, this_run_);
  }

  // While a loop runs, the storages it reads may not grow or shrink, and no
  // other loop may write the storages it writes. Copies of one iterator
  // count as one walk.
  void hold() const {
    if (walks_++ == 0) claim_writes(true);
    for (const StorageBase* s : held_)
      if (s) s->hold();
  }
  void release() const {
    for (const StorageBase* s : held_)
      if (s) s->release();
    if (--walks_ == 0) claim_writes(false);
  }
  void claim_writes(bool claim) const {
    [&]<std::size_t... K>(std::index_sequence<K...>) {
      (
          [&] {
            using T = std::tuple_element_t<K, std::tuple<Ts...>>;
            if constexpr (View<T>::kWrite) {
              if (!held_[K]) return;
              if (claim)
                held_[K]->hold_for_writing();
              else
                held_[K]->release_writing();
            }
          }(),
          ...);
    }(std::index_sequence_for<Ts...>{});
  }

  bool locate(Entity e, std::array<std::uint32_t, N>& slots) const {
    if (!driver_) return false;
    std::uint32_t slot = driver_->find(e.index);
    if (slot == StorageBase::kNone || driver_->entities()[slot] != e) return false;
    return match(views_, slot, e, slots);
  }

  ENG_QUERY_INLINE bool match(const Views& views, std::uint32_t i, Entity e, std::array<std::uint32_t, N>& slots) const {
    bool ok = [&]<std::size_t... K>(std::index_sequence<K...>) ENG_QUERY_LAMBDA_INLINE {
      return (match_term<K>(views, i, e, slots[K]) && ...);
    }(std::index_sequence_for<Ts...>{});
    if constexpr (sizeof...(Fs) > 0) {
      if (!ok) return false;
      return std::apply([&](const auto&... f) { return (f.test(e, last_run_, this_run_) && ...); }, filters_);
    }
    return ok;
  }
  template <std::size_t K>
  ENG_QUERY_INLINE static bool match_term(const Views& views, std::uint32_t i, Entity e, std::uint32_t& slot) {
    using T = std::tuple_element_t<K, std::tuple<Ts...>>;
    const auto& v = std::get<K>(views);
    if (v.driver) {
      slot = i;
      return true;
    }
    if constexpr (detail::Term<T>::optional) {
      slot = v.present ? v.sparse.find(e.index) : StorageBase::kNone;
      return true;
    } else {
      slot = v.sparse.find(e.index);
      return slot != StorageBase::kNone;
    }
  }
  template <std::size_t K>
  ENG_QUERY_INLINE static auto ref_at(const Views& views, std::uint32_t slot, Tick now, bool deferred)
      -> std::tuple_element_t<K + 1, Item> {
    using T = std::tuple_element_t<K, std::tuple<Ts...>>;
    const auto& v = std::get<K>(views);
    if constexpr (detail::Term<T>::optional) {
      if (slot == StorageBase::kNone) return nullptr;
      if constexpr (View<T>::kWrite) v.ticks[slot] = now;
      return &v.data[slot];
    } else {
      if constexpr (View<T>::kWrite)
        if (!deferred) v.ticks[slot] = now;
      return v.data[slot];
    }
  }

  Views views_{};
  std::array<const StorageBase*, N> held_{};
  std::size_t driver_term_ = N;
  std::tuple<detail::Filter<Fs>...> filters_;
  const StorageBase* driver_ = nullptr;
  mutable std::uint32_t walks_ = 0;
  const World* world_;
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
