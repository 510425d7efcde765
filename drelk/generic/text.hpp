#pragma once
// The text of a string member: none (a null pointer) or a text, read like
// an optional string. A zone read keeps its texts in its storage and the
// values there only view them; a text made anywhere else (or copied, or
// moved, out of a value) owns its bytes, so no text outlives what it views.
#include <compare>
#include <cstddef>
#include <cstring>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>


namespace drelk {

class GenericText {
 public:
  GenericText() = default;
  GenericText(std::nullopt_t) {}                                           // NOLINT: converts like an optional
  GenericText(std::string_view text) { own(text); }                        // NOLINT: converts like a string
  GenericText(const std::string& text) { own(text); }                      // NOLINT: converts like a string
  GenericText(const char* text) { own(std::string_view(text)); }           // NOLINT: converts like a string
  GenericText(const std::optional<std::string>& text) {                    // NOLINT: converts like an optional
    if (text) own(*text);
  }
  GenericText(const GenericText& o) {
    if (o.has_) own(o.view_);
  }
  GenericText(GenericText&& o) noexcept {
    if (o.owned_) {
      view_ = std::exchange(o.view_, std::string_view());
      has_ = std::exchange(o.has_, false);
      owned_ = std::exchange(o.owned_, false);
    } else if (o.has_) {
      own(o.view_);  // a view leaves the storage it views as a copy
    }
  }
  GenericText& operator=(GenericText o) noexcept {
    swap(o);
    return *this;
  }
  ~GenericText() { reset(); }

  // For values inside a zone read's storage only: a view of text that stays
  // where it is while the storage lives.
  static GenericText borrow(std::string_view text) {
    GenericText t;
    t.view_ = text;
    t.has_ = true;
    return t;
  }
  // Assigns a view the same way, in place (no copy is made on the way).
  void set_borrowed(std::string_view text) {
    reset();
    view_ = text;
    has_ = true;
  }
  bool borrowed() const { return has_ && !owned_; }
  bool owns() const { return owned_; }

  void swap(GenericText& o) noexcept {
    std::swap(view_, o.view_);
    std::swap(has_, o.has_);
    std::swap(owned_, o.owned_);
  }
  void reset() noexcept {
    if (owned_) delete[] view_.data();
    view_ = {};
    has_ = owned_ = false;
  }

  bool has_value() const { return has_; }
  explicit operator bool() const { return has_; }
  std::string_view operator*() const { return view_; }
  const std::string_view* operator->() const { return &view_; }
  std::string_view value() const {
    if (!has_) throw std::bad_optional_access();
    return view_;
  }
  std::string value_or(std::string_view fallback) const { return std::string(has_ ? view_ : fallback); }
  // The text as an optional string (a copy).
  std::optional<std::string> str() const {
    return has_ ? std::optional<std::string>(std::in_place, view_) : std::nullopt;
  }
  operator std::optional<std::string>() const { return str(); }  // NOLINT: a copy, as an optional's would be

  friend bool operator==(const GenericText& a, const GenericText& b) {
    return a.has_ == b.has_ && a.view_ == b.view_;
  }
  friend bool operator==(const GenericText& a, std::nullopt_t) { return !a.has_; }
  friend bool operator==(const GenericText& a, std::string_view b) { return a.has_ && a.view_ == b; }
  friend bool operator==(const GenericText& a, const std::string& b) { return a.has_ && a.view_ == b; }
  friend bool operator==(const GenericText& a, const char* b) { return a.has_ && a.view_ == b; }
  friend bool operator==(const GenericText& a, const std::optional<std::string>& b) {
    return b ? a == *b : !a.has_;
  }
  friend std::ostream& operator<<(std::ostream& os, const GenericText& t) {
    return t.has_ ? os << '"' << t.view_ << '"' : os << "(none)";
  }

 private:
  void own(std::string_view text) {
    char* p = new char[text.size() == 0 ? 1 : text.size()];
    if (!text.empty()) std::memcpy(p, text.data(), text.size());
    view_ = std::string_view(p, text.size());
    has_ = owned_ = true;
  }

  std::string_view view_;
  bool has_ = false;
  bool owned_ = false;
};

}  // namespace drelk
