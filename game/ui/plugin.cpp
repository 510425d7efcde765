#include "game/settings/plugin.hpp"
#include "base/env.hpp"
#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/audio/audio.hpp"
#include "game/campaign/campaign_flags.hpp"
#include "game/combat/match_rules.hpp"
#include "game/killstreaks/carepackage.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/netplay/guest_class.hpp"
#include "game/pads/device/devices.hpp"
#include "game/perf/perf.hpp"
#include "game/photo/photo.hpp"
#include "game/player/camera.hpp"
#include "game/settings/settings.hpp"
#include "game/settings_engine/apply_set.hpp"
#include "game/state/load_delay.hpp"
#include "game/state/match_random.hpp"
#include "game/state/phase.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/bug_report_view.hpp"
#include "game/ui/chat/chat.hpp"
#include "game/ui/hub_menus.hpp"
#include "game/ui/loading_card.hpp"
#include "game/ui/shown_names.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/streaks.hpp"
#include "game/ui/ui.hpp"

#include "game/bots/spectate.hpp"
#include "game/settings/settings.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "engine/audio/audio.hpp"
#include "engine/core/asset.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/state.hpp"
#include "engine/core/task.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/input/button_input.hpp"
#include "engine/input/input.hpp"
#include "engine/input/key_code.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/ui/images.hpp"
#include "engine/ui/node.hpp"
#include "engine/ui/plugin.hpp"
#include "engine/window/window.hpp"
#include "game/bindings/keys.hpp"
#include "game/bots/bot.hpp"
#include "game/camera_shake/order_set.hpp"
#include "game/campaign/campaign.hpp"
#include "game/campaign/flow.hpp"
#include "game/campaign/hud.hpp"
#include "game/campaign/loading.hpp"
#include "game/campaign/menu_return.hpp"
#include "game/campaign/order_set.hpp"
#include "game/combat/live_grenade.hpp"
#include "game/combat/pawn.hpp"
#include "game/content/content.hpp"
#include "game/content/factions.hpp"
#include "game/content/zone_routines.hpp"
#include "game/first_person/order_set.hpp"
#include "game/flycam/flycam.hpp"
#include "game/flycam/flycam_set.hpp"
#include "game/flycam/order_set.hpp"
#include "game/gamepad/gamepad.hpp"
#include "game/gamepad/glyphs.hpp"
#include "game/grenades/grenades.hpp"
#include "game/gunmodel/builder.hpp"
#include "game/gunmodel/content_for.hpp"
#include "game/hq/base/base.hpp"
#include "game/hq/base/travel.hpp"
#include "game/hq/hub.hpp"
#include "game/hq/hub_flags.hpp"
#include "game/killcam/killcam.hpp"
#include "game/killcam/order_set.hpp"
#include "game/killcam/record.hpp"
#include "game/killcam/replay.hpp"
#include "game/killstreaks/laptop_pose.hpp"
#include "game/killstreaks/order_set.hpp"
#include "game/killstreaks/props.hpp"
#include "game/killstreaks/records/streaks.hpp"
#include "game/loadout/loadout.hpp"
#include "game/match/fill_in.hpp"
#include "game/match/records/match_state.hpp"
#include "game/match/records/objectives.hpp"
#include "game/match/records/role.hpp"
#include "game/models/anim_player.hpp"
#include "game/models/order_set.hpp"
#include "game/movement/dead.hpp"
#include "game/movement/local_player.hpp"
#include "game/movement/mover.hpp"
#include "game/netplay/netplay.hpp"
#include "game/netplay/puppet.hpp"
#include "game/netplay/world_state.hpp"
#include "game/pickups/pickups.hpp"
#include "game/player/order_set.hpp"
#include "game/player/player.hpp"
#include "game/ragdoll/order_set.hpp"
#include "game/scope3d/scope3d.hpp"
#include "game/server_query/order_set.hpp"
#include "game/settings_engine/hooks.hpp"
#include "game/settle/settle.hpp"
#include "game/showcase_shadows/showcase_shadows.hpp"
#include "game/sound_events/order_set.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/splitscreen/slot_camera.hpp"
#include "game/splitscreen/slots.hpp"
#include "game/state/current_map.hpp"
#include "game/state/game_state.hpp"
#include "game/state/match_config.hpp"
#include "game/state/modal.hpp"
#include "game/state/state.hpp"
#include "game/state/ui_focus.hpp"
#include "game/textures/engine_image.hpp"
#include "game/thirdperson/order_set.hpp"
#include "game/ui/assets/content.hpp"
#include "game/ui/camos/custom_camo.hpp"
#include "game/ui/draw/draw_list.hpp"
#include "game/ui/draw/split.hpp"
#include "game/ui/figure_pose.hpp"
#include "game/ui/frontend/font.hpp"
#include "game/ui/frontend/loading.hpp"
#include "game/ui/frontend/menu_dump.hpp"
#include "game/ui/frontend/screen_memory.hpp"
#include "game/ui/frontend/settings_pages.hpp"
#include "game/ui/frontend/summary.hpp"
#include "game/ui/hud/hint.hpp"
#include "game/ui/hud/hud_state.hpp"
#include "game/ui/hud/ingame_setup.hpp"
#include "game/ui/hud/name_tags.hpp"
#include "game/ui/hud/supply_reveal_hud.hpp"
#include "game/ui/hud/update.hpp"
#include "game/ui/ingame.hpp"
#include "game/ui/input.hpp"
#include "game/ui/laptop_screen/laptop_screen.hpp"
#include "game/ui/mastery/mastery.hpp"
#include "game/ui/match_settings.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/order_set.hpp"
#include "game/ui/pad/pad.hpp"
#include "game/ui/pause_menus.hpp"
#include "game/ui/preview_render.hpp"
#include "game/ui/previews.hpp"
#include "game/ui/progression/progression.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/scope/scope.hpp"
#include "game/ui/sound.hpp"
#include "game/ui/split_menus.hpp"
#include "game/ui/splitscreen_link.hpp"
#include "game/ui/stats.hpp"
#include "game/viewmodel/order_set.hpp"
#include "game/vision/night_vision.hpp"
#include "game/wardrobe/camera.hpp"
#include "game/wardrobe/dress_set.hpp"
#include "game/wardrobe/order_set.hpp"
#include "game/weapons/state.hpp"
#include "game/world/load_data.hpp"
#include "game/world/order_set.hpp"
#include "game/world/world.hpp"

