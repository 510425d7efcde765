/*
 * Filters and parses short lists for other modules. A zone that can't be read or a cell that isn't
 * an integer gives none, and one such cell rejects its whole row, while an empty row gives an
 * empty vector. split_attachment_list returns views, so its text has to outlive the result;
 * grenmark_attachment_words copies the words it keeps.
 */
#include "game/dev/list_filters.hpp"

#include "base/number.hpp"
#include "base/utf8.hpp"
#include "peskar/zone/fastfile.hpp"

namespace dev {

std::optional<peskar::GrenmarkZone> grenmark_zone_open(const std::filesystem::path& install, std::string_view zone) {
  auto bytes = peskar::peskar_load_fastfile(peskar::peskar_zone_path(install, zone));
  if (!bytes) return std::nullopt;
  auto read = peskar::peskar_read_zone(bytes->bytes(), drelk::optional_zone::kNoStop);
  if (!read) return std::nullopt;
  return std::move(*read);
}

std::vector<std::string_view> split_attachment_list(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  // The bound includes text.size() so that text ending in '+' yields a last empty piece, which is
  // dropped; start then becomes size + 1 and ends the loop.
  while (start <= text.size()) {
    std::size_t plus = text.find('+', start);
    if (plus == std::string_view::npos) plus = text.size();
    std::string_view piece = text.substr(start, plus - start);
    if (!piece.empty() && piece != "irlaser") out.push_back(piece);
    start = plus + 1;
  }
  return out;
}

std::vector<std::string> grenmark_attachment_words(const std::function<bool(const std::string&)>& known,
                                                   std::string_view base, std::string_view text) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  auto flush = [&](std::size_t from, std::size_t to) {
    if (to <= from) return;
    std::string_view word = text.substr(from, to - from);
    if (word == "dw") return;
    std::string name;
    name.append(base).append("_").append(word).append("_mp");
    if (known(name)) out.emplace_back(word);
  };
  std::size_t word_start = 0;
  while (pos < text.size()) {
    std::size_t here = pos;
    char32_t cp = base::decode_utf8_at(text, pos);
    if (base::is_unicode_whitespace(cp)) {
      flush(word_start, here);
      // pos has moved past the whole white-space character, which can take several bytes, so the
      // next word starts on a character boundary.
      word_start = pos;
    }
  }
  // The last word may have no white space after it, so it is flushed here; trailing white space
  // leaves an empty range that flush ignores.
  flush(word_start, text.size());
  return out;
}

std::vector<Binding> bindings_without(std::span<const std::optional<Binding>> entries, const Binding& b) {
  std::vector<Binding> out;
  for (const auto& e : entries)
    if (e && !(*e == b)) out.push_back(*e);
  return out;
}

std::optional<std::int32_t> parse_signed_int_token(std::string_view cell) {
  return base::parse_i32(base::trim_unicode(cell));
}

std::optional<std::vector<std::int32_t>> attribute_row_ints(std::span<const std::string> cells) {
  std::vector<std::int32_t> out;
  out.reserve(cells.size());
  for (const std::string& c : cells) {
    auto v = parse_signed_int_token(c);
    if (!v) return std::nullopt;
    out.push_back(*v);
  }
  return out;
}

}  // namespace dev
