// Any bytes through the bots' readers of outside files: the aim model's JSON
// (and a forward pass of what it accepts) and the recorded tick files.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/bots/lookstat.hpp"
#include "game/bots/nets.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto net = bots::nets::aim_model_from_json(text)) (void)bots::nets::aim_forward(*net, {});
  for (bool filter : {false, true}) (void)bots::lookstat::lookstat_parse(text, filter);
  return 0;
}
