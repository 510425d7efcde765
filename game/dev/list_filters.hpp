#pragma once
// Small list services other modules call with exact expectations: opening
// a Grenmark zone unconverted, the attachment list of a weapon spec, the
// attachment words of a Grenmark weapon-table row, a binding list without
// one binding, and a string-table row's cells as integers. All stateless.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/input/input.hpp"
#include "engine/input/key_code.hpp"
#include "peskar/zone/fastfile.hpp"
#include "peskar/zone/reader.hpp"

namespace dev {

// The zone read whole (no stop type); any load or read error gives none.
std::optional<peskar::GrenmarkZone> grenmark_zone_open(const std::filesystem::path& install, std::string_view zone);

// The text after a weapon spec's ':' cut at every '+', empty pieces and
// "irlaser" left out; the views point into `text`.
std::vector<std::string_view> split_attachment_list(std::string_view text);

// Words of `text` (split at Unicode white space) other than "dw" for which
// `known` holds base + "_" + word + "_mp" (the names of the install's weapon
// files).
std::vector<std::string> grenmark_attachment_words(const std::function<bool(const std::string&)>& known,
                                                   std::string_view base, std::string_view text);

// A key or a mouse button: the type of a key binding (bindings::KeyBinding names it).
using Binding = std::variant<eng::KeyCode, eng::MouseButton>;

// The entries holding a binding other than `b`, in order.
std::vector<Binding> bindings_without(std::span<const std::optional<Binding>> entries, const Binding& b);

// Each cell trimmed of Unicode white space must be an optional sign and one
// or more digits within the signed 32-bit range; otherwise none.
std::optional<std::int32_t> parse_signed_int_token(std::string_view cell);
std::optional<std::vector<std::int32_t>> attribute_row_ints(std::span<const std::string> cells);

}  // namespace dev
