/*
 * Copies the table under its read lock; a missing table reads as empty.
 */
#include "game/gunmodel/camo_table.hpp"

namespace gunmodel {

CamoTable CustomCamos::snapshot() const {
  if (!table) return {};
  auto r = table->read();
  if (r.poisoned()) return {};
  return *r;
}

}  // namespace gunmodel
