#pragma once
// Schedules: named lists of systems run one at a time in a stable
// topological order. Order comes from .chain(), .before()/.after() against
// systems or sets, and set configuration; ties keep the order of addition.
// Run conditions (bool(const World&)) gate systems and whole sets.
// Systems may declare the data they touch (.reads<T>(), .writes<T>()); a
// schedule told to treat ambiguity as an error refuses to build while two
// systems with conflicting declared access have no order between them.
// With access recording on (World::set_access_recording) each system also
// keeps what it touched as it ran, and undeclared_access() lists where that
// went past what it declared; its presence tests and message traffic are
// kept apart (SystemNode::presence). A message queue's senders declare
// .sends<M>() and its readers .reads<Messages<M>>(): a reader and a sender
// of one queue conflict, two senders do not.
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
    std::vector<OrderTarget> before;
    std::vector<OrderTarget> after;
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
  };
  struct SetNode {
    SetLabel label;
    std::vector<SetLabel> parents;
    std::vector<OrderTarget> before;
    std::vector<OrderTarget> after;
    std::vector<Condition> conditions;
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
  SystemConfig& before(OrderTarget t);
  SystemConfig& after(OrderTarget t);
  SystemConfig& run_if(Condition c);
  // Declares the components and resources the systems read or write.
  template <class... Ts>
  SystemConfig& reads() {
    (declare(type_id<Ts>(), type_name<Ts>(), false), ...);
    return *this;
  }
  template <class... Ts>
  SystemConfig& writes() {
    (declare(type_id<Ts>(), type_name<Ts>(), true), ...);
    return *this;
  }
  // Declares the message types the systems send (their readers declare
  // .reads<Messages<M>>()).
  template <class... Ms>
  SystemConfig& sends() {
    (declare(type_id<Messages<Ms>>(), type_name<Messages<Ms>>(), true, true), ...);
    return *this;
  }

 private:
  void declare(TypeId type, std::string_view name, bool write, bool message = false);
  Schedule* s_;
  std::vector<std::size_t> nodes_;
};

// Returned by configure_sets.
class SetConfig {
 public:
  SetConfig(Schedule* s, std::vector<SetLabel> sets) : s_(s), sets_(std::move(sets)) {}
  // Every system of each set runs before every system of the next.
  SetConfig& chain();
  SetConfig& in_set(SetLabel parent);
  SetConfig& before(OrderTarget t);
  SetConfig& after(OrderTarget t);
  // In `parent`, and before (after) every system of it outside these sets:
  // a step that opens (closes) its parent whatever else joins the parent.
  SetConfig& first_in(SetLabel parent);
  SetConfig& last_in(SetLabel parent);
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
