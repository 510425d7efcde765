#pragma once
// Attachments of the optional games' guns earned by kills: each gun's
// attachments in its catalogue's order need 10, 25, 50, ... kills; the
// watch books them into the gun's unlock stat and announces each new one.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/ui/stats.hpp"
#include "game/ui/record_set.hpp"

namespace eng {
class App;
}

namespace ui::progression {

struct KillUnlock {
  std::string attachment;
  std::uint64_t kills = 0;
  friend bool operator==(const KillUnlock&, const KillUnlock&) = default;
};
// The kills each attachment with a bit needs: 10, 25, 50, 75, 100, 150,
// 200, 300, then 100 x k - 400.
std::vector<KillUnlock> kill_unlock_list_of(std::span<const std::string> attachments);
// The catalogue's gun ("peskar_" Grenmark, "ulkor_" Ostvald): its attachment list and title.
struct OptionalGun {
  std::vector<std::string> attachments;
  std::string title;
};
std::optional<OptionalGun> optional_gun_entry(std::string_view gun);
std::vector<KillUnlock> kill_unlock_list(std::string_view gun);
// The attachment bits the gun's kills and its places in custom classes give (bits 0 and 16 clear).
std::int32_t kill_unlocked_attachment_bits(const StatsStore& store, std::string_view gun, std::int32_t gun_id,
                                           std::span<const KillUnlock> unlocks);
// (stat index, reference name) of the optional games' rows (stat above 3399).
std::vector<std::pair<std::int32_t, std::string>> weapon_stat_rows(const StringTable& table);

// The per-frame watch, in the progression's group.
void attachment_unlocks_register(eng::App& app);

}  // namespace ui::progression
