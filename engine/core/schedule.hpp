#pragma once
// Schedules: named lists of systems run one at a time in a stable
// topological order. Run conditions (bool(const World&)) gate systems and
// whole sets.
//
// How the order is made. Systems declare the data they touch
// (.reads<T>(), .writes<T>(), .sends<M>() for a message queue, whose
// readers declare .reads<Messages<M>>()). Inside a set marked
// order_by_access() (a step of the game's frame, or a whole schedule marked
// so) the declarations order the systems:
//   - the writer of T runs before the systems that read T without writing it;
//   - a sender into a queue runs before the queue's readers;
//   - a system that reads T as the previous frame left it says so
//     (.reads_previous<T>()) and runs before T's writers and senders there;
//   - two writers of one T are not ordered by the data: one of them names
//     the state it follows (.after_writes<T>(): after the set's other
//     writers of T that do not say so themselves);
//   - a system that only puts components on entities that lacked them
//     (.inserts<C>(), what it spawns), or only adds to a resource
//     (World::resource_insert), runs before C's pure readers and is no
//     conflict of C's other inserters and writers;
//   - the writers of a type whose writes commute (kWritesCommute, world.hpp)
//     need no order among themselves or with its readers; they follow the
//     system that replaces it (.replaces<T>()), as its readers do.
// Beside these, .chain() orders the systems of one statement, and
// .before()/.after() order against a system or a set (the sets that stand
// for a stage of their own, the engine's among them); sets are ordered by
// set configuration. Ties keep the order of addition (or the place key,
// engine/core/tie_break.hpp). A cycle stops the build with every system on
// it and why each runs before the next (the state, or the statement).
//
// A schedule told to treat ambiguity as an error refuses to build while two
// systems with conflicting declared access have no order between them:
// two writers of one thing, or a writer and a reader in different sets that
// nothing orders. With access recording on (World::set_access_recording)
// each system also keeps what it touched as it ran, and undeclared_access()
// lists where that went past what it declared; its presence tests and
// message traffic are kept apart (SystemNode::presence). A reader and a
// sender of one queue conflict, two senders do not.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <source_location>
#include <span>
#include <string>
#include <typeinfo>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/type_info.hpp"
#include "engine/core/world.hpp"

