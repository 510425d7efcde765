#include "tools/sample_install/ui_menus.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>
#include <tuple>

#include <fmt/format.h>

#include "tools/sample_install/sample_install.hpp"
#include "tools/sample_install/ui.hpp"

namespace sample_install {
namespace {
namespace tw = testing::drelk;

struct Colour {
  float r, g, b, a;
};
Colour rgb(const std::uint8_t (&c)[3], float a = 1) { return {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, a}; }
constexpr Colour kWhite{1, 1, 1, 1};
constexpr Colour kFocus{1.0f, 0.8f, 0.3f, 1};

void colour(tw::GenStruct& s, std::string_view member, Colour c) {
  const std::array<float, 4> v{c.r, c.g, c.b, c.a};
  for (int i = 0; i < 4; ++i) s.f32(fmt::format("{}[{}]", member, i), v[i]);
}

void rect(tw::GenStruct& s, std::string_view prefix, float x, float y, float w, float h) {
  s.f32(fmt::format("{}rect::x", prefix), x).f32(fmt::format("{}rect::y", prefix), y);
  s.f32(fmt::format("{}rect::w", prefix), w).f32(fmt::format("{}rect::h", prefix), h);
}

// One entry of an expression: an operator, else a text, else a whole number.
struct ExprPiece {
  std::optional<std::int32_t> op;
  std::optional<std::string> text;
  std::int32_t number = 0;
};
ExprPiece op(std::int32_t code) { return {code, std::nullopt, 0}; }
ExprPiece str(std::string text) { return {std::nullopt, std::move(text), 0}; }
ExprPiece num(std::int32_t n) { return {std::nullopt, std::nullopt, n}; }

struct ItemSpec {
  std::string name, text, action, dvar, focus, mouse_enter;
  std::string accept;  // an edit field's script when Enter ends its entry
  std::int32_t type = 0;
  float x = 0, y = 0, w = 0, h = 0;
  float text_scale = 0.4f, align_x = 10, align_y = 0;
  std::int32_t align_mode = 8;  // vertically centred
  std::optional<Colour> back;
  Colour fore = kWhite;
  std::uint32_t static_flags = 0;
  std::vector<std::pair<std::string, std::string>> choices;  // a multi item's (label, value)
  std::int32_t max_chars = 0;  // edit fields
  std::uint8_t horz = 0, vert = 0;  // alignment codes
  bool shown = true;
  std::string text_exp;  // a text expression ( "text ) when not empty
  std::vector<ExprPiece> text_exp_entries;  // else a text expression of these entries
  std::vector<ExprPiece> visible_exp_entries;  // shown only while this expression holds, when not empty
  std::vector<ExprPiece> material_exp_entries;  // the picture's name, when not empty
  std::vector<ExprPiece> rect_w_exp_entries;    // the width, when not empty
};

// An expression member of an item from its entries.
void expression(tw::GenStruct& it, std::string_view member, const std::vector<ExprPiece>& pieces) {
  std::vector<tw::GenStruct> entries;
  for (const ExprPiece& piece : pieces) {
    tw::GenStruct e("expressionEntry");
    if (piece.op) e.i32("type", 0).i32("data::op", *piece.op);
    else if (piece.text) e.i32("type", 1).i32("data::operand::dataType", 2).text("data::operand::internals::stringVal", *piece.text);
    else e.i32("type", 1).i32("data::operand::dataType", 0).i32("data::operand::internals::intVal", piece.number);
    entries.push_back(std::move(e));
  }
  it.i32(fmt::format("{}::numEntries", member), static_cast<std::int32_t>(entries.size()))
      .point(fmt::format("{}::entries", member), tw::GenData::of_structs(entries));
}

tw::GenStruct item(const ItemSpec& spec) {
  tw::GenStruct it("itemDef_s");
  if (!spec.name.empty()) it.text("window::name", spec.name);
  rect(it, "window::", spec.x, spec.y, spec.w, spec.h);
  it.u8("window::rect::horzAlign", spec.horz).u8("window::rect::vertAlign", spec.vert);
  it.u32("window::dynamicFlags[0]", spec.shown ? 4 : 0).u32("window::staticFlags", spec.static_flags);
  colour(it, "window::foreColor", spec.fore);
  if (spec.back) {
    it.i32("window::style", 1);
    colour(it, "window::backColor", *spec.back);
  }
  it.i32("type", spec.type).f32("textscale", spec.text_scale).f32("textalignx", spec.align_x);
  it.f32("textaligny", spec.align_y).i32("textAlignMode", spec.align_mode);
  if (!spec.text.empty()) it.text("text", spec.text);
  if (!spec.action.empty()) it.text("action", spec.action);
  if (!spec.dvar.empty()) it.text("dvar", spec.dvar);
  if (!spec.focus.empty()) it.text("onFocus", spec.focus);
  if (!spec.mouse_enter.empty()) it.text("mouseEnter", spec.mouse_enter);
  if (!spec.accept.empty()) it.text("onAccept", spec.accept);
  if (!spec.text_exp.empty()) {
    tw::GenStruct open("expressionEntry");
    open.i32("type", 0).i32("data::op", 16);
    tw::GenStruct text("expressionEntry");
    text.i32("type", 1).i32("data::operand::dataType", 2).text("data::operand::internals::stringVal", spec.text_exp);
    it.i32("textExp::numEntries", 2).point("textExp::entries", tw::GenData::of_structs({open, text}));
  } else if (!spec.text_exp_entries.empty()) {
    expression(it, "textExp", spec.text_exp_entries);
  }
  if (!spec.visible_exp_entries.empty()) expression(it, "visibleExp", spec.visible_exp_entries);
  if (!spec.material_exp_entries.empty()) expression(it, "materialExp", spec.material_exp_entries);
  if (!spec.rect_w_exp_entries.empty()) expression(it, "rectWExp", spec.rect_w_exp_entries);
  if (spec.type == 12 && !spec.choices.empty()) {
    tw::GenStruct multi("multiDef_s");
    for (std::size_t i = 0; i < spec.choices.size(); ++i) {
      multi.text(fmt::format("dvarList[{}]", i), spec.choices[i].first);
      multi.text(fmt::format("dvarStr[{}]", i), spec.choices[i].second);
    }
    multi.i32("count", static_cast<std::int32_t>(spec.choices.size())).i32("strDef", 1);
    it.point("typeData::multi", tw::GenData::of_structs({multi}));
  } else if (spec.type == 4 && spec.max_chars > 0) {
    tw::GenStruct edit("editFieldDef_s");
    edit.i32("maxChars", spec.max_chars).i32("maxPaintChars", spec.max_chars);
    it.point("typeData::editField", tw::GenData::of_structs({edit}));
  }
  return it;
}

struct MenuSpec {
  std::string name;
  float x = 0, y = 0, w = 640, h = 480;
  bool full_screen = true;
  Colour back{0, 0, 0, 1};
  std::string on_open, on_esc, sound;
  std::vector<ItemSpec> items;
};

tw::GenStruct menu(const MenuSpec& spec) {
  tw::GenStruct m("menuDef_t");
  m.text("window::name", spec.name);
  rect(m, "window::", spec.x, spec.y, spec.w, spec.h);
  m.i32("window::style", 1).u32("window::dynamicFlags[0]", 4);
  colour(m, "window::backColor", spec.back);
  colour(m, "window::foreColor", kWhite);
  colour(m, "focusColor", kFocus);
  colour(m, "disableColor", {0.5f, 0.5f, 0.5f, 1});
  m.i32("fullScreen", spec.full_screen ? 1 : 0).text("font", kUiFontName);
  if (!spec.on_open.empty()) m.text("onOpen", spec.on_open);
  if (!spec.on_esc.empty()) m.text("onESC", spec.on_esc);
  if (!spec.sound.empty()) m.text("soundName", spec.sound);
  std::vector<tw::GenStruct> items;
  for (const auto& i : spec.items) items.push_back(item(i));
  m.i32("itemCount", static_cast<std::int32_t>(items.size()));
  if (!items.empty()) m.point("items", tw::GenData::of_structs(std::move(items)));
  return m;
}

ItemSpec button(std::string name, std::string text, std::string action, float x, float y, float w = 240, float h = 36) {
  ItemSpec b;
  if (!action.empty()) action = "play mouse_click ; " + action;
  b.name = std::move(name);
  b.text = std::move(text);
  b.action = std::move(action);
  b.type = 1;
  b.x = x;
  b.y = y;
  b.w = w;
  b.h = h;
  b.back = rgb(kButtonBackground);
  return b;
}
ItemSpec label(std::string text, float x, float y, float w, float h, float scale) {
  ItemSpec l;
  l.text = std::move(text);
  l.x = x;
  l.y = y;
  l.w = w;
  l.h = h;
  l.text_scale = scale;
  l.static_flags = 0x100000;  // a decoration: never focused
  return l;
}
ItemSpec setting(std::string text, std::int32_t type, std::string dvar, float y) {
  ItemSpec s;
  s.name = dvar;
  s.text = std::move(text);
  s.type = type;
  s.dvar = std::move(dvar);
  s.x = 60;
  s.y = y;
  s.w = 520;
  s.h = 30;
  s.text_scale = 0.35f;
  s.back = Colour{0.16f, 0.2f, 0.3f, 1};
  return s;
}

// The base game's challenges page as the classic screens copy it: a title,
// the back button, a challenge row (four decorations, then its button at
// (0, 34, 220, 22) aligned left and to the top of the safe area) and the ten
// items of the right-hand panel frame at 137 to 146, laid out at (-354, 34)
// in 278 x 358. The page's own rows and frame stay hidden; the screens show
// the copies they make of them.
MenuSpec challenges_template() {
  MenuSpec m;
  m.name = "menu_challenges";
  m.back = Colour{0.05f, 0.07f, 0.1f, 1};
  m.on_esc = "close menu_challenges";
  m.items.push_back(button("back", "@MENU_BACK", "close menu_challenges", 20, 420, 160, 36));
  auto deco = [](float x, float w, Colour c) {
    ItemSpec d = label("", x, 34, w, 22, 0.3f);
    d.back = c;
    d.horz = 1;
    d.shown = false;
    return d;
  };
  m.items.push_back(deco(0, 220, {0.1f, 0.13f, 0.17f, 0.9f}));
  m.items.push_back(deco(0, 220, {1.0f, 1.0f, 1.0f, 0.05f}));
  m.items.push_back(deco(210, 10, {1.0f, 0.62f, 0.2f, 0.9f}));
  m.items.push_back(deco(0, 2, {0.0f, 0.0f, 0.0f, 0.2f}));
  ItemSpec row = button("", "", "", 0, 34, 220, 22);
  row.back.reset();
  row.horz = 1;
  row.text_scale = 0.3f;
  row.shown = false;
  m.items.push_back(row);
  while (m.items.size() < 137) {
    ItemSpec filler = label("", 0, 0, 0, 0, 0.3f);
    filler.shown = false;
    m.items.push_back(filler);
  }
  const Colour edge{0.55f, 0.6f, 0.65f, 0.8f};
  auto frame = [&](float x, float y, float w, float h, Colour c) {
    ItemSpec f = label("", x, y, w, h, 0.3f);
    f.back = c;
    f.horz = 3;
    f.vert = 1;
    f.shown = false;
    m.items.push_back(f);
  };
  frame(-354, 34, 278, 358, {0.03f, 0.04f, 0.06f, 0.85f});
  frame(-354, 34, 278, 24, {0.12f, 0.15f, 0.2f, 0.9f});
  frame(-354, 34, 278, 1, edge);
  frame(-354, 391, 278, 1, edge);
  frame(-354, 34, 1, 358, edge);
  frame(-77, 34, 1, 358, edge);
  frame(-354, 58, 278, 1, edge);
  frame(-354, 270, 278, 1, edge);
  frame(-350, 38, 6, 16, {1.0f, 0.62f, 0.2f, 0.9f});
  frame(-354, 372, 278, 20, {0.08f, 0.1f, 0.13f, 0.9f});
  return m;
}

// The character list, the supply drops and a class slot's variants.
void class_menus(std::vector<MenuSpec>& out) {
  float y = 80;
  // The character list: a button per character of the collection's page and the page button.
  MenuSpec chars;
  chars.name = "supply_character";
  chars.back = Colour{0.05f, 0.07f, 0.1f, 1};
  chars.on_esc = "close supply_character";
  static constexpr std::pair<const char*, const char*> kCharacters[] = {
      {"Spetsnaz", "spetsnaz"}, {"Dez Assault", "dez_assault"}, {"Marine Sniper", "marine_sniper"}};
  y = 80;
  for (auto [text, key] : kCharacters) {
    chars.items.push_back(button("", text, fmt::format("\"uiScript\" \"supplyWear\" \"{}\"", key), 60, y, 240, 30));
    y += 36;
  }
  chars.items.push_back(button("", "Next Page", "\"uiScript\" \"supplyCharPage\"", 60, y, 240, 30));
  out.push_back(chars);

  // The supply-drop screen (its counts and boxes are drawn over it) and a
  // class slot's variant list, with the buttons the supply commands read.
  MenuSpec drops;
  drops.name = "supply_drops";
  drops.back = Colour{0.05f, 0.07f, 0.1f, 1};
  drops.on_esc = "close supply_drops";
  drops.items.push_back(button("", "Open Supply Drop", "\"uiScript\" \"supplyOpen\"", 14, 396, 200, 30));
  drops.items.push_back(button("", "Back", "close supply_drops", 14, 432, 200, 30));
  out.push_back(drops);
  MenuSpec variants;
  variants.name = "supply_variants";
  variants.back = Colour{0.05f, 0.07f, 0.1f, 1};
  variants.on_esc = "close supply_variants";
  variants.items.push_back(button("", "Standard Issue", "\"uiScript\" \"supplyEquip\" \"202\" \"none\"", 14, 156, 130, 24));
  variants.items.push_back(button("", "Back", "close supply_variants", 14, 432, 200, 30));
  out.push_back(variants);
}

// The screens the menu draw pass adds panels to, and a class's attachment check items.
MenuSpec boxed_menu(std::string name, float x, float y, float w, float h, Colour back, std::string on_esc);
MenuSpec question_popup(std::string name, std::string question, std::string yes);

void panel_menus(std::vector<MenuSpec>& out) {
  auto screen = [&](const char* name, const char* title) {
    MenuSpec m;
    m.name = name;
    m.back = Colour{0.05f, 0.07f, 0.1f, 1};
    m.on_esc = std::string("close ") + name;
    m.items.push_back(label(title, 20, 8, 200, 24, 0.45f));
    m.items.push_back(button("back", "@MENU_BACK", std::string("close ") + name, 20, 420, 160, 36));
    return m;
  };
  {
    // The private match's own commands: mode, limits, bots, the start and opening a relay lobby.
    MenuSpec pm = screen("private_match", "@MENU_PRIVATE_MATCH");
    static constexpr std::pair<const char*, const char*> kLobbyRows[] = {
        {"Next Mode", "uiScript lobbyNext mode"},     {"Next Time Limit", "uiScript lobbyNext time"},
        {"Add Friendly Bot", "uiScript lobbyAdd 0"},  {"Add Enemy Bot", "uiScript lobbyAdd 1"},
        {"Start Match", "uiScript lobbyStart"},       {"Invite Friends", "uiScript lobbyInvite"}};
    float y = 170;
    for (auto [text, action] : kLobbyRows) {
      pm.items.push_back(button("", text, action, 440, y, 180, 30));
      y += 36;
    }
    out.push_back(pm);
  }
  {
    // The profile menu: a name field and the profile commands.
    MenuSpec profiles = screen("player_profile", "@MENU_PLAYER_PROFILE");
    ItemSpec name = setting("@MENU_PLAYER_NAME", 4, "ui_playerprofilenamenew", 80);
    name.name = "createprofile";
    name.max_chars = 16;
    profiles.items.push_back(name);
    profiles.items.push_back(button("", "Create Profile", "uiScript createplayerprofile", 60, 130, 240, 36));
    profiles.items.push_back(button("", "Default Profile", "uiScript loadprofile", 60, 176, 240, 36));
    out.push_back(profiles);
    // The popups the profile menus open: a new profile's name typed and
    // created, and the question before the selected profile is deleted.
    MenuSpec create = boxed_menu("profile_create_popmenu", 170, 170, 300, 140, Colour{0.1f, 0.1f, 0.12f, 0.95f},
                                 "close profile_create_popmenu");
    create.items.push_back(label("@MENU_NEW_PROFILE", 180, 180, 280, 30, 0.4f));
    ItemSpec field = setting("@MENU_PLAYER_NAME", 4, "ui_playerprofilenamenew", 220);
    field.name = "createprofile";
    field.x = 180;
    field.w = 280;
    field.max_chars = 16;
    create.items.push_back(field);
    create.items.push_back(button("create", "@MENU_CREATE",
                                  "uiScript createplayerprofile ; close profile_create_popmenu", 190, 262, 120, 30));
    create.items.push_back(button("cancel", "@MENU_CANCEL", "close profile_create_popmenu", 330, 262, 120, 30));
    out.push_back(std::move(create));
    out.push_back(question_popup("profile_del_sure_popmenu", "@MENU_DELETE_PROFILE_QUESTION",
                                 "uiScript deleteplayerprofile ; close profile_del_sure_popmenu"));
  }
  out.push_back(challenges_template());
  // The base game's server browser, which the new style shows as the Find Match page.
  out.push_back(screen("pc_join_unranked", "SERVER BROWSER"));
  // The base game's options, as it lays them out: the two menus the home
  // screen's Options and Controls open, each a column of its pages' buttons
  // on the left (with the reset button and Back), and the pages, each with a
  // title, the same column, Back and a column of highlighted rows (the
  // graphics page also its warning line), which the program replaces by the
  // settings' own rows.
  struct Side {
    const char *text, *action;
  };
  static constexpr Side kOptionsSide[] = {{"@MENU_GRAPHICS", "open options_graphics"},
                                          {"@MENU_TEXTURE_SETTINGS", "open options_graphics_texture"},
                                          {"@MENU_SOUND", "open options_sound"},
                                          {"@MENU_GAME_OPTIONS", "open options_game"},
                                          {"@MENU_VOICECHAT", "open options_voice"},
                                          {"@MENU_RESET_SYSTEM_DEFAULTS", ""}};
  static constexpr Side kControlsSide[] = {{"@MENU_LOOK", "open options_look"},
                                           {"@MENU_MOVE", "open options_move"},
                                           {"@MENU_SHOOT", "open options_shoot"},
                                           {"@MENU_INTERACT", "open options_misc"},
                                           {"@MENU_MULTIPLAYER_CONTROLS", "open controls_multi"},
                                           {"@MENU_SET_DEFAULT_CONTROLS", ""}};
  const auto side_column = [](MenuSpec& m, std::span<const Side> rows) {
    float y = 80;
    for (const Side& row : rows) {
      ItemSpec b = button("", "", row.action, -310, y, 200, 26);
      b.horz = 2;
      b.text_exp = row.text;
      m.items.push_back(b);
      y += 30;
    }
  };
  for (const auto& [name, title, side] :
       {std::tuple{"main_options", "@MENU_OPTIONS", std::span<const Side>(kOptionsSide)},
        {"main_controls", "@MENU_CONTROLS", std::span<const Side>(kControlsSide)}}) {
    MenuSpec m = screen(name, title);
    side_column(m, side);
    out.push_back(std::move(m));
  }
  static constexpr std::tuple<const char*, const char*, bool> kOptionMenus[] = {
      {"options_graphics", "@MENU_GRAPHICS", false}, {"options_graphics_texture", "TEXTURES", false},
      {"options_sound", "SOUND", false},             {"options_game", "GAME OPTIONS", false},
      {"options_voice", "VOICE", false},             {"options_look", "LOOK", true},
      {"options_move", "@MENU_MOVEMENT", true},      {"options_shoot", "SHOOT", true},
      {"options_misc", "INTERACT", true},            {"controls_multi", "MULTIPLAYER CONTROLS", true}};
  for (auto [name, title, controls] : kOptionMenus) {
    MenuSpec m = screen(name, title);
    side_column(m, controls ? std::span<const Side>(kControlsSide) : std::span<const Side>(kOptionsSide));
    // Each row: its name on the left and the value item across it, whose
    // value (and a slider's bar after it) stands right of the name.
    for (int row = 0; row < 2; ++row) {
      const float y = 60 + 22.0f * static_cast<float>(row);
      ItemSpec r = button("", "", "", 220, y, 360, 20);
      r.mouse_enter = fmt::format("setLocalVarInt ui_highlight {}", row + 1);
      r.text_scale = 0.3f;
      r.align_x = 200;
      m.items.push_back(r);
      ItemSpec name = label("", 220, y, 190, 20, 0.3f);
      name.text_exp = "Row";
      m.items.push_back(name);
    }
    if (std::string_view(name) == "options_graphics") m.items.push_back(label("@MENU_GRAPHICS_WARNING", 220, 380, 360, 30, 0.3f));
    out.push_back(std::move(m));
  }
  MenuSpec cac = screen("cac_attachments", "@MENU_ATTACHMENTS");
  static constexpr std::pair<const char*, const char*> kChecks[] = {
      {"silencer", "@MENU_SILENCER"}, {"acog", "@MENU_ACOG"}, {"none", "@MENU_NONE"}};
  float y = 80;
  for (auto [key, text] : kChecks) {
    cac.items.push_back(button(key, text,
                               fmt::format("statsetusingtable 202 tablelookup mp/attachmenttable.csv 4 {} 9", key), 60,
                               y, 240, 30));
    cac.items.back().align_x = 24;
    y += 40;
  }
  out.push_back(cac);
  class_menus(out);
}

// A menu drawn as a box over what is open (not full screen), closed by escape as given.
MenuSpec boxed_menu(std::string name, float x, float y, float w, float h, Colour back, std::string on_esc) {
  MenuSpec m;
  m.name = std::move(name);
  m.x = x;
  m.y = y;
  m.w = w;
  m.h = h;
  m.full_screen = false;
  m.back = back;
  m.on_esc = std::move(on_esc);
  return m;
}

// A small popup asking `question`, with Yes (running `yes`) and No (closing it).
MenuSpec question_popup(std::string name, std::string question, std::string yes) {
  MenuSpec m = boxed_menu(name, 170, 170, 300, 140, Colour{0.1f, 0.1f, 0.12f, 0.95f}, "close " + name);
  m.items.push_back(label(std::move(question), 180, 180, 280, 40, 0.4f));
  m.items.push_back(button("yes", "@MENU_YES", std::move(yes), 190, 250, 120, 36));
  m.items.push_back(button("no", "@MENU_NO", "close " + name, 330, 250, 120, 36));
  return m;
}

// The in-match class, team and pause menus, answering with
// scriptMenuResponse: a left-hand column of buttons, one under the other,
// whose escape answers "back", with the match's texts beside it (the game
// type's name and description, the map's name from the maps table and the
// faction's emblem), as the base game lays them out.
void class_team_menus(std::vector<MenuSpec>& out) {
  auto answer = [](std::string_view response) { return fmt::format("\"scriptMenuResponse\" \"{}\"", response); };
  auto panel = [&](const char* name, std::string esc, std::initializer_list<std::array<const char*, 3>> buttons,
                   float first = 120, float step = 40) {
    MenuSpec m;
    m.name = name;
    m.full_screen = false;
    m.back = Colour{0.06f, 0.08f, 0.1f, 0.95f};
    m.on_esc = std::move(esc);
    // The class and pause menus' team buttons and the emblem are shown outside free-for-all ("dm"),
    // which has no teams. Operators: 1 ")", 13 "!=", 16 "(", 31 dvarString.
    const std::vector<ExprPiece> with_teams = {op(16), op(31), str("ui_gametype"), op(1), op(13), str("dm"), op(1)};
    float at = first;
    for (const auto& [item, text, response] : buttons) {
      const std::string action = response[0] == '!' ? std::string(response + 1) : answer(response);
      ItemSpec b = button(item, text, action, -310, at, 200, std::min(32.0f, step - 2));
      b.horz = 2;
      if (std::string_view(response) == "changeteam") b.visible_exp_entries = with_teams;
      m.items.push_back(b);
      at += step;
    }
    // Operators: 1 ")", 5 "+", 12 "==", 13 "!=", 14 "&&", 16 "(", 17 ",", 31 dvarString, 56 tableLookup, 68
    // and 70 the game type's texts.
    ItemSpec game_type = label("", 20, 40, 300, 24, 0.4f);
    game_type.text_exp_entries = {op(16), op(68), op(1), op(1)};
    m.items.push_back(game_type);
    ItemSpec description = label("", 20, 70, 300, 24, 0.3f);
    description.text_exp_entries = {op(16), op(70), op(1), op(1)};
    m.items.push_back(description);
    ItemSpec map = label("", 20, 100, 300, 24, 0.3f);
    map.text_exp_entries = {str("@"), op(5),  op(56), str("mp/mapsTable.csv"), op(17), num(0), op(17), op(31),
                            str("mapname"), op(1), op(17), num(1), op(1)};
    m.items.push_back(map);
    // The player's faction, one item per team shown while the player is on
    // it ("ui_team"), in a mode with teams.
    for (auto [text, team] : {std::pair{"Marines", "marines"}, {"Opfor", "opfor"}}) {
      ItemSpec faction = label(text, 20, 300, 100, 100, 0.3f);
      faction.horz = 1;
      faction.visible_exp_entries = {op(16)};
      for (const ExprPiece& p : with_teams) faction.visible_exp_entries.push_back(p);
      for (const ExprPiece& p : {op(14), op(16), op(31), str("ui_team"), op(1), op(12), str(team), op(1), op(1)})
        faction.visible_exp_entries.push_back(p);
      m.items.push_back(faction);
    }
    out.push_back(std::move(m));
  };
  // The classes below the team button (a pad's stick pushed down lands on
  // one of them): the five default classes, then under their heading the
  // five custom classes, each showing its name.
  panel("changeclass", answer("back"),
        {{"team", "Change Team", "changeteam"}, {"assault", "ASSAULT", "assault_mp,0"},
         {"specops", "SPEC OPS", "specops_mp,0"}, {"heavygunner", "HEAVY GUNNER", "heavygunner_mp,0"},
         {"demolitions", "DEMOLITIONS", "demolitions_mp,0"}, {"sniper", "SNIPER", "sniper_mp,0"}},
        110, 28);
  {
    MenuSpec& cls = out.back();
    ItemSpec heading = label("@MPUI_CUSTOM_CLASSES", -310, 280, 200, 18, 0.3f);
    heading.horz = 2;
    cls.items.push_back(heading);
    for (int n = 1; n <= 5; ++n) {
      ItemSpec b = button(fmt::format("custom{}", n), "", answer(fmt::format("custom{},0", n)), -310,
                          300 + 28.0f * static_cast<float>(n - 1), 200, 26);
      b.horz = 2;
      // Operators: 1 ")", 16 "(", 31 dvarString.
      b.text_exp_entries = {op(16), op(31), str(fmt::format("customclass{}", n)), op(1), op(1)};
      cls.items.push_back(b);
    }
  }
  panel("team_marinesopfor", answer("back"),
        {{"marines", "Marines", "allies"}, {"opfor", "Opfor", "axis"}, {"auto", "Auto-Assign", "autoassign"}});
  // The pause menu opened with Escape (or a split-screen player's Start), as
  // the base game lays it out: class and team, the online-only vote and mute
  // rows, options, ending and leaving the match.
  std::erase_if(out, [](const MenuSpec& m) { return m.name == "class"; });
  panel("class", "close class",
        {{"resume", "Resume Game", "!close class"},
         {"chooseclass", "@MPUI_CHOOSE_CLASS", "changeclass_marines"},
         {"changeteam", "@MPUI_CHANGE_TEAM", "changeteam"},
         {"callvote", "@MPUI_CALL_VOTE", "!open popup_callvote"},
         {"mute", "@MPUI_MUTE_PLAYERS", "!open muteplayer"},
         {"options", "@MENU_OPTIONS", "!open main_options"},
         {"controls", "@MENU_CONTROLS", "!open main_controls"},
         {"endgame", "@MPUI_END_GAME", "!open popup_endgame"},
         {"leave", "@MENU_LEAVE_GAME", "!open popup_leavegame"}});
  // The question before ending the match (for everyone: the match ends, its
  // final board and summary follow), and the one before leaving it.
  out.push_back(question_popup("popup_endgame", "@MPUI_END_GAME_QUESTION", "\"exec\" \"endround\" ; "));
  out.push_back(question_popup("popup_leavegame", "@MENU_LEAVE_GAME_QUESTION", "\"exec\" \"disconnect\" ; "));
}

// The guns' attribute bars, as the base game's attribute table gives them:
// a row per gun (its stats-table index (0), its reference name (1), then
// accuracy, damage, range, fire rate and mobility (2 to 6) in percent), and
// a row per gun and attachment the challenges award ("<gun>_<attachment>")
// with the values the attachment changes (0 leaves the gun's).
struct AttributeRow {
  const char *key, *name;
  int accuracy, damage, range, fire_rate, mobility;
};
constexpr AttributeRow kAttributeRows[] = {
    {"60", "ak47", 60, 70, 65, 70, 70},          {"61", "m16", 75, 60, 75, 55, 70},
    {"62", "beretta", 45, 45, 25, 60, 100},      {"63", "rpg", 20, 100, 60, 10, 60},
    {"64", "sample_sniper", 85, 95, 100, 15, 45}, {"", "ak47_acog", 70, 0, 75, 0, 0},
    {"", "ak47_silencer", 0, 0, 50, 0, 0},       {"", "m16_acog", 85, 0, 85, 0, 0},
    {"", "m16_silencer", 0, 0, 60, 0, 0},        {"", "beretta_silencer", 0, 0, 15, 0, 0}};

}  // namespace

std::vector<std::string> attribute_cells() {
  std::vector<std::string> cells;
  for (const AttributeRow& r : kAttributeRows)
    for (const std::string& c : {std::string(r.key), std::string(r.name), std::to_string(r.accuracy),
                                 std::to_string(r.damage), std::to_string(r.range), std::to_string(r.fire_rate),
                                 std::to_string(r.mobility)})
      cells.push_back(c);
  return cells;
}

namespace {

// The five attribute bars of the gun the expression `weapon` names, at (x, y)
// with bars up to `length` long, aligned by the codes (horz, vert): a label,
// a track and the bar, whose width is the attribute table's percent of it.
void attribute_bars(std::vector<ItemSpec>& items, const std::vector<ExprPiece>& weapon, float x, float y, float length,
                    std::uint8_t horz, std::uint8_t vert) {
  static constexpr const char* kLabels[] = {"Accuracy", "Damage", "Range", "Fire Rate", "Mobility"};
  for (int i = 0; i < 5; ++i) {
    const float row = y + 18.0f * static_cast<float>(i);
    ItemSpec name = label(kLabels[i], x, row, 70, 14, 0.22f);
    name.align_x = 0;
    ItemSpec track = label("", x + 72, row + 5, length, 5, 0.2f);
    track.back = Colour{1, 1, 1, 0.12f};
    ItemSpec bar = label("", x + 72, row + 5, 0, 5, 0.2f);
    bar.back = Colour{0.45f, 0.85f, 0.35f, 1};
    // Operators: 1 ")", 2 "*", 3 "/", 17 ",", 56 tableLookup; the width is
    // percent x length / 100.
    bar.rect_w_exp_entries = {op(56), str("mp/attributestable.csv"), op(17), num(1), op(17)};
    for (const ExprPiece& p : weapon) bar.rect_w_exp_entries.push_back(p);
    for (const ExprPiece& p : {op(17), num(2 + i), op(1), op(2), num(static_cast<std::int32_t>(length)), op(3), num(100)})
      bar.rect_w_exp_entries.push_back(p);
    for (ItemSpec* it : {&name, &track, &bar}) {
      it->horz = horz;
      it->vert = vert;
      items.push_back(*it);
    }
  }
}

// Create a Class, as the base game lays it out: the class list (a button per
// custom class, showing its name, opening its menu), each class's menu (its
// stats named in its open script: the class's rows on the left, from height
// 34 down, a caption and a right-hand panel, so it is also the frame the
// supply screens and the classic lobby are built on) and the class's popups:
// the primary weapon's groups and each group's guns, the secondary weapon,
// three perks, the special grenade and the name. A popup is a frame of rows
// that set the list's highlight and write the class's stat from the stats
// table, and a Back button. The first class is left out where the lobby
// must stay the sample's own (it would be built on that class's menu); the
// optional games' templates come with `templates`.
void create_a_class_menus(std::vector<MenuSpec>& out, bool first_class, bool templates) {
  static constexpr std::array<const char*, 5> kClasses = {"assault", "specops", "heavygunner", "demolitions", "sniper"};
  // Operators: 1 ")", 16 "(", 31 dvarString.
  const auto class_name = [](std::size_t k) {
    return std::vector<ExprPiece>{op(16), op(31), str(fmt::format("customclass{}", k + 1)), op(1), op(1)};
  };
  MenuSpec list;
  list.name = "pc_cac_popup";
  list.back = Colour{0.05f, 0.07f, 0.1f, 1};
  list.on_esc = "close pc_cac_popup";
  list.items.push_back(label("@MPUI_CREATE_A_CLASS_CAP", 60, 40, 300, 30, 0.45f));
  for (std::size_t k = first_class ? 0 : 1; k < kClasses.size(); ++k) {
    ItemSpec row = button("", "", fmt::format("\"open\" \"menu_cac_{}\"", kClasses[k]), 60,
                          80 + 36.0f * static_cast<float>(k), 240, 30);
    row.text_exp_entries = class_name(k);
    list.items.push_back(row);
  }
  list.items.push_back(button("back", "@MENU_BACK", "close pc_cac_popup", 60, 420, 160, 36));
  out.push_back(list);

  // A popup of `rows` (shown text, what choosing it does, the list's highlight setting's value).
  struct Row {
    std::string text, action, highlight;
  };
  const auto popup = [&](std::string name, std::string title, std::string setting, const std::vector<Row>& rows) {
    // A weapon list is a screen of its own, as the base game's are, with the
    // highlighted weapon's picture beside its rows (a small box would be
    // drawn as a dialog, which shows no picture).
    const bool weapons = setting == "ui_primary_highlighted";
    MenuSpec m = boxed_menu(name, 120, 60, 240, 80 + 20.0f * static_cast<float>(std::max<std::size_t>(rows.size(), 3)),
                            Colour{0.06f, 0.08f, 0.1f, 0.95f}, "close self");
    if (weapons) m.full_screen = true;
    m.items.push_back(label(title, 130, 66, 200, 24, 0.3f));
    ItemSpec frame = label("", 124, 95, 220, 10 + 20.0f * static_cast<float>(rows.size()), 0.3f);
    frame.back = Colour{0.1f, 0.12f, 0.16f, 0.9f};
    m.items.push_back(frame);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      ItemSpec row = button("", "", rows[i].action, 130, 100 + 20.0f * static_cast<float>(i), 200, 20);
      row.text_exp = rows[i].text;
      row.text_scale = 0.3f;
      row.focus = fmt::format("\"setLocalVarInt\" \"ui_highlight\" {} ; ", i + 1);
      if (!setting.empty() && !rows[i].highlight.empty())
        row.focus += fmt::format("\"execnow\" \"set {} {}\" ; ", setting, rows[i].highlight);
      m.items.push_back(row);
    }
    ItemSpec back = button("", "@MENU_BACK", "close self", 130, 110 + 20.0f * static_cast<float>(rows.size()), 200, 24);
    back.text_scale = 0.3f;
    m.items.push_back(back);
    if (weapons) {
      // The picture of the weapon under the pointer: the stats table's picture
      // column of the highlighted weapon, as the base game's weapon lists show it.
      ItemSpec picture = label("", 370, 80, 240, 140, 0.3f);
      picture.material_exp_entries = {op(56),  str("mp/statstable.csv"), op(17), num(4), op(17), op(31),
                                      str("ui_primary_highlighted"), op(1), op(17), num(6), op(1)};
      m.items.push_back(picture);
      // Its attribute bars under the picture. Operators: 1 ")", 31 dvarString.
      attribute_bars(m.items, {op(31), str("ui_primary_highlighted"), op(1)}, 370, 230, 160, 0, 0);
    }
    out.push_back(std::move(m));
  };
  // A row that writes the class's stat `stat` with the stats table's index of `item`, and closes the popup.
  const auto pick = [](std::string text, std::int32_t stat, std::string_view item) {
    return Row{std::move(text),
               fmt::format("\"statsetusingtable\" ( \"{}\" , \"tablelookup\" ( \"mp/statstable.csv\" , 4 , \"{}\" , 0 ) ) ; "
                           "\"close\" \"self\" ;",
                           stat, item),
               std::string(item)};
  };

