#pragma once
// The table from QUIC connection ids to what they name, used by the
// endpoints for every packet they receive. Internal to the transport.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace multiplayer::transport {

// The longest connection id QUIC allows.
inline constexpr std::size_t kMaxCidLen = 20;

// A connection id as a table key: fixed size, no heap.
struct CidKey {
  std::uint8_t len = 0;
  std::array<std::uint8_t, kMaxCidLen> data{};
  friend bool operator==(const CidKey& a, const CidKey& b) {
    return a.len == b.len && std::memcmp(a.data.data(), b.data.data(), a.len) == 0;
  }
};

inline CidKey cid_key(const std::uint8_t* data, std::size_t len) {
  CidKey k;
  k.len = static_cast<std::uint8_t>(std::min<std::size_t>(len, kMaxCidLen));
  std::memcpy(k.data.data(), data, k.len);
  return k;
}

// Ids a client picks reach these tables too, so the hash is keyed per table.
struct CidHash {
  std::uint64_t salt = 0;
  std::size_t operator()(const CidKey& k) const {
    std::uint64_t a = 0, b = 0;
    std::memcpy(&a, k.data.data(), 8);
    std::memcpy(&b, k.data.data() + 8, 8);
    std::uint64_t x = (a ^ salt) * 0x9E3779B97F4A7C15ull;
    x ^= (b + k.len) * 0xC2B2AE3D27D4EB4Full;
    x ^= x >> 29;
    x *= 0xBF58476D1CE4E5B9ull;
    return static_cast<std::size_t>(x ^ (x >> 32));
  }
};

// Connection ids and what they name, in one flat array probed linearly
// (power-of-two size, at most half full): the lookup done for every received
// packet touches a slot or two and needs no division. Removal shifts the
// slots after it back, so no markers of removed ids pile up.
template <class V>
class CidTable {
 public:
  explicit CidTable(CidHash hash) : hash_(hash) { clear(); }
  CidTable(CidTable&& o) noexcept : hash_(o.hash_), slots_(std::move(o.slots_)), size_(o.size_) { o.clear(); }
  CidTable& operator=(CidTable&&) = delete;

  bool empty() const { return size_ == 0; }
  void clear() {
    slots_.assign(kInitial, Slot{});
    size_ = 0;
  }
  V* find(const CidKey& key) {
    for (std::size_t i = home(key);; i = next(i)) {
      Slot& s = slots_[i];
      if (!s.used) return nullptr;
      if (s.key == key) return &s.value;
    }
  }
  void set(const CidKey& key, V value) {
    if (V* v = find(key)) {
      *v = std::move(value);
      return;
    }
    if ((size_ + 1) * 2 > slots_.size()) grow();
    place(key, std::move(value));
  }
  void erase(const CidKey& key) {
    std::size_t i = home(key);
    for (;; i = next(i)) {
      if (!slots_[i].used) return;
      if (slots_[i].key == key) break;
    }
    // Later slots of the same run move back into the gap where their home allows.
    for (std::size_t j = next(i);; j = next(j)) {
      Slot& s = slots_[j];
      if (!s.used) break;
      const std::size_t want = home(s.key);
      const bool stays = i <= j ? (i < want && want <= j) : (i < want || want <= j);
      if (stays) continue;
      slots_[i] = std::move(s);
      i = j;
    }
    slots_[i] = Slot{};
    --size_;
  }
  template <class F>
  void for_each(F&& f) {
    for (Slot& s : slots_)
      if (s.used) f(s.key, s.value);
  }

 private:
  struct Slot {
    bool used = false;
    CidKey key;
    V value{};
  };
  static constexpr std::size_t kInitial = 64;
  std::size_t home(const CidKey& key) const { return hash_(key) & (slots_.size() - 1); }
  std::size_t next(std::size_t i) const { return (i + 1) & (slots_.size() - 1); }
  void place(const CidKey& key, V value) {
    std::size_t i = home(key);
    while (slots_[i].used) i = next(i);
    slots_[i] = Slot{true, key, std::move(value)};
    ++size_;
  }
  void grow() {
    std::vector<Slot> old(slots_.size() * 2);
    std::swap(old, slots_);
    size_ = 0;
    for (Slot& s : old)
      if (s.used) place(s.key, std::move(s.value));
  }

  CidHash hash_;
  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};

}  // namespace multiplayer::transport
