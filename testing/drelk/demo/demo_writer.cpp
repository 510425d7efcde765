/*
 * Turns states, snapshots, game states and commands into the bit and byte stream a demo reader
 * consumes, and wraps such messages into file records. The message writers append to a DemoBits in
 * the order the reader takes things out, so a swapped or dropped put shifts what follows. States
 * pass through demo_write_delta_state, which uses demo_write_field and write_value to send
 * differences from a previous state. The finished bytes go to demo_message_record, which
 * Huffman-codes them and appends a record to the file vector.
 */
#include "testing/drelk/demo/demo_writer.hpp"

#include <bit>
#include <cmath>
#include <cstdlib>

#include "testing/drelk/demo/huffman_writer.hpp"

namespace testing {

using drelk::demo::column_layout;
using drelk::demo::entity_list_for_type;
using drelk::demo::resolved_list;
using drelk::demo::ResolvedField;

// State columns are plain 32-bit words, so a float is stored by its bits: 1.0f is 0x3F800000.
std::uint32_t fbits(float f) { return std::bit_cast<std::uint32_t>(f); }

DemoState demo_state(StateKind kind, std::uint32_t number, const std::map<std::string, std::uint32_t>& fields) {
  DemoState s(column_layout(kind).count, 0);
  // Column 0 is the state's number. The delta writers leave it out of their comparison, as the
  // callers send it separately.
  s[0] = number;
  for (const auto& [name, v] : fields) {
    auto col = column_layout(kind).column(name);
    if (!col) std::abort();  // a test names a field no table has
    s[*col] = v;
  }
  return s;
}

namespace {

// Maps a full turn to 65536 steps and keeps the low 16 bits: 90 degrees is 16384, -90 is 0xC000
// and 360 wraps to 0. Angles between steps are rounded, so they do not come back exactly.
void write_angle(DemoBits& w, std::uint32_t value) {
  const float f = std::bit_cast<float>(value);
  w.u16(static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(f * 65536.0f / 360.0f))));
}

// Writes v in the form that code selects. Some forms send v XOR p, so p has to be the value the
// reader holds; others send v itself and ignore p.
void write_value(DemoBits& w, std::int32_t code, std::uint32_t p, std::uint32_t v, std::int32_t time) {
  (void)time;
  switch (code) {
    case 0:
      // Masking off the sign catches both float zeros; the second bit then tells them apart, 0 for
      // plus and 1 for minus zero.
      if ((v & 0x7FFFFFFFu) == 0) {
        w.put(false), w.put(v != 0);
      } else {
        w.put(true), w.put(true), w.u32(v ^ p);
      }
      return;
    case -89:
      w.put(true), w.u32(v ^ p);
      return;
    case -99:
      if (v == 0) {
        w.put(false);
      } else {
        w.put(true), w.put(true), w.u32(v ^ p);
      }
      return;
    case -100:
      if (v == 0) {
        w.put(false);
      } else {
        w.put(true), write_angle(w, v);
      }
      return;
    case -87:
      write_angle(w, v);
      return;
    case -88:
      w.u32(v ^ p);
      return;
    case -98:
      // Sends the low 24 bits; the top byte of v is lost.
      w.put(true), w.byte(v), w.byte(v >> 8), w.byte(v >> 16);
      return;
    case -97:
      w.put(true), w.u32(v);
      return;
    case -96:
      // 1022 takes one bit and 0 takes two. Other values take two clear bits, then the low two
      // bits and a byte: 5 is sent as 1 and 1. Ten bits fit, so v may be at most 1023.
      if (v == 1022) {
        w.put(true);
      } else if (v == 0) {
        w.put(false), w.put(true);
      } else {
        w.put(false), w.put(false), w.bits(v & 3, 2), w.byte(v >> 2);
      }
      return;
    case -95:
      // Sends hundreds in seven bits, so v must be a multiple of 100 up to 12700 to survive; 250
      // would come back as 200.
      w.bits(v / 100, 7);
      return;
    case -94:
    case -93:
      w.byte(v);
      return;
    case -86:
      // Tenths above 1.4 in five bits: 1.4 is 0, 2.0 is 6 and the largest value is 4.5.
      w.bits(static_cast<std::uint32_t>(std::lround((std::bit_cast<float>(v) - 1.4f) * 10.0f)), 5);
      return;
    case -85:
      // The top byte is sent in steps of 8 to fit five bits, so 255 goes out as 31.
      w.put(false), w.put(false), w.byte(v), w.byte(v >> 8), w.byte(v >> 16), w.bits((v >> 24) / 8, 5);
      return;
    case -92:
    case -91:
    case -90: {
      // Wide messages carry the whole float. The others carry a whole number from -32768 to 32767
      // and lose any fraction. With 100 against 98, 32868 XOR 32866 gives 6.
      if (w.wide_positions) {
        w.u32(v);
        return;
      }
      const auto n = static_cast<std::int64_t>(std::bit_cast<float>(v));
      const auto pi = static_cast<std::int64_t>(std::trunc(std::bit_cast<float>(p)));
      w.put(true), w.bits(static_cast<std::uint32_t>(((n + 32768) ^ (pi + 32768)) & 0xFFFF), 16);
      return;
    }
    default: {
      if (v == 0) {
        w.put(false);
        return;
      }
      w.put(true);
      // The code's size is the bit width and its sign plays no part here. The odd bits go first,
      // then whole bytes: at width 10, 0x2A5 sends the two bits 01 and the byte 0xA9.
      const std::uint32_t width = static_cast<std::uint32_t>(std::abs(code));
      const std::uint64_t mask = width == 32 ? 0xFFFFFFFFull : ((1ull << width) - 1);
      const std::uint64_t x = (v ^ p) & mask;
      const std::uint32_t low = width % 8;
      w.bits(static_cast<std::uint32_t>(x & ((1u << low) - 1)), static_cast<int>(low));
      for (std::uint32_t s = low; s < width; s += 8) w.byte(static_cast<std::uint32_t>(x >> s));
      return;
    }
  }
}

}  // namespace

