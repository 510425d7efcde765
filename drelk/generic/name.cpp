#include "drelk/generic/name.hpp"

#include <deque>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace drelk {
namespace {

// Entries live in a deque (they never move) and are never freed; the map
// is keyed by views of their texts.
struct Table {
  std::shared_mutex lock;
  std::deque<std::string> entries;
  std::unordered_map<std::string_view, const std::string*> by_text;
};
Table& table() {
  static Table* t = new Table();  // never destroyed: names may be read while the program exits
  return *t;
}

}  // namespace

const std::string* GenericName::intern(std::string_view text) {
  if (text.empty()) return nullptr;
  Table& t = table();
  {
    std::shared_lock read(t.lock);
    if (auto it = t.by_text.find(text); it != t.by_text.end()) return it->second;
  }
  std::unique_lock write(t.lock);
  if (auto it = t.by_text.find(text); it != t.by_text.end()) return it->second;
  const std::string* entry = &t.entries.emplace_back(text);
  t.by_text.emplace(std::string_view(*entry), entry);
  return entry;
}

std::size_t GenericName::table_size() {
  Table& t = table();
  std::shared_lock read(t.lock);
  return t.entries.size();
}

}  // namespace drelk
