#pragma once
// What the local players' input reads of the game around it: the menus that
// hold the input, the key bindings and modes, the hub's and the campaign's
// filters, the developer editors and the fly camera. The features that know these write
// them in their own systems, each frame before the input is gathered (and
// before the cursor grab); the input only reads them. Without a writer the
// defaults stand: no menu, no filter, the keys as they are. The developer
// editors (a later layer, opened beside the match) each fill a hold of their
// own instead, so each record has one writer.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/world.hpp"
#include "game/splitscreen/input_filters.hpp"
#include "game/splitscreen/input_modes.hpp"

namespace splitscreen {

struct InputContext {
  bool menu_open = false;        // a menu of all the players is open
  bool binding_capture = false;  // the menus wait for a key to bind
  // Per split-screen player, the top menu of the player's own menus (none: none open).
  std::vector<std::optional<std::string>> slot_menus;
  InputModes modes;              // the key bindings and the hold or toggle modes
  HubFilterFacts hub;            // the hub's filter of the single player's input
  bool campaign_weapons_taken = false;
  bool flycam_flying = false;    // the fly camera has the keyboard and mouse
  friend bool operator==(const InputContext&, const InputContext&) = default;
};

// The look editor's hold: while its panel is open the cursor stays free.
struct LookEditorHold {
  bool open = false;
};
// The map editor's hold: while it is open in the hub nothing reaches the match.
struct MapEditorHold {
  bool open = false;
};

// Whether a split-screen player's input goes to a menu: one of all the
// players or one of its own.
bool slot_menu_open(const InputContext& context, std::uint64_t slot);

// A writer's system: `write` sets the writer's own fields of the context;
// the resource is marked changed only when they differ. Nothing without the
// resource (no local players' input in this app).
template <class Write>
void update_input_context(eng::World& world, Write&& write) {
  const auto* now = world.try_resource<InputContext>();
  if (!now) return;
  InputContext next = *now;
  write(next);
  if (!(next == *now)) world.resource_mut<InputContext>() = std::move(next);
}

// An editor's system: sets its hold, marked changed only when it differs.
// Nothing without the resource, as above.
template <class Hold>
void update_editor_hold(eng::World& world, bool open) {
  const auto* now = world.try_resource<Hold>();
  if (now && now->open != open) world.resource_mut<Hold>().open = open;
}

}  // namespace splitscreen