void demo_write_field(DemoBits& w, const ResolvedField& f, std::uint32_t prev, std::uint32_t value, bool reset,
                      std::int32_t time) {
  // On a reset, fields with hint 3 are coded against zero. One that goes from 5 to 5 then still
  // counts as changed and is sent in full.
  const bool against_zero = reset && f.hint == 3;
  const std::uint32_t p = against_zero ? 0 : prev;
  // Fields with hint 2 have no changed bit and are written even when equal.
  if (against_zero || f.hint != 2) {
    w.put(value != p);
    if (value == p) return;
  }
  write_value(w, f.bits, p, value, time);
}

void demo_write_entity_index(DemoBits& w, std::int32_t& last, std::int32_t n) {
  // The next number in line costs one bit, which is why callers start last at -1: entity 0 is then
  // the cheap case. From 10, number 20 goes as the difference 10 in four bits, while 26 is 16 away
  // and goes as a full ten-bit number.
  if (n == last + 1) {
    w.put(true);
  } else if (n >= last && n - last < 16) {
    w.put(false), w.put(false), w.bits(static_cast<std::uint32_t>(n - last), 4);
  } else {
    w.put(false), w.put(true), w.bits(static_cast<std::uint32_t>(n), 10);
  }
  last = n;
}

void demo_write_delta_state(DemoBits& w, StateKind kind, const DemoState& prev, const DemoState* next,
                            std::int32_t time) {
  // A null next is one set bit and nothing more. Otherwise a clear bit follows, then a bit that
  // says whether anything changed.
  if (!next) {
    w.put(true);
    return;
  }
  w.put(false);
  bool same = true;
  for (std::size_t i = 1; i < next->size(); ++i) same = same && (*next)[i] == prev[i];
  w.put(!same);
  if (same) return;
  const bool entity = kind == StateKind::Entity;
  auto first = resolved_list(kind, 0);
  // For entities, the first field of list 0 holds the type, and the type in next picks the table
  // for the rest.
  auto table = entity ? resolved_list(kind, entity_list_for_type((*next)[first[0].column])) : first;
  // Counts fields up to the last changed one, and is at least 1 because the first is always sent.
  // With changes at rows 2 and 5 it is 6, and the unchanged rows between are written too.
  std::uint32_t n = 1;
  for (std::size_t i = 0; i < table.size(); ++i)
    if ((*next)[table[i].column] != prev[table[i].column]) n = static_cast<std::uint32_t>(i + 1);
  w.bits(n, entity ? 6 : 5);
  // Written from list 0, since the reader has to know the type before it can pick the table.
  demo_write_field(w, first[0], prev[first[0].column], (*next)[first[0].column], false, time);
  for (std::size_t i = 1; i < n; ++i)
    demo_write_field(w, table[i], prev[table[i].column], (*next)[table[i].column], false, time);
}

