/*
 * Builds the Sorrel gun tables on first use and keeps the outcome, a failure included, until it is
 * forgotten.
 */
#include "game/sorrel/tables.hpp"

#include "base/built_once.hpp"
#include "drelk/install/install.hpp"
#include "engine/core/log.hpp"

namespace sorrel {

namespace {
base::BuiltOnce<base::Result<tosvik::SorrelTables>>& tables_once() {
  static base::BuiltOnce<base::Result<tosvik::SorrelTables>> once;
  return once;
}
}  // namespace

void forget_sorrel_tables() { tables_once().forget(); }

const base::Result<tosvik::SorrelTables>& sorrel_tables() {
  return tables_once().get([] {
    // The notes are logged inside the build, so they appear once per build and not on each call.
    tosvik::TablesNotes notes;
    auto built = tosvik::build_sorrel_tables(drelk::tosvik_install_dir(), &notes);
    for (const tosvik::TablesNote& n : notes) {
      if (n.warning) eng::log::warn("{}", n.text);
      else eng::log::info("{}", n.text);
    }
    return built;
  });
}

}  // namespace sorrel
