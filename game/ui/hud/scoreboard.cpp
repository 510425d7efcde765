/*
 * Groups the players into blocks, orders them and draws them as a scoreboard in one of two looks.
 * hud_scoreboard_step is the entry: it draws the open menus first, then has scoreboard_blocks
 * build one free-for-all block or two side blocks, and passes them to panel_board (sized by
 * tunables) or classic_board (fixed layout). The blocks point into the caller's player list, which
 * must stay in place until drawing ends. Both boards measure x from the screen centre and y from
 * the top, and move a cursor down as they add to the painter's items, so later items lie over
 * earlier ones.
 */
#include "game/ui/hud/scoreboard.hpp"
#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/menu.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "base/number.hpp"
#include "base/utf8.hpp"
#include "game/tune/store.hpp"
#include "game/ui/draw/menu_draw.hpp"
#include "game/ui/draw/text.hpp"
#include "game/ui/hud/panel_text.hpp"
#include "game/ui/hud/tunables.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::hud {

// Widened to 64 bits before multiplying, so large counts cannot overflow. 5 kills and 3 assists
// give 56.
std::int64_t scoreboard_score(const ScoreRecord& r) {
  return static_cast<std::int64_t>(r.kills) * 10 + static_cast<std::int64_t>(r.assists) * 2;
}

// Zero deaths count as one to avoid dividing by zero: 7 kills read "7.00" with 0 deaths or 1, and
// "3.50" with 2.
std::string scoreboard_kd_text(const ScoreRecord& r) {
  const double d = r.deaths == 0 ? 1.0 : static_cast<double>(r.deaths);
  return fmt::format("{:.2f}", static_cast<double>(r.kills) / d);
}

namespace {
// Higher score first, then more kills, fewer deaths and the name. One kill and five assists both
// score 10, so the kill decides. A full tie answers false both ways, which std::stable_sort
// requires of its comparison.
bool row_before(const ScoreboardPlayer* a, const ScoreboardPlayer* b) {
  const std::int64_t sa = scoreboard_score(a->record), sb = scoreboard_score(b->record);
  if (sa != sb) return sa > sb;
  if (a->record.kills != b->record.kills) return a->record.kills > b->record.kills;
  if (a->record.deaths != b->record.deaths) return a->record.deaths < b->record.deaths;
  return a->record.name < b->record.name;  // bytes; a prefix comes first
}
}  // namespace

// Both branches are stable and give the same order: the insertion sort for up to 20 rows swaps
// only when a row is strictly before its neighbour, so tied players keep their input order and do
// not flicker between frames.
void scoreboard_sort(std::vector<const ScoreboardPlayer*>& rows) {
  if (rows.size() < 21) {
    for (std::size_t i = 1; i < rows.size(); ++i)
      for (std::size_t j = i; j > 0 && row_before(rows[j], rows[j - 1]); --j) std::swap(rows[j], rows[j - 1]);
  } else {
    std::stable_sort(rows.begin(), rows.end(), row_before);
  }
}

// Mode 1 gives a single block; other modes give the own side first and the other side second, even
// when a side has no players. The rows are pointers into `players`, so the result must not outlive
// that storage.
std::vector<ScoreboardBlock> scoreboard_blocks(std::span<const ScoreboardPlayer> players, std::uint8_t mode,
                                               std::uint8_t local_side, const HudMatchView& view) {
  std::vector<ScoreboardBlock> blocks;
  if (mode == 1) {
    blocks.push_back({BlockKind::FreeForAll, 0, {}, 0, 0});
  } else {
    // A local side above 1 is shown as side 0. Both block sides are therefore 0 or 1, which makes
    // them valid indices into team_scores below.
    const std::uint8_t own = local_side <= 1 ? local_side : 0;
    blocks.push_back({BlockKind::Own, own, {}, 0, 0});
    blocks.push_back({BlockKind::Other, static_cast<std::uint8_t>(1 - own), {}, 0, 0});
  }
  for (ScoreboardBlock& b : blocks) {
    // In team modes a player whose side is neither 0 nor 1 lands in no block.
    for (const ScoreboardPlayer& p : players)
      if (b.kind == BlockKind::FreeForAll || p.side == b.side) b.rows.push_back(&p);
    // Must come before the score is read: the free-for-all score is that of the front row, the
    // leader once sorted.
    scoreboard_sort(b.rows);
    b.alive = static_cast<std::uint32_t>(std::count_if(b.rows.begin(), b.rows.end(), [](auto* p) { return !p->dead; }));
    if (b.kind == BlockKind::FreeForAll)
      b.score = b.rows.empty() ? 0 : scoreboard_score(b.rows.front()->record);
    else
      b.score = view.team_scores[b.side];
  }
  return blocks;
}

