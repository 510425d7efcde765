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

Content new_model_spawn_ctx(std::shared_ptr<const std::vector<drelk::Zone>> zones,
                            std::shared_ptr<const drelk::QzdArchiveSet> archives) {
  Content c;
  c.zones = std::move(zones);
  c.archives = std::move(archives);
  return c;
}

}  // namespace content
