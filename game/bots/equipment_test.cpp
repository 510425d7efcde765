// The bots' inventory item: when a claymore, C4 or a rocket is ordered, how
// the order runs through switching, use and the way back, and the aim and
// buttons the output stage gets from it.
#include "game/bots/equipment.hpp"

#include <cmath>

#include <gtest/gtest.h>

namespace bots {
namespace {

const eng::Entity kEnemy{5, 0};

// Marks the threat as spotted in every case, so visible alone decides whether the bot counts as
// busy.
ThreatMemory threat(glm::vec3 pos, bool visible, float known_at) {
  ThreatMemory t;
  t.pos = pos;
  t.visible = visible;
  t.spotted = 1;
  t.known_at = known_at;
  return t;
}

// Slot 2 can't be confused with the 0 that puts the item away. The item starts out not current
// with no switch running, so equipment_step goes on to decide.
InventoryItem item(std::string_view name, std::uint32_t ammo = 1) {
  InventoryItem i;
  i.name = name;
  i.slot = 2;
  i.ammo = ammo;
  return i;
}

// The feet stay at the origin, from which the item's ranges are measured. The stub always finds an
// arc, so a refused C4 is down to range or sight and not to the throw.
EquipmentContext at_time(float now) {
  EquipmentContext c;
  c.now = now;
  c.eye = {0, 1.5f, 0};
  c.route_point = glm::vec3(0, 0, -5);  // straight ahead
  c.arc = [](glm::vec3, glm::vec3, float, float) { return std::optional<ThrowArc>(ThrowArc{0.25f, 0.5f, 1.0f}); };
  return c;
}

// The distances sit on both sides of each limit: 10 and 13 around the claymore spacing of 12.7,
// and 5 and 23 outside the C4 band of 7.62 to 22.86, with 10 inside it.
TEST(BotEquipment, WhenAnOrderIsGiven) {
  struct Case {
    const char* what;
    const char* item;
    Behaviour behaviour;
    bool enemy_in_sight;
    std::optional<glm::vec3> last_claymore;
    std::optional<glm::vec3> hidden_enemy;  // known a second ago, out of sight
    bool heli;
    std::optional<EquipmentOrder::Kind> want;
  };
  const std::vector<Case> cases = {
      {"a claymore on a hold", "claymore_mp", Behaviour::Hold, false, {}, {}, false, EquipmentOrder::Kind::Claymore},
      {"a claymore at a post", "claymore_mp", Behaviour::Post, false, {}, {}, false, EquipmentOrder::Kind::Claymore},
      {"no claymore while hunting", "claymore_mp", Behaviour::Hunt, false, {}, {}, false, std::nullopt},
      {"no claymore with an enemy in sight", "claymore_mp", Behaviour::Hold, true, {}, {}, false, std::nullopt},
      {"no second claymore near the first", "claymore_mp", Behaviour::Hold, false, glm::vec3(10, 0, 0), {}, false,
       std::nullopt},
      {"a claymore far from the first", "claymore_mp", Behaviour::Hold, false, glm::vec3(13, 0, 0), {}, false,
       EquipmentOrder::Kind::Claymore},
      {"C4 at a hidden enemy", "c4_mp", Behaviour::Hunt, false, {}, glm::vec3(0, 0, -10), false,
       EquipmentOrder::Kind::C4},
      {"no C4 at a hidden enemy too near", "c4_mp", Behaviour::Hunt, false, {}, glm::vec3(0, 0, -5), false,
       std::nullopt},
      {"no C4 at a hidden enemy too far", "c4_mp", Behaviour::Hunt, false, {}, glm::vec3(0, 0, -23), false,
       std::nullopt},
      {"no C4 with an enemy in sight", "c4_mp", Behaviour::Hunt, true, {}, glm::vec3(0, 0, -10), false, std::nullopt},
      {"a rocket at a helicopter, even in a fight", "rpg_mp", Behaviour::Engage, true, {}, {}, true,
       EquipmentOrder::Kind::RocketHeli},
      {"another item does nothing", "frag_grenade_mp", Behaviour::Hold, false, {}, {}, false, std::nullopt},
  };
  for (const Case& c : cases) {
    // Each row needs a new bot, because a decision moves next_equip_check half a second on and
    // would refuse the next row at the same time.
    Bot bot;
    bot.behaviour = c.behaviour;
    // 10 * 0.1 + 0.08 gives a threshold of 1.08.
    bot.personality.aggression = 10.0f;  // the C4 chance always passes
    bot.last_claymore_at = c.last_claymore;
    // A different entity from the hidden enemy, so that a row can have both at once.
    if (c.enemy_in_sight) bot.threats[eng::Entity{9, 0}] = threat({0, 0, -30}, true, 10.0f);
    if (c.hidden_enemy) bot.threats[kEnemy] = threat(*c.hidden_enemy, false, 9.0f);
    if (c.heli) bot.heli_target = glm::vec3(0, 30, -30);
    BotRng rng(1);
    bool given = false;
    const auto slot = equipment_step(bot, item(c.item), at_time(10.0f), rng, &given);
    // Fatal, since the checks below depend on whether an order was given.
    ASSERT_EQ(given, c.want.has_value()) << c.what;
    if (!c.want) {
      EXPECT_FALSE(slot) << c.what;
      EXPECT_EQ(bot.equip_phase, EquipPhase::Idle) << c.what;
      continue;
    }
    EXPECT_EQ(slot, std::size_t{2}) << c.what;
    EXPECT_EQ(bot.equip_phase, EquipPhase::Using) << c.what;
    EXPECT_EQ(bot.equip_order.kind, *c.want) << c.what;
    // The item's single round, against which later frames recognise its use.
    EXPECT_EQ(bot.equip_ammo_before, 1u) << c.what;
  }
}

TEST(BotEquipment, AClaymoreFacesTheRouteLookingDownAndMarksThePlace) {
  Bot bot;
  bot.behaviour = Behaviour::Hold;
  BotRng rng(1);
  EquipmentContext ctx = at_time(3.0f);
  // Feet and eye differ in x, which shows that the place is taken from the feet and the yaw from
  // the eye.
  ctx.feet = {1, 0, 0};
  ctx.route_point = glm::vec3(-4, 0, 1.5f);  // west and a little south of the eye
  ASSERT_TRUE(equipment_step(bot, item("claymore_mp"), ctx, rng));
  // From the eye the route point lies at x -4 and z 1.5. Negating both gives atan2(4, -1.5), about
  // 1.93 rad, past a quarter turn.
  EXPECT_NEAR(bot.equip_order.yaw, std::atan2(4.0f, -1.5f), 1e-6f);
  EXPECT_NEAR(bot.equip_order.pitch, -0.4363f, 1e-6f);
  EXPECT_EQ(bot.last_claymore_at, glm::vec3(1, 0, 0));
  // Decisions wait half a second after the last one.
  Bot again;
  again.behaviour = Behaviour::Hunt;
  // The refusal while hunting still starts the wait: the next look is due at 3.5, so 3.2 is too
  // early and 3.5 is just in time.
  EXPECT_FALSE(equipment_step(again, item("claymore_mp"), at_time(3.0f), rng));
  again.behaviour = Behaviour::Hold;
  EXPECT_FALSE(equipment_step(again, item("claymore_mp"), at_time(3.2f), rng));
  EXPECT_TRUE(equipment_step(again, item("claymore_mp"), at_time(3.5f), rng));
}

// One bot goes through all the frames of a row, so each frame starts from the phase and times the
// one before it left behind.
TEST(BotEquipment, TheOrderRunsToItsEnd) {
  // Each row: time, ammunition, in hand, current slot; the switch asked and
  // the phase and detonator after that frame.
  struct Frame {
    float now;
    std::uint32_t ammo;
    bool in_hand, current;
    std::optional<std::size_t> slot;
    EquipPhase phase;
    bool detonate;
  };
  struct Case {
    const char* what;
    EquipmentOrder::Kind kind;
    std::vector<Frame> frames;
  };
  const std::vector<Case> cases = {
      {"C4 thrown, then detonated, then put away",
       EquipmentOrder::Kind::C4,
       {{10.1f, 1, false, false, 2, EquipPhase::Using, false},   // the switch is asked again
        {10.5f, 1, true, true, {}, EquipPhase::Using, false},
        {11.0f, 0, true, true, {}, EquipPhase::Used, false},
        {12.3f, 0, true, true, {}, EquipPhase::Used, false},
        {12.5f, 0, true, true, {}, EquipPhase::Used, true},      // 1.5 s after the throw
        {12.7f, 0, true, true, 0, EquipPhase::Idle, true}}},
      {"a claymore placed and put away",
       EquipmentOrder::Kind::Claymore,
       {{10.5f, 1, true, true, {}, EquipPhase::Using, false},
        {11.0f, 0, true, true, {}, EquipPhase::Used, false},
        {11.3f, 0, true, true, {}, EquipPhase::Used, false},
        {11.5f, 0, true, true, 0, EquipPhase::Idle, false}}},
      {"an item never used is given up after 6 s",
       EquipmentOrder::Kind::Claymore,
       {{12.0f, 1, true, true, {}, EquipPhase::Using, false}, {16.1f, 1, true, true, 0, EquipPhase::Idle, false}}},
      {"back in hand when idle",
       EquipmentOrder::Kind::Claymore,
       {{16.1f, 1, true, true, 0, EquipPhase::Idle, false}}},
  };
  for (const Case& c : cases) {
    Bot bot;
    bot.behaviour = Behaviour::Hunt;  // no new orders
    // Keeps equipment_step from deciding anything new in the frames after an order has ended.
    bot.next_equip_check = 100.0f;
    // That row begins in Idle with the item still out, and so tests only the request for slot 0.
    if (std::string_view(c.what) != "back in hand when idle") {
      bot.equip_phase = EquipPhase::Using;
      bot.equip_order.kind = c.kind;
      // The rows' times count from here: 12.0 is 2 s into the order and 16.1 just past the 6 s
      // limit.
      bot.equip_since = 10.0f;
      bot.equip_ammo_before = 1;
    }
    BotRng rng(1);
    for (const Frame& f : c.frames) {
      InventoryItem i = item(c.kind == EquipmentOrder::Kind::C4 ? "c4_mp" : "claymore_mp", f.ammo);
      i.in_hand = f.in_hand;
      i.current = f.current;
      EXPECT_EQ(equipment_step(bot, i, at_time(f.now), rng), f.slot) << c.what << " at " << f.now;
      EXPECT_EQ(bot.equip_phase, f.phase) << c.what << " at " << f.now;
      // In the last C4 frame the flag is still true although the phase is Idle, because it is set
      // before the order ends.
      EXPECT_EQ(bot.equip_detonate, f.detonate) << c.what << " at " << f.now;
    }
  }
}

TEST(BotEquipment, RocketsOnlyAtEngagedTargetsInTheirBand) {
  // Below the band, inside it, and exactly on its far end, which is excluded.
  for (float d : {10.0f, 20.0f, 63.5f}) {
    bool fired = false;
    BotRng rng(3);
    // At 15 % a draw, 60 misses in a row have a chance of about 0.00006, and the fixed seed makes
    // the outcome repeatable.
    for (int i = 0; i < 60; ++i) {
      Bot bot;
      bot.engagement = Engagement::Engaged;
      bot.target = kEnemy;
      bot.threats[kEnemy] = threat({0, 0, -d}, true, 0.0f);
      fired |= rocket_at_target_roll(bot, glm::vec3(0.0f), rng);
      // The same bot with only the engagement changed, so the refusal can have no other cause. It
      // returns before the draw and leaves the sequence alone.
      bot.engagement = Engagement::Fired;
      EXPECT_FALSE(rocket_at_target_roll(bot, glm::vec3(0.0f), rng));
    }
    EXPECT_EQ(fired, d == 20.0f) << d;
  }
}

TEST(BotEquipment, TheOutputStageAimsFiresAndDetonates) {
  Bot bot;
  bot.equip_phase = EquipPhase::Using;
  bot.equip_order.kind = EquipmentOrder::Kind::Claymore;
  bot.equip_order.yaw = 0.5f;
  bot.equip_order.pitch = -0.4363f;
  bot.equip_in_hand = true;
  // The yaw is exact and the pitch 0.0363 rad off, inside the 0.05 that still fires.
  auto aim = equipment_aim(bot, glm::vec3(0.0f), {0.5f, -0.4f}, 1.0f);
  ASSERT_TRUE(aim);
  EXPECT_EQ(aim->yaw, 0.5f);
  EXPECT_TRUE(aim->fire);
  aim = equipment_aim(bot, glm::vec3(0.0f), {0.6f, -0.4363f}, 1.0f);  // 0.1 rad off
  EXPECT_FALSE(aim->fire);
  bot.equip_in_hand = false;
  // The view is exactly on the aim here, so only the item missing from the hand holds the shot
  // back.
  EXPECT_FALSE(equipment_aim(bot, glm::vec3(0.0f), {0.5f, -0.4363f}, 1.0f)->fire);

  // A rocket leads a remembered target and aims 1.016 m above its feet.
  bot.equip_order.kind = EquipmentOrder::Kind::Rocket;
  bot.equip_order.target = kEnemy;
  ThreatMemory t = threat({0, 0, -20}, true, 1.0f);
  t.vel = {4, 0, 0};
  bot.threats[kEnemy] = t;
  // One second has passed since the sighting, but the lead stops at 0.75 s: 4 m/s makes 3 m along
  // x. The eye is at the height aimed at, so the pitch comes out as 0.
  aim = equipment_aim(bot, glm::vec3(0, 1.016f, 0), {0, 0}, 2.0f);  // 0.75 s of lead at most
  EXPECT_NEAR(*aim->yaw, std::atan2(-3.0f, 20.0f), 1e-5f);
  EXPECT_NEAR(*aim->pitch, 0.0f, 1e-6f);
  bot.threats.clear();
  aim = equipment_aim(bot, glm::vec3(0.0f), {0, 0}, 2.0f);
  // A forgotten target leaves the look empty instead of falling back on the order's stored yaw.
  EXPECT_FALSE(aim->yaw);
  EXPECT_FALSE(aim->fire);

  // After the throw the C4 detonator is pressed with the aim button; the view is left alone.
  bot.equip_order.kind = EquipmentOrder::Kind::C4;
  bot.equip_phase = EquipPhase::Used;
  bot.equip_detonate = true;
  aim = equipment_aim(bot, glm::vec3(0.0f), {0, 0}, 2.0f);
  EXPECT_FALSE(aim->yaw);
  EXPECT_TRUE(aim->fire && aim->ads);
  bot.equip_phase = EquipPhase::Idle;
  // equip_detonate is still set here, yet an idle phase gives no override at all.
  EXPECT_FALSE(equipment_aim(bot, glm::vec3(0.0f), {0, 0}, 2.0f));
}

TEST(BotEquipment, HelicoptersSpottedFromTheEye) {
  const eng::Entity me{1, 0}, mate{2, 0}, foe{3, 0};
  const glm::vec3 eye(0, 1.5f, 0);
  const auto open = [](glm::vec3, glm::vec3, float) { return true; };
  // A hill hides everything more than 40 m away along -z.
  const auto hill = [](glm::vec3, glm::vec3 dir, float len) { return !(dir.z < -0.5f && len > 40.0f); };
  // Aim point = origin - 2.794 m; place helicopters so that it is d metres out along -z.
  const auto at = [&](float d) { return eye + glm::vec3(0, 2.794f, -d); };
  struct Case {
    const char* what;
    std::vector<HeliSighting> helis;
    bool ffa;
    std::function<bool(glm::vec3, glm::vec3, float)> clear;
    // Measured from the eye to the returned aim point, not to the helicopter's origin.
    std::optional<float> distance;  // of the aim point found
  };
  const Case cases[] = {
      {"an enemy 100 m away counts", {{foe, 1, at(100)}}, false, open, 100.0f},
      {"one 102 m away does not", {{foe, 1, at(102)}}, false, open, std::nullopt},
      {"the bot's own never counts", {{me, 1, at(20)}}, false, open, std::nullopt},
      {"a team mate's does not count", {{mate, 0, at(20)}}, false, open, std::nullopt},
      {"in free-for-all every other player's counts", {{mate, 0, at(20)}}, true, open, 20.0f},
      {"the nearest of two", {{foe, 1, at(50)}, {foe, 1, at(30)}}, false, open, 30.0f},
      {"the nearest behind a hill is no target", {{foe, 1, at(60)}, {foe, 1, at(80)}}, false, hill, std::nullopt},
      {"a nearer one in sight wins over one behind the hill", {{foe, 1, at(60)}, {foe, 1, at(30)}}, false, hill,
       30.0f},
      {"within 3.048 m no ray is needed", {{foe, 1, eye + glm::vec3(0, 2.794f + 2.0f, 0)}}, false,
       [](glm::vec3, glm::vec3, float) { return false; }, 2.0f},
  };
  // The bot is on team 0. The ray stops 3.048 m short, so a helicopter 60 m out is tested with
  // about 57 m and blocked by the hill, and one at 30 m with about 27 m and seen.
  for (const Case& c : cases) {
    const auto got = nearest_visible_enemy_heli(c.helis, me, 0, c.ffa, eye, c.clear);
    // Fatal, so that a missing or unexpected result ends the test before the distance is compared.
    ASSERT_EQ(got.has_value(), c.distance.has_value()) << c.what;
    if (got) {
      EXPECT_NEAR(glm::distance(*got, eye), *c.distance, 1e-3f) << c.what;
    }
  }
}

TEST(BotEquipment, HelicopterAimYieldsToNearEnemiesAndFiresInBursts) {
  BotRng rng(7);
  Bot bot;
  const glm::vec3 eye(0, 1.5f, 0);
  EXPECT_FALSE(heli_aim(bot, eye, {0, 0}, 0, rng));  // no helicopter target
  bot.heli_target = glm::vec3(0, 41.5f, -40);          // 45 degrees up, 56.6 m away
  // An enemy in sight 30 m away comes first; one 40 m away does not.
  bot.threats[kEnemy] = threat({0, 0, -30}, true, 0);
  // Refused before any burst is timed, so the first burst starts with the call at time 10.
  EXPECT_FALSE(heli_aim(bot, eye, {0, 0}, 0, rng));
  bot.threats[kEnemy] = threat({0, 0, -40}, true, 0);
  // The view is already on the target, 45 degrees up, so whether it fires depends on the burst
  // alone.
  auto on = heli_aim(bot, eye, {0, 0.785398f}, 10, rng);
  ASSERT_TRUE(on);
  EXPECT_NEAR(on->yaw, 0.0f, 1e-5f);
  EXPECT_NEAR(on->pitch, 0.785398f, 1e-5f);
  EXPECT_NEAR(on->tolerance, 2 * std::atan(3.81f / glm::length(glm::vec3(0, 40, -40))), 1e-5f);
  // 56.6 m is beyond the 30.48 m from which the bot aims down its sights.
  EXPECT_TRUE(on->ads);
  EXPECT_TRUE(on->fire);  // a burst began and the view is on it
  // The burst starts at 10 and lasts 0.3 s plus up to half a second.
  EXPECT_GE(bot.burst_until, 10.3f);
  EXPECT_LT(bot.burst_until, 10.8f);
  // The shortest pause there can be, since the random part only adds to it.
  EXPECT_GE(bot.next_burst_at - bot.burst_until, 0.2f);
  // Off target in the burst: no fire; between bursts: no fire.
  EXPECT_FALSE(heli_aim(bot, eye, {0.5f, 0.785398f}, 10.1f, rng)->fire);
  // 0.01 s after the burst is well within the pause, so no new burst can begin and the aim is
  // returned without fire.
  EXPECT_FALSE(heli_aim(bot, eye, {0, 0.785398f}, bot.burst_until + 0.01f, rng)->fire);
  // An item or a grenade under way takes over.
  bot.equip_phase = EquipPhase::Using;
  // The helicopter is still targeted and the enemy still 40 m away, so the item's phase alone
  // causes the refusal.
  EXPECT_FALSE(heli_aim(bot, eye, {0, 0}, 20, rng));
}

}  // namespace
}  // namespace bots
