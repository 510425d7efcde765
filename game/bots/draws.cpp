/*
 * Rolls the random parts of a bot: its aim, the skills of both teams, its primary weapon and the
 * rest of its class. Randomness comes only from the BotRng passed in, so adding, dropping or
 * reordering a draw changes the results that follow from the same state. The class index returned
 * with a primary weapon follows the same order as the attachment rows used to roll the class.
 */
#include "game/bots/draws.hpp"

#include <algorithm>
#include <cctype>

#include "game/bots/tunables.hpp"
#include "game/tune/store.hpp"

namespace bots {
namespace {

// x is not clamped, so a value outside 0 to 1 extrapolates past a or b.
float lerp(float a, float b, float x) { return a + (b - a) * x; }

// Scales a 32-bit draw to 0..n-1 by keeping the high half of the product: a draw of 2^31 with n =
// 15 gives 7. For n = 0 the result is 0.
std::uint32_t uniform_below(BotRng& rng, std::uint32_t n) {
  return std::uint32_t((std::uint64_t(rng.next_u32()) * n) >> 32);
}

template <std::size_t N>
std::size_t pick(const std::array<float, N>& w, BotRng& rng) {
  return bot_weighted_pick(std::span<const float>(w.data(), N), rng);
}

}  // namespace

AimProfile aim_profile_for_skill_spread(float skill, float t, BotRng& rng) {
  float s = std::clamp(skill, 0.0f, 1.0f);
  std::array<float, 7> j{};
  // All seven factors are drawn before any is used, so the number of draws never depends on skill
  // or t.
  for (float& f : j) f = rng.jitter();
  AimProfile p;
  // The inner lerp sets the unskilled end from t and the outer one moves it towards the skilled
  // end. With t = 0.5, skill 0 gives 0.105 before jitter, while skill 1 gives 0.045 whatever t is.
  p.fitts_a = lerp(lerp(0.09f, 0.12f, t), 0.045f, s) * j[0];
  p.fitts_b = lerp(lerp(0.11f, 0.15f, t), 0.055f, s) * j[1];
  p.gain_bias = lerp(0.90f, 0.97f, s);
  p.gain_sd = lerp(lerp(0.14f, 0.24f, t), 0.04f, s) * j[2];
  p.dir_sd = lerp(lerp(0.09f, 0.16f, t), 0.025f, s) * j[3];
  p.correction_delay = lerp(lerp(0.16f, 0.22f, t), 0.07f, s) * j[4];
  p.pursuit_gain = lerp(lerp(0.65f, 0.50f, t), 0.94f, s);
  p.motion_lag = lerp(lerp(0.25f, 0.35f, t), 0.08f, s) * j[5];
  p.tremor = lerp(lerp(0.004f, 0.007f, t), 0.0012f, s);
  p.recoil_comp = lerp(lerp(0.35f, 0.20f, t), 0.90f, s);
  p.recoil_delay = lerp(lerp(0.20f, 0.28f, t), 0.09f, s) * j[6];
  return p;
}

AimProfile aim_profile_for_skill(float skill, BotRng& rng) {
  return aim_profile_for_skill_spread(skill, tune::get(tunable::kBotsAimSpread), rng);
}

// Weights need not add up to 1, and negative ones count as zero. With {0.2, 0.6, 0.2} and u = 0.5,
// r goes 0.5, 0.3, -0.3, so index 1 is picked.
std::size_t bot_weighted_pick(std::span<const float> weights, BotRng& rng) {
  float u = rng.unit();
  float total = 0.0f;
  for (float w : weights) total += std::max(w, 0.0f);
  float r = u * total;
  for (std::size_t i = 0; i < weights.size(); ++i) {
    r -= std::max(weights[i], 0.0f);
    if (r <= 0.0f) return i;
  }
  // Rounding can leave r just above zero after the last weight, so the last index is returned. An
  // empty span also gives 0, which the caller must not use as an index.
  return weights.empty() ? 0 : weights.size() - 1;
}

std::array<std::vector<float>, 2> bots_team_skill_draw(float base, std::array<std::size_t, 2> counts,
                                                       std::array<float, 2> sums, BotRng& rng) {
  std::vector<float> values;
  std::vector<float> cand, w;
  // Candidates outside 0.04 to 1 are dropped and the others share the chance: base 0.9 loses 1.1,
  // leaving 0.7 at 25% and 0.9 at 75%. If none remains, every bot gets base itself and no draw is
  // spent.
  const float raw[3] = {base - 0.2f, base, base + 0.2f};
  const float weight[3] = {0.2f, 0.6f, 0.2f};
  for (int i = 0; i < 3; ++i)
    if (raw[i] >= 0.04f && raw[i] <= 1.0f) {
      cand.push_back(raw[i]);
      w.push_back(weight[i]);
    }
  for (std::size_t i = 0; i < counts[0] + counts[1]; ++i) {
    if (cand.empty()) {
      values.push_back(base);
      continue;
    }
    float u = rng.unit();
    float total = 0.0f;
    for (float x : w) total += x;
    float r = u * total;
    float v = base;
    for (std::size_t k = 0; k < cand.size(); ++k) {
      r -= w[k];
      if (r <= 0.0f) {
        v = cand[k];
        break;
      }
    }
    values.push_back(v);
  }
  // Strongest first, so the weaker values can even out the sums below. strong_order ranks even
  // NaN, which keeps the ordering valid for std::sort.
  std::sort(values.begin(), values.end(), [](float a, float b) {
    return std::strong_order(a, b) == std::strong_ordering::greater;
  });
  std::array<std::vector<float>, 2> out;
  // Each value goes to the side with the lower sum, ties to side 0, until a side is full. From
  // zero sums and two places each, 0.7, 0.5, 0.5, 0.3 split into 0.7 + 0.3 and 0.5 + 0.5.
  for (float v : values) {
    int side;
    if (out[0].size() >= counts[0]) side = 1;
    else if (out[1].size() >= counts[1]) side = 0;
    else side = sums[0] > sums[1] ? 1 : 0;
    out[side].push_back(v);
    sums[side] += v;
  }
  // Shuffles each side so that list position no longer follows skill. The size check also keeps
  // size() - 1 from wrapping on an empty list.
  for (auto& list : out)
    if (list.size() >= 2)
      for (std::size_t i = list.size() - 1; i > 0; --i) std::swap(list[i], list[uniform_below(rng, std::uint32_t(i + 1))]);
  return out;
}

std::pair<std::string, std::uint8_t> bots_pick_primary_weapon(float aggression, float patience, BotRng& rng) {
  std::array<float, 5> w;
  if (aggression > 0.65f) w = {0.55f, 0.30f, 0.0f, 0.15f, 0.0f};
  else if (aggression < 0.5f && patience > 0.6f) w = {0.20f, 0.45f, 0.20f, 0.0f, 0.15f};
  else w = {0.30f, 0.55f, 0.15f, 0.0f, 0.0f};
  float total = 0.0f;
  for (float x : w) total += x;
  float r = rng.unit() * total;
  std::uint8_t cls = 255;
  for (std::uint8_t i = 0; i < 4; ++i) {
    r -= w[i];
    if (r <= 0.0f) {
      cls = i;
      break;
    }
  }
  // The loop covers only the first four classes, so what is left of r decides here: within w[4] it
  // means class 4, while a rounding remainder falls to class 1, which has weight in every row.
  if (cls == 255) cls = w[4] >= r ? 4 : 1;
  static const std::vector<std::vector<std::string>> lists = {
      {"mp5", "p90", "uzi", "ak74u", "skorpion"},
      {"m16", "ak47", "m4", "g36c", "g3", "m14", "mp44"},
      {"rpd", "saw", "m60e4"},
      {"winchester1200", "m1014"},
      {"m40a3", "remington700", "dragunov", "m21"}};
  const auto& list = lists[cls];
  auto n = std::uint32_t(list.size());
  // Earlier weapons are likelier: entry i holds n - i tickets. Five weapons make 15 tickets, 5 for
  // the first and 1 for the last, and ticket 7 falls to the second.
  std::uint32_t t = uniform_below(rng, n * (n + 1) / 2);
  std::uint32_t acc = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    acc += n - i;
    if (t < acc) return {list[i], cls};
  }
  return {list.back(), cls};
}

