/*
 * Appends the draw commands of extra panels that go over certain menus: the private-match lobby,
 * its map preview, the camo screens and the reticle screen. menu_draw_panels is the way in: it
 * picks a panel from the entry's name and the name of the menu behind it, then hands over to the
 * combat record and supply drawing. The panels keep no state between calls; they read dvars, stats
 * and the lobby, and push onto one command vector, where backgrounds go in before what stands on
 * them. Lobby coordinates are placed as written, while the camo and reticle texts pass through a
 * horizontal squeeze first.
 */
#include "game/ui/draw/panels.hpp"

#include "drelk/generic/menu.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/supply/classic_menus.hpp"
#include "game/ui/supply/commands.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/ascii.hpp"
#include "base/number.hpp"
#include "base/utf8.hpp"
#include "game/dev/dev.hpp"
#include "game/ui/camos/class_slot.hpp"
#include "game/ui/camos/custom_camo.hpp"
#include "game/ui/camos/panel_kit.hpp"
#include "game/ui/combat_record/commands.hpp"
#include "game/ui/combat_record/draw.hpp"
#include "game/ui/draw/text.hpp"
#include "game/ui/frontend/weapon_bars.hpp"
#include "game/ui/hud/scoreboard.hpp"
#include "game/ui/items.hpp"
#include "game/ui/draw/map_picture.hpp"

namespace ui::draw {
namespace {

constexpr Colour kWhite{1, 1, 1, 1};
constexpr Colour kGrey{0.69f, 0.69f, 0.69f, 1};
constexpr Colour kGold{1, 0.85f, 0.45f, 1};
constexpr Colour kSoftWhite{1, 1, 1, 0.9f};
constexpr Colour kAccent{1, 0.85f, 0.5f, 0.8f};
constexpr Colour kShade{0, 0, 0, 0.45f};

// The standard unsigned decimal rule: an optional "+", then digits only.
std::optional<std::uint64_t> whole_number(std::string_view s) {
  // One sign at most is dropped: "+3" gives 3, while "++3", "-3", "3x" and a lone "+" give no
  // value, so callers fall back to their own default.
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  for (char c : s)
    if (c < '0' || c > '9') return std::nullopt;
  return base::parse_u64(s);
}
// Turns virtual coordinates into placed rectangles and appends them to the caller's list. It holds
// references, so it must not outlive the arguments it was built from.
struct Painter {
  const assets::ContentHandle& content;
  const ScreenPlacement& placement;
  std::vector<DrawCommand>& out;
  // Horizontal alignment used for everything this painter draws. With 3, x counts from the right
  // edge, which is why the panels use negative x values; the vertical alignment is fixed to 1, the
  // top.
  std::uint8_t horz = 3;

