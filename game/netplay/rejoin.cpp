/*
 * Turns a 64-bit pass into one line of text and back, and keeps that line in a file. Reading loads
 * the file under a size limit and then parses it strictly, so a failed read and a malformed line
 * both come back as an empty optional with a warning. Zero is neither generated nor accepted when
 * parsed.
 */
#include "game/netplay/rejoin.hpp"

#include <charconv>
#include <random>

#include <fmt/format.h>

#include "base/fs.hpp"
#include "base/user_files.hpp"
#include "engine/core/log.hpp"

namespace netplay {

namespace {
constexpr std::string_view kPassWord = "pass ";
// A pass file is one short line; anything larger was not written here.
constexpr std::uint64_t kPassFileMaxBytes = 256;
}  // namespace

std::string rejoin_pass_text(std::uint64_t pass) { return fmt::format("{}{:016x}\n", kPassWord, pass); }

std::optional<std::uint64_t> parse_rejoin_pass(std::string_view text) {
  // Without a newline `end` is npos and substr takes the whole text, so a line lacking its line
  // break still parses.
  const std::size_t end = text.find('\n');
  std::string_view line = text.substr(0, end);
  if (end != std::string_view::npos && text.find_first_not_of("\r\n", end) != std::string_view::npos)
    return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (!line.starts_with(kPassWord)) return std::nullopt;
  line.remove_prefix(kPassWord.size());
  if (line.size() != 16) return std::nullopt;
  std::uint64_t pass = 0;
  // Sixteen hex digits fill 64 bits exactly, so the value cannot overflow. from_chars stops at the
  // first other character: in "0123456789abcdeg" it reads 15 digits, and the check on `at` refuses
  // the rest.
  const auto [at, ec] = std::from_chars(line.data(), line.data() + line.size(), pass, 16);
  if (ec != std::errc{} || at != line.data() + line.size() || pass == 0) return std::nullopt;
  return pass;
}

std::optional<std::uint64_t> read_rejoin_pass(const std::filesystem::path& file) {
  auto text = base::read_user_file(file, kPassFileMaxBytes);
  if (!text) {
    eng::log::warn("netplay: {}; no pass back into a match", text.error().to_string());
    return std::nullopt;
  }
  if (!*text) return std::nullopt;
  const auto pass = parse_rejoin_pass(**text);
  if (!pass) eng::log::warn("netplay: {} holds no pass back into a match; it is left as it is", file.string());
  return pass;
}

base::Result<void> write_rejoin_pass(const std::filesystem::path& file, std::uint64_t pass) {
  return base::atomic_write_file(file, rejoin_pass_text(pass));
}

std::uint64_t new_rejoin_pass() {
  std::random_device source;
  for (;;) {
    // The cast comes before the shift because shifting a 32-bit value by 32 is undefined.
    const std::uint64_t pass = (static_cast<std::uint64_t>(source()) << 32) ^ source();
    if (pass != 0) return pass;
  }
}

}  // namespace netplay
