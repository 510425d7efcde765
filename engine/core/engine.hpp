#pragma once
// The headless engine core in one include.
//
// World (world.hpp)
//   Entity e = world.spawn(A{}, B{});  world.insert(e, C{});  world.remove<C>(e);
//   world.despawn(e)            also despawns descendants (ChildOf/Children)
//   world.get<C>(e)             const C* or null (reads, marks nothing)
//   world.get_mut<C>(e)         C* or null; marks C changed
//   world.has<C>(e), count<C>(), is_alive(e), set_if_changed(e, value)
//   resources: init_resource<R>(), insert_resource(r), resource<R>() (const;
//   fatal when missing), resource_mut<R>() (writes: marks changed),
//   try_resource<R>() / try_resource_mut<R>() (null when missing),
//   has_resource<R>(), remove_resource<R>(), set_resource_if_changed(r)
//   world.local<T>()            the running system's own value
//   world.commands()            deferred spawn/insert/remove/despawn/resources/
//                               send/trigger/run, applied after each system
//   world.send(M{}), world.read<M>() (unread messages of this system)
//   world.trigger(E{}), add_observer([](World&, const E&){}) incl. OnAdd<C>,
//   OnInsert<C>, OnRemove<C> (field .entity)
//   required components: `using required_components = eng::Requires<B>;` in A,
//   or world.register_required<A, B>()
// Queries (query.hpp)
//   for (auto [e, a, b, c] : world.query<eng::Mut<A>, B, C*>(eng::Without<D>{})) ...
//   terms: C (read), Mut<C> (write: marks changed), C* / Mut<C>* (optional)
//   filters: With<...>, Without<...>, Added<C>, Changed<C>, Or<...>
//   .for_each(fn), .count(), .empty(), .first(), .single(), .get(e), .contains(e)
//   Adding/removing a component a running loop walks is fatal: use commands().
//   Two loops writing one component at once (one inside the other) are fatal.
// App (app.hpp, schedule.hpp, state.hpp)
//   struct XPlugin : eng::Plugin { void build(eng::App&) override; void finish(eng::App&) override; };
//   app.add_plugin<XPlugin>() / add_plugin(XPlugin{...}) (twice is fatal),
//   add_plugins(PluginGroup().add<A>().disable<A>())
//   app.add_systems(eng::Update, {a, b}).chain().in_set(Set::X).before(c).after(Set::Y)
//      .run_if(eng::in_state(S::InGame))
//   app.configure_sets(eng::Update, {Set::X, Set::Y}).chain().in_set(..).run_if(..)
//   conditions: in_state(s), state_changed<S>(), resource_exists<R>(),
//   resource_changed<R>(), resource_added<R>(), on_message<M>(), not_/and_/or_,
//   any bool(const World&)
//   systems are named by their function and the place they were added from in
//   schedule errors, in panics raised while they run, and in SystemSpans (a
//   resource: when present, each frame's per-system times)
//   schedules: Startup, First, PreUpdate, StateTransition, FixedPreUpdate,
//   FixedUpdate, FixedPostUpdate, Update, PostUpdate, Last, Extract,
//   OnEnter(s), OnExit(s), OnTransition(a, b), CustomSchedule(e)
//   app.init_state<S>(initial); State<S>.get(); NextState<S>.set(s);
//   DespawnOnExit(s) entities are despawned on leaving s
//   app.update() one frame; app.run() until AppExit{code} is sent or
//   app.request_exit(code); app.set_runner(fn) replaces the loop;
//   ScheduleRunnerPlugin(frame) paces a headless loop
// Space (transform.hpp, hierarchy.hpp): Transform, GlobalTransform, Visibility,
//   InheritedVisibility (TransformPlugin propagates them in PostUpdate, sets
//   TransformSystems::Propagate / VisibilitySystems::Propagate), ChildOf{parent},
//   Children, Name, set_parent, descendants_of, ancestors_of
// Time (time.hpp): Time (virtual; the fixed step inside the fixed loop),
//   RealTime, FixedTime, TimeUpdateStrategy::manual_step(d) for tests
// Tasks (task.hpp, channel.hpp): TaskPools (compute/async_compute/io),
//   TaskPool::spawn(fn) -> Task<T> (try_take/wait give base::Result<T>),
//   parallel_for, Slot<T>, Channel<T>
// Assets (asset.hpp): init_asset<T>(app), Assets<T>, Handle<T> (strong/weak),
//   AssetEvent<T> messages, AssetServer::load<T>(path), register_loader<T>,
//   register_embedded("embedded://...", bytes), AssetPlugin(root)
// Log (log.hpp): log::info("load: {}", x), log::info_to(target, ...),
//   Filter::parse("info,render=warn"), add_file_layer(path), Capture, LogPlugin
#include "engine/core/app.hpp"
#include "engine/core/asset.hpp"
#include "engine/core/channel.hpp"
#include "engine/core/entity.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/message.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/state.hpp"
#include "engine/core/task.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
