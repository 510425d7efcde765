/*
 * Lets local pawns rest a weapon on a ledge or the ground and tells the first player when that is
 * possible. Each frame bipod_update looks at every living local pawn and either holds a deployed
 * one still or works out whether it could deploy, from its posture, the collision world and its
 * weapon files. The mounted record reaches the gun through the weapon state's alt_stats, and the
 * BipodHint resource carries the answer to bipod_hint_visibility, which runs next and switches
 * between two entities spawned at match start. Setups read from the catalogue are kept in a
 * process-wide cache under a lock. Components are added and removed through commands once the
 * pawns have been gone through.
 */
#include "game/bipod/bipod.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>

#include "base/built_once.hpp"
#include "base/env.hpp"
#include "base/number.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/collision_world.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/ui/node.hpp"
#include "game/bipod/order_set.hpp"
#include "game/bodycam/overlay_set.hpp"
#include "game/clutter/clutter.hpp"
#include "game/campaign/order_set.hpp"
#include "game/clutter/order_set.hpp"
#include "game/dev/list_filters.hpp"
#include "game/bots/objective.hpp"
#include "game/campaign/soldiers.hpp"
#include "game/collision/layers.hpp"
#include "game/combat/dead.hpp"
#include "game/gamepad/in_use.hpp"
#include "game/modes/order_set.hpp"
#include "game/pads/device/devices.hpp"
#include "game/gamepad/prompts/prompts.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/laser/units.hpp"
#include "game/loadout/loadout.hpp"
#include "game/modes/objectives.hpp"
#include "game/movement/movement.hpp"
#include "game/movement/mover.hpp"
#include "game/ostvald/catalog.hpp"
#include "game/perks/perks.hpp"
#include "game/perks/order_set.hpp"
#include "game/player/input_set.hpp"
#include "game/player/local_player.hpp"
#include "game/netplay/records/net_role.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/supply/supply.hpp"
#include "game/wardrobe/camera.hpp"
#include "game/supply/order_set.hpp"
#include "game/weapons/state.hpp"
#include "game/vision/vision_set.hpp"

