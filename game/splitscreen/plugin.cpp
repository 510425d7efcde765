/*
 * Decides how many local players a match has, hands connected pads to their slots and cuts shadow
 * work in split screen. The device list starts from the start-up options and is brought up to date
 * in PreUpdate; entering a match turns its length into LocalPlayerCount, and leaving sets that
 * back to 1. The shadow pass runs only while the count is above 1. An empty list means a single
 * player, and the pad code leaves lists shorter than two alone.
 */
#include "game/splitscreen/slots.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "base/env.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/fixture_lights/lamps_set.hpp"
#include "game/splitscreen/order_set.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/state/game_state.hpp"
#include "game/state/match_config.hpp"
#include "game/state/phase.hpp"

namespace splitscreen {

std::uint32_t local_count_of(std::size_t devices, bool spectating) {
  if (spectating || devices == 0) return 1;
  // The cut to 4 comes before the cast, so a long list cannot wrap: 6 devices give 4.
  return static_cast<std::uint32_t>(std::min<std::size_t>(devices, 4));
}

std::optional<eng::Entity> slot_pad(const LocalPlayers& players, std::size_t slot) {
  // The range is tested first, so the index stays in bounds; a keyboard slot and a waiting slot
  // both give nothing.
  if (slot >= players.devices.size() || players.devices[slot].kind != SlotDevice::Kind::Pad) return std::nullopt;
  return players.devices[slot].pad;
}

std::vector<std::string> assign_pads(std::vector<SlotDevice>& slots, const std::vector<pads::device::DeviceEntry>& devices) {
  std::vector<std::string> lines;
  if (slots.size() < 2) return lines;
  auto connected = [&](eng::Entity e) {
    return std::any_of(devices.begin(), devices.end(), [&](const pads::device::DeviceEntry& d) { return d.pad == e; });
  };
  // Reads the slots as they stand, so a pad handed out earlier in the same pass is already taken
  // for the later slots.
  auto taken = [&](eng::Entity e) {
    return std::any_of(slots.begin(), slots.end(),
                       [&](const SlotDevice& s) { return s.kind == SlotDevice::Kind::Pad && s.pad == e; });
  };
  for (std::size_t i = 0; i < slots.size(); ++i) {
    SlotDevice& slot = slots[i];
    // A lost pad turns the slot into a waiting one and falls through, so a spare can replace it in
    // the same pass: pad 4 gone and pad 5 free gives two log lines.
    if (slot.kind == SlotDevice::Kind::Pad && !connected(slot.pad)) {
      lines.push_back(fmt::format("splitscreen: player {}'s controller went away", i + 1));
      slot = SlotDevice::next_pad();
    }
    if (slot.kind != SlotDevice::Kind::NextPad) continue;
    for (const pads::device::DeviceEntry& d : devices) {
      // The keyboard's entry has no pad and must be skipped before the dereference.
      if (!d.pad || taken(*d.pad)) continue;
      lines.push_back(fmt::format("splitscreen: player {} plays with {}", i + 1, d.name));
      slot = SlotDevice::with_pad(*d.pad);
      break;
    }
  }
  return lines;
}

void update_local_count(eng::World& world) {
  const auto* players = world.try_resource<LocalPlayers>();
  const bool spectating = world.has_resource<state::SpectateRequest>();
  const std::uint32_t n = local_count_of(players ? players->devices.size() : 0, spectating);
  world.insert_resource(LocalPlayerCount{n});
}

void reset_local_count(eng::World& world) { world.insert_resource(LocalPlayerCount{1}); }

void assign_slot_pads(eng::World& world) {
  const auto* players = world.try_resource<LocalPlayers>();
  if (!players || players->devices.size() < 2) return;
  // The pass works on a copy, and the resource is written only when a slot changed.
  std::vector<SlotDevice> slots = players->devices;
  const std::vector<std::string> lines = assign_pads(slots, world.resource<pads::device::Devices>().list);
  for (const std::string& l : lines) eng::log::info("{}", l);
  if (slots != players->devices) world.resource_mut<LocalPlayers>().devices = std::move(slots);
}

void shadow_economy(eng::World& world) {
  std::vector<eng::Entity> lights;
  // The lights are collected first, so no component is inserted while the query is being walked. A
  // light already at two cascades is left out, so it is not given the same settings again on each
  // run.
  for (auto [e, light, cascades] : world.query<const eng::DirectionalLight, const eng::CascadeShadowConfig*>())
    if (light.shadows_enabled && (!cascades || cascades->settings.count != 2)) lights.push_back(e);
  eng::render::CascadeSettings two;
  two.count = 2;
  two.min_distance = 0.1f;
  two.max_distance = 120.0f;
  two.first_cascade_far_bound = 12.0f;
  two.overlap_proportion = 0.2f;
  for (eng::Entity e : lights) world.insert(e, eng::CascadeShadowConfig{two});
  // The props are searched once a second: a pass at 5.0 sets next to 6.0, and a run at 5.4 returns
  // here. The lights above are still checked on each run.
  float& next = world.local<float>();
  const float now = world.resource<eng::Time>().elapsed_secs();
  if (now < next) return;
  next = now + 1.0f;
  std::optional<eng::Entity> root;
  for (auto [e, name] : world.query<const eng::Name>())
    if (name.value == "static models") root = e;
  if (!root) return;
  std::size_t marked = 0;
  for (eng::Entity e : eng::descendants_of(world, *root)) {
    // Props marked by an earlier pass are skipped, so a later pass marks just those added since.
    if (world.has<eng::NotShadowCaster>(e)) continue;
    world.insert(e, eng::NotShadowCaster{});
    ++marked;
  }
  if (marked) eng::log::debug("splitscreen: {} props cast no shadows", marked);
}

namespace {

// The start-up device list (`--splitscreen`, TARNWICK_SPLITSCREEN) as local players.
LocalPlayers players_of(const state::SplitscreenDevices* start) {
  LocalPlayers p;
  if (!start || start->devices.size() < 2) return p;
  for (state::SplitscreenDevice d : start->devices)
    p.devices.push_back(d == state::SplitscreenDevice::KeyboardMouse ? SlotDevice::keyboard_mouse()
                                                                       : SlotDevice::next_pad());
  return p;
}

bool split(const eng::World& world) { return local_player_count(world) > 1; }

}  // namespace

void SplitscreenPlugin::build(eng::App& app) {
  // The start-up devices are read here and not again, so they have to be in the world before this
  // plugin is built.
  app.insert_resource(players_of(app.world().try_resource<state::SplitscreenDevices>()));
  app.init_resource<LocalPlayerCount>();
  app.add_systems(eng::OnEnter(GameState::InGame), update_local_count)
      .in_set(MatchStartSet::Content)
      .reads<LocalPlayers>()
      .writes<LocalPlayerCount>();
  app.add_systems(eng::OnExit(GameState::InGame), reset_local_count).writes<LocalPlayerCount>();
  app.add_systems(eng::PreUpdate, assign_slot_pads)
      .writes<LocalPlayers>()
      .in_set(state::Step::Players)
      .reads<pads::device::Devices>();
  // With the sky, after the lights' step has named the fixture lamps it reads.
  app.add_systems(eng::Update, shadow_economy)
      .run_if(eng::in_state(GameState::InGame))
      .run_if(split)
      .in_set(state::Step::Sky)
      .reads<splitscreen::LocalPlayerCount>()
      .reads<eng::Children, eng::DirectionalLight, eng::Name, eng::State<state::GameState>, eng::Time>()
      .writes<eng::CascadeShadowConfig, eng::NotShadowCaster>()
      .in_set(splitscreen::SplitscreenOrder::ShadowEconomy);
}

}  // namespace splitscreen
