#include "game/bots/chat.hpp"

#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "base/hash.hpp"
#include "engine/core/app.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "game/bots/bot.hpp"
#include "game/bots/rng.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/pawn.hpp"
#include "game/match/match.hpp"
#include "game/state/match_random.hpp"
#include "testing/scoped_env.hpp"

namespace bots::chat {
namespace {

TEST(ChatTemplates, ListSizes) {
  const std::pair<ChatCategory, std::size_t> sizes[] = {
      {ChatCategory::Taunt, 27},      {ChatCategory::Complaint, 28}, {ChatCategory::Nemesis, 14},
      {ChatCategory::SpawnKilled, 13}, {ChatCategory::Streak, 13},   {ChatCategory::Remarkable, 12},
      {ChatCategory::TeamLosing, 11}, {ChatCategory::WinGg, 11},     {ChatCategory::LoseGg, 11},
      {ChatCategory::Reply, 21}};
  std::size_t total = 0;
  for (const auto& [c, n] : sizes) {
    EXPECT_EQ(chat_templates(c).size(), n) << static_cast<int>(c);
    total += n;
  }
  EXPECT_EQ(total, 161u);
}

TEST(ChatNames, CasualNames) {
  struct Case {
    const char* name;
    std::set<std::string> allowed;  // every outcome the draws may give
  };
  const Case cases[] = {
      {"[TAG]Sniper_42", {"Sniper_42", "sniper_42", "Sniper", "sniper"}},
      {"[TAG]", {"[TAG]"}},                 // empty after the tag: the full name
      {"1234", {"1234"}},                   // digits stripped or kept, never empty
      {"clan|Rook", {"Rook", "rook"}},      // only what follows the first bar
      {"Ace[x", {"Ace[x", "ace[x"}},        // no closing bracket: kept
      {"{pro} Max ", {"Max", "max"}},       // braces, then the blanks
  };
  BotRng rng(7);
  for (const Case& c : cases)
    for (int i = 0; i < 60; ++i) {
      const std::string out = chat_casual_name(c.name, rng);
      EXPECT_TRUE(c.allowed.contains(out)) << c.name << " -> " << out;
    }
}

TEST(ChatBuilder, OneLineWaitingPerBotAndNoRepeats) {
  Chatter chatter;
  BotRng rng(11);
  const eng::Entity a{1, 0}, b{2, 0};
  const ChatFill fill{"Killer", "Victim", "AK47_mp", "yard", 0};
  chat_queue_line(chatter, 10.0f, a, b, ChatCategory::Taunt, fill, rng);
  ASSERT_EQ(chatter.queue.size(), 1u);
  chat_queue_line(chatter, 10.0f, a, b, ChatCategory::Complaint, fill, rng);  // a already waits
  EXPECT_EQ(chatter.queue.size(), 1u);
  const PendingLine& line = chatter.queue[0];
  EXPECT_EQ(line.speaker, a);
  EXPECT_EQ(line.target, b);
  const float len = static_cast<float>(line.text.size());
  EXPECT_GE(line.due, 10.0f + 1.0f + len * 0.03f - 1e-4f);
  EXPECT_LE(line.due, 10.0f + 3.5f + len * 0.08f + 1e-4f);
  EXPECT_EQ(line.text.find('{'), std::string::npos);  // every placeholder replaced

  // A small category runs dry: every queued line is new, and requests stop queueing.
  std::set<std::string> seen;
  std::size_t queued = 0;
  for (std::uint32_t i = 0; i < 400; ++i) {
    chatter.queue.clear();
    chat_queue_line(chatter, 0.0f, eng::Entity{100 + i, 0}, std::nullopt, ChatCategory::WinGg, {}, rng);
    if (chatter.queue.empty()) continue;
    ++queued;
    EXPECT_TRUE(seen.insert(chatter.queue[0].text).second) << chatter.queue[0].text;
  }
  EXPECT_GE(queued, 11u);
  EXPECT_EQ(seen.size(), chatter.used_lines.size() - 1);
}

TEST(ChatPeople, ChattinessAndMapTexts) {
  EXPECT_EQ(chattiness(nullptr, 5), 0.0f);
  const std::string empty;
  EXPECT_FLOAT_EQ(chattiness(&empty, 0), 0.25f);
  EXPECT_FLOAT_EQ(chattiness(&empty, 2), 0.35f);
  EXPECT_FLOAT_EQ(chattiness(&empty, 3), 0.45f);
  EXPECT_FLOAT_EQ(chattiness(&empty, 9), 0.55f);
  // A source whose hash lands in each band.
  struct Band {
    std::uint32_t lo, hi;
    float base;
  };
  for (const Band band : {Band{0, 49, 0.0f}, Band{50, 79, 0.25f}, Band{80, 94, 0.55f}, Band{95, 99, 0.9f}}) {
    std::string source;
    for (int i = 0;; ++i) {
      source = "row" + std::to_string(i);
      const std::uint32_t h = base::fnv1a32(source) % 100u;
      if (h >= band.lo && h <= band.hi) break;
    }
    EXPECT_FLOAT_EQ(chattiness(&source, 0), band.base) << source;
    EXPECT_LE(chattiness(&source, 9), 1.0f);
  }
  EXPECT_EQ(chat_map_text("mp_mp_old_yard"), "old yard");
  EXPECT_EQ(chat_map_text(""), "this map");
  EXPECT_EQ(map_display_name("mp_mp_not_listed_x"), "not_listed_x");
  EXPECT_EQ(map_display_name("mp_mp_"), "");
}

TEST(ChatPacing, AllowanceRefillsOneLinePerTwentySecondsUpToThree) {
  Chatter c;
  chat_refill(c, 20.0f);
  EXPECT_FLOAT_EQ(c.tokens, 1.0f);
  chat_refill(c, 200.0f);
  EXPECT_FLOAT_EQ(c.tokens, 3.0f);
  chat_refill(c, 100.0f);  // the clock going back adds nothing
  EXPECT_FLOAT_EQ(c.tokens, 3.0f);
  EXPECT_FLOAT_EQ(c.last_refill, 100.0f);
}

// A persona source in the most talkative band: its farewell weight (0.9 +
// 0.15) beats every draw, so the end of a match always brings lines.
std::string chatty_source() {
  for (int i = 0;; ++i) {
    std::string s = "row" + std::to_string(i);
    if (base::fnv1a32(s) % 100u >= 95) return s;
  }
}

void set_time(eng::World& w, float seconds) {
  auto& t = w.resource_mut<eng::Time>();
  t.set_max_delta(std::chrono::hours(1));
  t.advance_virtual(std::chrono::duration_cast<eng::Duration>(std::chrono::duration<double>(seconds) - t.elapsed()));
  t.view_virtual();
}

// A tied match's end with five chatty bots: every one has a farewell to say.
void tied_match_of_chatty_bots(eng::World& w) {
  w.insert_resource(eng::Time{});
  // A fixed draw: the lines' delays and lengths decide which are due (and
  // not yet stale) when the sender runs.
  w.insert_resource(state::MatchRandom(20270104));
  w.add_message<combat::Killed>();
  w.add_message<ChatMessage>();
  w.insert_resource(chatter_default());
  w.init_resource<ChatLog>();
  match::MatchState match;
  match.outcome = 2;  // a tie: every farewell is a losing one
  w.insert_resource(match);
  for (std::uint32_t i = 0; i < 5; ++i) {
    Bot bot;
    bot.persona = Persona{};
    bot.persona->name = chatty_source();
    combat::Pawn pawn;
    pawn.name = "Bot" + std::to_string(i);
    pawn.id = i + 1;
    pawn.team = i % 2 ? match::Team::Axis : match::Team::Allies;
    w.spawn(pawn, eng::Transform{}, std::move(bot));
  }
  set_time(w, 60.0f);
}

TEST(ChatMatch, FarewellsAtMostThreeAndTheSenderLetsOneThroughThenTheLogKeepsIt) {
  eng::World w;
  tied_match_of_chatty_bots(w);
  w.run_system(bot_chatter);
  w.apply_commands();
  const Chatter& c = w.resource<Chatter>();
  ASSERT_EQ(c.queue.size(), 3u);
  EXPECT_TRUE(c.farewell_done);
  for (const PendingLine& l : c.queue) EXPECT_EQ(l.category, ChatCategory::LoseGg);
  w.run_system(bot_chatter);  // once per match
  EXPECT_EQ(w.resource<Chatter>().queue.size(), 3u);

  set_time(w, 70.0f);  // every line due; three tokens earned
  w.run_system(chat_send);
  w.apply_commands();
  EXPECT_TRUE(w.resource<Chatter>().queue.empty());  // the two not sent are dropped
  EXPECT_FLOAT_EQ(w.resource<Chatter>().tokens, 2.0f);
  w.run_system(chat_log_record);
  const auto& log = w.resource<ChatLog>().entries;
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].name.starts_with("Bot"));
  EXPECT_FLOAT_EQ(log[0].time, 70.0f);
}

