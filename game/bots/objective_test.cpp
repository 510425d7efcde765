#include "game/bots/objective.hpp"

#include <gtest/gtest.h>

#include "game/bots/brain.hpp"
#include "game/killstreaks/carepackage.hpp"
#include "game/modes/objectives.hpp"

namespace bots {
namespace {

match::Flag flag_at(glm::vec3 p, std::uint8_t owner, std::uint8_t capturing = match::kNone, bool contested = false) {
  match::Flag f;
  f.position = p;
  f.owner = owner;
  f.capturing = capturing;
  f.contested = contested;
  return f;
}

TEST(Objectives, DominationFlagChoice) {
  match::Objectives o;
  TeamContext team;
  team.team = match::kAllies;
  team.objectives = &o;
  Bot bot;
  const eng::Entity pawn{4, 1};
  // Every flag held by the bot's team and quiet: nothing to do.
  o.flags = {flag_at({10, 0, 0}, match::kAllies), flag_at({-10, 0, 0}, match::kAllies)};
  EXPECT_FALSE(objective_choose_task(bot, pawn, {0, 0, 0}, team, 1.0f));
  // One of them under enemy capture: defend it.
  o.flags[1].capturing = match::kAxis;
  auto t = objective_choose_task(bot, pawn, {0, 0, 0}, team, 1.0f);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->kind, ObjectiveTask::Kind::Flag);
  EXPECT_EQ(t->index, 1u);
  EXPECT_TRUE(t->owned);
  // A blacklisted flag is skipped until its entry expires.
  bot.objective_blacklist.emplace_back(*t, 5.0f);
  EXPECT_FALSE(objective_choose_task(bot, pawn, {0, 0, 0}, team, 1.0f));
}

TEST(Objectives, SameTaskRules) {
  ObjectiveTask guard_a, guard_b, crate_a, crate_b;
  guard_a.kind = guard_b.kind = ObjectiveTask::Kind::Guard;
  guard_a.pos = {0, 0, 0};
  guard_b.pos = {10, 0, 0};
  crate_a.kind = crate_b.kind = ObjectiveTask::Kind::Crate;
  crate_b.pos = {0.9f, 0, 0};
  EXPECT_TRUE(objective_same_task(guard_a, guard_b));
  guard_b.pos.x = 10.2f;
  EXPECT_FALSE(objective_same_task(guard_a, guard_b));
  EXPECT_FALSE(objective_same_task(crate_a, crate_b));
}

TEST(Objectives, PursuitGoesIntoTheFlag) {
  match::Objectives o;
  o.flags = {flag_at({20, 0, 0}, match::kNone)};
  TeamContext team;
  team.objectives = &o;
  Bot bot;
  BotRng rng(2);
  ObjectiveTask t;
  t.kind = ObjectiveTask::Kind::Flag;
  t.index = 0;
  objective_pursue(bot, t, team, nullptr, {0, 0, 0}, 1.0f, rng);
  EXPECT_EQ(bot.behaviour, Behaviour::Objective);
  ASSERT_TRUE(bot.destination);
  EXPECT_LE(std::hypot(bot.destination->x - 20.0f, bot.destination->z), 0.55f * o.flags[0].radius + 1e-4f);
}

// The kill streaks' crate table steers a bot: its crate comes before any
// mode objective, the bot walks to it and stands at it, and gives it up
// after 20 s (skipped for 60 s). A crate needs no mode objectives.
TEST(Objectives, ACrateOfTheBotComesFirstAndIsGivenUpAfterTwentySeconds) {
  const eng::Entity pawn{4, 1}, other{5, 1};
  killstreaks::carepackage::CrateGoals crates;
  crates.set({{pawn, {10, 0, 0}, 10}});
  match::Objectives o;
  o.flags = {flag_at({-10, 0, 0}, match::kNone)};
  struct Case {
    const char* name;
    const match::Objectives* objectives;
    eng::Entity pawn;
    std::optional<ObjectiveTask::Kind> want;
  };
  const Case cases[] = {
      {"crate before a flag", &o, pawn, ObjectiveTask::Kind::Crate},
      {"crate without objectives", nullptr, pawn, ObjectiveTask::Kind::Crate},
      {"another bot's crate", &o, other, ObjectiveTask::Kind::Flag},
      {"no crate, no objectives", nullptr, other, std::nullopt},
  };
  for (const Case& c : cases) {
    TeamContext team;
    team.team = match::kAllies;
    team.objectives = c.objectives;
    team.crates = &crates;
    Bot bot;
    const auto t = objective_choose_task(bot, c.pawn, {0, 0, 0}, team, 1.0f);
    EXPECT_EQ(t ? std::optional(t->kind) : std::nullopt, c.want) << c.name;
  }

  TeamContext team;  // the deathmatch: no objectives
  team.crates = &crates;
  Bot bot;
  BotRng rng(3);
  const auto task = objective_choose_task(bot, pawn, {0, 0, 0}, team, 1.0f);
  ASSERT_TRUE(task);
  EXPECT_EQ(crate_claim_for(&crates, pawn), std::optional(glm::vec3(10, 0, 0)));
  EXPECT_FALSE(crate_claim_for(nullptr, pawn));
  // Far: walk there.
  objective_pursue(bot, *task, team, nullptr, {0, 0, 0}, 1.0f, rng);
  EXPECT_EQ(bot.behaviour, Behaviour::Objective);
  EXPECT_EQ(bot.destination, std::optional(glm::vec3(10, 0, 0)));
  // Near (within 1.524 m across the ground, whatever the height): stand there.
  objective_pursue(bot, *task, team, nullptr, {9, 3, 0.5f}, 5.0f, rng);
  EXPECT_FALSE(bot.destination);
  EXPECT_EQ(bot.behaviour, Behaviour::Objective);
  // Still there 20 s after the first pursuit: given up, hunting, and skipped.
  objective_pursue(bot, *task, team, nullptr, {9, 0, 0}, 21.0f, rng);
  EXPECT_EQ(bot.behaviour, Behaviour::Objective);
  objective_pursue(bot, *task, team, nullptr, {9, 0, 0}, 21.5f, rng);
  EXPECT_EQ(bot.behaviour, Behaviour::Hunt);
  EXPECT_FALSE(bot.objective_task);
  EXPECT_FALSE(objective_choose_task(bot, pawn, {0, 0, 0}, team, 30.0f));
  EXPECT_TRUE(objective_choose_task(bot, pawn, {0, 0, 0}, team, 81.6f));
  crates.clear();
  EXPECT_FALSE(objective_choose_task(Bot{}, pawn, {0, 0, 0}, team, 1.0f));
}

}  // namespace
}  // namespace bots
