#pragma once
// The process-wide Sorrel gun tables: built once, by the first caller on
// any thread (the start-up's warm-up thread, usually), from the Sorrel
// install; later callers get the same outcome (tests forget it to build
// it again from another install).
#include "base/error.hpp"
#include "tosvik/guns/tables.hpp"

namespace sorrel {

const base::Result<tosvik::SorrelTables>& sorrel_tables();
// Forgets the tables so the next use reads the install again (for tests).
void forget_sorrel_tables();

// The tables when they were built, else none.
inline const tosvik::SorrelTables* sorrel_tables_if_built() {
  const auto& t = sorrel_tables();
  return t ? &*t : nullptr;
}

}  // namespace sorrel
