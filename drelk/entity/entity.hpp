#pragma once
// Map entity strings: "{ "key" "value" ... }" blocks, parsed into entities
// that keep their pairs as written.
#include <array>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace drelk {

// One map entity: its key-value pairs in the order written, a repeated key
// kept as often as it is written. Looking a key up finds its last value.
class MapEntity {
 public:
  using Pair = std::pair<std::string, std::string>;
  MapEntity() = default;
  MapEntity(std::initializer_list<Pair> pairs) : pairs_(pairs) {}

  const std::vector<Pair>& pairs() const { return pairs_; }
  std::vector<Pair>::const_iterator begin() const { return pairs_.begin(); }
  std::vector<Pair>::const_iterator end() const { return pairs_.end(); }
  std::size_t size() const { return pairs_.size(); }
  bool empty() const { return pairs_.empty(); }

  // The last pair of a key (exact bytes); end() when the key is missing.
  std::vector<Pair>::const_iterator find(std::string_view key) const;
  bool contains(std::string_view key) const { return find(key) != end(); }
  // The last value of a key; std::out_of_range when it is missing.
  const std::string& at(std::string_view key) const;
  // The last value of a key, added at the end when it is missing.
  std::string& operator[](std::string_view key);
  // Appends a pair, keeping any earlier one of that key.
  void add(std::string key, std::string value) { pairs_.emplace_back(std::move(key), std::move(value)); }

  bool operator==(const MapEntity&) const = default;

 private:
  std::vector<Pair> pairs_;
};
using EntVec3 = std::array<float, 3>;

// Entities in the order in which they close, their pairs in file order. Never
// fails.
std::vector<MapEntity> parse_entity_string(std::string_view text);
std::optional<std::string> ent_get(const MapEntity& e, std::string_view key);
std::optional<EntVec3> ent_vec3(const MapEntity& e, std::string_view key);
std::optional<EntVec3> ent_origin(const MapEntity& e);
// (pitch, yaw, roll) in degrees: "angles", else (0, "angle", 0), else zeros.
EntVec3 ent_angles(const MapEntity& e);
std::string ent_classname(const MapEntity& e);

// A whole word as f32: decimal with sign, fraction and exponent, or the words
// for infinity and NaN; nothing else (no blanks).
std::optional<float> parse_f32_word(std::string_view word);

}  // namespace drelk
