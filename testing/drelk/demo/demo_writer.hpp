#pragma once
// Writes recorded demo files: messages coded field by field the way the
// reader decodes them, Huffman coding, and the file's records. Values are
// written with the plainest coding that carries them exactly.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "drelk/demo/columns.hpp"
#include "drelk/demo/reader.hpp"

namespace testing {

using drelk::demo::DemoState;
using drelk::demo::StateKind;

// A decoded message being written. Bytes go at the end; bits fill a byte
// taken at the end when the previous bit byte is full, as the reader takes
// them.
struct DemoBits {
  std::vector<std::uint8_t> bytes;
  std::size_t bit = 0;
  bool wide_positions = false;  // protocol 18 and later

  void byte(std::uint32_t v) { bytes.push_back(static_cast<std::uint8_t>(v)); }
  void u16(std::uint32_t v) { byte(v), byte(v >> 8); }
  void u32(std::uint32_t v) { u16(v), u16(v >> 16); }
  void string(std::string_view s) {
    for (char c : s) byte(static_cast<std::uint8_t>(c));
    byte(0);
  }
  void put(bool b) {
    if ((bit & 7) == 0) {
      bit = bytes.size() * 8;
      bytes.push_back(0);
    }
    if (b) bytes[bit >> 3] = static_cast<std::uint8_t>(bytes[bit >> 3] | (1u << (bit & 7)));
    ++bit;
  }
  void bits(std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) put((v >> i) & 1u);
  }
};

std::uint32_t fbits(float f);
// A state of a kind with named fields set (floats pass their bits).
DemoState demo_state(StateKind kind, std::uint32_t number, const std::map<std::string, std::uint32_t>& fields);

// One field with its changed bit as the reader expects.
void demo_write_field(DemoBits& w, const drelk::demo::ResolvedField& f, std::uint32_t prev, std::uint32_t value,
                      bool reset, std::int32_t time);
void demo_write_entity_index(DemoBits& w, std::int32_t& last, std::int32_t n);
// A delta state: `next` null writes "removed".
void demo_write_delta_state(DemoBits& w, StateKind kind, const DemoState& prev, const DemoState* next,
                            std::int32_t time);

struct DemoSnapshotOut {
  std::int32_t server_time = 0;
  std::uint8_t delta = 0;
  bool reset = false;
  DemoState player_prev, player;  // both empty: no player fields
  // Sorted by number. Old entities left out of `entities` are written as
  // removed; unchanged ones are not mentioned; new ones go against
  // `baselines` (zero when absent).
  std::vector<DemoState> old_entities, entities;
  std::vector<DemoState> old_clients, clients;
  std::map<std::uint32_t, DemoState> baselines;
  // HUD elements per group, written against the previous ones.
  bool hud = false;
  std::array<std::vector<DemoState>, 2> hud_prev, hud_next;
  std::array<std::uint32_t, 2> hud_last_field{39, 39};
};
void demo_write_snapshot(DemoBits& w, const DemoSnapshotOut& s);

struct DemoGameStateOut {
  std::vector<std::pair<std::uint32_t, std::string>> config_strings;
  std::vector<DemoState> baselines;
  std::array<std::int32_t, 2> tail{};
  std::uint32_t protocol = 17;
};
void demo_write_game_state(DemoBits& w, const DemoGameStateOut& g);
void demo_write_server_command(DemoBits& w, std::uint32_t seq, std::string_view text);
void demo_write_client_info(DemoBits& w, std::uint32_t client, std::string_view name, std::string_view info);

// File records.
void demo_message_record(std::vector<std::uint8_t>& file, std::int32_t seq, const std::vector<std::uint8_t>& decoded);
void demo_raw_message_record(std::vector<std::uint8_t>& file, std::int32_t seq, std::int32_t length,
                             const std::vector<std::uint8_t>& payload);
void demo_protocol_record(std::vector<std::uint8_t>& file, std::uint32_t protocol);
void demo_archive_record(std::vector<std::uint8_t>& file, const std::array<std::uint32_t, 13>& values);
void demo_end_record(std::vector<std::uint8_t>& file);

}  // namespace testing
