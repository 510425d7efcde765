#pragma once
// The ECS world: entities, components in sparse sets, resources, messages,
// observers, deferred commands and the per-system context (change ticks,
// message cursors, locals) that the scheduler switches between systems.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/panic.hpp"
#include "engine/core/entity.hpp"
#include "engine/core/message.hpp"
#include "engine/core/storage.hpp"
#include "engine/core/tick.hpp"
#include "engine/core/type_info.hpp"

namespace eng {

class World;
class Commands;
class EntityCommands;
struct ScheduleLabel;
class Schedules;

// A system: a free function the scheduler runs with the world.
using SystemFn = void (*)(World&);

// Declares the companions of a component inside its type:
//   struct Mover { ...; using required_components = eng::Requires<Transform, Velocity>; };
// Inserting Mover then also inserts default Transform and Velocity where missing.
template <class... Cs>
struct Requires {};

// Lifecycle events observers can watch: a component was added to an entity
// that lacked it, a component value was inserted (added or replaced), or a
// component is about to be removed (also on despawn; the value is still there).
template <class C>
struct OnAdd {
  Entity entity;
};
template <class C>
struct OnInsert {
  Entity entity;
};
template <class C>
struct OnRemove {
  Entity entity;
};

// Query filters.
// A query term that writes: query<Mut<Position>, Velocity>() hands out
// Position& (marked changed) and const Velocity&.
template <class C>
struct Mut {
  static_assert(!std::is_const_v<C> && !std::is_pointer_v<C>, "write Mut<C>, or Mut<C>* for an optional term");
};

template <class... Cs>
struct With {};
template <class... Cs>
struct Without {};
template <class C>
struct Added {};
template <class C>
struct Changed {};
// Matches when any of its filters does: Or<Changed<A>, Added<B>>.
template <class... Fs>
struct Or {};

// What a system remembers between runs.
struct SystemContext {
  Tick last_run = 0;
  std::unordered_map<TypeId, std::shared_ptr<void>> locals;
  // By the queue's type (Messages<M>), as access recording names it.
  std::unordered_map<TypeId, std::uint64_t> cursors;
};

// One type a system touches (component or resource), and whether it writes
// it: what .reads<T>()/.writes<T>() declare, and what recording notes. A
// message entry is a queue's traffic: declared by .sends<M>() (a write that
// conflicts with the queue's readers, not with its other senders) and, in
// the recorded presence list, a send (write) or a read of the queue. An
// insert is a write that only adds: components put on entities that did not
// have them (new entities above all), declared by .inserts<C>(); inserters
// commute with each other and with the writers of what was there.
struct TypeAccess {
  TypeId type;
  std::string_view name;
  bool write;
  bool message = false;
  bool insert = false;
  // A declared write of a type whose writes commute (writes_commute below).
  bool commutes = false;
};

// A type whose writers commute, as a queue's senders do: a request queue, a
// cache that every writer fills with the same values, a store whose writers
// add entries or change only those they made. Its owner says so in the type
// (`using writes_commute = void;`, with why); two writers of it need no
// order, and they run before its pure readers.
template <class T>
inline constexpr bool kWritesCommute = requires { typename T::writes_commute; };

// Engine-internal reactions to a component's lifecycle (hierarchy upkeep).
// What they touch is recorded as part of the structural change that set them
// off: an insert (see TypeAccess), as adding or removing an entity is.
struct ComponentHooks {
  void (*on_add)(World&, Entity) = nullptr;
  void (*on_insert)(World&, Entity) = nullptr;
  // Before a present value is overwritten by an insert.
  void (*on_replace)(World&, Entity) = nullptr;
  void (*on_remove)(World&, Entity) = nullptr;
};

template <bool Const, class Terms, class Filters>
class Query;
template <class... Ts>
struct TypeList {};

namespace detail {
struct InsertRecord {
  TypeId type;
  bool added;
};
using InsertBatch = std::vector<InsertRecord>;

struct RequiredEntry {
  TypeId type;
  std::function<void(World&, Entity, InsertBatch&)> insert_default;
};

struct ComponentInfo {
  StorageBase* storage = nullptr;
  ComponentHooks hooks;
  std::vector<RequiredEntry> required;
  TypeId on_add_event = 0;
  TypeId on_insert_event = 0;
  TypeId on_remove_event = 0;
  void (*fire_add)(World&, Entity) = nullptr;
  void (*fire_insert)(World&, Entity) = nullptr;
  void (*fire_remove)(World&, Entity) = nullptr;
};

struct ResourceBase {
  virtual ~ResourceBase() = default;
  Tick added = 0;
  Tick changed = 0;
};
template <class R>
struct ResourceBox final : ResourceBase {
  template <class... A>
  explicit ResourceBox(A&&... a) : value(std::forward<A>(a)...) {}
  R value;
};

template <class T>
struct CallableTraits : CallableTraits<decltype(&T::operator())> {};
template <class R, class... A>
struct CallableTraits<R (*)(A...)> {
  using Args = std::tuple<A...>;
};
template <class R, class... A>
struct CallableTraits<R(A...)> {
  using Args = std::tuple<A...>;
};
template <class C, class R, class... A>
struct CallableTraits<R (C::*)(A...) const> {
  using Args = std::tuple<A...>;
};
template <class C, class R, class... A>
struct CallableTraits<R (C::*)(A...)> {
  using Args = std::tuple<A...>;
};

template <class F>
using ObservedEvent =
    std::remove_cvref_t<std::tuple_element_t<1, typename CallableTraits<std::remove_cvref_t<F>>::Args>>;
}  // namespace detail

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // ---- entities ----------------------------------------------------------
  Entity spawn_empty();
  template <class... Cs>
  Entity spawn(Cs&&... components) {
    Entity e = spawn_empty();
    if constexpr (sizeof...(Cs) > 0) insert(e, std::forward<Cs>(components)...);
    return e;
  }
  // Adds or replaces components; a missing required companion is added with
  // its default. Inserting into a despawned entity is a programming error.
  template <class... Cs>
  void insert(Entity e, Cs&&... components) {
    if (!is_alive(e)) base::panic(fmt::format("ecs: insert into despawned entity {}", e));
    detail::InsertBatch batch;
    batch.reserve(sizeof...(Cs));
    (insert_value(e, std::forward<Cs>(components), batch), ...);
    finish_insert(e, batch);
  }
  // Removes the listed components that are present; true when any was.
  template <class... Cs>
  bool remove(Entity e) {
    if (!is_alive(e)) return false;
    (note_access<Cs>(true), ...);
    bool any = false;
    ((any |= remove_one(e, type_id<Cs>())), ...);
    return any;
  }
  // Removes a component and hands back its value.
  template <class C>
  std::optional<C> take(Entity e) {
    note_access<C>(true);
    Storage<C>* s = storage_if<C>();
    if (!s || !is_alive(e)) return std::nullopt;
    C* v = s->get(e);
    if (!v) return std::nullopt;
    fire_remove(e, type_id<C>());
    v = s->get(e);
    if (!v) return std::nullopt;
    std::optional<C> out(std::move(*v));
    s->erase(e);
    return out;
  }
  // Despawns the entity and all its descendants; false when already gone.
  bool despawn(Entity e);
  bool is_alive(Entity e) const {
    return e.index < slots_.size() && slots_[e.index].alive && slots_[e.index].generation == e.generation;
  }
  std::size_t entity_count() const { return alive_count_; }
  // Every live entity, in index order.
  std::vector<Entity> entities() const;
  // The type names of the entity's components (diagnostics).
  std::vector<std::string_view> component_names(Entity e) const;

