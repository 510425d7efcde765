#include "game/ui/hud/events.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/radar.hpp"
#include "game/explosives/defs.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/loadout/loadout.hpp"
#include "game/netplay/mixed_content.hpp"
#include "game/player/local_player.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/tune/store.hpp"
#include "game/ui/hud/feedback.hpp"
#include "game/ui/hud/tunables.hpp"
#include "game/ui/records/shown_names.hpp"
#include "game/weapons/shot.hpp"
#include "game/weapons/state.hpp"

namespace ui::hud {
namespace {

constexpr std::array<float, 3> kFriendly{0.6f, 0.85f, 1.0f}, kEnemy{1.0f, 0.45f, 0.4f}, kWhite{1, 1, 1};

void add_text(HudState& hud, std::string text, float now, std::optional<std::uint64_t> view = std::nullopt) {
  hud.notices.push_back(Notice{{NoticePart{NoticePart::Text{std::move(text), kWhite}}}, now, view});
}

// The called-in line a viewer sees (none for an enemy's call other than a UAV).
std::optional<NoticePart::Localized> called_in_line(const killstreaks::StreakNotice::CalledIn& call,
                                                    const std::optional<Viewer>& viewer, bool ffa) {
  const bool ours = ffa ? (viewer && call.name == viewer->name) : call.team == (viewer ? viewer->team : 0);
  using K = killstreaks::StreakKind;
  using L = NoticePart::Localized;
  if (!ours && call.kind != K::Uav) return std::nullopt;
  switch (call.kind) {
    case K::Uav:
      if (ours) return L{{call.name, "30"}, "MP_WAR_RADAR_ACQUIRED", "UAV Recon called in by &&1 for &&2 seconds"};
      return L{{"30"}, "MP_WAR_RADAR_ACQUIRED_ENEMY", "Enemy acquired UAV Recon for &&1 seconds"};
    case K::CarePackage: return L{{call.name}, "MP_CAREPACKAGE_INBOUND", "Care Package called in by &&1"};
    case K::Airstrike: return L{{call.name}, "MP_WAR_AIRSTRIKE_INBOUND", "Airstrike called in by &&1"};
    case K::Sentry: return L{{call.name}, "MP_SENTRY_INBOUND", "Sentry Gun called in by &&1"};
    case K::Helicopter: return L{{call.name}, "MP_HELICOPTER_INBOUND", "Helicopter called in by &&1"};
  }
  return std::nullopt;
}

std::string_view kind_name(std::uint8_t kind) {
  static constexpr std::string_view kNames[] = {"UAV", "Care Package", "Airstrike", "Sentry Gun", "Helicopter"};
  return kind < 5 ? kNames[kind] : std::string_view{};
}

glm::vec3 position_of(const eng::World& world, eng::Entity e) {
  if (const auto* g = world.get<eng::GlobalTransform>(e)) return g->translation();
  if (const auto* t = world.get<eng::Transform>(e)) return t->translation;
  return glm::vec3(0.0f);
}

std::string current_slot_name(const eng::World& world, eng::Entity e) {
  const auto* l = world.get<loadout::Loadout>(e);
  if (!l || l->live_slot >= l->weapons.size()) return {};
  return l->weapons[l->live_slot].spec;
}

// The icon of what made a kill, from its record: a kill streak's cause, a
// grenade's, an explosive's kill icon (its definition by key, else the first
// whose label is the weapon's), the knife's, else the attacker's gun's.
NoticePart::Icon weapon_icon(const eng::World& world, const combat::Killed& kill, eng::Entity attacker) {
  const std::string_view label = kill.weapon;
  // Kill-streak kills show their cause's key with the cause's width factor.
  if (const auto cause = killstreaks::streak_death_cause(label)) return {std::string(cause->key), cause->factor};
  if (kill.kind == combat::DamageKind::Streak)
    if (const auto cause = killstreaks::streak_death_cause(kill.source)) return {std::string(cause->key), cause->factor};
  if (label == "Flashbang") return {"hud_us_flashgrenade", 1};
  if (label == "Frag Grenade") return {"hud_us_grenade", 1};
  if (label == "Stun Grenade") return {"hud_us_stungrenade", 1};
  if (label == "Smoke Grenade") return {"hud_us_smokegrenade", 1};
  if (const auto* defs = world.try_resource<weapons::ExplosiveDefs>()) {
    if (kill.kind == combat::DamageKind::Explosive)
      if (const weapons::ExplosiveDef* def = defs->find(kill.source)) return {def->kill_icon, 1};
    for (const auto& [key, def] : defs->defs)
      if (!label.empty() && def.display_name == label) return {def.kill_icon, 1};
  }
  if (kill.kind == combat::DamageKind::Melee || label == "knife") return {"killiconmelee", 1};
  std::string icon = "hud_icon_ak47";
  std::int32_t ratio = 2;
  if (const auto* ws = world.get<weapons::WeaponState>(attacker); ws && ws->stats) {
    icon = ws->stats->kill_icon;
    ratio = ws->stats->kill_icon_ratio;
  }
  ratio = std::clamp(ratio, 0, 2);
  return {icon, ratio == 0 ? 1.0f : ratio == 1 ? 2.0f : 4.0f};
}

// Whether `other` is on the viewer's side (without a viewer: team 0's).
bool friendly_to(const std::optional<Viewer>& viewer, bool ffa, const combat::Pawn& other) {
  if (!viewer) return static_cast<std::uint8_t>(other.team) == 0;
  if (ffa) return other.id == viewer->id;
  return static_cast<std::uint8_t>(other.team) == viewer->team;
}

// Whether two viewers see one radar: one team, in free-for-all one pawn.
bool same_side(const std::optional<Viewer>& a, const std::optional<Viewer>& b, bool ffa) {
  if (!a || !b) return !a && !b;
  return ffa ? a->entity == b->entity : a->team == b->team;
}

// The record's UAV sweep for the viewer's side: the first UAV of that side,
// a new set of pings at each of its sweeps (every 4 s from its start).
void uav_sweep(const eng::World& world, HudState& hud, const std::optional<Viewer>& viewer, bool ffa, float now) {
  if (!viewer) return;
  const killstreaks::uav::Sweep* first = nullptr;
  if (const auto* radar = world.try_resource<killstreaks::uav::Radar>())
    for (const auto& s : radar->sweeps) {
      const bool mine = ffa ? (std::holds_alternative<killstreaks::uav::PawnOwner>(s.owner) &&
                               std::get<killstreaks::uav::PawnOwner>(s.owner).pawn == viewer->entity)
                            : (std::holds_alternative<killstreaks::uav::TeamOwner>(s.owner) &&
                               std::get<killstreaks::uav::TeamOwner>(s.owner).team == viewer->team);
      if (mine) {
        first = &s;
        break;
      }
    }
  if (!first || !(first->start <= now && now < first->end)) {
    hud.sweep_active = false;
    return;
  }
  const double k = std::floor((static_cast<double>(now) - first->start) * 0.25);
  const auto index = static_cast<std::uint32_t>(std::clamp(k, 0.0, double(std::numeric_limits<std::uint32_t>::max())));
  if (hud.sweep_active && hud.sweep_index == index) return;
  hud.sweep_active = true;
  hud.sweep_index = index;
  hud.sweep_time = first->start + 4.0f * static_cast<float>(index);
  hud.uav_pings.clear();
  // The radar's contacts of the viewer's side: its enemies, less the jammers.
  const combat::Pawn* me = world.get<combat::Pawn>(viewer->entity);
  for (const combat::RadarContact& c :
       combat::radar_contacts(world, me, static_cast<combat::Team>(viewer->team), hud.sweep_time))
    hud.uav_pings.push_back(TimedPoint{c.position, c.stamp});
}

// Apps without the producers of a message (menu tests) have no queue for it.
template <class M>
bool has_queue(const eng::World& world) {
  return world.has_resource<eng::Messages<M>>();
}

}  // namespace

void hud_notices_expire(std::vector<Notice>& notices, float now) {
  std::erase_if(notices, [&](const Notice& n) { return !(now - n.time < 5); });
}

void hud_notices_trim(std::vector<Notice>& notices, std::size_t views) {
  views = std::clamp<std::size_t>(views, 1, kMaxViews);
  std::array<std::size_t, kMaxViews> shown{};
  std::vector<bool> keep(notices.size(), false);
  for (std::size_t i = notices.size(); i-- > 0;) {
    const Notice& n = notices[i];
    const std::size_t first = n.view ? *n.view : 0, last = n.view ? *n.view + 1 : views;
    for (std::size_t v = first; v < last && v < views; ++v) keep[i] = keep[i] || shown[v] < kFeedRows;
    if (keep[i])
      for (std::size_t v = first; v < last && v < views; ++v) ++shown[v];
  }
  std::size_t i = 0;
  std::erase_if(notices, [&](const Notice&) { return !keep[i++]; });
}

namespace {

// The frame's views' players, walked from the pawns.
FrameViewers find_viewers(eng::World& world) {
  FrameViewers found;
  // The main local player is slot 0's pawn; a local pawn without a slot
  // stands in when no pawn holds slot 0.
  for (auto [e, pawn] : world.query<const combat::Pawn>(eng::With<movement::LocalPlayer>{})) {
    const auto* slot = world.get<splitscreen::LocalSlot>(e);
    if (slot && slot->slot != 0) continue;
    if (found.local && !slot) continue;
    found.local = Viewer{e, pawn.name, pawn.id, static_cast<std::uint8_t>(pawn.team)};
    if (slot) break;
  }
  found.views.assign(1, found.local);
  for (auto [e, slot, pawn] : world.query<const splitscreen::LocalSlot, const combat::Pawn>()) {
    if (slot.slot >= kMaxViews) continue;
    if (found.views.size() <= slot.slot) found.views.resize(slot.slot + 1);
    if (slot.slot > 0 || !found.local)
      found.views[slot.slot] = Viewer{e, pawn.name, pawn.id, static_cast<std::uint8_t>(pawn.team)};
  }
  return found;
}

}  // namespace

void hud_find_viewers(eng::World& world) { world.resource_mut<FrameViewers>() = find_viewers(world); }

namespace {

// What every step of a frame's events reads: the clock, the mode and the
// views' players.
struct EventFrame {
  float now = 0;
  bool ffa = false;
  std::optional<Viewer> viewer;                // the main local player
  std::vector<std::optional<Viewer>> viewers;  // each view's player
  // The frame's damage, hits and kills, read once for every view.
  FrameCombat combat;
  bool friendly(const combat::Pawn& other) const { return friendly_to(viewer, ffa, other); }
};

// Each view's radar record: views on one side share the first one's record.
struct Radars {
  std::vector<std::optional<Viewer>> sides;  // each view's player, for its side
  std::vector<HudState*> records;            // each view's HUD record
  std::vector<std::size_t> owners;           // the views whose records hold a side's radar
};

// A class fitted for the host: its guns' names are keys, shown as their texts when drawn.
void take_class_notices(eng::World& world, const EventFrame& f, HudState& hud) {
  if (!has_queue<netplay::MixedContentNotice>(world)) return;
  for (const netplay::MixedContentNotice& n : world.read<netplay::MixedContentNotice>()) {
    NoticePart::Named line;
    line.text = netplay::class_changed_text(n.guns, [&](std::string_view name) {
      line.names.emplace_back(name);
      return "&&" + std::to_string(line.names.size());
    });
    hud.class_notices_to_log.push_back(line);
    hud.notices.push_back(Notice{{NoticePart{std::move(line)}}, f.now, std::nullopt});
  }
}

// The kill streaks' notices: earned and refused streaks, warnings, crates
// and call-ins.
void take_streak_notices(eng::World& world, const EventFrame& f, HudState& hud) {
  if (!has_queue<killstreaks::StreakNotice>(world)) return;
  const float now = f.now;
  for (const killstreaks::StreakNotice& n : world.read<killstreaks::StreakNotice>()) {
    using SN = killstreaks::StreakNotice;
    // A local player's own notices go to that player's view.
    const std::optional<std::uint64_t> own = n.slot < kMaxViews ? std::optional(n.slot) : std::nullopt;
    HudState* record = own == 0 ? &hud : nullptr;
    if (auto* extra = own && *own > 0 ? world.try_resource_mut<ExtraHuds>() : nullptr)
      record = &hud_view_state(hud, *extra, *own);
    if (const auto* earned = std::get_if<SN::Earned>(&n.value)) {
      if (!record) continue;
      record->earned_kills = earned->kills;
      record->earned_kind = static_cast<std::uint8_t>(earned->kind);
      record->earned_time = now;
    } else if (const auto* na = std::get_if<SN::NotAvailable>(&n.value)) {
      if (!record) continue;
      record->unavailable_kind = static_cast<std::uint8_t>(na->kind);
      record->unavailable_time = now;
    } else if (std::holds_alternative<SN::AirstrikeWarning>(n.value)) {
      if (own) add_text(hud, "Airstrike inbound near your position!", now, own);
    } else if (const auto* crate = std::get_if<SN::CrateOpened>(&n.value)) {
      const auto* kind = std::get_if<killstreaks::StreakKind>(&crate->contents);
      if (own)
        add_text(hud, "Care Package: " + std::string(kind ? kind_name(static_cast<std::uint8_t>(*kind)) : "Ammo"), now,
                 own);
    } else if (const auto* call = std::get_if<SN::CalledIn>(&n.value)) {
      // One line for every view when the views see it alike, else each view's own.
      std::vector<std::optional<NoticePart::Localized>> lines;
      for (const std::optional<Viewer>& v : f.viewers) lines.push_back(called_in_line(*call, v, f.ffa));
      const bool alike = std::all_of(lines.begin(), lines.end(), [&](const auto& l) { return l == lines.front(); });
      for (std::size_t v = 0; v < lines.size(); ++v) {
        if (lines[v])
          hud.notices.push_back(
              Notice{{NoticePart{*lines[v]}}, now, alike ? std::nullopt : std::optional<std::uint64_t>(v)});
        if (alike) break;
      }
    }
  }
}

// Each view's radar (UAV sweep and fire pings) is its side's: views on one
// side share the first one's record, the others keep their own; the UAV
// sweeps of the radars' owners run.
Radars share_radars(eng::World& world, const EventFrame& f, HudState& hud) {
  Radars r;
  r.sides.push_back(f.viewer);
  for (std::size_t v = 1; v < f.viewers.size(); ++v) r.sides.push_back(f.viewers[v]);
  r.records.push_back(&hud);
  if (auto* extra = r.sides.size() > 1 ? world.try_resource_mut<ExtraHuds>() : nullptr) {
    hud_view_state(hud, *extra, r.sides.size() - 1);  // grown once: the records stay where they are
    for (std::size_t v = 1; v < r.sides.size(); ++v) r.records.push_back(&hud_view_state(hud, *extra, v));
  }
  for (std::size_t v = 0; v < r.records.size(); ++v) {
    std::size_t first = v;
    for (std::size_t u = 0; u < v; ++u)
      if (same_side(r.sides[u], r.sides[v], f.ffa)) {
        first = u;
        break;
      }
    r.records[v]->radar_view = first;
    if (first == v) {
      r.owners.push_back(v);
      continue;
    }
    // A view that shares another's radar keeps none of its own, so that
    // its own record starts afresh when its side changes.
    r.records[v]->fire_pings.clear();
    r.records[v]->uav_pings.clear();
    r.records[v]->sweep_active = false;
  }
  for (std::size_t v : r.owners) uav_sweep(world, *r.records[v], r.sides[v], f.ffa, f.now);
  return r;
}

// The frame's damage: the main player's damage directions.
void take_damage(eng::World& world, const EventFrame& f, HudState& hud) {
  for (const combat::Damage& d : f.combat.damage) {
    if (!f.viewer || d.victim != f.viewer->entity || !d.attacker || *d.attacker == f.viewer->entity) continue;
    const auto* attacker = world.get<combat::Pawn>(*d.attacker);
    if (!attacker) continue;
    if (!f.friendly(*attacker) || combat::match_hardcore(world))
      hud.damage_directions.push_back(TimedPoint{position_of(world, *d.attacker), f.now});
  }
}

// Every confirmed hit is read each run (messages left unread would be lost
// with the frame); the viewer's hits mark the hitmarker once.
void take_hits(eng::World& world, const EventFrame& f, HudState& hud) {
  bool viewer_hit = false;
  for (const weapons::HitConfirmed& h : f.combat.hits)
    if (f.viewer && h.shooter == f.viewer->entity) viewer_hit = true;
  if (!viewer_hit) return;
  if (f.now - hud.hit_time > 0.7f) hud.hit_start_time = f.now;
  hud.hit_time = f.now;
}

// Unsilenced shots ping the radars of the shooter's enemies.
void take_shots(eng::World& world, const EventFrame& f, const Radars& r) {
  if (!has_queue<weapons::ShotFired>(world)) return;
  for (const weapons::ShotFired& s : world.read<weapons::ShotFired>()) {
    const auto* shooter = world.get<combat::Pawn>(s.shooter);
    if (!shooter) continue;
    if (current_slot_name(world, s.shooter).find("silencer") != std::string::npos) continue;
    for (std::size_t v : r.owners)
      if (!friendly_to(r.sides[v], f.ffa, *shooter))
        r.records[v]->fire_pings[s.shooter] = TimedPoint{position_of(world, s.shooter), f.now};
  }
}

// The kill feed's lines, each from its kill's record (the killing weapon,
// its kind and where it hit) and the pawns' names and sides; and the main
// player's kill mark.
void take_kills(eng::World& world, const EventFrame& f, HudState& hud) {
  const float now = f.now;
  for (const combat::Killed& k : f.combat.kills) {
    const auto* victim = world.is_alive(k.victim) ? world.get<combat::Pawn>(k.victim) : nullptr;
    const std::optional<eng::Entity> killer = combat::kill_killer(world, k);
    const combat::Pawn* attacker = killer ? world.get<combat::Pawn>(*killer) : nullptr;
    if (attacker && f.viewer && *killer == f.viewer->entity) hud.hit_time = hud.kill_time = hud.hit_start_time = now;
    const bool fell = k.kind == combat::DamageKind::Fall || k.weapon == "falling";
    // The names are coloured by each view's own side: one line for every
    // view when the views colour it alike, else each view's own line.
    std::vector<Notice> lines;
    for (const std::optional<Viewer>& v : f.viewers) {
      Notice notice;
      notice.time = now;
      auto colour_of = [&](const combat::Pawn& p) { return friendly_to(v, f.ffa, p) ? kFriendly : kEnemy; };
      if (!attacker) {
        notice.parts.push_back({NoticePart::Icon{fell ? "killiconfalling" : "killiconsuicide", 1}});
      } else {
        notice.parts.push_back({NoticePart::Text{hud_shown_name(world, *killer, attacker->name), colour_of(*attacker)}});
        notice.parts.push_back({weapon_icon(world, k, *killer)});
        if (k.location == combat::HitLocation::Head) notice.parts.push_back({NoticePart::Icon{"killiconheadshot", 1}});
      }
      if (victim) notice.parts.push_back({NoticePart::Text{hud_shown_name(world, k.victim, victim->name), colour_of(*victim)}});
      lines.push_back(std::move(notice));
    }
    const bool alike = std::all_of(lines.begin(), lines.end(), [&](const Notice& n) { return n == lines.front(); });
    for (std::size_t v = 0; v < lines.size(); ++v) {
      if (!alike) lines[v].view = v;
      hud.notices.push_back(std::move(lines[v]));
      if (alike) break;
    }
  }
}

// Old damage directions, pings and notices go; the feed keeps its rows.
void expire_events(const EventFrame& f, HudState& hud, const Radars& r) {
  const float now = f.now;
  std::erase_if(hud.damage_directions, [&](const TimedPoint& t) { return !(now - t.time < 2); });
  const float ping_time = tune::get(tunable::kMinimapEnemyPingTime);
  const float uav_time = tune::get(tunable::kMinimapUavPingTime);
  for (std::size_t v : r.owners) {
    std::erase_if(r.records[v]->fire_pings, [&](const auto& kv) { return now - kv.second.time >= ping_time; });
    std::erase_if(r.records[v]->uav_pings, [&](const TimedPoint& t) { return !(now - t.time < uav_time); });
  }
  hud_notices_expire(hud.notices, now);
  hud_notices_trim(hud.notices, f.viewers.size());
}

}  // namespace

std::string hud_shown_name(const eng::World& world, eng::Entity e, std::string_view pawn_name) {
  const auto* slot = world.get<splitscreen::LocalSlot>(e);
  return shown_name(world.try_resource<ShownNames>(), slot ? std::optional<std::uint64_t>(slot->slot) : std::nullopt,
                    pawn_name);
}

void hud_collect_events(eng::World& world) {
  EventFrame f;
  f.now = world.resource<eng::Time>().elapsed_secs();
  f.ffa = combat::match_mode(world) == combat::kModeFreeForAll;
  // The views' players as the frame's input found them; a world without the
  // HUD's schedule (a test running this step alone) walks them here.
  const FrameViewers* stored = world.try_resource<FrameViewers>();
  const FrameViewers found = stored ? *stored : find_viewers(world);
  f.viewer = found.local;
  f.viewers = found.views.empty() ? std::vector<std::optional<Viewer>>{f.viewer} : found.views;
  // Every queue is read here once, for view 0 and views 2-4 alike (a
  // message read is not seen again by this system).
  if (has_queue<combat::Damage>(world))
    for (const combat::Damage& d : world.read<combat::Damage>()) f.combat.damage.push_back(d);
  if (has_queue<weapons::HitConfirmed>(world))
    for (const weapons::HitConfirmed& h : world.read<weapons::HitConfirmed>()) f.combat.hits.push_back(h);
  if (has_queue<combat::Killed>(world))
    for (const combat::Killed& k : world.read<combat::Killed>()) f.combat.kills.push_back(k);
  auto& hud = world.resource_mut<HudState>();

  take_class_notices(world, f, hud);
  take_streak_notices(world, f, hud);
  const Radars radars = share_radars(world, f, hud);
  take_damage(world, f, hud);
  take_hits(world, f, hud);
  take_shots(world, f, radars);
  take_kills(world, f, hud);
  expire_events(f, hud, radars);
  if (world.has_resource<ExtraHuds>()) extra_view_feedback(world, f.combat);
}

}  // namespace ui::hud
