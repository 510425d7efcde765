#pragma once
// Breakable glass panes of Sorrel maps: one pane entity per glass piece the
// map load hands over, each with an invisible collision slab. Shots, blasts
// and melee swings break panes; a break removes the pane and
// its slab, plays a breaking sound and throws fourteen triangular shards
// that fall, tumble and vanish after 2.5 s.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/app.hpp"
#include "engine/core/asset.hpp"
#include "engine/core/world.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/world/sorrel_records.hpp"

namespace audio::bank {
struct SoundBank;
}
namespace audio {
struct Sfx;
}

namespace glass {

// Component of a pane entity ("glass pane").
struct Pane {
  std::vector<glm::vec3> polygon;  // metres, engine axes
  eng::Handle<eng::StandardMaterial> material;
  std::optional<eng::Entity> blocker;
  glm::vec3 normal{0.0f, 1.0f, 0.0f};
  glm::vec3 centre{0.0f};
  float radius = 0.0f;
};

// Component of a shard entity ("glass shard").
struct Shard {
  glm::vec3 velocity{0.0f};
  glm::vec3 spin{0.0f};
  float expires_at = 0.0f;
};

// A piece's geometry in engine units: corners, unit normal, centre, radius,
// the fan's 32-bit indices and the slab's point set.
struct PaneShape {
  std::vector<glm::vec3> corners;
  glm::vec3 normal{0.0f, 1.0f, 0.0f};
  glm::vec3 centre{0.0f};
  float radius = 0.0f;
  std::vector<std::uint32_t> indices;
  std::vector<glm::vec3> slab;
};
PaneShape pane_shape(const world::GlassPane& piece);

// Where a ray from `o` along unit `d` within `reach` hits the pane: the
// distance and the point.
struct PaneHit {
  float t = 0.0f;
  glm::vec3 point{0.0f};
};
std::optional<PaneHit> pane_hit(const Pane& pane, glm::vec3 o, glm::vec3 d, float reach);
// A blast at q (metres) of radius r (inches) reaches the pane.
bool blast_reaches(const Pane& pane, glm::vec3 q, float radius_inches);

// One shard of a break: its position, its triangle (relative to it), its
// motion and its end.
struct ShardSpec {
  glm::vec3 position{0.0f};
  std::array<glm::vec3, 3> corners{};
  Shard shard;
};
float shard_size(float pane_radius);
std::uint32_t shard_seed(float time, std::uint32_t pane_index);
// The fourteen shards of a break at `impact` along unit `dir` at `time`.
std::vector<ShardSpec> shard_specs(const Pane& pane, std::uint32_t pane_index, glm::vec3 impact, glm::vec3 dir,
                                   float time);
// One frame of a shard's motion; false when it has expired.
bool shard_step(Shard& shard, eng::Transform& tf, float dt, float now);

// The first breaking sound alias the bank holds.
std::optional<std::string> break_sound(const audio::bank::SoundBank& bank);

// Breaks a pane: queues the removal of it and its blocker, its sound and its shards.
void shatter_pane(eng::Commands& commands, eng::Entity pane_entity, const Pane& pane, glm::vec3 impact,
                  glm::vec3 dir, audio::Sfx* sfx, const audio::bank::SoundBank* bank, float time);

struct GlassPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

// Systems (public for tests that drive a world).
void spawn_glass_panes(eng::World& world);
void glass_shot_breaks(eng::World& world);
void glass_melee_breaks(eng::World& world);
void glass_blast_breaks(eng::World& world);
void glass_shard_motion(eng::World& world);

}  // namespace glass