namespace bipod {
namespace {

namespace ph = eng::physics;
constexpr float kPi = 3.14159265358979f;
constexpr std::uint32_t kMoveMask = collision::kMaskWorldPlayerClip;

// Strips white space at both ends and returns a view into the same text. The cast to unsigned char
// is needed because std::isspace is undefined for negative char values.
std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// A file value read as a finite decimal number.
std::optional<float> number(const drelk::WeaponFile& f, std::string_view key) {
  // Blanks around the value are dropped before parsing, and infinities and NaN are turned away, so
  // callers can fall back with value_or and compare without special cases.
  auto v = base::parse_f32(trim(drelk::weapon_file_value(f, key)));
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

// Brings an angle into the half-turn either side of zero. From 3.1 to -3.1 the plain difference is
// -6.2; adding pi gives about -3.06, the remainder is negative and is raised by a full turn to
// 3.22, and taking pi off leaves 0.08, the short way round.
float wrap_pi(float a) {
  float m = std::fmod(a + kPi, 2.0f * kPi);
  // fmod keeps the sign of its first argument, so negative input needs one more turn to land in
  // the range.
  if (m < 0.0f) m += 2.0f * kPi;
  return m - kPi;
}

// Within [lo, hi]; an inverted range (lo above hi) pins to hi's side, never
// undefined.
float bounded(float v, float lo, float hi) {
  // The lower limit is applied last, so it wins if the two cross: 5 with lo 2 and hi 1 becomes 1
  // and then 2.
  if (v > hi) v = hi;
  if (v < lo) v = lo;
  return v;
}

const char* stance_name(std::uint8_t s) {
  switch (s) {
    case 0: return "Stand";
    case 1: return "Crouch";
    default: return "Prone";
  }
}

// The setups worked out since start or since the last forget: made empty
// once, then filled under its own lock.
struct Cache {
  std::mutex lock;
  // Keyed by a text of slot spec and record name, and by stance. An entry may hold none, which
  // remembers that this combination cannot be mounted and saves looking it up again.
  std::map<std::pair<std::string, std::uint8_t>, std::optional<MountedSetup>> entries;
};
base::BuiltOnce<std::unique_ptr<Cache>>& cache_once() {
  static base::BuiltOnce<std::unique_ptr<Cache>> once;
  return once;
}
Cache& cache() {
  return *cache_once().get([] { return std::make_unique<Cache>(); });
}

// Aim button memory of one pawn between frames. `aim_was_held` turns a held button into a single
// press; `latched` marks the press that took a bipod down and lasts until the button is let go.
struct KeyState {
  bool aim_was_held = false;
  bool latched = false;
};

}  // namespace

void forget_mounted_setups() { cache_once().forget(); }

// Splits at the first colon. The name is a view into `text`, so the text must outlive the result.
// Without a colon the whole text is the name and there are no attachments.
WeaponSpec parse_weapon_spec(std::string_view text) {
  WeaponSpec out;
  const auto colon = text.find(':');
  out.name = text.substr(0, colon);
  if (colon == std::string_view::npos) return out;
  out.attachments = dev::split_attachment_list(text.substr(colon + 1));
  return out;
}

bool bipod_ledge_scan(const ph::CollisionWorld& space, glm::vec3 feet, float yaw, std::uint8_t stance) {
  float lo = 0, hi = 0;
  if (stance == 0) lo = 30, hi = 52;
  else if (stance == 1) lo = 16, hi = 34;
  else return false;
  // Yaw 0 looks along -z, and the direction is kept level whatever the view's pitch.
  const glm::vec3 forward(-std::sin(yaw), 0.0f, -std::cos(yaw));
  // The rays start 4 in above the highest ledge allowed and end at the lowest. Standing, that is
  // from 56 in down to 30 in: a surface hit after 16 in is a ledge at 40 in.
  const float top = hi + 4.0f;
  // Any one of the three distances is enough, so a thin wall missed by one ray can still be found
  // by another.
  for (float d : {18 * kInch, 26 * kInch, 34 * kInch}) {
    const glm::vec3 from = feet + glm::vec3(0, top * kInch, 0) + forward * d;
    auto down = space.cast_ray({from, {0, -1, 0}, (top - lo) * kInch, true}, ph::QueryFilter::layers(kMoveMask));
    if (!down) continue;
    const float t = down->distance;
    const float ledge = top - t / kInch;
    // The second ray checks for room to shoot over: it starts above the feet, 8 in over the ledge,
    // and goes 16 in past the point where the ledge was found.
    const glm::vec3 over = feet + glm::vec3(0, (ledge + 8.0f) * kInch, 0);
    auto blocked = space.cast_ray({over, forward, d + 16 * kInch, true}, ph::QueryFilter::layers(kMoveMask));
    // A distance of zero means the ray began inside something, so there is no top to rest on. The
    // normal limit admits slopes up to about 45 degrees, and the last test drops hits within the 4
    // in margin, such as a 54 in wall when standing.
    if (ledge >= lo && t > 0.0f && down->normal.y > 0.7f && !blocked && ledge <= hi) return true;
  }
  return false;
}

// Starts from a full copy of the held record, so whatever is not overridden here, such as the
// spread decay, carries over.
weapons::WeaponStats mounted_record(const weapons::WeaponStats& held, const drelk::WeaponFile& f) {
  weapons::WeaponStats w = held;
  // Replaces a field only by a number above zero. A missing, unreadable, zero or negative value
  // keeps the held one.
  auto positive = [&](std::string_view key, float& field) {
    if (auto v = number(f, key); v && *v > 0.0f) field = *v;
  };
  positive("fireTime", w.fire_time);
  positive("damage", w.damage);
  positive("minDamage", w.min_damage);
  positive("maxDamageRange", w.max_damage_range);
  positive("minDamageRange", w.min_damage_range);
  // Unlike the fields above, a zero here counts as a value; 0.5 stands in only if no number can be
  // read. The same spread goes to hip and aimed fire, and with both additions cleared firing and
  // moving no longer widen it.
  const float spread = number(f, "playerSpread").value_or(0.5f);
  w.hip_spread_min.fill(spread);
  w.hip_spread_max.fill(spread);
  w.ads_spread = spread;
  w.spread_fire_add = 0.0f;
  w.spread_move_add = 0.0f;
  const float h = number(f, "horizViewJitter").value_or(0.2f);
  const float v = number(f, "vertViewJitter").value_or(0.2f);
  // Pitch kick is lopsided, from minus half the jitter to all of it, while yaw kick is even on
  // both sides. With the default 0.2 that is -0.1 to 0.2 and -0.2 to 0.2.
  w.hip_view_kick_pitch = w.ads_view_kick_pitch = {-0.5f * v, v};
  w.hip_view_kick_yaw = w.ads_view_kick_yaw = {-h, h};
  return w;
}

Arcs mounted_arcs(const drelk::WeaponFile& f) {
  // Negative arcs would invert the view limits; they count as no turn.
  auto arc = [&](std::string_view key) { return std::max(number(f, key).value_or(60.0f), 0.0f); };
  return {arc("leftArc"), arc("rightArc"), arc("topArc"), arc("bottomArc")};
}

// Goes from slot spec to gun entry, then to that gun's bipod file and on to the file it names for
// the stance. Any missing link gives none. The spec checks come first, so ordinary weapons are
// refused without touching the catalogue.
std::optional<MountedSetup> compute_mounted_setup(const ostvald::OstvaldCatalog* catalog, std::string_view slot_spec,
                                                  const weapons::WeaponStats& held, std::uint8_t stance) {
  const WeaponSpec spec = parse_weapon_spec(slot_spec);
  if (!spec.name.starts_with("ulkor_")) return std::nullopt;
  if (std::find(spec.attachments.begin(), spec.attachments.end(), "bipod") == spec.attachments.end())
    return std::nullopt;
  if (!catalog) return std::nullopt;
  const ostvald::OstvaldGun* gun = ostvald::ostvald_prefixed_catalog_entry(*catalog, spec.name);
  if (!gun) return std::nullopt;
  // The file name is built from the catalogue entry's name and not from the spec: an entry called
  // "mg" leads to "mg_bipod_mp".
  const drelk::WeaponFile* file = ostvald::ostvald_weapon_def_by_name(*catalog, gun->name + "_bipod_mp");
  if (!file || trim(drelk::weapon_file_value(*file, "mountableWeapon")) != "1") return std::nullopt;
  static constexpr std::string_view kKeys[3] = {"standMountedWeapdef", "crouchMountedWeapdef", "proneMountedWeapdef"};
  // Must stay ahead of the lookup below, since the stance is used as an index into three keys.
  if (stance > 2) return std::nullopt;
  const std::string_view mounted_name = trim(drelk::weapon_file_value(*file, kKeys[stance]));
  const drelk::WeaponFile* mounted = ostvald::ostvald_weapon_def_by_name(*catalog, mounted_name);
  if (!mounted) return std::nullopt;
  return MountedSetup{std::make_shared<const weapons::WeaponStats>(mounted_record(held, *mounted)),
                      mounted_arcs(*mounted)};
}

std::pair<float, float> hold_view(float yaw, float pitch, const Deployed& d) {
  const float rad = kPi / 180.0f;
  // The clamp works on the wrapped difference from the centre, so a centre near pi has no jump at
  // the seam. The centre is added back without wrapping, so the yaw returned can lie beyond pi.
  // Left is the positive side.
  const float y = d.yaw_center + bounded(wrap_pi(yaw - d.yaw_center), -d.right_arc * rad, d.left_arc * rad);
  const float p = bounded(pitch, -d.bottom_arc * rad, d.top_arc * rad);
  return {y, p};
}

// Stick values up to and including 0.3 are tolerated, so a slightly off-centre stick does not undo
// the mount. The stance compared is the one asked for, which ends the mount before the pawn has
// changed posture.
bool takes_down(const TakeDownInput& in, const Deployed& d) {
  return std::abs(in.forward) > 0.3f || std::abs(in.right) > 0.3f || in.pressed || in.jump ||
         in.wanted_stance != d.stance || !in.same_weapon;
}

void bipod_update(eng::World& world) {
  std::vector<eng::Entity> dead;
  // The pawn query below skips the dead, so a deployed pawn that died has to lose its component
  // here.
  for (auto [e, d] : world.query<const Deployed>(eng::With<movement::Dead>{})) dead.push_back(e);
  for (eng::Entity e : dead) world.commands().remove<Deployed>(e);

  // Kept by the system from frame to frame, one entry per pawn, so that one player's button does
  // not affect another's.
  auto& keys = world.local<std::map<eng::Entity, KeyState>>();
  const auto& spatial = world.resource<eng::physics::SpatialQuery>();
  // What the pawn query yields is copied out first, because the main loop then fetches the same
  // components for writing, entity by entity.
  struct Pawn {
    eng::Entity e;
    bool has_loadout = false;
    bool switching = false;
    std::string spec;  // the live slot's weapon spec
    bool first = false;  // the first local player's pawn: its hint is shown
  };
  // Every local slot's living pawn deploys its own bipod.
  std::vector<Pawn> pawns;
  for (auto [e, m, kit] : world.query<const movement::Mover, const loadout::Loadout*>(
           eng::With<splitscreen::LocalSlot>{}, eng::Without<movement::Dead>{})) {
    Pawn p;
    p.e = e;
    p.first = world.has<movement::LocalPlayer>(e);
    if (kit) {
      p.has_loadout = true;
      p.switching = kit->switch_phase != loadout::kPhaseIdle;
      // The bounds check leaves the spec empty if the live slot has no weapon, and an empty spec
      // mounts nothing.
      if (kit->live_slot < kit->weapons.size()) p.spec = kit->weapons[kit->live_slot].spec;
    }
    pawns.push_back(std::move(p));
  }
  // Three outcomes: true, false, or unset. It stays unset if the first player's pawn is skipped
  // below for a missing component, and the hint then keeps its value.
  std::optional<bool> show;
  if (std::none_of(pawns.begin(), pawns.end(), [](const Pawn& p) { return p.first; })) show = false;

  std::vector<std::pair<eng::Entity, Deployed>> deploy;
  std::vector<eng::Entity> take_down;
  for (const Pawn& p : pawns) {
    auto* tf = world.get<eng::Transform>(p.e);
    auto* mover = world.get_mut<movement::Mover>(p.e);
    auto* input = world.get_mut<movement::MoveInput>(p.e);
    auto* angles = world.get_mut<movement::ViewAngles>(p.e);
    auto* state = world.get_mut<weapons::WeaponState>(p.e);
    auto* weapon_in = world.get_mut<weapons::WeaponInput>(p.e);
    const Deployed* d = world.get<Deployed>(p.e);
    if (!tf || !input || !angles || !state || !weapon_in) continue;
    KeyState& k = keys[p.e];
    const bool aim = weapon_in->aim;
    // True for one frame only, when the button goes from up to down. The remembered state must be
    // updated after this line, or no press would ever be seen.
    const bool pressed = aim && !k.aim_was_held;
    k.aim_was_held = aim;
    if (!aim) k.latched = false;
    // Keeps a pawn from deploying while busy, sprinting or switching weapons. An already deployed
    // bipod is not affected by it.
    const bool blocked = state->busy != 0 || mover->sprinting || p.switching;
    bool wanted = false;
    if (d) {
      // The weapon is compared by pointer, so another record counts as a weapon change even if its
      // numbers are equal. The inputs are read here before the hold below clears them.
      const TakeDownInput in{input->forward, input->right, pressed, input->jump, input->stance, state->stats == d->weapon};
      if (takes_down(in, *d)) {
        eng::log::info("bipod: taken down");
        take_down.push_back(p.e);
        state->alt_stats.reset();
        // If the aim press itself took the bipod down, the button is probably still held next
        // frame; the latch stops that from turning into ordinary aiming. A take-down by walking or
        // jumping sets no latch.
        k.latched = pressed;
      } else {
        // Clearing the input is what keeps the pawn still, which works because this system is
        // ordered before movement. Small stick values that did not take the bipod down are dropped
        // here too.
        input->forward = input->right = 0.0f;
        input->jump = input->sprint = false;
        weapon_in->aim = false;
        state->alt_stats = d->mounted;
        std::tie(angles->yaw, angles->pitch) = hold_view(angles->yaw, angles->pitch, *d);
      }
    } else {
      std::optional<MountedSetup> m;
      // Hardly any vertical speed also counts as standing, so a moment without ground contact does
      // not make the hint flicker.
      const bool steady = mover->on_ground || std::abs(mover->velocity.y) < 0.05f;
      // Prone comes first in the test, so the ray casts are skipped for a pawn lying down.
      const bool rest =
          mover->stance == 2 || bipod_ledge_scan(spatial.world(), tf->translation, angles->yaw, mover->stance);
      // The stance asked for must match the present one, as a mismatch would take the bipod down
      // again on the next frame.
      if (steady && !blocked && rest && p.has_loadout && input->stance == mover->stance && state->stats) {
        Cache& c = cache();
        std::lock_guard guard(c.lock);
        // The name stands for the record here, so records sharing spec, name and stance share one
        // setup, built from whichever was held first.
        const auto key = std::make_pair(p.spec + " " + state->stats->name, mover->stance);
        auto it = c.entries.find(key);
        // The lock is held while a missing setup is worked out, so two threads cannot build the
        // same entry. A result of none is stored as well.
        if (it == c.entries.end())
          it = c.entries
                   .emplace(key, compute_mounted_setup(ostvald::ostvald_catalog(), p.spec, *state->stats, mover->stance))
                   .first;
        m = it->second;
      }
      if (pressed && m && !k.latched) {
        // The record in hand is stored for the later weapon check, and the present yaw becomes the
        // middle of the arcs.
        Deployed nd{state->stats, m->record, m->arcs.left, m->arcs.right, m->arcs.top, m->arcs.bottom, angles->yaw,
                    mover->stance};
        deploy.emplace_back(p.e, std::move(nd));
        // The component arrives only after the loop, so the gun gets its mounted record and loses
        // its aim right away. Otherwise the press that deploys would also start aiming in this
        // frame.
        state->alt_stats = m->record;
        state->ads = 0.0f;
        weapon_in->aim = false;
        eng::log::info("bipod: deployed ({})", stance_name(mover->stance));
      } else {
        // Without a deployment the gun goes back to its own record in every frame.
        state->alt_stats.reset();
      }
      if (k.latched) weapon_in->aim = false;
      // The hint follows from a setup being available, whether or not the button was pressed. For
      // a deployed pawn it stays false.
      wanted = m.has_value();
    }
    if (p.first) show = wanted;
  }
  for (eng::Entity e : take_down) world.commands().remove<Deployed>(e);
  for (auto& [e, d] : deploy) world.commands().insert(e, std::move(d));
  if (show) {
    // The resource is taken for writing only when the value differs.
    if (world.resource<BipodHint>().show != *show) world.resource_mut<BipodHint>().show = *show;
  }
}

// Logs once whether a ledge lies ahead of the player and then searches the surroundings for
// standing spots. It waits for 3 seconds on the clock and keeps trying on later frames until
// exactly one living local player exists.
void bipod_scan_report(eng::World& world) {
  bool& done = world.local<bool>();
  if (done || world.resource<eng::Time>().elapsed_secs() < 3.0f) return;
  const auto& spatial = world.resource<eng::physics::SpatialQuery>();
  std::vector<std::pair<glm::vec3, float>> pawns;
  for (auto [e, tf, angles] : world.query<const eng::Transform, const movement::ViewAngles>(
           eng::With<movement::LocalPlayer>{}, eng::Without<movement::Dead>{}))
    pawns.emplace_back(tf.translation, angles.yaw);
  if (pawns.size() != 1) return;
  done = true;
  const ph::CollisionWorld& space = spatial.world();
  const auto [p, yaw] = pawns.front();
  for (std::uint8_t s : {std::uint8_t{0}, std::uint8_t{1}})
    eng::log::info("bipod scan: here, {}: a ledge ahead {}", stance_name(s), bipod_ledge_scan(space, p, yaw, s));
  int found = 0;
  // Up to 81 by 81 points, 24 in apart, reach 960 in to each side of the player. The limit of 12
  // is repeated in the inner loops so that the search ends at once when it is reached.
  for (int i = -40; i <= 40 && found < 12; ++i)
    for (int j = -40; j <= 40 && found < 12; ++j) {
      // The ground is sought from 60 in above the player's feet to 140 in below, so spots on other
      // levels are found too.
      const glm::vec3 from(p.x + i * 24 * kInch, p.y + 60 * kInch, p.z + j * 24 * kInch);
      auto hit = space.cast_ray({from, {0, -1, 0}, 200 * kInch, true}, ph::QueryFilter::layers(kMoveMask));
      // Points that begin inside something are dropped, as is ground steeper than about 26
      // degrees.
      if (!hit || !(hit->distance > 0.0f) || hit->normal.y < 0.9f) continue;
      const glm::vec3 g = hit->point;
      // Eight headings, 45 degrees apart, are tried at each point. One point can count several
      // times, since the tally is of point and heading together.
      for (int k = 0; k < 8 && found < 12; ++k)
        if (bipod_ledge_scan(space, g, k * 45.0f * kPi / 180.0f, 0)) {
          ++found;
          // Written in inches with the height last and 1 in added to it, z negated and the heading
          // turned by 90 degrees: k = 2 is logged as 180.
          eng::log::info("bipod scan: TARNWICK_SPAWN={:.1f},{:.1f},{:.1f},{:.0f}", g.x / kInch, -g.z / kInch,
                         g.y / kInch + 1.0f, k * 45.0f + 90.0f);
        }
    }
  eng::log::info("bipod scan: {} spots", found);
}

HintShown hint_shown(bool show, bool pad_active) {
  if (!show) return {};
  return pad_active ? HintShown{false, true} : HintShown{true, false};
}

void bipod_spawn_hint(eng::World& world) {
  // Both hints use the same strip, the full width of the screen and 62 percent down, with centred
  // content. They can share the place because hint_shown never shows both.
  auto hint_node = [] {
    eng::Node n;
    n.position_type = eng::PositionType::Absolute;
    n.left = eng::Val::px(0);
    n.width = eng::Val::percent(100);
    n.top = eng::Val::percent(62);
    n.justify_content = eng::JustifyContent::Center;
    return n;
  };
  // Starts hidden, and the marker is what the visibility system finds it by. It is removed on
  // leaving the match, so the spawn on the next entry does not leave two.
  world.spawn(hint_node(), eng::Text{kHintText}, eng::TextFont{{}, 18.0f}, eng::TextColor{{1, 1, 1, 1}},
              eng::TextLayout{eng::text::TextAlign::Center, false}, eng::TextShadow{{4, 4}, {0, 0, 0, 0.75f}},
              eng::GlobalZIndex{1100}, eng::Visibility::Hidden, HintText{}, eng::Name{"bipod hint"},
              eng::DespawnOnExit{GameState::InGame});
  // The aim action's glyph (the left trigger) and the label.
  using gamepad::prompts::PadButton;
  // One part is a glyph without text and the other a text without a glyph.
  gamepad::prompts::PadPrompt prompt{{{PadButton::LeftTrigger, ""}, {std::nullopt, kHintPadLabel}}, 28.0f};
  eng::Node pad = hint_node();
  pad.align_items = eng::AlignItems::Center;
  pad.column_gap = eng::Val::px(6);
  world.spawn(std::move(pad), std::move(prompt), eng::GlobalZIndex{1100}, eng::Visibility::Hidden, HintPad{},
              eng::Name{"bipod pad hint"}, eng::DespawnOnExit{GameState::InGame});
}

void bipod_hint_visibility(eng::World& world) {
  const HintShown shown = hint_shown(world.resource<BipodHint>().show, gamepad::pad_in_use(world));
  // Shown means Inherited and not Visible, so a hidden parent would still hide the hint.
  auto want = [](bool on) { return on ? eng::Visibility::Inherited : eng::Visibility::Hidden; };
  std::vector<std::pair<eng::Entity, eng::Visibility>> wanted;
  for (auto [e] : world.query<>(eng::With<HintText, eng::Visibility>{})) wanted.push_back({e, want(shown.text)});
  for (auto [e] : world.query<>(eng::With<HintPad, eng::Visibility>{})) wanted.push_back({e, want(shown.pad)});
  // Equal values are left alone, so change detection on visibility reports only real switches.
  for (auto [e, v] : wanted) world.set_if_changed(e, v);
}

void BipodPlugin::build(eng::App& app) {
  // A bipod deploys on a ledge found in the collision world.
  eng::needs<BipodPlugin, eng::physics::PhysicsPlugin>(app);
  // Must exist before the systems run, since both of them read it without checking.
  app.init_resource<BipodHint>();
  // The hint's nodes are spawned after the clutter and before the supply
  // notice and the body camera's overlay, so the match's nodes keep the
  // order they were made in.
  app.add_systems(eng::OnEnter(GameState::InGame), bipod_spawn_hint)
      .in_set(MatchStartSet::Spawn)
      .after(clutter::ClutterOrder::SpawnClutter)
      .before(supply::SupplyOrder::SupplyNoticeSpawn)
      .before(bodycam::BodycamSet::Overlay)
      .writes<bipod::HintPad, bipod::HintText, eng::ComputedNode, eng::DespawnOnExit<state::GameState>,
              eng::GlobalZIndex, eng::InheritedVisibility, eng::Name, eng::Node, eng::Text, eng::TextColor,
              eng::TextFont, eng::TextLayout, eng::TextShadow, eng::UiTransform, eng::Visibility, eng::ZIndex,
              gamepad::prompts::PadPrompt>()
      .after(campaign::CampaignOrder::CampaignSoldiersSpawn)
      .in_set(bipod::BipodOrder::BipodSpawnHint);
  // The mount follows the downed pawns' input, which it holds still.
  app.add_systems(eng::Update, {bipod_update, bipod_hint_visibility})
      .in_set(state::Step::Players)
      .chain()
      .after(perks::PerksOrder::DownedMoveInput)
      .after(modes::ModesOrder::UseBlocksMovement)
      .after(player::InputSet::Read)
      // After the frame's vision, whose flare reads the hint's visibility.
      .after(vision::VisionSet::Frame)
      // Before the streaks' input and what follows it (the call-ins, the
      // hands, the vehicles and the crates), which take the same inputs and
      // guns and move what the mount rests on.
      .before(killstreaks::StreakSet::CallInGate)
      // A guest sends its pawn's input with the mount's hold applied.
      .before(netplay::NetInputSet::SendGuest)
      .before(movement::MovementSet::Move)
      .reads<bipod::BipodHint, bipod::Deployed, eng::Transform, eng::Visibility, eng::physics::SpatialQuery,
             loadout::Loadout, pads::device::ActiveDevice>()
      .writes<movement::MoveInput, movement::Mover, movement::ViewAngles, weapons::WeaponInput, weapons::WeaponState>()
      .in_set(bipod_update, bipod::BipodOrder::BipodUpdate);
  // The variable is looked up once, while the app is built; setting it later has no effect, and
  // without it the scan is not scheduled.
  if (base::env_present("TARNWICK_BIPODSCAN"))
    app.add_systems(eng::Update, bipod_scan_report).in_set(state::Step::Effects).reads<eng::Time>();
}

}  // namespace bipod
