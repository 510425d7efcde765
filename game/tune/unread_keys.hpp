#pragma once
// The tuning file's keys that nothing read: a key the file sets is only ever
// read by the feature that declares it, so one that no lookup of a run asked
// for is mistyped, or one the game no longer has (or its feature did not run).
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace tune {

// The keys the tuning file sets that no lookup of this run asked for, in key
// order, with the line of the file that sets each.
std::vector<std::pair<std::string, std::size_t>> unread_file_keys();
// Says them in the log, once each (the program's end calls it).
void warn_unread_file_keys();

}  // namespace tune