// A known faction name wins over the side. An empty optional compares unequal to the names, so
// without a faction, or with another name, the side decides; a side other than 0 gets the last
// look.
FactionLook faction_look(BlockKind kind, std::uint8_t side, std::optional<std::string_view> faction) {
  if (kind == BlockKind::FreeForAll) return {"", "", {0.6f, 0.64f, 0.69f}};
  if (faction == "dez") return {"MPUI_DEZ", "dez", {0.5f, 0.5f, 0.5f}};
  if (faction == "soviet") return {"MPUI_SPETSNAZ", "ussr", {0.52f, 0.28f, 0.28f}};
  if (side == 0) return {"MPUI_MARINES", "usmc", {0.6f, 0.64f, 0.69f}};
  return {"MPUI_OPFOR", "arab", {0.65f, 0.57f, 0.41f}};
}

// The answer holds either a number or a text key, depending on the column. Unknown columns, and
// the score of a row that is not a team row, give the number 0.
ScoreboardCell hud_scoreboard_cell(std::string_view column, bool team_row, std::int32_t team,
                                   const HudMatchView& view) {
  // The range check guards the array index; the name below needs none, since there a team other
  // than 0 simply reads as the axis.
  if (column == "score" && team_row) return (team == 0 || team == 1) ? view.team_scores[team] : 0;
  if (column == "name" && team_row) {
    if (view.free_for_all) return std::string("TEAM_FREE");
    return std::string(team == 0 ? "TEAM_ALLIES" : "TEAM_AXIS");
  }
  if (column == "name") return std::string("TEAM_SPECTATOR");
  return 0;
}

std::string rank_icon_name(const assets::ContentHandle& content, std::int32_t rank, std::int32_t prestige) {
  // The rank is looked up in column 0 and the prestige picks the column to read, shifted by one
  // past it: prestige 0 reads column 1, prestige 2 column 3. An empty answer falls back to the
  // first rank's icon.
  std::string icon = ui_table_lookup(*content, "mp/rankIconTable.csv", 0, std::to_string(rank), prestige + 1);
  return icon.empty() ? std::string("rank_pvt1") : icon;
}

