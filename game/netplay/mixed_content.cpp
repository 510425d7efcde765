#include "game/netplay/mixed_content.hpp"
#include "game/netplay/frame_helpers.hpp"

#include <algorithm>
#include <mutex>
#include <span>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/ascii.hpp"
#include "base/guarded.hpp"
#include "drelk/install/install.hpp"
#include "engine/core/log.hpp"
#include "game/bots/fallback.hpp"
#include "game/content/content.hpp"
#include "game/loadout/irlaser.hpp"
#include "game/loadout/loadout.hpp"
#include "game/loadout/stats.hpp"
#include "game/netplay/netplay.hpp"
#include "game/netplay/records.hpp"
#include "game/netplay/session.hpp"
#include "game/player/local_player.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/state/ui_focus.hpp"

namespace netplay {

namespace mp = multiplayer::protocol;

namespace {

// Specs announced once per process. Peers choose the specs (the host's
// pawn weapons, the guests' classes), so the list is capped: past the cap a
// replacement still happens, only its announcement is left out.
inline constexpr std::size_t kMaxAnnouncedSpecs = 256;

base::Guarded<std::vector<std::string>>& announced_specs() {
  static base::Guarded<std::vector<std::string>> list;
  return list;
}

void strip_repeated(std::string_view& s, std::string_view prefix) {
  while (s.starts_with(prefix)) s.remove_prefix(prefix.size());
}

bool item_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':' ||
         c == '+';
}

}  // namespace

loadout::ClassGun replaced_entry(std::string spec) {
  loadout::ClassGun gun;
  gun.label = base::to_ascii_upper(spec);
  gun.spec = std::move(spec);
  return gun;
}

std::uint8_t spec_game_bit(std::string_view spec) {
  if (spec.starts_with("tosvik_")) return game_bit::kSorrel;
  if (spec.starts_with("peskar_")) return game_bit::kGrenmark;
  if (spec.starts_with("ulkor_")) return game_bit::kOstvald;
  return game_bit::kBase;
}

bool has_optional_game_prefix(std::string_view spec) { return spec_game_bit(spec) != game_bit::kBase; }

namespace {
drelk::OutsideGame game_of_bit(std::uint8_t bit) {
  switch (bit) {
    case game_bit::kGrenmark: return drelk::OutsideGame::Grenmark;
    case game_bit::kSorrel: return drelk::OutsideGame::Sorrel;
    case game_bit::kOstvald: return drelk::OutsideGame::Ostvald;
    default: return drelk::OutsideGame::Harnak;
  }
}
}  // namespace

std::string_view game_title(std::uint8_t bit) { return drelk::game_info(game_of_bit(bit)).full_title; }
std::string_view game_short_name(std::uint8_t bit) { return drelk::game_info(game_of_bit(bit)).title_word; }

std::uint8_t games_mask_of(bool grenmark, bool sorrel, bool ostvald) {
  return static_cast<std::uint8_t>(game_bit::kBase | (grenmark ? game_bit::kGrenmark : 0) |
                                   (sorrel ? game_bit::kSorrel : 0) | (ostvald ? game_bit::kOstvald : 0));
}

std::string games_installed_line(std::uint8_t mask) {
  std::vector<std::string_view> names;
  for (std::uint8_t bit : {game_bit::kGrenmark, game_bit::kSorrel, game_bit::kOstvald})
    if (mask & bit) names.push_back(game_short_name(bit));
  return fmt::format("online: games installed: {}", fmt::join(names, ", "));
}

std::uint8_t installed_games_mask() {
  static std::once_flag once;
  static std::uint8_t mask = game_bit::kBase;
  std::call_once(once, [] {
    const auto found = [](drelk::OutsideGame g) { return drelk::find_game_install(g).has_value(); };
    mask = games_mask_of(found(drelk::OutsideGame::Grenmark), found(drelk::OutsideGame::Sorrel),
                         found(drelk::OutsideGame::Ostvald));
    eng::log::info("{}", games_installed_line(mask));
  });
  return mask;
}

weapons::WeaponRef build_weapon_from_spec(const content::Content* catalogue, std::string_view spec) {
  return loadout::weapon_from_spec(catalogue, spec);
}

std::string resolve_weapon_spec_with(std::string_view spec, const std::function<bool(std::string_view)>& builds,
                                     const std::function<std::string(std::string_view)>& fallback,
                                     const std::function<void(std::string_view, std::string_view)>& announce) {
  if (!has_optional_game_prefix(spec) || builds(spec)) return std::string(spec);
  std::string out = fallback(spec);
  if (loadout::weapon_has_irlaser(spec)) out = loadout::weapon_spec_with_irlaser(out, true);
  announce(spec, out);
  return out;
}

