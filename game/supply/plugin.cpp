// The supply feature's systems: earning drops by match play, and the
// "SUPPLY DROP EARNED" notice spawned at every match start.
#include <cmath>

#include "base/env.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/ui/node.hpp"
#include "game/bodycam/overlay_set.hpp"
#include "game/loadout/loadout.hpp"
#include "game/match/records/match_state.hpp"
#include "game/player/local_player.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/supply/order_set.hpp"
#include "game/supply/supply.hpp"
#include "game/world/load_data.hpp"

namespace supply {
namespace {

// The match has a record and no outcome yet: the clock stops the moment a
// result is decided, before the result screen.
bool match_running(const eng::World& world) {
  const auto* state = world.try_resource<match::MatchState>();
  return state && state->outcome == match::kRunning;
}

float srgb_to_linear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }

float elapsed(const eng::World& world) {
  const auto* t = world.try_resource<eng::Time>();
  return t ? t->elapsed_secs() : 0.0f;
}

}  // namespace

bool in_game_outside_campaign(const eng::World& world) {
  if (!eng::in_state(GameState::InGame)(world)) return false;
  const auto* level = world.try_resource<world::CampaignLevelRunning>();
  return !(level && level->on);
}

void supply_earn_by_time(eng::World& world) {
  if (!match_running(world)) return;
  if (world.query<movement::LocalPlayer>(eng::Without<player::AwaitingClass>{}).empty()) return;
  const float dt = world.resource<eng::Time>().delta_secs();
  float& save_timer = world.local<float>();
  const SupplyRecord record = supply_record(world);
  const auto [earned, unopened] = record.with([&](SupplyState& s) {
    const EarnStep step = supply_earn_step(s, save_timer, dt, record.interval);
    if (step.earned) eng::log::info("supply drop earned ({} to open)", s.unopened_drops);
    if (step.earned || step.save_due) save_supply_file(s);
    return std::pair(step.earned, s.unopened_drops);
  });
  (void)unopened;
  if (!earned) return;
  const float now = elapsed(world);
  for (auto [e, notice] : world.query<eng::Mut<Notice>>()) notice = Notice{true, now};
}

void supply_notice_spawn(eng::World& world) {
  eng::Node root;
  root.position_type = eng::PositionType::Absolute;
  root.width = eng::Val::percent(100);
  root.top = eng::Val::percent(18);
  root.flex_direction = eng::FlexDirection::Column;
  root.align_items = eng::AlignItems::Center;
  const eng::Entity e = world.spawn(root, Notice{}, eng::Visibility::Hidden);
  for (auto [text, size] : {std::pair{"SUPPLY DROP EARNED", 34.0f}, std::pair{"Open it from the main menu", 17.0f}}) {
    eng::TextFont font;
    font.size = size;
    const eng::Entity line = world.spawn(eng::Text{text}, font, eng::TextShadow{{4, 4}, {0, 0, 0, 0.75f}}, NoticeText{});
    eng::set_parent(world, line, e);
  }
}

void supply_notice_animate(eng::World& world) {
  const float now = elapsed(world);
  struct Shown {
    eng::Entity e;
    std::optional<float> alpha;
  };
  std::vector<Shown> shown;
  for (auto [e, notice] : world.query<eng::Mut<Notice>>()) {
    if (!notice.shown) continue;
    const auto a = notice_alpha(now - notice.since);
    if (!a) notice.shown = false;
    shown.push_back({e, a});
  }
  const glm::vec3 gold(srgb_to_linear(1.0f), srgb_to_linear(0.68f), srgb_to_linear(0.15f));
  for (const Shown& s : shown) {
    world.set_if_changed(s.e, s.alpha ? eng::Visibility::Inherited : eng::Visibility::Hidden);
    if (!s.alpha) continue;
    for (eng::Entity child : eng::descendants_of(world, s.e)) {
      const auto* font = world.get<eng::TextFont>(child);
      if (!font || !world.has<NoticeText>(child)) continue;
      const glm::vec4 c = font->size > 20 ? glm::vec4(gold, *s.alpha) : glm::vec4(1, 1, 1, 0.85f * *s.alpha);
      world.set_if_changed(child, eng::TextColor{c});
    }
  }
}

SupplyRecord supply_record(const eng::World& world) {
  const auto* record = world.try_resource<SupplyRecord>();
  return record ? *record : SupplyRecord{};
}

void SupplyPlugin::build(eng::App& app) {
  // The record is read from the supply file at its first use. The resource is
  // the handle, inserted once and never replaced; the record behind it is
  // guarded by its own lock (the menus change it through their state), so
  // the systems that take the handle declare a read.
  if (!app.world().has_resource<SupplyRecord>()) app.insert_resource(SupplyRecord{true});
  // The earning interval is the app's own, read now (TARNWICK_SUPPLYTIME).
  const auto text = base::env_text("TARNWICK_SUPPLYTIME");
  app.world().resource_mut<SupplyRecord>().interval =
      earning_interval(text ? std::optional<std::string_view>(*text) : std::nullopt);
  // The notice's nodes come before the body camera's overlay, as they did.
  app.add_systems(eng::OnEnter(GameState::InGame), supply_notice_spawn)
      .in_set(MatchStartSet::Spawn)
      .before(bodycam::BodycamSet::Overlay)
      .writes<eng::TextColor, eng::Visibility, supply::Notice>()
      .in_set(supply::SupplyOrder::SupplyNoticeSpawn)
          .inserts<eng::ChildOf, eng::Children, eng::ComputedNode, eng::InheritedVisibility, eng::Node, eng::Text, eng::TextFont, eng::TextLayout, eng::TextShadow, eng::Transform, eng::UiTransform, eng::ZIndex, supply::NoticeText>();
  app.add_systems(eng::Update, {supply_earn_by_time, supply_notice_animate})
      .in_set(state::Step::World)
      .chain()
      .run_if(in_game_outside_campaign)
      .reads<match::MatchState, world::CampaignLevelRunning>()
      .reads<eng::State<state::GameState>, eng::Time, movement::LocalPlayer>()
      .reads<supply::SupplyRecord>()
      .writes<supply::Notice>();
}

}  // namespace supply
