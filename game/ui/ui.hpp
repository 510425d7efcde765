#pragma once
// The UI plugin: starts the menus on entering the front end (content load,
// UI state, "main"), runs the menu input and draws the open menus each frame
// in the front end, the loading screen while loading and the menus over a
// match, and shows the draw list as 2-D sprites (outside a match) or UI
// image nodes (in a match).
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"
#include "engine/ui/images.hpp"
#include "game/ui/assets/images.hpp"
#include "game/ui/draw/draw_list.hpp"
#include "game/ui/menu_set.hpp"
#include "game/ui/record_set.hpp"

namespace ui {

// Marker of the front end's 2-D camera.
struct FrontendCamera {};

// The image lookup's caches for the menus' content.
struct UiImageCaches {
  assets::ImageCache cache;
};

// Adds decoded pictures to the engine's UI images; adds nothing without a renderer.
assets::ImageAdder image_adder(eng::World& world);

// The settings that the options pages offer and that persist in the stats
// file, with their defaults: the look and sound settings and every key binding.
std::vector<SettingDefault> default_setting_pages();

// Shows the message of a failed start: sets "com_errormessage" and opens the
// "error_popmenu" pop-up over the stack.
void show_front_end_message(MenuRecords state, const std::string& message);

namespace draw {
struct SpritePool {
  std::vector<eng::Entity> sprites;
};
struct NodePool {
  std::array<std::vector<eng::Entity>, 2> nodes;
  std::array<std::optional<eng::Entity>, 2> roots;
  // The UI material of each node drawn with one, with what it was last given.
  struct NodeMaterial {
    eng::render::MaterialId id;
    eng::UiMaterial values;
  };
  std::array<std::vector<std::optional<NodeMaterial>>, 2> materials;
};
struct UiSprite {};
struct UiImageNode {};

// The realisers, exposed for tests. The match's nodes take the bug report's
// dialog and notice too (bug_report_view.hpp).
void draw_list_to_sprites(eng::World& world);
void draw_list_to_nodes(eng::World& world);
}  // namespace draw

// The draw list for the front end's open menus and cursor (the front-end draw system's work).
void frontend_menu_draw(eng::World& world);

struct UiPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace ui
