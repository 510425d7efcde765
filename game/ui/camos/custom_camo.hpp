#pragma once
// Custom camos: up to eight designs (pattern, four colours, scale, rotation,
// finish, name) kept in persistent settings and in a table shared with the
// gun models, and the "uiScript ccamo..." commands of the picker, the editor
// and the colour picker, which keep the draft in settings.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/guarded.hpp"
#include "game/ui/state.hpp"

namespace ui::camos {

using Rgb8 = std::array<std::uint8_t, 3>;

struct CustomCamo {
  std::string name;
  std::uint32_t pattern = 0, colour_count = 2, scale = 0, finish = 0;
  std::array<Rgb8, 4> colours{};
  std::uint16_t rotation = 0;  // degrees
  friend bool operator==(const CustomCamo&, const CustomCamo&) = default;
};

// The 24 palette colours.
std::span<const Rgb8> camo_palette();

// Camo ids 300..307 are the slots, 308 the editor's live preview.
using CamoTable = std::array<std::shared_ptr<const CustomCamo>, 9>;
base::SharedGuarded<CamoTable>& custom_camo_table();
std::shared_ptr<const CustomCamo> custom_camo_slot_get(std::int32_t camo_id);
void custom_camo_slot_stat(std::int32_t camo_id, std::shared_ptr<const CustomCamo> camo);

std::string custom_camo_to_text(const CustomCamo& camo);
std::optional<CustomCamo> custom_camo_from_text(std::string_view text);
// Fills the table's slots from the persistent settings "tarnwick_ccamo_0".."7".
void custom_camos_load(const UiState& state);

// The draft in the settings as a design for `slot`.
CustomCamo ccamo_draft_from_dvars(const UiState& state, std::uint32_t slot);

struct Hsv {
  float h = 0, s = 0, v = 0;
};
Hsv rgb_to_hsv(std::uint32_t packed);
std::uint32_t hsv_to_rgb(float h, float s, float v);
std::string packed_hex(std::uint32_t packed);

void ccamo_command(UiState& state, std::span<const std::string> tokens);

}  // namespace ui::camos