  // Pointer to the component for reading, or null. Reading marks nothing.
  template <class C>
  const std::remove_const_t<C>* get(Entity e) const {
    note_access<C>(false);
    const auto* s = storage_if<std::remove_const_t<C>>();
    return s ? s->get(e) : nullptr;
  }
  // Pointer to the component for writing, or null; marks it changed.
  template <class C>
  C* get_mut(Entity e) {
    static_assert(!std::is_const_v<C>, "get_mut<C> writes: name C without const (read with get<C>)");
    note_access<C>(true);
    Storage<C>* s = storage_if<C>();
    if (!s) return nullptr;
    std::uint32_t slot = s->find(e.index);
    if (slot == StorageBase::kNone || s->entities()[slot] != e) return nullptr;
    s->set_changed(slot, tick_);
    return &s->at(slot);
  }
  template <class C>
  bool has(Entity e) const {
    note_presence<C>();
    const StorageBase* s = storage_base(type_id<C>());
    return s && s->contains(e);
  }
  template <class C>
  void mark_changed(Entity e) {
    note_access<C>(true);
    Storage<C>* s = storage_if<C>();
    if (!s) return;
    std::uint32_t slot = s->find(e.index);
    if (slot != StorageBase::kNone && s->entities()[slot] == e) s->set_changed(slot, tick_);
  }
  // Writes the value only when it differs (or is missing); only then is the
  // component marked changed. True when written.
  template <class C>
  bool set_if_changed(Entity e, C value) {
    if (const C* cur = get<C>(e)) {
      if (*cur == value) return false;
      *get_mut<C>(e) = std::move(value);
      return true;
    }
    insert(e, std::move(value));
    return true;
  }
  // Number of entities holding C.
  template <class C>
  std::size_t count() const {
    note_presence<C>();
    const StorageBase* s = storage_base(type_id<C>());
    return s ? s->size() : 0;
  }
  // Was C added to / changed on e since the current system last ran?
  template <class C>
  bool is_added(Entity e) const {
    note_access<C>(false);
    const StorageBase* s = storage_base(type_id<C>());
    if (!s || !s->contains(e)) return false;
    return s->added_since(s->find(e.index), last_run(), tick_);
  }
  template <class C>
  bool is_changed(Entity e) const {
    note_access<C>(false);
    const StorageBase* s = storage_base(type_id<C>());
    if (!s || !s->contains(e)) return false;
    return s->changed_since(s->find(e.index), last_run(), tick_);
  }

