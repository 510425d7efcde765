#include "game/settings/settings.hpp"

#include <array>

namespace settings {
namespace {

using K = EntryKind;

constexpr SettingEntry bind(std::uint8_t action) { return {K::KeyBinding, {}, {}, action}; }

constexpr std::array<SettingEntry, 16> kGraphics = {{
    {K::Choice, "r_preset", "high"},
    {K::Choice, "r_displaymode", "windowed"},
    {K::Choice, "r_monitor", "current"},
    {K::Choice, "r_resolution", "desktop"},
    {K::Slider, "r_renderscale", "100"},
    {K::Choice, "r_upscaler", "off"},
    {K::Toggle, "r_vsync", "1"},
    {K::Choice, "com_maxfps", "0"},
    {K::Slider, "cg_fov", "65"},
    {K::Choice, "cg_adsfov", "affected"},
    {K::Slider, "r_gamma", "1"},
    {K::Choice, "r_tonemap", "agx"},
    {K::Choice, "r_lighting", "baked"},
    {K::Choice, "r_lightmaps", "original"},
    {K::Choice, "r_filmtint", "off"},
    {K::Choice, "cg_drawfps", "0"},
}};

constexpr std::array<SettingEntry, 15> kQuality = {{
    {K::Choice, "r_shadows", "high"},
    {K::Toggle, "r_propshadows", "1"},
    {K::Toggle, "r_ssao", "1"},
    {K::Choice, "r_aa", "smaa_high"},
    {K::Toggle, "r_bloom", "1"},
    {K::Toggle, "r_filmfx", "1"},
    {K::Choice, "r_volumetric", "off"},
    {K::Choice, "r_sky", "classic"},
    {K::Choice, "r_texfilter", "16"},
    {K::Choice, "r_drawdistance", "far"},
    {K::Choice, "fx_density", "high"},
    {K::Toggle, "fx_mapfx", "1"},
    {K::Choice, "ragdoll_enable", "1"},
    {K::Choice, "r_corpses", "8"},
    {K::Toggle, "phys_clutter", "1"},
}};

constexpr std::array<SettingEntry, 7> kSound = {{
    {K::Slider, "snd_volume", "90"},
    {K::Slider, "snd_effects", "100"},
    {K::Slider, "snd_music", "100"},
    {K::Slider, "snd_voice", "100"},
    {K::Slider, "snd_ui", "100"},
    {K::Toggle, "snd_mute_unfocused", "0"},
    {K::Toggle, "cg_hitmarker_sound", "1"},
}};

constexpr std::array<SettingEntry, 17> kGame = {{
    {K::Toggle, "cg_crosshair", "1"},
    {K::Toggle, "cg_hitmarkers", "1"},
    {K::Toggle, "cg_killfeed", "1"},
    {K::Choice, "cg_minimap_rotate", "1"},
    {K::Toggle, "cg_damage_direction", "1"},
    {K::Choice, "cg_scopestyle", "3d"},
    {K::Toggle, "cg_xp_popups", "1"},
    {K::Toggle, "cg_xpbar", "1"},
    {K::Choice, "cg_hudstyle", "classic"},
    {K::Toggle, "cg_fullbody", "1"},
    {K::Choice, "cg_vmlighting", "world"},
    {K::Toggle, "cg_weaponsway", "1"},
    {K::Choice, "cg_autolean", "low"},
    {K::Choice, "cg_gunposition", "far"},
    {K::Toggle, "cg_livehands", "1"},
    {K::Choice, "cg_bobstyle", "classic"},
    {K::Choice, "ui_menustyle", "modern"},
}};

constexpr std::array<SettingEntry, 4> kFolders = {{
    {K::GameFolder, "gamefolder_harnak", ""},
    {K::GameFolder, "gamefolder_grenmark", ""},
    {K::GameFolder, "gamefolder_sorrel", ""},
    {K::GameFolder, "gamefolder_ostvald", ""},
}};

constexpr std::array<SettingEntry, 4> kLook = {{
    {K::Slider, "sensitivity", "5"},
    {K::Slider, "cg_ads_sens", "1"},
    {K::Toggle, "m_invert", "0"},
    {K::Choice, "m_raw", "1"},
}};

constexpr std::array<SettingEntry, 10> kMove = {{
    bind(0), bind(1), bind(2), bind(3), bind(4), bind(5), bind(6),
    {K::Choice, "cg_crouch_mode", "toggle"},
    bind(7),
    {K::Choice, "cg_sprint_mode", "hold"},
}};

constexpr std::array<SettingEntry, 14> kShoot = {{
    bind(10), bind(11),
    {K::Choice, "cg_ads_mode", "hold"},
    bind(13), bind(12), bind(14), bind(15), bind(16), bind(17), bind(18), bind(19), bind(20), bind(21), bind(22),
}};

constexpr std::array<SettingEntry, 4> kMisc = {{bind(23), bind(24), bind(25), bind(26)}};

constexpr std::array<SettingEntry, 10> kController = {{
    {K::Slider, "pad_sens", "1"},
    {K::Slider, "pad_ads_sens", "1"},
    {K::Slider, "pad_deadzone_left", "0.15"},
    {K::Slider, "pad_deadzone_right", "0.15"},
    {K::Toggle, "pad_invert", "0"},
    {K::Toggle, "pad_aim_assist", "1"},
    {K::Toggle, "pad_rumble", "1"},
    {K::Choice, "pad_layout", "default"},
    {K::Toggle, "pad_ps_features", "1"},
    {K::Choice, "pad_glyphs", "auto"},
}};

const std::array<SettingsPage, 10> kPages = {{
    {"options_graphics", "Graphics", kGraphics},
    {"options_graphics_texture", "Quality", kQuality},
    {"options_sound", "Sound", kSound},
    {"options_game", "Game Options", kGame},
    {"options_voice", "Game Folders", kFolders},
    {"options_look", "Look", kLook},
    {"options_move", "Move", kMove},
    {"options_shoot", "Combat", kShoot},
    {"options_misc", "Interact", kMisc},
    {"controls_multi", "Controller", kController},
}};

constexpr std::array<BindingAction, 27> kActions = {{
    {"bind_forward", "KeyW"},        {"bind_back", "KeyS"},          {"bind_moveleft", "KeyA"},
    {"bind_moveright", "KeyD"},      {"bind_jump", "Space"},         {"bind_crouch", "KeyC"},
    {"bind_prone", "ControlLeft"},   {"bind_sprint", "ShiftLeft"},   {"bind_leanleft", "KeyQ"},
    {"bind_leanright", "KeyE"},      {"bind_attack", "Mouse1"},      {"bind_ads", "Mouse2"},
    {"bind_reload", "KeyR"},         {"bind_melee", "KeyV"},         {"bind_weapon1", "Digit1"},
    {"bind_weapon2", "Digit2"},      {"bind_frag", "KeyG"},          {"bind_smoke", "Digit4"},
    {"bind_actionslot3", "Digit3"},  {"bind_killstreak1", "Digit5"}, {"bind_killstreak2", "Digit6"},
    {"bind_killstreak3", "Digit7"},  {"bind_inspect", "KeyI"},       {"bind_activate", "KeyF"},
    {"bind_nightvision", "KeyN"},    {"bind_scores", "Tab"},         {"bind_thirdperson", "F5"},
}};

}  // namespace

const std::string* Settings::find(std::string_view name) const {
  auto it = values.find(name);
  return it == values.end() ? nullptr : &it->second;
}

std::span<const SettingsPage> settings_pages() { return kPages; }
std::span<const BindingAction> binding_action_names() { return kActions; }

}  // namespace settings
