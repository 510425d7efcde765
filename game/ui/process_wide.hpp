#pragma once
// The UI layer's process-wide state, with the reason each stays outside the
// world. Everything else the menus and the HUD keep from frame to frame is
// per app: the chat's open line is ui::chat::ChatInput (its pending echoes
// ui::chat::ChatEchoes), the HUD's name tags ui::hud::NameTagStore, what the
// front end's painters remember (the class menus' panel per local player,
// the campaign's row, the home tile, the create-a-class slot and row)
// ui::frontend::ScreenMemory, the match summary ui::frontend::MatchSummaryRecord and
// the loading card ui::frontend::LoadingCardState, the front end's font atlases
// (the sizes ready and asked for, the pixels built but not yet uploaded)
// ui::frontend::FontAtlases, lent to the painters by the systems that paint,
// resources the systems declare; the Find Match listings and requests, the
// pickers' side panels, the game chooser's pass-through name and the menus'
// random source (the scripts' table pick, the public lobby's next map,
// seeded from the lobby's or the match's seed) live in the menus' records
// (game/ui/record_set.hpp).
//
// Immutable caches (built from constant inputs, then only read):
// - assets/builtin.cpp: the encoded built-in pictures, drawn by code on
//   first use of a name; the same name always gives the same picture.
// - draw/draw_list.cpp: whether the developer log of drawn texts is on
//   (TARNWICK_UIDUMP), read once; it only prints, nothing drawn follows it.
//   The menus' own switches are each app's ui::UiSwitches.
// - frontend/font.cpp: the front end's font file, read once; each app builds
//   its own atlases from it (ui::frontend::FontAtlases).
// - hud/modern/sprites.cpp: the HUD's embedded pictures, painted by code and
//   encoded once per key under their lock; the same key always gives the
//   same bytes, and no entry is removed.
//
// Caches of the machine's disk, which every app of the process shares:
// - profiles/profiles.cpp: the listing of the profile folders, kept two
//   seconds and dropped by every write to a profile.
// - settings_menu/game_folders.cpp: whether each game's install is found,
//   checked again after a second.
//
// Thread hand-offs:
// - settings_menu/game_folders.cpp: the folder chooser runs on a thread of
//   its own; the game it is open for and its answer are handed back to the
//   settings page under their locks.
//
// Shared by definition:
// - plugin.cpp: the numbering of the UI's image names (atomic); a name
//   unique in the program is unique in each app's images.
// - draw/draw_list.cpp: the developer log of drawn texts (TARNWICK_UIDUMP):
//   which texts the log printed already in its scope; no system reads it.
// - cac_popups/contents.cpp: the create-a-class contents that tests put in
//   place of the installed games'; the game never writes it.
//
// The log's own values, which no system reads:
// - stats.cpp: the last warning about the profile file, under its lock, so
//   that the menus, which ask for the active profile as they paint, write it
//   to the program's one log once and not every frame.