  // ---- queries -----------------------------------------------------------
  // for (auto [e, mover, tf] : world.query<Mut<Mover>, Transform>(Without<Dead>{}))
  // Terms: C (read; `const C` says the same), Mut<C> (write: marks what the
  // loop hands out changed), C* / Mut<C>* (optional: null when absent).
  // Filters: With, Without, Added, Changed, Or. Adding or removing a
  // component a running loop walks is fatal; use commands() for that.
  template <class... Ts, class... Fs>
  Query<false, TypeList<Ts...>, TypeList<Fs...>> query(Fs...);
  template <class... Ts, class... Fs>
  Query<true, TypeList<Ts...>, TypeList<Fs...>> query(Fs...) const;

  // ---- resources ---------------------------------------------------------
  // Inserts a default R when missing; returns the resource either way.
  template <class R>
  R& init_resource() {
    note_access<R>(true);
    if (auto* box = resource_box<R>()) return box->value;
    return insert_resource<R>(R{});
  }
  template <class R>
  R& insert_resource(R value) {
    note_access<R>(true);
    TypeId id = type_id<R>();
    if (id >= resources_.size()) resources_.resize(id + 1);
    if (auto* box = static_cast<detail::ResourceBox<R>*>(resources_[id].get())) {
      if constexpr (std::is_move_assignable_v<R>) {
        box->value = std::move(value);
        box->changed = tick_;
        return box->value;
      } else {
        Tick added = box->added;
        resources_[id] = std::make_unique<detail::ResourceBox<R>>(std::move(value));
        resources_[id]->added = added;
        resources_[id]->changed = tick_;
        return static_cast<detail::ResourceBox<R>*>(resources_[id].get())->value;
      }
    }
    auto box = std::make_unique<detail::ResourceBox<R>>(std::move(value));
    box->added = box->changed = tick_;
    R& ref = box->value;
    resources_[id] = std::move(box);
    resource_order_.push_back(id);
    return ref;
  }
  template <class R>
  bool remove_resource() {
    note_access<R>(true);
    TypeId id = type_id<R>();
    if (id >= resources_.size() || !resources_[id]) return false;
    auto box = std::move(resources_[id]);
    std::erase(resource_order_, id);
    return true;
  }
  // The resource for reading; missing is fatal. Reading marks nothing.
  template <class R>
  const std::remove_const_t<R>& resource() const {
    note_access<R>(false);
    auto* box = const_cast<World*>(this)->resource_box<std::remove_const_t<R>>();
    if (!box) missing_resource(type_name<std::remove_const_t<R>>());
    return box->value;
  }
  // The resource for writing; missing is fatal. Marks it changed.
  template <class R>
  R& resource_mut() {
    static_assert(!std::is_const_v<R>, "resource_mut<R> writes: name R without const (read with resource<R>)");
    note_access<R>(true);
    auto* box = resource_box<R>();
    if (!box) missing_resource(type_name<R>());
    box->changed = tick_;
    return box->value;
  }
  // The resource for a system that only adds to it: a queue's new entries,
  // a cache's new keys, a store's new assets; what was there stays as it
  // was. Recorded as an insert (declared by .inserts<R>()), which commutes
  // with the other inserts and with the writes of R. Marks it changed.
  template <class R>
  R& resource_insert() {
    static_assert(!std::is_const_v<R>, "resource_insert<R> adds to R: name R without const");
    note_insert<R>();
    auto* box = resource_box<R>();
    if (!box) missing_resource(type_name<R>());
    box->changed = tick_;
    return box->value;
  }
  template <class R>
  R* try_resource_insert() {
    static_assert(!std::is_const_v<R>, "try_resource_insert<R> adds to R: name R without const");
    note_insert<R>();
    auto* box = resource_box<R>();
    if (!box) return nullptr;
    box->changed = tick_;
    return &box->value;
  }
  // The resource for reading, or null.
  template <class R>
  const std::remove_const_t<R>* try_resource() const {
    note_access<R>(false);
    auto* box = const_cast<World*>(this)->resource_box<std::remove_const_t<R>>();
    return box ? &box->value : nullptr;
  }
  // The resource for writing (marked changed), or null.
  template <class R>
  R* try_resource_mut() {
    static_assert(!std::is_const_v<R>, "try_resource_mut<R> writes: name R without const");
    note_access<R>(true);
    auto* box = resource_box<R>();
    if (!box) return nullptr;
    box->changed = tick_;
    return &box->value;
  }
  template <class R>
  bool has_resource() const {
    note_presence<R>();
    TypeId id = type_id<R>();
    return id < resources_.size() && resources_[id] != nullptr;
  }
  // Added / changed since the current system last ran.
  template <class R>
  bool resource_added() const {
    note_access<R>(false);
    auto* box = const_cast<World*>(this)->resource_box<R>();
    return box && tick_is_newer(box->added, last_run(), tick_);
  }
  template <class R>
  bool resource_changed() const {
    note_access<R>(false);
    auto* box = const_cast<World*>(this)->resource_box<R>();
    return box && tick_is_newer(box->changed, last_run(), tick_);
  }
  template <class R>
  bool set_resource_if_changed(R value) {
    note_access<R>(true);
    if (auto* box = resource_box<R>()) {
      if (box->value == value) return false;
      box->value = std::move(value);
      box->changed = tick_;
      return true;
    }
    insert_resource<R>(std::move(value));
    return true;
  }

