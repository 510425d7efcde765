#pragma once
// The lobby member table: an app's generated-name bots (made-up gamer names
// with a lasting style and, once drawn, a persona) and the seeded generator
// their names and personas come from. Also the human player's balancing
// rating file.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/random.hpp"
#include "game/bots/persona/persona.hpp"

namespace bots::persona {

enum class NameStyle : std::uint8_t { Regular, Skilled, Casual, Camper };

struct BotIdentity {
  std::string name;
  std::optional<persona::Persona> persona;
  NameStyle style = NameStyle::Regular;
};

struct BotRegistry {
  explicit BotRegistry(std::uint64_t seed) : rng(seed) {}
  std::mutex lock;  // held for every use: name generation, lookups, persona draws
  std::unordered_map<std::string, std::size_t> index;  // exact name -> identity number
  base::ChaCha12Rng rng;
  std::vector<BotIdentity> identities;  // never removed
};

// TARNWICK_LOBBY_SEED's value as a seed: an optional "+" and decimal digits
// only, at most 18446744073709551615; none otherwise.
std::optional<std::uint64_t> parse_lobby_seed(std::string_view text);

// The seed of an app's table: TARNWICK_LOBBY_SEED's when it reads as one,
// else the seed TARNWICK_SEED asks the match for (a replayed match meets the
// same lobby), else a fresh one from the system.
std::uint64_t lobby_seed();

// The app's lobby (a resource): one table for the app's life, so the same
// bots meet the player match after match, and none shared with another app.
// The menus' core holds the same table (ui::MenuCore::bot_lobby); a copy of
// the resource shares its table. Made by default from lobby_seed(), as the
// app is built.
struct BotLobby {
  BotLobby() : BotLobby(lobby_seed()) {}
  explicit BotLobby(std::uint64_t seed) : table(std::make_shared<BotRegistry>(seed)) {}
  std::shared_ptr<BotRegistry> table;
  // The bots have generated names and personas (TARNWICK_PERSONAS when the
  // lobby was made); off, they have the built-in names and no persona.
  bool personas = persona::personas_from_env();
};

// Creates one identity in `registry` (the caller holds its lock).
void create_identity(BotRegistry& registry);
// Identity i's name, creating identities until there are more than i (the
// caller holds the lock).
std::string identity_name(BotRegistry& registry, std::uint32_t i);
// The same on the lobby's table, under its lock.
std::string bot_names_generate(BotLobby& lobby, std::uint32_t i);

// Whether `persona` fits a member of this style.
bool persona_fits_style(const persona::Persona& persona, NameStyle style);
// The persona of the member called `name` (caller holds the lock): the one it
// holds, or one drawn for it at `skill` shifted by its style and stored on it.
// None when no member has that name or every draw came up empty.
std::optional<persona::Persona> member_persona(BotRegistry& registry, const std::string& name, float skill);

// The balancing rating file, "human_rating.txt" in the per-user data folder.
std::optional<std::filesystem::path> human_rating_path();
std::optional<float> read_rating_file(const std::filesystem::path& path);
std::optional<float> human_rating_read();
// Folds this match's kills and deaths into the file's rating (at least five
// events); the new rating, or none when nothing was written.
std::optional<float> update_rating_file(const std::filesystem::path& path, std::uint32_t kills, std::uint32_t deaths);
void human_rating_update(std::uint32_t kills, std::uint32_t deaths);

}  // namespace bots::persona
