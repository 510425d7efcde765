/*
 * Copies the three games' differently shaped tables into one common form, which the popups then
 * read without knowing the source. Callers get their own copy by value, taken from the override
 * when one is set and from the installed tables otherwise. A mutex guards the shared override
 * pointer.
 */
#include "game/ui/cac_popups/contents.hpp"

#include <mutex>

#include "game/grenmark/tables.hpp"
#include "game/ostvald/catalog.hpp"
#include "game/sorrel/tables.hpp"

namespace ui::cac_popups {
namespace {
std::mutex override_lock;
std::shared_ptr<const CacContents> override_contents;
}  // namespace

// A null table leaves that game's optional empty, which is how callers recognise an absent game; a
// present table gives a record even if its lists are empty.
CacContents installed_cac_contents() {
  CacContents c;
  if (const auto* t = grenmark::grenmark_tables()) {
    CacGameContent g;
    for (const auto& gun : t->guns)
      g.weapons.push_back({gun.reference_name, gun.name_key, gun.stat_index, static_cast<std::uint8_t>(gun.gun_class),
                           gun.attachments, {}, false});
    for (const auto& camo : t->camos) g.camos.push_back({camo.cell3, camo.number});
    for (const auto& a : t->attachments) g.attachments.push_back({a.reference_name, a.name_key});
    c.grenmark = std::move(g);
  }
  if (const auto* t = ostvald::ostvald_catalog()) {
    // No camos are filled in for this game, so its camo list stays empty.
    CacGameContent g;
    for (const auto& gun : t->guns)
      g.weapons.push_back({gun.name, gun.display_key, gun.number, gun.gun_class, gun.attachments, {}, false});
    for (const auto& a : t->attachments) g.attachments.push_back({a.name, a.display_key});
    c.ostvald = std::move(g);
  }
  if (const auto* t = sorrel::sorrel_tables_if_built()) {
    CacGameContent g;
    for (const auto& gun : t->guns) {
      // The flag is true exactly when the gun lists at least one camo slot; pick_command reads it
      // to decide whether a camo popup follows.
      CacWeapon w{gun.name, gun.display_key, gun.stat_number, static_cast<std::uint8_t>(gun.weapon_class),
                  gun.attachments, {}, !gun.camo_slots.empty()};
      for (std::uint32_t n : gun.camo_slots) w.camos.push_back(n);
      g.weapons.push_back(std::move(w));
    }
    // Columns 1 to 4 of the camo table: the name key comes second.
    for (const auto& camo : t->camos) g.camos.push_back({camo.texts[1], camo.number});
    for (const auto& a : t->attachments) g.attachments.push_back({a.name, a.display_key});
    c.sorrel = std::move(g);
  }
  return c;
}

CacContents cac_contents() {
  {
    // The lock covers only the override's copy and is released before the installed tables are
    // read.
    std::lock_guard lock(override_lock);
    if (override_contents) return *override_contents;
  }
  return installed_cac_contents();
}

void cac_contents_override(std::shared_ptr<const CacContents> contents) {
  std::lock_guard lock(override_lock);
  override_contents = std::move(contents);
}

// The pointer refers into game's own weapon list and is valid only while that object lives
// unchanged.
const CacWeapon* cac_weapon_by_id(const CacGameContent& game, std::int32_t id) {
  for (const auto& w : game.weapons)
    if (w.id == id) return &w;
  return nullptr;
}

}  // namespace ui::cac_popups