  // ---- messages ----------------------------------------------------------
  // Registers message type M (idempotent); the frame swaps its buffers.
  template <class M>
  void add_message() {
    if (has_resource<Messages<M>>()) return;
    insert_resource(Messages<M>{});
    // A type added again after its resource was removed keeps its one updater.
    if (!message_types_.insert(type_id<Messages<M>>()).second) return;
    message_updaters_.push_back([](World& w) {
      if (auto* box = w.resource_box<Messages<M>>()) box->value.update();
    });
  }
  template <class M>
  void send(M message) {
    note_message<Messages<M>>(true);
    messages_of<M>().send(std::move(message));
  }
  // The messages of type M this system has not read yet.
  template <class M>
  MessageRange<M> read() {
    note_message<Messages<M>>(false);
    Messages<M>& m = messages_of<M>();
    std::uint64_t& cursor = current_->cursors[type_id<Messages<M>>()];
    MessageRange<M> out = m.read_from(cursor);
    cursor = m.next_id();
    return out;
  }
  // How many messages of type M this system has not read (reads nothing).
  template <class M>
  std::size_t unread() const {
    note_message<Messages<M>>(false);
    auto* box = const_cast<World*>(this)->resource_box<Messages<M>>();
    if (!box) return 0;
    auto it = current_->cursors.find(type_id<Messages<M>>());
    return box->value.read_from(it == current_->cursors.end() ? 0 : it->second).size();
  }
  // Swaps the buffers of every message type (once per frame).
  void update_messages();

