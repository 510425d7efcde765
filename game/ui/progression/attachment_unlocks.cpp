/*
 * Turns kill counts into attachment bits in each gun's unlock stat and queues a notice for each
 * newly set bit. At most twice a second the watch walks the gun rows of the stats table, computes
 * each gun's bits from its kills and the custom classes, and compares them with the stored stat.
 * The stored stat is thus the memory of what was already announced. The first pass that has a
 * catalogue books bits silently, so earlier progress raises no notices.
 */
#include "game/ui/progression/attachment_unlocks.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/hq/hub_flags.hpp"
#include "game/state/phase.hpp"
#include "game/ui/progression/progression_set.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "base/ascii.hpp"
#include "engine/core/app.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "game/grenmark/tables.hpp"
#include "game/ostvald/catalog.hpp"
#include "game/state/game_state.hpp"
#include "game/ui/assets/ostvald_rows.hpp"
#include "game/ui/hud/hud_state.hpp"
#include "game/ui/mastery/mastery.hpp"
#include "game/ui/progression/popups.hpp"
#include "game/ui/progression/progression.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/state_ops.hpp"
#include "game/weapons/weapons.hpp"
#include "game/world/load_data.hpp"

namespace ui::progression {
namespace {

struct Watch {
  float next = 0;
  bool first_pass_done = false;
};

// Continues the table without a gap: k = 7 gives 300, k = 8 gives 400 and k = 9 gives 500. The
// formula must not be used for k below 4, where the unsigned result would wrap.
std::uint64_t needed(std::size_t k) {
  static constexpr std::uint64_t kSteps[] = {10, 25, 50, 75, 100, 150, 200, 300};
  return k < 8 ? kSteps[k] : 100 * static_cast<std::uint64_t>(k) - 400;
}

// An attachment without a bit gives 0, which adds nothing when combined with other bits.
std::int32_t bit_of(std::string_view attachment) { return assets::attachment_bit(attachment).value_or(0); }

void notify_attachment_unlocks(eng::World& world) {
  const auto* held = world.try_resource<assets::ContentRecord>();
  const auto* stats_view = world.try_resource<StatsStore>();
  if (!held || !held->content || !stats_view) return;
  const UiContent& content = *held->content;
  Watch& watch = world.local<Watch>();  // for the app's life: the silent first pass happens once
  const float now = world.resource<eng::Time>().elapsed_secs();
  if (now < watch.next || !stats_unlock_mode_is_harnak(*stats_view)) return;
  // Set before the table lookup, so a missing table is tried again in half a second, not every
  // frame.
  watch.next = now + 0.5f;
  const StringTable* table = find_string_table(content, "mp/statsTable.csv");
  if (!table) return;
  StatsStore& stats = world.resource_mut<StatsStore>();
  auto* hud = world.try_resource_mut<hud::HudState>();
  for (const auto& [stat, gun] : weapon_stat_rows(*table)) {
    auto it = stats.stats.find(stat);
    if (it == stats.stats.end() || (it->second & 1) == 0) continue;
    // Copied before the write below, because the notices compare the new value with the old one.
    const std::int32_t stored = it->second;
    const auto unlocks = kill_unlock_list(gun);
    // Bits 0 and 16 are carried over from the stored stat, the rest is computed afresh. With steps
    // of 10, 25 and 50, a gun with 30 kills gets its first two attachments. The gun's id is its
    // stat index less 3000, so stat 3400 is gun 400.
    const std::int32_t value = kill_unlocked_attachment_bits(stats, gun, stat - 3000, unlocks) | (stored & 0x10001);
    if (value != stored) stat_set(stats, stat, value);
    if (!watch.first_pass_done) {
      const std::uint64_t kills = mastery::weapon_record_get(stats, gun, "kills");
      const auto earned = std::count_if(unlocks.begin(), unlocks.end(),
                                        [&](const KillUnlock& u) { return (value & bit_of(u.attachment)) != 0; });
      if (kills > 0)
        spdlog::info("progression: {}: {} kills, {} of {} attachments", gun, kills, earned, unlocks.size());
      continue;
    }
    for (const KillUnlock& u : unlocks) {
      const std::int32_t bit = bit_of(u.attachment);
      // Only a bit that is set now and wasn't stored is news: the kill that takes a gun from 24 to
      // 25 announces the second attachment alone.
      if ((value & bit) == 0 || (stored & bit) != 0) continue;
      const auto entry = optional_gun_entry(gun);
      const std::string weapon = entry && !entry->title.empty() ? entry->title : gun;
      // The attachment's own name and no icon stand when the table or a matching row is missing.
      std::string text = u.attachment, icon;
      if (const StringTable* att = find_string_table(content, "mp/attachmentTable.csv"))
        for (std::uint64_t r = 0; r < att->row_count; ++r) {
          const std::string* ref = att->cell(r, 4);
          if (!ref || !base::iequals(*ref, u.attachment)) continue;
          const std::string key = table_cell_trimmed(*att, r, 3);
          text = key.empty() ? u.attachment : localize_text(content, "@" + key);
          icon = table_cell_trimmed(*att, r, 6);
          break;
        }
      spdlog::info("progression: {} earned {}", gun, u.attachment);
      // Without a HUD the notice is dropped for good, since the bit is already booked.
      if (hud) queue_notice(*hud, "New Attachment", text + " for the " + weapon, icon, now);
    }
  }
  (void)stats_save_if_dirty(stats);
  // Until a catalogue is there the unlock lists are empty. Counting such a pass as the first would
  // make old unlocks appear as new once the catalogue arrives.
  if (grenmark::grenmark_tables() || ostvald::ostvald_catalog()) watch.first_pass_done = true;
}

}  // namespace

// The step follows the entries kept so far, not the position in the input: if the second of three
// attachments has no bit, the third needs 25 kills, not 50.
std::vector<KillUnlock> kill_unlock_list_of(std::span<const std::string> attachments) {
  std::vector<KillUnlock> out;
  for (const std::string& a : attachments)
    if (bit_of(a) != 0) out.push_back({a, needed(out.size())});
  return out;
}

// The prefix must match exactly, the rest in any letter case. A catalogue that isn't loaded gives
// the same empty result as an unknown gun.
std::optional<OptionalGun> optional_gun_entry(std::string_view gun) {
  if (gun.size() >= 3 && gun.starts_with("peskar_"))
    if (const auto* t = grenmark::grenmark_tables())
      for (const auto& g : t->guns)
        if (base::iequals(g.reference_name, gun.substr(7))) return OptionalGun{g.attachments, g.display_name};
  if (gun.size() >= 3 && gun.starts_with("ulkor_"))
    if (const auto* c = ostvald::ostvald_catalog())
      for (const auto& g : c->guns)
        if (base::iequals(g.name, gun.substr(6))) return OptionalGun{g.attachments, g.display_name};
  return std::nullopt;
}

std::vector<KillUnlock> kill_unlock_list(std::string_view gun) {
  const auto entry = optional_gun_entry(gun);
  return entry ? kill_unlock_list_of(entry->attachments) : std::vector<KillUnlock>{};
}

std::int32_t kill_unlocked_attachment_bits(const StatsStore& store, std::string_view gun, std::int32_t gun_id,
                                           std::span<const KillUnlock> unlocks) {
  const std::uint64_t kills = mastery::weapon_record_get(store, gun, "kills");
  std::int32_t bits = 0;
  for (const KillUnlock& u : unlocks)
    if (kills >= u.kills) bits |= bit_of(u.attachment);
  // Five classes lie 10 stats apart, each with two gun slots: the last one has its gun ids in 241
  // and 243 and their attachment bits in 4241 and 4243.
  for (std::int32_t j = 0; j < 5; ++j) {
    if (stat_get(store, 201 + 10 * j) == gun_id) bits |= stat_get(store, 4201 + 10 * j);
    if (stat_get(store, 203 + 10 * j) == gun_id) bits |= stat_get(store, 4203 + 10 * j);
  }
  // Class stats may carry bits 0 and 16, which the caller takes from the gun's own stat instead.
  return bits & ~0x10001;
}

std::vector<std::pair<std::int32_t, std::string>> weapon_stat_rows(const StringTable& table) {
  std::vector<std::pair<std::int32_t, std::string>> out;
  for (std::uint64_t r = 0; r < table.row_count; ++r) {
    // Rows without a number in column 1 or a name in column 4 are skipped; the others keep the
    // table's order.
    const auto stat = table_cell_trimmed_i32(table, r, 1);
    std::string name = table_cell_trimmed(table, r, 4);
    if (stat && *stat > 3399 && !name.empty()) out.emplace_back(*stat, std::move(name));
  }
  return out;
}

// Running after Award lets a pass see what was awarded in the same frame. The write list has to
// cover the stats and HUD state that the watch takes mutably.
void attachment_unlocks_register(eng::App& app) {
  app.add_systems(eng::Update, notify_attachment_unlocks)
      .in_set(state::Step::Progress)
      .in_set(ProgressionSet::Unlocks)
      .after(ProgressionSet::Award)
      .run_if(eng::and_(eng::in_state(GameState::InGame), progression_runs))
      .reads<world::CampaignLevelRunning>()
      .reads<hq::HubActive>()
      .reads<eng::State<state::GameState>, eng::Time, ui::assets::ContentRecord>()
      .writes<ui::StatsStore, ui::hud::HudState>();
}

}  // namespace ui::progression
