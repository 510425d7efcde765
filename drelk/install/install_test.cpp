/*
 * Exercises discovery, the saved-folders file, Steam's library list and the install path helpers
 * against small folder trees built on disk. Each test makes its own temporary folder and fills it
 * with just enough empty folders and stub files for the rule under test. Where the environment
 * matters, scoped variables point LOCALAPPDATA and HOME into that folder, so the saved file sits
 * at "tarnwick/game_paths.txt" below it. Several tests build on their own earlier steps, so the
 * order of statements within them matters.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "base/fs.hpp"
#include "drelk/install/install.hpp"
#include "drelk/install/paths.hpp"
#include "testing/scoped_env.hpp"

namespace drelk {
namespace {
namespace fs = std::filesystem;

// Owns a fresh folder for one test and deletes the whole tree when the test ends. Declare it
// before any ScopedEnv that points into it, so that the variables are restored before the folder
// goes.
class TempDir {
 public:
  TempDir() {
    // A writable array, because mkdtemp replaces the X's in place and returns a pointer to this
    // same buffer; path_ copies it before it goes out of scope.
    char tmpl[] = "/tmp/drelk_install_XXXXXX";
    path_ = ::mkdtemp(tmpl);
  }
  ~TempDir() {
    // With an error_code a failed clean-up is ignored; an exception leaving a destructor would end
    // the test program.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  fs::path dir(const fs::path& rel) const {
    fs::create_directories(path_ / rel);
    return path_ / rel;
  }
  fs::path file(const fs::path& rel, std::string_view text = "") const {
    fs::create_directories((path_ / rel).parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // caller can read the file at once.
    std::ofstream(path_ / rel) << text;
    return path_ / rel;
  }

 private:
  fs::path path_;
};

using ::testing::ScopedEnv;

// Two empty folders are the least that passes as Harnak; the executable is not part of the check.
fs::path make_harnak(const TempDir& t, const char* name) {
  t.dir(fs::path(name) / "main");
  t.dir(fs::path(name) / "zone");
  return t.path() / name;
}

TEST(InstallDiscovery, SkipListVariableAndRememberedOrder) {
  TempDir t;
  fs::path good = make_harnak(t, "good");
  fs::path other = make_harnak(t, "other");
  t.dir("nomain/zone");
  ScopedEnv local("LOCALAPPDATA", t.path().c_str());
  // This home folder is never created, so no Steam library list can be read from it.
  ScopedEnv steam_home("HOME", (t.path() / "home").c_str());
  {
    // The blank and the capitals check trimming and lowering; the skip has to win although the
    // variable names a valid folder.
    ScopedEnv skip("TARNWICK_NOGAME", " HARNAK ,foo");
    ScopedEnv var("HARNAK_PATH", good.c_str());
    EXPECT_FALSE(discover_game_install(OutsideGame::Harnak));
  }
  {
    // Splits into three empty pieces, which must not match any token.
    ScopedEnv skip("TARNWICK_NOGAME", ",,");
    ScopedEnv var("HARNAK_PATH", good.c_str());
    auto found = discover_game_install(OutsideGame::Harnak);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->first, good);
    EXPECT_EQ(found->second, InstallSource::Variable);
  }
  {
    ScopedEnv skip("TARNWICK_NOGAME", nullptr);
    // Has "zone" but no "main", so the variable is rejected. With nothing saved yet, the search
    // ends empty; after the save below, the same variable must fall through to the saved folder.
    ScopedEnv var("HARNAK_PATH", (t.path() / "nomain").c_str());
    EXPECT_FALSE(discover_game_install(OutsideGame::Harnak));
    ASSERT_TRUE(save_game_paths(OutsideGame::Harnak, other / "main"));
    auto found = discover_game_install(OutsideGame::Harnak);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->first, other);
    EXPECT_EQ(found->second, InstallSource::Remembered);
    // A picked "main" written with a trailing separator stores its parent too.
    ASSERT_TRUE(save_game_paths(OutsideGame::Harnak, fs::path((good / "main").string() + "/")));
    EXPECT_EQ(remembered_game_folder(OutsideGame::Harnak), good);
    ASSERT_TRUE(save_game_paths(OutsideGame::Harnak, other / "main"));
    // The public wrapper runs the same search, so the saved folder satisfies it while the variable
    // still names an unsuitable one.
    auto err = drelk_install_dir();
    ASSERT_TRUE(err);
  }
}

TEST(InstallDiscovery, NotFoundMessage) {
  TempDir t;
  // Harnak's second skip token ends the search at once, so the result does not depend on what is
  // installed on the machine. It also suppresses the note about saved folders, which is why the
  // message can be checked to its very end.
  ScopedEnv skip("TARNWICK_NOGAME", "drelk");
  auto r = drelk_install_dir();
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().message().starts_with("could not find a Harnak install; pick its folder (the one with "));
  EXPECT_TRUE(r.error().message().ends_with(", or set HARNAK_PATH"));
}

TEST(InstallDiscovery, ValidationPerGame) {
  TempDir t;
  fs::path h = make_harnak(t, "h");
  EXPECT_TRUE(validate_game_folder(OutsideGame::Harnak, h));
  EXPECT_FALSE(validate_game_folder(OutsideGame::Grenmark, h));
  // The same tree is extended step by step: "zone/common" is what Grenmark asks for beyond Harnak.
  t.dir("h/zone/common");
  EXPECT_TRUE(validate_game_folder(OutsideGame::Grenmark, h));
  EXPECT_FALSE(validate_game_folder(OutsideGame::Sorrel, h));
  // A file directly in zone does not count for Sorrel; it has to lie in a subfolder, as "english"
  // provides below.
  t.file("h/zone/common_mp.ff");
  EXPECT_FALSE(validate_game_folder(OutsideGame::Sorrel, h));
  t.file("h/zone/english/common_mp.ff");
  EXPECT_TRUE(validate_game_folder(OutsideGame::Sorrel, h));
  // Folder names match without regard to case.
  t.dir("x/MAIN");
  t.dir("x/Zone");
  EXPECT_TRUE(validate_game_folder(OutsideGame::Harnak, t.path() / "x"));
}

// Of the six lines three survive. The comment is skipped although it holds "=", the quoted empty
// value and the line without "=" are dropped, while the empty key and the second "harnak" are
// kept.
TEST(GamePaths, ParsingRules) {
  auto e = parse_game_paths(
      "# comment = yes\r\n  HarNak  =  \"/games/h\"  \nsorrel = \"\"\nnoequals\n=v\nharnak = second\n");
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0], (GamePathEntry{"harnak", "/games/h"}));
  EXPECT_EQ(e[1], (GamePathEntry{"", "v"}));
  EXPECT_EQ(e[2], (GamePathEntry{"harnak", "second"}));
}

// A file that could not be read whole is kept aside before the save; what
// was understood of it carries over.
TEST(GamePaths, AFileNotReadWholeIsKeptAside) {
  TempDir t;
  fs::path h = make_harnak(t, "h");
  ScopedEnv local("LOCALAPPDATA", t.path().c_str());
  const auto file = t.path() / "tarnwick/game_paths.txt";
  // The second line has no "=", so the file counts as not read whole, yet the ostvald entry is
  // still understood and must reach the new file.
  t.file("tarnwick/game_paths.txt", "ostvald = /o\nsorrel lives in /s\n");
  auto saved = save_game_paths(OutsideGame::Harnak, h);
  ASSERT_TRUE(saved);
  EXPECT_EQ(*saved, file.string() + " could not be read whole; it was kept as " + file.string() + ".unreadable");
  EXPECT_EQ(base::read_text_file(file.string() + ".unreadable").value_or(""), "ostvald = /o\nsorrel lives in /s\n");
  EXPECT_EQ(remembered_game_folder(OutsideGame::Ostvald), fs::path("/o"));
  EXPECT_EQ(remembered_game_folder(OutsideGame::Harnak), h);
  // A file read whole is replaced with no note.
  saved = save_game_paths(OutsideGame::Harnak, std::nullopt);
  ASSERT_TRUE(saved);
  EXPECT_EQ(*saved, "");
  EXPECT_FALSE(fs::exists(file.string() + ".unreadable.1"));
  // One that cannot be read at all (a folder in its place).
  fs::remove(file);
  // The inner folder shows that the whole tree is moved. The name ending in ".unreadable" is
  // already taken by the first part of the test, hence the ".1" expected below.
  fs::create_directories(file / "inside");
  saved = save_game_paths(OutsideGame::Harnak, h);
  ASSERT_TRUE(saved);
  EXPECT_TRUE(fs::is_directory(file.string() + ".unreadable.1/inside"));
  EXPECT_EQ(remembered_game_folder(OutsideGame::Harnak), h);
}

// A file of saved folders that cannot be used is not dropped without a word:
// reading it says what is wrong, and so does the not-found message of a game
// it might have named.
TEST(GamePaths, AFileThatCannotBeUsedIsSaid) {
  TempDir t;
  ScopedEnv local("LOCALAPPDATA", t.path().c_str());
  // A null value stands for an unset variable here, so neither a path nor a skip list from the
  // surrounding environment can decide the outcome.
  ScopedEnv var("HARNAK_PATH", nullptr);
  ScopedEnv skip("TARNWICK_NOGAME", nullptr);
  ScopedEnv steam_home("HOME", (t.path() / "home").c_str());
  const fs::path file = t.path() / "tarnwick/game_paths.txt";
  // In the last case "sorrel at /s" has no "=" and "ostvald =" has no value, which makes two bad
  // lines beside one entry. The byte E9 followed by a newline is an incomplete UTF-8 sequence, so
  // that file yields no entries at all.
  const struct {
    const char* name;
    std::string text;
    std::string problem;
    std::size_t entries;
  } cases[] = {
      {"whole", "# mine\nharnak = /nowhere\n", "", 1},
      {"absent", "", "", 0},
      {"not UTF-8", "harnak = /games/h\xe9\n", "reading " + file.string() + ": not UTF-8 text", 0},
      {"lines that are no entries", "harnak = /nowhere\nsorrel at /s\nostvald =\n",
       file.string() + ": 2 lines are not \"game = folder\"", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the previous case's file; empty text then means that no file is written, which is the
    // "absent" case.
    fs::remove(file);
    if (!c.text.empty()) t.file("tarnwick/game_paths.txt", c.text);
    const GamePathsRead read = read_game_paths_file();
    EXPECT_EQ(read.problem, c.problem);
    EXPECT_EQ(read.entries.size(), c.entries);
    // "/nowhere" is read as an entry but fails validation, so Harnak stays missing in every case
    // and the message can be compared.
    auto missing = drelk_install_dir();
    ASSERT_FALSE(missing);
    const std::string plain = "or set HARNAK_PATH";
    if (c.problem.empty())
      EXPECT_TRUE(missing.error().message().ends_with(plain)) << missing.error().message();
    else
      EXPECT_TRUE(missing.error().message().ends_with(plain + " (the saved game folders were not all read: " +
                                                      c.problem + ")"))
          << missing.error().message();
  }
}

TEST(GamePaths, SaveRewritesSortedAndForgets) {
  TempDir t;
  fs::path h = make_harnak(t, "h");
  ScopedEnv local("LOCALAPPDATA", t.path().c_str());
  // Covers four rules at once: the comment goes, OSTVALD is lowered, the unknown key survives and
  // the old Harnak folder is replaced. Ranks 0, 1 and 4 give the order zzz, harnak, ostvald.
  t.file("tarnwick/game_paths.txt", "# old comment\nOSTVALD = /o\nzzz = keep\nHARNAK = /old\n");
  ASSERT_TRUE(save_game_paths(OutsideGame::Harnak, h));
  auto text = base::read_text_file(t.path() / "tarnwick/game_paths.txt");
  ASSERT_TRUE(text);
  EXPECT_EQ(*text,
            "# Where your Wrenfall games are installed (set from the launcher or Options > Game Folders).\n"
            "zzz = keep\nharnak = " + h.string() + "\nostvald = /o\n");
  ASSERT_TRUE(save_game_paths(OutsideGame::Harnak, std::nullopt));
  text = base::read_text_file(t.path() / "tarnwick/game_paths.txt");
  EXPECT_EQ(text->find("harnak"), std::string::npos);
  // A picked executable stores its folder; a bad folder is refused unchanged.
  fs::path exe = t.file("h/harnak_mp.exe");
  ASSERT_TRUE(save_game_paths(OutsideGame::Harnak, exe));
  EXPECT_EQ(remembered_game_folder(OutsideGame::Harnak), h);
  // Neither this path nor its parent, the temporary folder, has a "main", so both candidates fail.
  auto bad = save_game_paths(OutsideGame::Harnak, t.path() / "nothing");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), (t.path() / "nothing").string() +
                             " doesn't look like Harnak (the folder with harnak_mp.exe, main and zone in it)");
}

TEST(Steam, VdfLinesAndDedup) {
  // After C++ unescaping the line holds doubled backslashes, as in the file; the expected value
  // has single ones.
  EXPECT_EQ(vdf_library_path("\t\"path\"\t\t\"D:\\\\Games\\\\Steam\""), "D:\\Games\\Steam");
  EXPECT_FALSE(vdf_library_path("\"label\" \"x\""));
  EXPECT_FALSE(vdf_library_path("\"path\" x"));
  EXPECT_EQ(folder_compare_key("D:/Games/STEAM\\"), "d:\\games\\steam");

  TempDir t;
  fs::path root = t.dir("root");
  // Has no library list, so it must not appear in the result although the folder exists.
  t.dir("empty_root");
  // The file names its own root with a trailing slash and "/lib2" in two spellings. Both repeats
  // share a comparison key with an earlier entry, so two folders remain. One line ends in "\r\n"
  // to mix the line endings.
  t.file("root/steamapps/libraryfolders.vdf",
         "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + root.string() + "/\"\n\t}\r\n\t\"path\" \"/lib2\"\n"
         "\"path\" \"/LIB2\"\n}\n");
  auto libs = steam_libraries_from_roots({t.path() / "empty_root", root});
  ASSERT_EQ(libs.size(), 2u);
  EXPECT_EQ(libs[0], root);
  EXPECT_EQ(libs[1], fs::path("/lib2"));
}

TEST(Paths, ArchivesSortedByBytes) {
  TempDir t;
  // Five files, three of them archives: the extension matches in either case, while a bare ".qzd"
  // is not listed. Byte order puts the capital "C" before "a".
  for (const char* n : {"main/b.QZD", "main/a.qzd", "main/C.qzd", "main/notes.txt", "main/.qzd"}) t.file(n);
  auto list = drelk_list_main_archives(t.path());
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 3u);
  EXPECT_EQ((*list)[0].filename(), "C.qzd");
  EXPECT_EQ((*list)[1].filename(), "a.qzd");
  EXPECT_EQ((*list)[2].filename(), "b.QZD");
  TempDir none;
  EXPECT_FALSE(drelk_map_archives(none.path(), "x"));
  t.file("usermaps/m/own.qzd");
  auto map = drelk_map_archives(t.path(), "m");
  ASSERT_TRUE(map);
  // The three archives of main plus the map's own; a map that has no folder still gets the three.
  EXPECT_EQ(map->size(), 4u);
  EXPECT_EQ(drelk_map_archives(t.path(), "nope")->size(), 3u);
}

TEST(Paths, UsermapsAndMapFastfile) {
  TempDir t;
  // The same name also exists under usermaps, and the copy in the zone folder is the one expected.
  t.file("zone/english/stock.ff");
  t.file("usermaps/stock/stock.ff");
  t.file("usermaps/x/x_load.ff");
  t.file("usermaps/x/x.ff");
  // Holds no fastfile, so it is not listed as a map.
  t.dir("usermaps/foo");
  t.file("usermaps/_load.ff");
  EXPECT_EQ(drelk_list_usermaps(t.path()), (std::vector<std::string>{"stock", "x"}));
  EXPECT_EQ(drelk_map_fastfile_path(t.path(), "stock"), t.path() / "zone/english/stock.ff");
  EXPECT_EQ(drelk_map_fastfile_path(t.path(), "x_load"), t.path() / "usermaps/x/x_load.ff");
  // Taking "_load" off this name leaves nothing, so the expected path lies directly in usermaps
  // and not in a map's folder.
  EXPECT_EQ(drelk_map_fastfile_path(t.path(), "_load"), t.path() / "usermaps/_load.ff");
  // A path comes back even when no such file exists, so callers still have to check for it.
  EXPECT_EQ(drelk_map_fastfile_path(t.path(), "missing"), t.path() / "zone/english/missing.ff");
  // Names that would leave the install never reach a path outside it.
  fs::path evil = drelk_map_fastfile_path(t.path(), "../../etc/passwd");
  EXPECT_EQ(evil.string().find(".."), std::string::npos);
  EXPECT_TRUE(drelk_list_usermap_archives(t.path(), "..").empty());
}

TEST(Paths, ZoneFastfilesOfTheInstall) {
  TempDir t;
  EXPECT_TRUE(drelk_list_zone_fastfiles(t.path()).empty());  // no zone folder
  t.file("zone/english/mp_b.ff");
  t.file("zone/english/common_mp.FF");
  t.file("zone/english/notes.txt");
  // A bare ".ff", a folder with the right ending and a file of another language must all stay out
  // of the list.
  t.file("zone/english/.ff");
  t.dir("zone/english/folder.ff");
  t.file("zone/french/mp_b.ff");
  EXPECT_EQ(drelk_list_zone_fastfiles(t.path()),
            (PathList{t.path() / "zone/english/common_mp.FF", t.path() / "zone/english/mp_b.ff"}));
}

TEST(Paths, MountingTheOptionalGamesArchives) {
  TempDir t;
  // Without a "main" folder mounting fails; an empty one mounts with no archives, and a single
  // unreadable archive makes the whole mount fail.
  EXPECT_FALSE(tosvik_mount_main_archives(t.path()));
  t.dir("main");
  auto empty = ulkor_mount_main_archives(t.path());
  ASSERT_TRUE(empty);
  EXPECT_EQ((*empty)->archive_count(), 0u);
  t.file("main/broken.qzd", "not a zip");
  EXPECT_FALSE(tosvik_mount_main_archives(t.path()));
}

TEST(Paths, SorrelZoneOrder) {
  TempDir t;
  // Leading blanks, capitals and the words after the first must not affect the language found.
  t.file("localization.txt", "  French stuff\n");
  for (const char* n : {"zone/english/z.ff", "zone/french/z.ff", "zone/german/z.ff", "zone/z.ff", "zone/other/z.ff"})
    t.file(n);
  EXPECT_EQ(tosvik_install_language(t.path()), "french");
  // The installed language comes first, ahead of english; a file directly in zone still precedes
  // one in a folder that is no known language.
  auto paths = tosvik_zone_paths(t.path(), "z");
  ASSERT_EQ(paths.size(), 5u);
  EXPECT_EQ(paths[0], t.path() / "zone/french/z.ff");
  EXPECT_EQ(paths[1], t.path() / "zone/english/z.ff");
  EXPECT_EQ(paths[2], t.path() / "zone/german/z.ff");
  EXPECT_EQ(paths[3], t.path() / "zone/z.ff");
  EXPECT_EQ(paths[4], t.path() / "zone/other/z.ff");
  // With no match anywhere, the path under "zone/english" is the fallback; the names below that
  // try to climb out must end up in that same folder.
  EXPECT_EQ(tosvik_zone_path(t.path(), "none"), t.path() / "zone/english/none.ff");
  for (const char* evil : {"../../etc/passwd", "..", "a/b"})
    EXPECT_EQ(tosvik_zone_path(t.path(), evil).parent_path(), t.path() / "zone/english") << evil;
}

}  // namespace
}  // namespace drelk
