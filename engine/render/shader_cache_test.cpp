#include "engine/render/shader_cache.hpp"

#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace eng::render {
namespace {

constexpr std::string_view kFrag =
    "#version 460\nlayout(location = 0) out vec4 colour;\nvoid main() { colour = vec4(0.25, 0.5, 0.75, 1.0); }\n";
constexpr std::string_view kOtherFrag =
    "#version 460\nlayout(location = 0) out vec4 colour;\nvoid main() { colour = vec4(1.0); }\n";

struct Folder {
  std::filesystem::path path;
  explicit Folder(std::string_view name)
      : path(std::filesystem::temp_directory_path() / (std::string(name) + "_" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(path);
  }
  ~Folder() { std::filesystem::remove_all(path); }
  std::size_t files() const {
    std::error_code ec;
    std::size_t n = 0;
    for (auto it = std::filesystem::directory_iterator(path, ec); !ec && it != std::filesystem::directory_iterator(); ++it) ++n;
    return n;
  }
};

std::vector<std::uint8_t> read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void write(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint32_t> compiled(std::string_view source) { return compile_glsl(source, ShaderStage::Fragment, "t.frag").value(); }

// A stage compiled once is kept and read back by the next run, which does
// not compile it (the kept words are what it gets); another source or stage
// has a file of its own.
TEST(ShaderWordsCache, KeepsAStageAndReadsItBack) {
  Folder dir("tw_shader_cache_keep");
  const ShaderWordsCache cache(dir.path / "shaders");
  const auto first = cache.compile(kFrag, ShaderStage::Fragment, "a.frag");
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, compiled(kFrag));
  const auto file = cache.file_for(kFrag, ShaderStage::Fragment);
  ASSERT_TRUE(file && std::filesystem::exists(*file));
  EXPECT_EQ(shader_words_from_file(kFrag, read(*file)), *first);
  EXPECT_EQ(dir.files(), 1u) << "no temporary file stays";

  // A later run reads the file: give it a valid file of other words for this source.
  const std::vector<std::uint32_t> other = compiled(kOtherFrag);
  ASSERT_NE(other, *first);
  write(*file, shader_words_file(kFrag, other));
  EXPECT_EQ(ShaderWordsCache(dir.path / "shaders").compile(kFrag, ShaderStage::Fragment, "a.frag").value(), other);

  EXPECT_NE(cache.file_for(kOtherFrag, ShaderStage::Fragment), file);
  EXPECT_NE(cache.file_for(kFrag, ShaderStage::Vertex), file);
  EXPECT_FALSE(ShaderWordsCache().file_for(kFrag, ShaderStage::Fragment));
}

// A kept file that fails a check is compiled again and replaced.
TEST(ShaderWordsCache, ADamagedOrForeignFileIsCompiledAgain) {
  const std::vector<std::uint32_t> words = compiled(kFrag);
  const std::vector<std::uint8_t> good = shader_words_file(kFrag, words);
  struct Case {
    const char* what;
    std::function<std::vector<std::uint8_t>()> bytes;
  };
  const Case cases[] = {
      {"empty", [] { return std::vector<std::uint8_t>{}; }},
      {"cut short", [&] { return std::vector<std::uint8_t>(good.begin(), good.end() - 4); }},
      {"one word changed", [&] { auto b = good; b[b.size() - 5] ^= 0x40; return b; }},
      {"longer than its count", [&] { auto b = good; b.insert(b.end(), {0, 0, 0, 0}); return b; }},
      {"another source's file", [&] { return shader_words_file(kOtherFrag, compiled(kOtherFrag)); }},
      {"not SPIR-V", [&] { auto w = words; w[0] = 0x12345678u; return shader_words_file(kFrag, w); }},
      {"no words", [&] { return shader_words_file(kFrag, {}); }},
      {"another format", [&] { auto b = good; b[0] = 'X'; return b; }},
  };
  for (const Case& c : cases) {
    Folder dir("tw_shader_cache_damaged");
    const ShaderWordsCache cache(dir.path);
    std::filesystem::create_directories(dir.path);
    const auto file = *cache.file_for(kFrag, ShaderStage::Fragment);
    write(file, c.bytes());
    EXPECT_FALSE(shader_words_from_file(kFrag, read(file))) << c.what;
    EXPECT_EQ(cache.compile(kFrag, ShaderStage::Fragment, "a.frag").value(), words) << c.what;
    EXPECT_EQ(read(file), good) << c.what << ": replaced";
  }
}

// Without a folder, or where none can be made, every stage is compiled and
// nothing is written; a stage that does not compile keeps nothing.
TEST(ShaderWordsCache, CompilesWhereNothingCanBeKept) {
  EXPECT_EQ(ShaderWordsCache().compile(kFrag, ShaderStage::Fragment, "a.frag").value(), compiled(kFrag));
  Folder dir("tw_shader_cache_blocked");
  std::filesystem::create_directories(dir.path);
  write(dir.path / "shaders", {1, 2, 3});  // a file where the folder would be
  EXPECT_EQ(ShaderWordsCache(dir.path / "shaders").compile(kFrag, ShaderStage::Fragment, "a.frag").value(),
            compiled(kFrag));
  EXPECT_EQ(dir.files(), 1u);
  const ShaderWordsCache cache(dir.path / "kept");
  const auto broken = cache.compile("#version 460\nvoid main() { nothing(); }\n", ShaderStage::Fragment, "b.frag");
  ASSERT_FALSE(broken);
  EXPECT_NE(broken.error().to_string().find("b.frag"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir.path / "kept") && !std::filesystem::is_empty(dir.path / "kept"));
}

}  // namespace
}  // namespace eng::render
