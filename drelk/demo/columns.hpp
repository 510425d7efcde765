#pragma once
// Column layouts of the demo snapshot states: for each state kind, the
// column of each network field name and the number of columns. Built once.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace drelk::demo {

enum class StateKind : std::uint8_t { Entity = 0, Player = 1, Client = 2, HudElement = 3, Objective = 4 };

struct NetField {
  std::string name;
  std::int32_t bits;
  std::int32_t flags;
};

struct ColumnLayout {
  std::unordered_map<std::string, std::uint32_t> columns;
  std::uint32_t count = 0;
  std::optional<std::uint32_t> column(std::string_view name) const;
};

// The field lists of a kind, in the game's order (13 lists for entities).
const std::vector<std::vector<NetField>>& net_field_lists(StateKind kind);

// The layout of a kind; built on first use from any thread.
const ColumnLayout& column_layout(StateKind kind);

}  // namespace drelk::demo
