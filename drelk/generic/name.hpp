#pragma once
// Type and member names of generic values, interned for the whole process:
// equal texts share one entry, and entries are kept until the program ends,
// so a name copied out of a zone (or out of anything) never dangles. Making
// a name from text looks it up under a lock; copying, comparing two names
// and reading the text do not. The names come from schemas, so the table
// stays as small as the schemas read.
#include <compare>
#include <cstddef>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace drelk {

class GenericName {
 public:
  GenericName() = default;
  GenericName(std::string_view text) : p_(intern(text)) {}             // NOLINT: converts like a string
  GenericName(const std::string& text) : p_(intern(text)) {}           // NOLINT: converts like a string
  GenericName(const char* text) : p_(intern(std::string_view(text))) {}  // NOLINT: converts like a string

  std::string_view view() const { return p_ ? std::string_view(*p_) : std::string_view(); }
  operator std::string_view() const { return view(); }  // NOLINT: reads like a string
  explicit operator std::string() const { return std::string(view()); }
  std::string str() const { return std::string(view()); }
  const char* c_str() const { return p_ ? p_->c_str() : ""; }
  const char* data() const { return c_str(); }
  std::size_t size() const { return p_ ? p_->size() : 0; }
  bool empty() const { return p_ == nullptr; }
  bool starts_with(std::string_view s) const { return view().starts_with(s); }
  bool ends_with(std::string_view s) const { return view().ends_with(s); }

  // Equal texts are one entry, so names compare by entry.
  friend bool operator==(GenericName a, GenericName b) { return a.p_ == b.p_; }
  friend bool operator==(GenericName a, std::string_view b) { return a.view() == b; }
  friend bool operator==(GenericName a, const std::string& b) { return a.view() == b; }
  friend bool operator==(GenericName a, const char* b) { return a.view() == std::string_view(b); }
  friend std::strong_ordering operator<=>(GenericName a, GenericName b) { return a.view() <=> b.view(); }
  friend std::strong_ordering operator<=>(GenericName a, std::string_view b) { return a.view() <=> b; }
  friend std::string operator+(const std::string& a, GenericName b) { return a + std::string(b.view()); }
  friend std::string operator+(GenericName a, const std::string& b) { return std::string(a.view()) + b; }
  friend std::string operator+(const char* a, GenericName b) { return std::string(a) + std::string(b.view()); }
  friend std::string operator+(GenericName a, const char* b) { return std::string(a.view()) + b; }

  // The number of distinct names made so far (the empty name is none).
  static std::size_t table_size();

 private:
  static const std::string* intern(std::string_view text);
  const std::string* p_ = nullptr;  // null: the empty name
};

}  // namespace drelk

template <>
struct fmt::formatter<drelk::GenericName> : fmt::formatter<std::string_view> {
  auto format(drelk::GenericName n, format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(n.view(), ctx);
  }
};

template <>
struct std::hash<drelk::GenericName> {
  std::size_t operator()(drelk::GenericName n) const noexcept { return std::hash<std::string_view>()(n.view()); }
};