  for (std::size_t k = first_class ? 0 : 1; k < kClasses.size(); ++k) {
    const std::string p = kClasses[k];
    const std::int32_t base = 200 + 10 * static_cast<std::int32_t>(k);
    MenuSpec cls;
    cls.name = "menu_cac_" + p;
    cls.back = Colour{0.05f, 0.07f, 0.1f, 1};
    cls.on_esc = "close menu_cac_" + p;
    cls.on_open = fmt::format("statGetInDvar {} ui_cac_base", base);
    cls.items.push_back(label("@MPUI_CREATE_A_CLASS_CAP", 20, 4, 300, 26, 0.45f));
    ItemSpec band = label("", 0, 34, 220, 20, 0.3f);
    band.back = Colour{0.12f, 0.15f, 0.2f, 0.9f};
    band.horz = 1;
    band.vert = 1;
    cls.items.push_back(band);
    const std::pair<const char*, std::string> kRows[] = {
        {"Primary Weapon", fmt::format("\"open\" \"{}_popup_cac_primary\"", p)},
        {"Secondary Weapon", fmt::format("\"open\" \"{}_popup_cac_secondary\"", p)},
        {"Perk 1", fmt::format("\"open\" \"{}_popup_cac_perk1\"", p)},
        {"Perk 2", fmt::format("\"open\" \"{}_popup_cac_perk2\"", p)},
        {"Perk 3", fmt::format("\"open\" \"{}_popup_cac_perk3\"", p)},
        {"Special Grenade", fmt::format("\"open\" \"{}_popup_cac_extra\"", p)},
        {"Rename", fmt::format("\"open\" \"{}_popup_rename\"", p)},
        {"Back", "\"close\" \"self\""}};
    float y = 34;
    for (const auto& [text, action] : kRows) {
      ItemSpec row = button("", text, action, 10, y, 210, 20);
      row.horz = 1;
      row.vert = 1;
      row.text_scale = 0.3f;
      cls.items.push_back(row);
      y += 24;
    }
    ItemSpec panel = label("", -354, 34, 278, 358, 0.3f);
    panel.back = Colour{0.03f, 0.04f, 0.06f, 0.85f};
    panel.horz = 3;
    panel.vert = 1;
    cls.items.push_back(panel);
    // The class's primary gun (its stat's stats-table row, the reference
    // name in column 4) named and its attribute bars, in the panel.
    // Operators: 1 ")", 17 ",", 32 stat, 56 tableLookup.
    const std::vector<ExprPiece> primary = {op(56), str("mp/statstable.csv"), op(17), num(0), op(17), op(32),
                                            num(base + 1), op(1),  op(17), num(4), op(1)};
    ItemSpec primary_label = label("@MPUI_PRIMARY_WEAPON", -344, 250, 258, 16, 0.25f);
    primary_label.align_x = 0;
    primary_label.horz = 3;
    primary_label.vert = 1;
    cls.items.push_back(primary_label);
    attribute_bars(cls.items, primary, -344, 270, 180, 3, 1);
    out.push_back(cls);

    popup(p + "_popup_cac_primary", "@MPUI_PRIMARY_WEAPON", "",
          {{"@MPUI_ASSAULT_RIFLES", fmt::format("\"close\" \"self\" ; \"open\" \"{}_popup_cac_assault\" ;", p), ""},
           {"@MPUI_SNIPER_RIFLES", fmt::format("\"close\" \"self\" ; \"open\" \"{}_popup_cac_sniper\" ;", p), ""}});
    popup(p + "_popup_cac_assault", "@MPUI_ASSAULT_RIFLES", "ui_primary_highlighted",
          {pick("@WEAPON_AK47", base + 1, "ak47"), pick("@WEAPON_M16", base + 1, "m16")});
    popup(p + "_popup_cac_sniper", "@MPUI_SNIPER_RIFLES", "ui_primary_highlighted",
          {pick("@WEAPON_SAMPLE_SNIPER", base + 1, "sample_sniper")});
    popup(p + "_popup_cac_secondary", "@MPUI_SECONDARY_WEAPON", "ui_sidearm_highlighted",
          {pick("@WEAPON_BERETTA", base + 3, "beretta")});
    popup(p + "_popup_cac_perk1", "@MPUI_PERK1", "ui_perk_highlighted",
          {pick("@PERK_FRAG_X3", base + 5, "specialty_fraggrenade"),
           pick("@PERK_SPECIAL_GRENADES_X3", base + 5, "specialty_specialgrenade"),
           pick("@PERK_RPG_X2", base + 5, "specialty_weapon_rpg")});
    popup(p + "_popup_cac_perk2", "@MPUI_PERK2", "ui_perk_highlighted",
          {pick("@PERK_STOPPING_POWER", base + 6, "specialty_bulletdamage"),
           pick("@PERK_SLEIGHT_OF_HAND", base + 6, "specialty_fastreload")});
    popup(p + "_popup_cac_perk3", "@MPUI_PERK3", "ui_perk_highlighted",
          {pick("@PERK_STEADY_AIM", base + 7, "specialty_bulletaccuracy"),
           pick("@PERK_EXTREME_CONDITIONING", base + 7, "specialty_longersprint")});
    popup(p + "_popup_cac_extra", "@MPUI_SPECIAL_GRENADE", "ui_grenade_highlighted",
          {pick("@WEAPON_FLASH_GRENADE", base + 8, "flash_grenade"),
           pick("@WEAPON_CONCUSSION_GRENADE", base + 8, "concussion_grenade"),
           pick("@WEAPON_SMOKE_GRENADE", base + 8, "smoke_grenade")});
    // The class's name: a field over its setting, typed into as the popup
    // opens and closed by Enter or its button.
    MenuSpec rename =
        boxed_menu(p + "_popup_rename", 170, 170, 300, 140, Colour{0.1f, 0.1f, 0.12f, 0.95f}, "close self");
    // A class not yet renamed shows its name in words, not its text's key.
    rename.on_open = fmt::format("\"execOnDvarStringValue\" \"customclass{0}\" \"@CLASS_SLOT{0}\" "
                                 "\"setfromlocstring customclass{0} @CLASS_SLOT{0}\" ; \"setfocus\" \"customclass{0}\" ;",
                                 k + 1);
    rename.items.push_back(label("@MPUI_RENAME_CLASS", 180, 180, 280, 30, 0.4f));
    ItemSpec field = setting("@MPUI_CLASS_NAME", 4, fmt::format("customclass{}", k + 1), 220);
    field.x = 180;
    field.w = 280;
    field.max_chars = 15;
    field.accept = "close self";
    rename.items.push_back(field);
    rename.items.push_back(button("done", "@MENU_OK", "close self", 260, 262, 120, 30));
    out.push_back(std::move(rename));
  }
  if (!templates) return;
  // The optional games' popups are built on these of the first class: the
  // lists of the groups the sample has no guns of, the camo list and the
  // attachment lists.
  const auto placeholders = [](std::string_view setting) {
    std::vector<Row> rows;
    for (int i = 1; i <= 3; ++i) rows.push_back({"Row", "close self", setting.empty() ? "" : fmt::format("row{}", i)});
    return rows;
  };
  popup("assault_popup_cac_smg", "@MPUI_SUB_MACHINE_GUNS", "ui_primary_highlighted", placeholders("x"));
  popup("assault_popup_cac_camo", "@MPUI_CAMO", "ui_camo_highlighted", placeholders("x"));
  popup("assault_attachment_popup_smg", "@MENU_ATTACHMENTS", "ui_attachment_highlighted", placeholders("x"));
  popup("assault_attachment_popup_assault", "@MENU_ATTACHMENTS", "ui_attachment_highlighted", placeholders("x"));
}

std::vector<MenuSpec> menus(bool match_menus, bool supply_menus, bool cac_menus = false) {
  std::vector<MenuSpec> out;
  MenuSpec main;
  main.name = "main";
  main.back = rgb(kMainBackground);
  main.sound = kUiMusic;
  main.items.push_back(label("@MENU_TITLE", 60, 60, 520, 60, 0.8f));
  {
    ItemSpec bar = label("", 60, 124, 520, 4, 0.4f);
    bar.back = Colour{1.0f, 0.62f, 0.2f, 1};
    main.items.push_back(bar);
  }
  const auto& r = kMainStartRect;
  main.items.push_back(button("start", "@MENU_START_MATCH", "uiScript startserver", r[0], r[1], r[2], r[3]));
  main.items.push_back(button("options", "@MENU_OPTIONS", "open options", r[0], r[1] + 50, r[2], r[3]));
  main.items.push_back(button("quit", "@MENU_QUIT", "open popmenu_quit", r[0], r[1] + 100, r[2], r[3]));
  // As in the base game, the main menu is the backdrop and opens its button list over itself.
  main.on_open = "open main_text";
  out.push_back(main);

  // The base game's button list of the main menu, which the new style shows as its home screen:
  // a server of one's own, the server browser, the class editor, the rank page, the profiles
  // and the options. The menus add the headquarters, the supply drops and the characters.
  MenuSpec text;
  text.name = "main_text";
  text.back = rgb(kMainBackground);
  text.on_esc = "open popmenu_quit";
  {
    static constexpr std::pair<const char*, const char*> kRows[] = {
        {"Start New Server", "\"createserver\""}, {"Join Game", "open pc_join_unranked"},
        {"Create a Class", "open pc_cac_popup"},   {"Rank & Challenges", "open menu_challenges"},
        {"Select Profile", "open player_profile"}, {"Options", "open main_options"},
        {"Controls", "open main_controls"},       {"Quit", "open popmenu_quit"}};
    // A left-hand column of rows 24 units apart, as in the base game: the added rows are
    // copies of the server row (headquarters) and of the row at height 250 (supply).
    float y = 178;
    for (auto [label, action] : kRows) {
      ItemSpec row = button("", label, action, 20, y, 200, 20);
      row.horz = 1;
      row.vert = 1;
      row.text_scale = 0.3f;
      text.items.push_back(row);
      y += 24;
    }
  }
  out.push_back(text);

  MenuSpec options;
  options.name = "options";
  options.back = Colour{0.06f, 0.08f, 0.12f, 1};
  options.on_esc = "close options";
  options.items.push_back(label("@MENU_OPTIONS", 60, 40, 520, 50, 0.6f));
  {
    // A slider's bar starts 46 units right of its text offset: the item shows
    // only its value there, and the row's label is a text of its own, drawn
    // over the row's background and never taking the focus.
    ItemSpec slider = setting("", 10, "sensitivity", 110);
    slider.align_x = 300;
    options.items.push_back(slider);
    options.items.push_back(label("@MENU_SENSITIVITY", 60, 110, 520, 30, 0.35f));
  }
  options.items.push_back(setting("@MENU_INVERT_MOUSE", 11, "m_invert", 150));
  {
    ItemSpec filter = setting("@MENU_TEXTURE_FILTER", 12, "r_texfilter", 190);
    filter.choices = {{"Bilinear", "bilinear"}, {"Trilinear", "trilinear"}, {"Anisotropic", "16"}};
    options.items.push_back(filter);
  }
  {
    ItemSpec name = setting("@MENU_PLAYER_NAME", 4, "tarnwick_player_name", 230);
    name.max_chars = 16;
    options.items.push_back(name);
  }
  options.items.push_back(setting("@MENU_FORWARD", 14, "bind_forward", 270));
  options.items.push_back(button("back", "@MENU_BACK", "close options", 60, 400, 160, 36));
  out.push_back(options);

  out.push_back(question_popup("popmenu_quit", "@MENU_QUIT_QUESTION", "uiScript quit"));

  MenuSpec error =
      boxed_menu("error_popmenu", 120, 160, 400, 160, Colour{0.25f, 0.08f, 0.08f, 0.95f}, "close error_popmenu");
  {
    ItemSpec msg = label("", 130, 170, 380, 60, 0.3f);
    msg.type = 13;
    msg.dvar = "com_errormessage";
    msg.static_flags = 0x100000 | 0x800000;  // a decoration, wrapped
    error.items.push_back(msg);
  }
  error.items.push_back(button("ok", "@MENU_OK", "close error_popmenu", 260, 270, 120, 36));
  out.push_back(error);

  // The in-match pause menu a split-screen player opens with Start or Escape.
  MenuSpec pause = boxed_menu("class", 220, 180, 200, 120, Colour{0.1f, 0.1f, 0.12f, 0.9f}, "close class");
  pause.items.push_back(button("resume", "RESUME", "close class", 240, 200, 160, 36));
  pause.items.push_back(button("leave", "LEAVE", "close class", 240, 250, 160, 36));
  out.push_back(pause);
  panel_menus(out);
  if (match_menus) class_team_menus(out);
  create_a_class_menus(out, supply_menus || cac_menus, cac_menus);
  return out;
}

std::vector<tw::GenStruct> menu_assets(const std::vector<MenuSpec>& specs) {
  std::vector<tw::GenStruct> out;
  for (const auto& m : specs) out.push_back(menu(m));
  return out;
}

}  // namespace