  void fill(float x, float y, float w, float h, const Colour& c) {
    const PlacedRect r = ui_place_rect(placement, x, y, w, h, horz, 1);
    draw_list_push(out, Fill{c, r.x, r.y, r.w, r.h});
  }
  void image(std::string name, float x, float y, float w, float h) {
    const PlacedRect r = ui_place_rect(placement, x, y, w, h, horz, 1);
    draw_list_push(out, Image{std::move(name), r.x, r.y, r.w, r.h, kWhite});
  }
  // A text at (x, y), anchored left (0), centre (1) or right (2); its width in virtual units.
  float text(float x, float y, std::uint8_t anchor, float scale, std::string_view s, const Colour& c) {
    PanelTextContext ctx{content, placement, out, horz};
    return ui_panel_text(ctx, x, y, anchor, scale, s, c);
  }
};

// ---- The lobby's cells ----

void name_cell(Painter& p, float x, float y, float w, const dev::MapEntry& map) {
  // The picture is kept at 16:9, so the width alone sets the card's size: 212 wide gives 119.25
  // high, with a backdrop of 216 by 145.25 that starts two units up and to the left.
  const float h = w * 9 / 16;
  // The backdrop takes in the title line under the picture.
  p.fill(x - 2, y - 2, w + 4, h + 26, {0, 0, 0, 0.5f});
  p.image(map_picture(kLoadscreenPicture, map.key), x, y, w, h);
  p.text(x + 4, y + h + 18, 0, 0.36f, map.title, kWhite);
}

// Draws one row's icon, level and name, and returns the name's width so that the caller can put a
// note after it. The stored rank counts from 0 and is shown from 1: rank 4 reads "5".
float rank_cell(Painter& p, float x, float y, std::int32_t rank, std::int32_t prestige, std::string_view name,
                const Colour& colour) {
  p.image(hud::rank_icon_name(p.content, rank, prestige), x + 6, y + 1, 16, 16);
  p.text(x + 188, y + 13, 2, 0.24f, std::to_string(rank + 1), kGrey);
  return p.text(x + 26, y + 13, 0, 0.3f, name, colour);
}

std::string player_identity(const StatsStore& stats) { return combat_record::player_identity(stats); }

const std::vector<dev::MapEntry>& map_list() { return dev::multiplayer_maps(); }

void lobby_panel(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                 const LobbyState& lobby_state, const ScreenPlacement& placement, std::vector<DrawCommand>& out) {
  const LobbyState& lobby = lobby_state;
  const bool online = lobby.in_lobby || lobby.connecting;
  // Peer 0 is the host, so a member of a lobby with another peer number is a guest. While still
  // connecting the player counts as online but not yet as a guest.
  const bool guest = lobby.in_lobby && lobby.own_peer != 0;
  const auto& maps = map_list();
  // A map index past the list leaves the card out, unlike the map preview, which falls back to the
  // last map.
  if (lobby.map < maps.size()) {
    Painter card{content, placement, out, 1};
    name_cell(card, 6, 264, 212, maps[lobby.map]);
  }
  Painter p{content, placement, out, 3};
  // The focused right-hand button's highlight.
  if (core.focus_menu && *core.focus_menu == "private_match")
    for (const auto& e : core.open)
      if (e.name == "private_match" && core.focus_item < e.menu->items.size()) {
        const Rect r = e.menu->items[core.focus_item].window.rect;
        // The highlight is drawn by a painter fixed to alignment 3, so an item aligned otherwise
        // would get its highlight in the wrong place and is passed over.
        if (r.horz_align != 3) break;
        p.fill(r.x, r.y, r.w, r.h, {1, 0.85f, 0.45f, 0.16f});
        p.fill(r.x, r.y, 3, r.h, {0.85f, 0.82f, 0.45f, 0.95f});
        break;
      }
  static constexpr const char* kTeams[] = {"Marines", "OpFor"};
  static constexpr const char* kIcons[] = {"faction_128_usmc", "faction_128_arab"};
  // Limiting the count to 4 keeps the index into lobby.teams within 0 to 3 in the loop below.
  const std::uint32_t locals = std::min<std::uint32_t>(lobby.local_count, 4);
  for (std::uint8_t t = 0; t < 2; ++t) {
    // Two columns of 196 units with 12 between them span -420 to -16, the same width as the
    // friends box further down.
    const float x = t == 0 ? -420.0f : -212.0f;
    p.fill(x, 34, 196, 214, kShade);
    p.fill(x, 34, 196, 22, {1, 1, 1, 0.08f});
    p.image(kIcons[t], x + 4, 37, 16, 16);
    p.text(x + 26, 50, 0, 0.3f, kTeams[t], kWhite);
    p.text(x + 188, 50, 2, 0.27f, std::to_string(lobby_team_count(lobby, t)) + "/9", kGrey);
    // The local players on this team take the first rows, so this count also decides where the
    // other members start.
    std::uint32_t on_team = 0;
    for (std::uint32_t r = 0; r < locals; ++r)
      if (lobby.teams[r] == t) ++on_team;
    if (locals >= 2) {
      // With several local players this code draws just the row backgrounds, without names or
      // ranks. Rows are 20 units apart and 18 high, which leaves a gap of two.
      for (std::uint32_t r = 0; r < on_team; ++r) p.fill(x + 2, 60 + 20.0f * r, 192, 18, {1, 0.85f, 0.45f, 0.12f});
    } else if (locals == 1 && lobby.teams[0] == t) {
      p.fill(x + 2, 60, 192, 18, {1, 0.85f, 0.45f, 0.12f});
      const float n =
          rank_cell(p, x, 60, std::max(player_stat_value(stats, content, "rank"), 0),
                    std::max(player_stat_value(stats, content, "plevel"), 0), player_identity(stats), kGold);
      // The name starts at x + 26, so x + 32 plus its width leaves six units before the note.
      p.text(x + 32 + n, 73, 0, 0.24f, "(you)", kGrey);
      if (online) p.text(x + 188, 73, 2, 0.2f, games_tags(lobby.own_games), kGold);
    }
    // With no local player (a lobby the lobby code does not make) the members start at the top.
    std::uint32_t g = on_team;
    for (const LobbyMember& m : lobby.members) {
      // Online, the member list can hold the local player too, who already has a row above;
      // skipping that peer avoids showing them twice. Offline no peer is skipped. The row counter
      // g advances for drawn members alone, so skipped ones leave no gap.
      if (m.team != t || (online && m.peer == lobby.own_peer)) continue;
      const float y = 60 + 20.0f * g;
      p.fill(x + 2, y, 192, 18, {1, 1, 1, 0.06f});
      const float n = rank_cell(p, x, y, m.rank, m.prestige, m.name, kWhite);
      if (m.peer == 0) p.text(x + 32 + n, y + 13, 0, 0.24f, "(host)", kGrey);
      p.text(x + 188, y + 13, 2, 0.2f, games_tags(m.games), kGold);
      ++g;
    }
  }
  // Being a guest wins over the number of local players, so a guest with two locals still reads
  // that the host picks the settings.
  const char* hint = guest ? "The host picks the settings. Join Team asks to switch sides"
                     : locals >= 2 ? "Click a player to change their device, an arrow to switch their team"
                                   : "Click a bot to remove it";
  p.text(-16, 266, 2, 0.24f, hint, kGrey);
  p.fill(-420, 284, 404, 82, kShade);
  p.text(-412, 301, 0, 0.27f, "PLAY WITH FRIENDS", kWhite);
  if (!lobby.code_display) {
    if (guest) {
      // Used when no member with peer 0 is in the list, which gives "In the host's lobby".
      std::string host = "the host";
      for (const LobbyMember& m : lobby.members)
        if (m.peer == 0) {
          host = m.name;
          break;
        }
      p.text(-412, 326, 0, 0.27f, "In " + host + "'s lobby", kGold);
    } else if (!online && dvar_get(core, "ui_pm_code").empty() && !core.edit_menu) {
      // The prompt stands in for an empty code field, so it goes away once the dvar has text,
      // while a field is being edited, or when online.
      p.text(-204, 323, 0, 0.27f, "Enter a code", kGrey);
    }
    if (!lobby.status_text.empty()) p.text(-412, 354, 0, 0.22f, lobby.status_text, kGold);
  } else {
    p.text(-412, 326, 0, 0.27f, "Lobby code:", kGrey);
    p.text(-320, 328, 0, 0.42f, *lobby.code_display, kGold);
    // Beside a shown code, the status text replaces the sharing hint, so the two never overlap.
    if (!lobby.status_text.empty()) p.text(-412, 358, 0, 0.22f, lobby.status_text, kGold);
    else p.text(-412, 354, 0, 0.22f, "Give it to friends. It only works for this lobby.", kGrey);
  }
}

void map_preview_panel(const MenuCore& core, const assets::ContentHandle& content, const LobbyState& lobby,
                       const ScreenPlacement& placement, std::vector<DrawCommand>& out) {
  const auto& maps = map_list();
  // Needed before the clamp below: with an empty list, size() - 1 would wrap round to a huge
  // index.
  if (maps.empty()) return;
  // The hovered map wins over the selected one. An empty or malformed dvar gives lobby.map, and
  // the clamp then covers both sources: "99999" shows the last map.
  std::uint64_t i = whole_number(dvar_get(core, "ui_pm_hover")).value_or(lobby.map);
  i = std::min<std::uint64_t>(i, maps.size() - 1);
  Painter p{content, placement, out, 3};
  name_cell(p, -420, 34, 404, maps[i]);
}

// ---- The camo designer: a 700-wide design space squeezed into the right-hand panel ----

constexpr float kSqueeze = camos::kPanelSqueeze;

// Draws in the designer's 700-wide space: callers pass unsqueezed x values and the helpers convert
// them. Like Painter it borrows its arguments and appends to the same list.
struct CamoPainter {
  const MenuCore& core;
  const StatsStore& stats;
  const assets::ContentHandle& content;
  const ScreenPlacement& placement;
  std::vector<DrawCommand>& out;

