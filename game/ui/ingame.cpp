#include "game/settings/settings.hpp"
#include "game/ui/match_settings.hpp"
#include "game/ui/ingame.hpp"
#include "drelk/generic/menu.hpp"
#include "game/bodycam/overlay_set.hpp"
#include "game/combat/combat.hpp"
#include "game/hq/hub_flags.hpp"
#include "game/state/phase.hpp"

#include <algorithm>
#include <limits>
#include <span>
#include <vector>

#include <spdlog/spdlog.h>

#include "base/ascii.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/input/button_input.hpp"
#include "engine/input/input.hpp"
#include "engine/input/key_code.hpp"
#include "engine/window/window.hpp"
#include "game/campaign/campaign.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/common_zone/common_zone.hpp"
#include "game/hq/hub.hpp"
#include "game/loadout/loadout.hpp"
#include "game/match/match.hpp"
#include "game/match/records/match_state.hpp"
#include "game/match/records/role.hpp"
#include "game/movement/dead.hpp"
#include "game/movement/local_player.hpp"
#include "game/movement/mover.hpp"
#include "game/netplay/session.hpp"
#include "game/player/awaiting_class.hpp"
#include "game/player/local_player.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/state/current_map.hpp"
#include "game/state/game_state.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/camos/class_loadout.hpp"
#include "game/ui/hud/hud_state.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/order_set.hpp"
#include "game/ui/pause_menus.hpp"
#include "game/ui/progression/popups.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/stats.hpp"
#include "game/ui/ui.hpp"
#include "game/world/load_data.hpp"