ClassRecord bot_class_roll(const std::string& weapon, std::uint8_t weapon_class, const Personality& personality,
                           float skill, std::int32_t rank, std::int32_t prestige, BotRng& rng) {
  static const std::vector<std::vector<std::pair<const char*, float>>> attachments = {
      {{"reflex", 0.35f}, {"silencer", 0.35f}, {"", 0.20f}, {"acog", 0.10f}},
      {{"reflex", 0.40f}, {"", 0.20f}, {"silencer", 0.15f}, {"acog", 0.15f}, {"gl", 0.10f}},
      {{"grip", 0.45f}, {"reflex", 0.30f}, {"", 0.15f}, {"acog", 0.10f}},
      {{"", 0.5f}, {"grip", 0.3f}, {"reflex", 0.2f}},
      {{"", 0.7f}, {"acog", 0.3f}}};
  const auto& att_list = attachments[std::min<std::size_t>(weapon_class, 4)];
  std::vector<float> aw;
  for (const auto& [n, x] : att_list) aw.push_back(x);
  std::string attachment = att_list[bot_weighted_pick(aw, rng)].first;

  std::optional<std::string> first;
  // A grip or gl takes the place of the first perk, so nothing is drawn for it.
  if (attachment != "grip" && attachment != "gl") {
    static const char* names[] = {"specialty_weapon_claymore", "specialty_weapon_c4",      "specialty_weapon_rpg",
                                  "specialty_fraggrenade",     "specialty_extraammo",      "specialty_specialgrenade",
                                  "specialty_detectexplosive"};
    std::array<float, 7> w = {0.08f + 0.2f * personality.patience, 0.06f + 0.12f * personality.aggression, 0.12f,
                              0.2f, 0.18f, 0.08f, 0.04f};
    first = names[pick(w, rng)];
  }
  static const char* second_names[] = {"specialty_bulletdamage", "specialty_armorvest", "specialty_gpsjammer",
                                       "specialty_rof", "specialty_fastreload"};
  std::string second = second_names[pick(std::array<float, 5>{0.6f, 0.14f, 0.12f, 0.07f, 0.07f}, rng)];
  std::string third;
  if (weapon_class == 4) {
    static const char* n[] = {"specialty_holdbreath", "specialty_bulletpenetration", "specialty_quieter"};
    third = n[pick(std::array<float, 3>{0.6f, 0.3f, 0.1f}, rng)];
  } else {
    static const char* n[] = {"specialty_bulletpenetration", "specialty_longersprint", "specialty_bulletaccuracy",
                              "specialty_quieter", "specialty_grenadepulldeath", "specialty_pistoldeath"};
    // The last two weights shrink with skill: the first of them falls from 0.168 at skill 0 to
    // 0.028 at skill 1.
    third = n[pick(std::array<float, 6>{0.25f, 0.12f + 0.2f * personality.aggression, 0.12f, 0.1f,
                                        0.14f * (1.2f - skill), 0.12f * (1.2f - skill)},
                   rng)];
  }
  ClassRecord c;
  c.name = "Bot";
  if (first == "specialty_weapon_c4") c.inventory = "c4_mp";
  else if (first == "specialty_weapon_rpg") c.inventory = "rpg_mp";
  else if (first == "specialty_weapon_claymore") c.inventory = "claymore_mp";
  // A first perk that stands for a carried weapon was turned into the inventory item above, so the
  // class then lists two perks instead of three.
  if (first && !c.inventory) c.perks.push_back(*first);
  c.perks.push_back(second);
  c.perks.push_back(third);

  static const char* pistols[] = {"beretta", "usp", "colt45", "deserteagle"};
  std::string pistol = pistols[pick(std::array<float, 4>{0.35f, 0.25f, 0.2f, 0.2f}, rng)];
  static const char* specials[] = {"flash_grenade", "concussion_grenade", "smoke_grenade"};
  c.special = specials[pick(std::array<float, 3>{0.5f, 0.35f, 0.15f}, rng)];

  std::uint8_t camo = 0;
  bool decided = false;
  float m = 0.0f, n = 0.0f;
  if (prestige <= 0 && rank < 50) {
    m = rng.unit();
  } else {
    static const char* gold[] = {"uzi", "ak47", "m60e4", "m1014", "dragunov"};
    // The 15% draw is spent only on a listed weapon, and winning it skips the ordinary camo draws.
    if (std::find(std::begin(gold), std::end(gold), weapon) != std::end(gold) && rng.unit() < 0.15f) {
      camo = 6;
      decided = true;
    }
    if (!decided) {
      m = rng.unit();
      n = prestige > 0 ? 1.0f : 0.0f;
    }
  }
  // The chance of a camo from 1 to 5 grows with rank: 0.45 at rank 27 and 0.75 at rank 54 or with
  // any prestige.
  if (!decided && std::max(float(rank) / 54.0f, n) * 0.6f + 0.15f > m) camo = std::uint8_t(1 + uniform_below(rng, 5));

  std::string spec = attachment.empty() ? weapon : weapon + ":" + attachment;
  auto lower = [](std::string s) {
    // The cast matters because tolower is undefined for negative char values.
    for (char& ch : s) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return s;
  };
  c.guns.push_back(ClassGun{spec, lower(weapon), std::nullopt, camo});
  c.guns.push_back(ClassGun{pistol, pistol, std::nullopt, 0});
  return c;
}

}  // namespace bots
