#pragma once
// The field tables of the demo snapshot states: for each state kind the
// coded fields in file order (name, bit code, change hint), and the column
// (value slot) of each field name. Built once.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace drelk::demo {

enum class StateKind : std::uint8_t { Entity = 0, Player = 1, Client = 2, HudElement = 3, Objective = 4 };

struct NetField {
  std::string_view name;
  std::int32_t bits;  // > 0 unsigned width, 0 float, -8/-16 signed, -85..-100 special codings
  std::int32_t hint;  // 2: no changed bit; 3: read against zero after a reset
};

// A field with its name resolved to a column.
struct ResolvedField {
  std::uint32_t column;
  std::int32_t bits;
  std::int32_t hint;
};

struct ColumnLayout {
  std::unordered_map<std::string, std::uint32_t> columns;
  std::uint32_t count = 0;
  std::optional<std::uint32_t> column(std::string_view name) const;
};

// The field lists of a kind, in file order. Entities have 13 lists: the
// general one, then types 1, 2, 3, 4, 6, 7, 8, 9, 12, 13, 14 and 17.
const std::vector<std::span<const NetField>>& net_field_lists(StateKind kind);

// The layout of a kind: column 0 is "number", then each distinct field name
// in order of first occurrence. Built on first use from any thread.
const ColumnLayout& column_layout(StateKind kind);

// The resolved list of a kind (list 0 for all kinds but entities).
std::span<const ResolvedField> resolved_list(StateKind kind, std::size_t list = 0);

// The entity list index used for an entity type (17 and above share one).
std::size_t entity_list_for_type(std::uint32_t type);

}  // namespace drelk::demo
