/*
 * Checks the chat in two layers: the plain helpers on hand-made values, and the systems in a small
 * world built by ChatWorld. The system tests send messages or key presses, run one system directly
 * and read the result back from the resources or the panel's text nodes. Because no schedule is
 * involved, each test decides the order of steps itself, and frame plays the part of one input
 * frame.
 */
#include "game/ui/chat/chat.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "base/utf8.hpp"
#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/node.hpp"
#include "game/bots/chat.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/netplay/chat.hpp"
#include "game/player/local_player.hpp"
#include "game/ui/match_settings.hpp"

namespace ui::chat {
namespace {

// Leaves the other message fields at their defaults, so the line belongs to no side and is open to
// all.
ChatLine line_at(std::string text, float time) { return ChatLine{ChatMessage{"Bo", std::move(text)}, time}; }

TEST(ChatLog, EchoesAreDroppedOncePerSentLine) {
  // Two equal entries stand for the same text sent twice. The two misses that follow must leave
  // the list untouched, or the later hits would not come out as expected.
  EchoList list{{"Me", "hi"}, {"Me", "hi"}};
  EXPECT_TRUE(take_pending_echo(list, "Me", "other"));
  EXPECT_TRUE(take_pending_echo(list, "You", "hi"));
  EXPECT_FALSE(take_pending_echo(list, "Me", "hi"));
  EXPECT_FALSE(take_pending_echo(list, "Me", "hi"));
  EXPECT_TRUE(take_pending_echo(list, "Me", "hi"));  // a third copy is someone else's line
}

TEST(ChatLog, TeamLinesReachOnlyTheirSide) {
  struct Case {
    bool team_only;
    std::uint8_t team, local;
    bool admitted;
  };
  // Each row gives team_only, the line's team, the viewer's team and the expected answer. The last
  // one is a viewer without a side, who must not see a side's team line.
  for (const Case& c : std::vector<Case>{{false, 1, 0, true},
                                         {true, 1, 0, false},
                                         {true, 0, 0, true},
                                         {true, kNoTeam, 0, true},
                                         {true, 1, kNoTeam, false}})
    EXPECT_EQ(chat_line_admitted(c.team_only, c.team, c.local), c.admitted)
        << c.team_only << " " << int(c.team) << " " << int(c.local);
}

TEST(ChatLog, KeepsTheNewestFiftyAndShowsTheLastSix) {
  ChatLog log;
  // Pushes "0" to "50", one more than the log holds, so "0" falls out and "1" becomes the front.
  for (int i = 0; i < 51; ++i) chat_log_push(log, line_at(std::to_string(i), 0));
  ASSERT_EQ(log.lines.size(), 50u);
  EXPECT_EQ(log.lines.front().message.text, "1");

  ChatLog recent;
  // The times run from 10.0 to 10.6, so at 11 all seven lines are at most a second old. It is the
  // limit of six rows, not age, that leaves out "0".
  for (int i = 0; i < 7; ++i) chat_log_push(recent, line_at(std::to_string(i), 10 + 0.1f * static_cast<float>(i)));
  const auto shown = chat_visible_lines(recent, false, 11);
  ASSERT_EQ(shown.size(), 6u);
  EXPECT_EQ(shown.front()->message.text, "1");  // oldest kept line on top
  EXPECT_EQ(shown.back()->message.text, "6");

  // An 8 s old line is gone unless the player types.
  ChatLog old;
  chat_log_push(old, line_at("old", 0));
  chat_log_push(old, line_at("new", 7));
  // At 8 the lines are 8 s and 1 s old. The age test is a strict less-than, so a line of exactly 8
  // s is already gone.
  EXPECT_EQ(chat_visible_lines(old, false, 8).size(), 1u);
  EXPECT_EQ(chat_visible_lines(old, true, 8).size(), 2u);
}

TEST(ChatLog, FadeTagsAndColours) {
  // The points follow the formula (8 - age) / 1.5: 1.5 / 1.5 is 1 at 6.5 s, 1 / 1.5 is two thirds
  // at 7 s, and 0 at 8 s.
  EXPECT_FLOAT_EQ(chat_line_alpha(0, 6.5f, false), 1);
  EXPECT_NEAR(chat_line_alpha(0, 7, false), 2.0f / 3.0f, 1e-6f);
  EXPECT_FLOAT_EQ(chat_line_alpha(0, 8, false), 0);
  EXPECT_FLOAT_EQ(chat_line_alpha(0, 30, true), 1);

  EXPECT_EQ(chat_tag(false, false), "");
  EXPECT_EQ(chat_tag(false, true), "[TEAM]");
  EXPECT_EQ(chat_tag(true, false), "[DEAD]");
  EXPECT_EQ(chat_tag(true, true), "[DEAD] [TEAM]");

  using C = std::array<float, 3>;
  // The parentheses around the expected value keep the macro from splitting it at the commas
  // inside the braces.
  EXPECT_EQ(chat_name_colour(kNoTeam, 0), (C{242, 201, 76}));
  EXPECT_EQ(chat_name_colour(0, 0), (C{92, 184, 255}));
  EXPECT_EQ(chat_name_colour(1, 0), (C{255, 90, 71}));
  // A viewer without a side sees team 0 in the opposing colour.
  EXPECT_EQ(chat_name_colour(0, kNoTeam), (C{255, 90, 71}));

  EXPECT_EQ(chat_input_row_text(true, "go"), "[TEAM]  go_");
  EXPECT_EQ(chat_input_row_text(false, ""), "[ALL]  _");
}

TEST(ChatInput, EditingKeys) {
  using K = ChatKey::Kind;
  struct Case {
    std::string start;
    std::vector<ChatKey> keys;
    std::string text;
    ChatEnd end;
  };
  // Each case holds the starting text, the batch of keys, the resulting text and how the line
  // ends. The cases with two ending keys show that the last one wins, and " now" after Enter shows
  // that the batch is worked through to its end. The last case starts at 118 characters, so only
  // "bc" of "bcd" fits. The literal after \x7f is split because the c that follows would be read
  // as another hex digit.
  const std::vector<Case> cases = {
      {"", {{K::Text, "ab"}, {K::Backspace, {}}}, "a", ChatEnd::None},
      {"gr\xC3\xBC\xC3\x9F", {{K::Backspace, {}}}, "gr\xC3\xBC", ChatEnd::None},  // a whole character
      {"", {{K::Backspace, {}}}, "", ChatEnd::None},
      {"", {{K::Text, "a\tb\x7f" "c\xC2\x85"}}, "abc", ChatEnd::None},  // control characters never stored
      {"go", {{K::Enter, {}}, {K::Text, " now"}}, "go now", ChatEnd::Send},
      {"go", {{K::Enter, {}}, {K::Escape, {}}}, "go", ChatEnd::Drop},
      {"go", {{K::Escape, {}}, {K::Enter, {}}}, "go", ChatEnd::Send},
      {std::string(118, 'a'), {{K::Text, "bcd"}}, std::string(118, 'a') + "bc", ChatEnd::None},
  };
  for (const Case& c : cases) {
    std::string text = c.start;
    // The call edits the text in place, so it has to stand before the comparison of the text
    // below.
    EXPECT_EQ(chat_edit(text, c.keys), c.end) << c.start;
    EXPECT_EQ(text, c.text) << c.start;
  }
  std::string long_line;
  std::vector<ChatKey> presses;
  for (int i = 0; i < 130; ++i) presses.push_back({K::Text, "\xC3\xA9"});  // two bytes each
  chat_edit(long_line, presses);
  // Counts characters, not bytes: 120 of the 130 presses are kept, which makes 240 bytes.
  EXPECT_EQ(base::decode_utf8(long_line).size(), 120u);
}

TEST(ChatInput, CleansOutsideText) {
  // Only the escape byte itself is dropped; the "[31m" behind it is ordinary text and stays.
  EXPECT_EQ(chat_clean("hi\x01\n there\x1b[31m", 120), "hi there[31m");
  // The expected prefix is U+FFFD, the replacement character, written as its three UTF-8 bytes.
  EXPECT_EQ(chat_clean("\xff" "ok", 120), "\xEF\xBF\xBD" "ok");  // invalid bytes replaced
  EXPECT_EQ(chat_clean(std::string(300, 'x'), 120), std::string(120, 'x'));
}

// A world with the chat's records and one local pawn on team 0.
struct ChatWorld {
  eng::World w;
  ChatWorld() {
    w.insert_resource(eng::Time{});
    w.add_message<ChatMessage>();
    w.add_message<bots::chat::ChatMessage>();
    w.add_message<netplay::ChatLine>();
    w.add_message<eng::KeyboardInput>();
    w.add_message<eng::TextInput>();
    w.init_resource<eng::ButtonInput<eng::KeyCode>>();
    w.init_resource<ChatLog>();
    w.init_resource<ChatInput>();
    w.init_resource<ChatEchoes>();
    // Exactly one LocalPlayer pawn is needed, as local_sender answers none otherwise and nothing
    // typed would be sent.
    w.spawn(combat::Pawn{"Me"}, movement::LocalPlayer{});
    chat_reset(w);
  }
  std::vector<std::string> logged() {
    std::vector<std::string> out;
    for (const ChatLine& l : w.resource<ChatLog>().lines) out.push_back(l.message.name + ": " + l.message.text);
    return out;
  }
};

TEST(ChatLog, CollectsTheStreamsAndDropsTheOwnEcho) {
  ChatWorld cw;
  // Placed by hand as send_line would do it, so that collection can be tested without the input
  // step.
  cw.w.resource_mut<ChatEchoes>().pending.emplace_back("Me", "on my way");
  cw.w.send(ChatMessage{"Me", "on my way", eng::Entity::null(), false, false, 0});
  cw.w.send(bots::chat::ChatMessage{"Me", "on my way", 0, false});  // the echo
  cw.w.send(bots::chat::ChatMessage{"Bot", "gg", 1, false});
  cw.w.send(bots::chat::ChatMessage{"Bot", "flank", 1, true});  // the other side's team line
  cw.w.send(netplay::ChatLine{"Remote\x07", "hello\x1b", 0, false, true});
  // The last field, remote, is false here, which is what makes collection skip the line.
  cw.w.send(netplay::ChatLine{"Me", "sent out", 0, false, false});  // our own line on its way out
  cw.w.run_system(collect_chat_lines);
  // Five of the messages are for other eyes or other paths than a plain copy: the echo is
  // absorbed, "flank" belongs to team 1 while the viewer is on team 0, and the control characters
  // are gone from the remote name and text. The order is direct lines, bots, network.
  EXPECT_EQ(cw.logged(), (std::vector<std::string>{"Me: on my way", "Bot: gg", "Remote: hello"}));
  EXPECT_TRUE(cw.w.resource<ChatEchoes>().pending.empty());
}


// One frame of the input line: the keys pressed, then the typed text and key events.
void frame(ChatWorld& cw, std::initializer_list<eng::KeyCode> pressed, std::string typed,
           std::initializer_list<eng::KeyCode> events) {
  auto& keys = cw.w.resource_mut<eng::ButtonInput<eng::KeyCode>>();
  // Drops the marks of the frame before, so that only the keys pressed here count as just pressed.
  keys.clear();
  for (eng::KeyCode k : pressed) keys.press(k);
  if (!typed.empty()) cw.w.send(eng::TextInput{std::move(typed)});
  // Relies on the event's default state being Pressed, because chat_input ignores the others.
  for (eng::KeyCode k : events) cw.w.send(eng::KeyboardInput{k});
  cw.w.run_system(chat_input);
  // Released again so that the same key can count as newly pressed in a later frame.
  for (eng::KeyCode k : pressed) keys.release(k);
  cw.w.update_messages();
}

TEST(ChatInput, OpensTypesAndSendsOnce) {
  ChatWorld cw;
  frame(cw, {eng::KeyCode::KeyT}, "t", {eng::KeyCode::KeyT});  // the opening T is not typed
  ASSERT_TRUE(cw.w.resource<ChatInput>().text);
  EXPECT_EQ(*cw.w.resource<ChatInput>().text, "");
  EXPECT_FALSE(cw.w.resource<ChatInput>().team);
  EXPECT_TRUE(chat_line_open(cw.w));
  // The control character is dropped while editing, the outer blanks only when the line is sent,
  // which leaves "push B".
  frame(cw, {}, "  push\x01 B  ", {eng::KeyCode::Enter});
  EXPECT_FALSE(cw.w.resource<ChatInput>().text);
  EXPECT_FALSE(chat_line_open(cw.w));
  // The line went to the bots' stream, the network and the local log, with one pending echo.
  cw.w.run_system([](eng::World& w) {
    // Copies the two outgoing streams into the log with a prefix each, so that logged() can show
    // what went where. Collection has not run, so nothing else is in the log.
    for (const auto& m : w.read<bots::chat::ChatMessage>()) w.resource_mut<ChatLog>().lines.push_back({{m.name, "bots:" + m.text}, 0});
    for (const auto& m : w.read<netplay::ChatLine>()) w.resource_mut<ChatLog>().lines.push_back({{m.name, "net:" + m.text}, 0});
  });
  EXPECT_EQ(cw.logged(), (std::vector<std::string>{"Me: bots:push B", "Me: net:push B"}));
  EXPECT_EQ(cw.w.resource<ChatEchoes>().pending, (EchoList{{"Me", "push B"}}));
  // Y in free-for-all opens a line to everybody; a line of blanks sends nothing.
  chat_reset(cw.w);
  // Set after the reset, so the second half starts with no echo left over from "push B", and the
  // check for an empty list below speaks for the blank line alone.
  cw.w.insert_resource(combat::MatchRules{combat::kModeFreeForAll, false});
  frame(cw, {eng::KeyCode::KeyY}, "y", {});
  EXPECT_FALSE(cw.w.resource<ChatInput>().team);
  frame(cw, {}, "   ", {eng::KeyCode::Enter});
  EXPECT_FALSE(chat_line_open(cw.w));
  EXPECT_TRUE(cw.w.resource<ChatEchoes>().pending.empty());
}

// The panel's row texts from top to bottom, the empty rows left out.
std::vector<std::string> panel_texts(eng::World& w) {
  std::vector<std::pair<std::uint64_t, std::string>> rows;
  for (auto [e, row, text] : w.query<const Row, const eng::Text>())
    if (row.kind == 2 && !text.text.empty()) rows.emplace_back(row.index, text.text);
  // Sorted by row index because the order of a query need not be the order on the panel.
  std::sort(rows.begin(), rows.end());
  std::vector<std::string> out;
  for (auto& [i, t] : rows) out.push_back(t);
  return out;
}

// While the scoreboard is up (held, or the match over) or a menu covers the
// match (the player's pause or class menu, or a split-screen player's) the
// chat lines are not drawn over it; typing brings them back, and so does
// closing it.
TEST(ChatPanel, LinesGiveWayToTheScoreboardAndTheMenus) {
  ChatWorld cw;
  cw.w.init_resource<MatchFigures>();
  spawn_chat_panel(cw.w);
  // The clock is not advanced in this test, so the line cannot fade out between the cases.
  cw.w.resource_mut<ChatLog>().lines.push_back({{"Bot", "gg"}, 0});
  struct Case {
    bool scoreboard, menu, typing, shown;
  };
  // Each row gives scoreboard, menu, typing and whether the line is shown. They run in turn on the
  // same world; the last repeats the first to show that the line returns once the cover is gone.
  const Case cases[] = {{false, false, false, true}, {true, false, false, false}, {true, false, true, true},
                        {false, true, false, false}, {true, true, false, false},  {false, false, false, true}};
  for (const Case& c : cases) {
    cw.w.resource_mut<MatchFigures>().scoreboard = c.scoreboard;
    cw.w.resource_mut<MatchFigures>().menu_open = c.menu;
    // An empty string still counts as typing, since the update asks only whether the text is
    // present.
    cw.w.resource_mut<ChatInput>().text = c.typing ? std::optional<std::string>("") : std::nullopt;
    cw.w.run_system(chat_lines_update);
    EXPECT_EQ(panel_texts(cw.w), c.shown ? std::vector<std::string>{"gg"} : std::vector<std::string>{})
        << c.scoreboard << c.menu << c.typing;
  }
}

}  // namespace
}  // namespace ui::chat
