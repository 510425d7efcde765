#pragma once
// Bipods: Ostvald weapons carrying the "bipod" attachment whose weapon files
// declare a mountable variant rest on a ledge (standing or crouched) or on
// the ground (prone). While deployed the pawn stands still, its view is held
// inside the mounted arcs and the gun fires with the mounted record.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"
#include "game/weapons/stats.hpp"

namespace eng::physics {
class CollisionWorld;
}
namespace drelk {
struct WeaponFile;
}
namespace ostvald {
struct OstvaldCatalog;
}

namespace bipod {

inline constexpr float kInch = 0.0254f;

// Component while the bipod is deployed.
struct Deployed {
  weapons::WeaponRef weapon;   // the record in hand when deployed (by identity)
  weapons::WeaponRef mounted;  // the mounted record
  float left_arc = 60, right_arc = 60, top_arc = 60, bottom_arc = 60;  // degrees
  float yaw_center = 0.0f;
  std::uint8_t stance = 0;
};

// Resource: the local player could deploy now.
struct BipodHint {
  bool show = false;
};

// The hint's two user-interface entities: the keyboard-and-mouse text and
// the pad prompt.
struct HintText {};
struct HintPad {};
inline constexpr char kHintText[] = "Right click to deploy the bipod";
inline constexpr char kHintPadLabel[] = "Deploy the bipod";

// Which hint shows: the text with keyboard and mouse, the prompt with a pad.
struct HintShown {
  bool text = false, pad = false;
  friend bool operator==(const HintShown&, const HintShown&) = default;
};
HintShown hint_shown(bool show, bool pad_active);

// A weapon spec's name and attachments ("gun:grip+acog"); empty pieces and
// "irlaser" are left out.
struct WeaponSpec {
  std::string_view name;
  std::vector<std::string_view> attachments;
};
WeaponSpec parse_weapon_spec(std::string_view text);

// Whether a ledge at the stance's rest heights lies ahead of the feet with
// room above it (stand 30-52 in, crouch 16-34 in; any other stance: false).
bool bipod_ledge_scan(const eng::physics::CollisionWorld& space, glm::vec3 feet, float yaw, std::uint8_t stance);

struct Arcs {
  float left = 60, right = 60, top = 60, bottom = 60;
};
struct MountedSetup {
  weapons::WeaponRef record;
  Arcs arcs;
};
// The mounted record: `held` with the mounted file's fire time, damage,
// spread and view kick.
weapons::WeaponStats mounted_record(const weapons::WeaponStats& held, const drelk::WeaponFile& mounted);
Arcs mounted_arcs(const drelk::WeaponFile& mounted);
// The setup of a slot spec and stance from the catalogue, or none.
std::optional<MountedSetup> compute_mounted_setup(const ostvald::OstvaldCatalog* catalog, std::string_view slot_spec,
                                                  const weapons::WeaponStats& held, std::uint8_t stance);
// The bipod keeps each setup it worked out, by slot spec, record and stance,
// for the rest of the process; this starts it over (tests that point the
// process at another Ostvald install, with forget_ostvald_catalog).
void forget_mounted_setups();

// The view held inside the arcs around `yaw_center` (radians in and out).
std::pair<float, float> hold_view(float yaw, float pitch, const Deployed& d);

// What takes a deployed bipod down.
struct TakeDownInput {
  float forward = 0, right = 0;
  bool pressed = false, jump = false;
  std::uint8_t wanted_stance = 0;
  bool same_weapon = true;
};
bool takes_down(const TakeDownInput& in, const Deployed& d);

// Spawns the two hidden hint entities at match start.
void bipod_spawn_hint(eng::World& world);
void bipod_update(eng::World& world);
void bipod_hint_visibility(eng::World& world);
void bipod_scan_report(eng::World& world);

struct BipodPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace bipod
