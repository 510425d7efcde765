#pragma once
// Generic zone values: a struct read through a schema keeps its raw bytes;
// only the data behind its pointers (and nested structs holding pointers)
// is walked and stored as members. Numbers are read from the bytes on demand.
//
// Storage: the lists of a value (raw bytes, members, nested structs) either
// own their elements or borrow them from a `GenericStorage`, the block
// storage a zone read fills (the zone image and everything walked from it)
// without one allocation per value. A borrowed list outside the storage
// keeps the storage alive; lists inside it do not (the storage owns them).
// Copies share borrowed elements and never change them: changing a list
// makes it own its elements first.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/panic.hpp"
#include "drelk/generic/name.hpp"
#include "drelk/generic/text.hpp"

namespace drelk {

class GenericStorage;
namespace detail {
void storage_retain(GenericStorage* s) noexcept;
void storage_release(GenericStorage* s) noexcept;

// The memory blocks of a storage. When the storage goes they are kept for
// the next storage (up to a bound for the whole process), so that reading
// zone after zone reuses memory already in place instead of faulting in
// fresh pages each time.
class StorageBlocks {
 public:
  StorageBlocks() = default;
  StorageBlocks(const StorageBlocks&) = delete;
  StorageBlocks& operator=(const StorageBlocks&) = delete;
  ~StorageBlocks();
  // A block of at least `n` bytes (all of it usable), owned until this list goes.
  std::span<std::byte> add(std::size_t n);
  std::size_t count() const { return blocks_.size(); }

 private:
  struct Block {
    std::byte* p;
    std::size_t size;
  };
  std::vector<Block> blocks_;
};
// Bytes held for reuse by storages gone (tests and benchmarks).
std::size_t storage_blocks_cached();
void storage_blocks_drop_cache();
}  // namespace detail

// A shared reference to a storage (held by a zone and by borrowed lists).
class GenericStorageRef {
 public:
  GenericStorageRef() = default;
  explicit GenericStorageRef(GenericStorage* s) noexcept : s_(s) {
    if (s_) detail::storage_retain(s_);
  }
  GenericStorageRef(const GenericStorageRef& o) noexcept : GenericStorageRef(o.s_) {}
  GenericStorageRef(GenericStorageRef&& o) noexcept : s_(std::exchange(o.s_, nullptr)) {}
  GenericStorageRef& operator=(GenericStorageRef o) noexcept {
    std::swap(s_, o.s_);
    return *this;
  }
  ~GenericStorageRef() {
    if (s_) detail::storage_release(s_);
  }
  GenericStorage* get() const { return s_; }
  GenericStorage* operator->() const { return s_; }
  explicit operator bool() const { return s_ != nullptr; }

 private:
  GenericStorage* s_ = nullptr;
};

// A vector of T that may borrow its elements from a storage (see above).
template <class T>
class GenericList {
 public:
  using value_type = T;
  using size_type = std::size_t;
  using iterator = T*;
  using const_iterator = const T*;
  using reference = T&;
  using const_reference = const T&;

  GenericList() = default;
  GenericList(std::initializer_list<T> init) { assign(init.begin(), init.end()); }
  GenericList(const std::vector<T>& v) { assign(v.begin(), v.end()); }  // NOLINT: converts like a vector
  template <class U>
    requires(!std::is_same_v<U, T> && std::is_convertible_v<const U&, T>)
  GenericList(const std::vector<U>& v) {  // NOLINT: converts like a vector of T
    assign(v.begin(), v.end());
  }
  GenericList(std::vector<T>&& v) {                                      // NOLINT: converts like a vector
    reserve(v.size());
    for (T& e : v) push_back(std::move(e));
  }
  template <class It>
    requires(!std::is_integral_v<It>)
  GenericList(It first, It last) {
    assign(first, last);
  }
  explicit GenericList(size_type n, const T& v = T()) { assign(n, v); }