namespace {

constexpr float k255 = 1.0f / 255;
constexpr Colour kIvory{236 * k255, 234 * k255, 226 * k255, 1};
constexpr Colour kWhite{1, 1, 1, 1};

Colour rgba(const Rgb& c, float a) { return {c[0], c[1], c[2], a}; }
Colour with_alpha(Colour c, float a) {
  c[3] = a;
  return c;
}

// A missing, unreadable or non-finite value becomes 0, which panel_board takes as no limit.
float score_limit(const MenuCore& core) {
  const auto v = base::parse_f32(dvar_get(core, "ui_scorelimit"));
  return v && std::isfinite(*v) ? *v : 0.0f;
}

// No faction is given for free-for-all or when the inputs carry none; faction_look then goes by
// the side.
std::optional<std::string_view> faction_of(const ScoreboardInputs& in, const ScoreboardBlock& b) {
  if (!in.factions || b.kind == BlockKind::FreeForAll) return std::nullopt;
  return std::string_view((*in.factions)[b.side <= 1 ? b.side : 0]);
}

// The side title before upper-casing: the faction key with "_SHORT", the side's fallback.
std::string side_title(const assets::ContentHandle& content, const ScoreboardInputs& in, const ScoreboardBlock& b) {
  // Side 0 without a faction gives the key "MPUI_MARINES_SHORT" with "Marines" as the fallback.
  const FactionLook look = faction_look(b.kind, b.side, faction_of(in, b));
  return panel_localized(content, std::string(look.key) + "_SHORT", b.side == 0 ? "Marines" : "OpFor");
}

// The local player's rank, read from the stats once per board and not again for each row. The rank
// counts from 0; row_rank adds 1 for display.
struct LocalRank {
  std::int32_t rank = 0, prestige = 0;
  std::string icon;
};
LocalRank local_rank(const StatsStore& stats, const assets::ContentHandle& content) {
  LocalRank r;
  // Negative stats are raised to 0, so the icon lookup never asks for a negative rank or a column
  // below 1.
  r.rank = std::max(player_stat_value(stats, content, "rank"), 0);
  r.prestige = std::max(player_stat_value(stats, content, "plevel"), 0);
  r.icon = rank_icon_name(content, r.rank, r.prestige);
  return r;
}

// The rank icon and the rank number of a row.
std::pair<std::string, std::int32_t> row_rank(const assets::ContentHandle& content, const ScoreboardPlayer& p, bool own,
                                              const LocalRank& local) {
  // Tested before the bot case, so the own row takes its rank from the stats. Other human players
  // have no rank here and show the first icon with number 1.
  if (own) return {local.icon, local.rank + 1};
  if (p.bot) return {rank_icon_name(content, p.bot->rank, p.bot->prestige), p.bot->rank + 1};
  return {"rank_pvt1", 1};
}

// A text from ping_of wins, for bots too. Without one, a bot reads "BOT" in the classic look and
// everyone else "0"; the panel look has its own tag for bots beside the name.
std::string ping_text(const ScoreboardInputs& in, const ScoreboardPlayer& p, bool classic) {
  if (in.ping_of)
    if (auto t = in.ping_of(p.record.net_id)) return *t;
  return classic && p.bot ? "BOT" : "0";
}

bool is_local(const ScoreboardInputs& in, const ScoreboardPlayer& p) { return in.local && *in.local == p.entity; }

// Returns a reference into the inputs or the player record, so neither may go away while the name
// is in use.
const std::string& row_name(const ScoreboardInputs& in, const ScoreboardPlayer& p) {
  return in.local_name && is_local(in, p) ? *in.local_name : p.record.name;
}

// The tunable look. L and R are the board's edges around the screen centre: a width of 400 gives
// -200 and 200. The lower bounds on the sizes keep a zero or negative tunable from collapsing or
// flipping the layout.
void panel_board(HudPainter& painter, const ScoreboardInputs& in, const std::vector<ScoreboardBlock>& blocks) {
  const float W = std::max(tune::get(tunable::kScoreboardWidth), 100.0f);
  const float L = -W / 2, R = W / 2;
  const float P = std::max(tune::get(tunable::kScoreboardHeaderHeight), 6.0f);
  const float H = std::max(tune::get(tunable::kScoreboardRowHeight), 6.0f);
  const float T = std::max(tune::get(tunable::kScoreboardTextSize), 3.0f);
  const float S = std::max(tune::get(tunable::kScoreboardScoreSize), 3.0f);
  const float Q = std::max(tune::get(tunable::kScoreboardTitleSize), 3.0f);
  const float a = std::clamp(tune::get(tunable::kScoreboardOpacity), 0.0f, 1.0f);
  const float gap = tune::get(tunable::kScoreboardTeamGap);
  const bool ping = in.networked && tune::get(tunable::kScoreboardPing) > 0.5f;
  const float bar_share = tune::get(tunable::kScoreboardBarWidth);
  const bool emblems = tune::get(tunable::kScoreboardEmblems) > 0.5f;
  const float emblem_alpha = tune::get(tunable::kScoreboardEmblemAlpha);
  const float band_alpha = tune::get(tunable::kScoreboardBandAlpha);
  const float row_alpha = tune::get(tunable::kScoreboardRowAlpha);
  const float own_alpha = tune::get(tunable::kScoreboardOwnAlpha);
  const bool bot_tag = tune::get(tunable::kScoreboardBotTag) > 0.5f;
  const Rgb friendly = hud_colour(tunable::kScoreboardFriendlyColour);
  const Rgb enemy = hud_colour(tunable::kScoreboardEnemyColour);
  const Rgb ffa = hud_colour(tunable::kScoreboardFfaColour);
  const float limit = score_limit(painter.core);
  const LocalRank local = local_rank(painter.stats, painter.content);

  static constexpr std::string_view kTitles[] = {"SCORE", "KILLS", "ASSISTS", "DEATHS", "K/D RATIO", "PING"};
  // Right edges of the columns as shares of the width; the second set moves closer together to
  // make room for the ping. At width 400, 0.62 puts the score's right edge at -200 + 248 = 48. The
  // 0 in the first set is never read, as only five columns are drawn then.
  static constexpr float kShares[2][6] = {{0.62f, 0.71f, 0.8f, 0.89f, 0.985f, 0}, {0.55f, 0.63f, 0.71f, 0.79f, 0.885f, 0.985f}};
  const float* shares = kShares[ping ? 1 : 0];
  const int columns = ping ? 6 : 5;

  float Y = tune::get(tunable::kScoreboardY);
  if (in.end_screen_up) Y += tune::get(tunable::kEndscreenPush);
  for (const ScoreboardBlock& b : blocks) {
    const Rgb& C = b.kind == BlockKind::Own ? friendly : b.kind == BlockKind::Other ? enemy : ffa;
    // Gives for example "MARINES  [3/5]": three alive of five.
    const std::string title = (b.kind == BlockKind::FreeForAll ? std::string("FREE-FOR-ALL")
                                                               : base::utf8_upper(side_title(painter.content, in, b))) +
                              fmt::format("  [{}/{}]", b.alive, b.rows.size());
    hud_draw_label(painter, title, L, Y + 0.8f * S, 2, 1, Q, 1, rgba(C, a), 0, true);
    hud_draw_label(painter, std::to_string(b.score), R, Y + 0.55f * S, 2, 1, S, 2, rgba(C, a), 1, true);
    Y += 1.15f * S;
    const float B = W * bar_share;
    hud_draw_image(painter, "white", {R - B, Y, B, 3.5f, 2, 1}, {14 * k255, 18 * k255, 19 * k255, 0.6f * a},
                   std::nullopt, 0, true);
    // The fill starts at the left end of the bar and grows to the right. With a bar of 200, a
    // limit of 100 and a score of 25 it is 50 wide; scores beyond the limit or below 0 are
    // clamped. Without a limit the bar is full.
    const float fill = limit > 0 ? B * std::clamp(static_cast<float>(b.score) / limit, 0.0f, 1.0f) : B;
    hud_draw_image(painter, "white", {R - B, Y, fill, 3.5f, 2, 1}, rgba(C, a), std::nullopt, 0, true);
    Y += 5;
    if (b.kind != BlockKind::FreeForAll && emblems) {
      const FactionLook look = faction_look(b.kind, b.side, faction_of(in, b));
      // The emblem is a square as tall as the heading and the rows together, counting at least one
      // row so that an empty side still shows one. It is drawn before the bands and rows, so they
      // lie over it.
      const float E = P + H * static_cast<float>(std::max<std::size_t>(b.rows.size(), 1));
      hud_draw_image(painter, "faction_128_" + std::string(look.emblem), {R - 0.45f * E, Y, E, E, 2, 1},
                     {1, 1, 1, a * emblem_alpha}, std::nullopt, 0, false);
    }
    hud_draw_image(painter, "white", {L, Y, W, P, 2, 1}, rgba(C, a * band_alpha), std::nullopt, 0, true);
    for (int c = 0; c < columns; ++c)
      hud_draw_label(painter, kTitles[c], L + W * shares[c], Y + P / 2, 2, 1, T, 1, rgba(C, a), 1, true);
    Y += P;
    // Restarts in each block, and the own row counts too, so the stripes below it keep
    // alternating.
    std::size_t counter = 0;
    for (const ScoreboardPlayer* p : b.rows) {
      const bool own = is_local(in, *p);
      const Colour back = own ? Colour{115 * k255, 217 * k255, 89 * k255, 0.3f * own_alpha * a}
                        : counter % 2 == 0 ? Colour{14 * k255, 18 * k255, 19 * k255, row_alpha * a}
                                           : Colour{23 * k255, 28 * k255, 29 * k255, row_alpha * a};
      if (back[3] > 0) hud_draw_image(painter, "white", {L, Y, W, H, 2, 1}, back, std::nullopt, 0, true);
      if (own)
        hud_draw_image(painter, "white", {L, Y, 2, H, 2, 1}, {115 * k255, 217 * k255, 89 * k255, a}, std::nullopt, 0,
                       true);
      // A dead player's icon and texts are drawn at half opacity. The death mark further down uses
      // the board's opacity instead, so it does not fade with them.
      const float r = p->dead ? a / 2 : a;
      const auto [icon, rank_number] = row_rank(painter.content, *p, own, local);
      const float mid = Y + H / 2;
      hud_draw_image(painter, icon, {L + 10, mid - 0.425f * H, 0.85f * H, 0.85f * H, 2, 1}, {1, 1, 1, r},
                     std::nullopt, 0, true);
      hud_draw_label(painter, std::to_string(rank_number), L + 14 + 0.85f * H, mid, 2, 1, T, 0,
                     own ? with_alpha(kIvory, r) : rgba(C, r), 0, true);
      // Leaves 2.2 text sizes for the rank number after the icon, so names start at the same x
      // whatever the rank.
      const float name_x = L + 22 + 0.85f * H + 2.2f * T;
      const float name_w =
          hud_draw_label(painter, row_name(in, *p), name_x, mid, 2, 1, T, 0, with_alpha(kIvory, r), 0, true);
      // Placed by the width the name was drawn with, so the tag follows names of different length.
      if (p->bot && bot_tag)
        hud_draw_label(painter, "BOT", name_x + name_w + 5, mid, 2, 1, 0.7f * T, 1, with_alpha(kIvory, 0.45f * r), 0,
                       true);
      // Hangs outside the board: its right edge lies 3 units left of L, clear of the rank icon.
      if (p->dead)
        hud_draw_image(painter, "hud_status_dead", {L - 0.7f * H - 3, mid - 0.35f * H, 0.7f * H, 0.7f * H, 2, 1},
                       {1, 1, 1, 0.8f * a}, std::nullopt, 0, true);
      // Must keep the order of kTitles. The ping stays last, so leaving it out just shortens the
      // loop and shifts no other column.
      const std::string cells[6] = {std::to_string(scoreboard_score(p->record)), std::to_string(p->record.kills),
                                    std::to_string(p->record.assists), std::to_string(p->record.deaths),
                                    scoreboard_kd_text(p->record), ping ? ping_text(in, *p, false) : std::string()};
      for (int c = 0; c < columns; ++c)
        hud_draw_label(painter, cells[c], L + W * shares[c], mid, 2, 1, T, 0, with_alpha(kIvory, r), 1, true);
      Y += H;
      ++counter;
    }
    Y += gap;
  }
}

// A text of the classic look in the menu font for `size` virtual pixels,
// at a point relative to the screen centre and the top; anchor 0 left, 1 right.
float classic_text(HudPainter& painter, std::string_view text, float x, float y, float size, float anchor,
                   float alpha) {
  // Without a font nothing is drawn and the width is 0.
  if (!painter.content || painter.content->fonts.empty()) return 0;
  // The font is chosen for the size in real pixels, then scaled to fit: 14.4 units at a map scale
  // of 2 are 28.8 pixels, so a font 24 pixels high gets a glyph scale of 1.2.
  const float pixels = size * painter.map.scale;
  const std::uint64_t index = draw::ui_font_for_scale(painter.content, -1, pixels);
  if (index >= painter.content->fonts.size()) return 0;
  const auto& font = painter.content->fonts[index];
  const float glyph_scale = font.pixel_height > 0 ? pixels / static_cast<float>(font.pixel_height) : 0.0f;
  const float width = draw::text_measure_utf8(font, text, glyph_scale);
  const draw::PlacedRect at = ui_rect_to_screen(painter.map, {x, y, 0, 0, 2, 1});
  // The width is already in screen pixels, so the anchor is applied after the mapping; anchor 1
  // makes the text end at x.
  painter.items.push_back(draw::Text{std::string(text), index, {1, 1, 1, alpha}, at.x - anchor * width, at.y,
                                     glyph_scale, 0});
  // Back to virtual units, to match the caller's coordinates.
  return width / painter.map.scale;
}

// The fixed look, 400 units wide: t is the top of a block and y the baseline cursor's row top
// within it.
void classic_board(HudPainter& painter, const ScoreboardInputs& in, const std::vector<ScoreboardBlock>& blocks) {
  const LocalRank local = local_rank(painter.stats, painter.content);
  static constexpr std::string_view kKeys[] = {"CGAME_SB_SCORE", "CGAME_SB_KILLS", "CGAME_SB_ASSISTS",
                                               "CGAME_SB_DEATHS", "CGAME_SB_PING"};
  static constexpr std::string_view kFallbacks[] = {"Score", "Kills", "Assists", "Deaths", "Ping"};
  // Right edges measured from the board's left side, hence the -200 where they are used: 236 lands
  // 36 right of the centre. Headings and cells share them, which lines the columns up.
  static constexpr float kX[] = {236, 272, 316, 358, 396};
  float t = 44;
  for (const ScoreboardBlock& b : blocks) {
    const FactionLook look = faction_look(b.kind, b.side, faction_of(in, b));
    hud_draw_image(painter, "line_horizontal_scorebar", {-200, t, 400, 35, 2, 1},
                   {look.tint[0], look.tint[1], look.tint[2], 0.8f}, std::nullopt, 0, true);
    if (b.kind != BlockKind::FreeForAll) {
      hud_draw_image(painter, "faction_128_" + std::string(look.emblem), {-200, t, 35, 35, 2, 1}, kWhite,
                     std::nullopt, 0, true);
      // The width of the drawn title is kept, so the score can follow 10 units after it in any
      // language.
      const float w =
          hud_draw_text(painter, side_title(painter.content, in, b), -161, t + 24, 2, 1, 19.2f, 0, kWhite, 0, true);
      hud_draw_text(painter, std::to_string(b.score), -161 + w + 10, t + 24, 2, 1, 19.2f, 0, kWhite, 0, true);
    } else {
      hud_draw_text(painter, panel_localized(painter.content, "MPUI_DEATHMATCH", "Free-for-all"), -192, t + 24, 2, 1,
                    19.2f, 0, kWhite, 0, true);
    }
    for (int c = 0; c < 5; ++c)
      classic_text(painter, panel_localized(painter.content, kKeys[c], kFallbacks[c]), kX[c] - 200, t + 31, 14.4f, 1,
                   1);
    // Rows start right under the 35-high bar. A block at 44 with three rows ends at 44 + 35 + 54 =
    // 133, and the next one starts 6 lower, at 139.
    float y = t + 35;
    std::size_t counter = 0;
    for (const ScoreboardPlayer* p : b.rows) {
      const bool own = is_local(in, *p);
      const Colour back = own ? Colour{0.9f, 0.8f, 0.3f, 0.35f}
                        : counter % 2 == 0 ? Colour{0, 0, 0, 0.5f}
                                           : Colour{0.12f, 0.12f, 0.12f, 0.5f};
      hud_draw_image(painter, "white", {-200, y, 400, 18, 2, 1}, back, std::nullopt, 0, true);
      const auto [icon, rank_number] = row_rank(painter.content, *p, own, local);
      hud_draw_image(painter, icon, {-198, y + 1, 16, 16, 2, 1}, kWhite, std::nullopt, 0, true);
      classic_text(painter, std::to_string(rank_number), -168, y + 14, 12, 1, 1);
      // Dims the name and the cells of a dead player; the rank icon and number keep full strength.
      const float alpha = p->dead ? 0.6f : 1.0f;
      if (p->dead) hud_draw_image(painter, "hud_status_dead", {-165, y + 2, 14, 14, 2, 1}, kWhite, std::nullopt, 0, true);
      classic_text(painter, row_name(in, *p), -148, y + 14, 14.4f, 0, alpha);
      const std::string cells[5] = {std::to_string(scoreboard_score(p->record)), std::to_string(p->record.kills),
                                    std::to_string(p->record.assists), std::to_string(p->record.deaths),
                                    ping_text(in, *p, true)};
      for (int c = 0; c < 5; ++c) classic_text(painter, cells[c], kX[c] - 200, y + 14, 14.4f, 1, alpha);
      y += 18;
      ++counter;
    }
    t = y + 6;
  }
}

}  // namespace