// Writes one snapshot in fixed order: header, player, skipped groups, HUD, entities, clients. The
// entity and client lists must be sorted by number, as both are merged in one pass.
void demo_write_snapshot(DemoBits& w, const DemoSnapshotOut& s) {
  w.byte(6);
  w.u32(static_cast<std::uint32_t>(s.server_time));
  w.byte(s.delta);
  w.byte(0);
  // Player fields up to the last changed one.
  w.put(s.reset);
  auto table = resolved_list(StateKind::Player);
  // With no player state this stays 0 and the field loop does not run. On a reset, hint 3 fields
  // extend the count even when unchanged, so the reader gets them again.
  std::uint32_t n = 0;
  if (!s.player.empty())
    for (std::size_t i = 0; i < table.size(); ++i)
      if (s.player[table[i].column] != s.player_prev[table[i].column] || (s.reset && table[i].hint == 3))
        n = static_cast<std::uint32_t>(i + 1);
  w.bits(n, 8);
  for (std::size_t i = 0; i < n; ++i)
    demo_write_field(w, table[i], s.player_prev[table[i].column], s.player[table[i].column], s.reset, s.server_time);
  w.put(false);                                  // no skipped mask group
  w.put(false);                                  // no four groups
  for (int g = 0; g < 8; ++g) w.put(false);      // eight groups
  w.put(false);                                  // no objectives
  w.put(s.hud);
  if (s.hud) {
    auto hud = resolved_list(StateKind::HudElement);
    for (int g = 0; g < 2; ++g) {
      // The count has five bits, so a group holds at most 31 elements, and hud_prev needs an entry
      // for each of them.
      w.bits(static_cast<std::uint32_t>(s.hud_next[g].size()), 5);
      for (std::size_t e = 0; e < s.hud_next[g].size(); ++e) {
        w.bits(s.hud_last_field[g], 6);
        // The last field is included: 39 writes rows 0 to 39, or fewer if the table is shorter.
        for (std::uint32_t r = 0; r <= s.hud_last_field[g] && r < hud.size(); ++r)
          demo_write_field(w, hud[r], s.hud_prev[g][e][hud[r].column], s.hud_next[g][e][hud[r].column], false,
                           s.server_time);
      }
    }
  }
  w.put(false);  // no 128 skipped bytes
  // Entities.
  std::int32_t last = -1;
  std::size_t oi = 0;
  auto write_entity = [&](std::uint32_t num, const DemoState& prev, const DemoState* next) {
    demo_write_entity_index(w, last, static_cast<std::int32_t>(num));
    demo_write_delta_state(w, StateKind::Entity, prev, next, s.server_time);
  };
  const DemoState zero(column_layout(StateKind::Entity).count, 0);
  // Walks old and new together. With old 2 and 5 and new 5 and 7, entity 2 is removed, 5 is
  // written if it changed, and 7 is written against its baseline or zeros.
  for (const auto& e : s.entities) {
    while (oi < s.old_entities.size() && s.old_entities[oi][0] < e[0]) {
      write_entity(s.old_entities[oi][0], s.old_entities[oi], nullptr);
      ++oi;
    }
    if (oi < s.old_entities.size() && s.old_entities[oi][0] == e[0]) {
      // An unchanged entity writes nothing and does not move last, so the next index is still
      // counted from the last one written.
      if (s.old_entities[oi] != e) write_entity(e[0], s.old_entities[oi], &e);
      ++oi;
    } else {
      auto b = s.baselines.find(e[0]);
      write_entity(e[0], b == s.baselines.end() ? zero : b->second, &e);
    }
  }
  for (; oi < s.old_entities.size(); ++oi) write_entity(s.old_entities[oi][0], s.old_entities[oi], nullptr);
  // Number 1023 ends the list, so no entity may use it.
  demo_write_entity_index(w, last, 1023);
  // Clients.
  std::int32_t last_client = -1;
  const DemoState zero_client(column_layout(StateKind::Client).count, 0);
  oi = 0;
  auto write_client = [&](std::uint32_t num, const DemoState& prev, const DemoState* next) {
    // A set bit announces another client, and the clear bit at the very end closes the list.
    // Numbers out of line take six bits, so they stop at 63.
    w.put(true);
    if (static_cast<std::int32_t>(num) == last_client + 1) {
      w.put(true);
    } else {
      w.put(false), w.bits(num, 6);
    }
    last_client = static_cast<std::int32_t>(num);
    demo_write_delta_state(w, StateKind::Client, prev, next, s.server_time);
  };
  for (const auto& c : s.clients) {
    while (oi < s.old_clients.size() && s.old_clients[oi][0] < c[0]) {
      write_client(s.old_clients[oi][0], s.old_clients[oi], nullptr);
      ++oi;
    }
    if (oi < s.old_clients.size() && s.old_clients[oi][0] == c[0]) {
      if (s.old_clients[oi] != c) write_client(c[0], s.old_clients[oi], &c);
      ++oi;
    } else {
      // Clients have no baselines; a new one is coded against zeros.
      write_client(c[0], zero_client, &c);
    }
  }
  for (; oi < s.old_clients.size(); ++oi) write_client(s.old_clients[oi][0], s.old_clients[oi], nullptr);
  w.put(false);
}

