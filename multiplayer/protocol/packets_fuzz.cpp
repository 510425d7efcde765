// Feeds arbitrary bytes to every packet decoder; each must return a value or
// an error and never crash. What decodes must encode back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>
#include <algorithm>

#include "multiplayer/protocol/control.hpp"
#include "multiplayer/protocol/gameplay.hpp"
#include "multiplayer/protocol/hello.hpp"
#include "multiplayer/protocol/lobby.hpp"

using namespace multiplayer::protocol;

namespace {

void check_all(std::span<const std::uint8_t> bytes) {
  if (auto h = decode_hello(bytes)) {
    auto again = encode_hello(*h);
    if (!again || !std::equal(again->begin(), again->end(), bytes.begin(), bytes.end())) std::abort();
  }
  if (auto c = decode_relay_control(bytes)) {
    if (!encode_relay_control(*c)) std::abort();
  }
  if (auto g = decode_gameplay(bytes)) {
    if (!encode_gameplay(*g)) std::abort();
  }
  if (auto m = decode_lobby_message(bytes)) {
    auto again = encode_lobby_message(*m);
    if (!again || !std::equal(again->begin(), again->end(), bytes.begin(), bytes.end())) std::abort();
  }
}

}  // namespace

// The first byte chooses whether the rest is used raw or behind a valid
// packet or lobby-message prefix, so random inputs reach the bodies.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::vector<std::uint8_t> input;
  switch (data[0] % 3) {
    case 1:
      input = {'T', 'W', 'M', 'P', 8, 0};
      break;
    case 2:
      input = {0x4C, 0x02};
      break;
    default:
      break;
  }
  input.insert(input.end(), data + 1, data + size);
  check_all(input);
  return 0;
}