std::vector<tw::GenStruct> mp_menu_assets(bool match_menus, bool supply_menus, bool cac_menus) {
  return menu_assets(menus(match_menus, supply_menus, cac_menus));
}

std::vector<tw::GenStruct> single_player_menu_assets() {
  std::vector<MenuSpec> specs;
  // The campaign's main menu: a new game starts the first mission, the
  // mission choice opens the acts.
  MenuSpec main;
  main.name = "main_text";
  main.back = rgb(kMainBackground);
  main.on_esc = "open popmenu_quit";
  {
    const std::pair<const char*, std::string> kRows[] = {
        {"New Game", fmt::format("\"ui_load_level\" \"{}\"", kCampaignLevelKey)},
        {"Mission Select", "open levels"},
        {"Select Profile", "open player_profile"},
        {"Options", "open main_options"},
        {"Controls", "open main_controls"},
        {"Quit", "open popmenu_quit"}};
    float y = 160;
    for (const auto& [text, action] : kRows) {
      main.items.push_back(button("", text, action, 60, y));
      y += 44;
    }
  }
  specs.push_back(main);
  MenuSpec levels;
  levels.name = "levels";
  levels.back = rgb(kMainBackground);
  levels.on_esc = "close levels";
  levels.items.push_back(label("CAMPAIGN", 60, 60, 520, 60, 0.8f));
  levels.items.push_back(button("act1", "Act I: The Outpost", "open popmenu_act_1", 60, 160));
  levels.items.push_back(button("act2", "Act II: The Relay", "open popmenu_act_2", 60, 204));
  levels.items.push_back(button("back", "Back", "close levels", 60, 400));
  specs.push_back(levels);
  const std::pair<const char*, std::vector<std::pair<const char*, const char*>>> acts[] = {
      {"popmenu_act_1", {{"Outpost", kCampaignLevelKey}, {"Yard", kYardLevelKey}}},
      {"popmenu_act_2", {{"Relay", kRelayLevelKey}}}};
  for (const auto& [name, missions] : acts) {
    MenuSpec act =
        boxed_menu(name, 100, 140, 440, 200, Colour{0.06f, 0.08f, 0.12f, 0.9f}, std::string("close ") + name);
    float y = 180;
    for (const auto& [title, key] : missions) {
      act.items.push_back(button("", title, fmt::format("\"ui_load_level\" \"{}\"", key), 200, y));
      y += 44;
    }
    specs.push_back(act);
  }
  return menu_assets(specs);
}

}  // namespace sample_install
