// Split screen played from the keyboard and mouse alone, as a player without
// pads plays it: the lobby's Splitscreen row adds local players, Start Match
// opens every player's class menu in that player's part of the window, and a
// quick click on a class row (or Enter on the row under the cursor) picks it,
// for the keyboard's own player and for every player still without a pad,
// until no class menu is left and every player has a class.
#include "game/startup/play/play_test_support.hpp"

#include <algorithm>

#include "game/combat/pawn.hpp"
#include "game/loadout/loadout.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/ui/draw/split.hpp"

namespace startup::play {
namespace {

constexpr glm::vec2 kWindow{1280, 720};

// Slot `slot`'s part of the window, in window pixels.
struct Part {
  float left, top, right, bottom;
  bool holds(const ShownText& t) const {
    const float x = t.x + t.w / 2, y = t.y + t.h / 2;
    return x >= left && x < right && y >= top && y < bottom;
  }
};
Part part_of(std::uint32_t players, std::uint32_t slot) {
  const auto f = ui::draw::split_viewport(players, slot).value_or(ui::draw::ViewportFraction{});
  return {f.left * kWindow.x, f.top * kWindow.y, f.right * kWindow.x, f.bottom * kWindow.y};
}

// The text `label` drawn in slot `slot`'s part of the window.
std::optional<ShownText> text_in(const Game& game, std::uint32_t players, std::uint32_t slot, std::string_view label) {
  const Part part = part_of(players, slot);
  for (const ShownText& t : game.texts())
    if (base::iequals(base::trim_ascii(t.text), label) && part.holds(t)) return t;
  return std::nullopt;
}

// The slots whose soldier still waits for a class, and those with one.
std::pair<int, int> classes_chosen(const Game& game) {
  int without = 0, with = 0;
  for (auto [e, slot, pawn] : game.world().query<const splitscreen::LocalSlot, const combat::Pawn>())
    (game.world().has<loadout::PawnClass>(e) ? with : without) += 1;
  return {without, with};
}

TEST(PlaySplitScreen, EveryPlayerPicksAClassWithTheKeyboardAndMouseAlone) {
  struct Case {
    std::uint32_t players;
    bool enter;  // the row under the cursor picked with Enter instead of a click
  };
  for (const Case c : {Case{2, false}, Case{3, false}, Case{4, false}, Case{2, true}}) {
    SCOPED_TRACE(std::to_string(c.players) + " players" + (c.enter ? ", Enter" : ", a click"));
    Game game;
    ASSERT_TRUE(game.click_text("Private Match"));
    for (std::uint32_t n = 1; n < c.players; ++n) {
      ASSERT_TRUE(game.click_text("Splitscreen"));
      game.frames(2);
    }
    ASSERT_TRUE(game.click_text("Start Match"));
    // Every player's own class menu, in that player's part of the window.
    ASSERT_TRUE(game.frames_until(
        [&] {
          for (std::uint32_t s = 0; s < c.players; ++s)
            if (!text_in(game, c.players, s, "Choose Class")) return false;
          return true;
        },
        1200))
        << game.screen();
    const char* const rows[] = {"ASSAULT", "SPEC OPS", "HEAVY GUNNER", "DEMOLITIONS"};
    for (std::uint32_t s = 0; s < c.players; ++s) {
      SCOPED_TRACE("player " + std::to_string(s + 1));
      const std::optional<ShownText> row = text_in(game, c.players, s, rows[s]);
      ASSERT_TRUE(row) << game.screen();
      const glm::vec2 at{row->x + row->w / 2, row->y + row->h / 2};
      if (c.enter) {
        game.point_at(at);
        game.frames(2);
        game.key_down(eng::KeyCode::Enter);
        game.key_up(eng::KeyCode::Enter);
        game.frame();
      } else {
        game.quick_click_at(at);
      }
      // That player's class menu goes; the others' stay until they pick.
      ASSERT_TRUE(game.frames_until([&] { return !text_in(game, c.players, s, "Choose Class"); }, 30))
          << "player " << s + 1 << "'s class menu is still open after the pick:\n" << game.screen();
      for (std::uint32_t o = s + 1; o < c.players; ++o)
        EXPECT_TRUE(text_in(game, c.players, o, "Choose Class")) << "player " << o + 1 << "'s menu went too";
    }
    // Every player plays with the class picked.
    ASSERT_TRUE(game.frames_until([&] { return classes_chosen(game) == std::pair{0, int(c.players)}; }, 300))
        << classes_chosen(game).first << " players wait for a class:\n" << game.screen();
    EXPECT_FALSE(game.shows("Choose Class")) << game.screen();
    const char* const picked[] = {"assault_mp", "specops_mp", "heavygunner_mp", "demolitions_mp"};
    const std::vector<std::string> lines = game.log().lines();
    for (std::uint32_t s = 0; s < c.players; ++s) {
      const std::string want = std::string("ui: picked ") + picked[s] + " for player " + std::to_string(s + 1);
      EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(want) != std::string::npos; }))
          << want;
    }
  }
}

}  // namespace
}  // namespace startup::play
