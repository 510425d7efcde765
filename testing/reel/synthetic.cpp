/*
 * Draws random blocks and arranges them into planes that the writer accepts and apply_blocks can
 * reconstruct. random_blocks picks a kind for each free cell by weight and calls random_block,
 * which fills in a payload within the limits that write_plane and its helpers check. Everything
 * comes from the caller's generator, so its state decides the layout, and adding or moving a draw
 * changes all later blocks.
 */
#include "testing/reel/synthetic.hpp"

namespace testing::reel_enc {

namespace {

std::uint8_t byte(std::mt19937& rng) { return static_cast<std::uint8_t>(rng()); }

Coeffs random_coeffs(std::mt19937& rng, const BlockMix& mix, bool intra) {
  Coeffs c;
  // Intra DC covers 0 to 2047, the range of the 11-bit start value; inter DC covers -200 to 200.
  c.dc = intra ? static_cast<std::int32_t>(rng() % 2048) : static_cast<std::int32_t>(rng() % 401) - 200;
  c.q = rng() % 16;
  const unsigned n = mix.ac_count == 0 ? 0 : rng() % (mix.ac_count + 1);
  // The same index may come up twice, where the later value wins, and a magnitude may be 0, so
  // fewer than n coefficients can end up non-zero.
  for (unsigned k = 0; k < n; ++k) {
    // Low frequencies more often, as real pictures have them.
    const unsigned idx = 1 + (rng() % 63) * (rng() % 63) / 62;
    const std::int32_t mag = static_cast<std::int32_t>(rng() % (mix.ac_peak + 1));
    c.ac[idx] = rng() & 1 ? mag : -mag;
  }
  return c;
}

// Makes runs of 1 to 16 positions that add up to 63 or 64. With 64 wanted, 50 done and a length of
// 13, one position would remain, so the run grows to 14; a run already at 16 shrinks to 15
// instead.
std::vector<Run> random_runs(std::mt19937& rng, std::uint8_t& last) {
  std::vector<Run> runs;
  const unsigned total = rng() & 1 ? 64 : 63;
  unsigned done = 0;
  while (done < total) {
    unsigned len = std::min<unsigned>(total - done, 1 + rng() % 16);
    // Reaching 63 ends the runs (the last position takes its own colour),
    // so a 64-position block never leaves a final run of one.
    if (total - done - len == 1) len = len < 16 ? len + 1 : len - 1;
    Run r;
    r.length = len;
    // A single colour stands for a solid run; otherwise there is one colour per position.
    if (rng() % 3 != 0) {
      r.colours = {byte(rng)};
    } else {
      for (unsigned k = 0; k < len; ++k) r.colours.push_back(byte(rng));
    }
    runs.push_back(r);
    done += len;
  }
  last = byte(rng);
  return runs;
}

}  // namespace

Block random_block(std::mt19937& rng, unsigned kind, std::size_t offset, std::size_t last_block,
                   std::uint32_t stride, const BlockMix& mix) {
  // Looks for an offset whose source block starts between 0 and last_block, and falls back to no
  // motion after eight misses. apply_blocks applies the same test to the linear offset and stops
  // the plane when it fails.
  auto motion = [&](Block& b) {
    for (int tries = 0; tries < 8; ++tries) {
      const std::int32_t dx = static_cast<std::int32_t>(rng() % 31) - 15;
      const std::int32_t dy = static_cast<std::int32_t>(rng() % 31) - 15;
      const std::int64_t src = static_cast<std::int64_t>(offset) + std::int64_t{dy} * stride + dx;
      if (src >= 0 && src <= static_cast<std::int64_t>(last_block)) {
        b.dx = dx;
        b.dy = dy;
        return;
      }
    }
    b.dx = b.dy = 0;
  };
  switch (kind) {
    case 0: return Block::copy();
    case 2: {
      Block b = Block::motion(0, 0);
      motion(b);
      return b;
    }
    case 3: {
      std::uint8_t last = 0;
      auto runs = random_runs(rng, last);
      return Block::runs_block(rng() % 16, std::move(runs), last);
    }
    case 4: {
      std::array<std::int32_t, 64> res{};
      unsigned spends = 0;
      const unsigned n = rng() % 12;
      for (unsigned k = 0; k < n; ++k) {
        const unsigned c = rng() % 64;
        const std::int32_t mag = 1 + static_cast<std::int32_t>(rng() % 40);
        // Each one bit in a magnitude uses up one unit of the budget of 128 that
        // write_residue_bits enforces: 40 (101000) costs 2, 31 costs 5.
        const unsigned cost = static_cast<unsigned>(std::popcount(static_cast<unsigned>(mag)));
        if (res[c] != 0 || spends + cost > 128) continue;
        spends += cost;
        res[c] = rng() & 1 ? mag : -mag;
      }
      Block b = Block::residue_block(0, 0, res);
      motion(b);
      return b;
    }
    case 5: return Block::intra(random_coeffs(rng, mix, true));
    case 6: return Block::fill(byte(rng));
    case 7: {
      Block b = Block::inter(0, 0, random_coeffs(rng, mix, false));
      motion(b);
      return b;
    }
    case 8: {
      std::array<std::uint8_t, 8> rows{};
      for (auto& r : rows) r = byte(rng);
      return Block::two_colour(byte(rng), byte(rng), rows);
    }
    case 9: {
      std::array<std::uint8_t, 64> px{};
      for (auto& p : px) p = byte(rng);
      return Block::raw(px);
    }
    default: {
      // The kinds allowed inside a double block. Kind 1 is not among them, so the recursion below
      // goes one level deep.
      static constexpr unsigned kSubs[5] = {3, 5, 6, 8, 9};
      const unsigned sub = kSubs[rng() % 5];
      if (sub == 6) return Block::double_fill(byte(rng));
      return Block::double_of(random_block(rng, sub, offset, last_block, stride, mix));
    }
  }
}

PlaneBlocks random_blocks(std::mt19937& rng, std::uint32_t bw, std::uint32_t bh, std::uint32_t stride,
                          const BlockMix& mix) {
  PlaneBlocks p(bw, bh);
  // At least one weight must be non-zero, because the sum is used as a modulus.
  unsigned total = 0;
  for (unsigned w : mix.weight) total += w;
  // Offset of the top left pixel of the last block: 4 x 2 blocks at stride 32 give 8 * 32 + 24 =
  // 280.
  const std::size_t last_block = bh == 0 || bw == 0 ? 0 : 8 * std::size_t{bh - 1} * stride + 8 * std::size_t{bw - 1};
  for (std::uint32_t j = 0; j < bh; ++j) {
    for (std::uint32_t i = 0; i < bw; ++i) {
      if (j % 2 == 1 && p.at(i, j).kind == 1) continue;  // under a double block
      // The cell to the right of a double block's top left corner is covered by it.
      if (i > 0 && p.at(i - 1, j).kind == 1 && ((i - 1) | j) % 2 == 0) continue;
      // Walks the weights, taking each off the pick until it falls inside one. With weights 2, 1,
      // 1 a pick of 2 skips kind 0 and lands on kind 1.
      unsigned pick = rng() % total, kind = 0;
      while (pick >= mix.weight[kind]) pick -= mix.weight[kind++];
      // A double block has to start on an even column and an even row; elsewhere a fill takes its
      // place.
      if (kind == 1 && ((i | j) & 1)) kind = 6;
      const Block b = random_block(rng, kind, 8 * std::size_t{j} * stride + 8 * std::size_t{i}, last_block, stride, mix);
      if (kind == 1)
        p.set_double(i, j, b);
      else
        p.at(i, j) = b;
    }
  }
  return p;
}

}  // namespace testing::reel_enc
