// Feeds arbitrary datagrams to the query readers the responder and the
// browser run on packets from anyone; none may crash, and what they read must
// hold together: a parsed infostring joins and parses back to itself, a
// server list never yields more entries than asked or a port 0 entry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "base/utf8.hpp"
#include "net/packets.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> bytes(data, size);
  std::string_view text(reinterpret_cast<const char*>(data), size);

  if (auto split = net::split_oob_command(bytes)) {
    if (split->command.find_first_of(" \n\\") != std::string::npos) std::abort();
    net::InfoMap map = net::infostring_parse(base::utf8_lossy(split->rest));
    for (const auto& [key, value] : map) (void)net::info_get_u32(map, key);
    auto list = net::parse_server_list(split->rest, 64);
    if (list.size() > 64) std::abort();
    for (const auto& addr : list)
      if (addr.port == 0) std::abort();
  }
  net::InfoMap map = net::infostring_parse(text);
  // Keys and values without separators survive a join and a parse unchanged.
  constexpr std::string_view kSeparators("\\\n\";\0", 5);
  net::InfoMap clean;
  for (const auto& [key, value] : map)
    if (key.find_first_of(kSeparators) == std::string::npos && value.find_first_of(kSeparators) == std::string::npos)
      clean.emplace(key, value);
  if (net::infostring_parse(net::infostring_join(clean)) != clean) std::abort();
  return 0;
}
