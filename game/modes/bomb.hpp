#pragma once
// The bomb of search and destroy and sabotage: picked up, carried to a site,
// planted by holding the use input for five seconds, then either going off
// after its fuse (the site destroyed, everyone near hurt) or defused by an
// enemy holding the use input beside it for five seconds.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/entity.hpp"
#include "engine/core/world.hpp"
#include "game/modes/objectives.hpp"
#include "game/state/award.hpp"

namespace modes {

inline constexpr float kUseTime = 5.0f;
inline constexpr float kFuse = 45.0f;
inline constexpr float kBlastInches = 512.0f;
inline constexpr const char* kBombWeapon = "briefcase_bomb_mp";

// What the bomb step keeps in the mode's state.
struct BombCore {
  bool round_over = false;
  std::optional<eng::Entity> planter;
  glm::vec3 bomb_home{0.0f};
  glm::vec3 bomb_last{0.0f};
  float last_tick = 0.0f;
  bool developer_bomb = false;
};
// Sabotage's additions.
struct SabBomb {
  bool dropped = false;
  float dropped_at = 0.0f;
  bool planted = false;
  float planted_at = 0.0f;
  float fuse = kFuse;
  float round_length = 60.0f;
  float round_start = 0.0f;
  bool overtime = false;
  bool side_out = false;
};

// A living pawn as the bomb step sees it.
struct BombPawn {
  eng::Entity e;
  std::uint8_t team = match::kAllies;
  glm::vec3 position{0.0f};
  bool use = false;  // its UseObjective
  std::string name;
};
// The carrier as it stands this frame.
struct CarrierView {
  bool exists = false;
  bool alive = false;
  std::uint8_t team = match::kAllies;
  glm::vec3 position{0.0f};
};

struct BombStepInput {
  bool sabotage = false;
  std::uint8_t attacking = match::kAllies;  // search and destroy
  std::uint32_t round = 1;           // search and destroy
  std::span<const BombPawn> living;  // in query order
  CarrierView carrier;
  std::optional<BombPawn> local;  // the single local player, living or not
  float now = 0.0f;
  float dt = 0.0f;
};
struct BombStepOutput {
  std::vector<std::string> logs;
  std::vector<Notice> notices;
  std::vector<std::pair<std::string, std::optional<glm::vec3>>> sounds;
  std::vector<std::pair<std::string, glm::vec3>> effects;  // name, position (unrotated)
  std::vector<std::pair<eng::Entity, float>> damage;  // victim, amount
  std::vector<state::Award> awards;
};

// Pickup reach: height difference -72..32 in, horizontal distance below 40 in.
bool can_pick_up(glm::vec3 pawn, glm::vec3 bomb);
// Blast damage at `inches` from the bomb; none at 512 in and beyond.
std::optional<float> blast_damage(float inches);
// The letter of a site label.
std::string site_letter(std::uint32_t label);

// The bomb's sounds and its blast's effect.
inline constexpr const char* kBombTickSound = "bomb_tick";
inline constexpr const char* kBombDefusedSound = "MP_bomb_defuse";
inline constexpr const char* kBombBlastEffect = "explosions/tanker_explosion";
inline constexpr const char* kBombBlastSound = "exp_suitcase_bomb_main";
// The sound of a pawn starting to plant or to defuse.
const char* use_start_sound(bool defusing);
// A notice both teams hear ("bomb_planted", "bomb_defused").
void notice_both_teams(std::vector<Notice>& notices, const char* name);

// One run of the bomb step; the caller applies the output.
void bomb_step(match::Objectives& o, BombCore& core, SabBomb* sab, const BombStepInput& in, BombStepOutput& out);

// Every new pawn gets a UseObjective (false).
void add_use_objective(eng::World& world);
// The local players' use input (the F key of their input record).
void use_objective_input(eng::World& world);
// Collects the input of the bomb step from the world and applies its output.
void run_bomb_step(eng::World& world, BombCore& core, SabBomb* sab, bool sabotage, std::uint8_t attacking,
                   std::uint32_t round);
// The site and bomb models of either mode.
template <class SiteModelT, class BombModelT>
void objective_models(eng::World& world);

}  // namespace modes

#include <algorithm>
#include <unordered_map>

#include "engine/core/hierarchy.hpp"
#include "engine/core/transform.hpp"
#include "game/modes/models.hpp"

namespace modes {

// The site models show the intact or the destroyed objective; the bomb's
// model follows the bomb and hides while it is carried.
template <class SiteModelT, class BombModelT>
void objective_models(eng::World& world) {
  // Kept per model entity, so that the next match's new entities start
  // with nothing shown.
  auto& shown = world.local<std::unordered_map<eng::Entity, std::uint8_t>>();
  const match::Objectives& o = world.resource<match::Objectives>();
  std::vector<std::pair<eng::Entity, bool>> sites;
  for (auto [e, model] : world.query<const SiteModelT>()) {
    if (model.site >= o.sites.size()) continue;
    const std::uint8_t destroyed = o.sites[model.site].destroyed ? 1 : 0;
    if (auto it = shown.find(e); it != shown.end() && it->second == destroyed) continue;
    shown[e] = destroyed;
    sites.emplace_back(e, destroyed == 1);
  }
  for (auto [e, destroyed] : sites)
    set_objective_model(world, e, destroyed ? "com_bomb_objective_d" : "com_bomb_objective");
  if (o.bomb_state == 2) return;
  const glm::vec3 at = o.bomb_position;
  const eng::Visibility vis = o.carrier ? eng::Visibility::Hidden : eng::Visibility::Inherited;
  std::vector<std::pair<eng::Entity, bool>> bombs;
  for (auto [e, model, children] : world.query<const BombModelT, const eng::Children*>())
    bombs.emplace_back(e, children == nullptr || children->size() == 0);
  auto& tried = world.local<std::vector<eng::Entity>>();
  for (auto [e, bare] : bombs) {
    // A model the zones lack leaves the entity bare: build it once only.
    if (bare && std::find(tried.begin(), tried.end(), e) == tried.end()) {
      tried.push_back(e);
      set_objective_model(world, e, "mil_tntbomb_mp");
    }
    if (const eng::Transform* tf = world.get<eng::Transform>(e); tf && tf->translation != at)
      world.get_mut<eng::Transform>(e)->translation = at;
    world.set_if_changed(e, vis);
  }
}

}  // namespace modes
