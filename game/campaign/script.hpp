#pragma once
// The level scripts of a campaign mission: the common-zone job started at the
// mission start, the level start that compiles the scripts and builds the
// level state once the job has finished, the per-frame runner that mirrors
// the player and the actors into the level, steps the level and the script
// machine, and carries the level's requests out in the game world.
#include <atomic>
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "base/error.hpp"
#include "base/random.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "drelk/zone/zone.hpp"
#include "engine/core/entity.hpp"
#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "game/campaign/campaign.hpp"
#include "game/campaign/progress.hpp"
#include "game/campaign/scripted_fire.hpp"
#include "game/campaign/stage.hpp"
#include "game/loadout/loadout.hpp"
#include "game/state/background_result.hpp"
#include "lsc/level/level.hpp"

namespace campaign::script {

// The level id of a pawn that stands for a level actor.
struct ScriptEnt {
  std::uint64_t id = 0;
};

struct LevelScript {
  std::string path;
  std::string source;
};

// What the common-zone job hands over.
struct CommonZoneScripts {
  std::vector<LevelScript> scripts;  // "common", then "code_post_gfx"
  std::vector<drelk::zone::generic::StringTable> string_tables;  // "common"'s, in asset order
  // "common" itself: its weapons and animations are the level's too.
  std::shared_ptr<const drelk::Zone> zone;
};

// The job's result. The level starts from it no sooner than the frame after
// the one that started the job, so how fast the thread is decides nothing
// when the start comes, only whether it waits; a job dropped before its end
// runs on alone.
using CommonZoneJob = ::state::BackgroundResult<CommonZoneScripts>;

// The (path, text) of a raw file named "*.lsc", its text with invalid UTF-8 replaced.
std::optional<LevelScript> zone_rawfile_lsc(const drelk::ZoneAsset& asset);

// The job's work: the base game's "common" zone's level scripts (an error
// when it cannot be read), then every level script of "code_post_gfx" when that
// can be read; the second form reads from the given install folder.
base::Result<CommonZoneScripts> campaign_common_zone_load();
base::Result<CommonZoneScripts> campaign_common_zone_load_from(const std::filesystem::path& install);

// One running level.
// What the player's firing of a level weapon reads from its definition: the
// fire sound ("fireSoundPlayer", else "fireSound"), the player's own sound
// alone, the projectile's blast at any radius (a radius of 0 still bursts
// and sounds) and the bullet damage.
struct WeaponPlayerUse {
  std::string fire_sound, player_sound;
  lsc::level::Explosion blast;
  float damage = 0.0f;
};

// The turret's sounds: the fire sound, and the blast's own sound or else the
// player's fire sound.
struct TurretSounds {
  std::string fire, blast;
};
TurretSounds turret_sounds(const WeaponPlayerUse& use);
// A turret bullet's damage: the weapon's "damage", at least 20.
float turret_bullet_damage(const WeaponPlayerUse& use);

struct LevelRunner {
  LevelRunner(double start, bool actors) : vm(lsc::vm::vm_new()), start_time(start), level_actors(actors) {
    // The game's frame keeps its pace whatever the scripts do.
    lsc::vm::vm_use_game_bounds(vm);
  }
  lsc::vm::Vm vm;
  lsc::level::LevelState level;
  // Engine seconds when the scripts started, kept whole: a 32-bit value
  // would blur the level clock to steps of milliseconds after a few hours.
  double start_time = 0;
  bool level_actors = true;
  std::map<std::string, std::string> shellshocks;
  std::map<std::string, std::string> weapon_fire_sounds, weapon_flash_fx;
  // The player's own use of the level's weapons (scripted guns and turrets).
  std::map<std::string, WeaponPlayerUse> weapon_player_use;
  std::map<std::uint64_t, eng::Entity> ent_by_id;
  std::map<eng::Entity, std::uint64_t> script_ents;
  std::map<eng::Entity, float> last_health;
  // The level's actors of the other side, those the player has hurt, and
  // those whose death the mission has counted as the player's kill.
  std::set<std::uint64_t> hostile_actors, hurt_by_player, kills_counted;
  std::map<eng::Entity, std::uint64_t> grenade_links;  // the player's live grenades and their level entities
  std::optional<std::string> gun_in_hand;  // the loadout's gun in hand last frame
  std::map<std::uint64_t, eng::Entity> loop_fx;  // a level entity's looped effect carrier
  // A level entity's looped sound's carrier (none: the loop asked for without an entity).
  std::map<std::optional<std::uint64_t>, eng::Entity> loop_sounds;
  std::vector<std::string> guns;
  std::optional<std::string> pending_switch;  // a gun the scripts switched to, taken once the loadout exists
  bool guns_changed = false;
  std::optional<std::string> current_gun;  // the gun last handed to the player's class
  double next_turret_shot = 0;               // level seconds
  double next_scripted_shot = 0;             // level seconds
  std::vector<PendingImpact> pending_impacts;  // the scripted weapons' shots in flight, in firing order
  std::uint8_t saved_gun_hidden = 2;         // 0 or 1 while the player mans a gun, 2 while not
  std::optional<std::uint64_t> player_link_target;
  // The link seen last frame and how far the player has looked away from it.
  struct LinkView {
    std::optional<std::pair<std::uint64_t, std::optional<std::string>>> link;
    float yaw_offset = 0, pitch_offset = 0;
    std::optional<std::pair<float, float>> last_view;  // yaw, pitch (radians)
  } link_view;
  base::ChaCha12Rng rng{0x5eed};  // the actors' hit rolls
  // The staged models of the level's entities, and the clips they and the
  // level's animation queries share.
  stage::StageMap model_ents;
  std::shared_ptr<stage::AnimClipCache> clips = std::make_shared<stage::AnimClipCache>();
  // Lower-cased weapon name -> its world model (none: the weapon has none).
  std::map<std::string, std::optional<std::string>> weapon_models;
};

// The campaign's script host (a resource): the pending job and the running level.
struct ScriptRunnerState {
  CommonZoneJob job;
  std::unique_ptr<LevelRunner> runner;  // none: no level script runs
};

// The actors' weapon records of the zones (zone 1, the shared multiplayer
// zone, is never read), keyed by the lower-cased definition name, the first
// definition of a name winning; with their fire sounds and muzzle flashes.
struct ActorWeapons {
  std::map<std::string, lsc::level::WeaponDef> defs;
  std::map<std::string, std::string> fire_sounds, flash_fx;
  std::map<std::string, WeaponPlayerUse> player_use;
};
// `after` (the common zone, when there is one) is read after every zone of the list.
ActorWeapons actor_weapons_from_zones(std::span<const drelk::Zone> zones, const drelk::Zone* after = nullptr);

// What a level start needs.
struct LevelStartInputs {
  const drelk::Zone* level_zone = nullptr;
  std::span<const drelk::Zone> zones;  // every loaded zone (the level's first, the common zone last), for the weapons
  CommonZoneScripts common;
  std::string level;
  bool level_actors = true;
  Settings progress;                      // the progress settings merged into the level's settings
  std::optional<std::string> start_point;  // TARNWICK_CAMPAIGN_START
  std::optional<std::string> note_filter;  // TARNWICK_NOTE_TRACE: notes traced when their names contain it
};
struct LevelStartReport {
  std::size_t scripts = 0, unreadable = 0, missing_calls = 0;
};
// Compiles the scripts (common ones first, then the level's raw files),
// builds the level state from the level zone (string tables under their
// lower-cased, slash-separated names, the level's replacing the common
// zone's) and queues "main" of "maps/<level>"; an error when the level
// script has no main.
base::Result<std::pair<std::unique_ptr<LevelRunner>, LevelStartReport>> build_level_runner(
    const LevelStartInputs& in, double start_time);

// The level clock: the engine's elapsed seconds since the scripts started.
double level_clock(const eng::Time& time, const LevelRunner& r);

// A level request that changes the mission state (Print, Objective,
// ObjectiveCurrent, MissionFailed, MissionSuccess, ChangeLevel), applied to
// the campaign; true when it won the mission (the progress is to be saved).
// Other kinds change nothing here.
bool apply_mission_request(Campaign& campaign, const lsc::level::LevelRequest& request,
                           const lsc::level::LevelState& level, float now);

// Unit conversions between the level (inches, z up) and the game (metres, y up).
glm::vec3 level_to_game(const lsc::level::Vec3& p);
// The shortest turn of the x axis onto a level direction in the game's axes
// (none for a zero direction, a half turn about up for the opposite one).
glm::quat loop_effect_rotation(const lsc::level::Vec3& forward);
lsc::level::Vec3 game_to_level(const glm::vec3& p);

// Where a level link holds the player: none without a link or when the
// linked entity is gone.
struct PlayerLinkPose {
  float right = 180, left = 180, top = 180, bottom = 180;
  lsc::level::Vec3 position{}, angles{};
  bool delta = false;
};
std::optional<PlayerLinkPose> player_link_pose(const lsc::level::LevelState& level);
// (first number, second number, 0) of a text's whitespace-separated words,
// skipping words that are not numbers; 0 for a missing number.
lsc::level::Vec3 parse_angles_pair(std::string_view text);

// The view a link gives: the offsets the player has looked away (kept in
// `view`, clamped to the link's limits) added to the pose's direction.
// Returns (yaw, pitch) in radians; `look` is the pawn's view now.
std::pair<float, float> link_view_step(LevelRunner::LinkView& view, const PlayerLinkPose& pose,
                                       std::pair<float, float> look);

// The player's class at a mission's start: the title as its name, the start
// guns and the special grenade of the row.
loadout::PawnClass mission_pawn_class(const Mission& mission);
// The gun of a lower-cased weapon text ("m16", "m16:acog") when it
// names one of the base guns.
std::optional<loadout::ClassGun> parse_weapon_with_attachments(std::string_view spec);
// At most two of the scripts' gun names for the player's class: the first
// that is not a pistol, then the first pistol, then the next ones in order.
std::vector<std::string> player_guns_from_script(std::span<const std::string> guns);

// A mounted turret's angles (pitch, yaw, roll degrees) facing a game direction.
lsc::level::Vec3 turret_angles_for(glm::vec3 forward);
// Seconds between turret shots: the weapon's fire time, at least 0.05; 0.25 without an entry.
float turret_fire_interval(const lsc::level::LevelState& level, const std::string& weapon);

// Per level entity, the weapon models ("weapon_...") that this frame's
// attach calls hang on it; a pawn spawned in the same frame wears them.
using AttachedWeaponModels = std::map<std::uint64_t, std::vector<std::string>>;
AttachedWeaponModels attached_weapon_models(std::span<const lsc::level::LevelRequest> requests);
// Carries the level's requests of one frame out in order (the player's
// pawn given; the mission state changed when there is one); true when one
// of them won the mission.
bool drain_level_requests(eng::World& world, LevelRunner& r, eng::Entity player, Campaign* campaign,
                          std::span<const lsc::level::LevelRequest> requests, float now);

// Queues the player's placement at (x, y, z) level inches facing yaw
// degrees: "setorigin" and "setplayerangles" on his record.
void place_player(lsc::level::LevelState& level, const std::array<float, 4>& at);

// Actor pawns after the level's frame: linked ones and those the level moves
// stand at their records; dead ones stop (no goal, no input, frozen). With
// `campaign`, an actor of the other side that died after the player hurt it
// is one more of the mission's kills, once.
void actors_follow_records(eng::World& world, LevelRunner& r, Campaign* campaign = nullptr);

// The systems (registered by the campaign plugin).
void campaign_common_zone_start(eng::World& world);
void campaign_level_start(eng::World& world);
void run_level_scripts(eng::World& world);
// The player manning a turret or vehicle gun: his gun hidden, a mounted
// turret aimed along his view, and its shots fired from the view.
void campaign_player_turret_fire(eng::World& world);
void campaign_script_reset(eng::World& world);
// The game-side work beside the level's requests: damage to staged models
// into the level, hit boxes of dead staged actors removed, the actors' guns
// as weapon models, and the stage step.
void run_script_runtime(eng::World& world);

// The weapon an actor's hit on the player names: the game's gun of the
// actor's weapon ("mp5_sp" -> "mp5_mp"; a weapon without a gun of its own is
// the rifle's).
std::string actor_hit_weapon(std::string_view weapon);

// The bone entity of a tag (any letter case) on a level entity's staged
// model: none without a staged model, its skeleton or that bone.
std::optional<eng::Entity> staged_tag(const eng::World& world, const stage::StageMap& staged, std::uint64_t id,
                                      std::string_view tag);
// Every script actor is drawn once: by its staged model when it has one
// (the pawn's body is hidden), else by its pawn's body.
void actor_bodies_sync(eng::World& world, const std::map<std::uint64_t, eng::Entity>& ent_by_id,
                       const stage::StageMap& staged);

// The world model of an actor's weapon text: none for empty text, "none"
// (any case) or a weapon without a world model; answers are kept in `cache`.
std::optional<std::string> actor_weapon_model(const lsc::level::LevelState& level,
                                              std::map<std::string, std::optional<std::string>>& cache,
                                              std::string_view weapon);
// The level's name of a damage location index.
std::string_view damage_location_name(std::uint8_t location);

}  // namespace campaign::script
