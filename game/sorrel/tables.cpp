#include "game/sorrel/tables.hpp"

#include "drelk/install/install.hpp"
#include "engine/core/log.hpp"

namespace sorrelguns {

const base::Result<tosvik::SorrelTables>& sorrel_tables() {
  static const base::Result<tosvik::SorrelTables> tables = [] {
    tosvik::TablesNotes notes;
    auto built = tosvik::build_sorrel_tables(drelk::tosvik_install_dir(), &notes);
    for (const tosvik::TablesNote& n : notes) {
      if (n.warning) eng::log::warn("{}", n.text);
      else eng::log::info("{}", n.text);
    }
    return built;
  }();
  return tables;
}

}  // namespace sorrelguns
