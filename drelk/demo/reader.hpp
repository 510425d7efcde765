#pragma once
// Reads recorded demo files held in memory: the records, the Huffman-coded
// server messages and their commands (game states, server commands,
// delta-coded snapshots of entities and clients, client names).
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "drelk/demo/columns.hpp"

namespace drelk::demo {

// One value per column of the state's kind (column 0 is the number); float
// fields hold the bits of a 32-bit float.
using DemoState = std::vector<std::uint32_t>;

struct DemoSnapshot {
  std::int32_t server_time = 0;
  std::vector<DemoState> entities;
  std::vector<DemoState> clients;
};

struct DemoClientInfo {
  std::int32_t server_time = 0;
  std::uint8_t client = 0;
  std::string name;
};

struct DemoServerCommand {
  std::int32_t server_time = 0;
  std::string text;
};

struct ParsedDemo {
  std::uint32_t protocol = 0;
  std::map<std::uint32_t, std::string> config_strings;
  std::vector<DemoClientInfo> client_info_history;
  std::map<std::uint8_t, std::pair<std::string, std::string>> client_info;
  std::vector<DemoServerCommand> server_commands;
  std::vector<DemoSnapshot> snapshots;
  std::vector<std::array<std::uint32_t, 13>> archive_records;
  std::array<std::int32_t, 2> game_state_tail{};
  // What the reading met that a whole, undamaged demo does not have.
  std::size_t file_size = 0;
  std::optional<std::size_t> records_end_at;  // a record cut short here: the file ends early
  std::size_t damaged_messages = 0;           // messages that ended in damage (their rest dropped)
};

// Limits on what one snapshot can hold: entity numbers run to 1023 and
// client numbers to 63, so a longer list repeats numbers and is dropped.
inline constexpr std::size_t kMaxSnapshotEntities = 1024;
inline constexpr std::size_t kMaxSnapshotClients = 64;

// Parses a whole demo. A cut-off or damaged message ends that message (a
// damaged snapshot is dropped); an unknown record type or an unsupported
// protocol fails the parse.
base::Result<ParsedDemo> demo_parse(std::span<const std::uint8_t> file);

// The ways a parsed demo shows damage, one line each (empty for a whole
// one): records that end early, damaged messages, and player entities whose
// numbers the demo's game state does not list as clients.
std::vector<std::string> demo_damage(const ParsedDemo& demo);

// Field access on decoded states by field name.
std::optional<std::uint32_t> demo_state_field(StateKind kind, const DemoState& state, std::string_view name);
std::uint32_t demo_entity_type(const DemoState& entity);
std::array<float, 3> demo_entity_origin(const DemoState& entity);
std::array<float, 3> demo_entity_angles(const DemoState& entity);

}  // namespace drelk::demo
