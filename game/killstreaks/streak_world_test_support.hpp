#pragma once
// For tests: a bare world for the streaks' systems, with virtual time that
// tests step by hand, the damage messages and the resources every streak
// system reads (each streak's own call list is added by its test), and a few helpers for what the tests look at.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/entity.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/plugin.hpp"
#include "game/audio/audio.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/match_rules.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/movement/mover.hpp"
#include "game/settings/settings.hpp"

namespace killstreaks {

// Notices in test failures: the variant, its slot and its fields.
inline void PrintTo(const StreakNotice& n, std::ostream* os) {
  static constexpr const char* kNames[] = {"Earned", "CalledIn", "NotAvailable", "AirstrikeWarning", "CrateOpened"};
  *os << kNames[n.value.index()] << " for slot " << n.slot;
  if (const auto* e = std::get_if<StreakNotice::Earned>(&n.value))
    *os << " (" << e->kills << " kills, kind " << int(e->kind) << ")";
  if (const auto* c = std::get_if<StreakNotice::CalledIn>(&n.value))
    *os << " (" << c->name << ", team " << int(c->team) << ", kind " << int(c->kind) << ")";
  if (const auto* na = std::get_if<StreakNotice::NotAvailable>(&n.value)) *os << " (kind " << int(na->kind) << ")";
  if (const auto* o = std::get_if<StreakNotice::CrateOpened>(&n.value)) {
    const auto* kind = std::get_if<killstreaks::StreakKind>(&o->contents);
    *os << " (" << (kind ? "kind " + std::to_string(int(*kind)) : std::string("ammo")) << ")";
  }
}

}  // namespace killstreaks

namespace killstreaks::testing_support {

struct StreakWorld {
  eng::World w;
  float now = 0;  // the virtual clock after the last tick

  StreakWorld() {
    w.add_message<combat::Damage>();
    w.init_resource<audio::Sfx>();
    // An empty collision world: the streaks' casts find nothing.
    w.init_resource<eng::physics::SpatialQuery>();
    w.init_resource<eng::Time>().set_max_delta(std::chrono::hours(1));
    // The player's settings with use on F, the game's default key: the
    // prompts name it.
    settings::Settings s;
    s.values["bind_activate"] = "KeyF";
    settings::read_typed(s);
    w.insert_resource(std::move(s));
  }
  StreakWorld(const StreakWorld&) = delete;
  StreakWorld& operator=(const StreakWorld&) = delete;

  // A pawn named `name` of `team` at `at`, with the streaks `chosen`; the
  // caller adds what else its systems need.
  eng::Entity pawn(std::string name, combat::Team team, glm::vec3 at, std::vector<killstreaks::StreakKind> chosen,
                   movement::Mover mover = {}) {
    combat::Pawn p;
    p.name = std::move(name);
    p.id = static_cast<std::uint32_t>(w.entity_count() + 1);
    p.team = team;
    killstreaks::Killstreak ks;
    ks.chosen = std::move(chosen);
    return w.spawn(std::move(p), eng::Transform::from_translation(at), mover, movement::ViewAngles{}, ks);
  }

  // Moves virtual time on by `dt` seconds and turns the message queues.
  void tick(float dt) {
    auto& time = w.resource_mut<eng::Time>();
    time.advance_virtual(eng::from_secs(dt));
    time.view_virtual();
    now = time.elapsed_secs();
    w.update_messages();
  }

  std::size_t count_named(std::string_view name) {
    std::size_t n = 0;
    for (auto [e, nm] : w.query<const eng::Name>())
      if (nm.value == name) ++n;
    return n;
  }

  std::vector<combat::Damage> damage() {
    std::vector<combat::Damage> out;
    for (const auto& d : w.read<combat::Damage>()) out.push_back(d);
    return out;
  }
};

}  // namespace killstreaks::testing_support
