#pragma once
// Custom camos: up to eight designs (pattern, four colours, scale, rotation,
// finish, name) kept in persistent settings and in a table shared with the
// gun models, the working copy the editor changes (settings "ccamo_..."),
// and the "uiScript ccamo..." commands of the picker, the editor and the
// colour picker.
//
// Camo values: 300 + s is slot s (0..7), 308 the editor's working copy.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/guarded.hpp"
#include "game/gunmodel/camo_table.hpp"
#include "game/ui/record_set.hpp"

namespace ui::camos {

using gunmodel::CustomCamo;
using gunmodel::Rgb8;

struct CamoPattern {
  const char* name;
  const char* image;  // the base-game camo image it recolours; null: generated
};
inline constexpr CamoPattern kCamoPatterns[9] = {
    {"Woodland", "weapon_camo_brockhaurd"},
    {"Desert", "weapon_camo_bush_dweller"},
    {"Marpat", "weapon_camo_black_white_marpat"},
    {"Commando Tiger", "weapon_camo_commando_tiger_red"},
    {"Stagger", "weapon_camo_stagger_blue"},
    {"Digital", nullptr},
    {"Blobs", nullptr},
    {"Tiger Stripes", nullptr},
    {"Solid", nullptr},
};
inline constexpr std::uint32_t kSolidPattern = 8;
inline constexpr float kCamoScales[9] = {0.4f, 0.55f, 0.7f, 0.85f, 1.0f, 1.25f, 1.5f, 2.0f, 2.5f};
inline constexpr const char* kCamoFinishes[3] = {"Matte", "Satin", "Gloss"};
inline constexpr const char* kCamoPaletteNames[24] = {
    "Black",  "Charcoal", "Gunmetal", "Stone", "Bone",       "Olive Drab", "Field Green", "Forest",
    "Sage",   "Earth",    "Coyote",   "Tan",   "Sand",       "Navy",       "Steel Blue",  "Sky",
    "Crimson", "Rust",    "Orange",   "Gold",  "Jade",       "Violet",     "Pink",        "Teal"};

// The 24 palette colours.
std::span<const Rgb8> camo_palette();
// The palette entry nearest a colour (squared channel distance; ties: lower index).
std::uint32_t camo_palette_nearest(const Rgb8& colour);
// "40%" .. "250%" and "0 deg" .. "345 deg".
std::string camo_scale_label(std::uint32_t scale);
std::string camo_rotation_label(std::uint32_t step);

// Slot s's record when it is empty or created anew: "Custom Camo s+1", Blobs,
// three colours (Field Green, Coyote, Black; fourth Tan), 100%, 0 deg, Matte.
CustomCamo custom_camo_default(std::uint32_t slot);
// At most 16 of the allowed characters (letters, digits, blank, "-", ".",
// "_"; others dropped), then trimmed.
std::string custom_camo_clean_name(std::string_view text);

// The app's table (MenuCore::custom_camos, gunmodel/camo_table.hpp): one
// optional record per camo value 300..308, behind one reader-writer lock; a
// poisoned lock reads as empty. Other values are ignored.
using gunmodel::CamoTable;
std::shared_ptr<const CustomCamo> custom_camo_table_get(const MenuCore& core, std::int32_t value);
// Clears (none) or replaces the entry; an equal record keeps the old shared one.
void custom_camo_table_store(const MenuCore& core, std::int32_t value, std::optional<CustomCamo> camo);
// The gun builder reads the table through its resource's snapshot
// (gunmodel::custom_camos_of).
// Fills slots 300..307 from the persistent settings "tarnwick_ccamo_0".."7"
// of the stats; an absent or unreadable setting leaves its slot empty.
void custom_camo_table_load(const MenuCore& core, const StatsStore& stats);

// The text form kept in "tarnwick_ccamo_<slot>":
// pattern,count,rrggbb.rrggbb.rrggbb.rrggbb,scale,rotation,finish,name
std::string custom_camo_to_text(const CustomCamo& camo);
// None when one of the first six fields is missing or not a number.
std::optional<CustomCamo> custom_camo_from_text(std::string_view text);

// The working copy in the settings.
std::int32_t ccamo_stage(const MenuCore& core);  // the class weapon slot's stat (201 when unreadable)
std::uint32_t ccamo_slot(const MenuCore& core);  // 0..7
CustomCamo ccamo_draft_from_dvars(const MenuCore& core);
std::uint32_t ccamo_pattern(const MenuCore& core);  // 0..8
// The colour rows the editor shows: 1 for Solid, else ccamo_count + 2 held
// to 4 (3 while the count is unset or not a number).
std::uint32_t ccamo_colour_rows(const MenuCore& core);
// The slot's saved record (its default when `fresh` or empty) into the
// working copy and at value 308; opens the editor.
void ccamo_load_slot_into_draft(MenuRecords state, std::uint32_t slot, bool fresh);

struct ColourPick {
  std::uint32_t row = 1;
  float h = 0, s = 0, v = 0;  // degrees [0, 360), 0..1, 0..1
  Rgb8 colour{};
};
ColourPick ccamo_pick_state(const MenuCore& core);

struct CustomCamoPreview {
  std::string weapon;   // weapon spec, "ak47:" when the class slot gives none
  std::string texture;  // "tarnwick_ccamo_308"
  std::string name;
  std::vector<Rgb8> palette;
  std::int32_t camo = 308;
  std::uint32_t active_row = 1;
  std::uint32_t figure = 2101;
  std::vector<Rgb8> colours;  // the first `count` (at least one)
};
CustomCamoPreview ccamo_preview_target(const MenuCore& core, const StatsStore& stats,
                                       const assets::ContentHandle& content);

struct Hsv {
  float h = 0, s = 0, v = 0;
};
// Colours packed as red | green << 8 | blue << 16.
Hsv rgb_to_hsv(std::uint32_t packed);
std::uint32_t hsv_to_rgb(float h, float s, float v);
std::string packed_hex(std::uint32_t packed);

// Brings value 308 and the editor's rows up to date with the working copy.
void ccamo_editor_refresh(MenuRecords state);
// Left or right on a focused choice item whose setting begins with "ccamo_";
// false when the item is not one.
bool ccamo_cycle_choice(MenuRecords state, const drelk::zone::generic::Item& item, int step);

void ccamo_command(MenuRecords state, std::span<const std::string> tokens);

}  // namespace ui::camos