namespace eng {

struct ScheduleLabel {
  enum Kind : std::uint32_t {
    kStartup = 1,
    kFirst,
    kPreUpdate,
    kStateTransition,
    kFixedPreUpdate,
    kFixedUpdate,
    kFixedPostUpdate,
    kUpdate,
    kPostUpdate,
    kLast,
    kExtract,
    kOnEnter,
    kOnExit,
    kOnTransition,
    kCustom,
  };
  std::uint32_t kind = 0;
  TypeId type = 0;
  std::int64_t a = 0;
  std::int64_t b = 0;
  friend bool operator==(const ScheduleLabel&, const ScheduleLabel&) = default;
  std::string describe() const;
};

inline constexpr ScheduleLabel Startup{ScheduleLabel::kStartup};
inline constexpr ScheduleLabel First{ScheduleLabel::kFirst};
inline constexpr ScheduleLabel PreUpdate{ScheduleLabel::kPreUpdate};
inline constexpr ScheduleLabel StateTransition{ScheduleLabel::kStateTransition};
inline constexpr ScheduleLabel FixedPreUpdate{ScheduleLabel::kFixedPreUpdate};
inline constexpr ScheduleLabel FixedUpdate{ScheduleLabel::kFixedUpdate};
inline constexpr ScheduleLabel FixedPostUpdate{ScheduleLabel::kFixedPostUpdate};
inline constexpr ScheduleLabel Update{ScheduleLabel::kUpdate};
inline constexpr ScheduleLabel PostUpdate{ScheduleLabel::kPostUpdate};
inline constexpr ScheduleLabel Last{ScheduleLabel::kLast};
// After Last: where the renderer copies what it draws out of the world.
inline constexpr ScheduleLabel Extract{ScheduleLabel::kExtract};

template <class S>
  requires std::is_enum_v<S>
ScheduleLabel OnEnter(S state) {
  return {ScheduleLabel::kOnEnter, type_id<S>(), static_cast<std::int64_t>(state), 0};
}
template <class S>
  requires std::is_enum_v<S>
ScheduleLabel OnExit(S state) {
  return {ScheduleLabel::kOnExit, type_id<S>(), static_cast<std::int64_t>(state), 0};
}
template <class S>
  requires std::is_enum_v<S>
ScheduleLabel OnTransition(S from, S to) {
  return {ScheduleLabel::kOnTransition, type_id<S>(), static_cast<std::int64_t>(from), static_cast<std::int64_t>(to)};
}
// A schedule of one's own, run with world.run_schedule(label).
template <class E>
  requires std::is_enum_v<E>
ScheduleLabel CustomSchedule(E value) {
  return {ScheduleLabel::kCustom, type_id<E>(), static_cast<std::int64_t>(value), 0};
}

// A system set: any enum value (`enum class MovementSet { Input, Move };`).
struct SetLabel {
  TypeId type = 0;
  std::int64_t value = 0;
  std::string_view type_name;
  template <class E>
    requires std::is_enum_v<E>
  SetLabel(E e) : type(type_id<E>()), value(static_cast<std::int64_t>(e)), type_name(eng::type_name<E>()) {}
  friend bool operator==(const SetLabel& a, const SetLabel& b) { return a.type == b.type && a.value == b.value; }
};

// What .before()/.after() name: a system or a set.
struct OrderTarget {
  std::variant<SystemFn, SetLabel> v;
  OrderTarget(SystemFn fn) : v(fn) {}
  OrderTarget(SetLabel set) : v(set) {}
  template <class E>
    requires std::is_enum_v<E>
  OrderTarget(E e) : v(SetLabel(e)) {}
};

// One .before()/.after(): what it names, and the statement's place (for
// messages and for finding the statement again).
struct OrderEdge {
  OrderTarget target;
  std::source_location where;
};

using Condition = std::function<bool(const World&)>;

// One system to add: a function pointer (captureless lambdas convert) or any
// callable; only function pointers can be named by .before()/.after(). The
// place it is added from is kept for messages.
struct SystemItem {
  SystemFn fn = nullptr;
  std::function<void(World&)> callable;
  const std::type_info* callable_type = nullptr;
  std::source_location where;
  SystemItem(SystemFn f, std::source_location at = std::source_location::current()) : fn(f), where(at) {}
  template <class F>
    requires(!std::is_convertible_v<F, SystemFn> && std::is_invocable_v<F&, World&>)
  SystemItem(F f, std::source_location at = std::source_location::current())
      : callable(std::move(f)), callable_type(&typeid(F)), where(at) {}
};

// A recorded access that the system's declaration does not cover.
struct UndeclaredAccess {
  ScheduleLabel schedule;
  std::string system;  // name and place, as in schedule messages
  std::string_view type;
  bool write = false;          // it wrote the type (else only read it)
  bool declared_read = false;  // declared, but as a read
  bool message = false;        // a message queue: it sent into it (write) or read it
  bool declared_insert = false;  // it changed what was there, declared as an insert
  // "Update: game::hud::draw (game/hud/hud.cpp:40) writes ui::Hud, declared as a read";
  // "Update: game::fire (game/fire.cpp:12) sends into eng::Messages<Shot>, not declared".
  std::string describe() const;
};

// What a frame's systems cost, recorded while this resource exists: one
// span per system run, in run order, cleared as each frame starts.
struct SystemSpans {
  struct Span {
    ScheduleLabel schedule;
    std::string_view system;  // name and place, as in schedule messages
    double milliseconds = 0;
  };
  std::vector<Span> frame;
};

class Schedule {
 public:
  struct SystemNode {
    SystemFn fn = nullptr;
    std::function<void(World&)> callable;
    const std::type_info* callable_type = nullptr;
    std::source_location where;
    // The layer that added it (App::adding_layer): empty for the app's own.
    std::string_view layer;
    std::string label;  // name (place), made when first asked for
    SystemContext ctx;
    // "game::shake::collect_requests (game/shake/shake.cpp:115)".
    const std::string& describe();
    std::vector<SetLabel> sets;
    std::vector<OrderEdge> before;
    std::vector<OrderEdge> after;
    // The systems of its statement it is chained after.
    std::vector<std::size_t> after_nodes;
    std::vector<Condition> conditions;
    // Declared access: component or resource types, and whether written.
    using Access = TypeAccess;
    std::vector<Access> access;
    // What the system touched while recording was on, over all its runs.
    std::vector<Access> used;
    // What it tested for presence (With/Without filters, has, count,
    // has_resource: write false), over the same runs, which
    // undeclared_access() ignores; and, as message entries, the queues it
    // read (write false) or sent into (true), which it checks.
    std::vector<Access> presence;
    // The types whose other writers in its ordered set it runs after.
    std::vector<Access> after_writes;
    // The types it reads as the previous frame left them: it runs before
    // their writers and senders in its ordered set.
    std::vector<Access> previous_reads;
  };
  struct SetNode {
    SetLabel label;
    std::vector<SetLabel> parents;
    std::vector<OrderEdge> before;
    std::vector<OrderEdge> after;
    std::vector<Condition> conditions;
    // Its systems are ordered by their declared access.
    bool by_access = false;
  };

