#pragma once
// The level scripts' screen blur (setblur) and shell shock (shellshock,
// stopshellshock), a resource of the match's world: the request drain writes
// it, the mission's end resets it, the view reads the blur amount each frame.
// Times are engine seconds.
#include <optional>
#include <string_view>

namespace eng {
class World;
}

namespace campaign {

// Resource (inserted by the campaign's plugin): the scripts' blur and shock.
// Readers take a world without it as no blur and no shock.
struct ScreenShock {
  std::optional<float> blur_start;
  float blur_from = 0, blur_to = 0, blur_fade = 0;
  std::optional<float> shock_start;  // none: no shock
  float shock_duration = 0, shock_blend = 0, shock_fade = 0;
  friend bool operator==(const ScreenShock&, const ScreenShock&) = default;
};

// The value of a key of a shock's settings ("key\value\key\value...", values
// maybe quoted), as a number; keys compare without regard to ASCII case.
std::optional<float> shock_setting_number(std::string_view settings, std::string_view key);

// The record's script blur and shock blur at a moment.
float script_blur_at(const ScreenShock& s, float now);
float shock_blur_at(const ScreenShock& s, float now);
// The changes the two script calls make to a record.
void script_blur_apply(ScreenShock& s, float amount, float time, float now);
void script_shellshock_apply(ScreenShock& s, float duration, std::optional<std::string_view> settings, float now);

// The world's record (made when needed): the script calls and the reset at
// the mission's end, which leaves the blur settled at none.
void script_blur_set(eng::World& world, float amount, float time, float now);
void script_shellshock_set(eng::World& world, float duration, std::optional<std::string_view> settings, float now);
void screen_shock_reset(eng::World& world, float now);
// The world's record; empty in a world without it.
ScreenShock screen_shock(const eng::World& world);
// The blur the view of the world shows: 0 while no campaign level runs in it
// (campaign_active), else the larger of the two.
float screen_blur_amount(const eng::World& world, float now);

}  // namespace campaign
