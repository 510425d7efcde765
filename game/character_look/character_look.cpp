/*
 * Decides from one environment setting whether soldiers' meshes are queued for the look, by
 * marking them Worn.
 */
#include "game/character_look/character_look.hpp"

#include "base/ascii.hpp"
#include "base/env.hpp"
#include "engine/core/world.hpp"

namespace character_look {

const std::string& charlook_view_mode() {
  // Read and lowered on the first call only; later changes to the variable go unseen for the rest
  // of the run.
  static const std::string mode = [] {
    std::string text = base::env_text("TARNWICK_CHARLOOK").value_or("");
    for (char& c : text) c = base::ascii_lower(c);
    return text;
  }();
  return mode;
}

// Compares exactly, so callers must pass lower case: "OFF" would count as enabled.
bool charlook_enabled_for(std::string_view view_mode) { return view_mode != "off"; }
bool charlook_enabled() { return charlook_enabled_for(charlook_view_mode()); }

void charlook_mark_entities(eng::Commands& commands, std::span<const eng::Entity> entities) {
  // When off, nothing is queued; marks already present stay.
  if (!charlook_enabled()) return;
  for (eng::Entity e : entities) commands.entity(e).insert(Worn{});
}

}  // namespace character_look
