#pragma once
// Hand grenades: frag grenades and the three special kinds (flashbang, stun,
// smoke). Definitions read at match start, each pawn's stock and buttons,
// taking, cooking and throwing, flight and bounces, detonation with its
// damage, blindness, stun and smoke, the effects' upkeep, and the scripted
// grenade test.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/app.hpp"
#include "engine/core/entity.hpp"
#include "engine/core/world.hpp"
#include "game/grenades/live.hpp"
#include "game/weapons/shot.hpp"
#include "game/weapons/stats.hpp"

namespace eng::physics {
class SpatialQuery;
}

namespace grenades {

enum class GrenadeKind : std::uint8_t { Frag = 0, Flash = 1, Stun = 2, Smoke = 3 };
inline constexpr std::uint8_t kNoKind = 255;
inline constexpr std::array<GrenadeKind, 4> kKinds = {GrenadeKind::Frag, GrenadeKind::Flash, GrenadeKind::Stun,
                                                      GrenadeKind::Smoke};
std::string_view kind_name(GrenadeKind kind);          // "Frag", "Flash", ...
std::string_view base_weapon_name(GrenadeKind kind);   // "frag_grenade", ...
std::string_view display_name(GrenadeKind kind);       // "Frag Grenade", "Flashbang", ...
std::string weapon_asset_name(GrenadeKind kind);       // "frag_grenade_mp", ...

inline constexpr std::size_t kSurfaceCount = 29;

// One kind's definition, in the outside game's units (seconds, inches,
// hit points, inches per second).
struct GrenadeDef {
  std::string model;
  std::string effect = "explosions/grenadeexp_default";
  std::string sound = "grenade_explode_default";
  weapons::WeaponRef weapon;
  float fuse = 0, hold_time = 0, fire_delay = 0;
  float radius = 0, radius_min = 0;
  float inner_damage = 0, outer_damage = 0;
  float speed = 0, speed_up = 0;
  std::array<float, kSurfaceCount> parallel_bounce{};
  std::array<float, kSurfaceCount> perpendicular_bounce{};
  bool cook = false;
};

// Resource.
struct GrenadeDefs {
  std::map<GrenadeKind, GrenadeDef> kinds;
  float short_fuse = 2.5f;  // the martyrdom grenade's fuse
  const GrenadeDef* find(std::uint8_t kind) const;
};

// Where a definition's members come from (a weapon definition of the zones).
struct DefSource {
  std::function<std::int64_t(std::string_view)> get_int;      // missing reads 0
  std::function<float(std::string_view)> get_float;           // missing reads 0
  std::function<std::optional<std::string>(std::string_view)> asset_name;  // referenced asset, commas dropped
  std::function<std::optional<std::string>()> explosion_sound;
};
GrenadeDef grenade_def_from(const DefSource& source);

// Each pawn's stock.
struct Grenades {
  std::uint32_t frags = 0;
  std::uint32_t specials = 0;
  std::uint8_t special_kind = kNoKind;
  bool frag_was_held = false;
  bool special_was_held = false;
  bool restock = false;
  friend bool operator==(const Grenades&, const Grenades&) = default;
};
// The grenade buttons held this frame.
struct GrenadeInput {
  bool frag = false;
  bool special = false;
  friend bool operator==(const GrenadeInput&, const GrenadeInput&) = default;
};
// The grenade test's folder (TARNWICK_GRENADETEST), set by the harness
// (game/harness/grenades/); while it is there the keys throw nothing.
struct GrenadeTest {
  std::string folder;
};

// A loadout's stock: frags, specials and the special kind.
struct Stock {
  std::uint32_t frags = 1;
  std::uint32_t specials = 1;
  std::uint8_t special_kind = static_cast<std::uint8_t>(GrenadeKind::Flash);
  friend bool operator==(const Stock&, const Stock&) = default;
};
// Without a loadout (null perks) one frag and one flashbang.
Stock stock_for(bool has_loadout, bool frag_perk, bool special_perk, std::optional<std::string_view> special_name);

enum class Phase : std::uint8_t { Drop = 0, Pin = 1, Hold = 2, Throw = 3, Raise = 4 };
enum class Release : std::uint8_t { Thrown = 0, Cooked = 1, Martyrdom = 2, Dropped = 3, InHand = 4, CallIn = 5 };

// A grenade in the off hand.
struct Offhand {
  bool cooking = false;
  float cook_deadline = 0.0f;
  weapons::WeaponRef weapon;
  float phase_start = 0.0f;
  float phase_end = 0.0f;
  bool released = false;
  bool call_in = false;
  std::uint8_t kind = 0;
  Phase phase = Phase::Drop;
};

struct ThrowRequest {
  eng::Entity thrower;
  glm::vec3 position{0.0f};
  glm::vec3 velocity{0.0f};  // m/s
  float explode_at = 0.0f;
  std::uint8_t kind = 0;
  Release release = Release::Thrown;
};
struct DetonationRequest {
  eng::Entity thrower;
  glm::vec3 position{0.0f};
  std::uint8_t kind = 0;
  Release release = Release::Thrown;
};
// Resource: requests waiting for their readers (emptied every frame).
struct Pending {
  std::vector<ThrowRequest> throws;
  std::vector<DetonationRequest> detonations;
};

// Message: a grenade went off.
struct WentOff {
  eng::Entity thrower;
  Release release = Release::Thrown;
  std::uint8_t kind = 0;
};
struct Flashed {
  float until = 0.0f;
  float duration = 0.0f;
  friend bool operator==(const Flashed&, const Flashed&) = default;
};
struct Stunned {
  float until = 0.0f;
  float duration = 0.0f;
  friend bool operator==(const Stunned&, const Stunned&) = default;
};
struct SmokeCloud {
  float radius = 5.588f;  // m
  float until = 0.0f;
};
inline constexpr float kSmokeRadius = 5.588f;
inline constexpr float kSmokeTime = 15.0f;

// Resource: every pawn's view angles at the end of the previous frame.
struct LastView {
  std::unordered_map<eng::Entity, std::pair<float, float>> views;
};

// Bounce of velocity v off a surface with unit normal n.
glm::vec3 bounce_velocity(glm::vec3 v, glm::vec3 n, float parallel, float perpendicular);
// The fraction (0..1) of a pawn at `feet` with its eye at `eye` seen from `origin`.
float blast_exposure(const eng::physics::SpatialQuery& spatial, glm::vec3 origin, glm::vec3 feet, glm::vec3 eye);
// Blindness of a flash at `d` inches seen with facing factor (forward · toward).
float flash_duration(float d, float radius_min, float radius, float facing_dot);
float stun_duration(float d, float radius);
float frag_damage(float inner, float outer, float d, float radius, float exposure, float perk_factor);
// The deafening of a flashed local player.
float deafening(float until, float duration, float now);
// The stun's hold on movement and turning.
float stun_strength(float until, float now);
float stun_turn(float previous, float wanted, float strength, float dt);

// Systems.
void read_grenade_defs(eng::World& world);
void grenade_keys(eng::World& world);
void restock_grenades(eng::World& world);
void grenade_throw(eng::World& world);
void martyrdom_drop(eng::World& world);
void spawn_thrown_grenades(eng::World& world);
void grenade_flight(eng::World& world);
void detonate_grenades(eng::World& world);
void expire_grenade_effects(eng::World& world);
void stun_slowdown(eng::World& world);
void record_last_view(eng::World& world);

// The grenades' update sets: the throw before the weapons, the rest of the
// chain after them.
enum class GrenadeSet : std::uint8_t { Throw, Chain };

struct GrenadesPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace grenades
