#pragma once
// The app: a world, its schedules and the plugins that filled them.
//
//   eng::App app;
//   app.add_plugin<eng::TransformPlugin>();
//   app.add_systems(eng::Update, {read_input, move_player}).chain();
//   app.update();           // one frame (tests)
//   return app.run();       // frames until an AppExit message
//
// Each frame: message buffers swap (with fixed-step systems present, only
// once a fixed step has run since the last swap), clocks advance, then First, PreUpdate,
// StateTransition, the fixed loop (FixedPreUpdate, FixedUpdate,
// FixedPostUpdate, once per fixed step due), Update, PostUpdate, Last and
// Extract. Startup runs once, before the first frame, after every plugin's
// finish step.
#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/schedule.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/world.hpp"

namespace eng {

class App;

struct Plugin {
  virtual ~Plugin() = default;
  // Registers the plugin's resources, messages and systems. Runs at add time.
  virtual void build(App& app) = 0;
  // Runs once after every plugin is built, before Startup (in add order).
  virtual void finish(App&) {}
  // The layer (library) the plugin belongs to, which every system its build
  // and finish steps add records (a name with static storage). Empty: the
  // app's own.
  virtual std::string_view layer() const { return {}; }
};

// The layer of the engine's own plugins and of the systems its helpers add
// on a plugin's behalf (init_state, init_asset).
inline constexpr std::string_view kEngineLayer = "engine";

// A plugin of a library below the app: its systems record `Layer`.
//   struct CloudsPlugin : eng::LayerPlugin<nimbra::kLayer> { ... };
template <const std::string_view& Layer>
struct LayerPlugin : Plugin {
  std::string_view layer() const final { return Layer; }
};
using EnginePlugin = LayerPlugin<kEngineLayer>;

// A message that ends App::run with the given exit status.
struct AppExit {
  int code = 0;
  static AppExit success() { return {0}; }
  static AppExit error(int code = 1) { return {code}; }
};

// An ordered set of plugins that can be configured before it is added:
//   app.add_plugins(eng::PluginGroup().add<A>().add(B{cfg}).disable<A>());
class PluginGroup {
 public:
  template <class P>
  PluginGroup& add(P plugin = P{}) {
    for (auto& e : entries_)
      if (e.type == type_id<P>()) {
        e.plugin = std::make_unique<P>(std::move(plugin));
        e.enabled = true;
        return *this;
      }
    entries_.push_back({type_id<P>(), type_name<P>(), std::make_unique<P>(std::move(plugin)), true});
    return *this;
  }
  // Replaces the configuration of a plugin already in the group.
  template <class P>
  PluginGroup& set(P plugin) {
    return add<P>(std::move(plugin));
  }
  template <class P>
  PluginGroup& disable() {
    for (auto& e : entries_)
      if (e.type == type_id<P>()) e.enabled = false;
    return *this;
  }
  template <class P>
  bool contains() const {
    for (auto& e : entries_)
      if (e.type == type_id<P>() && e.enabled) return true;
    return false;
  }

 private:
  friend class App;
  struct Entry {
    TypeId type;
    std::string_view name;
    std::unique_ptr<Plugin> plugin;
    bool enabled;
  };
  std::vector<Entry> entries_;
};

class App {
 public:
  App();
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  World& world() { return *world_; }
  const World& world() const { return *world_; }

  // Adds and builds a plugin. A plugin type may be added once; a second add
  // stops start-up with a panic naming it.
  template <class P>
  App& add_plugin(P plugin = P{}) {
    add_boxed(type_id<P>(), type_name<P>(), std::make_unique<P>(std::move(plugin)));
    return *this;
  }
  // Adds the group's enabled plugins in order (the group is emptied).
  App& add_plugins(PluginGroup& group);
  App& add_plugins(PluginGroup&& group) { return add_plugins(group); }
  template <class P>
  bool has_plugin() const {
    for (auto& p : plugins_)
      if (p.type == type_id<P>()) return true;
    return false;
  }
  template <class P>
  P* get_plugin() {
    for (auto& p : plugins_)
      if (p.type == type_id<P>()) return static_cast<P*>(p.plugin.get());
    return nullptr;
  }