// Does not set w.wide_positions from g.protocol; the caller has to keep the two in step before
// baselines are written.
void demo_write_game_state(DemoBits& w, const DemoGameStateOut& g) {
  w.byte(1);
  w.u32(0);
  if (!g.config_strings.empty()) {
    w.byte(2);
    w.u32(static_cast<std::uint32_t>(g.config_strings.size()));
    for (const auto& [index, text] : g.config_strings) {
      w.u32(index);
      w.string(text);
    }
  }
  std::int32_t last = -1;
  const DemoState zero(column_layout(StateKind::Entity).count, 0);
  // The baselines share one running index, so in ascending order they get the short forms. Each is
  // coded against zeros.
  for (const auto& b : g.baselines) {
    w.byte(3);
    demo_write_entity_index(w, last, static_cast<std::int32_t>(b[0]));
    demo_write_delta_state(w, StateKind::Entity, zero, &b, 0);
  }
  w.byte(0);
  w.u32(static_cast<std::uint32_t>(g.tail[0]));
  w.u32(static_cast<std::uint32_t>(g.tail[1]));
  w.u32(0);
  // Protocol 18 alone has one more word here.
  if (g.protocol == 18) w.u32(0);
}

void demo_write_server_command(DemoBits& w, std::uint32_t seq, std::string_view text) {
  w.byte(4);
  w.u32(seq);
  w.string(text);
}

void demo_write_client_info(DemoBits& w, std::uint32_t client, std::string_view name, std::string_view info) {
  w.byte(11);
  w.byte(client);
  w.string(name);
  w.string(info);
}

namespace {
void le32(std::vector<std::uint8_t>& f, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) f.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
}  // namespace

// Takes length as given and does not check it against payload, so a test can write a record whose
// length disagrees.
void demo_raw_message_record(std::vector<std::uint8_t>& file, std::int32_t seq, std::int32_t length,
                             const std::vector<std::uint8_t>& payload) {
  file.push_back(0);
  le32(file, static_cast<std::uint32_t>(seq));
  le32(file, static_cast<std::uint32_t>(length));
  le32(file, 0);
  file.insert(file.end(), payload.begin(), payload.end());
}

void demo_message_record(std::vector<std::uint8_t>& file, std::int32_t seq, const std::vector<std::uint8_t>& decoded) {
  auto coded = demo_huffman_encode(decoded);
  // The length counts the zero word ahead of the payload, hence the 4: 100 coded bytes give 104.
  demo_raw_message_record(file, seq, static_cast<std::int32_t>(coded.size() + 4), coded);
}

void demo_protocol_record(std::vector<std::uint8_t>& file, std::uint32_t protocol) {
  file.push_back(2);
  le32(file, protocol);
  // Twelve zero bytes fill the record up to 17 bytes.
  file.insert(file.end(), 12, 0);
}

void demo_archive_record(std::vector<std::uint8_t>& file, const std::array<std::uint32_t, 13>& values) {
  file.push_back(1);
  for (auto v : values) le32(file, v);
}

// Starts like a message, but with sequence -1 and length 0, and stops there: 9 bytes with no zero
// word or payload.
void demo_end_record(std::vector<std::uint8_t>& file) {
  file.push_back(0);
  le32(file, 0xFFFFFFFFu);
  le32(file, 0);
}

}  // namespace testing
