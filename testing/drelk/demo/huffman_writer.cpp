/*
 * Reads the code of each symbol off the decoder's tree once, on first use, then encodes by
 * appending those paths to a bit stream packed from bit 0 of a byte upward.
 */
#include "testing/drelk/demo/huffman_writer.hpp"

#include <functional>

#include "drelk/demo/huffman.hpp"

namespace testing {

const std::vector<std::vector<bool>>& demo_huffman_codes() {
  static const std::vector<std::vector<bool>> codes = [] {
    const auto& t = drelk::demo::huffman_table();
    // Symbol 256 needs a slot while leaves are being stored; the resize after the walk drops it.
    std::vector<std::vector<bool>> out(257);
    std::vector<bool> path;
    std::function<void(std::uint16_t)> walk = [&](std::uint16_t i) {
      const auto& n = t.nodes[i];
      if (n.leaf) {
        out[n.symbol] = path;
        return;
      }
      path.push_back(false);
      walk(n.left);
      path.back() = true;
      walk(n.right);
      path.pop_back();
    };
    walk(t.root);
    out.resize(256);
    return out;
  }();
  return codes;
}

std::vector<std::uint8_t> demo_huffman_encode(std::span<const std::uint8_t> bytes) {
  const auto& codes = demo_huffman_codes();
  std::vector<std::uint8_t> out;
  std::size_t bit = 0;
  auto put = [&](bool b) {
    if ((bit & 7) == 0) out.push_back(0);
    if (b) out.back() = static_cast<std::uint8_t>(out.back() | (1u << (bit & 7)));
    ++bit;
  };
  for (auto b : bytes)
    for (bool v : codes[b]) put(v);
  const std::vector<bool>* longest = &codes[0];
  for (const auto& c : codes)
    if (c.size() > longest->size()) longest = &c;
  // After 13 bits, for example, this adds the longest code's first 3 bits; it can ask for up to 7.
  for (std::size_t i = 0; (bit & 7) != 0; ++i) put((*longest)[i]);
  return out;
}

}  // namespace testing
