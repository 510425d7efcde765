#include "game/gunmodel/camo_table.hpp"

namespace gunmodel {

base::SharedGuarded<CamoTable>& custom_camo_table() {
  static base::SharedGuarded<CamoTable> table;
  return table;
}

}  // namespace gunmodel
