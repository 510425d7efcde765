/*
 * Turns a pawn's class into guns and live weapon state, and runs weapon switching each frame. A
 * choice waiting in PendingClasses becomes the pawn's PawnClass, a pawn with a class but no
 * Loadout (or one just respawned) gets a build, keys become a SwitchInput request, and the switch
 * step acts on it. These four systems are chained in that order, so a choice can arm a pawn within
 * one frame. Removing a Loadout is how code here asks for a rebuild. combat::LoadoutFacts mirrors
 * the Loadout: observers follow inserts and removals, and keep_loadout_facts follows changes made
 * in place.
 */
#include "game/loadout/loadout.hpp"

#include <atomic>

#include "base/ascii.hpp"
#include "base/debug_text.hpp"
#include "base/env.hpp"
#include "base/number.hpp"
#include "engine/core/log.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/input/button_input.hpp"
#include "engine/input/input.hpp"
#include "engine/input/key_code.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/loadout_view.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/content/content.hpp"
#include "game/grenades/grenades.hpp"
#include "game/loadout/switch.hpp"
#include "game/movement/mover.hpp"
#include "game/perks/last_stand.hpp"
#include "game/player/input_set.hpp"
#include "game/player/local_player.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/weapons/shot.hpp"
#include "game/weapons/weapons.hpp"

namespace loadout {
namespace {

// Shared by all worlds in the process and never reset. give_loadout tries a pawn whose class
// resolves no gun again every frame, so without this flag the warning would repeat just as often.
std::atomic<bool> g_none_found_warned{false};

// The span views the list the Content resource points to and owns nothing; it is empty when there
// is no content.
std::span<const drelk::Zone> match_zones(const eng::World& world) {
  const auto* content = world.try_resource<content::Content>();
  if (!content || !content->zones) return {};
  return *content->zones;
}

float now_secs(const eng::World& world) {
  const auto* t = world.try_resource<eng::Time>();
  return t ? t->elapsed_secs() : 0.0f;
}

std::string gun_text(const ClassGun& g) {
  return fmt::format("{} camo {} extra {}", g.spec, g.camo, g.extra.value_or("none"));
}

// Builds and inserts the loadout; false when no gun resolved.
bool build_into(eng::World& world, eng::Entity e, const PawnClass& cls, bool local) {
  // Other pawns are built with the laser off, whatever the environment says.
  const bool laser = local && base::env_present("TARNWICK_LASER");
  auto built = build_loadout(match_zones(world), cls, laser);
  if (!built) {
    // exchange returns the old value, so exactly one caller sees false and logs.
    if (!g_none_found_warned.exchange(true)) eng::log::warn("class {}: none of its weapons were found", cls.name);
    return false;
  }
  // A pawn without a Mover still gets its guns; only the sprint scale is skipped.
  if (auto* mover = world.get_mut<movement::Mover>(e)) mover->sprint_scale = built->sprint_scale;
  // Has to come before the inserts, which move the loadout out of `built`. The level test saves
  // formatting a line nobody would see.
  if (local && eng::log::enabled(eng::log::Level::Info))
    eng::log::info("{}", class_line(built->loadout.cls, built->loadout.weapons));
  // Replaces the whole weapon state, so clip, reserve and shot count start afresh.
  world.insert(e, std::move(built->live));
  // The empty SwitchInput drops a request made against the previous set of guns.
  world.insert(e, std::move(built->loadout), combat::DamageScale{built->damage_scale}, SwitchInput{});
  return true;
}

}  // namespace

// Zero is both a real value and the answer to bad text, and callers cannot tell them apart: "+12"
// gives 12, while "-3", "1x", "++1" and "" give 0.
std::uint64_t switch_number(std::string_view s) {
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty()) return 0;
  // With only digits let through, overflow is what remains for parse_u64 to refuse.
  for (char c : s)
    if (c < '0' || c > '9') return 0;
  return base::parse_u64(s).value_or(0);
}

