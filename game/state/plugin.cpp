#include "game/state/state.hpp"

#include <span>

#include "engine/core/state.hpp"
#include "engine/input/input_plugin.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"

namespace state {

bool campaign_loading_screen_held(const eng::World& world) {
  const auto* screen = world.try_resource<CampaignLoadingScreen>();
  return screen && screen->held;
}

void loading_screen_advance(eng::World& world) {
  auto& frames = world.resource_mut<LoadingScreenFrames>();
  if (campaign_loading_screen_held(world)) {
    frames.drawn = 0;
    return;
  }
  // The menu runtime draws the loading screen for this frame.
  ++frames.drawn;
  if (frames.drawn >= 3) {
    world.resource_mut<eng::NextState<GameState>>().set(GameState::InGame);
    frames.drawn = 0;
  }
}

namespace {
void reset_loading_frames(eng::World& world) { world.resource_mut<LoadingScreenFrames>().drawn = 0; }
}  // namespace

void StatePlugin::build(eng::App& app) {
  app.init_state<GameState>(initial);
  // Each phase before every later one, not only the next: an order between
  // two sets reaches their systems, not through a set that holds none (most
  // schedules have nothing to tally).
  constexpr Phase kPhases[] = {Phase::Input, Phase::Simulate, Phase::React, Phase::Tally, Phase::Present};
  for (const eng::ScheduleLabel& schedule : kPhasedSchedules) {
    app.configure_sets(schedule, {Phase::Input, Phase::Simulate, Phase::React, Phase::Tally, Phase::Present}).chain();
    for (std::size_t a = 0; a + 2 < std::size(kPhases); ++a)
      for (std::size_t b = a + 2; b < std::size(kPhases); ++b) app.configure_sets(schedule, {kPhases[a]}).before(kPhases[b]);
  }
  // Each phase's steps inside it, each before every later one of the phase
  // (as the phases: most schedules leave some steps empty).
  const auto spine = [&](Phase phase, std::span<const Step> steps) {
    for (const eng::ScheduleLabel& schedule : kPhasedSchedules)
      for (std::size_t a = 0; a < steps.size(); ++a) {
        app.configure_sets(schedule, {steps[a]}).in_set(phase);
        for (std::size_t b = a + 1; b < steps.size(); ++b) app.configure_sets(schedule, {steps[a]}).before(steps[b]);
      }
  };
  spine(Phase::Input, kInputSteps);
  spine(Phase::Simulate, kSimulateSteps);
  spine(Phase::React, kReactSteps);
  spine(Phase::Tally, kTallySteps);
  spine(Phase::Present, kPresentSteps);
  for (const eng::ScheduleLabel& schedule : kPhasedSchedules)
    for (const Step step : kStepsOrderedByAccess) app.configure_sets(schedule, {step}).order_by_access();
  // The engine forgets the frame's key, mouse and pad marks after every game
  // system of the frame's last schedule (after each phase: one may be empty).
  for (const Phase phase : kPhases) app.configure_sets(eng::Last, {eng::InputSystems::ClearMarks}).after(phase);
  app.configure_sets(eng::OnEnter(GameState::InGame), {MatchStartSet::Content, MatchStartSet::Spawn}).chain();
  app.init_resource<LoadingScreenFrames>();
  app.init_resource<CampaignLoadingScreen>();
  app.add_systems(eng::OnEnter(GameState::Loading), reset_loading_frames).writes<state::LoadingScreenFrames>();
  app.add_systems(eng::Update, loading_screen_advance)
      .run_if(eng::in_state(GameState::Loading))
      .in_set(state::Step::Script)
      .reads<CampaignLoadingScreen>()
      .reads<eng::State<state::GameState>>()
      .writes<state::LoadingScreenFrames, eng::NextState<state::GameState>>();
}

}  // namespace state