  GenericList(const GenericList& o) {
    if (o.borrowed()) {
      share_from(o, true);
    } else {
      assign(o.begin(), o.end());
    }
  }
  GenericList(GenericList&& o) noexcept {
    if (o.borrowed() && !o.counted()) {
      share_from(o, true);  // out of the storage: now holds it
    } else {
      data_ = std::exchange(o.data_, nullptr);
      size_ = std::exchange(o.size_, 0);
      word_ = std::exchange(o.word_, 0);
    }
  }
  GenericList& operator=(const GenericList& o) {
    if (this != &o) {
      GenericList copy(o);
      swap(copy);
    }
    return *this;
  }
  GenericList& operator=(GenericList&& o) noexcept {
    if (this != &o) {
      GenericList moved(std::move(o));
      swap(moved);
    }
    return *this;
  }
  GenericList& operator=(const std::vector<T>& v) { return *this = GenericList(v); }
  GenericList& operator=(std::vector<T>&& v) { return *this = GenericList(std::move(v)); }
  GenericList& operator=(std::initializer_list<T> init) { return *this = GenericList(init); }
  ~GenericList() {
    if (!releases_nothing()) reset();  // most lists of a zone read borrow without holding
  }

  void swap(GenericList& o) noexcept {
    std::swap(data_, o.data_);
    std::swap(size_, o.size_);
    std::swap(word_, o.word_);
  }