  camos::PanelCanvas canvas() { return {content, placement, out}; }
  void text(float x, float y, float size, std::string_view s, const Colour& c) {
    auto k = canvas();
    camos::classic_panel_draw_text(k, x, y, size, s, c);
  }
  void text_fit(float x, float y, float size, std::string_view s, float max_width, const Colour& c) {
    auto k = canvas();
    camos::classic_panel_draw_text_fit(k, x, y, size, max_width, s, c);
  }
  void title(std::string_view s) {
    auto k = canvas();
    camos::classic_panel_draw_title(k, s);
  }
  void swatch(std::string name, float x, float y, float size) { camo_panel_image(placement, out, std::move(name), x, y, size); }
  void outline(float x, float y, float w, float h, const Colour& c) { camo_panel_outline(placement, out, x, y, w, h, c); }
  // The class slot's gun as the camo screen's popup shows it; the AK-47 when the slot holds none.
  void preview(std::int32_t id, std::uint64_t camo) {
    const auto gun = frontend::cac_popup_ownerdraw(core, stats, content, camos::ccamo_stage(core));
    camo_panel_preview_request(placement, out, id, gun ? gun->first : std::string("ak47:"), camo);
  }
};

void camo_panel(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                const OpenMenu& entry, const ScreenPlacement& placement, std::vector<DrawCommand>& out) {
  CamoPainter p{core, stats, content, placement, out};
  const auto palette = camos::camo_palette();
  // Converts a palette entry from bytes to the 0 to 1 range with full opacity. Indices past the
  // end take the last entry, which relies on the palette having at least one.
  auto palette_colour = [&](std::uint64_t i) -> Colour {
    const auto& c = palette[std::min<std::uint64_t>(i, palette.size() - 1)];
    return {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1};
  };
  if (entry.name == "tarnwick_camo_picker") {
    // The slot counts from 0 and camo numbers from 300, while titles count from 1: slot 2 is camo
    // 302 and reads "SLOT 3 - EMPTY" when unused.
    const std::uint32_t s = camos::ccamo_slot(core);
    const auto camo = camos::custom_camo_table_get(core, 300 + static_cast<std::int32_t>(s));
    p.title(camo ? camo->name : "SLOT " + std::to_string(s + 1) + " - EMPTY");
    // An empty slot previews the gun with camo 0, which means none.
    p.preview(2100, camo ? 300 + s : 0);
    if (camo) {
      p.swatch("tarnwick_ccamo_" + std::to_string(300 + s), -422, 300, 52);
      // Pattern and finish are limited to the last index of their name tables, so an out-of-range
      // stored value still reads a valid entry.
      p.text(-360, 316, 18,
             std::string(camos::kCamoPatterns[std::min<std::uint32_t>(camo->pattern, 8)].name) + " - " +
                 camos::kCamoFinishes[std::min<std::uint32_t>(camo->finish, 2)],
             kAccent);
      // Pattern 8 counts as one colour whatever the stored count says. The others are shown as 2
      // to 4, so a stored 9 reads "4 colours".
      const std::uint32_t colours = camo->pattern == 8 ? 1 : std::clamp<std::uint32_t>(camo->count, 2, 4);
      p.text(-360, 340, 14.4f,
             std::to_string(colours) + " colours, scale " + camos::camo_scale_label(camo->scale) + ", " +
                 std::to_string(camo->rotation) + " deg",
             kSoftWhite);
      // Compares the camo worn by the class slot being edited with this slot's number, so the same
      // camo on a different class slot does not count as equipped.
      const bool equipped = camos::class_slot_camo(stats, content, camos::ccamo_stage(core)) == 300 + s;
      p.text(-422, 380, 14.4f, equipped ? "Equipped on this weapon." : "Select the slot to equip it.", kGrey);
    } else {
      p.text(-422, 316, 18, "Empty slot", kAccent);
      p.text(-422, 340, 14.4f, "Select it to design a new camo.", kSoftWhite);
    }
    p.text(-422, 400, 14.4f, "Custom camos work on every weapon.", kGrey);
    return;
  }
  // The editor.
  p.title("DESIGN YOUR CAMO");
  // The editor uses the fixed camo number 308 for both preview and swatch, whichever slot is being
  // edited, and a different preview id from the picker's.
  p.preview(2101, 308);
  const camos::CustomCamo draft = camos::ccamo_draft_from_dvars(core);
  p.swatch("tarnwick_ccamo_308", -422, 286, 40);
  p.text_fit(-370, 302, 18, draft.name, 330, kAccent);
  // The active colour is numbered 1 to 4: unreadable text and "0" give 1, "9" gives 4. The clamp
  // also keeps the a - 1 index below within the draft's four colours.
  const std::uint64_t a = std::clamp<std::uint64_t>(whole_number(dvar_get(core, "ccamo_active")).value_or(1), 1, 4);
  p.text(-370, 320, 14.4f, "Swatches set Colour " + std::to_string(a), kGrey);
  const camos::Rgb8 active = draft.colours[a - 1];
  for (std::uint64_t i = 0; i < palette.size() && i < 24; ++i) {
    // Twelve swatches to a row, two rows at most. Index 13 is column 1, row 1, placed at x = 50 *
    // 610/700 - 386, about -342.4, and y = 338 + 26.14, about 364.1.
    const float col = static_cast<float>(i % 12), row = static_cast<float>(i / 12);
    const PlacedRect r = ui_place_rect(placement, (18 + 32 * col) * kSqueeze - 386, 338 + 30 * kSqueeze * row,
                                       22.657143f, 22.657143f, 3, 1);
    draw_list_push(out, Fill{palette_colour(i), r.x, r.y, r.w, r.h});
    // One unit larger than the swatch on each side. The x and width are in design units (26 + 2)
    // and get squeezed by the helper, but the height is not, so it is given as 22.657143 + 2. A
    // colour that is not in the palette gets no outline.
    if (palette[i] == active)
      p.outline(32 * col - 423, 337 + 30 * kSqueeze * row, 28, 24.657143f, kSoftWhite);
  }
  for (const Item& item : entry.menu->items) {
    const std::string key = base::to_ascii_lower(item.dvar);
    // The lowercase copy is for matching the name alone; the value is read with the dvar's own
    // spelling.
    if (item.item_type != 12 || key.size() <= 10 || !key.starts_with("ccamo_color")) continue;
    const std::uint64_t c = std::min<std::uint64_t>(whole_number(dvar_get(core, item.dvar)).value_or(0), 23);
    const Rect ir = menu_item_rect(core, stats, content, item);
    // The chip takes its height on screen from the menu item, so it follows the item's row if that
    // moves, while its x stays fixed.
    const PlacedRect r = ui_place_rect(placement, 14, ir.y + 5, 12, 12, 1, 1);
    draw_list_push(out, Fill{palette_colour(c), r.x, r.y, r.w, r.h});
  }
  if (core.focus_menu && *core.focus_menu == entry.name && core.focus_item < entry.menu->items.size()) {
    const Item& item = entry.menu->items[core.focus_item];
    if (item.action.find("ccamoSwatch") != std::string::npos) {
      const Rect ir = menu_item_rect(core, stats, content, item);
      const PlacedRect r = ui_place_rect(placement, ir.x, ir.y, ir.w, ir.h, ir.horz_align, ir.vert_align);
      // The rectangle is already placed, so the thickness has to be scaled by hand to stay two
      // virtual units at every resolution.
      const float t = 2 * placement.scale;
      draw_list_push(out, Fill{kAccent, r.x, r.y, r.w, t});
      draw_list_push(out, Fill{kAccent, r.x, r.y + r.h - t, r.w, t});
      draw_list_push(out, Fill{kAccent, r.x, r.y, t, r.h});
      draw_list_push(out, Fill{kAccent, r.x + r.w - t, r.y, t, r.h});
    }
  }
}

void reticle_panel(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                   const ScreenPlacement& placement, std::vector<DrawCommand>& out) {
  Painter p{content, placement, out, 3};
  // The texts stand in the designer's panel space, like the camo screens'.
  CamoPainter texts{core, stats, content, placement, out};
  // Anything that is not a whole number below 256 counts as 0, so an unset dvar selects the first
  // colour, shape and size.
  auto small = [&](std::string_view name) -> std::uint64_t {
    auto v = whole_number(dvar_get(core, name));
    return v && *v < 256 ? *v : 0;
  };
  const std::uint64_t size = small("ccamo_ret_size"), shape = small("ccamo_ret_shape"), colour = small("ccamo_ret_colour");
  const std::uint64_t c = std::min<std::uint64_t>(colour, 7), s = std::min<std::uint64_t>(shape, 6);
  // Packs the choice into the image number. Shape is at most 6 and colour times 16 at most 112, so
  // their sum stays under the 256 and 512 that mark the size. Colour 2, shape 3, size 2 gives 32 +
  // 3 + 256 = 291.
  const std::uint64_t code = c * 16 + s + (size == 0 ? 512 : size == 2 ? 256 : 0);
  texts.text(-422, 52, 18, "THROUGH THE SIGHT", kSoftWhite);
  // This painter does not squeeze, so x is written already converted: design x -380 becomes 60 *
  // 610/700 - 386 = -333.714.
  p.image("tarnwick_reticle_" + std::to_string(code), -333.71429f, 64, 260, 260);
  // Must sort sizes as the image number above does: 0 and 2 are special and every other value is
  // the middle one, or caption and picture would disagree.
  const char* size_name = camos::kReticleSizes[size == 0 ? 0 : size == 2 ? 2 : 1];
  texts.text(-422, 350, 18,
             std::string(camos::kReticleColours[c]) + " " + camos::kReticleShapes[s] + " - " + size_name, kAccent);
  // The class slot's gun tells whether it carries the red dot sight.
  const std::int32_t slot = base::parse_i32(base::trim_ascii(dvar_get(core, "ccamo_ret_stat"))).value_or(201);
  const auto gun = frontend::cac_popup_ownerdraw(core, stats, content, slot);
  // Attachments are part of the weapon spec, as in "m40a3:reflex". An empty class slot yields no
  // gun and so counts as having no sight.
  const bool red_dot = gun && gun->first.find("reflex") != std::string::npos;
  texts.text(-422, 374, 14.4f,
             red_dot ? "Shown in this weapon's Red Dot Sight." : "Shown when this weapon has a Red Dot Sight.", kGrey);
}

}  // namespace

std::string games_tags(std::uint8_t bits) {
  std::string out;
  static constexpr std::pair<std::uint8_t, const char*> kTags[] = {{1, "Grenmark"}, {2, "Sorrel"}, {3, "Ostvald"}};
  for (auto [bit, tag] : kTags)
    if (bits & (1u << bit)) {
      if (!out.empty()) out += ' ';
      out += tag;
    }
  return out;
}

float camo_panel_x(float x) { return camos::classic_panel_x(x); }

void camo_panel_preview_request(const ScreenPlacement& placement, std::vector<DrawCommand>& out, std::int32_t id,
                                std::string weapon, std::uint64_t camo_slot) {
  // Position and width are squeezed, the height is not: x becomes -377.29, the width 348.57 and
  // the height stays 220.
  const PlacedRect r = ui_place_rect(placement, camo_panel_x(-430), 58, 400 * kSqueeze, 220, 3, 1);
  draw_list_push(out, Preview{std::move(weapon), "", r.x, r.y, r.w, r.h, camo_slot, id});
}

void camo_panel_outline(const ScreenPlacement& placement, std::vector<DrawCommand>& out, float x, float y, float w,
                        float h, const Colour& c) {
  // Takes an edge in design units. Widths are squeezed here, so the upright edges come out about
  // 0.87 wide while the level ones stay 1 high.
  const auto edge = [&](float ex, float ey, float ew, float eh) {
    const PlacedRect r = ui_place_rect(placement, camo_panel_x(ex), ey, ew * kSqueeze, eh, 3, 1);
    draw_list_push(out, Fill{c, r.x, r.y, r.w, r.h});
  };
  edge(x, y, w, 1);
  // The far edges lie inside the rectangle, one unit back from its end: height 5 at y 100 puts the
  // bottom edge at 104.
  edge(x, y + h - 1, w, 1);
  edge(x, y, 1, h);
  edge(x + w - 1, y, 1, h);
}

void camo_panel_image(const ScreenPlacement& placement, std::vector<DrawCommand>& out, std::string image, float x,
                      float y, float size) {
  // Both sides are squeezed so that the image stays square: size 40 is drawn about 34.86 by 34.86.
  const PlacedRect r = ui_place_rect(placement, camo_panel_x(x), y, size * kSqueeze, size * kSqueeze, 3, 1);
  draw_list_push(out, Image{std::move(image), r.x, r.y, r.w, r.h, kWhite});
  // Around the square as drawn: heights are not squeezed, so the outline's height is the image's.
  camo_panel_outline(placement, out, x, y, size, size * kSqueeze, Colour{0.69f, 0.69f, 0.69f, 1});
}

namespace {
// Under the top classic menu, what the last key capture took from another action.
void binding_notice_line(const MenuCore& core, const assets::ContentHandle& content, const OpenMenu& entry,
                         const ScreenPlacement& placement, std::vector<DrawCommand>& out) {
  // The top menu is recognised by address, so the entry passed in must be the element of core.open
  // itself; a copy with equal contents would never show the notice.
  if (core.binding_notice.empty() || core.open.empty() || &core.open.back() != &entry ||
      entry.menu->window.name.starts_with("next_"))
    return;
  Painter p{content, placement, out, 2};
  p.text(0, 462, 1, 0.3f, core.binding_notice, kAccent);
}
}  // namespace

void menu_draw_panels(ConstMenuRecords state, const OpenMenu& entry, const ScreenPlacement& placement,
                      std::vector<DrawCommand>& commands) {
  // The entry's name tells which screen is open, the window's name which menu fills it. A "next_"
  // menu can be opened under the same screen name, and the checks below keep these panels off it.
  const std::string& menu_name = entry.menu->window.name;
  binding_notice_line(state.core, state.content.content, entry, placement, commands);
  if (entry.name == "private_match" && menu_name != "next_lobby")
    lobby_panel(state.core, state.stats, state.content.content, state.lobby.lobby, placement, commands);
  else if (entry.name == "private_match_maps" && !menu_name.starts_with("next_maps"))
    map_preview_panel(state.core, state.content.content, state.lobby.lobby, placement, commands);
  if ((entry.name == "tarnwick_camo_picker" || entry.name == "tarnwick_camo_editor") &&
      !menu_name.starts_with("next_pick|") && menu_name != "next_camo_edit")
    camo_panel(state.core, state.stats, state.content.content, entry, placement, commands);
  if (entry.name == "tarnwick_reticle" && !menu_name.starts_with("next_pick|"))
    reticle_panel(state.core, state.stats, state.content.content, placement, commands);
  // This and the supply drawing below run for every entry, with no name check here, and come after
  // the panels in the list.
  combat_record::draw_combat_record(state.core, state.stats, state.content.content, state.class_editor, entry,
                                    placement, commands);
  supply::supply_menu_draw(state, entry, placement, commands, supply::menu_clock(state.core));
}

}  // namespace ui::draw
