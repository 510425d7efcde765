/*
 * Collects a match's figures, then shows them in one timed menu. The writers fill the MatchSummary
 * inside the shared MatchSummaryRecord: summary_begin_match must come first, and summary_end_match
 * marks the result as pending. The system notices the pending record once a main or lobby menu is
 * on top, stops the recording, stamps the opening time and opens "next_summary". From then on the
 * system and the painter both work from that stamp: one decides when to close, the other derives
 * its animation from the time elapsed. The small figure functions between them keep no state.
 */
#include "game/settings/settings.hpp"
#include "game/ui/frontend/summary.hpp"
#include "drelk/generic/menu.hpp"
#include "game/state/phase.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "base/ascii.hpp"
#include "engine/core/app.hpp"
#include "engine/input/input.hpp"
#include "game/state/match_config.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/frontend/kit.hpp"
#include "game/ui/frontend/lists.hpp"
#include "game/ui/frontend/widgets.hpp"
#include "game/ui/mastery/mastery.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/menu_set.hpp"
#include "game/ui/order_set.hpp"
#include "game/ui/progression/progression.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::frontend {
namespace {

// Both are seconds since opening. The painter's footer counts down from kCloseAfter too, so the
// text and the actual closing stay in step.
constexpr double kDismissAfter = 0.4, kCloseAfter = 20.0;

// Runs `f` on a recording record; nothing without one.
template <class F>
void while_recording(MatchSummaryRecord& record, F&& f) {
  if (record.summary && record.summary->recording) f(*record.summary);
}

// Compares against the headroom left above `a` before adding, since an unsigned sum would wrap.
// With a five below UINT32_MAX and b = 10, 10 > 5 gives UINT32_MAX instead of 4.
std::uint32_t add_saturating(std::uint32_t a, std::uint32_t b) {
  return b > UINT32_MAX - a ? UINT32_MAX : a + b;
}

std::string_view top_menu_name(const MenuCore& core) {
  return core.open.empty() ? std::string_view() : std::string_view(core.open.back().name);
}

}  // namespace

// Acts on the top menu alone: over the main or lobby menu it may open the summary, over the
// summary it may close it, and under any other menu a pending record simply waits.
void match_summary_system(eng::World& world) {
  if (!ui_records_present(world) || !world.try_resource<MatchSummaryRecord>()) return;
  const MenuCore& core = world.resource<MenuCore>();
  if (core.open.empty()) return;
  const std::string_view top = top_menu_name(core);
  const std::int64_t now = next_now_ms(core);
  // With the style setting off, the record stays pending and is looked at again on later frames,
  // until a new match replaces it.
  if ((top == "main_text" || top == "private_match") && menu_style_setting(core)) {
    // Carries the decision out of the block, so the reference to the record is gone before
    // menu_records_mut takes its own access to the world.
    bool open = false;
    if (const auto& s = world.resource<MatchSummaryRecord>().summary; s && s->recording && s->pending) {
      auto& record = world.resource_mut<MatchSummaryRecord>();
      // Clearing both flags makes the opening happen once and turns later writer calls into
      // no-ops, which freezes the figures on screen. The summary itself stays in place because the
      // painter still reads it.
      record.summary->recording = record.summary->pending = false;
      record.shown_ms = now;
      open = true;
    }
    if (open) {
      spdlog::info("ui: match summary shown");
      auto menus = menu_records_mut(world);
      menu_open(menus, "next_summary");
    }
    return;
  }
  if (top != "next_summary") return;
  SummaryInput in;
  // A clock reading earlier than the stamp counts as zero seconds, not as a negative time.
  in.elapsed = std::max<double>(static_cast<double>(now - world.resource<MatchSummaryRecord>().shown_ms), 0.0) / 1000.0;
  // Without a keyboard resource confirm_pressed stays false, and this system then closes the
  // summary only by its timeout.
  if (const auto* keys = world.try_resource<eng::ButtonInput<eng::KeyCode>>())
    in.confirm_pressed =
        keys->any_just_pressed({eng::KeyCode::Enter, eng::KeyCode::NumpadEnter, eng::KeyCode::Space});
  if (summary_step(in) == SummaryStep::Close) {
    spdlog::info("ui: match summary closed after {:.1f}s", in.elapsed);
    auto menus = menu_records_mut(world);
    menu_close(menus, "next_summary");
  }
}