  // ---- per-system state --------------------------------------------------
  // This system's own value, default-constructed on first use.
  template <class T>
  T& local() {
    auto& slot = current_->locals[type_id<T>()];
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
  }
  // Deferred structural changes, applied after the current system.
  Commands commands();
  void apply_commands();
  bool has_pending_commands() const { return !command_queue_.empty(); }

  // ---- observers ---------------------------------------------------------
  // fn: void(World&, const E&). Runs on world.trigger(E) and, for OnAdd<C> /
  // OnInsert<C> / OnRemove<C>, on those lifecycle changes. Observers run in
  // the middle of structural changes: they make their own through commands().
  template <class F>
  void add_observer(F fn) {
    using E = detail::ObservedEvent<F>;
    TypeId id = type_id<E>();
    if (id >= observers_.size()) observers_.resize(id + 1);
    observers_[id].push_back(
        [f = std::move(fn)](World& w, const void* ev) mutable { f(w, *static_cast<const E*>(ev)); });
  }
  template <class E>
  void trigger(const E& event) {
    trigger_erased(type_id<E>(), &event);
  }

  // ---- component registration ------------------------------------------
  // Inserting A also inserts B (made by `make`) when B is missing.
  template <class A, class B>
  void register_required(std::function<B()> make = [] { return B{}; }) {
    info_for<A>();
    info_for<B>();
    auto& req = infos_[type_id<A>()].required;
    for (const auto& r : req)
      if (r.type == type_id<B>()) return;
    req.push_back({type_id<B>(), [make = std::move(make)](World& w, Entity e, detail::InsertBatch& batch) {
                     if (!w.has<B>(e)) w.insert_value(e, make(), batch);
                   }});
  }
  template <class C>
  void set_component_hooks(ComponentHooks hooks) {
    info_for<C>().hooks = hooks;
  }

  // ---- schedules ---------------------------------------------------------
  Schedules& schedules() { return *schedules_; }
  // Runs a schedule now (systems one at a time, commands after each).
  void run_schedule(const ScheduleLabel& label);
  // Runs one function as a system with its own context (tests, one-offs),
  // then applies its commands.
  void run_system(SystemFn fn);