// Text such as "ak47:reflex@3" gives a first gun with spec "ak47:reflex", label "AK47:REFLEX" and
// camo 3. The second gun is fixed, and no special grenade is set.
std::optional<PawnClass> debug_class(std::optional<std::string_view> loadout, std::optional<std::string_view> perks,
                                     std::optional<std::string_view> inventory,
                                     std::optional<std::string_view> inventory_camo) {
  if (!loadout) return std::nullopt;
  PawnClass c;
  c.name = "Debug";
  std::string_view spec = *loadout;
  std::uint64_t camo = 0;
  if (const auto at = spec.find('@'); at != std::string_view::npos) {
    camo = switch_number(spec.substr(at + 1));
    spec = spec.substr(0, at);
  }
  c.guns.push_back({std::string(spec), base::to_ascii_upper(spec), std::nullopt, camo});
  c.guns.push_back({"beretta", "BERETTA", std::nullopt, 0});
  if (perks) {
    // Empty pieces are kept: "a,,b" yields three perks, the middle one empty. On the last piece
    // comma is npos, so substr takes the rest and the loop ends.
    std::string_view rest = *perks;
    while (true) {
      const auto comma = rest.find(',');
      c.perks.emplace_back(rest.substr(0, comma));
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  if (inventory) c.inventory = std::string(*inventory);
  if (inventory_camo) c.inventory_camo = switch_number(*inventory_camo);
  return c;
}

// The guns come from `weapons`, not from cls.guns, so the line shows what was built. The stock
// class would read: class Default: [ak47 camo 0 extra none, beretta camo 0 extra none] perks [],
// flash_grenade, none.
std::string class_line(const PawnClass& cls, std::span<const ClassGun> weapons) {
  std::string guns = "[";
  for (std::size_t i = 0; i < weapons.size(); ++i) guns += (i ? ", " : "") + gun_text(weapons[i]);
  guns += "]";
  std::string perks = "[";
  for (std::size_t i = 0; i < cls.perks.size(); ++i) perks += (i ? ", " : "") + base::debug_quote(cls.perks[i]);
  perks += "]";
  return fmt::format("class {}: {} perks {}, {}, {}", cls.name, guns, perks, cls.special.value_or("none"),
                     cls.inventory.value_or("none"));
}

// True only when the loadout was built during this call. After false on a living pawn the class is
// still stored, and give_loadout builds from it once the pawn has both a WeaponState and a Mover.
bool issue_loadout(eng::World& world, eng::Entity pawn, PawnClass cls) {
  if (!world.is_alive(pawn)) return false;
  const bool ready = world.has<weapons::WeaponState>(pawn) && world.has<movement::Mover>(pawn);
  // Copied rather than moved, because build_into reads cls again below.
  world.insert(pawn, cls);
  if (!ready) {
    if (world.has<Loadout>(pawn)) world.remove<Loadout>(pawn);
    return false;
  }
  if (build_into(world, pawn, cls, world.has<movement::LocalPlayer>(pawn))) return true;
  // A failed build leaves the former Loadout untouched; kept, it would describe a class the pawn
  // no longer has.
  if (world.has<Loadout>(pawn)) world.remove<Loadout>(pawn);
  return false;
}

PawnClass stock_class() {
  PawnClass cls;
  cls.name = "Default";
  cls.guns = {ClassGun{"ak47", "AK47", std::nullopt, 0}, ClassGun{"beretta", "BERETTA", std::nullopt, 0}};
  cls.special = "flash_grenade";
  return cls;
}

// The limit is strict: 10 seconds into the match passes, exactly 15 does not. Without a match
// start the answer is no, and the class waits for the next spawn.
bool takes_class_now(std::uint32_t shots, float now, std::optional<float> match_start) {
  return shots == 0 && match_start && now - *match_start < 15.0f;
}

// A choice stays in its slot until a pawn with that slot number turns up. The class is then stored
// at once, but the guns change now only for a living, unhurt pawn that passes takes_class_now.
void assign_pending_class(eng::World& world) {
  if (!world.has_resource<PendingClasses>()) return;
  const float now = now_secs(world);
  const float full = combat::max_health(world);
  const std::optional<float> start = combat::match_start_time(world);
  struct Todo {
    eng::Entity e;
    PawnClass cls;
  };
  // Matches are gathered first because the second loop adds and removes components, which must not
  // happen while the query is being walked.
  std::vector<Todo> todo;
  {
    auto& pending = world.resource_mut<PendingClasses>();
    for (auto [e, slot, pawn, health, state] :
         world.query<splitscreen::LocalSlot, combat::Pawn, combat::Health, weapons::WeaponState>()) {
      // The slot number indexes pending.slots, so the range test has to come first.
      if (slot.slot > 3 || !pending.slots[slot.slot]) continue;
      todo.push_back({e, std::move(*pending.slots[slot.slot])});
      // A moved-from optional still holds a value, so without the reset an emptied class would be
      // applied next frame.
      pending.slots[slot.slot].reset();
    }
  }
  for (Todo& t : todo) {
    world.insert(t.e, std::move(t.cls));
    const combat::Pawn* pawn = world.get<combat::Pawn>(t.e);
    const combat::Health* health = world.get<combat::Health>(t.e);
    const bool dead = world.has<movement::Dead>(t.e);
    // Remembered here because the marker is already gone when the dead branch asks for it.
    const bool awaiting = world.has<player::AwaitingClass>(t.e);
    // The choice ends the wait, standing or dead: a pawn a round's respawn
    // stood up with the menu open stays marked no longer, which would keep
    // its later deaths from watching a teammate.
    if (awaiting) world.remove<player::AwaitingClass>(t.e);
    if (health->hp < full || dead) {
      // Only a dead pawn that was waiting for a class has its respawn moved up to now. One that
      // merely changes class while dead keeps its timer.
      if (dead && awaiting && !combat::respawn_held(world, static_cast<std::uint8_t>(pawn->team)))
        if (auto* d = world.get_mut<movement::Dead>(t.e)) d->respawn_at = now;
      continue;
    }
    const weapons::WeaponState* state = world.get<weapons::WeaponState>(t.e);
    // give_loadout runs next in the chain and rebuilds the pawn in the same frame.
    if (takes_class_now(state->shots, now, start) && world.has<Loadout>(t.e)) world.remove<Loadout>(t.e);
  }
}

void give_loadout(eng::World& world) {
  std::vector<eng::Entity> respawned;
  // The swap empties the list, so each respawn counts once; left in place, it would refill the
  // pawn's ammunition every frame.
  respawned.swap(world.resource_mut<combat::Respawned>().pawns);
  std::vector<eng::Entity> todo;
  for (auto [e, cls, state, mover] : world.query<PawnClass, weapons::WeaponState, movement::Mover>()) {
    if (world.has<Loadout>(e) && std::find(respawned.begin(), respawned.end(), e) == respawned.end()) continue;
    todo.push_back(e);
  }
  for (eng::Entity e : todo) {
    // A copy, since build_into inserts components on this same entity while still reading the
    // class.
    const PawnClass cls = *world.get<PawnClass>(e);
    build_into(world, e, cls, world.has<movement::LocalPlayer>(e));
  }
}

void read_switch_keys(eng::World& world) {
  // Each pawn reads its own record's keys and wheel, whatever its device: a
  // pad's top button turns that record's wheel (the next weapon) and its
  // bound buttons press the record's keys.
  for (auto [e, input, l, request] :
       world.query<const splitscreen::PlayerInput, Loadout, eng::Mut<SwitchInput>>()) {
    SwitchKeys k;
    k.any_pressed = !input.keys.get_just_pressed().empty();
    k.key1 = input.key_pressed(eng::KeyCode::Digit1);
    k.key2 = input.key_pressed(eng::KeyCode::Digit2);
    k.key3 = input.key_pressed(eng::KeyCode::Digit3);
    k.wheel = input.scroll;
    // A frame without input leaves an earlier request standing, and so does a key that maps to no
    // slot.
    if (!k.any_pressed && k.wheel == 0.0f) continue;
    if (auto s = switch_request_from_keys(l, k)) request.slot = s;
  }
}

// Both the insert observer and keep_loadout_facts build the facts here. A field added here also
// needs a comparison in keep_loadout_facts, or changes to it go unnoticed.
combat::LoadoutFacts loadout_facts(const Loadout& loadout) {
  return {loadout.cls.perks, loadout.cls.special, loadout.switch_phase};
}

void keep_loadout_facts(eng::World& world) {
  std::vector<eng::Entity> apart;
  for (auto [e, l, facts] : world.query<const Loadout, const combat::LoadoutFacts>())
    if (facts.switch_variant != l.switch_phase || facts.perks != l.cls.perks || facts.special_grenade != l.cls.special)
      apart.push_back(e);
  for (eng::Entity e : apart) *world.get_mut<combat::LoadoutFacts>(e) = loadout_facts(*world.get<Loadout>(e));
}

// These cover a Loadout being inserted or removed. Writes through Mut<Loadout> are neither, so
// systems that make them call keep_loadout_facts afterwards.
void keep_facts_with_loadouts(eng::App& app) {
  app.add_observer([](eng::World& world, const eng::OnInsert<Loadout>& added) {
    if (const Loadout* l = world.get<Loadout>(added.entity)) world.insert(added.entity, loadout_facts(*l));
  });
  app.add_observer([](eng::World& world, const eng::OnRemove<Loadout>& gone) {
    if (world.has<combat::LoadoutFacts>(gone.entity)) world.remove<combat::LoadoutFacts>(gone.entity);
  });
}

void run_weapon_switch(eng::World& world) {
  // One frame record serves all pawns: the time is shared, while offhand and downed are
  // overwritten for each pawn before its step.
  SwitchFrame f;
  f.now = now_secs(world);
  for (auto [e, state, input, l, request] :
       world.query<eng::Mut<weapons::WeaponState>, eng::Mut<weapons::WeaponInput>, eng::Mut<Loadout>,
                   eng::Mut<SwitchInput>>()) {
    f.offhand = world.has<grenades::Offhand>(e);
    f.downed = world.has<perks::Downed>(e);
    weapon_switch_step(l, state, input, request, f);
  }
  keep_loadout_facts(world);
}

// The Added filter limits this to pawns that have newly gone down, so the pistol is not handed out
// again on later frames.
void last_stand_sidearm(eng::World& world) {
  const float now = now_secs(world);
  const auto zones = match_zones(world);
  for (auto [e, downed, state, l] :
       world.query<perks::Downed, eng::Mut<weapons::WeaponState>, eng::Mut<Loadout>>(eng::Added<perks::Downed>{}))
    last_stand_pistol(zones, l, state, now);
  keep_loadout_facts(world);
}

void LoadoutPlugin::build(eng::App& app) {
  keep_facts_with_loadouts(app);
  PendingClasses pending;
  const auto text = [](const char* name) { return base::env_text(name); };
  // These strings own the text that the views passed to debug_class point into, so they must
  // outlive that call; the class copies what it keeps.
  const auto loadout = text("TARNWICK_LOADOUT"), perks = text("TARNWICK_PERKS"), inv = text("TARNWICK_INVENTORY"),
             camo = text("TARNWICK_INVENTORY_CAMO");
  const auto view = [](const std::optional<std::string>& s) {
    return s ? std::optional<std::string_view>(*s) : std::nullopt;
  };
  // Every slot gets a copy, used up like a menu choice, so a later choice replaces it.
  if (auto debug = debug_class(view(loadout), view(perks), view(inv), view(camo)))
    for (auto& slot : pending.slots) slot = *debug;
  app.insert_resource(std::move(pending));
  app.init_resource<combat::Respawned>();
  // Losing Dead is what counts as a respawn; give_loadout picks the entity up on its next run.
  app.add_observer([](eng::World& w, const eng::OnRemove<movement::Dead>& ev) {
    if (auto* r = w.try_resource_mut<combat::Respawned>()) r->pawns.push_back(ev.entity);
  });
  app.add_systems(eng::Update, {assign_pending_class, give_loadout, read_switch_keys, run_weapon_switch})
      .chain()
      .in_set(LoadoutSet::Chain)
      .reads<combat::RespawnHolds, combat::MatchStart>()
      .writes<combat::LoadoutFacts>()
      .in_set(state::Step::Spawn)
      .reads<combat::MatchRules>()
      .reads<combat::Health, combat::Pawn, content::Content, eng::Time, splitscreen::LocalSlot,
             splitscreen::PlayerInput>()
      .writes<combat::DamageScale, loadout::Loadout, loadout::PendingClasses, combat::Respawned, loadout::SwitchInput, movement::Mover, weapons::WeaponInput, weapons::WeaponState>()
      .writes<movement::Dead, player::AwaitingClass>()
          .inserts<loadout::PawnClass>();
  // The grenades are thrown (and restocked, and the explosives launched)
  // with the facts of the loadout the chain and the last stand gave.
  app.add_systems(eng::Update, last_stand_sidearm)
      .after(LoadoutSet::Chain)
      .writes<combat::LoadoutFacts>()
      .in_set(state::Step::Spawn)
      .reads<combat::Downed, content::Content, eng::Time>()
      .writes<loadout::Loadout, weapons::WeaponState>();
}

}  // namespace loadout