void summary_begin_match(MatchSummaryRecord& record, std::string_view map, std::uint32_t xp_before, bool suppressed) {
  // Replaces whatever was there, including a finished summary that has not been shown yet. A
  // suppressed match still leaves a summary present, but with recording false and the map and XP
  // left at their defaults.
  std::optional<MatchSummary>& s = record.summary;
  s = MatchSummary{};
  if (suppressed) return;
  s->map = std::string(map);
  s->xp_before = xp_before;
  s->recording = true;
}

// The list and its sum grow together here, which is why SummaryXp has no challenge kind: adding
// that XP elsewhere would make the sum disagree with the list.
void summary_add_challenge(MatchSummaryRecord& record, std::string_view name, std::uint32_t xp) {
  while_recording(record, [&](MatchSummary& s) {
    s.challenges.push_back({std::string(name), xp});
    s.challenge_xp = add_saturating(s.challenge_xp, xp);
  });
}

void summary_add_xp(MatchSummaryRecord& record, SummaryXp kind, std::uint32_t xp) {
  while_recording(record, [&](MatchSummary& s) {
    // A kind that is neither Combat nor Bonus lands in other_xp, so a new enumerator would be
    // counted there until it gets its own branch.
    std::uint32_t& slot = kind == SummaryXp::Combat ? s.combat_xp : kind == SummaryXp::Bonus ? s.bonus_xp : s.other_xp;
    slot = add_saturating(slot, xp);
  });
}

void summary_end_match(MatchSummaryRecord& record, std::uint8_t result, std::uint32_t kills, std::uint32_t deaths,
                       std::uint32_t assists, std::string_view mode) {
  while_recording(record, [&](MatchSummary& s) {
    // The first call wins, so repeated calls cannot overwrite the result. Recording stays on,
    // though: XP and challenges added after the end still count until the summary opens.
    if (s.pending) return;
    s.result = result;
    s.kills = kills;
    s.deaths = deaths;
    s.assists = assists;
    s.mode = std::string(mode);
    s.pending = true;
  });
}

MatchSummary summary_test_record(std::int32_t current_xp) {
  MatchSummary s;
  // These must add up to challenge_xp below: 100 + 150 + 50 = 300.
  s.challenges = {{"Marksman", 100}, {"Headshots: M16A4", 150}, {"Hat Trick", 50}};
  s.mode = "Team Deathmatch";
  s.map = state::kDefaultMap;
  // 1450 is the sum of the XP set below, 900 + 300 + 250, so a profile at 5000 started at 3550.
  // The comparison comes before the cast because a negative difference would turn into a huge
  // unsigned number.
  s.xp_before = current_xp >= 1451 ? static_cast<std::uint32_t>(current_xp - 1450) : 0;
  s.combat_xp = 900;
  s.challenge_xp = 300;
  s.bonus_xp = 250;
  s.kills = 18;
  s.deaths = 7;
  s.assists = 4;
  s.recording = s.pending = true;
  s.result = 1;
  return s;
}

float summary_ease(float t) {
  // NaN is replaced first because std::clamp would hand it back unchanged, its comparisons both
  // being false.
  const float c = std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
  // Fast at first, slow at the end: halfway through, 1 - 0.5 cubed gives 0.875.
  return 1 - (1 - c) * (1 - c) * (1 - c);
}

std::string summary_kd_text(std::uint32_t kills, std::uint32_t deaths) {
  return fmt::format("{:.2f}", static_cast<double>(kills) / static_cast<double>(std::max<std::uint32_t>(deaths, 1)));
}

std::vector<SummarySourceRow> summary_source_rows(const MatchSummary& s) {
  // The draw text is the default, so it also serves a result other than 0, 1 or 2, just as the
  // painter falls back to "DRAW".
  std::string_view bonus = "For the draw and the time played";
  if (s.result == 1) bonus = "For the win and the time played";
  if (s.result == 0) bonus = "For the time played";
  std::vector<SummarySourceRow> rows = {{"Combat", "Kills, headshots, assists and awards", s.combat_xp},
                                        {"Challenges", "Challenges completed this match", s.challenge_xp},
                                        {"Match bonus", bonus, s.bonus_xp}};
  // Appended last, so the first three rows keep their places whether or not this one exists.
  if (s.other_xp >= 1) rows.push_back({"Other", "Weapon mastery", s.other_xp});
  return rows;
}