// The chatter switch is the app's own: an app whose chat was registered while
// TARNWICK_CHAT was "0" queues no farewell, whatever an app before it saw.
TEST(ChatMatch, EachAppFollowsTheChatSwitchItWasBuiltWith) {
  struct Case {
    const char* chat;  // TARNWICK_CHAT while the app is built; null: unset
    std::size_t queued;
  };
  const Case cases[] = {{"0", 0}, {nullptr, 3}, {"0", 0}, {"1", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chat ? c.chat : "(unset)");
    eng::App app;
    {
      ::testing::ScopedEnv chat("TARNWICK_CHAT", c.chat);
      chat_register(app);
    }
    tied_match_of_chatty_bots(app.world());
    app.world().run_system(bot_chatter);
    EXPECT_EQ(app.world().resource<Chatter>().queue.size(), c.queued);
  }
}

TEST(ChatMatch, TheLogKeepsTheLastFifty) {
  eng::World w;
  w.insert_resource(eng::Time{});
  w.add_message<ChatMessage>();
  w.init_resource<ChatLog>();
  for (int i = 0; i < 51; ++i) w.send(ChatMessage{"n", "line " + std::to_string(i), 0, false});
  w.run_system(chat_log_record);
  const auto& log = w.resource<ChatLog>().entries;
  ASSERT_EQ(log.size(), 50u);
  EXPECT_EQ(log.front().text, "line 1");
  EXPECT_EQ(log.back().text, "line 50");
}

}  // namespace
}  // namespace bots::chat