namespace ui {

namespace {

const eng::Window* primary_window_view(const eng::World& world) {
  for (auto [e, w] : world.query<const eng::Window>(eng::With<eng::PrimaryWindow>{})) return &w;
  return nullptr;
}

// The cursor is where the frame has put it so far (the pad's menu steps move
// it), so hover and the drawn pointer follow a move in the frame it is asked.
draw::WindowView window_view(const eng::World& world) {
  draw::WindowView v;
  if (const eng::Window* w = primary_window_view(world)) {
    v.physical_width = static_cast<float>(w->size.x);
    v.physical_height = static_cast<float>(w->size.y);
    v.scale_factor = w->scale_factor;
    if (auto c = eng::requested_cursor_position(world)) v.cursor = std::pair{c->x, c->y};
  }
  return v;
}

void request_state(eng::World& world, GameState s) { world.resource_mut<eng::NextState<GameState>>().set(s); }

// The gun models build with the menus' custom camos: the app's resource
// takes the table the menu state holds.
void share_custom_camos(eng::World& world, const MenuCore& core) {
  world.init_resource<gunmodel::CustomCamos>() = core.custom_camos;
}

// The menus' supply screens show and change the app's supply record: the
// menu state takes the supply feature's handle on it.
void share_supply_record(eng::World& world, MenuCore& core) {
  if (const auto* record = world.try_resource<::supply::SupplyRecord>()) core.supply = *record;
}

// The lobby menus name their bots from the app's lobby, which the match's
// bots take their personas from.
void take_app_lobby(const eng::World& world, MenuCore& core) {
  core.bot_lobby = world.resource<::bots::persona::BotLobby>();
}

// The menus follow the switches the app was built with.
void take_app_switches(const eng::World& world, MenuCore& core, LobbyState& lobby) {
  if (const auto* switches = world.try_resource<UiSwitches>()) core.switches = *switches;
  lobby.third_person_offered = core.switches.test_features;
}

// The menus' records made from their content as this app starts them: the
// player's stats file and the settings pages, and the app's custom camos,
// supply record, bot lobby and switches.
UiRecords app_menu_records(eng::World& world, UiContent content) {
  auto shared = std::make_shared<UiContent>(std::move(content));
  StatsStore stats = stats_file_load(shared.get(), stats_use_profile());
  UiRecords state = ui_records_new(std::move(shared), default_setting_pages(), std::move(stats));
  share_custom_camos(world, state.core);
  share_supply_record(world, state.core);
  take_app_lobby(world, state.core);
  take_app_switches(world, state.core, state.lobby.lobby);
  camos::custom_camo_table_load(state.core, state.stats);
  return state;
}

void ui_start(eng::World& world) {
  world.spawn(eng::Camera2d{}, FrontendCamera{});
  draw::drawn_text_scope("menus");
  if (primary_window_view(world)) eng::request_cursor(world, {false, eng::CursorGrabMode::None});
  // A map that failed to load sends the player back here with its message.
  std::optional<std::string> notice;
  bool map_failed = false;
  if (const auto* failed = world.try_resource<::world::MapLoadFailure>()) {
    notice = failed->message;
    map_failed = true;
    world.remove_resource<::world::MapLoadFailure>();
  }
  const bool campaign_menu = world.try_resource<campaign::ReturnToCampaignMenu>() != nullptr;
  if (campaign_menu) world.remove_resource<campaign::ReturnToCampaignMenu>();
  if (auto state = try_menu_records_mut(world)) {
    share_custom_camos(world, state->core);
    share_supply_record(world, state->core);
    take_app_lobby(world, state->core);
    take_app_switches(world, state->core, state->lobby.lobby);
    state->core.open.clear();
    state->core.focus_menu.reset();
    menu_open(*state, "main");
    // Back from a mission: the campaign's menu (an install without "sp:main"
    // has its "sp:main_text"), never the private match's lobby.
    if (campaign_menu && state->content.content) {
      const bool main = ui_menu_find(*state->content.content, "sp:main") != nullptr;
      if (main || ui_menu_find(*state->content.content, "sp:main_text")) {
        if (world.has_resource<state::ReopenPrivateMatch>()) world.remove_resource<state::ReopenPrivateMatch>();
        if (main) menu_run_script(*state, "uiScript startCampaign", "main");
        else campaign_menu_open(*state, "sp:main_text");
      }
    }
    if (world.has_resource<state::ReopenPrivateMatch>()) {
      world.remove_resource<state::ReopenPrivateMatch>();
      menu_open(*state, "private_match");
    }
    if (notice) show_front_end_message(*state, *notice);
    return;
  }
  const auto* switches = world.try_resource<UiSwitches>();
  auto content = assets::ui_content_load(switches && switches->test_features);
  if (!content) {
    if (map_failed) {
      // The match that would start in their place is the one whose map just
      // failed: starting it again would go round for ever (no install at
      // all does this). The program stops with a failure status.
      spdlog::error("ui: can't load the menus ({}) and the map failed to load ({}); stopping",
                    content.error().to_string(), *notice);
      world.send(eng::AppExit::error(1));
      return;
    }
    spdlog::error("ui: can't load the menus ({}); starting a match instead", content.error().to_string());
    if (notice) spdlog::error("{}", *notice);
    request_state(world, GameState::Loading);
    return;
  }
  UiRecords state = app_menu_records(world, std::move(*content));
  menu_open(state, "main");
  if (notice) show_front_end_message(state, *notice);
  world.insert_resource(UiImageCaches{});
  ui_records_insert(world, std::move(state));
}

// A match started without the front end has no menu state: the menus'
// content is read on the io pool, from the moment the match's map is ready
// (or, without that, its first frame), and the state
// made from it once the read is done, without waiting for it; a failed read
// is not tried again. While an install that holds the menus has them on the
// way, MatchMenusLoading says so, and a local player spawning meanwhile
// waits for the class menu they bring instead of playing without one. On
// the pool, whoever waits for the pools between frames (a seeded run) has
// the menus in the same frame every time.
struct MatchMenusRead {
  eng::Task<UiContent> read;
  bool over = false;
};

// Starts the read on the io pool; false without pools.
bool start_match_menus_read(eng::World& world, MatchMenusRead& job) {
  auto* pools = world.try_resource_mut<eng::TaskPools>();
  if (!pools) return false;
  const auto* switches = world.try_resource<UiSwitches>();
  const bool single_player = switches && switches->test_features;
  job.read = pools->io().spawn([pause = state::load_delay(world), single_player] {
    state::take_load_delay(pause);
    return assets::ui_content_load(single_player);
  });
  if (assets::ui_content_expected()) world.insert_resource(ingame::MatchMenusLoading{});
  return true;
}

void match_ui_content_read_ahead(eng::World& world) {
  auto& job = world.resource_mut<MatchMenusRead>();
  if (job.over || job.read.valid() || ui_records_present(world)) return;
  start_match_menus_read(world, job);
}

void match_ui_content_load(eng::World& world) {
  MatchMenusRead& job = world.resource_mut<MatchMenusRead>();
  if (job.over || ui_records_present(world)) return;
  std::optional<base::Result<UiContent>> read;
  if (!job.read.valid()) {
    if (start_match_menus_read(world, job)) return;
    const auto* switches = world.try_resource<UiSwitches>();
    read.emplace(assets::ui_content_load(switches && switches->test_features));  // an app without pools reads in place
  } else {
    read = job.read.try_take();
    if (!read) return;
  }
  job.over = true;
  if (auto* coming = world.try_resource_mut<ingame::MatchMenusLoading>()) coming->over = true;
  base::Result<UiContent> content = std::move(*read);
  if (!content) {
    spdlog::warn("hud: can't load the HUD's fonts and materials: {}", content.error().to_string());
    return;
  }
  UiRecords state = app_menu_records(world, std::move(*content));
  state.core.in_match = true;
  if (!world.try_resource<UiImageCaches>()) world.insert_resource(UiImageCaches{});
  ui_records_insert(world, std::move(state));
}

MenuInputFrame input_frame(eng::World& world) {
  MenuInputFrame f;
  f.window = window_view(world);
  if (const auto* keys = world.try_resource<eng::ButtonInput<eng::KeyCode>>()) {
    for (auto k : keys->get_pressed()) f.keys_held.push_back(k);
    for (auto k : keys->get_just_pressed()) f.keys_pressed.push_back(k);
  }
  if (const auto* buttons = world.try_resource<eng::ButtonInput<eng::MouseButton>>()) {
    for (auto b : buttons->get_pressed()) f.buttons_held.push_back(b);
    for (auto b : buttons->get_just_pressed()) f.buttons_pressed.push_back(b);
  }
  if (const auto* scroll = world.try_resource<eng::AccumulatedMouseScroll>()) f.wheel = scroll->delta.y;
  // Without a window there is no keyboard and its messages do not exist.
  if (world.has_resource<eng::Messages<eng::KeyboardInput>>())
    for (const auto& k : world.read<eng::KeyboardInput>())
      if (k.state == eng::ButtonState::Pressed) f.key_events.push_back(k.key);
  if (world.has_resource<eng::Messages<eng::TextInput>>())
    for (const auto& t : world.read<eng::TextInput>()) f.typed.push_back(t.text);
  // The keys the gamepad layer pressed for the active pad.
  if (const auto* injected = world.try_resource<pads::device::PadInjected>()) f.pad_injected = injected->keys;
  return f;
}

// The input devices the lobby offers its local players: the keyboard and mouse, then each pad.
std::vector<ConnectedDevice> connected_devices(const eng::World& world) {
  std::vector<ConnectedDevice> out{{false, 0, "Keyboard and mouse"}};
  for (const auto& [e, pad] : pads::device::usable_pads(world))
    out.push_back({true, static_cast<std::uint32_t>(pad->instance_id), pad->name});
  return out;
}

// A networked guest's team is the host's to give (its lobby, the host's
// balancing): when the host moves the guest's soldier, the menus' team (the
// pause panel's, the class menu's) follows it.
void follow_own_team(eng::World& world) {
  std::optional<match::Team> team;
  for (auto [e, pawn] : world.query<const combat::Pawn>(eng::With<movement::LocalPlayer>{})) team = pawn.team;
  std::optional<match::Team>& seen = world.local<std::optional<match::Team>>();
  if (!team || team == seen) return;
  seen = team;
  ingame::menus_take_team(world.resource_mut<MenuCore>(), *team);
}

void ui_input_update(eng::World& world) {
  if (!ui_records_present(world)) return;
  // The menus' commands this frame may write any of the menus' records.
  MenuRecords menus = menu_records_mut(world);
  {
    auto devices = connected_devices(world);
    const auto& known = menus.local.connected_devices;
    const bool same = known.size() == devices.size() &&
                      std::equal(known.begin(), known.end(), devices.begin(), [](const auto& a, const auto& b) {
                        return a.gamepad == b.gamepad && a.id == b.id && a.name == b.name;
                      });
    if (!same) menus.local.connected_devices = std::move(devices);
  }
  if (const bool hub = hq::hub_active(world); menus.core.in_hub != hub) menus.core.in_hub = hub;
  if (const bool campaign = campaign::campaign_active(world); menus.core.in_campaign != campaign)
    menus.core.in_campaign = campaign;
  if (auto title = campaign::campaign_title(world); menus.core.campaign_title != title)
    menus.core.campaign_title = std::move(title);
  if (const bool guest = match::is_guest(world); menus.core.as_guest != guest) menus.core.as_guest = guest;
  if (menus.core.as_guest) follow_own_team(world);
  MenuInputFrame frame = input_frame(world);
  MenuInputResult result = ui_input_step(menus, frame);
  if (result.start_campaign) {
    // A mission of the table (the first for a name it does not hold), with a match of no bots.
    const auto& missions = campaign::campaign_missions();
    const campaign::Mission* m = result.start_map ? campaign::mission_lookup(missions, *result.start_map) : nullptr;
    if (!m && !missions.empty()) m = &missions.front();
    if (m) {
      world.insert_resource(campaign::campaign_match_config());
      world.insert_resource(campaign::campaign_script_runner_new(*m));
    }
  }
  if (result.match_config) {
    world.insert_resource(std::move(*result.match_config));
    // The lobby's split-screen players, their devices and teams, play the match.
    std::vector<std::pair<std::uint32_t, eng::Entity>> pads;
    for (const auto& [e, pad] : pads::device::usable_pads(world)) pads.emplace_back(std::uint32_t(pad->instance_id), e);
    world.insert_resource(players_from_lobby(menus.lobby.lobby, pads));
  }
  if (result.start_hub) {
    // The hub's match: no bots or limits; Headquarters makes the next InGame a hub match.
    world.insert_resource(hq::hub_match_config());
    world.insert_resource(hq::Headquarters{});
  }
  if (result.start_map) {
    // Leaving the hub for another match: no menu stays open over the new
    // one; the menus are dropped without their close scripts, which could
    // open another or act on the hub being left.
    if (hq::hub_active(world)) {
      menus.core.open.clear();
      menus.core.focus_menu.reset();
      menus.core.edit_menu.reset();
    }
    world.insert_resource(state::SelectedMap{state::set_current_map(*result.start_map)});
    request_state(world, GameState::Loading);
  }
  if (result.quit) world.send(eng::AppExit::success());
}

// The same input system in the front end and in a match (two registrations).
void ui_input_frontend(eng::World& world) { ui_input_update(world); }
void ui_input_in_match(eng::World& world) { ui_input_update(world); }

// Present while a match settles, however it was started (from the menus or
// with --map, whose menus arrive a few frames into the match): the loading card stays up.
struct SettleCard {};

// The menus' image caches, with the settings record's texture filter put on
// them for the game textures loaded into them from here on.
UiImageCaches& image_caches_with_filter(eng::World& world) {
  auto& caches = world.resource_mut<UiImageCaches>();
  assets::ui_image_texture_filter(caches.cache, settings::settings_of(world).texture_filter);
  return caches;
}

void loading_screen(eng::World& world) {
  world.resource_mut<draw::DrawList>().clear();
  if (state::campaign_loading_screen_held(world)) return;
  if (!ui_records_present(world)) return;
  const draw::WindowView view = window_view(world);
  const draw::ScreenPlacement placement = draw::window_placement(view);
  auto* fonts = world.try_resource_mut<frontend::FontAtlases>();
  const MenuCore& core = world.resource<MenuCore>();
  const assets::ContentHandle& content = world.resource<assets::ContentRecord>().content;
  const frontend::LentFonts lent(core, fonts);
  auto commands = menu_style_setting(core)
                      ? frontend::draw_next_loading_screen(
                            core, world.resource<StatsStore>(), content, loading_card_info(world, false),
                            placement.width, placement.height, world.resource_mut<frontend::LoadingCardState>())
                      : draw::loading_screen_draw(state::current_map_name(), view);
  assets::ImageAdder add = image_adder(world);
  auto& caches = image_caches_with_filter(world);
  draw::ImageSource images{*content, caches.cache, add, nullptr, fonts, core.custom_camos.snapshot()};
  draw::draw_list_resolve(images, commands, world.resource_mut<draw::DrawList>());
}

void ui_enter_match(eng::World& world) {
  std::vector<eng::Entity> cameras;
  for (auto [e] : world.query<>(eng::With<FrontendCamera>{})) cameras.push_back(e);
  for (eng::Entity e : cameras) world.despawn(e);
  if (auto* previews = world.try_resource_mut<WeaponPreviews>()) preview_reset(*previews);
  world.insert_resource(SettleCard{});
  // The card comes with the menus' first draw of the match (they may not
  // exist yet): the frames before it are the hold's too.
  if (auto* cover = world.try_resource_mut<settle::CardCover>()) cover->awaited = true;
  draw::drawn_text_scope("match");
  if (ui_records_present(world)) {
    world.resource_mut<MenuCore>().in_match = true;
    (void)stats_save_if_dirty(world.resource_mut<StatsStore>());  // a failure is logged by the save
  }
  auto& pool = world.resource_mut<draw::SpritePool>();
  std::vector<eng::Entity> sprites = std::move(pool.sprites);
  pool.sprites.clear();
  for (eng::Entity e : sprites) world.despawn(e);
  world.resource_mut<draw::DrawList>().clear();
  // Shown, keeping the grab the frame has asked for.
  if (std::optional<eng::CursorOptions> now = eng::requested_cursor(world)) {
    now->visible = true;
    eng::request_cursor(world, *now);
  }
}

void ui_leave_match(eng::World& world) {
  world.remove_resource<SettleCard>();
  if (!ui_records_present(world)) return;
  MenuCore& core = world.resource_mut<MenuCore>();
  core.in_match = false;
  // The match's figures and sides go with it: the front end's menus read no match.
  core.teams_set_up = false;
  core.scoreboard_visible = false;
  if (auto* figures = world.try_resource_mut<MatchFigures>()) *figures = MatchFigures{};
  // Failures are logged by the saves.
  (void)stats_save_if_dirty(world.resource_mut<StatsStore>());
  ingame::drop_local_player_uis(world.resource_mut<LocalMenus>());
  if (auto* previews = world.try_resource_mut<WeaponPreviews>()) preview_reset(*previews);
}

void draw_list_reset(eng::World& world) {
  world.resource_mut<draw::DrawList>().clear();
  auto& pool = world.resource_mut<draw::NodePool>();
  pool.nodes = {};
  pool.roots = {};
}

// The menus over a match: the open stack and the cursor, then each
// split-screen player's own menus in that player's part of the window.
void ui_draw_system(eng::World& world) {
  world.resource_mut<draw::DrawList>().clear();
  if (!ui_records_present(world)) return;
  if (auto* cover = world.try_resource_mut<settle::CardCover>()) cover->awaited = false;
  const draw::WindowView view = window_view(world);
  assets::ImageAdder add = image_adder(world);
  // The split-screen players' menus are drawn each in its player's context,
  // swapped into the records: they are written while drawn.
  MenuRecords menus = menu_records_mut(world);
  const assets::ContentHandle& content = menus.content.content;
  auto* fonts = world.try_resource_mut<frontend::FontAtlases>();
  const frontend::LentFonts lent(menus.core, fonts);
  // While a match settles, its loading card covers the whole
  // window: no HUD and no menu (the class menu opens over the shown match).
  const auto* gate = world.try_resource<settle::SettleGate>();
  const bool covered = world.try_resource<SettleCard>() && gate && gate->closed && menu_style_setting(menus.core) &&
                       !state::campaign_loading_screen_held(world);
  if (auto* hud = world.try_resource_mut<hud::HudState>(); covered && hud) hud->draw_entries.clear();
  if (auto* hud = world.try_resource_mut<hud::HudState>(); hud && !hud->draw_entries.empty()) {
    std::vector<draw::DrawCommand> entries = std::move(hud->draw_entries);
    hud->draw_entries.clear();
    auto& caches = image_caches_with_filter(world);
    draw::ImageSource images{*content, caches.cache, add, nullptr, fonts, menus.core.custom_camos.snapshot()};
    draw::draw_list_resolve(images, entries, world.resource_mut<draw::DrawList>());
  }
  // The loading card stays over the world while it settles (and the gate
  // hears that the world is covered).
  if (auto* cover = world.try_resource_mut<settle::CardCover>(); covered && cover) cover->covered = true;
  if (covered) {
    const draw::ScreenPlacement placement = draw::window_placement(view);
    auto card = frontend::draw_next_loading_screen(menus.core, menus.stats, content, loading_card_info(world, true),
                                                   placement.width, placement.height,
                                                   world.resource_mut<frontend::LoadingCardState>());
    auto& caches = image_caches_with_filter(world);
    draw::ImageSource images{*content, caches.cache, add, nullptr, fonts, menus.core.custom_camos.snapshot()};
    draw::draw_list_resolve(images, card, world.resource_mut<draw::DrawList>());
    return;
  }
  const std::uint32_t players = splitscreen::local_player_count(world);
  const bool split = players >= 2 && !menus.local.local_player_uis.empty();
  if (menus.core.open.empty() && !split) return;
  auto& caches = image_caches_with_filter(world);
  draw::ImageSource images{
      *content, caches.cache, add, world.try_resource_mut<WeaponPreviews>(), fonts, menus.core.custom_camos.snapshot()};
  auto& list = world.resource_mut<draw::DrawList>();
  const frontend::ScreenRecords records{world.resource_mut<frontend::ScreenMemory>(),
                                    world.resource<frontend::MatchSummaryRecord>()};
  if (!menus.core.open.empty()) draw::menu_draw_dispatch(menus, records, images, view, list);
  if (!split) return;
  // The cursor is drawn in the view of the slot that holds the keyboard and mouse.
  auto commands =
      split_menus::split_draw_commands(menus, records, view, players, world.try_resource<splitscreen::LocalPlayers>());
  draw::draw_list_resolve(images, commands, list);
}

bool not_in_game(const eng::World& world) {
  const auto* s = world.try_resource<eng::State<GameState>>();
  return !s || s->get() != GameState::InGame;
}
bool ui_exists(const eng::World& world) { return ui_records_present(world); }

// What the menus hold this frame, for the gameplay below the UI.
void ui_publish_focus(eng::World& world) {
  state::UiFocus focus;
  const bool present = ui_records_present(world);
  if (present) {
    const MenuCore& core = world.resource<MenuCore>();
    const LocalMenus& local = world.resource<LocalMenus>();
    focus.ui_present = true;
    focus.menus_loaded = world.resource<assets::ContentRecord>().content != nullptr;
    focus.menu_open = !core.open.empty();
    focus.text_entry = core.edit_menu.has_value();
    focus.key_capture = core.capture_armed || core.capture_action != 255;
    for (std::size_t i = 0; i < local.local_player_uis.size() && i < focus.slot_menu_open.size(); ++i)
      focus.slot_menu_open[i] = !local.local_player_uis[i].open.empty();
  }
  world.set_resource_if_changed(focus);
  // The kill streaks the player chose, for the local players' next pawns.
  if (present)
    world.set_resource_if_changed(
        killstreaks::StatsStreakChoice{streak_choices_from_stats(world.resource<StatsStore>())});
}

// The stats table, for the host's check of a guest's class, once as the match begins.
void ui_publish_class_catalogue(eng::World& world) {
  netplay::ClassCatalogue catalogue;
  if (ui_records_present(world)) {
    const assets::ContentHandle& content = world.resource<assets::ContentRecord>().content;
    if (content)
      if (const auto* table = find_string_table(*content, "mp/statstable.csv"))
        catalogue.items = std::shared_ptr<const drelk::zone::generic::StringTable>(content, table);
  }
  world.insert_resource(std::move(catalogue));
}

// A campaign mission moving on: every menu closes and no menu starts a map.
void ui_close_menus_on_request(eng::World& world) {
  bool close = false;
  for (const state::CloseMenus& m : world.read<state::CloseMenus>()) {
    (void)m;
    close = true;
  }
  if (!close) return;
  if (auto* core = world.try_resource_mut<MenuCore>()) {
    core->open.clear();
    core->pending_map.reset();
  }
}

// The front end's font atlases asked for by last frame's text.
void next_font_atlas_system(eng::World& world) {
  if (!ui_records_present(world)) return;
  frontend::next_font_atlas_frame(world.resource_mut<assets::ContentRecord>().content,
                                  world.resource_mut<frontend::FontAtlases>());
}

glm::vec4 linear_colour(const draw::Colour& c) { return eng::srgb_to_linear(glm::vec4(c[0], c[1], c[2], c[3])); }
std::optional<glm::vec4> source_of(const draw::DrawItem& it) {
  if (!it.source) return std::nullopt;
  return glm::vec4(it.source->min_x, it.source->min_y, it.source->max_x, it.source->max_y);
}

}  // namespace

// Decoded pictures go to the engine's UI images (which also know their sizes);
// without a renderer nothing can be shown and nothing is added.
assets::ImageAdder image_adder(eng::World& world) {
  auto* render = world.try_resource_mut<eng::RenderAssets>();
  auto* images = world.try_resource_mut<eng::UiImages>();
  if (!render || !images) return [](textures::CpuImage) { return std::optional<eng::render::ImageId>{}; };
  return [render, images](textures::CpuImage image) -> std::optional<eng::render::ImageId> {
    // One numbering for the program: a name unique in it is unique in each app's images.
    static std::atomic<std::uint64_t> next{0};
    return images->add(*render, fmt::format("tarnwick_ui/{}", next.fetch_add(1)), textures::to_engine_image(image));
  };
}

void show_front_end_message(MenuRecords state, const std::string& message) {
  spdlog::warn("ui: {}", message);
  state.front_end.front_end_message = message;
  dvar_set(state.core, state.stats, "com_errormessage", message);
  menu_open(state, "error_popmenu");
}

std::vector<SettingDefault> default_setting_pages() {
  std::vector<SettingDefault> pages;
  auto kind_of = [](settings::EntryKind k) {
    switch (k) {
      case settings::EntryKind::Toggle: return SettingKind::Toggle;
      case settings::EntryKind::Choice: return SettingKind::Choice;
      case settings::EntryKind::Slider: return SettingKind::Slider;
      case settings::EntryKind::KeyBinding: return SettingKind::KeyBinding;
      case settings::EntryKind::GameFolder: return SettingKind::GameFolder;
    }
    return SettingKind::Toggle;
  };
  std::vector<bool> shown(settings::binding_action_names().size());
  for (const auto& page : settings::settings_pages())
    for (const auto& entry : page.entries) {
      SettingDefault d;
      d.key = std::string(settings::entry_setting_key(entry));
      d.kind = kind_of(entry.kind);
      d.default_text = std::string(entry.kind == settings::EntryKind::KeyBinding ? settings::bind_action_default(entry.action)
                                                                                 : entry.default_text);
      d.decimals = entry.decimals;
      d.unit = std::string(entry.unit);
      d.binding = entry.action;
      d.game = entry.game;
      d.min = entry.min;
      d.max = entry.max;
      d.step = entry.step;
      for (const auto& o : entry.options) {
        d.choices.emplace_back(o.value);
        d.labels.emplace_back(o.label);
      }
      d.page = std::string(page.id);
      if (entry.kind == settings::EntryKind::KeyBinding && entry.action < shown.size()) shown[entry.action] = true;
      pages.push_back(std::move(d));
    }
  // Bindings with a default but no row (leaning) still persist and get their default.
  const auto actions = settings::binding_action_names();
  for (std::size_t i = 0; i < actions.size(); ++i)
    if (!shown[i]) {
      SettingDefault d;
      d.key = std::string(actions[i].name);
      d.default_text = std::string(actions[i].default_text);
      d.kind = SettingKind::KeyBinding;
      d.binding = static_cast<std::uint8_t>(i);
      pages.push_back(std::move(d));
    }
  return pages;
}

void frontend_menu_draw(eng::World& world) {
  world.resource_mut<draw::DrawList>().clear();
  if (!ui_records_present(world)) return;
  const draw::WindowView view = window_view(world);
  assets::ImageAdder add = image_adder(world);
  const auto& state = menu_records(world);
  auto* fonts = world.try_resource_mut<frontend::FontAtlases>();
  const frontend::LentFonts lent(state.core, fonts);
  auto& caches = image_caches_with_filter(world);
  draw::ImageSource images{*state.content.content,
                           caches.cache,
                           add,
                           world.try_resource_mut<WeaponPreviews>(),
                           fonts,
                           state.core.custom_camos.snapshot()};
  const frontend::ScreenRecords records{world.resource_mut<frontend::ScreenMemory>(),
                                    world.resource<frontend::MatchSummaryRecord>()};
  draw::menu_draw_dispatch(state, records, images, view, world.resource_mut<draw::DrawList>());
}

namespace draw {

void draw_list_to_sprites(eng::World& world) {
  const DrawList& list = world.resource<DrawList>();
  float W = 640, H = 480;
  if (const eng::Window* w = primary_window_view(world)) {
    const float k = w->scale_factor > 0 ? w->scale_factor : 1.0f;
    W = static_cast<float>(w->size.x) / k;
    H = static_cast<float>(w->size.y) / k;
  } else if (auto size = eng::ui_default_target_size(world)) {
    W = size->x;
    H = size->y;
  }
  std::vector<DrawItem> items;
  for (const DrawItem& it : list.items)
    if (it.w > 0 && it.h > 0) items.push_back(it);
  auto& pool = world.resource_mut<SpritePool>();
  std::vector<eng::Entity> sprites = pool.sprites;
  std::size_t k = 0;
  for (; k < items.size(); ++k) {
    const DrawItem& it = items[k];
    eng::Transform tf;
    tf.translation = {it.x + it.w / 2 - W / 2, H / 2 - (it.y + it.h / 2), -900.0f + 0.01f * static_cast<float>(k)};
    tf.rotation = glm::quat(std::cos(-it.rotation / 2), 0, 0, std::sin(-it.rotation / 2));
    eng::Sprite sprite;
    sprite.image = it.image;
    sprite.color = linear_colour(it.colour);
    sprite.custom_size = glm::vec2(it.w, it.h);
    sprite.source = source_of(it);
    sprite.flip_x = it.flip_x;
    sprite.flip_y = it.flip_y;
    if (k < sprites.size()) {
      const eng::Entity e = sprites[k];
      if (!world.is_alive(e)) continue;
      world.insert(e, std::move(sprite), tf, eng::Visibility::Inherited);
    } else {
      sprites.push_back(world.spawn(std::move(sprite), tf, eng::Visibility::Inherited, UiSprite{}));
    }
  }
  for (std::size_t i = k; i < sprites.size(); ++i)
    if (world.is_alive(sprites[i]))
      if (auto* v = world.get<eng::Visibility>(sprites[i]); v && *v != eng::Visibility::Hidden)
        *world.get_mut<eng::Visibility>(sprites[i]) = eng::Visibility::Hidden;
  world.resource_mut<SpritePool>().sprites = std::move(sprites);
}

namespace {

// The UI material node of item k of a layer drawn with a material: the
// pool's material for that place, made or given the item's values when they
// changed; none for an item without a material, or without a renderer.
std::optional<eng::UiMaterialNode> node_material(eng::World& world, std::uint8_t layer, std::size_t k,
                                                 const DrawItem& it) {
  if (it.material_shader.empty()) return std::nullopt;
  auto* assets = world.try_resource_mut<eng::RenderAssets>();
  if (!assets) return std::nullopt;
  auto& pool = world.resource_mut<NodePool>().materials[layer];
  if (pool.size() <= k) pool.resize(k + 1);
  eng::UiMaterial values{it.material_shader, it.material_uniforms, it.image, {}};
  auto& slot = pool[k];
  if (!slot) {
    slot = NodePool::NodeMaterial{eng::add_ui_material(*assets, values), values};
  } else if (slot->values.fragment_shader != values.fragment_shader ||
             slot->values.uniform_data != values.uniform_data || !(slot->values.texture == values.texture)) {
    eng::set_ui_material(*assets, slot->id, values);
    slot->values = std::move(values);
  }
  return eng::UiMaterialNode{slot->id, linear_colour(it.colour)};
}

}  // namespace

void draw_list_to_nodes(eng::World& world) {
  const DrawList& list = world.resource<DrawList>();
  for (std::uint8_t layer = 0; layer < 2; ++layer) {
    std::vector<DrawItem> items;
    for (const DrawItem& it : list.items)
      if (it.layer == layer && it.w > 0 && it.h > 0) items.push_back(it);
    auto& pool = world.resource_mut<NodePool>();
    if (items.empty() && pool.nodes[layer].empty()) continue;
    if (!pool.roots[layer]) {
      eng::Node root;
      root.position_type = eng::PositionType::Absolute;
      root.width = eng::Val::percent(100);
      root.height = eng::Val::percent(100);
      const eng::Entity r =
          world.spawn(std::move(root), eng::GlobalZIndex{layer == 0 ? 1000 : 1002}, eng::Name{"in-game ui"});
      world.resource_mut<NodePool>().roots[layer] = r;
    }
    const eng::Entity root = *world.resource<NodePool>().roots[layer];
    std::vector<eng::Entity> nodes = world.resource<NodePool>().nodes[layer];
    std::size_t k = 0;
    for (; k < items.size(); ++k) {
      const DrawItem& it = items[k];
      eng::Node node;
      node.position_type = eng::PositionType::Absolute;
      node.left = eng::Val::px(it.x);
      node.top = eng::Val::px(it.y);
      node.width = eng::Val::px(it.w);
      node.height = eng::Val::px(it.h);
      eng::ImageNode image{it.image, linear_colour(it.colour), source_of(it), it.flip_x, it.flip_y};
      eng::UiTransform tf;
      tf.rotation = it.rotation;
      const std::optional<eng::UiMaterialNode> material = node_material(world, layer, k, it);
      if (k >= nodes.size()) {
        const eng::Entity e = world.spawn(std::move(node), tf, eng::Visibility::Inherited, UiImageNode{}, eng::ChildOf{root});
        if (material) world.insert(e, *material);
        else world.insert(e, std::move(image));
        nodes.push_back(e);
        continue;
      }
      const eng::Entity e = nodes[k];
      if (!world.is_alive(e)) continue;
      if (const auto* n = world.get<eng::Node>(e); !n || !(*n == node)) world.insert(e, std::move(node));
      if (material) {
        if (world.has<eng::ImageNode>(e)) world.remove<eng::ImageNode>(e);
        if (const auto* m = world.get<eng::UiMaterialNode>(e); !m || !(*m == *material)) world.insert(e, *material);
      } else {
        if (world.has<eng::UiMaterialNode>(e)) world.remove<eng::UiMaterialNode>(e);
        if (const auto* i = world.get<eng::ImageNode>(e); !i || !(*i == image)) world.insert(e, std::move(image));
      }
      if (const auto* t = world.get<eng::UiTransform>(e); !t || !(*t == tf)) world.insert(e, tf);
      if (const auto* v = world.get<eng::Visibility>(e); !v || *v != eng::Visibility::Inherited)
        world.insert(e, eng::Visibility::Inherited);
    }
    for (std::size_t i = k; i < nodes.size(); ++i)
      if (world.is_alive(nodes[i]))
        if (const auto* v = world.get<eng::Visibility>(nodes[i]); v && *v != eng::Visibility::Hidden)
          world.insert(nodes[i], eng::Visibility::Hidden);
    world.resource_mut<NodePool>().nodes[layer] = std::move(nodes);
  }
  // The bug report's dialog and notice, above the list's nodes.
  bug_report_nodes(world);
}

}  // namespace draw

namespace {

// The menus' store, input context, resources and messages.
void add_ui_resources(eng::App& app) {
  // The menus read the settings record and send sets of it.
  app.add_message<settings::Set>();
  add_input_context(app);
  app.init_resource<draw::DrawList>();
  app.init_resource<draw::SpritePool>();
  app.init_resource<WeaponPreviews>();
  app.init_resource<PreviewSlots>();
  app.init_resource<WeaponPreviewContent>();
  app.init_resource<state::UiFocus>();
  app.init_resource<frontend::ScreenMemory>();
  app.init_resource<frontend::MatchSummaryRecord>();
  app.init_resource<frontend::LoadingCardState>();
  app.init_resource<frontend::FontAtlases>();
  app.init_resource<gunmodel::CustomCamos>();
  app.init_resource<::bots::persona::BotLobby>();
  app.add_message<state::CloseMenus>();
}

// The front end's systems: focus, previews, its input and painting, the
// loading screen and the draw list's sprites outside a match.
void add_frontend_systems(eng::App& app) {
  // The gameplay that stands aside for the menus reads what they hold once
  // they have taken this frame's input.
  app.add_systems(eng::Update, {ui_close_menus_on_request, ui_publish_focus})
      .in_set(state::Step::Screens)
      .in_set(MenuSet::Focus)
      .chain()
      .after(MenuSet::MenuInput)
      .writes<state::UiFocus, killstreaks::StatsStreakChoice>()
      // The close empties the open stack; the focus reads it, the players'
      // own menus, the stats' streaks and the content.
      .writes<ui::MenuCore>()
      .reads<ui::StatsStore, ui::LocalMenus, ui::assets::ContentRecord>()
      .reads<eng::Messages<state::CloseMenus>>();
  // The pictures of last frame's preview requests. Their guns are built as
  // every gun model is, an optional game's from that game's content; with a
  // renderer each slot has its camera and render target, the lights are
  // spawned once, and a figure stands posed. The guns are built as the
  // view model's are, a scope's lens marked.
  gunmodel::writes_gun_contents(gunmodel::writes_gun_building(
      app.add_systems(eng::Update, weapon_preview_update)
          .in_set(state::Step::Menus)
          .in_set(MenuSet::Content)
          .before(MenuSet::MenuInput)
          .writes<ui::PreviewFigureLoads, ui::PreviewSlots, ui::WeaponPreviewContent, ui::WeaponPreviews>()
          .writes<eng::AmbientLight, eng::Camera, eng::Exposure, eng::PerspectiveProjection, eng::RenderAssets,
                  ui::FigureTag>()
          .writes<gunmodel::ScopeLens>()))
          .inserts<gunmodel::LensGeom, eng::DirectionalLight, eng::RenderLayers, models::AnimPlayer>()
          // It places the slots' cameras and figures it spawned before.
          .writes<eng::Transform>();
  app.add_systems(eng::OnEnter(GameState::Frontend), ui_start)
      .reads<eng::Window>()
      .writes<campaign::ReturnToCampaignMenu, eng::CursorRequest, eng::NextState<state::GameState>, state::ReopenPrivateMatch, ui::UiImageCaches, ui::MenuCore, ui::StatsStore, ui::LobbyView, ui::FindMatchView, ui::BrowserView, ui::FrontEndView, ui::ClassEditor, ui::LocalMenus, ::world::MapLoadFailure, gunmodel::CustomCamos, ui::assets::ContentRecord>()
      .reads<::supply::SupplyRecord, ::bots::persona::BotLobby>()
      
      .reads<ui::UiSwitches>()
      .reads<settings::Settings>()
      .sends<settings::Set>()
          .inserts<eng::Transform, eng::GlobalTransform, eng::Camera2d, ui::FrontendCamera>();
  app.add_systems(eng::Update, next_font_atlas_system)
      .in_set(state::Step::Menus)
      .in_set(MenuSet::Content)
      .before(MenuSet::MenuInput)
      .run_if(ui_exists)
      // The fonts built go into the menus' content.
      .writes<ui::assets::ContentRecord, ui::frontend::FontAtlases>();
  // A match the menus start takes the lobby's split-screen players. The
  // menus read the cursor's request before the pad's lock sets it, as they
  // ran, and the window as the settings' appliers left it the frame before:
  // the settings they set are applied after them, in their frame.
  app.add_systems(eng::Update, ui_input_frontend)
      .in_set(state::Step::Menus)
      .in_set(MenuSet::MenuInput)
      .run_if(eng::in_state(GameState::Frontend))
      .writes<splitscreen::LocalPlayers>()
      .reads<campaign::Campaign, ::world::CampaignLevelRunning>()
      .reads<match::NetStart, combat::Pawn, movement::LocalPlayer>()
      .reads<eng::State<state::GameState>>()
      .reads<pads::device::sony::SonyPads>()
      .reads<eng::Gamepad, hq::HubActive, eng::CursorRequest, eng::Window, eng::ButtonInput<eng::KeyCode>,
             eng::ButtonInput<eng::MouseButton>, eng::AccumulatedMouseScroll, pads::device::PadInjected>()
      .writes<ui::MenuCore, ui::StatsStore, ui::LobbyView, ui::FindMatchView, ui::BrowserView, ui::FrontEndView,
              ui::ClassEditor, ui::LocalMenus>()
      .reads<ui::assets::ContentRecord>()
      .reads<eng::Messages<eng::KeyboardInput>, eng::Messages<eng::TextInput>>()
      .reads<settings::Settings>()
      .sends<settings::Set>();
  // The front end's and the match's painting share the painters' memory.
  app.add_systems(eng::Update, frontend_menu_draw)
      .in_set(state::Step::Screens)
      .after(MenuSet::MenuInput)
      // It paints the menus as this frame's requests to close them left them.
      .after(ui_publish_focus)
      .run_if(eng::in_state(GameState::Frontend))
      .reads<eng::State<state::GameState>, ui::frontend::MatchSummaryRecord>()
      .reads<ui::MenuCore, ui::StatsStore, ui::LobbyView, ui::FindMatchView, ui::BrowserView, ui::FrontEndView,
             ui::ClassEditor, ui::LocalMenus, ui::assets::ContentRecord, eng::CursorRequest, eng::Window>()
      .writes<ui::frontend::ScreenMemory>()
      .writes<ui::draw::DrawList, eng::RenderAssets, eng::UiImages, ui::UiImageCaches, ui::WeaponPreviews>()
      .reads<settings::Settings>()
      .writes<ui::frontend::FontAtlases>()
      .after(ui::ingame::spawn_class_menu_open)
      .after(ui::ingame::ingame_menu_input)
      .after(ui::ingame::team_switch_apply)
      .in_set(ui::UiOrder::FrontendMenuDraw);
  // The generic screen sees whether the campaign held it back the frame
  // before; it follows the weapon previews and the font atlases' step, as it
  // ran.
  app.add_systems(eng::Update, loading_screen)
      .in_set(state::Step::Menus)
      .in_set(MenuSet::Content)
      .after(weapon_preview_update)
      .after(next_font_atlas_system)
      .run_if(eng::in_state(GameState::Loading))
      .reads<settle::SettleGate>()
      .reads<state::CampaignLoadingScreen>()
      .reads<eng::State<state::GameState>>()
      .reads<ui::MenuCore, ui::StatsStore, ui::assets::ContentRecord, eng::CursorRequest, eng::Window,
             state::MatchConfig, match::NetStart, campaign::Campaign>()
      .reads<hq::Headquarters>()
      .writes<ui::draw::DrawList, eng::RenderAssets, eng::UiImages, ui::UiImageCaches, ui::frontend::LoadingCardState>()
      .reads<settings::Settings>()
      .writes<ui::frontend::FontAtlases>();
  app.add_systems(eng::PostUpdate, draw::draw_list_to_sprites)
      .in_set(state::Step::Screens)
      .run_if(not_in_game)
      .reads<eng::State<state::GameState>>()
      .reads<ui::draw::DrawList, eng::Window, eng::UiDefaultTarget, eng::SdlState>()
      .writes<ui::draw::SpritePool>();
}

// Entering a match: the menus' content, the HUD's set-up and the menus'
// input in the match.
void add_match_entry_systems(eng::App& app) {
  // After the chat panel and the spectator's overlay are spawned and before
  // the match's progress is reset.
  app.add_systems(eng::OnEnter(GameState::InGame), ui_enter_match)
      // The menus learn they are in a match; the stats are saved.
      .writes<eng::CursorRequest, ui::SettleCard, ui::MenuCore, ui::StatsStore, ui::WeaponPreviews, ui::draw::DrawList,
              ui::draw::SpritePool, settle::CardCover>()
      .reads<eng::Children, eng::Window>()
      .after(ui::chat::spawn_chat_panel)
      .after(bots::spectate::SpectateSet::Overlay)
      .before(progression::ProgressionOrder::ResetProgress);
  app.add_systems(eng::OnEnter(GameState::InGame), ui_publish_class_catalogue)
      .after(ui_enter_match)
      .reads<ui::MenuCore, ui::assets::ContentRecord>()
      .writes<netplay::ClassCatalogue>();
  // The menu state takes the app's lobby before the fill-in bots add members
  // to it, after the font atlases' step, the loading screen's and the
  // previews' (whose custom camos it replaces), and its task pools are
  // taken before the cover's third-person step takes them.
  app.init_resource<MatchMenusRead>();
  // The read starts as the map is ready, beside the rest of the match's
  // set-up (the characters' dressing among it).
  app.add_systems(eng::OnEnter(GameState::InGame), match_ui_content_read_ahead)
      .in_set(MatchStartSet::Content)
      .after(world::WorldOrder::LoadWorld)
      .before(wardrobe::WardrobeSet::Finish)
      .reads<state::LoadDelay, ui::UiSwitches, ui::MenuCore>()
      .writes<MatchMenusRead, eng::TaskPools, ui::ingame::MatchMenusLoading>();
  app.add_systems(eng::Update, match_ui_content_load)
      .in_set(state::Step::Menus)
      .in_set(MenuSet::Content)
      .after(next_font_atlas_system)
      .after(loading_screen)
      .after(weapon_preview_update)
      .run_if(eng::in_state(GameState::InGame))
      .reads<eng::State<state::GameState>, state::LoadDelay, ::supply::SupplyRecord, ::bots::persona::BotLobby>()
      .writes<eng::TaskPools, ui::UiImageCaches, ui::MenuCore, ui::StatsStore, ui::LobbyView, ui::FindMatchView,
              ui::BrowserView, ui::FrontEndView, ui::ClassEditor, ui::LocalMenus, ui::ingame::MatchMenusLoading,
              gunmodel::CustomCamos, ui::assets::ContentRecord, MatchMenusRead>()
      .reads<ui::UiSwitches>()
      .reads<settings::Settings>()
      .sends<settings::Set>();
  app.init_resource<draw::NodePool>();
  app.init_resource<BugReportView>();
  hud::add_ingame_setup(app, match_ui_content_load, ui_exists);
  // The menus' input (the same function in either state) comes before the
  // players' input is gathered, which reads the local players it may change,
  // and the pad's cursor lock, which sets the request it reads, and after
  // the match summary's keys, as it ran; the hints show the menus as it left
  // them, and the server's query answers follow it. The settings it sets are
  // applied after it, in its frame.
  app.add_systems(eng::Update, ui_input_in_match)
      .in_set(state::Step::Menus)
      .in_set(MenuSet::MenuInput)
      .after(ui_input_frontend)
      .after(frontend::FrontendOrder::MatchSummarySystem)
      .before(server_query::ServerQueryOrder::QueryResponder)
      .run_if(eng::and_(eng::in_state(GameState::InGame), ui_exists))
      .reads<hq::HubActive>()
      .reads<campaign::Campaign, ::world::CampaignLevelRunning>()
      .reads<match::NetStart, combat::Pawn, movement::LocalPlayer>()
      .writes<splitscreen::LocalPlayers>()
      .reads<pads::device::sony::SonyPads>()
      .reads<eng::AccumulatedMouseScroll, eng::ButtonInput<eng::KeyCode>, eng::ButtonInput<eng::MouseButton>,
             eng::CursorRequest, eng::Gamepad, eng::State<state::GameState>, eng::Window, pads::device::PadInjected>()
      .writes<ui::MenuCore, ui::StatsStore, ui::LobbyView, ui::FindMatchView, ui::BrowserView, ui::FrontEndView,
              ui::ClassEditor, ui::LocalMenus>()
      .reads<ui::assets::ContentRecord>()
      .reads<eng::Messages<eng::KeyboardInput>, eng::Messages<eng::TextInput>>()
      .reads<settings::Settings>()
      // The menus' expressions read the match.
      .reads<ui::MatchFigures>()
      .sends<settings::Set>();
}

// The match's HUD and drawing, and what leaving the match resets.
void add_match_draw_systems(eng::App& app) {
  hud::add_hud_frame(app, frontend_menu_draw, ui_draw_system, ui_exists);
  hud::add_supply_reveal(app, ui_draw_system, ui_exists);
  app.add_systems(eng::Update, ui_draw_system)
      .in_set(state::Step::Draw)
      .run_if(eng::and_(eng::in_state(GameState::InGame), ui_exists))
      .reads<settle::SettleGate>()
      .writes<settle::CardCover>()
      .reads<state::CampaignLoadingScreen>()
      .writes<hud::HudState>()
      .reads<splitscreen::LocalPlayerCount>()
      .reads<hq::Headquarters>()
      .reads<campaign::Campaign, eng::CursorRequest, eng::State<state::GameState>, eng::Window, match::NetStart,
             state::MatchConfig, ui::SettleCard, ui::MenuCore, ui::StatsStore, ui::LobbyView, ui::FindMatchView,
             ui::BrowserView, ui::FrontEndView, ui::ClassEditor, ui::LocalMenus, ui::assets::ContentRecord,
             ui::frontend::MatchSummaryRecord>()
      .writes<eng::RenderAssets, eng::UiImages, ui::UiImageCaches, ui::draw::DrawList, ui::frontend::LoadingCardState,
              ui::frontend::ScreenMemory, ui::frontend::FontAtlases>()
      .reads<settings::Settings>()
      .reads<ui::MatchFigures>()
      .reads<splitscreen::LocalPlayers>()
      .writes<ui::MenuCore, ui::StatsStore, ui::LobbyView, ui::FindMatchView, ui::BrowserView, ui::FrontEndView,
              ui::ClassEditor, ui::LocalMenus, ui::WeaponPreviews>()
      .reads<ui::assets::ContentRecord>();
  // Drawn, the list's image nodes are spawned and placed: after the
  // cameras and bodies of the frame are placed, before the view models and
  // the third-person bodies are posed.
  app.add_systems(eng::PostUpdate, draw::draw_list_to_nodes)
      .in_set(state::Step::Poses)
      .after(campaign::CampaignOrder::ViewModelHideUpdate)
      .after(flycam::FlycamOrder::FlycamFly)
      .after(player::PlayerOrder::SplitViewports)
      .after(player::PlayerOrder::UpdatePlayerCamera)
      .after(killcam::record::RecordOrder::KillcamRecorder)
      .after(killcam::KillcamOrder::KillcamBodyPoses)
      .after(killcam::KillcamOrder::KillcamCamera)
      .after(models::ModelsOrder::AnimateSkeletons)
      .after(first_person::live_hands::LiveHandsOrder::AttachLiveHands)
      .after(first_person::live_hands::LiveHandsOrder::LiveHandsUpdate)
      .before(viewmodel::ViewmodelOrder::PoseViewModels)
      .before(first_person::live_hands::LiveHandsOrder::LiveHandsPose)
      .before(thirdperson::ThirdpersonOrder::TurnBodies)
      .before(wardrobe::camera::CameraOrder::PlaceThirdPersonCamera)
      .before(killstreaks::hands::HandsOrder::FollowPropAnchors)
      .before(killstreaks::hands::HandsOrder::PoseLaptopHold)
      .before(camera_shake::CameraShakeOrder::ApplyCameraShake)
      .before(ragdoll::RagdollOrder::DetachCorpses)
      .before(ragdoll::RagdollOrder::SimulateRagdolls)
      .before(eng::TransformSystems::Propagate)
      .run_if(eng::in_state(GameState::InGame))
      .reads<eng::State<state::GameState>, ui::draw::DrawList>()
      .reads<ui::BugReportView>()
      .writes<eng::Text>()
      .writes<ui::draw::NodePool, ui::draw::UiImageNode, eng::ImageNode, eng::Visibility, eng::Node>()
      .in_set(ui::draw::DrawOrder::DrawListToNodes)
          .inserts<eng::ChildOf, eng::Children, eng::ComputedNode, eng::GlobalZIndex, eng::InheritedVisibility, eng::Name, eng::Transform, eng::ZIndex, eng::BackgroundColor, eng::BorderColor, eng::DespawnOnExit<state::GameState>, eng::TextColor, eng::TextFont, eng::TextLayout, eng::TextShadow, ui::BugReportPrompt, ui::BugReportPromptText, ui::BugReportToast>()
      .writes<eng::UiTransform>();
  app.add_systems(eng::OnExit(GameState::InGame), draw_list_reset).writes<draw::DrawList, draw::NodePool>();
  // The menus leave the match, the stats are saved and the split-screen
  // players' own menus go.
  app.add_systems(eng::OnExit(GameState::InGame), ui_leave_match)
      .writes<SettleCard, ui::MatchFigures, ui::MenuCore, ui::StatsStore, ui::LocalMenus, ui::WeaponPreviews>();
}

}  // namespace

void UiPlugin::build(eng::App& app) {
  // The awards queue their sounds and the menus' settings hooks read the
  // settings record as always there.
  eng::needs<UiPlugin, audio::SfxPlugin, settings::SettingsRecordPlugin>(app);
  // The menus' set-up of the frame, step by step, before their own input
  // (menu_set.hpp). The lower features' input reads or draws over what it
  // set up and cannot name the menus, so the set is put before it: the
  // gathering of the players' input and the cursor's grab (and what follows
  // them), the free camera's key and hiding (the water's copies follow
  // them), the camera effects and shadows, the match's sounds and the
  // wardrobe.
  app.configure_sets(eng::Update, {MenuSet::Link, MenuSet::Content, MenuSet::Pages, MenuSet::Pad})
      .chain()
      .in_set(MenuSet::Frame);
  app.configure_sets(eng::Update, {MenuSet::Frame})
      .before(MenuSet::MenuInput)
      .before(flycam::FlycamSet::Toggle)
      .before(sound_events::matchflow::MatchflowOrder::StartAmbientTrack);
  UiSwitches switches;
  switches.test_features = base::env_text("TARNWICK_TESTFEATURES") == std::optional<std::string>("1");
  switches.uinext = base::env_text("TARNWICK_UINEXT");
  switches.reveal_test = base::env_present("TARNWICK_REVEALTEST");
  app.insert_resource(std::move(switches));
  add_ui_resources(app);
  add_shown_names(app);
  add_frontend_systems(app);
  add_match_entry_systems(app);
  hud::hud_register(app);
  match_menu_settings_register(app);
  ingame::ingame_menus_register(app);
  chat::ui_chat_register(app);
  progression::progression_register(app);
  hub_menus_register(app);
  frontend::summary_register(app);
  // The settings page switches after the menus' state is loaded and set up
  // for the frame (the font atlases, the match summary, the match's menus,
  // settings and mastery, the HUD's set-up).
  app.add_systems(eng::Update, frontend::settings::settings_page_switch)
      .in_set(state::Step::Menus)
      .in_set(MenuSet::Pages)
      .after(next_font_atlas_system)
      .after(frontend::FrontendOrder::MatchSummarySystem)
      .after(hud::HudOrder::HudIngameUiSetup)
      .after(match_menu_settings)
      .after(mastery::MasteryOrder::MasteryTrackingUpdate)
      .before(MenuSet::MenuInput)
      .run_if(ui_exists)
      .reads<eng::ButtonInput<eng::KeyCode>, eng::Gamepad, state::ModalDialog>()
      .reads<pads::device::sony::SonyPads>()
      .writes<ui::MenuCore, ui::StatsStore, ui::LobbyView, ui::FindMatchView, ui::BrowserView, ui::FrontEndView,
              ui::ClassEditor, ui::LocalMenus>()
      .reads<ui::assets::ContentRecord>()
      .reads<settings::Settings>()
      .sends<settings::Set>();
  if (base::env_present("TARNWICK_UIDUMP"))
    app.add_systems(eng::Update, frontend::ui_dump_menus)
        .in_set(state::Step::Screens)
        .after(MenuSet::MenuInput)
        .reads<ui::MenuCore, ui::StatsStore, ui::BrowserView, ui::assets::ContentRecord>();
  add_match_draw_systems(app);
  app.init_resource<sound::UiSounds>();
  app.add_systems(eng::Update, sound::ui_sound_update)
      .in_set(state::Step::Draw)
      .after(ui_draw_system)
      .run_if(ui_exists)
      .reads<audio::Mixer, eng::State<state::GameState>, state::MatchRandom, ui::sound::MenuMusic>()
      // The menus' sound queue taken, their music and volumes read.
      .writes<eng::Assets<eng::audio::AudioSource>, ui::MenuCore, ui::sound::UiSounds>()
      .reads<ui::assets::ContentRecord>()
      .reads<eng::Children>()
      
          .inserts<ui::sound::MenuMusic, eng::audio::AudioPlayer<>, eng::audio::PlaybackSettings>();
  app.add_plugin<pad::PadPlugin>();
  scope::scope_lens_register(app);
  scope3d::scope3d_register(app);
}

}  // namespace ui
