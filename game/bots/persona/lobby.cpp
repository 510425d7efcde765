/*
 * Makes up the names and personas of a lobby's bots, and keeps the human player's balancing rating
 * on disk. Names lead through the registry's index to an identity number, and a persona is drawn
 * the first time one is asked for, then kept on its identity. Names and personas draw from the
 * registry's one generator, so a seed repeats a lobby only when the same calls come in the same
 * order. Functions taking a BotRegistry expect its lock to be held already. The rating functions
 * share nothing with the registry: an update reads the file, blends in the match and writes it
 * back.
 */
#include "game/bots/persona/lobby.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/env.hpp"
#include "base/fs.hpp"
#include "base/number.hpp"
#include "base/paths.hpp"
#include "base/user_files.hpp"
#include "engine/core/log.hpp"
#include "game/state/match_random.hpp"

namespace bots::persona {
namespace {

// Words are picked by drawn index, so reordering, adding or removing an entry in these tables
// changes the names a given seed produces.
constexpr std::array<std::string_view, 24> kAdjectives = {
    "Silent", "Dark", "Lone",  "Crazy", "Toxic", "Frozen", "Rapid", "Lucky", "Mad",   "Iron",   "Night",  "Red",
    "Swift",  "Grim", "Wild",  "Lazy",  "Angry", "Sly",    "Big",   "Little", "Sneaky", "Salty", "Sleepy", "Rusty"};
constexpr std::array<std::string_view, 40> kNouns = {
    "Wolf",  "Viper",   "Hawk",   "Reaper",  "Ghost",   "Panda", "Tiger",   "Bullet", "Hunter", "Knight",
    "Fox",   "Bear",    "Cobra",  "Rider",   "Duck",    "Potato", "Llama",  "Taco",   "Shadow", "Storm",
    "Blade", "Raven",   "Phantom", "Rogue",  "Toaster", "Moose", "Spartan", "Nomad",  "Pirate", "Badger",
    "Comet", "Rocket",  "Dingo",  "Gecko",   "Jackal",  "Mamba", "Otter",   "Pickle", "Waffle", "Yeti"};
constexpr std::array<std::string_view, 24> kFirstNames = {
    "mike", "danny", "alex", "kev",  "jonny", "sam",  "nico",   "marco", "tom",  "luka", "ivan", "sergey",
    "pavel", "max",  "leo",  "dave", "chris", "matt", "andrei", "tomek", "jake", "ben",  "omar", "pete"};
constexpr std::array<std::string_view, 16> kHandles = {"Vex",  "Zyn",  "Kryo", "Nox",  "Jinx", "Axl",  "Rift",  "Hex",
                                                       "Volt", "Zeal", "Onyx", "Flux", "Kade", "Riot", "Saint", "Envy"};
constexpr std::string_view kTagLetters = "ABCDEFGHKLMNPRSTVWXZ";

// Keeps the top 24 bits, which a float holds exactly, so the result is at least 0 and stays below
// 1 (at most 16777215/16777216).
float unit(base::ChaCha12Rng& rng) { return static_cast<float>(rng.next_u32() >> 8) * (1.0f / 16777216.0f); }
std::size_t below(base::ChaCha12Rng& rng, std::size_t n) { return static_cast<std::size_t>(rng.uniform_index(0, n)); }
template <std::size_t N>
std::string_view pick(base::ChaCha12Rng& rng, const std::array<std::string_view, N>& list) {
  return list[below(rng, N)];
}

// Draws only for a, e, i and o in either case, so the number of draws depends on the spelling of
// the name.
void digit_swap(std::string& s, base::ChaCha12Rng& rng) {
  for (char& c : s) {
    const char l = base::ascii_lower(c);
    const auto swap = [&](char digit, float chance) {
      if (unit(rng) < chance) c = digit;
    };
    if (l == 'a') swap('4', 0.5f);
    else if (l == 'e') swap('3', 0.5f);
    else if (l == 'i') swap('1', 0.3f);
    else if (l == 'o') swap('0', 0.5f);
  }
}

std::string clan_tag(base::ChaCha12Rng& rng) {
  const std::size_t length = 2 + below(rng, 3);
  std::string tag;
  for (std::size_t k = 0; k < length; ++k) {
    char c = kTagLetters[below(rng, kTagLetters.size())];
    // The first letter stays a capital and costs no draw, because the k > 0 test comes first.
    if (k > 0 && unit(rng) < 0.4f) c = base::ascii_lower(c);
    tag += c;
  }
  switch (below(rng, 3)) {
    case 0: return "[" + tag + "]";
    case 1: return "{" + tag + "}";
    default: return tag + "|";
  }
}

// Each part is drawn in its own statement, which fixes the order of the draws; operands of a
// single + could be evaluated in either order and give other names for the same seed.
std::string candidate(NameStyle style, base::ChaCha12Rng& rng) {
  std::string name;
  switch (below(rng, 6)) {
    case 0:
      name = std::string(pick(rng, kAdjectives));
      name += pick(rng, kNouns);
      break;
    case 1:
      name = std::string(pick(rng, kFirstNames));
      name += "_" + std::to_string(1985 + below(rng, 25));
      break;
    case 2:
      name = std::string(pick(rng, kNouns));
      name += std::to_string(1 + below(rng, 998));
      break;
    case 3: name = std::string(pick(rng, kHandles)); break;
    case 4: name = "x" + std::string(pick(rng, kNouns)) + "x"; break;
    default: {
      name = std::string(pick(rng, kFirstNames));
      static constexpr std::array<std::string_view, 3> kSeparators = {"", "_", "."};
      name += kSeparators[below(rng, 3)];
      name += pick(rng, kNouns);
    }
  }
  // The name built above has used up its draws even when a casual style discards it here. Two
  // times in five it is kept, in lower case.
  if (style == NameStyle::Casual) {
    switch (below(rng, 5)) {
      case 0: return "Unknown Soldier";
      case 1: return "Player" + std::to_string(1 + below(rng, 98));
      case 2: {
        std::string first(pick(rng, kFirstNames));
        return first + std::to_string(1 + below(rng, 98));
      }
      default: return base::to_ascii_lower(name);
    }
  }
  const bool skilled = style == NameStyle::Skilled;
  if (unit(rng) < (skilled ? 0.5f : 0.15f)) digit_swap(name, rng);
  // The tag goes on after the digit swap, so its own letters are never turned into digits.
  if (unit(rng) < (skilled ? 0.7f : 0.2f)) name = clan_tag(rng) + name;
  return name;
}

}  // namespace

std::optional<std::uint64_t> parse_lobby_seed(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // The digit test refuses signs and spaces before the number is parsed: "+5" passes as "5", while
  // "+", "-1" and "++5" give none.
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return base::parse_u64(text);
}

std::uint64_t lobby_seed() {
  const auto text = base::env_text("TARNWICK_LOBBY_SEED");
  // The optional is tested, not the number, so a seed of 0 counts as given.
  if (const auto seed = text ? parse_lobby_seed(*text) : std::nullopt) return *seed;
  if (const auto match_seed = state::requested_match_seed()) return *match_seed;
  return state::system_seed();
}

void create_identity(BotRegistry& registry) {
  base::ChaCha12Rng& rng = registry.rng;
  const float u = unit(rng);
  // The cut points give shares of about 62% regular, 18% skilled, 10% casual and 10% camper.
  const NameStyle style = u <= 0.62f   ? NameStyle::Regular
                          : u <= 0.80f ? NameStyle::Skilled
                          : u <= 0.90f ? NameStyle::Casual
                                       : NameStyle::Camper;
  // Names are compared in lower case, so "Wolf12" and "wolf12" clash and the second is drawn
  // again.
  std::vector<std::string> taken;
  taken.reserve(registry.identities.size());
  for (const BotIdentity& id : registry.identities) taken.push_back(base::to_ascii_lower(id.name));
  std::optional<std::string> name;
  for (int attempt = 0; attempt < 50 && !name; ++attempt) {
    std::string c = candidate(style, rng);
    if (std::find(taken.begin(), taken.end(), base::to_ascii_lower(c)) == taken.end()) name = std::move(c);
  }
  if (!name) name = "Player" + std::to_string(registry.identities.size());
  // An exact name already indexed (a fallback "PlayerN" equal to an earlier
  // generated one) keeps pointing at the first identity that bore it.
  registry.index.emplace(*name, registry.identities.size());
  // Appended after the index entry is made, because the size before the append is this identity's
  // number.
  registry.identities.push_back(BotIdentity{*name, std::nullopt, style});
}

std::string identity_name(BotRegistry& registry, std::uint32_t i) {
  while (registry.identities.size() <= i) create_identity(registry);
  return registry.identities[i].name;
}

std::string bot_names_generate(BotLobby& lobby, std::uint32_t i) {
  BotRegistry& registry = *lobby.table;
  // The mutex is not recursive: a caller that already holds it must use identity_name instead. The
  // name is returned as a copy, so it outlives the lock.
  std::lock_guard guard(registry.lock);
  return identity_name(registry, i);
}

// The styles overlap: skill 0.8 at rank 30 fits both Skilled and Regular.
bool persona_fits_style(const persona::Persona& p, NameStyle style) {
  switch (style) {
    case NameStyle::Skilled: return p.skill > 0.75f && p.rank > 29;
    case NameStyle::Casual: return p.rank <= 14 && p.prestige == 0;
    case NameStyle::Camper: return p.camp_share > 0.06f || p.still_share > 0.45f;
    default: return p.skill >= 0.2f && p.skill < 0.85f;
  }
}

std::optional<persona::Persona> member_persona(BotRegistry& registry, const std::string& name, float skill) {
  const auto found = registry.index.find(name);
  if (found == registry.index.end()) return std::nullopt;
  // This reference stays valid because nothing below adds to the identities; an append could move
  // them.
  BotIdentity& member = registry.identities[found->second];
  if (member.persona) return member.persona;

  float target = skill;
  if (member.style == NameStyle::Skilled) target = std::min(skill + 0.35f, 1.0f);
  if (member.style == NameStyle::Casual) target = std::max(skill - 0.35f, 0.0f);
  std::size_t personas = 0, snipers = 0;
  for (const BotIdentity& id : registry.identities)
    if (id.persona) {
      ++personas;
      if (id.persona->gun_class == persona::GunClass::Sniper) ++snipers;
    }
  // The first sniper always passes, since 1 is not above the floor of 1. A second needs ten
  // personas counting the new one: 2 > 0.2 * 10 is false, but 2 > 0.2 * 9 is true.
  const bool quota_full =
      static_cast<float>(snipers + 1) > std::max(1.0f, 0.2f * static_cast<float>(personas + 1));
  std::optional<persona::Persona> chosen, fallback;
  for (int draw = 0; draw < 60 && !chosen; ++draw) {
    auto p = persona::persona_draw_seeded(target, registry.rng);
    if (!p) continue;
    // A sniper over the quota is dropped before the fallback is considered, so it cannot slip in
    // that way.
    if (p->gun_class == persona::GunClass::Sniper && quota_full) continue;
    if (persona_fits_style(*p, member.style)) chosen = std::move(p);
    else if (!fallback) fallback = std::move(p);
  }
  if (!chosen) chosen = std::move(fallback);
  // When all 60 draws yield nothing usable, nothing is stored, and the next call for this member
  // draws again.
  if (chosen) member.persona = chosen;
  return chosen;
}

std::optional<std::filesystem::path> human_rating_path() {
  const auto dir = base::user_data_dir();
  if (!dir) return std::nullopt;
  return *dir / "human_rating.txt";
}

std::optional<float> read_rating_file(const std::filesystem::path& path) {
  const auto read = base::read_user_file(path);
  if (!read) eng::log::warn("lobby: {}; it is not used", read.error().to_string());
  if (!read || !*read) return std::nullopt;
  const std::string& text = **read;
  const auto v = base::parse_f32(base::trim_ascii(text));
  // Checked before the clamp, which would let a NaN through unchanged.
  if (!v || !std::isfinite(*v)) {
    // Said once per read: the balancing goes on without it, and the next
    // update writes this match's rating in its place.
    eng::log::warn("lobby: {} holds no rating (a finite number was expected); it is not used", path.string());
    return std::nullopt;
  }
  return std::clamp(*v, 0.0f, 1.0f);
}

std::optional<float> human_rating_read() {
  const auto path = human_rating_path();
  return path ? read_rating_file(*path) : std::nullopt;
}

// A returned rating means one was computed, not that it reached the disk.
std::optional<float> update_rating_file(const std::filesystem::path& path, std::uint32_t kills, std::uint32_t deaths) {
  // The sum is taken in 64 bits so that large counts cannot wrap round to a small one.
  if (static_cast<std::uint64_t>(kills) + deaths < 5) return std::nullopt;
  // The added halves keep the logarithm finite with no kills or no deaths. Equal counts give 0.5;
  // 10 kills and 5 deaths give log(10.5 / 5.5) * 0.18 + 0.5, about 0.616, which with a stored 0.5
  // becomes about 0.558.
  const double x = std::clamp(std::log((kills + 0.5) / (deaths + 0.5)) * 0.18 + 0.5, 0.05, 0.98);
  const auto stored = read_rating_file(path);
  const float rating = static_cast<float>(stored ? 0.5 * x + 0.5 * *stored : x);
  // A file there that held no rating is kept aside, as every per-user store
  // keeps a file it could not read (base::keep_file_aside).
  std::error_code ec;
  // Must come before the write, which would replace the old file. The symlink test catches a link
  // whose target is gone, for which exists is false.
  if (!stored && (std::filesystem::exists(path, ec) || std::filesystem::is_symlink(path, ec))) {
    auto kept = base::keep_file_aside(path);
    if (!kept) {
      eng::log::warn("lobby: the rating was not saved: {}", kept.error().to_string());
      return rating;
    }
    eng::log::warn("lobby: {} was kept as {}", path.string(), kept->string());
  }
  // A failed write leaves the old rating; the folder is not created.
  (void)base::atomic_write_file(path, fmt::format("{:.3f}\n", rating));
  eng::log::info("lobby: your rating for balancing {:.2f} (this match {}/{})", rating, kills, deaths);
  return rating;
}

void human_rating_update(std::uint32_t kills, std::uint32_t deaths) {
  if (const auto path = human_rating_path()) update_rating_file(*path, kills, deaths);
}

}  // namespace bots::persona