std::uint64_t summary_total_xp(const MatchSummary& s) {
  // Widening the first operand makes the whole chain 64-bit. Four saturated fields reach about 17
  // billion, which 32 bits cannot hold.
  return std::uint64_t{s.combat_xp} + s.challenge_xp + s.bonus_xp + s.other_xp;
}

SummaryRankBar summary_rank_bar(const RankRecord& before, const RankRecord& now, std::uint32_t xp_before,
                                std::int32_t xp_now) {
  SummaryRankBar bar;
  bar.promoted = before.level < now.level;
  // The span stays 1 for the last rank and for a gap below 2, so the divisions never meet zero.
  double span = 1;
  if (now.next_first_xp) {
    const double d = static_cast<double>(*now.next_first_xp) - static_cast<double>(now.first_xp);
    if (d >= 2) span = d;
  }
  // After a promotion the old XP lies below the current rank's first XP and would give a negative
  // start: (800 - 1000) / 2000 = -0.1. The fractions are not clamped here, so a caller that draws
  // them has to do it.
  bar.start = bar.promoted ? 0.0 : (static_cast<double>(xp_before) - now.first_xp) / span;
  bar.end = (static_cast<double>(xp_now) - now.first_xp) / span;
  if (now.next_first_xp) {
    const std::int64_t left = std::max<std::int64_t>(std::int64_t{*now.next_first_xp} - xp_now, 0);
    bar.below = fmt::format("{} XP to Level {}", left, std::int64_t{now.level} + 1);
  } else {
    bar.below = "Top rank";
  }
  return bar;
}

SummaryStep summary_step(const SummaryInput& in) {
  // Both limits are exclusive. A confirm press at 0.3 s is ignored and not remembered; it has to
  // come again after 0.4 s.
  if (in.elapsed > kDismissAfter && in.confirm_pressed) return SummaryStep::Close;
  if (in.elapsed > kCloseAfter) return SummaryStep::Close;
  return SummaryStep::None;
}

Menu build_next_summary_menu() {
  Menu menu;
  menu.window.name = "next_summary";
  menu.full_screen = true;
  // The same script serves Esc and the button. It closes the menu without asking summary_step, so
  // the 0.4 s wait covers only the keys read by match_summary_system.
  menu.on_esc = "\"play\" \"mouse_click\" ; \"close\" \"self\" ; ";
  menu.items.push_back(next_list_button_item({1464, 984, 360, 44}, "summary_continue", "Continue",
                                             "\"play\" \"mouse_click\" ; \"close\" \"self\" ; "));
  return menu;
}

void summary_register(eng::App& app) {
  // After the mastery's tracking, which fills the record it shows.
  app.add_systems(eng::Update, match_summary_system)
      .in_set(state::Step::Menus)
      .in_set(MenuSet::Pages)
      .after(mastery::MasteryOrder::MasteryTrackingUpdate)
      .writes<ui::frontend::MatchSummaryRecord>()
      .reads<eng::ButtonInput<eng::KeyCode>>()
      // Opening and closing the summary runs the menus' scripts, which reach
      // every record of the menus.
      .writes<ui::MenuCore, ui::StatsStore, ui::LobbyView, ui::FindMatchView, ui::BrowserView, ui::FrontEndView,
              ui::ClassEditor, ui::LocalMenus>()
      .reads<ui::assets::ContentRecord>()
      .reads<settings::Settings>()
      .in_set(ui::frontend::FrontendOrder::MatchSummarySystem);
}