  // ---- access recording --------------------------------------------------
  // Off unless turned on: while on, the scheduler hands the world the list
  // of the system it runs (with its run conditions, and the commands and
  // observers it sets off), and every resource accessor, component accessor
  // and query notes there the type it touched and whether it wrote. Tests
  // compare that with what the system declared. Presence tests
  // (has_resource, has, count, With/Without) read no value: they go to a
  // list of their own (the presence list), which the declared-access check
  // does not count while a check of which types have a reader can. The
  // message queues the system read (read, unread) or sent into go to that
  // list too, as message entries, which the check compares with the
  // system's declared reads and sends. A system run alone (run_system) counts as part of
  // the system running it.
  void set_access_recording(bool on) { recording_access_ = on; }
  bool access_recording() const { return recording_access_; }
  // Where notes go from now on (null: nowhere); returns the previous list.
  std::vector<TypeAccess>* set_access_target(std::vector<TypeAccess>* list) {
    std::vector<TypeAccess>* prev = access_target_;
    access_target_ = list;
    return prev;
  }
  // Where presence tests and message traffic go (null: nowhere); returns
  // the previous list.
  std::vector<TypeAccess>* set_presence_target(std::vector<TypeAccess>* list) {
    std::vector<TypeAccess>* prev = presence_target_;
    presence_target_ = list;
    return prev;
  }
  template <class T>
  void note_access(bool write) const {
    if (access_target_) [[unlikely]]
      note_in(*access_target_, type_id<T>(), type_name<T>(), write, write && inserting_ > 0);
  }
  // A component put on an entity that did not have it.
  template <class T>
  void note_insert() const {
    if (access_target_) [[unlikely]]
      note_in(*access_target_, type_id<T>(), type_name<T>(), true, true);
  }
  // A presence test of T.
  template <class T>
  void note_presence() const {
    if (presence_target_) [[unlikely]]
      note_in(*presence_target_, type_id<T>(), type_name<T>(), false);
  }
  // Traffic on the queue Q (Messages<M>): a send (true) or a read (false),
  // one entry each in the presence list.
  template <class Q>
  void note_message(bool send) const {
    if (presence_target_) [[unlikely]]
      note_message_in(*presence_target_, type_id<Q>(), type_name<Q>(), send);
  }

  // ---- ticks and system context (used by the scheduler) ------------------
  Tick change_tick() const { return tick_; }
  Tick last_run() const { return current_->last_run; }
  SystemContext& current_context() { return *current_; }
  // Makes `ctx` the running system's context; returns the previous one.
  SystemContext* enter_system(SystemContext& ctx);
  // `ran` false: the system was skipped by a run condition and keeps its
  // last-run tick.
  void exit_system(SystemContext* previous, bool ran = true);
  // Clamps ticks that are about to wrap into looking new (called per frame).
  void check_change_ticks();
  // Brings storages that walks found out of step back in step, at most
  // `budget` units of work in all (a value swapped, or a slot examined);
  // returns the units done, 0 when nothing is left to do. Called once a
  // frame between systems: it moves component values between slots, so
  // pointers from get()/get_mut() do not outlive it (nor any structural
  // change). The budget keeps a frame's share well under 0.2 ms.
  std::size_t realign_storages(std::size_t budget);
  static constexpr std::size_t kRealignBudget = 384;

  // Keeps the storages of these components (those a walk requires) in step
  // from now on (see Group): adding or removing one of them then moves the
  // values of the others too, so no pointer outlives a structural change. A
  // storage in another group stays there; missing storages: once all exist.
  // Storages already out of step are sorted into step as the group forms
  // (or at the next upkeep when a walk holds one of them), so a pointer from
  // get()/get_mut() does not outlive the first walk over a set of components
  // either.
  void request_group(const TypeId* types, std::size_t count) const;

  // ---- low-level storage access -----------------------------------------
  template <class C>
  Storage<C>* storage_if() {
    TypeId id = type_id<C>();
    return id < infos_.size() ? static_cast<Storage<C>*>(infos_[id].storage) : nullptr;
  }
  template <class C>
  const Storage<C>* storage_if() const {
    TypeId id = type_id<C>();
    return id < infos_.size() ? static_cast<const Storage<C>*>(infos_[id].storage) : nullptr;
  }
  const StorageBase* storage_base(TypeId id) const { return id < infos_.size() ? infos_[id].storage : nullptr; }

 private:
  friend class Commands;
  friend class EntityCommands;

  struct EntitySlot {
    std::uint32_t generation = 0;
    bool alive = false;
  };