bool announce_replaced_spec(std::string_view spec) {
  auto& list = announced_specs();
  if (list.poisoned()) return false;
  return list.with([&](std::vector<std::string>& specs) {
    if (specs.size() >= kMaxAnnouncedSpecs) return false;
    if (std::find(specs.begin(), specs.end(), spec) != specs.end()) return false;
    specs.emplace_back(spec);
    return true;
  });
}

std::string weapon_fallback(const content::Content* catalogue, std::string_view spec) {
  if (catalogue) return bots::class_weapon_fallback(*catalogue, spec);
  return bots::class_weapon_fallback_with(spec, [](std::string_view) { return false; });
}

std::string resolve_weapon_spec(const content::Content* catalogue, std::string_view spec) {
  return resolve_weapon_spec_with(
      spec, [&](std::string_view s) { return build_weapon_from_spec(catalogue, s) != nullptr; },
      [&](std::string_view s) { return weapon_fallback(catalogue, s); },
      [](std::string_view s, std::string_view f) {
        if (announce_replaced_spec(s))
          eng::log::info("online: drawing {} as {} (no {} here)", s, f, game_title(spec_game_bit(s)));
      });
}

std::string bare_display_name(std::string_view spec) {
  std::string_view bare = spec.substr(0, spec.find(':'));
  strip_repeated(bare, "tosvik_");
  strip_repeated(bare, "peskar_");
  strip_repeated(bare, "ulkor_");
  return base::to_ascii_upper(bare);
}

std::string weapon_display_name(const content::Content* catalogue, std::string_view spec) {
  // A record without a display name is shown like one that does not build.
  if (auto record = build_weapon_from_spec(catalogue, spec); record && !record->display_name.empty())
    return record->display_name;
  return bare_display_name(spec);
}

std::string class_changed_text(std::span<const ReplacedGun> guns,
                               const std::function<std::string(std::string_view)>& shown) {
  std::vector<std::string> pieces;
  for (const ReplacedGun& gun : guns)
    pieces.push_back(fmt::format("{} -> {} (the host hasn't got {})", shown(gun.from), shown(gun.to), gun.game));
  return fmt::format("Class changed: {}", fmt::join(pieces, ", "));
}

ClassForHost class_for_host(const loadout::PawnClass& cls, std::uint8_t host_games,
                            const std::function<std::string(std::string_view)>& fallback,
                            const std::function<std::string(std::string_view)>& display_name) {
  ClassForHost out{cls, std::nullopt, {}};
  for (loadout::ClassGun& gun : out.cls.guns) {
    const std::uint8_t bit = spec_game_bit(gun.spec);
    if (host_games & bit) continue;
    std::string instead = fallback(gun.spec);
    out.replaced.push_back({display_name(gun.spec), display_name(instead), std::string(game_title(bit))});
    gun = replaced_entry(std::move(instead));
  }
  if (!out.replaced.empty())
    out.notice = class_changed_text(out.replaced, [](std::string_view name) { return std::string(name); });
  return out;
}

bool sendable_class_item(std::string_view item) {
  return item.size() <= 48 && std::all_of(item.begin(), item.end(), item_char);
}

mp::Class class_message(const loadout::PawnClass& cls) {
  mp::Class c;
  for (const loadout::ClassGun& gun : cls.guns) {
    if (c.guns.size() == 2) break;  // what the lobby message carries
    // The camo number only: the word's upper bits carry the reticle.
    c.guns.push_back({gun.spec, static_cast<std::uint8_t>(std::min<std::uint64_t>(gun.camo & 0xFFFF, 255))});
  }
  for (const std::string& perk : cls.perks) {
    if (c.perks.size() == 3) break;
    c.perks.push_back(perk);
  }
  if (cls.special && sendable_class_item(*cls.special)) c.special = cls.special;
  if (cls.inventory && sendable_class_item(*cls.inventory)) c.inventory = cls.inventory;
  return c;
}

loadout::PawnClass class_as_host_builds(const loadout::PawnClass& cls) {
  loadout::PawnClass out = cls;
  if (out.guns.size() > 2) out.guns.resize(2);
  for (loadout::ClassGun& gun : out.guns) gun.extra.reset();
  const mp::Class sent = class_message(cls);
  out.perks = class_perks_of(sent.perks);
  auto kept = [](const std::optional<std::string>& item) { return item && keep_class_item(*item); };
  if (!kept(sent.special)) out.special.reset();
  // The host's own rule for what an inventory item may be.
  loadout::PawnClass item;
  item.inventory = sent.inventory;
  if (!kept(sent.inventory) || !loadout::sanitize_received_class(std::move(item)).inventory) out.inventory.reset();
  return out;
}

std::uint8_t host_games_of(const std::vector<mp::Member>& members) {
  for (const mp::Member& m : members)
    if (m.peer == 0) return m.profile.games;
  return 0;
}