namespace ui::ingame {

namespace {

std::string_view team_word(match::Team t) { return t == match::Team::Axis ? "Axis" : "Allies"; }
std::string_view ui_team_value(match::Team t) { return t == match::Team::Axis ? "opfor" : "marines"; }

loadout::PawnClass pawn_class_of(const camos::ClassLoadout& c) {
  loadout::PawnClass out;
  out.name = c.name;
  for (const camos::ClassWeapon& w : c.weapons) {
    loadout::ClassGun gun;
    gun.spec = w.spec;
    gun.label = w.display_name;
    gun.camo = w.camo;
    gun.extra = w.variant;
    out.guns.push_back(std::move(gun));
  }
  for (const std::string& p : c.perks)
    if (!p.empty()) out.perks.push_back(p);
  out.special = c.grenade;
  out.inventory = c.equipment;
  out.inventory_camo = c.equipment_camo;
  return out;
}

bool is_open(const MenuCore& core, std::string_view name) {
  return std::any_of(core.open.begin(), core.open.end(), [&](const OpenMenu& m) { return m.name == name; });
}

// Whether split-screen slot `slot`'s own menus have the class menu open.
bool slot_class_menu_open(const LocalMenus& local, std::size_t slot) {
  return slot < local.local_player_uis.size() &&
         std::any_of(local.local_player_uis[slot].open.begin(), local.local_player_uis[slot].open.end(),
                     [](const OpenMenu& m) { return m.name == kClassMenu; });
}

// A slot with no class menu to answer starts with `cls`, unless a class is
// already on its way (the developer class).
void start_with_class(loadout::PendingClasses& pending, std::uint64_t slot, const loadout::PawnClass& cls) {
  if (pending.slots[slot]) return;
  spdlog::info("ui: player {} has no class menu to answer: starts with class {}", slot + 1, cls.name);
  pending.slots[slot] = cls;
}

// The wait state: no input, not alive, a class to be chosen.
void put_into_wait(eng::World& world, eng::Entity pawn) {
  if (!world.is_alive(pawn)) return;
  world.insert(pawn, player::AwaitingClass{}, movement::Dead{std::nullopt, std::numeric_limits<float>::infinity(), false},
               movement::Frozen{});
}

float match_now(const eng::World& world) {
  const auto* t = world.try_resource<eng::Time>();
  return t ? t->elapsed_secs() : 0.0f;
}

bool hub_on(const eng::World& world) { return hq::hub_active(world); }

}  // namespace

ClassResolver state_class_resolver() {
  return [](const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
            std::string_view name) -> std::optional<loadout::PawnClass> {
    auto c = camos::class_loadout_by_name(core, stats, content, name);
    if (!c || c->weapons.empty()) return std::nullopt;
    return pawn_class_of(*c);
  };
}

void menus_take_team(MenuCore& core, match::Team team) {
  core.chose_axis = team == match::Team::Axis;
  core.settings["ui_team"] = std::string(ui_team_value(team));
}

ResponseEffects menu_responses_apply(MenuRecords state, std::uint32_t slot, const PlayerFacts& facts,
                                     const ResponseContext& ctx, const ClassResolver& resolve) {
  ResponseEffects effects;
  std::vector<std::pair<std::string, std::string>> queue = std::move(state.core.menu_responses);
  state.core.menu_responses.clear();
  for (const auto& [menu, response] : queue) {
    const std::string r = base::to_ascii_lower(response);
    if (r.size() <= 1) {
      spdlog::debug("ui: unhandled menu response {} from {}", response, menu);
    } else if (r == "axis" || r == "allies" || r == "autoassign") {
      menu_close(state, menu);
      state.core.pending_team = std::pair{slot, response};
    } else if (r == "back") {
      if (!facts.awaiting) menu_close(state, menu);
    } else if (r == "spectator") {
      menu_close(state, menu);
    } else if (r == "changeteam") {
      menu_close(state, menu);
      menu_open(state, kTeamMenu);
    } else if (r == "changeclass_marines" || r == "changeclass_opfor") {
      menu_close(state, menu);
      state.core.settings["ui_team"] = r.substr(std::string_view("changeclass_").size());
      menu_open(state, kClassMenu);
    } else if (r.ends_with(",0")) {
      const std::string name = response.substr(0, response.size() - 2);
      std::optional<loadout::PawnClass> cls = resolve(state.core, state.stats, state.content.content, name);
      if (!cls) continue;  // a class that does not resolve is dropped quietly
      if (ctx.players >= 2) spdlog::info("ui: picked {} for player {}", name, slot + 1);
      else spdlog::info("ui: picked {}", name);
      if (slot <= 3) effects.chosen = std::move(*cls);
      close_all_menus(state);
      const bool late = ctx.match_start && ctx.now - *ctx.match_start >= kNoticeAfterSeconds;
      if (facts.equipped && !facts.dead && late && !ctx.hub)
        effects.notice = state.content.content ? localize_text(*state.content.content, kNextSpawnNotice)
                                               : std::string(kNextSpawnNotice.substr(1));
    } else {
      spdlog::debug("ui: unhandled menu response {} from {}", response, menu);
    }
  }
  return effects;
}

match::Team team_switch_choice(std::string_view request, match::Team current, std::uint32_t allies, std::uint32_t axis) {
  const std::string r = base::to_ascii_lower(request);
  if (r == "axis") return match::Team::Axis;
  if (r == "allies") return match::Team::Allies;
  if (axis < allies) return match::Team::Axis;
  if (axis > allies) return match::Team::Allies;
  return current;
}

void close_all_menus(MenuRecords state) {
  // A close script may open another menu; the bound keeps a loop of them finite.
  for (std::size_t n = state.core.open.size() * 2 + 2; n > 0 && !state.core.open.empty(); --n)
    menu_close(state, state.core.open.back().name);
  state.core.open.clear();
}

void drop_local_player_uis(LocalMenus& local) {
  for (LocalPlayerUi& p : local.local_player_uis)
    if (p.stats) (void)stats_save_if_dirty(*p.stats);  // a failure is logged by the save
  local.local_player_uis.clear();
  local.local_menus_have_mouse = false;
  local.local_menus_took_cursor = false;
  local.active_slot = 0;
}

PlayerFacts slot_player_facts(const eng::World& world, std::uint64_t slot) {
  PlayerFacts f;
  for (auto [e, s] : world.query<const splitscreen::LocalSlot>(eng::With<combat::Pawn>{})) {
    if (s.slot != slot) continue;
    f.awaiting = world.has<player::AwaitingClass>(e);
    f.dead = world.has<movement::Dead>(e);
    f.equipped = world.has<loadout::Loadout>(e);
    break;
  }
  return f;
}

ResponseEffects ingame_class_menu(eng::World& world, MenuRecords state, std::uint32_t slot, const PlayerFacts& facts) {
  ResponseContext ctx;
  ctx.players = splitscreen::local_player_count(world);
  ctx.now = match_now(world);
  ctx.match_start = combat::match_start_time(world);
  ctx.hub = hub_on(world);
  return menu_responses_apply(state, slot, facts, ctx, state_class_resolver());
}

void apply_effects(eng::World& world, std::uint32_t slot, ResponseEffects effects) {
  // A pawn held dead for its first class respawns in the next frame's
  // spawning, still held in this one: no frame between the menu and the
  // standing player shows a death's view and its respawn notice.
  if (effects.chosen && slot <= 3) {
    std::vector<eng::Entity> due;
    for (auto [e, s, pawn] : world.query<const splitscreen::LocalSlot, const combat::Pawn>(
             eng::With<player::AwaitingClass, movement::Dead>{}))
      if (s.slot == slot && !combat::respawn_held(world, static_cast<std::uint8_t>(pawn.team))) due.push_back(e);
    const float now = match_now(world);
    for (eng::Entity e : due)
      if (auto* dead = world.get_mut<movement::Dead>(e); dead && dead->respawn_at > now) dead->respawn_at = now;
  }
  if (effects.chosen && slot <= 3)
    if (auto* pending = world.try_resource_mut<loadout::PendingClasses>())
      pending->slots[slot] = std::move(effects.chosen);
  if (effects.notice)
    if (auto* hud = world.try_resource_mut<hud::HudState>())
      progression::queue_award_popup(*hud, std::move(*effects.notice), match_now(world));
}

namespace {

// The pawns a spawn of the local player asks a class of: the player alone,
// or with split-screen players every slot's pawn (slots 0 to 3).
std::vector<eng::Entity> class_menu_pawns(const eng::World& world, eng::Entity first) {
  if (splitscreen::local_player_count(world) < 2) return {first};
  std::vector<eng::Entity> out;
  for (auto [e, slot, pawn] : world.query<const splitscreen::LocalSlot, const combat::Pawn>())
    if (slot.slot < 4) out.push_back(e);
  return out;
}

// Ends a hold taken for the menus where the pawn stands: no respawn, so the
// player starts from the spawn it already had.
void lift_hold(eng::World& world, eng::Entity pawn) {
  if (!world.is_alive(pawn) || !world.has<player::AwaitingClass>(pawn)) return;
  world.remove<player::AwaitingClass, movement::Dead, movement::Frozen>(pawn);
}

// While the match's menus load: the local player that spawns is held for
// them (a mission or the hub asks no class and holds nobody). True while
// the read goes on.
bool hold_for_menus(eng::World& world, MatchMenusLoading& coming, std::optional<eng::Entity> added) {
  if (added && !coming.spawned) {
    coming.spawned = *added;
    if (!campaign::campaign_active(world) && !hub_on(world) && !world.has_resource<SpawnClassMenuSkipped>())
      for (eng::Entity e : class_menu_pawns(world, *added)) {
        if (world.has<player::AwaitingClass>(e)) continue;
        put_into_wait(world, e);
        coming.held.push_back(e);
      }
  }
  return !coming.over;
}

}  // namespace

void spawn_class_menu_open(eng::World& world) {
  std::vector<std::pair<eng::Entity, match::Team>> added;
  for (auto [e, slot, pawn] : world.query<const splitscreen::LocalSlot, const combat::Pawn>(eng::Added<movement::LocalPlayer>{}))
    added.emplace_back(e, pawn.team);
  std::vector<eng::Entity> held;
  if (auto* coming = world.try_resource_mut<MatchMenusLoading>()) {
    const std::optional<eng::Entity> one = added.size() == 1 ? std::optional(added[0].first) : std::nullopt;
    if (!ui_records_present(world) && hold_for_menus(world, *coming, one)) return;
    // The read is over: the spawn made meanwhile is answered now.
    const MatchMenusLoading done = std::move(*coming);
    world.remove_resource<MatchMenusLoading>();
    held = done.held;
    if (added.empty() && done.spawned && world.is_alive(*done.spawned))
      if (const auto* pawn = world.get<combat::Pawn>(*done.spawned)) added.emplace_back(*done.spawned, pawn->team);
    if (!ui_records_present(world)) {
      // No menus after all: the player goes on as a match without them.
      for (eng::Entity e : held) lift_hold(world, e);
      return;
    }
  }
  if (added.size() != 1) return;
  // The hub's way out is a match: the shared multiplayer zone is read ahead
  // while the player is in the hub, unless a read already waits.
  if (hub_on(world)) common_zone::start_common_mp_prefetch();
  auto state = try_menu_records_mut(world);
  if (!state) return;
  const match::Team team = added[0].second;
  state->core.chose_axis = team == match::Team::Axis;
  dvar_set(state->core, state->stats, "onlinegame", "1");
  dvar_set(state->core, state->stats, "mapname", state::current_map_name());
  close_all_menus(*state);
  drop_local_player_uis(state->local);
  state->core.settings["ui_team"] = std::string(ui_team_value(team));
  // A mission gives the player the guns of its own record.
  if (campaign::campaign_active(world)) {
    for (eng::Entity e : held) lift_hold(world, e);
    return;
  }
  const std::uint32_t players = splitscreen::local_player_count(world);
  // The wait state is taken only when the class menu did open: a player
  // with no menu to answer would never spawn.
  std::vector<eng::Entity> waiting;
  if (hub_on(world) || world.has_resource<SpawnClassMenuSkipped>()) {
    // The hub opens no class menu, nor a harness that drives the spawned player with its given class.
  } else if (players < 2) {
    menu_open(*state, kClassMenu);
    if (is_open(state->core, kClassMenu)) {
      waiting.push_back(added[0].first);
      spdlog::info("ui: the class menu holds player 1 at the spawn");
    }
  } else {
    std::vector<std::pair<eng::Entity, std::uint64_t>> slots;
    std::vector<match::Team> teams;
    for (auto [e, slot, pawn] : world.query<const splitscreen::LocalSlot, const combat::Pawn>()) {
      slots.emplace_back(e, slot.slot);
      teams.push_back(pawn.team);
    }
    for (std::size_t i = 0; i < slots.size(); ++i) {
      const std::size_t s = slots[i].second;
      if (s >= 4) continue;
      set_local_player_team(*state, s, kClassMenu, static_cast<std::uint8_t>(teams[i]));
      if (slot_class_menu_open(state->local, s)) {
        waiting.push_back(slots[i].first);
        spdlog::info("ui: the class menu holds player {} at the spawn", s + 1);
      }
    }
  }
  for (eng::Entity e : held)
    if (std::find(waiting.begin(), waiting.end(), e) == waiting.end()) lift_hold(world, e);
  for (eng::Entity e : waiting)
    if (std::find(held.begin(), held.end(), e) == held.end()) put_into_wait(world, e);
  give_starting_classes(world, waiting);
}

loadout::PawnClass starting_class(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                                  const ClassResolver& resolve) {
  if (auto cls = resolve(core, stats, content, kFirstDefaultClass)) return std::move(*cls);
  // Without the class table: the stock class.
  return loadout::stock_class();
}

void give_starting_classes(eng::World& world, std::span<const eng::Entity> waiting) {
  std::vector<std::uint64_t> slots;
  for (auto [e, slot] :
       world.query<const splitscreen::LocalSlot>(eng::With<combat::Pawn>{}, eng::Without<loadout::PawnClass>{}))
    if (slot.slot <= 3 && std::find(waiting.begin(), waiting.end(), e) == waiting.end()) slots.push_back(slot.slot);
  auto* pending = world.try_resource_mut<loadout::PendingClasses>();
  if (slots.empty() || !pending || !ui_records_present(world)) return;
  std::sort(slots.begin(), slots.end());
  const loadout::PawnClass cls =
      starting_class(world.resource<MenuCore>(), world.resource<StatsStore>(),
                     world.resource<assets::ContentRecord>().content, state_class_resolver());
  for (std::uint64_t s : slots) start_with_class(*pending, s, cls);
}

void ingame_menu_input(eng::World& world) {
  struct Local {
    bool menu_was_open = false;
  };
  Local& local = world.local<Local>();
  auto state = try_menu_records_mut(world);
  if (!state) return;
  // The hub leaves through its own request handling.
  if (state->core.leave_match_requested && !hub_on(world)) {
    state->core.leave_match_requested = false;
    close_all_menus(*state);
    drop_local_player_uis(state->local);
    world.resource_mut<eng::NextState<GameState>>().set(GameState::Frontend);
    return;
  }
  // End Game: the menus close and the match ends now, its final board and
  // summary following as after any end (also from a split-screen player's menu).
  if (state->core.end_match_requested) {
    state->core.end_match_requested = false;
    close_all_menus(*state);
    for (LocalPlayerUi& p : state->local.local_player_uis) p.open.clear(), p.last_top_menu.reset();
    world.insert_resource(match::EndMatchNow{});
    return;
  }
  if (splitscreen::local_player_count(world) > 1) return;
  const PlayerFacts facts = slot_player_facts(world, 0);
  apply_effects(world, 0, ingame_class_menu(world, *state, 0, facts));
  // The records are fetched again: the effects changed the world.
  state.reset();
  if (auto again = try_menu_records_mut(world)) state.emplace(*again);
  // A class menu that must be answered has no way back (its "back" closes
  // nothing then): it offers no Back row.
  if (state && facts.awaiting)
    for (std::size_t i = 0; i < state->core.open.size(); ++i)
      if (state->core.open[i].name == kClassMenu) menu_set_item_visible(state->core, kClassMenu, "cac_back", false);
  const auto* keys = world.try_resource<eng::ButtonInput<eng::KeyCode>>();
  const bool escape = keys && keys->just_pressed(eng::KeyCode::Escape);
  if (state->core.open.empty() && !state->core.escape_handled && !facts.awaiting && escape) {
    state->local.active_slot = 0;
    menu_open(*state, pause_menu_name(hub_on(world)));
  }
  const bool open = !state->core.open.empty();
  if (open || local.menu_was_open) {
    // The menus draw their own pointer.
    eng::request_cursor(world, {false, open ? eng::CursorGrabMode::None : eng::CursorGrabMode::Locked});
    local.menu_was_open = open;
  }
}

void team_switch_apply(eng::World& world) {
  auto state = try_menu_records_mut(world);
  if (!state || !state->core.pending_team) return;
  const auto [slot, request] = std::move(*state->core.pending_team);
  state->core.pending_team.reset();
  std::uint32_t allies = 0, axis = 0;
  std::optional<std::pair<eng::Entity, match::Team>> mine;
  for (auto [e, pawn] : world.query<const combat::Pawn>()) {
    (pawn.team == match::Team::Axis ? axis : allies) += 1;
    if (const auto* s = world.get<splitscreen::LocalSlot>(e); s && s->slot == slot) mine = std::pair{e, pawn.team};
  }
  if (!mine) return;
  // A guest's switch is the host's to make, by a message that turns the
  // soldier to the other side; its pawn's team is the host's word alone.
  // Until that word shows the team last asked for, the older word does not
  // count, or a second request meanwhile would turn the soldier back.
  struct Asked {
    std::optional<match::Team> team;
    std::optional<eng::Entity> pawn;
    float at = 0;
  };
  Asked& in_flight = world.local<Asked>();
  const auto* online = world.try_resource<netplay::OnlineSession>();
  const bool sent = online && online->connected;
  const bool guest = sent && match::is_guest(world);
  const float now = match_now(world);
  if (in_flight.team && (!guest || in_flight.pawn != mine->first || *in_flight.team == mine->second ||
                         now - in_flight.at > kTeamAskWait))
    in_flight.team.reset();
  const match::Team current = in_flight.team.value_or(mine->second);
  const match::Team team = team_switch_choice(request, current, allies, axis);
  if (team == current) return;
  spdlog::info("ui: player {} joins {}", slot + 1, team_word(team));
  if (sent) netplay::online_send_lobby_message(world, 0, multiplayer::protocol::lobby::SwitchTeam{});
  if (guest) in_flight = {team, mine->first, now};
  if (!guest)
    if (auto* pawn = world.get_mut<combat::Pawn>(mine->first)) pawn->team = team;
  // The records are fetched again: the effects changed the world.
  state.reset();
  if (auto again = try_menu_records_mut(world)) state.emplace(*again);
  if (slot == 0) state->core.chose_axis = team == match::Team::Axis;
  put_into_wait(world, mine->first);
  bool asked = false;
  if (splitscreen::local_player_count(world) < 2) {
    state->core.settings["ui_team"] = std::string(ui_team_value(team));
    state->local.active_slot = 0;
    menu_open(*state, kClassMenu);
    asked = is_open(state->core, kClassMenu);
  } else {
    set_local_player_team(*state, slot, kClassMenu, static_cast<std::uint8_t>(team));
    asked = slot_class_menu_open(state->local, slot);
  }
  // Without a class menu to answer, the wait would never end: the player
  // comes back on the new team with the starting class.
  if (asked || slot > 3) return;
  auto* pending = world.try_resource_mut<loadout::PendingClasses>();
  if (!pending || pending->slots[slot]) return;
  start_with_class(*pending, slot,
                   starting_class(state->core, state->stats, state->content.content, state_class_resolver()));
}

namespace {
bool ui_present(const eng::World& w) { return ui_records_present(w); }
// The spawn's answer also runs while the match's menus are on their way.
bool ui_present_or_coming(const eng::World& w) { return ui_present(w) || w.has_resource<MatchMenusLoading>(); }
}  // namespace

void ingame_menus_register(eng::App& app) {
  // The menus are drawn over the body camera's overlay laid out this frame,
  // with the frame's close requests and focus taken.
  app.add_systems(eng::Update, {spawn_class_menu_open, ingame_menu_input, team_switch_apply})
      .in_set(state::Step::Screens)
      .after(MenuSet::Focus)
      .chain()
      .after(MenuSet::MenuInput)
      .run_if(eng::and_(eng::in_state(GameState::InGame), ui_present_or_coming))
      .reads<combat::MatchStart>()
      .reads<hq::HubActive>()
      .reads<::world::CampaignLevelRunning>()
      .reads<splitscreen::LocalPlayerCount>()
      .reads<SpawnClassMenuSkipped>()
      .reads<match::NetStart>()
      .reads<combat::RespawnHolds>()
      .reads<combat::Pawn, eng::ButtonInput<eng::KeyCode>, eng::State<state::GameState>, eng::Time,
             movement::LocalPlayer, splitscreen::LocalSlot>()
      .writes<movement::Dead, eng::CursorRequest, player::AwaitingClass, loadout::PendingClasses, movement::Frozen,
              ui::MenuCore, ui::StatsStore, ui::LobbyView, ui::FindMatchView, ui::BrowserView, ui::FrontEndView,
              ui::ClassEditor, ui::LocalMenus, ui::ingame::MatchMenusLoading>()
      .reads<ui::assets::ContentRecord>()
      .writes<combat::Respawned>()
      .writes<match::EndMatchNow>()
      .reads<settings::Settings>()
      .reads<ui::MatchFigures>()
      .sends<settings::Set>()
      .in_set(ingame_menu_input, ui::ingame::IngameOrder::IngameMenuInput)
      .in_set(spawn_class_menu_open, ui::ingame::IngameOrder::SpawnClassMenuOpen)
      .in_set(team_switch_apply, ui::ingame::IngameOrder::TeamSwitchApply);
}

}  // namespace ui::ingame
