#pragma once
// The airstrike laptop's screen: a 640 x 400 image that a small UI tree of
// its own draws into (the level's map with the player, the living team-mates,
// a ring under the cursor and short hints), shown on the laptop prop in the
// hands. While the laptop is up with a selection open, the mouse and the
// right stick move a cursor over the map, a click picks the strike's target
// and a right click (or the pad's East button) cancels; the flat airstrike
// map's click stays the way to pick whenever the laptop cannot.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/world.hpp"
#include "engine/render/frame.hpp"
#include "game/killstreaks/laptop_screen_state.hpp"
#include "game/ui/hud/hud_state.hpp"

namespace eng {
class App;
}

namespace ui::laptop_screen {

// The map square on the screen: x 120 to 520, y 0 to 400.
inline constexpr float kMapLeft = 120, kMapSide = 400;

// The cursor on the laptop screen (screen pixels), present only while the
// laptop screen is on.
struct LaptopCursor {
  std::uint32_t present = 0;
  float x = 0, y = 0;
  friend bool operator==(const LaptopCursor&, const LaptopCursor&) = default;
};

// The screen image and whether the screen is on: killstreaks/laptop_screen_state.hpp.

// ---- rules ----------------------------------------------------------------------------

// The laptop is held: an item named "airstrike_mp" or "briefcase_bomb_mp" in a hands phase of at most 4.
bool laptop_held(std::string_view item, std::uint8_t phase);

// What decides the flag: the laptop can pick only while it is held, the
// selection is the local player's, the level has a map and the screen image
// exists (without a renderer nothing would show it).
struct LaptopFacts {
  bool held = false;
  bool selecting_local = false;
  bool minimap = false;
  bool image = false;
};
bool laptop_can_pick(const LaptopFacts& facts);

// One cursor step: from the stored position (none: the centre), plus the
// mouse term (when the mouse counts) and the stick term (x right, y up),
// clamped to the map square.
struct CursorStep {
  glm::vec2 mouse{0.0f};
  bool mouse_on = false;
  glm::vec2 stick{0.0f};
  float dt = 0;
  float mouse_scale = 0.5f;  // laptop.mouse
  float stick_scale = 1.0f;  // laptop.stick
  float sensitivity = 1.0f;
};
glm::vec2 laptop_cursor_step(std::optional<glm::vec2> stored, const CursorStep& step);

// The map fraction (u, v) under a cursor, each clamped to 0..1 (not a number: 0).
glm::vec2 laptop_pick_fraction(glm::vec2 cursor);

// The buttons the pick reads this frame.
struct PickButtons {
  bool mouse_left = false, mouse_right = false;
  bool pad_south = false, pad_east = false, pad_right_trigger = false;
};
enum class PickAction : std::uint8_t { None, Cancel, Select };
// A cancel wins over a select pressed in the same frame.
PickAction laptop_pick_action(const PickButtons& buttons);

// A marker's place on the screen for a pawn at `metres`: left and top of a
// square of side `side` centred on the map point.
glm::vec2 laptop_marker_offset(const hud::Minimap& m, glm::vec3 metres, float side);

// The target ring's half side in screen pixels: 540 inches of the map.
float laptop_selector_half(const hud::Minimap& m);

// ---- nodes ----------------------------------------------------------------------------

// The pawn a marker shows.
struct MarkerPawn {
  glm::vec3 position{0.0f};
  float yaw = 0;
};

// A text node under `parent` at (left, top) in pixels.
eng::Entity laptop_text_spawn(eng::Entity parent, eng::Commands& commands, std::string_view text, float left, float top,
                              float size, glm::vec4 colour);
// Image nodes of 16 x 16 pixels, tinted white, with the placeholder image, one per index of [first, last).
void laptop_marker_pool_spawn(std::uint32_t first, std::uint32_t last, eng::Commands& commands, eng::Entity parent,
                              eng::render::ImageId placeholder, std::vector<eng::Entity>& out);
// Places, turns, images and shows one marker; hides it without a pawn.
// Writes only what changes.
void laptop_marker_place(const hud::Minimap& m, float map_angle, eng::World& world, eng::Entity marker,
                         std::optional<MarkerPawn> pawn, float side, std::optional<eng::render::ImageId> image);

// ---- systems --------------------------------------------------------------------------

void laptop_cursor_update(eng::World& world);
void laptop_screen_update(eng::World& world);
void laptop_target_pick(eng::World& world);

// Makes the screen image (when the app has a renderer), the cursor and the
// three systems.
void laptop_screen_register(eng::App& app);

}  // namespace ui::laptop_screen
