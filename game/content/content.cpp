/*
 * Gives checked access to the record's zones, grows the list by one zone and makes a record with
 * empty caches. The zone list is shared and const, so growth fills a new vector and swaps the
 * pointer.
 */
#include "game/content/content.hpp"

#include "base/panic.hpp"
#include "drelk/xanim/anim.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/models/zone_model.hpp"

namespace content {

const drelk::Zone& Content::zone(std::size_t i) const {
  if (i >= zone_count()) base::panic("content: zone index out of range");
  return (*zones)[i];
}

std::shared_ptr<const drelk::Zone> content_append_zone(Content& c, const drelk::Zone& zone) {
  auto zones = std::make_shared<std::vector<drelk::Zone>>();
  zones->reserve(c.zone_count() + 1);
  if (c.zones) zones->insert(zones->end(), c.zones->begin(), c.zones->end());
  zones->push_back(zone);
  std::shared_ptr<const std::vector<drelk::Zone>> held = std::move(zones);
  c.zones = held;
  // Points at the last zone but shares ownership of the whole vector, so the zone outlives a later
  // replacement of c.zones.
  return std::shared_ptr<const drelk::Zone>(held, &held->back());
}

Content new_model_spawn_ctx(std::shared_ptr<const std::vector<drelk::Zone>> zones,
                            std::shared_ptr<const drelk::QzdArchiveSet> archives) {
  Content c;
  c.zones = std::move(zones);
  c.archives = std::move(archives);
  return c;
}

}  // namespace content
