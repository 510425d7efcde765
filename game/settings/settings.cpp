#include "game/settings/settings.hpp"

#include <array>

#include "base/ascii.hpp"

namespace settings {
namespace {

using K = EntryKind;
using O = ChoiceOption;

constexpr SettingEntry choice(std::string_view key, std::string_view label, std::string_view def,
                              std::span<const ChoiceOption> options, std::string_view help) {
  SettingEntry e;
  e.kind = K::Choice;
  e.key = key;
  e.label = label;
  e.default_text = def;
  e.options = options;
  e.help = help;
  return e;
}
constexpr SettingEntry toggle(std::string_view key, std::string_view label, std::string_view def, std::string_view help) {
  SettingEntry e;
  e.kind = K::Toggle;
  e.key = key;
  e.label = label;
  e.default_text = def;
  e.help = help;
  return e;
}
constexpr SettingEntry slider(std::string_view key, std::string_view label, std::string_view def, float min, float max,
                              float step, std::uint8_t decimals, std::string_view unit, std::string_view help) {
  SettingEntry e;
  e.kind = K::Slider;
  e.key = key;
  e.label = label;
  e.default_text = def;
  e.min = min;
  e.max = max;
  e.step = step;
  e.decimals = decimals;
  e.unit = unit;
  e.help = help;
  return e;
}
constexpr std::string_view kBindHelp = "Select, then press a key or mouse button (Backspace clears, Escape cancels).";
constexpr SettingEntry bind(std::uint8_t action, std::string_view label) {
  SettingEntry e;
  e.kind = K::KeyBinding;
  e.action = action;
  e.label = label;
  e.help = kBindHelp;
  return e;
}
constexpr SettingEntry folder(std::string_view key, std::uint8_t game, std::string_view label, std::string_view help) {
  SettingEntry e;
  e.kind = K::GameFolder;
  e.key = key;
  e.game = game;
  e.label = label;
  e.help = help;
  return e;
}

constexpr O kPresetOptions[] = {{"Low", "low"}, {"Medium", "medium"}, {"High", "high"}, {"Ultra", "ultra"}, {"Custom", "custom"}};
constexpr O kDisplayModes[] = {{"Windowed", "windowed"}, {"Borderless", "borderless"}, {"Fullscreen", "fullscreen"}};
constexpr O kMonitors[] = {{"Current", "current"}, {"Primary", "primary"}, {"Monitor 1", "0"},
                           {"Monitor 2", "1"},     {"Monitor 3", "2"},       {"Monitor 4", "3"}};
constexpr O kResolutions[] = {{"Desktop", "desktop"},     {"1280x720", "1280x720"},   {"1366x768", "1366x768"},
                              {"1600x900", "1600x900"},   {"1920x1080", "1920x1080"}, {"2560x1440", "2560x1440"},
                              {"3440x1440", "3440x1440"}, {"3840x2160", "3840x2160"}};
constexpr O kUpscalers[] = {{"Off", "off"}, {"Quality", "quality"}, {"Balanced", "balanced"}, {"Performance", "performance"}};
constexpr O kMaxFps[] = {{"30", "30"},   {"60", "60"},   {"90", "90"},   {"120", "120"},
                         {"144", "144"}, {"165", "165"}, {"240", "240"}, {"Unlimited", "0"}};
constexpr O kAdsFov[] = {{"Affected", "affected"}, {"Independent", "independent"}};
constexpr O kTonemaps[] = {{"Natural", "agx"}, {"Rich", "aces"}};
constexpr O kLighting[] = {{"Baked", "baked"}, {"Ray Traced Low", "rt_low"}, {"Ray Traced High", "rt_high"}};
constexpr O kLightmaps[] = {{"Original", "original"}, {"Rebaked", "rebaked"}, {"Live (experimental)", "live"}};
constexpr O kOffOn[] = {{"Off", "off"}, {"On", "on"}};
constexpr O kPerfOverlay[] = {{"Off", "0"}, {"FPS", "1"}, {"FPS and Frame Time", "2"}};

constexpr SettingEntry kGraphics[] = {
    choice("r_preset", "Quality Preset", "high", kPresetOptions,
           "Sets every quality setting at once. Changing one afterwards makes it Custom."),
    choice("r_displaymode", "Display Mode", "windowed", kDisplayModes,
           "Windowed, borderless full screen, or exclusive full screen."),
    choice("r_monitor", "Monitor", "current", kMonitors,
           "Which screen the game is on: full screen and borderless fill it, a window moves to it."),
    choice("r_resolution", "Resolution", "desktop", kResolutions,
           "The window's size (full screen: the screen's own unless set)."),
    slider("r_renderscale", "Render Scale", "100", 50, 100, 5, 0, "%",
           "The world drawn at this share of the resolution and scaled up (the HUD and gun stay sharp). Lower is faster "
           "on a busy graphics card."),
    choice("r_upscaler", "Upscaler", "off", kUpscalers,
           "Draws the world at a lower resolution and sharpens it back up (FSR 1 style). Raises the frame rate only when "
           "your graphics card is the limit; where the processor is, it changes nothing. Quality looks closest to "
           "native, Performance is fastest. Overrides Render Scale."),
    toggle("r_vsync", "Sync Every Frame", "1", "Wait for the display's refresh (no tearing, a little more latency)."),
    choice("com_maxfps", "Frame Rate Limit", "0", kMaxFps, "The most frames a second drawn."),
    slider("cg_fov", "Field of View", "65", 65, 110, 1, 0, "", "Harnak's is 65; 80 was its widest."),
    choice("cg_adsfov", "ADS Field of View", "affected", kAdsFov,
           "Affected: aiming zooms by the gun's own amount from your Field of View, so a wide view stays wide. "
           "Independent: every gun aims at its fixed Harnak zoom."),
    slider("r_gamma", "Brightness", "1", 0.5f, 1.5f, 0.05f, 2, "", "How bright the picture is."),
    choice("r_tonemap", "Tonemapping", "agx", kTonemaps,
           "Natural keeps light and shade soft; Rich gives deeper shadows and stronger colour."),
    choice("r_lighting", "Lighting", "baked", kLighting,
           "Baked is Harnak's lightmaps; ray traced lights the world live (from the next match)."),
    choice("r_lightmaps", "Map Lighting", "original", kLightmaps,
           "Original is Harnak's lightmaps; Rebaked is the map lit again with modern bounce light, where a bake exists "
           "(shipped with the game or made on this PC); Live (experimental) lights it as it loads, the whole sun live "
           "with its bounce (from the next match)."),
    choice("r_filmtint", "Film Tint", "off", kOffOn, "Keep each map's colour tint (Ashfall's yellow, for example)."),
    choice("cg_drawfps", "Performance Overlay", "0", kPerfOverlay, "Frames a second and frame time in the corner."),
};

constexpr O kShadows[] = {{"Off", "off"}, {"Low", "low"}, {"Medium", "medium"}, {"High", "high"}, {"Ultra", "ultra"}};
constexpr O kAa[] = {{"Off", "off"}, {"FXAA", "fxaa"}, {"SMAA", "smaa"}, {"SMAA High", "smaa_high"}, {"TAA", "taa"}};
constexpr O kVolumetric[] = {{"Off", "off"}, {"Low", "low"}, {"High", "high"}};
constexpr O kSky[] = {{"Classic", "classic"}, {"Dynamic", "dynamic"}};
constexpr O kTexFilter[] = {{"Bilinear", "bilinear"}, {"Trilinear", "trilinear"}, {"Anisotropic 4x", "4"},
                            {"Anisotropic 8x", "8"},   {"Anisotropic 16x", "16"}};
constexpr O kDrawDistance[] = {{"Near", "near"}, {"Medium", "medium"}, {"Far", "far"}};
constexpr O kLowMediumHigh[] = {{"Low", "low"}, {"Medium", "medium"}, {"High", "high"}};
constexpr O kOnOffDigits[] = {{"On", "1"}, {"Off", "0"}};
constexpr O kCorpses[] = {{"Tiny", "2"}, {"Small", "4"}, {"Medium", "8"}, {"Large", "16"}};

constexpr SettingEntry kQuality[] = {
    choice("r_shadows", "Sun Shadows", "high", kShadows, "How far and how sharp the sun's shadows are."),
    toggle("r_propshadows", "Model Shadows", "1",
           "Static models cast sun shadows too (their own are in the lightmaps already)."),
    toggle("r_ssao", "Ambient Occlusion", "1", "Soft shadowing in corners and creases."),
    choice("r_aa", "Anti-aliasing", "smaa_high", kAa,
           "Smooths jagged edges. TAA also steadies shimmering fences, foliage and distant detail by blending frames, "
           "and is the best partner for the Upscaler; it can leave faint trails behind fast effects."),
    toggle("r_bloom", "Glow", "1", "Bright light glows (maps that have it)."),
    toggle("r_filmfx", "Film Effects", "1", "Film grain, a soft vignette and lens dirt over the picture."),
    choice("r_volumetric", "Volumetric Lighting", "off", kVolumetric,
           "Sun shafts and light in the air, in each map's own haze."),
    choice("r_sky", "Sky", "classic", kSky,
           "Classic is Harnak's skybox; Dynamic draws our own drifting clouds and sun over the map's colours."),
    choice("r_texfilter", "Texture Filtering", "16", kTexFilter,
           "Sharper textures at a glancing angle (from the next match)."),
    choice("r_drawdistance", "Draw Distance", "far", kDrawDistance, "How far away small static models are still drawn."),
    choice("fx_density", "Effects", "high", kLowMediumHigh, "How many particles smoke, fire and impacts make."),
    toggle("fx_mapfx", "Map Effects", "1",
           "The maps' ambient effects: smoke, fires, dust, insects (from the next match)."),
    choice("ragdoll_enable", "Ragdolls", "1", kOnOffDigits, "Bodies go limp and fall as they would."),
    choice("r_corpses", "Number of Corpses", "8", kCorpses, "How many bodies stay after their players respawn."),
    toggle("phys_clutter", "Clutter Physics", "1", "Bottles, cans and boxes react to shots and blasts."),
};

constexpr SettingEntry kSound[] = {
    slider("snd_volume", "Master Volume", "90", 0, 100, 5, 0, "%", "Everything."),
    slider("snd_effects", "Effects Volume", "100", 0, 100, 5, 0, "%", "Weapons, footsteps, explosions and the world."),
    slider("snd_music", "Music Volume", "100", 0, 100, 5, 0, "%", "Menus' and matches' music."),
    slider("snd_voice", "Voice Volume", "100", 0, 100, 5, 0, "%", "The announcer and battle chatter."),
    slider("snd_ui", "Menu Volume", "100", 0, 100, 5, 0, "%", "Menu clicks and sounds."),
    toggle("snd_mute_unfocused", "Mute When Unfocused", "0", "Silence the game while its window isn't in front."),
    toggle("cg_hitmarker_sound", "Hit Marker Sound", "1", "The tick when your shot hurts someone."),
};

constexpr O kMinimap[] = {{"Rotating", "1"}, {"North Up", "0"}};
constexpr O kScopes[] = {{"Classic", "classic"}, {"Lens", "lens"}, {"3D", "3d"}};
constexpr O kModernClassic[] = {{"Modern", "modern"}, {"Classic", "classic"}};
constexpr O kVmLighting[] = {{"World", "world"}, {"Classic", "classic"}};
constexpr O kAutoLean[] = {{"Off", "0"}, {"Low", "low"}, {"High", "1"}};
constexpr O kGunPosition[] = {{"Far", "far"}, {"Standard", "standard"}, {"Close", "close"}};

constexpr SettingEntry kGame[] = {
    toggle("cg_crosshair", "Crosshair", "1", "The hip-fire crosshair (hardcore never shows it)."),
    toggle("cg_hitmarkers", "Hit Markers", "1", "The cross that shows your shot hurt someone."),
    toggle("cg_killfeed", "Kill Feed", "1", "Who killed whom, at the bottom left."),
    choice("cg_minimap_rotate", "Minimap", "1", kMinimap, "Turn the minimap with you, or keep north up."),
    toggle("cg_damage_direction", "Damage Direction", "1", "Red arcs showing where you're hit from."),
    choice("cg_scopestyle", "Sniper Scope", "3d", kScopes,
           "Harnak's scope, a lens you see through, or 3D: the view in the scope's own eyepiece (ACOGs too)."),
    toggle("cg_xp_popups", "Score Popups", "1", "+10 and the like as you score."),
    toggle("cg_xpbar", "XP Bar", "1", "Your progress to the next rank, along the bottom of the screen."),
    choice("cg_hudstyle", "HUD Style", "classic", kModernClassic, "The in-game HUD: the new one, or Harnak's own."),
    toggle("cg_fullbody", "Full Body", "1", "See your own body and legs when you look down."),
    choice("cg_vmlighting", "Weapon Lighting", "world", kVmLighting,
           "Light your gun and arms by the world around you (shade, sun, rooms), or as Harnak did."),
    toggle("cg_weaponsway", "Weapon Sway", "1", "The gun lags a little behind the view as you turn."),
    choice("cg_autolean", "Auto Lean", "low", kAutoLean,
           "Aiming right beside a wall's edge or a corner, you lean out just past it on your own. Low: only hugging the "
           "edge, after a moment. High: sooner and from a little further off."),
    choice("cg_gunposition", "Weapon Position", "far", kGunPosition,
           "Where the gun is held at the hip: Far is Harnak's; Standard and Close bring it nearer and larger, as in "
           "Sorrel. Aiming down the sights is the same in all three."),
    toggle("cg_livehands", "Live Hands", "1",
           "Your hands work the gun: they grip and regrip, fidget, take the kick and the weight. Off: Harnak's "
           "animations alone."),
    choice("cg_bobstyle", "Weapon Bob", "classic", kModernClassic,
           "A fuller bob with footsteps, roll and landings, or Harnak's."),
    choice("ui_menustyle", "Menu Style", "modern", kModernClassic,
           "The menus: the new ones (main menu, Create a Class, lobby, settings, in-match menus), or Harnak's own. "
           "Shows the next time a menu opens."),
};

constexpr SettingEntry kFolders[] = {
    folder("gamefolder_harnak", 0, "Harnak", "Needed to play: maps, guns, sounds and menus come from it."),
    folder("gamefolder_grenmark", 1, "Grenmark", "Optional: adds Grenmark' guns, attachments, camos and characters."),
    folder("gamefolder_sorrel", 2, "Sorrel",
           "Optional: adds Sorrel's maps and guns (needs Sorrel Multiplayer installed)."),
    folder("gamefolder_ostvald", 3, "Ostvald", "Optional: adds Ostvald's guns and characters."),
};

constexpr O kRawOnly[] = {{"On", "1"}};
constexpr SettingEntry kLook[] = {
    slider("sensitivity", "Mouse Sensitivity", "5", 0.5f, 20, 0.25f, 2, "",
           "How far the view turns as the mouse moves (Harnak's scale: 5 is its default)."),
    slider("cg_ads_sens", "Aiming Sensitivity", "1", 0.25f, 2, 0.05f, 2, "x",
           "Sensitivity while aiming down the sights, as a share of the above."),
    toggle("m_invert", "Invert Mouse", "0", "Mouse up looks down."),
    choice("m_raw", "Raw Mouse Input", "1", kRawOnly,
           "The mouse's own counts, with no acceleration (always: the game reads raw motion)."),
};

constexpr O kToggleHold[] = {{"Toggle", "toggle"}, {"Hold", "hold"}};
constexpr O kHoldToggle[] = {{"Hold", "hold"}, {"Toggle", "toggle"}};
constexpr SettingEntry kMove[] = {
    bind(0, "Forward"),
    bind(1, "Backpedal"),
    bind(2, "Move Left"),
    bind(3, "Move Right"),
    bind(4, "Stand / Jump"),
    bind(5, "Crouch"),
    bind(6, "Prone"),
    choice("cg_crouch_mode", "Crouch and Prone", "toggle", kToggleHold,
           "Harnak's keys toggle; held, you're down while the key is."),
    bind(7, "Sprint / Hold Breath"),
    choice("cg_sprint_mode", "Sprint", "hold", kHoldToggle, "Hold the key, or press once to sprint until you stop."),
};

constexpr SettingEntry kShoot[] = {
    bind(10, "Attack"),
    bind(11, "Aim Down the Sight"),
    choice("cg_ads_mode", "Aim Down the Sight", "hold", kHoldToggle, "Hold to aim, or press once to aim and again to stop."),
    bind(13, "Melee Attack"),
    bind(12, "Reload Weapon"),
    bind(14, "Primary Weapon"),
    bind(15, "Secondary Weapon"),
    bind(16, "Throw Frag Grenade"),
    bind(17, "Throw Special Grenade"),
    bind(18, "Equipment"),
    bind(19, "Kill Streak 1"),
    bind(20, "Kill Streak 2"),
    bind(21, "Kill Streak 3"),
    bind(22, "Inspect Weapon"),
};

constexpr SettingEntry kMisc[] = {bind(23, "Use"), bind(24, "Night Vision"), bind(25, "Show Objectives/Scores"),
                                  bind(26, "Third Person")};

constexpr O kPadLayouts[] = {{"Default", "default"}, {"Tactical", "tactical"}};
constexpr O kGlyphs[] = {{"Automatic", "auto"}, {"Xbox", "xbox"}, {"PlayStation", "ps"}};
constexpr SettingEntry kController[] = {
    slider("pad_sens", "Look Sensitivity", "1", 0.2f, 3, 0.1f, 1, "x", "How fast the right stick turns the view."),
    slider("pad_ads_sens", "Aiming Sensitivity", "1", 0.25f, 2, 0.05f, 2, "x",
           "The right stick while aiming down the sights, as a share of the above."),
    slider("pad_deadzone_left", "Move Deadzone", "0.15", 0.02f, 0.4f, 0.01f, 2, "",
           "How far the left stick moves before it counts."),
    slider("pad_deadzone_right", "Look Deadzone", "0.15", 0.02f, 0.4f, 0.01f, 2, "",
           "How far the right stick moves before it counts."),
    toggle("pad_invert", "Invert Look", "0", "Stick up looks down."),
    toggle("pad_aim_assist", "Aim Assist", "1", "The view slows over enemies and follows them a little."),
    toggle("pad_rumble", "Vibration", "1", "The controller rumbles when you fire and are hit."),
    choice("pad_layout", "Button Layout", "default", kPadLayouts, "Default, or Tactical (crouch and melee swapped)."),
    toggle("pad_ps_features", "PlayStation Controller Features", "1",
           "DualShock 4 and DualSense pads read directly: their own buttons, rumble and lights. Off reads them like any "
           "other pad (try it if your pad keeps disconnecting, or with DS4Windows or Steam Input)."),
    choice("pad_glyphs", "Button Icons", "auto", kGlyphs, "Which controller's buttons the hints show."),
};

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

bool apply_set(Settings& s, const Set& set) {
  std::string name = base::to_ascii_lower(set.name);
  auto it = s.values.find(name);
  if (it == s.values.end()) {
    s.values.emplace(std::move(name), set.value);
    return true;
  }
  if (it->second == set.value) return false;
  it->second = set.value;
  return true;
}

std::span<const SettingsPage> settings_pages() { return kPages; }
std::span<const BindingAction> binding_action_names() { return kActions; }

std::string_view entry_setting_key(const SettingEntry& entry) {
  if (entry.kind != EntryKind::KeyBinding) return entry.key;
  return entry.action < kActions.size() ? kActions[entry.action].name : std::string_view{};
}

const SettingEntry* setting_name_table_find(std::string_view name) {
  for (const auto& page : kPages)
    for (const auto& entry : page.entries)
      if (base::iequals(entry_setting_key(entry), name)) return &entry;
  return nullptr;
}

const SettingsPage* page_of_entry(const SettingEntry* entry) {
  for (const auto& page : kPages)
    if (!page.entries.empty() && entry >= page.entries.data() && entry < page.entries.data() + page.entries.size())
      return &page;
  return nullptr;
}

bool is_controls_page(std::string_view id) {
  return id == "controls_multi" || id == "options_shoot" || id == "options_look" || id == "options_move" ||
         id == "options_misc";
}

std::string_view bind_action_default(std::uint8_t action) {
  return action < kActions.size() ? kActions[action].default_text : std::string_view{};
}

const std::array<QualityPresetRow, 8> QUALITY_PRESETS = {{
    {"r_shadows", {"low", "medium", "high", "ultra"}},
    {"r_propshadows", {"0", "0", "1", "1"}},
    {"r_ssao", {"0", "0", "1", "1"}},
    {"r_aa", {"fxaa", "smaa", "smaa_high", "smaa_high"}},
    {"r_bloom", {"0", "1", "1", "1"}},
    {"r_texfilter", {"trilinear", "4", "16", "16"}},
    {"r_drawdistance", {"near", "medium", "far", "far"}},
    {"fx_density", {"low", "medium", "high", "high"}},
}};

}  // namespace settings
