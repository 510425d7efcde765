// Ground weapons from the loadout's side: the offer's score and reach, walls
// in the way, weapons already carried or claimed, the swap into the hands
// and the bots' reach.
#include "game/loadout/ground.hpp"

#include <gtest/gtest.h>

#include "game/loadout/test_zone.hpp"

namespace loadout {
namespace {

// Positions here are in metres while scores count in inches, so a weapon 3.2 away scores 3.2 /
// 0.0254, about 126.
constexpr float kInch = 0.0254f;

// The gun's identity is fixed and the record comes from the caller, so two weapons made here can
// share the spec "m16:" and differ just in the record they point to.
GroundGun lying(weapons::WeaponRef w, std::uint32_t clip = 30, std::uint32_t reserve = 60) {
  return {{"m16:", "M16", std::nullopt, 3}, std::move(w), clip, reserve};
}
eng::Transform at(glm::vec3 p) {
  eng::Transform t;
  t.translation = p;
  return t;
}
// A wall across the x axis at `wall_x`: rays crossing it are blocked.
RayBlocked wall(float wall_x) {
  // With a unit `dir`, the quotient is the distance along the ray to the wall: from x = 0 towards
  // +x, a wall at 2 blocks a ray of length 3 and lets one of length 1.5 through. Returning early
  // for `dir.x <= 0` also keeps the division away from zero.
  return [wall_x](glm::vec3 from, glm::vec3 dir, float len) {
    if (dir.x <= 0) return false;
    return (wall_x - from.x) / dir.x <= len && wall_x > from.x;
  };
}

// The order matters to the tests: the rifle is slot 0 and brings an under-barrel launcher, and the
// pistol is slot 1.
PawnClass rifle_and_pistol() {
  PawnClass c;
  c.name = "g";
  c.guns = {{"m16:gl", "M16", std::nullopt, 0}, {"beretta:", "M9", std::nullopt, 0}};
  return c;
}

// The expected score is the distance in inches plus a penalty for looking away: 0 straight ahead,
// 128 at a right angle, 256 when facing the other way. A weapon behind the player is therefore
// still offered, at about 382. The reach ends between 3.2 (126 inches) and 3.26 (128.3 inches),
// and a weapon exactly at the eye gets no offer.
TEST(GroundWeapons, ScoreByDistanceAndAngle) {
  auto w = std::make_shared<weapons::WeaponStats>();
  const glm::vec3 eye(0, 0, 0);
  struct Case {
    const char* what;
    glm::vec3 weapon;
    glm::vec3 view;
    std::optional<float> score;
  };
  const std::vector<Case> cases = {
      {"straight ahead", {3.2f, 0, 0}, {1, 0, 0}, 3.2f / kInch},
      {"at the side", {3.2f, 0, 0}, {0, 0, 1}, 3.2f / kInch + 128},
      {"behind", {3.2f, 0, 0}, {-1, 0, 0}, 3.2f / kInch + 256},
      {"out of reach", {3.26f, 0, 0}, {1, 0, 0}, std::nullopt},
      {"at the eye", {0, 0, 0}, {1, 0, 0}, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = pickup_candidate(eye, c.view, nullptr, eng::Entity{}, lying(w), at(c.weapon));
    // This has to come before the score check: once both sides agree, a `got` with a value means
    // that `c.score` can be dereferenced too.
    ASSERT_EQ(got.has_value(), c.score.has_value()) << c.what;
    if (got) {
      EXPECT_NEAR(got->score, *c.score, 0.01f) << c.what;
      EXPECT_EQ(got->gun, (ClassGun{"m16:", "M16", std::nullopt, 3}));
    }
  }
  // A wall well before the weapon hides it; one within two inches of it does not.
  EXPECT_FALSE(pickup_candidate(eye, {1, 0, 0}, wall(2.0f), {}, lying(w), at({3, 0, 0})));
  // The wall stands at 2.9746, beyond the point two inches short of the weapon (2.9492), so it
  // does not count as being in the way.
  EXPECT_TRUE(pickup_candidate(eye, {1, 0, 0}, wall(3.0f - kInch), {}, lying(w), at({3, 0, 0})));
}

// `best` is passed from call to call as in a scan over the weapons on the ground, so each step
// depends on the result of the one before.
TEST(GroundWeapons, OffersNeitherCarriedNorClaimedWeapons) {
  auto built = build_loadout(test_zones(), rifle_and_pistol(), false);
  ASSERT_TRUE(built);
  // This record belongs to no slot of the loadout. The refused pistol record and this one lie
  // under the same spec, so it is the record that decides whether a weapon counts as carried.
  const auto other = std::make_shared<weapons::WeaponStats>();
  const glm::vec3 eye(0, 0, 0), view(1, 0, 0);
  const eng::Entity a{1, 0}, b{2, 0}, c{3, 0};
  std::optional<PickupCandidate> best;
  // The stored pistol's record is carried even though it is not in the hands.
  best = pickup_consider(best, {}, built->loadout, built->live, eye, view, nullptr, a, lying(built->loadout.stats[1]),
                         at({1, 0, 0}));
  EXPECT_FALSE(best);
  // The pawn does not carry this record, so the claim on `b` is the sole reason for the refusal;
  // the same entity is considered again below without the claim.
  best = pickup_consider(best, {b}, built->loadout, built->live, eye, view, nullptr, b, lying(other), at({1, 0, 0}));
  EXPECT_FALSE(best);
  best = pickup_consider(best, {}, built->loadout, built->live, eye, view, nullptr, c, lying(other), at({2, 0, 0}));
  ASSERT_TRUE(best);
  // An equal score keeps the first; a lower one wins.
  best = pickup_consider(best, {}, built->loadout, built->live, eye, view, nullptr, b, lying(other), at({2, 0, 0}));
  EXPECT_EQ(best->entity, c);
  best = pickup_consider(best, {}, built->loadout, built->live, eye, view, nullptr, a, lying(other), at({1, 0, 0}));
  EXPECT_EQ(best->entity, a);
}

TEST(GroundWeapons, SwapIntoTheHands) {
  auto taken = std::make_shared<weapons::WeaponStats>();
  taken->name = "ak47_mp";
  taken->clip_size = 30;
  taken->max_ammo = 90;
  // The three raise times differ so that `phase_end` shows which one the swap used. The zero for
  // the empty raise makes the second block fall back to `raise_time`.
  taken->first_raise_time = 0.9f;
  taken->empty_raise_time = 0;
  taken->raise_time = 0.5f;
  {
    SCOPED_TRACE("the primary: its launcher goes with it");
    auto built = build_loadout(test_zones(), rifle_and_pistol(), false);
    ASSERT_TRUE(built);
    Loadout& l = built->loadout;
    ASSERT_EQ(l.alt_kind, kAltUnderBarrel);
    // A partly used clip shows that the dropped weapon takes its rounds from the live state: a
    // fresh one would hold 30.
    built->live.clip = 12;
    // Copied before the swap, so the later check compares against the record the slot had at
    // first, whatever the swap leaves there.
    const auto old_stats = l.stats[0];
    // The weapon lies with 45 and 500 rounds, more than its record allows, so the hands get a clip
    // of 30 and a reserve of 90. The swap happens at time 10, and the first raise of 0.9 s ends at
    // 10.9.
    const SwappedOut out = loadout_swap_in_weapon(l, built->live, {"ak47:", "AK", std::nullopt, 0}, taken, 45, 500, 10);
    EXPECT_EQ(out.gun.spec, "m16:gl");
    EXPECT_EQ(out.stats, old_stats);
    EXPECT_EQ(out.clip, 12u);
    EXPECT_EQ(built->live.stats, taken);
    EXPECT_EQ(built->live.clip, 30u);
    EXPECT_EQ(built->live.reserve, 90u);
    EXPECT_EQ(l.weapons[0].spec, "ak47:");
    EXPECT_EQ(l.stored[l.alt_slot]->clip, 0u);
    EXPECT_EQ(l.stored[l.alt_slot]->reserve, 0u);
    EXPECT_EQ(l.raise_kind, kRaiseFirst);
    EXPECT_FLOAT_EQ(l.phase_end, 10.9f);
  }
  {
    SCOPED_TRACE("the sidearm, taken empty");
    auto built = build_loadout(test_zones(), rifle_and_pistol(), false);
    ASSERT_TRUE(built);
    Loadout& l = built->loadout;
    // Puts the pistol in the hands by hand, keeping the rule that the live slot has no stored
    // state and the other slots do. The rifle must be saved before `live` is overwritten, and the
    // pistol copied out before its entry is reset.
    l.stored[0] = built->live;
    built->live = *l.stored[1];
    l.stored[1].reset();
    l.live_slot = 1;
    // The M16's launcher starts with one round loaded and none in reserve. The sum must stay the
    // same, because the primary is not the weapon being given up here.
    const std::uint32_t launcher = l.stored[l.alt_slot]->clip + l.stored[l.alt_slot]->reserve;
    loadout_swap_in_weapon(l, built->live, {"ak47:", "AK", std::nullopt, 0}, taken, 0, 20, 0);
    EXPECT_EQ(l.stored[l.alt_slot]->clip + l.stored[l.alt_slot]->reserve, launcher);
    EXPECT_EQ(l.raise_kind, kRaiseEmpty);
    EXPECT_FLOAT_EQ(l.phase_end, 0.5f) << "no empty raise time: the raise time";
    EXPECT_EQ(built->live.reserve, 20u);
  }
}

// The limit lies between 2.79 and 2.80, about 110 inches, which is shorter than the reach of a
// player's offer. A wall between bot and weapon refuses the weapon even well within that distance.
TEST(GroundWeapons, BotReach) {
  const glm::vec3 bot(0, 0, 0);
  EXPECT_TRUE(pickup_within_reach(bot, nullptr, {2.79f, 0, 0}));
  EXPECT_FALSE(pickup_within_reach(bot, nullptr, {2.80f, 0, 0}));
  EXPECT_FALSE(pickup_within_reach(bot, wall(1.0f), {2.0f, 0, 0}));
  EXPECT_TRUE(pickup_within_reach(bot, nullptr, {0, -2 * kInch, 0})) << "straight below: no direction, reachable";
}

}  // namespace
}  // namespace loadout