  explicit Schedule(ScheduleLabel label) : label_(label) {}

  std::size_t add_system(SystemItem item, std::string_view layer = {});
  SetNode& set(const SetLabel& label);
  SystemNode& node(std::size_t i) { return *systems_[i]; }
  std::size_t system_count() const { return systems_.size(); }
  void mark_dirty() { dirty_ = true; }
  // Two systems whose declared access conflicts (one writes what the other
  // reads or writes) with no order between them: fatal at build when set,
  // else they keep the order of addition.
  void set_ambiguity_is_error(bool on) {
    ambiguity_is_error_ = on;
    dirty_ = true;
  }
  bool ambiguity_is_error() const { return ambiguity_is_error_; }
  // Orders the systems that join no set marked order_by_access() by their
  // declared access, as one such set: for schedules run once at a point of
  // the flow (Startup, a state's OnEnter), which have no steps. The engine's
  // own systems (added by its plugins) keep the order their sets give.
  void set_ordered_by_access(bool on) {
    ordered_by_access_ = on;
    dirty_ = true;
  }
  bool ordered_by_access() const { return ordered_by_access_; }

  void run(World& world);
  void clamp_ticks(Tick now);
  const ScheduleLabel& label() const { return label_; }
  // The systems' function pointers in run order (tests, diagnostics).
  std::vector<SystemFn> order();
  // Their names and places in run order.
  std::vector<std::string> order_names();
  // Each access to one of `types` recorded for a system that its declared
  // access does not cover: a read or a write of a type it did not declare,
  // or a write of one it declared as a read; a read of a message queue it
  // did not declare, or a send into one it declared no send (or write) of.
  // Declaring more than it touches is fine. In the order systems were added.
  std::vector<UndeclaredAccess> undeclared_access(std::span<const TypeId> types);

 private:
  void build();

  ScheduleLabel label_;
  std::vector<std::unique_ptr<SystemNode>> systems_;
  std::vector<SetNode> sets_;
  std::vector<std::size_t> order_;
  std::vector<std::vector<const Condition*>> effective_conditions_;
  bool dirty_ = true;
  bool running_ = false;
  bool ambiguity_is_error_ = false;
  bool ordered_by_access_ = false;
};

class Schedules {
 public:
  Schedule& get(const ScheduleLabel& label);
  Schedule* find(const ScheduleLabel& label);
  void run(const ScheduleLabel& label, World& world);
  void clamp_ticks(Tick now);
  // undeclared_access() of every schedule, in the order they were made.
  std::vector<UndeclaredAccess> undeclared_access(std::span<const TypeId> types);