  // The systems record the layer being added (adding_layer()).
  SystemConfig add_systems(const ScheduleLabel& label, SystemItem system);
  SystemConfig add_systems(const ScheduleLabel& label, std::initializer_list<SystemItem> systems);
  // The layer the systems added now record: the plugin's being built or
  // finished, or the one a LayerScope names; empty for the app's own.
  std::string_view adding_layer() const { return layer_; }
  // While alive, the systems added record `layer`: what a library's helper
  // adds on a plugin's behalf is the library's, not the plugin's.
  class LayerScope {
   public:
    LayerScope(App& app, std::string_view layer) : app_(app), outer_(std::exchange(app.layer_, layer)) {}
    ~LayerScope() { app_.layer_ = outer_; }
    LayerScope(const LayerScope&) = delete;
    LayerScope& operator=(const LayerScope&) = delete;

   private:
    App& app_;
    std::string_view outer_;
  };
  SetConfig configure_sets(const ScheduleLabel& label, std::initializer_list<SetLabel> sets);
  Schedule& schedule(const ScheduleLabel& label) { return world_->schedules().get(label); }

  template <class R>
  App& init_resource() {
    world_->init_resource<R>();
    return *this;
  }
  template <class R>
  App& insert_resource(R value) {
    world_->insert_resource<R>(std::move(value));
    return *this;
  }
  template <class M>
  App& add_message() {
    world_->add_message<M>();
    return *this;
  }
  template <class F>
  App& add_observer(F fn) {
    world_->add_observer(std::move(fn));
    return *this;
  }
  template <class A, class B>
  App& register_required() {
    world_->register_required<A, B>();
    return *this;
  }
  // Installs state S with its initial value (once per type).
  template <class S>
  App& init_state(S initial) {
    if (world_->has_resource<State<S>>()) return *this;
    world_->insert_resource(State<S>(initial));
    world_->insert_resource(NextState<S>{});
    const LayerScope engine(*this, kEngineLayer);
    add_systems(StateTransition, &apply_state_transition<S>)
        .in_set(StateTransitionSet::Apply)
        .template reads<DespawnOnExit<S>>()
        .template writes<State<S>, NextState<S>>();
    return *this;
  }
  // Which state systems run in StateTransition belong to (in init order).
  enum class StateTransitionSet { Apply };

  // Runs every plugin's finish step and Startup; update() and run() call it.
  void finish();
  // One frame.
  void update();
  // Frames until an AppExit message; returns its code. A runner installed by
  // set_runner (the window's event loop) replaces the default loop.
  int run();
  void set_runner(std::function<int(App&)> runner) { runner_ = std::move(runner); }
  // The exit asked for so far (AppExit messages seen by the app, or
  // request_exit), if any. A non-zero code wins over success.
  std::optional<AppExit> exit_requested();
  // Ends run() after the current frame; safe from any thread.
  void request_exit(int code = 0);
  std::uint64_t frame_count() const { return frames_; }

 private:
  struct PluginEntry {
    TypeId type;
    std::string_view name;
    std::unique_ptr<Plugin> plugin;
  };
  void add_boxed(TypeId type, std::string_view name, std::unique_ptr<Plugin> plugin);
  void update_time();
  void apply_time_pauses();
  void run_fixed_loop();

  std::unique_ptr<World> world_;
  std::vector<PluginEntry> plugins_;
  std::size_t finished_plugins_ = 0;
  bool started_ = false;
  bool time_started_ = false;
  bool fixed_ran_since_swap_ = true;
  // Whether the clock was last paused for TimePauses' holders.
  bool pause_held_ = false;
  std::chrono::steady_clock::time_point last_instant_{};
  std::uint64_t frames_ = 0;
  std::function<int(App&)> runner_;
  std::string_view layer_;
  MessageCursor<AppExit> exit_cursor_;
  std::optional<AppExit> exit_;
  std::atomic<bool> exit_flag_{false};
  std::atomic<int> exit_flag_code_{0};
};

// Replaces the default loop with one that runs at most one frame per
// `frame` (sleeping the rest), for headless programs that should not spin.
struct ScheduleRunnerPlugin : EnginePlugin {
  ScheduleRunnerPlugin() = default;
  explicit ScheduleRunnerPlugin(Duration f) : frame(f) {}
  Duration frame = std::chrono::microseconds(16667);
  void build(App& app) override;
};

}  // namespace eng
