#pragma once
// App states: an enum value held in State<S>, changed by writing
// NextState<S>. The change takes effect at the next StateTransition point:
// OnExit(old), then the entities marked DespawnOnExit(old) are despawned, then
// OnTransition(old, new), then OnEnter(new). The initial value's OnEnter runs
// at the first StateTransition. Setting the current value again does nothing.
#include <optional>
#include <type_traits>
#include <vector>

#include "engine/core/schedule.hpp"
#include "engine/core/world.hpp"

namespace eng {

template <class S>
  requires std::is_enum_v<S>
class State {
 public:
  explicit State(S value) : value_(value) {}
  S get() const { return value_; }
  bool operator==(S s) const { return value_ == s; }
  void set_internal(S s) { value_ = s; }

 private:
  S value_;
};

template <class S>
  requires std::is_enum_v<S>
class NextState {
 public:
  void set(S s) { pending_ = s; }
  void reset() { pending_.reset(); }
  const std::optional<S>& pending() const { return pending_; }
  std::optional<S> take() {
    auto p = pending_;
    pending_.reset();
    return p;
  }

 private:
  std::optional<S> pending_;
};

// Marks an entity to be despawned when state S leaves `value`:
//   world.spawn(eng::DespawnOnExit(GameState::Menu), ...);
template <class S>
  requires std::is_enum_v<S>
struct DespawnOnExit {
  S value;
};
template <class S>
DespawnOnExit(S) -> DespawnOnExit<S>;

template <class S>
Condition in_state(S value) {
  return [value](const World& w) {
    const State<S>* st = w.try_resource<State<S>>();
    return st && st->get() == value;
  };
}
// True in the frame the state S changed (since this system last ran).
template <class S>
Condition state_changed() {
  return [](const World& w) { return w.resource_changed<State<S>>(); };
}

// The StateTransition system of state type S (added by App::init_state).
template <class S>
void apply_state_transition(World& world) {
  bool& entered = world.local<bool>();
  const State<S>* st = world.try_resource<State<S>>();
  if (!st) return;
  if (!entered) {
    entered = true;
    world.run_schedule(OnEnter(st->get()));
  }
  const NextState<S>* pending = world.try_resource<NextState<S>>();
  if (!pending || !pending->pending()) return;
  std::optional<S> to = world.resource_mut<NextState<S>>().take();
  if (!to || *to == world.resource<State<S>>().get()) return;
  S from = world.resource<State<S>>().get();
  world.run_schedule(OnExit(from));
  std::vector<Entity> doomed;
  for (auto [e, scope] : world.query<DespawnOnExit<S>>())
    if (scope.value == from) doomed.push_back(e);
  for (Entity e : doomed) world.despawn(e);
  world.resource_mut<State<S>>().set_internal(*to);
  world.run_schedule(OnTransition(from, *to));
  world.run_schedule(OnEnter(*to));
}

}  // namespace eng
