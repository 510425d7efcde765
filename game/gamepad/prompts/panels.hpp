#pragma once
// The in-match pad hints: the controls overview, the mantle hint and the
// cover hint, shown only to a single local player on a pad.
#include "engine/core/app.hpp"
#include "engine/core/world.hpp"
#include "game/gamepad/prompts/prompts.hpp"

namespace gamepad::prompts {

struct PadHint {};
struct PadMantleHint {};
struct PadCoverHint {};

// The three rows of the overview, the mantle hint and the cover hint.
std::vector<std::vector<PromptPart>> pad_hint_rows();
std::vector<PromptPart> pad_mantle_parts();
std::vector<PromptPart> pad_cover_parts();

struct HintFacts {
  bool pad_play = false;      // a pad in use and one local player
  bool local_player = false;  // exactly one local pawn
  bool menu_open = false, cursor_grabbed = false, hub = false;
  bool can_mantle = false;
  bool cover_play = false, cover_available = false, in_cover = false;
};
struct HintsShown {
  bool overview = false, mantle = false, cover = false;
  friend bool operator==(const HintsShown&, const HintsShown&) = default;
};
HintsShown pad_hints_shown(const HintFacts& f);

void spawn_pad_hints(eng::World& world);
void pad_hint_visibility(eng::World& world);

struct PromptsPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace gamepad::prompts