void draw_next_match_summary(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                             const MatchSummaryRecord& record, const OpenMenu& entry, float width, float height,
                             std::vector<draw::DrawCommand>& list) {
  if (!entry.menu || entry.menu->window.name != "next_summary") return;
  if (!record.summary) return;
  const MatchSummary& s = *record.summary;
  // Seconds since opening. Every fade, slide and count below is computed from p, so nothing has to
  // be stored between frames.
  const float p = static_cast<float>(std::max<std::int64_t>(next_now_ms(core) - record.shown_ms, 0)) / 1000.0f;
  NextCanvas c = next_canvas(core, stats, content, list, width, height);
  next_draw_loadout_backdrop(c);

  // Header.
  const NextTextStyle caption{16, 0.2f, 1, true};
  next_draw_line(c, 106, 56, 98, 64, 2, kMuted);
  next_draw_line(c, 98, 64, 106, 72, 2, kMuted);
  std::string crumb = s.mode;
  if (!s.map.empty()) {
    // "mp_drillyard" becomes "DRILLYARD" and is looked up as "@MPUI_DRILLYARD". A name without
    // "mp_" is used whole.
    const std::size_t at = s.map.find("mp_");
    const std::string key = at == std::string::npos ? s.map : s.map.substr(at + 3);
    crumb = fmt::format("{}  /  {}", s.mode, localize_text(*content, "@MPUI_" + base::to_ascii_upper(key)));
  }
  next_draw_text(c, 118, 56, caption, crumb, kMuted, Align::Left);
  next_draw_text(c, 96, 78, {64, 0.02f, 2, true}, "Match Summary", kText, Align::Left);
  next_draw_player_card(c);
  next_draw_supply_counter(c, 1164);
  next_draw_line(c, 96, 160, 1824, 160, 1, kRule);

  // Left column: result, stat boxes, challenges.
  const float left_e = summary_ease(p / 0.4f);
  // alpha and dx stay set on the canvas for the draws that follow, so each section sets them anew.
  // This column fades in over 0.4 s while sliding 30 units to the right.
  c.alpha = left_e;
  c.dx = -30 * (1 - left_e);
  next_draw_text(c, 96, 196, caption, "Result", kMuted, Align::Left);
  const char* word = s.result == 1 ? "VICTORY" : s.result == 0 ? "DEFEAT" : "DRAW";
  const Colour& word_colour = s.result == 1 ? kAccent : s.result == 0 ? kRed : kAmber;
  next_draw_text(c, 96, 220, {120, 0.02f, 2, true}, word, word_colour, Align::Left);
  const std::string values[] = {std::to_string(s.kills), std::to_string(s.deaths), std::to_string(s.assists),
                                summary_kd_text(s.kills, s.deaths)};
  const char* labels[] = {"Kills", "Deaths", "Assists", "K/D"};
  for (int i = 0; i < 4; ++i) {
    // Boxes 164.5 wide at steps of 180.5 leave gaps of 16, and the fourth ends at 802, the right
    // edge shared by the divider and the challenge rows.
    const float x = 96 + 180.5f * static_cast<float>(i);
    next_draw_nine_slice(c, {x, 390, 164.5f, 130}, "next:panels/box_square", 130, 126, 30, 1, kWhite);
    next_draw_text(c, x + 20, 412, {13, 0.16f, 1, true}, labels[i], kMuted, Align::Left);
    next_draw_text(c, x + 20, 440, {56, 0.02f, 2, true}, values[i], kText, Align::Left);
  }
  const float heading_w = next_draw_text(c, 96, 568, caption, "Challenges completed", kMuted, Align::Left);
  const float div_x = 96 + heading_w + 14;
  // The divider fills what the measured heading leaves free, and is dropped when a wide heading
  // leaves nothing.
  if (div_x < 802) next_draw_divider(c, {div_x, 569, 802 - div_x, 14}, 120.0f * 14 / 28);
  const NextTextStyle row_style{22, 0, 0, false};
  if (s.challenges.empty()) next_draw_text(c, 96, 612, row_style, "None this match.", kDim, Align::Left);
  // The seventh row ends at 936, above the footer's divider at 964; an eighth would cross it.
  // Challenges beyond that are not listed, but their XP is still in the total.
  for (std::size_t n = 0; n < std::min<std::size_t>(s.challenges.size(), 7); ++n) {
    const float y = 604 + 48 * static_cast<float>(n);
    c.alpha = left_e * summary_ease((p - (0.6f + 0.15f * static_cast<float>(n))) / 0.3f);
    next_draw_solid(c, {96, y, 706, 44}, {0, 0, 0, 0.35f});
    next_draw_atlas_icon(c, "next:icons_menu", 8, 120, y + 22, 19.2f * 4, 19.2f, kAccent);
    next_draw_text(c, 144, y + 11, row_style, s.challenges[n].name, kText, Align::Left);
    next_draw_text(c, 786, y + 11, {22, 0, 1, false}, "+" + std::to_string(s.challenges[n].xp), kAmber, Align::Right);
  }

  // Right column: XP earned, its sources, the rank.
  c.alpha = 1;
  // Cubing what remains gives the same curve as summary_ease, run backwards: at 0.35 s slide is
  // 0.5 and the offset 3.75.
  const float slide = 1 - std::clamp((p - 0.15f) / 0.4f, 0.0f, 1.0f);
  c.dx = 30 * slide * slide * slide;
  next_draw_frame_panel(c, {972, 192, 852, 780}, 84, 1);
  next_draw_text(c, 1016, 228, caption, "XP earned", kAccent, Align::Left);
  const double total = static_cast<double>(summary_total_xp(s));
  // Counts up from 0.4 s to 1.6 s. A total of 1450 reads +1269 at 1.0 s, and the ease ends at
  // exactly 1, so the last figure is the true total.
  next_draw_text(c, 1016, 252, {96, 0.02f, 2, true},
                 fmt::format("+{}", std::llround(total * summary_ease((p - 0.4f) / 1.2f))), kText, Align::Left);
  const std::vector<SummarySourceRow> rows = summary_source_rows(s);
  for (std::size_t n = 0; n < rows.size(); ++n) {
    const float y = 388 + 64 * static_cast<float>(n);
    c.alpha = summary_ease((p - (0.3f + 0.12f * static_cast<float>(n))) / 0.3f);
    next_draw_line(c, 1016, y + 56, 1780, y + 56, 1, kRule);
    next_draw_text(c, 1016, y + 4, {26, 0, 1, false}, rows[n].name, kText, Align::Left);
    next_draw_text(c, 1016, y + 34, {13, 0.16f, 1, true}, rows[n].description, kDim, Align::Left);
    next_draw_text(c, 1780, y + 13, {30, 0.02f, 2, true}, "+" + std::to_string(rows[n].xp),
                   rows[n].xp >= 1 ? kAmber : kDim, Align::Right);
  }
  c.alpha = 1;
  // Taken live from the stats, not from the record, so the bar ends at the profile's present XP.
  const std::int32_t xp_now = stat_get(stats, progression::kXpStat);
  const RankRecord now_rank = rank_for_xp(*content, xp_now);
  // Capped before the cast, since a larger unsigned value would come out negative.
  const RankRecord before_rank =
      rank_for_xp(*content, static_cast<std::int32_t>(std::min<std::uint32_t>(s.xp_before, INT32_MAX)));
  const SummaryRankBar bar = summary_rank_bar(before_rank, now_rank, s.xp_before, xp_now);
  next_draw_text(c, 1016, 752, caption, bar.promoted ? "Promoted" : "Rank", bar.promoted ? kAmber : kMuted,
                 Align::Left);
  if (!now_rank.icon.empty()) next_draw_image(c, {1016, 782, 64, 64}, now_rank.icon, kWhite);
  next_draw_text(c, 1096, 786, {34, 0.02f, 2, true}, now_rank.name, kText, Align::Left);
  next_draw_text(c, 1096, 828, {13, 0.16f, 1, true}, fmt::format("Level {}", now_rank.level), kMuted, Align::Left);
  next_draw_solid(c, {1016, 872, 764, 14}, {1, 1, 1, 0.12f});
  const float start = static_cast<float>(bar.start);
  next_draw_solid(c, {1016, 872, 764 * std::clamp(start, 0.0f, 1.0f), 14}, kMuted);
  // Holds at start until 0.9 s, then grows for 1.4 s. From 0.25 to 0.5 it stands near 0.469 at 1.6
  // s.
  const float g = start + static_cast<float>(bar.end - bar.start) * summary_ease((p - 0.9f) / 1.4f);
  if (g > start) next_draw_solid(c, {1016 + 764 * start, 872, 764 * std::clamp(g - start, 0.0f, 1.0f), 14}, kAccent);
  next_draw_text(c, 1016, 902, {13, 0.16f, 1, true}, bar.below, kMuted, Align::Left);

  // Footer.
  c.dx = 0;
  // Rounding up shows 20 at the opening and 1 during the last second; the floor keeps a late frame
  // at 0.
  const double left = std::max(std::ceil(kCloseAfter - static_cast<double>(p)), 0.0);
  next_draw_text(c, 96, 997.5f, {17, 0.02f, 0, false}, fmt::format("Continuing in {}", static_cast<int>(left)), kDim,
                 Align::Left);
  next_draw_divider(c, {96, 964, 1728, 16}, 120.0f * 16 / 28);
  const Prompt prompts[] = {{0, "Continue"}};
  next_draw_button_prompt(c, 1824, 1006, prompts);
}

}  // namespace ui::frontend
