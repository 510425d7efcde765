/*
 * Keeps the words of compiled stages in files and hands them back when the same source, stage and
 * compiler come round again. A compile first derives a file name, reads that file and checks it; a
 * failed read or check falls through to the real compiler, whose result is then packed and written
 * out. Packing and unpacking share one header layout, so the two must change together.
 */
#include "engine/render/shader_cache.hpp"

#include <atomic>
#include <cstring>
#include <fstream>
#include <system_error>

#include <fmt/format.h>
#include <shaderc/shaderc.h>
#include <unistd.h>

#include "base/fs.hpp"
#include "base/hash.hpp"

namespace eng::render {

namespace {
constexpr char kMagic[8] = {'T', 'W', 'S', 'P', 'V', '0', '0', '1'};
// 8 + 8 + 4 + 4 = 24 bytes; the offsets 8, 16 and 20 used when reading follow from this order.
constexpr std::size_t kHeaderBytes = sizeof(kMagic) + 8 + 4 + 4;  // magic, source hash, word count, CRC
constexpr std::uint32_t kSpirvMagic = 0x07230203u;

std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The second hash, stored in the file: another function than the name's.
std::uint64_t source_check(std::string_view source) { return base::siphash13(bytes_of(source), 0x7477u, 0x73707600u); }

std::uint32_t words_crc(std::span<const std::uint32_t> words) {
  return base::crc32({reinterpret_cast<const std::uint8_t*>(words.data()), words.size() * 4});
}

// What else decides the words: the compiler's SPIR-V and the options compile_glsl passes.
const std::string& compiler_tag() {
  // Built once, on the first call; the language makes that initialisation wait for one thread when
  // several arrive together.
  static const std::string tag = [] {
    unsigned version = 0, revision = 0;
    shaderc_get_spv_version(&version, &revision);
    // The options are plain text here: if those of compile_glsl change and this text does not,
    // files made with the old options still match.
    return fmt::format("shaderc spv {}.{} vulkan1.3 glsl performance\n", version, revision);
  }();
  return tag;
}

// Copies raw memory, so numbers land in the machine's own byte order and are read back the same
// way.
void put(std::vector<std::uint8_t>& out, const void* p, std::size_t n) {
  const auto* b = static_cast<const std::uint8_t*>(p);
  out.insert(out.end(), b, b + n);
}
}  // namespace

std::vector<std::uint8_t> shader_words_file(std::string_view source, std::span<const std::uint32_t> words) {
  std::vector<std::uint8_t> out;
  out.reserve(kHeaderBytes + words.size() * 4);
  put(out, kMagic, sizeof(kMagic));
  const std::uint64_t check = source_check(source);
  const auto count = static_cast<std::uint32_t>(words.size());
  const std::uint32_t crc = words_crc(words);
  put(out, &check, 8);
  put(out, &count, 4);
  put(out, &crc, 4);
  put(out, words.data(), words.size() * 4);
  return out;
}

std::optional<std::vector<std::uint32_t>> shader_words_from_file(std::string_view source,
                                                                 std::span<const std::uint8_t> bytes) {
  // The length is tested first, which keeps the comparison and the header reads below inside the
  // buffer.
  if (bytes.size() < kHeaderBytes || std::memcmp(bytes.data(), kMagic, sizeof(kMagic)) != 0) return std::nullopt;
  std::uint64_t check = 0;
  std::uint32_t count = 0, crc = 0;
  std::memcpy(&check, bytes.data() + 8, 8);
  std::memcpy(&count, bytes.data() + 16, 4);
  std::memcpy(&crc, bytes.data() + 20, 4);
  // The count is held against the real length before it sizes the vector: 3 words need exactly 24
  // + 12 = 36 bytes. Refusing zero lets words[0] be read below.
  if (check != source_check(source) || count == 0 || bytes.size() != kHeaderBytes + std::size_t{count} * 4)
    return std::nullopt;
  std::vector<std::uint32_t> words(count);
  std::memcpy(words.data(), bytes.data() + kHeaderBytes, std::size_t{count} * 4);
  if (words[0] != kSpirvMagic || words_crc(words) != crc) return std::nullopt;
  return words;
}

std::optional<std::filesystem::path> ShaderWordsCache::file_for(std::string_view source, ShaderStage stage) const {
  if (!folder_) return std::nullopt;
  // Each hash seeds the next, so tag, stage and source all shape the one name.
  std::uint64_t h = base::fnv1a64(compiler_tag());
  h = base::fnv1a64(stage == ShaderStage::Vertex ? "vert\n" : stage == ShaderStage::Fragment ? "frag\n" : "comp\n", h);
  h = base::fnv1a64(source, h);
  return *folder_ / fmt::format("{:016x}.spv", h);
}

base::Result<std::vector<std::uint32_t>> ShaderWordsCache::compile(std::string_view source, ShaderStage stage,
                                                                   std::string_view name) const {
  const auto file = file_for(source, stage);
  if (file)
    if (const auto bytes = base::read_file(*file))
      if (auto words = shader_words_from_file(source, *bytes)) return std::move(*words);
  auto words = compile_glsl(source, stage, name);
  if (!words || !file) return words;
  // Written beside its place under a name of this writer's own, then moved
  // in: a reader sees the old file, the new one or none. A kept stage is
  // never needed, so no sync and no error.
  std::error_code ec;
  std::filesystem::create_directories(*folder_, ec);
  // The process id parts processes and the counter parts threads, giving names such as
  // "<hash>.spv.41-0.tmp".
  static std::atomic<std::uint32_t> writes{0};
  std::filesystem::path tmp = *file;
  tmp += fmt::format(".{}-{}.tmp", ::getpid(), writes.fetch_add(1));
  const std::vector<std::uint8_t> bytes = shader_words_file(source, *words);
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file that could not be opened ends here too, as when the folder could not be made.
    if (!out) {
      out.close();
      std::filesystem::remove(tmp, ec);
      return words;
    }
  }
  // The inner block has closed the stream by now, so its buffered bytes are out before the file
  // takes its final name.
  std::filesystem::rename(tmp, *file, ec);
  if (ec) std::filesystem::remove(tmp, ec);
  return words;
}

}  // namespace eng::render