 private:
  std::vector<std::unique_ptr<Schedule>> list_;
};

// Returned by add_systems: configures the systems just added.
class SystemConfig {
 public:
  SystemConfig(Schedule* s, std::vector<std::size_t> nodes) : s_(s), nodes_(std::move(nodes)) {}
  // Each system runs after the one before it in the list.
  SystemConfig& chain();
  SystemConfig& in_set(SetLabel set);
  // Only `system` of these systems joins `set`: a set that holds one system
  // of a statement that adds several (chained ones, most often).
  SystemConfig& in_set(SystemFn system, SetLabel set);
  SystemConfig& before(OrderTarget t, std::source_location at = std::source_location::current());
  SystemConfig& after(OrderTarget t, std::source_location at = std::source_location::current());
  SystemConfig& run_if(Condition c);
  // Declares the components and resources the systems read or write.
  template <class... Ts>
  SystemConfig& reads() {
    (declare(type_id<Ts>(), type_name<Ts>(), false), ...);
    return *this;
  }
  template <class... Ts>
  SystemConfig& writes() {
    (declare(type_id<Ts>(), type_name<Ts>(), true, false, false, kWritesCommute<Ts>), ...);
    return *this;
  }
  // Declares a write of a type whose writes commute that does not commute:
  // a system that replaces or clears what the others add to (a map load's
  // new record of the loaded content). Its readers, and the type's other
  // writers, follow it.
  template <class... Ts>
  SystemConfig& replaces() {
    (declare(type_id<Ts>(), type_name<Ts>(), true), ...);
    return *this;
  }
  // Declares components the systems only put on entities that did not have
  // them (what they spawn): an insert commutes with the other inserts and
  // with the writes of what was there, and runs before the pure readers.
  template <class... Cs>
  SystemConfig& inserts() {
    (declare(type_id<Cs>(), type_name<Cs>(), true, false, true), ...);
    return *this;
  }
  // Declares the message types the systems send (their readers declare
  // .reads<Messages<M>>()).
  template <class... Ms>
  SystemConfig& sends() {
    (declare(type_id<Messages<Ms>>(), type_name<Messages<Ms>>(), true, true), ...);
    return *this;
  }
  // Declares reads of what the previous frame left: the systems run before
  // the writers (senders, for a queue: reads_previous<Messages<M>>()) of
  // each type in their ordered set, and, where the frame writes it earlier,
  // say that it is the previous frame's they mean.
  template <class... Ts>
  SystemConfig& reads_previous() {
    (declare_previous(type_id<Ts>(), type_name<Ts>()), ...);
    return *this;
  }
  // Declares writes that follow the other writers of each type in their
  // ordered set (those that do not say so themselves): how two writers of
  // one thing are ordered.
  template <class... Ts>
  SystemConfig& after_writes() {
    (declare_after_writes(type_id<Ts>(), type_name<Ts>()), ...);
    return *this;
  }

 private:
  void declare(TypeId type, std::string_view name, bool write, bool message = false, bool insert = false,
               bool commutes = false);
  void declare_previous(TypeId type, std::string_view name);
  void declare_after_writes(TypeId type, std::string_view name);
  Schedule* s_;
  std::vector<std::size_t> nodes_;
};

// Returned by configure_sets.
class SetConfig {
 public:
  SetConfig(Schedule* s, std::vector<SetLabel> sets) : s_(s), sets_(std::move(sets)) {}
  // Every system of each set runs before every system of the next.
  SetConfig& chain(std::source_location at = std::source_location::current());
  SetConfig& in_set(SetLabel parent);
  SetConfig& before(OrderTarget t, std::source_location at = std::source_location::current());
  SetConfig& after(OrderTarget t, std::source_location at = std::source_location::current());
  // Orders the sets' systems by their declared access (see the top of this
  // file): a step of a frame.
  SetConfig& order_by_access();
  // In `parent`, and before (after) every system of it outside these sets:
  // a step that opens (closes) its parent whatever else joins the parent.
  SetConfig& first_in(SetLabel parent, std::source_location at = std::source_location::current());
  SetConfig& last_in(SetLabel parent, std::source_location at = std::source_location::current());
  SetConfig& run_if(Condition c);

 private:
  Schedule* s_;
  std::vector<SetLabel> sets_;
};

// ---- run conditions ---------------------------------------------------------

template <class R>
Condition resource_exists() {
  return [](const World& w) { return w.has_resource<R>(); };
}
// True when R was added or changed since this system last ran.
template <class R>
Condition resource_changed() {
  return [](const World& w) { return w.resource_changed<R>(); };
}
template <class R>
Condition resource_added() {
  return [](const World& w) { return w.resource_added<R>(); };
}
// True when the system has messages of type M it has not read yet.
template <class M>
Condition on_message() {
  return [](const World& w) { return w.unread<M>() > 0; };
}
inline Condition not_(Condition c) {
  return [c = std::move(c)](const World& w) { return !c(w); };
}
inline Condition and_(Condition a, Condition b) {
  return [a = std::move(a), b = std::move(b)](const World& w) { return a(w) && b(w); };
}
inline Condition or_(Condition a, Condition b) {
  return [a = std::move(a), b = std::move(b)](const World& w) { return a(w) || b(w); };
}

}  // namespace eng
