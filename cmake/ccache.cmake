# The compiler cache, when installed, for every C and C++ compile.
#
# Paths inside the checkout are hashed relative to the build folder and the
# build folder itself is not hashed, so every clone and worktree shares one
# cache (CI builds a fresh clone elsewhere); its size fits the plain,
# sanitizer and clang trees together. The game's sources use precompiled
# headers, which the cache takes only when told that their macros and times
# need not match.
#
# Results are keyed by the bytes of every header a compile read (the cache's
# depend mode), never by the preprocessed text alone: a precompiled header
# carries a checksum of each header it holds, and the compiler includes a
# header a second time ("redefinition") when the file on disk does not match.
# A comment-only change leaves the preprocessed text as it was, so a key made
# from that text handed back a precompiled header built from the header's
# former bytes.
find_program(TW_CCACHE ccache)
if(TW_CCACHE)
  set(TW_CCACHE_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros CCACHE_DEPEND=1
      CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE=30G ${TW_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${TW_CCACHE_LAUNCHER})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${TW_CCACHE_LAUNCHER})
endif()
