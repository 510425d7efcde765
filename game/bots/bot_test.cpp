/*
 * Checks the rules for changing a Bot's state and the random draws that give bots their aim, skill
 * and classes. The state tests fill a Bot with values that differ from the defaults, make one call
 * and look at what was cleared and what stayed. The draw tests give BotRng a fixed seed and check
 * bounds and shapes where the result is random, and exact values where chance should play no part.
 */
#include "game/bots/bot.hpp"

#include <gtest/gtest.h>

#include "game/bots/draws.hpp"
#include "game/bots/rng.hpp"

namespace bots {
namespace {

// None is not zero for several of these enums: Engagement::None is 2 and Response::None is 255. A
// zero-filled Bot would therefore count as engaged and investigating, so the member initialisers
// must supply these values.
TEST(BotState, NewBotStartsAtItsNoneValues) {
  Bot b;
  EXPECT_EQ(b.reaction.kind, ReactionKind::None);
  EXPECT_EQ(b.retaliation.response, Response::None);
  EXPECT_EQ(b.throw_phase, ThrowPhase::Idle);
  EXPECT_EQ(b.equip_phase, EquipPhase::Idle);
  EXPECT_EQ(b.shot_memory.state, ShotMemoryState::Idle);
  EXPECT_EQ(b.engagement, Engagement::None);
  EXPECT_TRUE(b.threats.empty());
  EXPECT_TRUE(b.route.empty());
  EXPECT_FALSE(b.destination);
  EXPECT_EQ(b.next_think_at, 0.0f);
  EXPECT_EQ(b.peek_state, 2);
  EXPECT_EQ(b.hold_stance_cache, 255);
}

TEST(BotState, RespawnKeepsHeardToldAndHitPositionsOnly) {
  Bot b;
  // Any behaviour but Hunt will do: the respawn drops the hold plan only when the bot was doing
  // something else.
  b.behaviour = Behaviour::Hold;
  b.hold_plan = HoldPlan{};
  b.route = {1, 2, 3};
  b.destination = glm::vec3(1.0f);
  b.engagement = Engagement::Fired;
  b.retaliation.response = Response::Flank;
  b.aim_state.prev_target = glm::vec2(1.0f);
  b.aim_state.last_output = glm::vec2(1.0f);
  b.aim_state.kick_queue.push_back({});
  b.aim_state.submove_active = true;
  const ThreatSource sources[] = {ThreatSource::Seen, ThreatSource::Heard, ThreatSource::Told, ThreatSource::Hit};
  // The index serves as entity, source and position at once, so the loop at the end can tell from
  // the entity alone which position each survivor should still have.
  for (std::uint32_t i = 0; i < 4; ++i) {
    ThreatMemory t;
    t.source = sources[i];
    t.spotted = 1;
    t.visible = true;
    t.noticed = 1.0f;
    t.pos = glm::vec3(float(i));
    b.threats[eng::Entity{i, 0}] = t;
  }
  bot_respawn_reset(b, glm::vec3(5.0f), 12.0f);
  EXPECT_EQ(b.behaviour, Behaviour::Hunt);
  EXPECT_EQ(b.behaviour_since, 12.0f);
  EXPECT_FALSE(b.hold_plan);
  EXPECT_TRUE(b.route.empty());
  EXPECT_FALSE(b.destination);
  EXPECT_EQ(b.engagement, Engagement::None);
  EXPECT_EQ(b.retaliation.response, Response::None);
  EXPECT_FALSE(b.aim_state.prev_target);
  EXPECT_FALSE(b.aim_state.last_output);
  EXPECT_TRUE(b.aim_state.kick_queue.empty());
  EXPECT_FALSE(b.aim_state.submove_active);
  EXPECT_EQ(b.spawn_pos, glm::vec3(5.0f));
  // Stops here on a wrong count, since the loop below would pass without checking anything if the
  // map were empty.
  ASSERT_EQ(b.threats.size(), 3u);
  EXPECT_FALSE(b.threats.contains(eng::Entity{0, 0}));
  for (const auto& [e, t] : b.threats) {
    EXPECT_EQ(t.spotted, 0u);
    EXPECT_FALSE(t.visible);
    EXPECT_EQ(t.noticed, 0.0f);
    EXPECT_EQ(t.pos, glm::vec3(float(e.index)));
  }
}

TEST(BotState, SwitchKeepsHoldPlanOnlyForHoldAndPost) {
  struct Case {
    Behaviour to;
    bool keeps_plan;
  } cases[] = {{Behaviour::Hold, true}, {Behaviour::Post, true}, {Behaviour::Engage, false}, {Behaviour::Hunt, false}};
  for (const auto& c : cases) {
    Bot b;
    // Investigate is none of the target behaviours, so each case is a real switch and not the
    // early return.
    b.behaviour = Behaviour::Investigate;
    b.hold_plan = HoldPlan{};
    b.route = {4};
    b.glance = true;
    bot_switch_behaviour(b, c.to, 3.0f);
    EXPECT_EQ(b.behaviour, c.to);
    EXPECT_EQ(bool(b.hold_plan), c.keeps_plan);
    EXPECT_TRUE(b.route.empty());
    EXPECT_FALSE(b.glance);
  }
  // A new bot already hunts, so this switch must do nothing and leave the route whole.
  Bot same;
  same.route = {1};
  bot_switch_behaviour(same, Behaviour::Hunt, 1.0f);
  EXPECT_EQ(same.route.size(), 1u);
}

TEST(BotState, NewDestinationRestartsTheRouteUnlessItIsTheSameSpot) {
  // The limit is 1.2192 m and the comparison is strict: 1.19 m keeps the route, while exactly
  // 1.2192 m already counts as a new place.
  struct Case {
    const char* what;
    std::optional<glm::vec3> had;
    glm::vec3 to;
    bool new_route;
  } cases[] = {{"no destination yet", std::nullopt, {0, 0, 0}, true},
               {"47 in from the old one", glm::vec3(0), {1.19f, 0, 0}, false},
               {"48 in from the old one", glm::vec3(0), {1.2192f, 0, 0}, true},
               {"across the map", glm::vec3(0), {0, 0, 30}, true}};
  for (const auto& c : cases) {
    Bot b;
    b.destination = c.had;
    b.route = {4, 5};
    b.route_cursor = 1;
    set_destination(b, c.to);
    // When the route stands, the old destination must stay too, not move to the nearby point. The
    // first case has no old destination, but it expects a new route, so the empty optional is not
    // read.
    EXPECT_EQ(*b.destination, c.new_route ? c.to : *c.had) << c.what;
    EXPECT_EQ(b.route.empty(), c.new_route) << c.what;
    EXPECT_EQ(b.route_cursor, c.new_route ? 0u : 1u) << c.what;
  }
}

// Skill is clamped, so -1 must act like 0 and 2 like 1. Even at spread 1, gain_bias and tremor
// follow skill exactly, while fitts_a may stray 15 percent either way: 0.102 to 0.138 at skill 0.
// The lower bound leaves a little room for float rounding.
TEST(BotDraws, AimProfileEndsAndJitter) {
  BotRng rng(7);
  for (float skill : {-1.0f, 1.0f, 2.0f}) {
    AimProfile p = aim_profile_for_skill_spread(skill, 1.0f, rng);
    float s = std::clamp(skill, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(p.gain_bias, 0.90f + 0.07f * s);
    EXPECT_FLOAT_EQ(p.tremor, 0.007f + (0.0012f - 0.007f) * s);
    float fa = 0.12f + (0.045f - 0.12f) * s;
    EXPECT_GE(p.fitts_a, fa * 0.85f - 1e-6f);
    EXPECT_LT(p.fitts_a, fa * 1.15f);
  }
  AimProfile top = aim_profile_for_skill_spread(1.0f, 0.3f, rng);
  EXPECT_FLOAT_EQ(top.gain_bias, 0.97f);
  EXPECT_FLOAT_EQ(top.pursuit_gain, 0.94f);
  AimProfile low = aim_profile_for_skill_spread(0.0f, 0.0f, rng);
  EXPECT_FLOAT_EQ(low.recoil_comp, 0.35f);
  EXPECT_FLOAT_EQ(low.pursuit_gain, 0.65f);
}

// The logarithm of zero is infinite, and such a draw would pass into whatever uses it, such as the
// exponent in persona_sample_hold_secs.
TEST(BotDraws, NormalNeverTakesLogOfZero) {
  BotRng rng(1);
  for (int i = 0; i < 2000; ++i) {
    float n = bot_rng_normal(rng);
    EXPECT_TRUE(std::isfinite(n));
    EXPECT_LT(std::abs(n), 5.7f);
  }
}

TEST(BotDraws, TeamSkillDealing) {
  BotRng rng(3);
  auto low = bots_team_skill_draw(0.02f, {2, 3}, {0, 0}, rng);
  // The sizes come first because a loop over an empty side would pass without checking a single
  // skill.
  ASSERT_EQ(low[0].size(), 2u);
  ASSERT_EQ(low[1].size(), 3u);
  for (const auto& side : low)
    for (float v : side) EXPECT_FLOAT_EQ(v, 0.22f);
  // A side with no bots gets an empty list, and the other side is still dealt in full.
  auto one_sided = bots_team_skill_draw(0.5f, {0, 4}, {0, 0}, rng);
  EXPECT_TRUE(one_sided[0].empty());
  EXPECT_EQ(one_sided[1].size(), 4u);
  auto top = bots_team_skill_draw(1.0f, {3, 3}, {0, 0}, rng);
  // At full skill a bot gets either 1 or 0.8; only the 0.8 is compared with a tolerance.
  for (const auto& side : top)
    for (float v : side) EXPECT_TRUE(v == 1.0f || std::abs(v - 0.8f) < 1e-6f);
}

TEST(BotDraws, ClassRollShapes) {
  BotRng rng(11);
  Personality p;
  // The roll is random, so each pass checks whatever shape came out instead of expecting a
  // particular one.
  for (int i = 0; i < 300; ++i) {
    auto [weapon, cls] = bots_pick_primary_weapon(0.5f, 0.9f, rng);
    EXPECT_NE(cls, 3);  // the last row has no shotguns
    EXPECT_NE(cls, 4);
    ClassRecord c = bot_class_roll(weapon, cls, p, 0.5f, 0, 0, rng);
    // Must hold before guns[0] is read below.
    ASSERT_EQ(c.guns.size(), 2u);
    EXPECT_EQ(c.name, "Bot");
    const std::string& spec = c.guns[0].spec;
    // A grip or launcher uses up one of three places: such a class has two perks and no inventory,
    // while for other classes perks and inventory together make three.
    bool grip_or_gl = spec.ends_with(":grip") || spec.ends_with(":gl");
    if (grip_or_gl) {
      EXPECT_EQ(c.perks.size(), 2u);
      EXPECT_FALSE(c.inventory);
    }
    EXPECT_EQ(c.perks.size() + (c.inventory ? 1 : 0), grip_or_gl ? 2u : 3u);
    EXPECT_NE(c.guns[0].camo, 6);  // gold needs rank 50 or prestige
    // The spec is either the bare weapon name or carries an attachment after a colon; a colon must
    // appear exactly when the two differ.
    EXPECT_EQ(spec.find(':') == std::string::npos, spec == weapon);
  }
  for (int i = 0; i < 200; ++i) {
    // Class 4 is the sniper class, for which these two perks must not be rolled.
    ClassRecord c = bot_class_roll("m40a3", 4, p, 0.5f, 10, 0, rng);
    for (const auto& perk : c.perks) {
      EXPECT_NE(perk, "specialty_longersprint");
      EXPECT_NE(perk, "specialty_pistoldeath");
    }
  }
}

}  // namespace
}  // namespace bots