  template <class C>
  detail::ComponentInfo& info_for() {
    using T = std::remove_cvref_t<C>;
    TypeId id = type_id<T>();
    if (id >= infos_.size()) infos_.resize(id + 1);
    detail::ComponentInfo& info = infos_[id];
    if (!info.storage) {
      auto storage = std::make_unique<Storage<T>>();
      info.storage = storage.get();
      storage_list_.push_back(std::move(storage));
      info.on_add_event = type_id<OnAdd<T>>();
      info.on_insert_event = type_id<OnInsert<T>>();
      info.on_remove_event = type_id<OnRemove<T>>();
      info.fire_add = [](World& w, Entity e) { w.trigger(OnAdd<T>{e}); };
      info.fire_insert = [](World& w, Entity e) { w.trigger(OnInsert<T>{e}); };
      info.fire_remove = [](World& w, Entity e) { w.trigger(OnRemove<T>{e}); };
      if constexpr (requires { typename T::required_components; }) register_required_list<T>(typename T::required_components{});
      if (!group_requests_.empty()) form_requested_groups();
    }
    return infos_[id];
  }
  template <class A, class... Bs>
  void register_required_list(Requires<Bs...>) {
    (register_required<A, Bs>(), ...);
  }

  template <class C>
  void insert_value(Entity e, C&& value, detail::InsertBatch& batch) {
    using T = std::remove_cvref_t<C>;
    detail::ComponentInfo& info = info_for<T>();
    auto* s = static_cast<Storage<T>*>(info.storage);
    std::uint32_t slot = s->find(e.index);
    if (slot == StorageBase::kNone) note_insert<T>();
    else note_access<T>(true);
    if (slot != StorageBase::kNone) {
      if (info.hooks.on_replace) {
        run_hook(info.hooks.on_replace, e);
        slot = s->find(e.index);
      }
    }
    if (slot != StorageBase::kNone) {
      s->at(slot) = std::forward<C>(value);
      s->set_changed(slot, tick_);
      batch.push_back({type_id<T>(), false});
    } else {
      s->emplace(e, tick_, std::forward<C>(value));
      batch.push_back({type_id<T>(), true});
    }
  }
  void finish_insert(Entity e, detail::InsertBatch& batch);
  // Runs an engine hook with what it touches recorded as inserts.
  void run_hook(void (*hook)(World&, Entity), Entity e);
  void form_requested_groups();
  void form_group(std::vector<StorageBase*> storages) const;
  bool remove_one(Entity e, TypeId type);
  void fire_remove(Entity e, TypeId type);
  void trigger_erased(TypeId id, const void* event);
  bool has_observers(TypeId id) const { return id < observers_.size() && !observers_[id].empty(); }

  template <class R>
  detail::ResourceBox<R>* resource_box() {
    TypeId id = type_id<R>();
    return id < resources_.size() ? static_cast<detail::ResourceBox<R>*>(resources_[id].get()) : nullptr;
  }
  template <class M>
  Messages<M>& messages_of() {
    auto* box = resource_box<Messages<M>>();
    if (!box) missing_message(type_name<M>());
    return box->value;
  }
  [[noreturn]] static void missing_resource(std::string_view name);
  [[gnu::noinline]] static void note_in(std::vector<TypeAccess>& list, TypeId type, std::string_view name,
                                        bool write, bool insert = false);
  [[gnu::noinline]] static void note_message_in(std::vector<TypeAccess>& list, TypeId type, std::string_view name,
                                                bool send);
  [[noreturn]] static void missing_message(std::string_view name);

  void push_command(std::move_only_function<void(World&)> fn) { command_queue_.push_back(std::move(fn)); }

  std::vector<EntitySlot> slots_;
  std::vector<std::uint32_t> free_;
  std::size_t alive_count_ = 0;

  std::vector<detail::ComponentInfo> infos_;
  std::vector<std::unique_ptr<StorageBase>> storage_list_;
  std::vector<std::pair<int, StorageBase*>> realign_order_;
  mutable std::vector<std::unique_ptr<Group>> groups_;
  // Groups asked for while a component had no storage yet.
  mutable std::vector<std::vector<TypeId>> group_requests_;

  std::vector<std::unique_ptr<detail::ResourceBase>> resources_;
  std::vector<TypeId> resource_order_;