void send_class_to_host(eng::World& world) {
  const match::NetStart* start = world.try_resource<match::NetStart>();
  // The class goes with the guest's first inputs, once its world has settled.
  if (!start || !world_settled(world)) return;
  const content::Content* catalogue = world.try_resource<content::Content>();
  // A host profile without the base game's bit is not known yet: the class
  // goes unchanged rather than every gun being taken for a missing game.
  const std::uint8_t host_games = host_games_of(start->members);
  const bool check = (host_games & game_bit::kBase) != 0;
  struct Sent {
    std::optional<eng::Entity> pawn;            // the local pawn the last class went for
    std::optional<std::uint16_t> host_pawn;     // its pawn id on the host then; none: nothing sent
    std::optional<loadout::PawnClass> fitted;   // the class this system put on the pawn itself
    bool seen = false;                          // the pawn was here a frame before
    std::optional<std::uint8_t> host_team;      // the pawn's team in the host's word when the class went
  };
  constexpr std::uint16_t kNotNamedYet = 0xFFFF;
  auto& sent_state = world.local<Sent>();
  std::optional<eng::Entity> me;
  for (auto [e, mover] : world.query<const movement::LocalPlayer>()) me = e;
  if (!me) return;
  if (sent_state.pawn != me) sent_state = Sent{me, std::nullopt, std::nullopt, false, std::nullopt};
  // A pawn with no class a frame after it came: neither a class menu nor a
  // starting class gave it one (a headless guest), and one waiting at its
  // class menu has chosen none yet: the stock class, so that what the
  // guest shows is what the host gives its soldier.
  if (!world.has<loadout::PawnClass>(*me)) {
    if (!sent_state.seen) {
      sent_state.seen = true;
      return;
    }
    const auto* slot = world.get<splitscreen::LocalSlot>(*me);
    const auto* pending = world.try_resource<loadout::PendingClasses>();
    const std::uint64_t s = slot ? slot->slot : 0;
    if (pending && s < pending->slots.size() && pending->slots[s]) return;
    loadout::issue_loadout(world, *me, loadout::stock_class());
  }
  sent_state.seen = true;
  bool changed = false;
  for (auto [e, cls] : world.query<const loadout::PawnClass>(eng::With<movement::LocalPlayer>{},
                                                            eng::Changed<loadout::PawnClass>{}))
    changed = changed || e == *me;
  const auto* guest = world.try_resource<GuestState>();
  const std::optional<std::uint16_t> host_pawn = guest ? guest->own_pawn : std::nullopt;
  // 0xFFFF: the class went before the host named the pawn; the first name is that pawn's.
  if (host_pawn && sent_state.host_pawn == kNotNamedYet) sent_state.host_pawn = host_pawn;
  // Again for a new pawn on the host (a new connection's): it waits for a class.
  const bool new_host_pawn = host_pawn && sent_state.host_pawn && host_pawn != sent_state.host_pawn;
  // Again once the host has put the pawn on the other team: it waits there
  // for a class, whether or not the player chose another (a headless guest
  // chooses none); sent before the host's switch, the class would be taken
  // before that wait and the wait would run out on the provisional class.
  std::optional<std::uint8_t> host_team;
  if (guest && host_pawn)
    if (const auto info = guest->pawn_table.find(*host_pawn); info != guest->pawn_table.end()) host_team = info->second.team;
  if (host_team && !sent_state.host_team && sent_state.host_pawn) sent_state.host_team = host_team;
  const bool new_team = host_team && sent_state.host_team && host_team != sent_state.host_team;
  // A player at its menus after the switch (the class menu that a switch
  // asked there opens) answers the wait with the class it picks, as a local
  // player does, not with the one it had: the soldier waits on the host
  // until then (or the host's bound on the wait).
  if (new_team && !changed && state::ui_focus_of(world).menu_open) return;
  const loadout::PawnClass& cls = *world.get<loadout::PawnClass>(*me);
  // Its own fitting of the class (below) is no change of the player's.
  const bool own_fitting = changed && sent_state.fitted && *sent_state.fitted == cls;
  sent_state.fitted.reset();
  const bool never_sent = !sent_state.host_pawn;
  if (!never_sent && !new_host_pawn && !new_team && (!changed || own_fitting)) return;
  sent_state.host_pawn = host_pawn.value_or(kNotNamedYet);
  sent_state.host_team = host_team;
  loadout::PawnClass out = cls;
  if (check) {
    ClassForHost fitted = class_for_host(
        cls, host_games, [&](std::string_view s) { return weapon_fallback(catalogue, s); },
        [&](std::string_view s) { return weapon_display_name(catalogue, s); });
    if (fitted.notice) world.send(MixedContentNotice{*fitted.notice, fitted.replaced});
    out = std::move(fitted.cls);
  }
  // The pawn carries what the host will simulate.
  out = class_as_host_builds(out);
  if (out != cls) {
    world.insert(*me, out);
    sent_state.fitted = out;
  }
  online_send_lobby_message(world, 0, mp::lobby::Class{class_message(out)});
}

}  // namespace netplay
