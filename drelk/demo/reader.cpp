/*
 * Walks the records of a demo file in order, Huffman-decodes the message records and applies their
 * commands to one parser that carries state from message to message. A game state supplies
 * baselines, config strings and client names; snapshots are then rebuilt in full from deltas
 * against an earlier snapshot, a baseline or zeros. Read errors inside a message set a sticky
 * overflow flag, which drops the unfinished snapshot and counts the message as damaged, while a
 * cut-off record ends the walk and keeps what was parsed. The protocol record has to precede the
 * messages, because it decides how positions are coded. The functions at the end query the
 * finished result.
 */
#include "drelk/demo/reader.hpp"

#include <set>

#include <bit>
#include <cmath>
#include <cstring>
#include <fmt/format.h>
#include <limits>

#include "base/utf8.hpp"
#include "drelk/demo/huffman.hpp"

namespace drelk::demo {
namespace {

constexpr std::size_t kRing = 2048;
// A base whose first state lies at most 1920 entries back still has its states in the ring of
// 2048, since nothing written later has wrapped onto them.
constexpr std::int64_t kMaxCounterLag = 1920;
constexpr int kObjectives = 16;
// Equals the largest value of the 5-bit element count, so a decoded count cannot index past a
// group.
constexpr int kHudPerGroup = 31;

// States hold each field as 32 raw bits; these two convert between that form and a float without
// changing a bit.
float as_float(std::uint32_t bits) { return std::bit_cast<float>(bits); }
std::uint32_t as_bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// A float converted toward zero; not-a-number gives 0, the rest saturates.
std::int64_t float_to_int(std::uint32_t bits) {
  const float f = as_float(bits);
  if (std::isnan(f)) return 0;
  // As a float this limit rounds up to 2147483648, so the comparison catches exactly the values
  // that do not fit 32 signed bits.
  if (f >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
  if (f <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int64_t>(std::trunc(f));
}

// One decoded message: bytes come from the byte cursor, bits from whole
// bytes the byte cursor hands over; reading past the end sets `overflow`.
struct Msg {
  std::span<const std::uint8_t> data;
  // The two cursors interleave: after one bit is read from byte 0, a byte read takes byte 1, and
  // the next bit is still bit 1 of byte 0. When those eight bits are used up, the bit cursor
  // claims byte 2.
  std::size_t byte = 0;
  std::size_t bit = 0;
  // Never cleared once set. Reads past the end return 0, which looks like valid data, so callers
  // must test this flag before they store or trust a result.
  bool overflow = false;
  bool wide_positions = false;  // protocol 18 and later
  // Number of the entity read last; later numbers are coded relative to it. It is reset to -1 so
  // that a plain "next" gives entity 0.
  std::int32_t last_entity = -1;

  std::uint32_t read_byte() {
    if (byte >= data.size()) {
      overflow = true;
      return 0;
    }
    return data[byte++];
  }
  std::uint32_t read_bit() {
    if ((bit & 7) == 0) {
      if (byte >= data.size()) {
        overflow = true;
        return 0;
      }
      bit = byte * 8;
      ++byte;
    }
    const std::uint32_t v = (data[bit >> 3] >> (bit & 7)) & 1u;
    ++bit;
    return v;
  }
  std::uint32_t read_bits(int n) {
    std::uint32_t v = 0;
    // The first bit read becomes the lowest one. A count of 0 reads nothing and gives 0.
    for (int i = 0; i < n; ++i) v |= read_bit() << i;
    return v;
  }
  std::uint32_t read16() { return read_byte() | (read_byte() << 8); }
  std::uint32_t read32() { return read16() | (read16() << 16); }
  std::string read_string() {
    // Text starts at the byte cursor, whatever bits are still pending. Reaching the end without a
    // 0 ends the text there and does not set overflow.
    const std::size_t start = byte;
    while (byte < data.size() && data[byte] != 0) ++byte;
    auto text = base::utf8_lossy(data.subspan(start, byte - start));
    if (byte < data.size()) ++byte;  // the terminating 0
    return text;
  }
};

// The part of a snapshot that is inherited whole from its base, so a field the message does not
// mention keeps its earlier value.
struct PlayerState {
  DemoState values;
  std::array<std::uint8_t, kObjectives> objective_state{};
  std::array<DemoState, kObjectives> objectives;
  std::array<std::array<DemoState, kHudPerGroup>, 2> hud;
};

PlayerState empty_player_state() {
  PlayerState p;
  p.values.assign(column_layout(StateKind::Player).count, 0);
  for (auto& o : p.objectives) o.assign(column_layout(StateKind::Objective).count, 0);
  for (auto& g : p.hud)
    for (auto& e : g) e.assign(column_layout(StateKind::HudElement).count, 0);
  return p;
}

struct SnapRecord {
  bool valid = false;
  std::int64_t sequence = 0;
  std::int64_t delta_sequence = 0;
  std::int32_t server_time = 0;
  PlayerState player;
  // Running counts of states ever stored, not ring slots; they are reduced modulo kRing on access,
  // and their distance from the current counter tells the age.
  std::uint64_t first_entity = 0;
  std::size_t entity_count = 0;
  std::uint64_t first_client = 0;
  std::size_t client_count = 0;
};

// Decodes a whole number XORed with the previous one, both shifted by the bias to keep them
// non-negative. With 5 low bits and bias 4096 there are 13 bits, covering -4096 to 4095 for a
// previous value in that range. Example: previous 100 gives 4196, a coded 3 turns it into 4199,
// and the result is 103. The returned integer carries the float's bits.
std::int32_t integral_float(Msg& m, std::uint32_t prev, int low_bits, std::int64_t bias) {
  // The low bits must be read before the byte, as the two come from different cursors.
  const std::uint32_t low = m.read_bits(low_bits);
  const std::uint32_t v = low + (m.read_byte() << low_bits);
  const std::int64_t r = (static_cast<std::int64_t>(v) ^ (float_to_int(prev) + bias)) - bias;
  return static_cast<std::int32_t>(as_bits(static_cast<float>(r)));
}

std::uint32_t angle_from(std::uint32_t raw16) {
  // The sign step maps the upper half of the range to negative angles: 16384 gives 90 degrees,
  // 49152 becomes -16384 and gives -90.
  const auto s = static_cast<std::int16_t>(static_cast<std::uint16_t>(raw16));
  return as_bits(static_cast<float>(s) * (360.0f / 65536.0f));
}

// Decodes one field's new value against its previous value `p`.
std::uint32_t read_value(Msg& m, std::int32_t code, std::uint32_t p, std::int32_t time) {
  switch (code) {
    case 0: {
      // The shortest form covers zero; its second bit is the sign, so negative zero survives as
      // well.
      if (m.read_bit() == 0) return m.read_bit() << 31;
      // XOR with the previous bits restores the exact float, for values the whole-number form
      // cannot express.
      if (m.read_bit() == 1) return m.read32() ^ p;
      return static_cast<std::uint32_t>(integral_float(m, p, 5, 4096));
    }
    case -89:
      if (m.read_bit() == 1) return m.read32() ^ p;
      return static_cast<std::uint32_t>(integral_float(m, p, 5, 4096));
    case -99:
      if (m.read_bit() == 0) return 0;
      if (m.read_bit() == 1) return m.read32() ^ p;
      // Same scheme as code 0 but with 12 bits, so whole numbers from -2048 to 2047.
      return static_cast<std::uint32_t>(integral_float(m, p, 4, 2048));
    case -100:
      if (m.read_bit() == 0) return 0;
      return angle_from(m.read16());
    case -87:
      return angle_from(m.read16());
    case -88:
      return m.read32() ^ p;
    case -98:
      if (m.read_bit() == 1) return m.read_byte() | (m.read_byte() << 8) | (m.read_byte() << 16);
      // Flips a single bit of the previous value, chosen by a 5-bit index: 5 with index 1 becomes
      // 7.
      return p ^ (1u << m.read_bits(5));
    case -97:
      if (m.read_bit() == 1) return m.read32();
      // A time shortly before the snapshot's own: at time 5000 a coded 40 means 4960. The reach is
      // 255 back; other times use the full 32 bits above.
      return static_cast<std::uint32_t>(time - static_cast<std::int32_t>(m.read_bits(8)));
    case -96:
      if (m.read_bit() == 1) return 1022;
      if (m.read_bit() == 1) return 0;
      {
        // Two low bits and then a byte of high bits, 0 to 1023 in total: low 3 and byte 25 give
        // 103.
        const std::uint32_t low = m.read_bits(2);
        return low + 4 * m.read_byte();
      }
    case -95:
      return m.read_bits(7) * 100;
    case -94:
    case -93:
      return m.read_byte();
    case -86:
      // Steps of a tenth from 1.4 to 4.5.
      return as_bits(static_cast<float>(m.read_bits(5)) / 10.0f + 1.4f);
    case -85: {
      std::uint32_t r, g, b, a;
      if (m.read_bit() == 1) {
        r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF;
        // The short form keeps the lower three bytes and toggles the top one: 0 becomes 255, and a
        // nonzero value becomes 0.
        a = (p >> 24) == 0 ? 255 : 0;
      } else {
        if (m.read_bit() == 0) {
          r = m.read_byte(), g = m.read_byte(), b = m.read_byte();
        } else {
          r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF;
        }
        // Five bits in steps of 8, so this form reaches 248 at most.
        a = m.read_bits(5) * 8;
      }
      return r | (g << 8) | (b << 16) | (a << 24);
    }
    case -92:
    case -91:
    case -90: {
      if (m.wide_positions) return m.read32();
      // Deltas are taken from the previous position cut to a whole number; its fraction is lost in
      // both short forms.
      const std::int64_t pi = float_to_int(p);
      if (m.read_bit() == 1) {
        // Sixteen bits XORed with the previous value, biased by 32768 in the manner of
        // integral_float.
        const std::int64_t v = m.read_bits(16);
        return as_bits(static_cast<float>((v ^ (pi + 32768)) - 32768));
      }
      const std::int64_t v = m.read_bits(7);
      // A small step from -64 to 63: previous 200 with a coded 70 gives 206.
      return as_bits(static_cast<float>(pi + (v - 64)));
    }
    default: {
      if (m.read_bit() == 0) return 0;
      const std::uint32_t w = static_cast<std::uint32_t>(code < 0 ? -code : code);
      if (w == 0 || w > 32) {
        m.overflow = true;  // no table carries such a width
        return 0;
      }
      // Widths that are not whole bytes take the remainder from the bit cursor and the rest as
      // bytes: width 10 reads 2 bits, then one byte placed at bit 2.
      const std::uint32_t low_bits = w % 8;
      std::uint64_t v = m.read_bits(static_cast<int>(low_bits));
      for (std::uint32_t shift = low_bits; shift < w; shift += 8) v |= static_cast<std::uint64_t>(m.read_byte()) << shift;
      const std::uint64_t mask = w == 32 ? 0xFFFFFFFFull : ((1ull << w) - 1);
      // The mask drops the upper bits of the previous value, which are set when a signed field was
      // negative.
      std::uint32_t r = static_cast<std::uint32_t>((v ^ p) & mask);
      // Extends the sign to 32 bits: for code -8, 0xFE becomes 0xFFFFFFFE, that is -2.
      if (code < 0 && w < 32 && ((r >> (w - 1)) & 1u)) r |= ~static_cast<std::uint32_t>(mask);
      return r;
    }
  }
}

// Decodes one field in place: `values` holds the previous values on entry.
void read_field(Msg& m, std::int32_t time, DemoState& values, const ResolvedField& f, bool reset) {
  std::uint32_t& slot = values[f.column];
  std::uint32_t p = slot;
  // After a reset these fields ignore the previous value: a 0 bit means zero here, while for
  // ordinary fields it means unchanged. The bit must still be read to keep the cursor in step.
  if (reset && f.hint == 3) {
    p = 0;
    if (m.read_bit() == 0) {
      slot = 0;
      return;
    }
  } else if (f.hint != 2) {
    if (m.read_bit() == 0) return;
  }
  slot = read_value(m, f.bits, p, time);
}

// Picks among three codings: next number, absolute 10-bit number, or a step of 0 to 15. After
// entity 5, bits 0 and 0 followed by a 7 give 12. The sum can pass the valid range, so callers
// check it.
std::int32_t read_entity_index(Msg& m) {
  std::int32_t n;
  if (m.read_bit() == 1) {
    n = m.last_entity + 1;
  } else if (m.read_bit() == 1) {
    n = static_cast<std::int32_t>(m.read_bits(10));
  } else {
    n = m.last_entity + static_cast<std::int32_t>(m.read_bits(4));
  }
  m.last_entity = n;
  return n;
}

// Reads a delta-coded entity or client state; nullopt when it was removed
// (or the message overflowed).
std::optional<DemoState> read_delta_state(Msg& m, std::int32_t time, const DemoState& prev, std::uint32_t number,
                                          StateKind kind) {
  if (m.read_bit() == 1) return std::nullopt;
  DemoState v = prev;
  // The previous state may be a zero state or an untouched baseline whose number is 0, so the
  // number is set each time.
  v[0] = number;
  // A read past the end also yields 0 and would pass for "unchanged", hence the overflow test.
  if (m.read_bit() == 0) return m.overflow ? std::nullopt : std::optional<DemoState>(std::move(v));
  const bool entity = kind == StateKind::Entity;
  // The count says how far into the field list the changes reach; fields beyond it keep the
  // previous values.
  const std::uint32_t n = m.read_bits(entity ? 6 : 5);
  const std::uint32_t limit = entity ? 59 : 24;
  if (n > limit || m.overflow) {
    m.overflow = true;
    return std::nullopt;
  }
  auto table = resolved_list(kind, 0);
  read_field(m, time, v, table[0], false);
  // Field 0 is the entity type, which must be decoded first because it selects the list for the
  // remaining fields.
  if (entity) table = resolved_list(kind, entity_list_for_type(v[table[0].column]));
  // The second bound matters because lists differ in length: the one for type 12 has 58 fields,
  // while a count of 59 passes the limit above.
  for (std::size_t i = 1; i < n && i < table.size(); ++i) read_field(m, time, v, table[i], false);
  if (m.overflow) return std::nullopt;
  return v;
}

// Holds what must outlive a single message: the rings, baselines and the last 32 snapshots. It
// writes through a reference, so the result has to outlive it.
struct Parser {
  ParsedDemo& out;
  std::vector<DemoState> entity_ring, client_ring, baselines;
  std::uint64_t entity_counter = 0, client_counter = 0;
  std::array<SnapRecord, 32> ring;
  std::int64_t last_sequence = 0;
  // Time of the last snapshot stored, 0 before the first; it stamps server commands and client
  // information, which are recorded without a time of their own.
  std::int32_t last_time = 0;
  std::uint32_t entity_columns = column_layout(StateKind::Entity).count;
  std::uint32_t client_columns = column_layout(StateKind::Client).count;

  explicit Parser(ParsedDemo& o)
      : out(o),
        entity_ring(kRing, DemoState(column_layout(StateKind::Entity).count, 0)),
        client_ring(kRing, DemoState(column_layout(StateKind::Client).count, 0)),
        baselines(1024, DemoState(column_layout(StateKind::Entity).count, 0)) {
    for (auto& r : ring) r.player = empty_player_state();
  }

  // The extra step keeps the slot in 0 to 31 for negative numbers too: -1 gives 31.
  static std::size_t slot_of(std::int64_t seq) { return static_cast<std::size_t>(((seq % 32) + 32) % 32); }

  // Reads a snapshot; returns without storing anything when it is damaged.
  void snapshot(Msg& m, std::int64_t seq) {
    const std::int32_t time = static_cast<std::int32_t>(m.read32());
    const std::uint32_t delta = m.read_byte();
    (void)m.read_byte();
    if (m.overflow) return;
    const SnapRecord* base = nullptr;
    // A delta of 0, or one that reaches to 0 or below, means no base: the snapshot is then decoded
    // from an empty player state and empty lists.
    const std::int64_t base_seq = seq - delta;
    if (delta != 0 && base_seq > 0) {
      const SnapRecord& b = ring[slot_of(base_seq)];
      // A slot is reused every 32 numbers, so its sequence must match. For snapshot 100 with delta
      // 40 the base is 60, but slot 28 may by then hold 92.
      if (!b.valid || b.sequence != base_seq ||
          static_cast<std::int64_t>(entity_counter - b.first_entity) > kMaxCounterLag ||
          static_cast<std::int64_t>(client_counter - b.first_client) > kMaxCounterLag) {
        m.overflow = true;
        return;
      }
      base = &b;
    }
    // Everything is decoded into locals and committed at the end. That keeps damaged input out of
    // the ring, and it keeps the base readable when it shares the slot of the new snapshot, as
    // with a delta of 32.
    SnapRecord snap;
    snap.sequence = seq;
    snap.delta_sequence = base ? base_seq : 0;
    snap.server_time = time;
    snap.player = base ? base->player : empty_player_state();
    if (!read_player(m, time, snap.player)) return;

    // The old lists are copied out of the rings before new states go in.
    std::vector<DemoState> old_entities, old_clients;
    if (base) {
      for (std::size_t i = 0; i < base->entity_count; ++i)
        old_entities.push_back(entity_ring[(base->first_entity + i) % kRing]);
      for (std::size_t i = 0; i < base->client_count; ++i)
        old_clients.push_back(client_ring[(base->first_client + i) % kRing]);
    }
    DemoSnapshot done;
    done.server_time = time;
    // A failed read leaves overflow set, so message() stops and counts the damage.
    if (!read_entities(m, time, old_entities, done.entities)) return;
    if (!read_clients(m, time, old_clients, done.clients)) return;

    snap.first_entity = entity_counter;
    snap.entity_count = done.entities.size();
    for (const auto& e : done.entities) entity_ring[entity_counter++ % kRing] = e;
    snap.first_client = client_counter;
    snap.client_count = done.clients.size();
    for (const auto& c : done.clients) client_ring[client_counter++ % kRing] = c;

    // Numbers skipped since the last snapshot have their slots invalidated: going from 97 to 100
    // clears 98 and 99. Stopping at 31 back covers each other slot once and leaves the new one
    // alone.
    for (std::int64_t s = std::max(last_sequence + 1, seq - 31); s < seq; ++s) ring[slot_of(s)].valid = false;
    snap.valid = true;
    ring[slot_of(seq)] = std::move(snap);
    last_sequence = seq;
    last_time = time;
    out.snapshots.push_back(std::move(done));
  }

  bool read_player(Msg& m, std::int32_t time, PlayerState& ps) {
    const bool reset = m.read_bit() == 1;
    const std::uint32_t n = m.read_bits(8);
    auto table = resolved_list(StateKind::Player);
    if (n > table.size()) {
      m.overflow = true;
      return false;
    }
    for (std::size_t i = 0; i < n; ++i) read_field(m, time, ps.values, table[i], reset);
    // From here on several blocks are read and discarded. They must still be consumed bit for bit,
    // or what follows would decode from the wrong place.
    if (m.read_bit() == 1) {
      const std::uint32_t mask = m.read_bits(5);
      if (mask & 1) (void)m.read16();
      if (mask & 2) (void)m.read16();
      if (mask & 4) (void)m.read16();
      if (mask & 8) (void)m.read_bits(6);
      if (mask & 16) (void)m.read_byte();
    }
    auto skip_masked = [&] {
      const std::uint32_t mask = m.read16();
      for (int b = 0; b < 16 && !m.overflow; ++b)
        if (mask & (1u << b)) (void)m.read16();
    };
    if (m.read_bit() == 1)
      for (int g = 0; g < 4 && !m.overflow; ++g)
        if (m.read_bit() == 1) skip_masked();
    for (int g = 0; g < 8 && !m.overflow; ++g)
      if (m.read_bit() == 1) skip_masked();
    if (m.read_bit() == 1) {
      auto obj = resolved_list(StateKind::Objective);
      // Each objective has a 3-bit state and a flag for its fields. If the outer flag is 0, states
      // and fields stay as in the base.
      for (int i = 0; i < kObjectives && !m.overflow; ++i) {
        ps.objective_state[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(m.read_bits(3));
        if (m.read_bit() == 1)
          for (const auto& f : obj) read_field(m, time, ps.objectives[static_cast<std::size_t>(i)], f, false);
      }
    }
    if (m.read_bit() == 1) {
      auto hud = resolved_list(StateKind::HudElement);
      const std::uint32_t type_col = *column_layout(StateKind::HudElement).column("type");
      for (auto& group : ps.hud) {
        const std::uint32_t count = m.read_bits(5);
        for (std::uint32_t e = 0; e < count && !m.overflow; ++e) {
          // Index of the last field sent, inclusive: 3 means four fields. Six bits can hold up to
          // 63 but the list has 40 fields, hence the check.
          const std::uint32_t last = m.read_bits(6);
          if (last >= hud.size()) {
            m.overflow = true;
            return false;
          }
          for (std::uint32_t r = 0; r <= last; ++r) read_field(m, time, group[e], hud[r], false);
        }
        // Clears elements left over from the base. If five were in use and three are sent,
        // elements 3 and 4 are zeroed and the loop stops at the first one whose type is already 0.
        for (std::uint32_t e = count; e < group.size() && group[e][type_col] != 0; ++e)
          std::fill(group[e].begin(), group[e].end(), 0u);
        if (m.overflow) return false;
      }
    }
    if (m.read_bit() == 1)
      for (int i = 0; i < 128; ++i) (void)m.read_byte();
    return !m.overflow;
  }

  // Merges the base's list with the changes in the message, both in ascending number order. Old
  // entities the message passes over are carried on unchanged. With old 3, 7, 9 and a removal of
  // 7, the result is 3, 9.
  bool read_entities(Msg& m, std::int32_t time, const std::vector<DemoState>& old, std::vector<DemoState>& list) {
    m.last_entity = -1;
    std::size_t oi = 0;
    auto append = [&](DemoState s) {
      // The lambda cannot make its caller return, so a full list is reported through overflow,
      // which the callers test afterwards.
      if (list.size() >= kMaxSnapshotEntities) {
        m.overflow = true;
        return;
      }
      list.push_back(std::move(s));
    };
    for (;;) {
      const std::int32_t n = read_entity_index(m);
      if (m.overflow || n > 1023 || n < 0) {
        m.overflow = true;
        return false;
      }
      // 1023 marks the end of the list and is never an entity here.
      if (n == 1023) break;
      const auto num = static_cast<std::uint32_t>(n);
      while (oi < old.size() && old[oi][0] < num) append(old[oi++]);
      std::optional<DemoState> s;
      if (oi < old.size() && old[oi][0] == num) {
        s = read_delta_state(m, time, old[oi], num, StateKind::Entity);
        // The old entry is consumed even when the state was removed; otherwise a later step would
        // carry it on.
        ++oi;
      } else {
        // An entity absent from the base starts from its baseline, which is all zeros unless a
        // game state set it.
        s = read_delta_state(m, time, baselines[num], num, StateKind::Entity);
      }
      if (m.overflow) return false;
      if (s) append(std::move(*s));
      if (m.overflow) return false;
    }
    while (oi < old.size()) append(old[oi++]);
    return !m.overflow;
  }

  // The same merge as for entities, but a leading 1 bit announces each entry, and a client absent
  // from the base starts from zeros, there being no baselines for clients.
  bool read_clients(Msg& m, std::int32_t time, const std::vector<DemoState>& old, std::vector<DemoState>& list) {
    std::int32_t last = -1;
    std::size_t oi = 0;
    const DemoState zero(client_columns, 0);
    auto append = [&](DemoState s) {
      if (list.size() >= kMaxSnapshotClients) {
        m.overflow = true;
        return;
      }
      list.push_back(std::move(s));
    };
    while (m.read_bit() == 1) {
      const std::int32_t n = m.read_bit() == 1 ? last + 1 : static_cast<std::int32_t>(m.read_bits(6));
      // An absolute number fits in six bits, but "next" after 63 gives 64.
      if (m.overflow || n > 63) {
        m.overflow = true;
        return false;
      }
      last = n;
      const auto num = static_cast<std::uint32_t>(n);
      while (oi < old.size() && old[oi][0] < num) append(old[oi++]);
      std::optional<DemoState> s;
      if (oi < old.size() && old[oi][0] == num) {
        s = read_delta_state(m, time, old[oi], num, StateKind::Client);
        ++oi;
      } else {
        s = read_delta_state(m, time, zero, num, StateKind::Client);
      }
      if (m.overflow) return false;
      if (s) append(std::move(*s));
      if (m.overflow) return false;
    }
    // An overflowing read returns 0 and ends the loop like a normal end, so the two are told apart
    // here.
    if (m.overflow) return false;
    while (oi < old.size()) append(old[oi++]);
    return !m.overflow;
  }

  void client_info(Msg& m) {
    const std::uint32_t client = m.read_byte();
    std::string first = m.read_string();
    std::string second = m.read_string();
    // Numbers from 64 up are ignored without counting as damage; both strings have been read by
    // then, so the cursor is in place.
    if (m.overflow || client >= 64) return;
    const auto c = static_cast<std::uint8_t>(client);
    // The history gets a copy first, because the next line moves the strings into the map, where
    // the latest entry for a client replaces the earlier one.
    out.client_info_history.push_back({last_time, c, first});
    out.client_info[c] = {std::move(first), std::move(second)};
  }

  void game_state(Msg& m) {
    m.last_entity = -1;
    (void)m.read32();
    const DemoState zero(entity_columns, 0);
    while (!m.overflow) {
      const std::uint32_t sub = m.read_byte();
      if (m.overflow) return;
      if (sub == 2) {
        const std::uint32_t count = m.read32();
        if (count > 9767) break;
        for (std::uint32_t i = 0; i < count && !m.overflow; ++i) {
          const std::uint32_t index = m.read32();
          std::string text = m.read_string();
          if (m.overflow) return;
          // Empty texts and indices that are negative as signed values are skipped, so an empty
          // text does not erase an earlier one.
          if (static_cast<std::int32_t>(index) >= 0 && !text.empty()) out.config_strings[index] = std::move(text);
        }
      } else if (sub == 3) {
        const std::int32_t n = read_entity_index(m);
        if (m.overflow || n < 0 || n >= 1024) {
          m.overflow = true;
          return;
        }
        // Baselines are coded against zeros and at time 0. If the state is marked removed, the
        // baseline already held stays.
        auto s = read_delta_state(m, 0, zero, static_cast<std::uint32_t>(n), StateKind::Entity);
        if (m.overflow) return;
        if (s) baselines[static_cast<std::size_t>(n)] = std::move(*s);
      } else if (sub == 11) {
        client_info(m);
      } else {
        break;
      }
    }
    if (m.overflow) return;
    const auto a = static_cast<std::int32_t>(m.read32());
    const auto b = static_cast<std::int32_t>(m.read32());
    if (m.overflow) return;
    out.game_state_tail = {a, b};
    (void)m.read32();
    // Protocol 18 has one more value here; it is consumed so that the next command starts at the
    // right byte.
    if (out.protocol == 18) (void)m.read32();
  }

  void message(std::span<const std::uint8_t> bytes, std::int32_t seq) {
    Msg m{bytes};
    m.wide_positions = out.protocol >= 18;
    while (m.byte < bytes.size() && !m.overflow) {
      const std::uint32_t cmd = m.read_byte();
      if (cmd == 1) {
        game_state(m);
      } else if (cmd == 4) {
        (void)m.read32();
        std::string text = m.read_string();
        if (!m.overflow) out.server_commands.push_back({last_time, std::move(text)});
      } else if (cmd == 6) {
        snapshot(m, seq);
      } else if (cmd == 11) {
        client_info(m);
      } else {
        // An unknown command gives no length to skip by, so the rest of the message is dropped,
        // without counting it as damaged.
        return;
      }
    }
    if (m.overflow) ++out.damaged_messages;
  }
};

// Reads least significant byte first whatever the host's byte order. The caller must make sure
// that four bytes are there.
std::uint32_t le32(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::uint32_t>(d[at]) | (static_cast<std::uint32_t>(d[at + 1]) << 8) |
         (static_cast<std::uint32_t>(d[at + 2]) << 16) | (static_cast<std::uint32_t>(d[at + 3]) << 24);
}

}  // namespace

base::Result<ParsedDemo> demo_parse(std::span<const std::uint8_t> file) {
  ParsedDemo out;
  out.file_size = file.size();
  const HuffTable& table = huffman_table();
  Parser parser(out);
  std::size_t at = 0;
  while (at < file.size()) {
    const std::size_t left = file.size() - at;
    const std::uint8_t type = file[at];
    if (type == 0) {
      if (left < 9) {
        out.records_end_at = at;
        break;
      }
      const auto seq = static_cast<std::int32_t>(le32(file, at + 1));
      const auto length = static_cast<std::int32_t>(le32(file, at + 5));
      // Sequence -1 ends the demo normally, so no cut-off is recorded.
      if (seq == -1) break;
      // The length includes four bytes that are skipped here: a length of 104 leaves 100 payload
      // bytes, and the record takes 113 in all. Lengths from 0 to 3 count as an empty payload.
      const std::size_t payload = length < 4 ? 0 : static_cast<std::size_t>(length) - 4;
      // A negative length, as an unsigned one, runs past the end too.
      if (length < 0 || left < 13 || payload > left - 13) {
        out.records_end_at = at;
        break;
      }
      auto decoded = huffman_decode(table, file.subspan(at + 13, payload));
      parser.message(decoded, seq);
      at += 13 + payload;
    } else if (type == 1) {
      if (left < 53) {
        out.records_end_at = at;
        break;
      }
      auto& rec = out.archive_records.emplace_back();
      // One type byte and 13 words of four bytes make the 53 bytes checked above.
      for (std::size_t i = 0; i < 13; ++i) rec[i] = le32(file, at + 1 + 4 * i);
      at += 53;
    } else if (type == 2) {
      // A record too short for the number yields 0 and so fails the check below.
      const std::uint32_t protocol = left < 5 ? 0 : le32(file, at + 1);
      if (protocol < 17)
        return base::fail(fmt::format("demo protocol {} (stock Harnak) isn't supported yet, only Velmor", protocol));
      out.protocol = protocol;
      // The record spans 17 bytes, but a shorter one at the end of the file is accepted as long as
      // the number was readable.
      at += std::min<std::size_t>(17, left);
    } else {
      return base::fail(fmt::format("unknown demo record type {} at byte {}", type, at));
    }
  }
  return out;
}

std::vector<std::string> demo_damage(const ParsedDemo& demo) {
  std::vector<std::string> out;
  if (demo.records_end_at)
    out.push_back(fmt::format("the records end early: the one at byte {} of {} is cut short", *demo.records_end_at,
                              demo.file_size));
  if (demo.damaged_messages > 0) out.push_back(fmt::format("{} damaged messages skipped", demo.damaged_messages));
  // The set reports a player once however many snapshots contain it, and in ascending order.
  // Numbers from 64 up are tested before the cast to one byte, which would otherwise turn 256 into
  // 0.
  std::set<std::uint32_t> unlisted;
  for (const auto& snap : demo.snapshots)
    for (const auto& e : snap.entities)
      if (demo_entity_type(e) == 1 && (e[0] >= 64 || !demo.client_info.contains(static_cast<std::uint8_t>(e[0]))))
        unlisted.insert(e[0]);
  if (!unlisted.empty())
    out.push_back(fmt::format("{} players are not among the {} clients its game state lists (entities {})",
                              unlisted.size(), demo.client_info.size(), fmt::join(unlisted, ", ")));
  return out;
}

// Returns the raw 32 bits, so float fields still need converting. An unknown name, or a state too
// short for the column, gives nullopt.
std::optional<std::uint32_t> demo_state_field(StateKind kind, const DemoState& state, std::string_view name) {
  auto col = column_layout(kind).column(name);
  if (!col || *col >= state.size()) return std::nullopt;
  return state[*col];
}

namespace {
// Falls back to 0, so a state without the field reads as type 0 or coordinate 0.0 in the functions
// below.
std::uint32_t entity_value(const DemoState& s, std::string_view name) {
  return demo_state_field(StateKind::Entity, s, name).value_or(0);
}
}  // namespace

std::uint32_t demo_entity_type(const DemoState& entity) { return entity_value(entity, "eType"); }

std::array<float, 3> demo_entity_origin(const DemoState& entity) {
  return {as_float(entity_value(entity, "lerp.pos.trBase[0]")), as_float(entity_value(entity, "lerp.pos.trBase[1]")),
          as_float(entity_value(entity, "lerp.pos.trBase[2]"))};
}

std::array<float, 3> demo_entity_angles(const DemoState& entity) {
  return {as_float(entity_value(entity, "lerp.apos.trBase[0]")), as_float(entity_value(entity, "lerp.apos.trBase[1]")),
          as_float(entity_value(entity, "lerp.apos.trBase[2]"))};
}

}  // namespace drelk::demo
