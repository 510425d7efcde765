/*
 * Turns a weapon name carrying one of three known prefixes into a name that the supplied check
 * accepts, and hands back other names unchanged, attachments included. The prefixed name is cut
 * down to its bare form, looked up in a fixed table, then tried as it stands, with "m4" as the
 * final answer. The overload taking content supplies a check that tries to resolve a one-gun class
 * against the loaded zones.
 */
#include "game/bots/fallback.hpp"

#include <span>
#include <utility>

#include "game/content/content.hpp"
#include "game/loadout/loadout.hpp"

namespace bots {
namespace {

// Holds views and a list that own nothing. The text is string literals, and the lists live as long
// as the table whose initializer creates them.
struct Row {
  std::string_view result;
  std::initializer_list<std::string_view> names;
};
// Weapons of the optional games by kind and role, and the base game's own.
const Row kRows[] = {
    {"m4", {"m4", "tavor", "masada", "commando"}},
    {"m16", {"m16", "famas", "enfield"}},
    {"ak47", {"ak47", "galil"}},
    {"m14", {"m14", "scar", "svt40", "m1garand", "gewehr43", "m1carbine"}},
    {"g3", {"g3", "fal", "fg42", "fnfal"}},
    {"g36c", {"g11", "g36c", "fn2000"}},
    {"mp44", {"mp44", "stg44"}},
    {"mp5", {"mp5", "mpl", "mp5k", "mp40", "ump45", "thompson"}},
    {"p90", {"p90", "ppsh", "kriss", "spectre"}},
    {"uzi", {"uzi", "tmp", "mac11"}},
    {"skorpion", {"pm63", "kiparis", "skorpion", "type100smg"}},
    {"ak74u", {"ak74u"}},
    {"rpd", {"rpd", "rpk", "dp28", "type99lmg"}},
    {"saw", {"mg4", "aug", "bar", "sa80", "stoner63"}},
    {"m60e4", {"m60", "m240", "hk21", "mg42", "m60e4", "30cal"}},
    {"winchester1200",
     {"spas12", "ranger", "olympia", "shotgun", "stakeout", "model1887", "winchester1200", "doublebarreledshotgun"}},
    {"m1014", {"aa12", "spas", "hs10", "m1014", "striker"}},
    {"m40a3", {"l96a1", "m40a3", "cheytac", "mosinrifle", "type99rifle"}},
    {"remington700", {"kar98k", "springfield", "remington700"}},
    {"m21", {"m21", "psg1", "wa2000"}},
    {"barrett", {"ptrs41", "barrett"}},
    {"dragunov", {"dragunov"}},
    {"beretta", {"asp", "glock", "nambu", "pp2000", "beretta", "makarov", "walther", "beretta393"}},
    {"usp", {"usp", "cz75", "tokarev"}},
    {"colt45", {"colt", "m1911", "colt45"}},
    {"deserteagle", {"python", "357magnum", "deserteagle", "coltanaconda"}},
};

// Compares whole names, so "spas" gives m1014 while "spas12" gives winchester1200. An unknown name
// gives an empty view, which the caller tests for.
std::string_view table_lookup(std::string_view bare) {
  for (const Row& r : kRows)
    for (std::string_view n : r.names)
      if (n == bare) return r.result;
  return {};
}

// Removes every leading repeat of the prefix. The prefix must not be empty, or the loop would
// never end.
void strip_prefix(std::string_view& s, std::string_view p) {
  while (s.starts_with(p)) s.remove_prefix(p.size());
}

}  // namespace

std::string class_weapon_fallback_with(std::string_view name, const std::function<bool(std::string_view)>& buildable) {
  if (!name.starts_with("tosvik_") && !name.starts_with("peskar_") && !name.starts_with("ulkor_"))
    return std::string(name);
  // The attachments go first, because the "_mp" suffix can only be found once it ends the name:
  // "tosvik_famas_mp:reflex" becomes "tosvik_famas_mp", then "famas". Without a colon the whole
  // name is kept.
  std::string_view bare = name.substr(0, name.find(':'));
  strip_prefix(bare, "tosvik_");
  strip_prefix(bare, "peskar_");
  strip_prefix(bare, "ulkor_");
  while (bare.ends_with("_mp")) bare.remove_suffix(3);
  if (bare.empty()) return "m4";
  if (std::string_view t = table_lookup(bare); !t.empty() && buildable(t)) return std::string(t);
  if (buildable(bare)) return std::string(bare);
  return "m4";
}

std::string class_weapon_fallback(const content::Content& content, std::string_view name) {
  return class_weapon_fallback_with(name, [&](std::string_view w) {
    // Without zones nothing counts as buildable, so a prefixed name ends up as "m4".
    if (!content.zones) return false;
    loadout::ClassGun g;
    g.spec = std::string(w);
    return !loadout::resolve_class_guns(std::span(*content.zones), std::span(&g, 1), {}).empty();
  });
}

}  // namespace bots
