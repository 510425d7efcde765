#pragma once
// The automatic cover key of a networked guest (TARNWICK_COVER_AUTOKEY):
// while cover is on and the local player's prompt offers a spot it is not
// in, a cover tap is asked of the guest's input (netplay::ScriptedCoverTap)
// at most once every 3 s, after the cover step wrote the prompt and before
// the guest's input goes to the host; a frame whose X key the player pressed
// carries the player's own tap, and the key waits.
#include <optional>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"
#include "game/cover/cover.hpp"

namespace harness::cover {

// True when the key is due: cover `enabled` (cover_enabled) and available
// to the pawn, the pawn not engaged, and 3 s since `last` (set here), a
// monotonic time in seconds like `now`.
bool cover_autokey_due(double now, bool enabled, const ::cover::CoverPrompt& prompt, std::optional<double>& last);

void cover_autokey(eng::World& world);

// Inserts the request and adds the key only with its switch; the key acts on
// a networked guest.
struct CoverAutokeyPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace harness::cover