// Draws nothing in the campaign or the hub. Otherwise menus come first and the board last, so the
// board lies over them.
void hud_scoreboard_step(HudPainter& painter, const ScoreboardInputs& in) {
  if (in.campaign_or_hub) return;
  const bool panel = tune::get(tunable::kScoreboardStyle) > 0.5f;
  const bool shows = painter.core.scoreboard_visible && !in.killcam;
  const BrowserView no_servers;
  const BrowserView& browser = in.browser ? *in.browser : no_servers;
  const draw::ScreenPlacement placement = painter.map;
  bool scoreboard_open = false;
  for (const OpenMenu& entry : painter.core.open) {
    if (entry.name == "scoreboard") {
      // Set even when the menu is not drawn here, so the fallback after the loop cannot add it a
      // second time.
      scoreboard_open = true;
      // The scoreboard's own menu belongs to the classic board, so the panel look leaves it out.
      if (!panel && shows)
        draw::menu_draw_open_menu(painter.core, painter.stats, painter.content, browser, entry, placement,
                                  painter.items);
    } else if (in.classic_style) {
      draw::menu_draw_open_menu(painter.core, painter.stats, painter.content, browser, entry, placement, painter.items);
    }
  }
  // When the menu is not among the open ones, an entry is made from the HUD menu of that name, so
  // the classic board still gets its menu behind it.
  if (!panel && shows && !scoreboard_open && painter.content)
    for (const std::string& name : in.hud_menus)
      if (name == "scoreboard")
        if (const auto entry = open_menu_entry(*painter.content, name))
          draw::menu_draw_open_menu(painter.core, painter.stats, painter.content, browser, *entry, placement,
                                    painter.items);
  // Not earlier: other open menus have to be drawn even while the scoreboard is hidden or a
  // killcam runs.
  if (!shows) return;
  // Without a local player the allies take the own block.
  const auto blocks = scoreboard_blocks(in.players, in.mode, in.local ? in.local_side : 0, in.view);
  if (panel)
    panel_board(painter, in, blocks);
  else
    classic_board(painter, in, blocks);
}

}  // namespace ui::hud