  std::vector<std::function<void(World&)>> message_updaters_;
  std::unordered_set<TypeId> message_types_;
  std::vector<std::vector<std::function<void(World&, const void*)>>> observers_;
  std::vector<std::move_only_function<void(World&)>> command_queue_;

  // Non-null only while recording and a system runs: one test on the paths
  // that note.
  std::vector<TypeAccess>* access_target_ = nullptr;
  // Above zero while an engine hook runs: what it touches (the parent's
  // child list, the child's transform) is part of the structural change.
  int inserting_ = 0;
  std::vector<TypeAccess>* presence_target_ = nullptr;
  bool recording_access_ = false;

  Tick tick_ = 1;
  Tick last_check_tick_ = 1;
  SystemContext outside_;
  SystemContext* current_ = &outside_;
  std::unordered_map<SystemFn, std::unique_ptr<SystemContext>> one_off_contexts_;
  std::unique_ptr<Schedules> schedules_;
};

// ---- commands ---------------------------------------------------------------

class EntityCommands {
 public:
  EntityCommands(World* w, Entity e) : w_(w), e_(e) {}
  Entity id() const { return e_; }
  operator Entity() const { return e_; }

  template <class... Cs>
  EntityCommands& insert(Cs&&... components) {
    w_->push_command([e = e_, ... cs = std::forward<Cs>(components)](World& w) mutable {
      if (w.is_alive(e)) w.insert(e, std::move(cs)...);
    });
    return *this;
  }
  template <class... Cs>
  EntityCommands& remove() {
    w_->push_command([e = e_](World& w) { w.remove<Cs...>(e); });
    return *this;
  }
  void despawn() {
    w_->push_command([e = e_](World& w) { w.despawn(e); });
  }

 private:
  World* w_;
  Entity e_;
};

// Deferred world changes; queued in order and applied after the running
// system (or by apply_commands). Entities from spawn() are reserved at once,
// so their ids can be used in later commands.
class Commands {
 public:
  explicit Commands(World* w) : w_(w) {}

  template <class... Cs>
  EntityCommands spawn(Cs&&... components) {
    EntityCommands ec(w_, w_->spawn_empty());
    if constexpr (sizeof...(Cs) > 0) ec.insert(std::forward<Cs>(components)...);
    return ec;
  }
  EntityCommands entity(Entity e) { return EntityCommands(w_, e); }
  template <class... Cs>
  void insert(Entity e, Cs&&... components) {
    entity(e).insert(std::forward<Cs>(components)...);
  }
  template <class... Cs>
  void remove(Entity e) {
    entity(e).remove<Cs...>();
  }
  void despawn(Entity e) { entity(e).despawn(); }

  template <class R>
  void insert_resource(R value) {
    w_->push_command([v = std::move(value)](World& w) mutable { w.insert_resource<R>(std::move(v)); });
  }
  template <class R>
  void init_resource() {
    w_->push_command([](World& w) { w.init_resource<R>(); });
  }
  template <class R>
  void remove_resource() {
    w_->push_command([](World& w) { w.remove_resource<R>(); });
  }
  template <class M>
  void send(M message) {
    w_->push_command([m = std::move(message)](World& w) mutable { w.send<M>(std::move(m)); });
  }
  template <class E>
  void trigger(E event) {
    w_->push_command([ev = std::move(event)](World& w) { w.trigger(ev); });
  }
  void run(std::move_only_function<void(World&)> fn) { w_->push_command(std::move(fn)); }

 private:
  World* w_;
};

inline Commands World::commands() { return Commands(this); }

// A message cursor outside the scheduler (the runner, tests).
template <class M>
class MessageCursor {
 public:
  MessageRange<M> read(World& world) {
    const Messages<M>& m = world.resource<Messages<M>>();
    MessageRange<M> out = m.read_from(cursor_);
    cursor_ = m.next_id();
    return out;
  }

 private:
  std::uint64_t cursor_ = 0;
};

}  // namespace eng

#include "engine/core/query.hpp"