  // Reading a const list never copies.
  size_type size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const T* data() const { return data_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  const T* cbegin() const { return data_; }
  const T* cend() const { return data_ + size_; }
  const T& operator[](size_type i) const { return data_[i]; }
  const T& front() const { return data_[0]; }
  const T& back() const { return data_[size_ - 1]; }
  const T& at(size_type i) const {
    if (i >= size_) throw std::out_of_range("GenericList::at");
    return data_[i];
  }
  std::vector<T> to_vector() const { return std::vector<T>(begin(), end()); }
  operator std::vector<T>() const { return to_vector(); }  // NOLINT: a copy, as a vector's would be
  bool borrowed() const { return (word_ & kBorrowed) != 0; }
  // Going would free or release nothing (a list inside its storage, or empty).
  bool releases_nothing() const { return borrowed() ? !counted() : data_ == nullptr; }

  // Reaching a list's elements for writing (any non-const access) owns first.
  T* data() { return own(); }
  T* begin() { return own(); }
  T* end() { return own() + size_; }
  T& operator[](size_type i) { return own()[i]; }
  T& front() { return own()[0]; }
  T& back() { return own()[size_ - 1]; }
  size_type capacity() const { return borrowed() ? size_ : cap(); }

  void reserve(size_type n) {
    own();
    if (n > cap()) grow_to(n);
  }
  template <class... A>
  T& emplace_back(A&&... a) {
    own();
    if (size_ == cap()) grow_to(std::max<size_type>(4, cap() * 2));
    T* p = ::new (static_cast<void*>(data_ + size_)) T(std::forward<A>(a)...);
    ++size_;
    return *p;
  }
  void push_back(const T& v) {
    if (size_ == cap() && !borrowed() && &v >= data_ && &v < data_ + size_) {
      T copy(v);
      emplace_back(std::move(copy));
    } else {
      emplace_back(v);
    }
  }
  void push_back(T&& v) { emplace_back(std::move(v)); }
  void pop_back() {
    own();
    data_[--size_].~T();
  }
  void clear() {
    if (borrowed()) {
      reset();
      return;
    }
    std::destroy_n(data_, size_);
    size_ = 0;
  }
  void resize(size_type n) { resize_with(n, [](T* p) { ::new (static_cast<void*>(p)) T(); }); }
  void resize(size_type n, const T& v) { resize_with(n, [&v](T* p) { ::new (static_cast<void*>(p)) T(v); }); }
  void assign(size_type n, const T& v) {
    clear();
    resize(n, v);
  }
  template <class It>
    requires(!std::is_integral_v<It>)
  void assign(It first, It last) {
    GenericList out;
    if constexpr (std::is_base_of_v<std::forward_iterator_tag,
                                    typename std::iterator_traits<It>::iterator_category>)
      out.reserve(static_cast<size_type>(std::distance(first, last)));
    for (; first != last; ++first) out.emplace_back(*first);
    swap(out);
  }
  void assign(std::initializer_list<T> init) { assign(init.begin(), init.end()); }
  template <class It>
    requires(!std::is_integral_v<It>)
  T* insert(const T* pos, It first, It last) {
    const size_type at = static_cast<size_type>(pos - data_);
    T* d = own();
    std::vector<T> tail(std::make_move_iterator(d + at), std::make_move_iterator(d + size_));
    while (size_ > at) pop_back();
    for (; first != last; ++first) emplace_back(*first);
    for (T& e : tail) emplace_back(std::move(e));
    return data_ + at;
  }
  T* insert(const T* pos, const T& v) { return insert(pos, &v, &v + 1); }
  T* erase(const T* first, const T* last) {
    const size_type a = static_cast<size_type>(first - data_), b = static_cast<size_type>(last - data_);
    own();
    std::move(data_ + b, data_ + size_, data_ + a);
    for (size_type k = 0; k < b - a; ++k) pop_back();
    return data_ + a;
  }
  T* erase(const T* pos) { return erase(pos, pos + 1); }

  friend bool operator==(const GenericList& a, const GenericList& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
  friend bool operator==(const GenericList& a, const std::vector<T>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

  // For the storage's own walks, on lists inside `store` only: these
  // elements, which stay where they are while the storage lives (the list
  // does not hold the storage, so no list inside it keeps it alive).
  void set_borrowed(const T* data, size_type n, GenericStorage* store) {
    TW_ASSERT(store != nullptr);
    if (data_ || word_) reset();  // a value-made list (most) holds nothing to let go
    data_ = const_cast<T*>(data);
    size_ = n;
    word_ = borrowed_word(store, false);
  }
  // The elements of another list of the same storage, shared the same way.
  void share_weak_from(const GenericList& o, GenericStorage* store) {
    set_borrowed(o.data_, o.size_, o.borrowed() ? o.store() : store);
  }
  // Takes `o`'s elements for a value its owner keeps beside `store`: those
  // `o` borrows from `store` without holding it are borrowed the same way
  // (the owner holds the storage); any others are moved.
  void take_beside(GenericList& o, GenericStorage* store) {
    if (o.borrowed() && !o.counted() && o.store() == store) {
      set_borrowed(o.data_, o.size_, store);
    } else {
      *this = std::move(o);
    }
  }

 private:
  // The third word: an owned list's capacity (shifted past the flag), or a
  // borrowed list's storage with its flags in the low bits (a storage is
  // aligned well past them).
  static constexpr std::uintptr_t kBorrowed = 1, kCounted = 2;
  static std::uintptr_t borrowed_word(GenericStorage* s, bool counted) {
    return reinterpret_cast<std::uintptr_t>(s) | kBorrowed | (counted ? kCounted : 0);
  }
  GenericStorage* store() const {
    return borrowed() ? reinterpret_cast<GenericStorage*>(word_ & ~(kBorrowed | kCounted)) : nullptr;
  }
  bool counted() const { return (word_ & kCounted) != 0; }
  size_type cap() const { return borrowed() ? 0 : static_cast<size_type>(word_ >> 1); }

  void share_from(const GenericList& o, bool counted) {
    data_ = o.data_;
    size_ = o.size_;
    word_ = borrowed_word(o.store(), counted);
    if (counted) detail::storage_retain(o.store());
  }
  void reset() noexcept {
    if (borrowed()) {
      if (counted()) detail::storage_release(store());
    } else if (data_) {
      std::destroy_n(data_, size_);
      std::allocator<T>().deallocate(data_, cap());
    }
    data_ = nullptr;
    size_ = 0;
    word_ = 0;
  }
  T* own() {
    if (!borrowed()) return data_;
    GenericList copy;
    copy.grow_to(size_);
    for (size_type i = 0; i < size_; ++i) copy.emplace_back(data_[i]);
    swap(copy);
    return data_;
  }
  void grow_to(size_type n) {
    T* fresh = std::allocator<T>().allocate(n);
    std::uninitialized_move_n(data_, size_, fresh);
    std::destroy_n(data_, size_);
    if (data_) std::allocator<T>().deallocate(data_, cap());
    data_ = fresh;
    word_ = static_cast<std::uintptr_t>(n) << 1;
  }
  template <class F>
  void resize_with(size_type n, F&& make) {
    own();
    while (size_ > n) pop_back();
    if (n > cap()) grow_to(n);
    while (size_ < n) {
      make(data_ + size_);
      ++size_;
    }
  }

  T* data_ = nullptr;
  size_type size_ = 0;
  std::uintptr_t word_ = 0;
};

// The outcome of reading one asset pointer: nothing, or the index of an
// asset in the zone's asset list.
struct AssetLink {
  std::optional<std::uint32_t> index;
  bool empty() const { return !index.has_value(); }
  friend bool operator==(const AssetLink&, const AssetLink&) = default;
};

struct GenericStruct;

namespace gv {
struct Structs {
  GenericList<GenericStruct> items;
};
struct Bytes {
  GenericList<std::uint8_t> data;
};
struct String {
  GenericText value;
};
// Texts of a string array: views of the storage when read from a zone.
struct Strings {
  GenericList<GenericText> items;
};
struct Asset {
  AssetLink link;
};
struct Assets {
  std::vector<AssetLink> links;
};
}  // namespace gv

// Kinds in this order: Structs, Bytes, String, Strings, Asset, Assets.
using GenericValue = std::variant<gv::Structs, gv::Bytes, gv::String, gv::Strings, gv::Asset, gv::Assets>;

struct GenericMember {
  GenericName name;  // empty for an anonymous member
  GenericValue value;
};

// Where the data behind a struct's pointer members lies (member name,
// block << 28 | offset), kept apart: few structs have any, so a struct
// carries one pointer for them.
class GenericPointerTargets {
 public:
  using Entry = std::pair<std::string, std::uint32_t>;
  GenericPointerTargets() = default;
  GenericPointerTargets(std::initializer_list<Entry> init) {
    if (init.size()) list_ = std::make_unique<std::vector<Entry>>(init);
  }
  GenericPointerTargets(const GenericPointerTargets& o)
      : list_(o.list_ ? std::make_unique<std::vector<Entry>>(*o.list_) : nullptr) {}
  GenericPointerTargets(GenericPointerTargets&&) noexcept = default;
  GenericPointerTargets& operator=(const GenericPointerTargets& o) {
    if (this != &o) list_ = o.list_ ? std::make_unique<std::vector<Entry>>(*o.list_) : nullptr;
    return *this;
  }
  GenericPointerTargets& operator=(GenericPointerTargets&&) noexcept = default;

  bool empty() const { return !list_ || list_->empty(); }
  std::size_t size() const { return list_ ? list_->size() : 0; }
  const Entry* begin() const { return list_ ? list_->data() : nullptr; }
  const Entry* end() const { return list_ ? list_->data() + list_->size() : nullptr; }
  const Entry& operator[](std::size_t i) const { return (*list_)[i]; }
  template <class... A>
  Entry& emplace_back(A&&... a) {
    return list().emplace_back(std::forward<A>(a)...);
  }
  void push_back(Entry e) { list().push_back(std::move(e)); }
  void clear() { list_.reset(); }
  // Whether it holds memory of its own (going would free it).
  bool holds_memory() const { return list_ != nullptr; }
  friend bool operator==(const GenericPointerTargets& a, const GenericPointerTargets& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  std::vector<Entry>& list() {
    if (!list_) list_ = std::make_unique<std::vector<Entry>>();
    return *list_;
  }
  std::unique_ptr<std::vector<Entry>> list_;
};

struct GenericStruct {
  GenericName type_name;
  GenericList<std::uint8_t> raw;
  GenericList<GenericMember> members;
  // The readers that keep them fill these; the base game's reader leaves them empty.
  GenericPointerTargets pointer_targets;
  // Where the optional games' zone walk read the struct (block << 29 |
  // offset), so later references to it can be recognised; none elsewhere.
  std::optional<std::uint32_t> address = std::nullopt;
};

// Whether a value's going would free or release nothing.
inline bool generic_releases_nothing(const GenericValue& v) {
  switch (v.index()) {
    case 0: return std::get_if<gv::Structs>(&v)->items.releases_nothing();
    case 1: return std::get_if<gv::Bytes>(&v)->data.releases_nothing();
    case 2: return !std::get_if<gv::String>(&v)->value.owns();
    case 3: return std::get_if<gv::Strings>(&v)->items.releases_nothing();
    case 4: return true;
    case 5: return std::get_if<gv::Assets>(&v)->links.capacity() == 0;
    default: return false;
  }
}
inline bool generic_releases_nothing(const GenericText& t) { return !t.owns(); }
inline bool generic_releases_nothing(const GenericMember& m) { return generic_releases_nothing(m.value); }
inline bool generic_releases_nothing(const GenericStruct& s) {
  return s.raw.releases_nothing() && s.members.releases_nothing() && !s.pointer_targets.holds_memory();
}

// Block storage for the values of one zone read: arrays of values made in
// place and destroyed together, and byte blocks (a copy of the zone image
// that raw bytes borrow from, and zero-filled or assembled bytes). Shared
// by the zone and by every borrowed list outside it.
class GenericStorage {
 public:
  static GenericStorageRef make();
  GenericStorage(const GenericStorage&) = delete;
  GenericStorage& operator=(const GenericStorage&) = delete;
  ~GenericStorage();

  // n default-made values that stay where they are until the storage goes.
  template <class T>
  T* make_array(std::size_t n) {
    if constexpr (std::is_same_v<T, GenericStruct>) {
      return structs_.make(*this, n);
    } else if constexpr (std::is_same_v<T, GenericMember>) {
      return members_.make(*this, n);
    } else if constexpr (std::is_same_v<T, GenericText>) {
      return texts_.make(*this, n);
    } else {
      static_assert(std::is_trivially_destructible_v<T>, "kept in a pool of its own");
      if (n == 0) return nullptr;
      T* p = static_cast<T*>(allocate(sizeof(T) * n, alignof(T)));
      std::uninitialized_value_construct_n(p, n);
      return p;
    }
  }
  // Room for n members that stays where it is until the storage goes; the
  // caller makes each member it uses in place (those it leaves unmade are
  // never reached: the storage does not destroy its values, see below).
  GenericMember* make_members_for_overwrite(std::size_t n) { return members_.make(*this, n, false); }
  std::uint8_t* make_bytes(std::size_t n) {
    std::uint8_t* p = make_bytes_for_overwrite(n);
    std::fill_n(p, n, std::uint8_t{0});
    return p;
  }
  // n bytes the caller fills.
  std::uint8_t* make_bytes_for_overwrite(std::size_t n) {
    return static_cast<std::uint8_t*>(allocate(n == 0 ? 1 : n, 1));
  }
  // The values made here are left as they are when the storage goes (most
  // only borrow from it). One that comes to own memory (an asset list, a
  // copied list) is named here and destroyed with the storage; a value that
  // is not one this storage made is left to its owner.
  void destroy_with_storage(const GenericValue& v) {
    if (GenericMember* m = members_.element_at(&v); m && &m->value == &v) members_.destroy_later(m);
  }
  void destroy_with_storage(const GenericStruct& g) {
    if (GenericStruct* p = structs_.element_at(&g); p == &g) structs_.destroy_later(p);
  }
  // Keeps a copy of the image; raw bytes taken from it are borrowed, not copied.
  std::span<const std::uint8_t> adopt_image(std::span<const std::uint8_t> image);
  // Keeps the image where it lies, holding `owner` (what holds those
  // bytes) while the storage lives: no copy is made.
  std::span<const std::uint8_t> adopt_image(std::span<const std::uint8_t> image, std::shared_ptr<const void> owner);
  std::span<const std::uint8_t> image() const { return image_; }

 private:
  friend void detail::storage_retain(GenericStorage*) noexcept;
  friend void detail::storage_release(GenericStorage*) noexcept;
  GenericStorage() = default;
  void* allocate(std::size_t n, std::size_t align);

  // Values of one type in blocks of the storage, made as asked for; those
  // named by `destroy_later` are destroyed with it.
  template <class T>
  class Pool {
   public:
    // Inline: a zone read makes values by the million, a new block seldom.
    [[gnu::always_inline]] T* make(GenericStorage& s, std::size_t n, bool value_made = true) {
      if (n == 0) return nullptr;
      if (static_cast<std::size_t>(end_ - next_) < n) [[unlikely]]
        add_block(s, n);
      T* p = next_;
      if (value_made) std::uninitialized_value_construct_n(p, n);
      next_ += n;
      return p;
    }
    // The value made here that `p` points into, if any (a pool has few blocks).
    T* element_at(const void* p) const {
      const auto* at = static_cast<const std::byte*>(p);
      for (const Block& b : blocks_) {
        const std::size_t used = &b == &blocks_.back() ? static_cast<std::size_t>(next_ - b.p) : b.used;
        const auto* first = reinterpret_cast<const std::byte*>(b.p);
        if (at >= first && at < first + used * sizeof(T))
          return b.p + static_cast<std::size_t>(at - first) / sizeof(T);
      }
      return nullptr;
    }
    void destroy_later(T* p) { owning_.push_back(p); }
    [[gnu::noinline]] void add_block(GenericStorage& s, std::size_t n) {
      if (!blocks_.empty()) blocks_.back().used = static_cast<std::size_t>(next_ - blocks_.back().p);
      const std::size_t grow = blocks_.empty() ? 256 : std::min<std::size_t>(blocks_.back().cap * 2, 1u << 16);
      const std::size_t cap = std::max(n, grow);
      blocks_.push_back({static_cast<T*>(s.allocate(sizeof(T) * cap, alignof(T))), 0, cap});
      next_ = blocks_.back().p;
      end_ = next_ + cap;
    }
    ~Pool() {
      std::sort(owning_.begin(), owning_.end());
      owning_.erase(std::unique(owning_.begin(), owning_.end()), owning_.end());
      for (T* p : owning_) std::destroy_at(p);
    }

   private:
    struct Block {
      T* p;
      std::size_t used, cap;  // `used`: kept for the blocks before the last
    };
    // The last block's next free value and its end.
    T* next_ = nullptr;
    T* end_ = nullptr;
    std::vector<Block> blocks_;
    std::vector<T*> owning_;
  };
  std::atomic<std::size_t> refs_{0};
  detail::StorageBlocks blocks_;
  std::byte* cursor_ = nullptr;
  std::size_t left_ = 0;
  // After the blocks: destroyed first.
  Pool<GenericStruct> structs_;
  Pool<GenericMember> members_;
  Pool<GenericText> texts_;
  std::shared_ptr<const void> image_owner_;
  std::span<const std::uint8_t> image_;
};

// Member accessors: each looks at the first member of that name only.
const GenericValue* generic_struct_member(const GenericStruct& s, std::string_view name);
const GenericStruct* generic_get_struct(const GenericStruct& s, std::string_view name);
std::span<const GenericStruct> generic_get_structs(const GenericStruct& s, std::string_view name);
std::optional<std::string> generic_get_string(const GenericStruct& s, std::string_view name);
std::vector<std::optional<std::string>> generic_get_strings(const GenericStruct& s, std::string_view name);
std::optional<std::uint32_t> generic_get_asset_ref(const GenericStruct& s, std::string_view name);
std::vector<AssetLink> generic_get_items(const GenericStruct& s, std::string_view name);

// Rough heap size of a value, for the reader's copy budget.
std::size_t generic_value_weight(const GenericValue& v);

}  // namespace drelk
