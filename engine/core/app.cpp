#include "engine/core/app.hpp"

#include "engine/core/plugin_needs.hpp"

#include <thread>

#include <fmt/format.h>

namespace eng {

App::App() : world_(std::make_unique<World>()) {
  world_->add_message<AppExit>();
  world_->init_resource<Time>();
  world_->init_resource<RealTime>();
  world_->init_resource<FixedTime>();
  world_->init_resource<TimeUpdateStrategy>();
  world_->init_resource<TimePauses>();
  // The schedules of a frame exist from the start so sets can be configured.
  for (const auto& l : {Startup, First, PreUpdate, StateTransition, FixedPreUpdate, FixedUpdate, FixedPostUpdate,
                        Update, PostUpdate, Last, Extract})
    world_->schedules().get(l);
}

App::~App() {
  // The world (and the systems' state) goes before the plugins that made it.
  world_.reset();
  plugins_.clear();
}

void App::add_boxed(TypeId type, std::string_view name, std::unique_ptr<Plugin> plugin) {
  for (const auto& p : plugins_)
    if (p.type == type) base::panic(fmt::format("app: plugin {} was added twice", name));
  plugins_.push_back({type, name, std::move(plugin)});
  Plugin* raw = plugins_.back().plugin.get();
  const LayerScope scope(*this, raw->layer());
  raw->build(*this);
}

App& App::add_plugins(PluginGroup& group) {
  auto entries = std::move(group.entries_);
  group.entries_.clear();
  for (auto& e : entries)
    if (e.enabled) add_boxed(e.type, e.name, std::move(e.plugin));
  return *this;
}

SystemConfig App::add_systems(const ScheduleLabel& label, SystemItem system) {
  Schedule& s = world_->schedules().get(label);
  std::size_t i = s.add_system(std::move(system), layer_);
  return SystemConfig(&s, {i});
}

SystemConfig App::add_systems(const ScheduleLabel& label, std::initializer_list<SystemItem> systems) {
  Schedule& s = world_->schedules().get(label);
  std::vector<std::size_t> nodes;
  for (const auto& item : systems) nodes.push_back(s.add_system(item, layer_));
  return SystemConfig(&s, std::move(nodes));
}

SetConfig App::configure_sets(const ScheduleLabel& label, std::initializer_list<SetLabel> sets) {
  Schedule& s = world_->schedules().get(label);
  for (const auto& l : sets) s.set(l);
  return SetConfig(&s, std::vector<SetLabel>(sets));
}

void App::finish() {
  // By index: a finish step may add plugins, whose finish then runs too.
  while (finished_plugins_ < plugins_.size()) {
    Plugin* p = plugins_[finished_plugins_++].plugin.get();
    const LayerScope scope(*this, p->layer());
    p->finish(*this);
  }
  if (!started_) {
    started_ = true;
    // Every plugin a plugin said it needs is in the app.
    if (world_->has_resource<PluginNeeds>())
      for (const PluginNeeds::Need& need : world_->resource<PluginNeeds>().list) {
        bool added = false;
        for (const auto& p : plugins_) added = added || p.type == need.needed;
        if (!added)
          base::panic(fmt::format("app: plugin {} needs plugin {}, which was not added", need.needer, need.needed_name));
      }
    world_->run_schedule(Startup);
  }
}

void App::update_time() {
  Duration real{0};
  const auto& strategy = world_->resource<const TimeUpdateStrategy>();
  auto now = std::chrono::steady_clock::now();
  if (strategy.manual) {
    real = *strategy.manual;
  } else if (time_started_) {
    real = std::chrono::duration_cast<Duration>(now - last_instant_);
  }
  last_instant_ = now;
  time_started_ = true;
  world_->resource_mut<RealTime>().advance(real);
  Time& time = world_->resource_mut<Time>();
  time.advance_virtual(real);
  world_->resource_mut<FixedTime>().accumulate(time.virtual_delta());
}

// Only a change of the holds pauses or unpauses: a pause set on Time by
// hand (a test's) stays as it is while no holder comes or goes.
void App::apply_time_pauses() {
  const auto* pauses = world_->try_resource<const TimePauses>();
  const bool held = pauses && pauses->held();
  if (held == pause_held_) return;
  pause_held_ = held;
  Time& time = world_->resource_mut<Time>();
  if (held) time.pause();
  else time.unpause();
}

void App::run_fixed_loop() {
  std::uint32_t steps = 0;
  while (world_->resource_mut<FixedTime>().expend()) {
    const FixedTime& fixed = world_->resource<const FixedTime>();
    world_->resource_mut<Time>().view_fixed(fixed.timestep(), fixed.elapsed());
    world_->run_schedule(FixedPreUpdate);
    world_->run_schedule(FixedUpdate);
    world_->run_schedule(FixedPostUpdate);
    ++steps;
  }
  world_->resource_mut<Time>().view_virtual();
  world_->resource_mut<FixedTime>().set_steps_last_update(steps);
  if (steps > 0) fixed_ran_since_swap_ = true;
}

void App::update() {
  finish();
  World& w = *world_;
  w.check_change_ticks();
  w.realign_storages(World::kRealignBudget);
  if (SystemSpans* spans = w.try_resource_mut<SystemSpans>()) spans->frame.clear();
  // Holds taken or let go since the last update count before the clock advances.
  apply_time_pauses();
  // Messages live two frames, but while fixed-step systems exist the swap
  // waits until a fixed step has run since the last one, so a fixed reader
  // never misses what Update sent during frames without a step. A stopped
  // virtual clock runs no steps: then messages age as usual instead of
  // piling up for the whole pause.
  bool has_fixed = false;
  for (const auto& l : {FixedPreUpdate, FixedUpdate, FixedPostUpdate})
    if (Schedule* s = w.schedules().find(l); s && s->system_count() > 0) has_fixed = true;
  const Time& clock = w.resource<const Time>();
  bool clock_stopped = clock.is_paused() || clock.relative_speed() == 0.0;
  if (!has_fixed || fixed_ran_since_swap_ || clock_stopped) {
    w.update_messages();
    fixed_ran_since_swap_ = false;
  }
  update_time();
  w.run_schedule(First);
  w.run_schedule(PreUpdate);
  w.run_schedule(StateTransition);
  run_fixed_loop();
  w.run_schedule(Update);
  w.run_schedule(PostUpdate);
  w.run_schedule(Last);
  w.run_schedule(Extract);
  w.apply_commands();
  // What this frame's systems held or released stops or starts the clock
  // from the next update on, as a pause written on Time would.
  apply_time_pauses();
  ++frames_;
}

std::optional<AppExit> App::exit_requested() {
  auto note = [&](AppExit e) {
    if (!exit_ || (exit_->code == 0 && e.code != 0)) exit_ = e;
  };
  for (const AppExit& e : exit_cursor_.read(*world_)) note(e);
  if (exit_flag_.load()) note(AppExit{exit_flag_code_.load()});
  return exit_;
}

void App::request_exit(int code) {
  exit_flag_code_.store(code);
  exit_flag_.store(true);
}

void ScheduleRunnerPlugin::build(App& app) {
  Duration frame_time = frame;
  app.set_runner([frame_time](App& a) {
    auto next = std::chrono::steady_clock::now();
    for (;;) {
      a.update();
      if (auto e = a.exit_requested()) return e->code;
      next += frame_time;
      auto now = std::chrono::steady_clock::now();
      if (next > now)
        std::this_thread::sleep_until(next);
      else
        next = now;  // late: do not try to catch up
    }
  });
}

int App::run() {
  finish();
  if (runner_) return runner_(*this);
  for (;;) {
    update();
    if (auto e = exit_requested()) return e->code;
  }
}

}  // namespace eng
