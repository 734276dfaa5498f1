// PGN scanning: games whose moves carry engine evaluations in comments are
// turned into an annotated game list with blunder marks (mode 1, "tmp.pgn"
// plus "bm"/"am" records in "tmpX.epd") or into EPD training lines (modes 2
// to 4, "tmp.epd").
#pragma once

#include <cstdio>

#include "tools/game_text.h"
#include "types.h"

// A ply of the game being scanned: the move as written and the mover's
// evaluation in centipawns (-MATE or below: none).
constexpr int SCAN_MOVE_TEXT_SIZE = 16;
struct ScanMoveEntry {
    char text[SCAN_MOVE_TEXT_SIZE];
    i16 eval;
};

constexpr i16 SCAN_EVAL_NONE = -30000;      // no comment after the move
constexpr i16 SCAN_EVAL_UNREADABLE = -29999; // a comment without a value
// Plies kept per game; a longer game is cut there, and counted where the
// reading reaches the cut.
constexpr int SCAN_MAX_PLIES = 1024;
// Characters of comment text kept per move: this many from its start and
// this many of the newest.
constexpr int SCAN_COMMENT_SIZE = 1024;

// Scans the whole file in the given mode (1 to 4); prints "games= %d,
// positions= %d" at the end and returns 0. Lines before it count the games
// left out (when there are such): those whose FEN tag holds no playable
// position, those of a variant other than standard chess, in modes 2 and 4
// (whose lines carry the result) those without a finished result, and the
// games cut short at a word that is not a legal move or at SCAN_MAX_PLIES.
// A file that cannot be opened or an output that cannot be written whole is
// reported and gives 1, without the count. `poll` (see toolsupport.h) runs
// while the file is read; once it says stop, the game being read is left
// out.
int scan_pgn_file(const char* path, int mode, bool (*poll)() = nullptr);

enum ScanGameOutcome {
    SCAN_GAME_READ,        // every ply was read, each a legal move
    SCAN_GAME_STOPPED,     // the mode stopped before the last ply (mode 2's plies, mode 3's decided game)
    SCAN_GAME_BAD_START,   // the start is no playable position: nothing written
    SCAN_GAME_CUT,         // a word that is not a legal move ended it
};

// Replays one game on the game record from its start and writes its
// output; `positions` receives the number of EPD lines written (0 in mode 1;
// a ply without an evaluation has none). `second` ("tmpX.epd") is written
// in mode 1 only.
ScanGameOutcome scan_pgn_game(std::FILE* out, std::FILE* second, const ScanMoveEntry* entries, int count,
                              int mode, int& positions, const GameTags& tags);

// The evaluation a comment text gives for a move (white_move tells whose
// move it follows); SCAN_EVAL_UNREADABLE when it holds none.
i16 scan_comment_value(const char* text, bool white_move);
