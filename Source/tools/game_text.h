// Game text: the lines of a PGN game file as the PGN scan, the book builder
// and the console's "load" all read them. A line is a tag line, movetext or
// nothing to read; a game is its tag lines and the movetext after them. The
// movetext comes apart into the moves of the game and the comments on them,
// with variations "( ... )" (nested or not), ";" comments to the end of the
// line, "$N" annotations, move numbers, results and "e.p." suffixes left out.
#pragma once

#include <string>
#include <string_view>

#include "types.h"

// Characters kept of a move token: more than any move text has, so that a
// token cut here still reads as no move.
constexpr int GAME_TEXT_TOKEN_SIZE = 33;

// A game's result as its Result tag gives it; GAME_RESULT_NONE for an
// unfinished game ("*"), any other text, or no Result tag at all.
enum GameResult {
    GAME_RESULT_WHITE_WINS = 0,  // "1-0"
    GAME_RESULT_BLACK_WINS = 1,  // "0-1"
    GAME_RESULT_DRAW = 2,        // "1/2-1/2"
    GAME_RESULT_NONE = 3,
};

// What a game's tags tell, each read by its tag name: where the game starts
// (the text of its "[FEN "..."]" tag, with or without "[SetUp "1"]"; the
// standard start position without one), its result and its variant.
struct GameTags {
    bool has_fen = false;
    std::string fen;
    int result = GAME_RESULT_NONE;
    std::string variant;  // the Variant tag's value, "" without one
};

enum GameLineKind {
    GAME_LINE_NONE,      // a blank line, a "%" escape line, a ";" comment line, text before any game
    GAME_LINE_TAG,       // "[" not followed by "%" (in an open comment: a whole tag)
    GAME_LINE_MOVETEXT,  // anything else: read it with next_game_text_piece
};

enum GameTextPiece {
    GAME_TEXT_END,            // the line is read
    GAME_TEXT_MOVE,           // a move token of the game (not yet checked)
    GAME_TEXT_COMMENT_OPEN,   // a comment on the game's moves opens
    GAME_TEXT_COMMENT_TEXT,   // some of its text (the line end reads as a blank)
    GAME_TEXT_COMMENT_CLOSE,  // it closes
};

// Tag names of a game the reader keeps to tell a repeated tag: more than a
// game's tags usually are.
constexpr int GAME_TEXT_TAG_NAMES = 32;

// The reader of one game file. Fields other than the flags and the tags are
// its own.
struct GameText {
    // Set by read_game_line: the line is the first line of a game (its first
    // tag line; a movetext line that starts with move 1, before any tag of
    // the file or after the result that ends a game), or the first movetext
    // line of a game (all its tags are read by then).
    bool starts_game = false;
    bool starts_moves = false;
    GameTags tags;           // of the game being read
    GameTags previous_tags;  // of the game before it, once it has begun

    int section = 0;          // tags or movetext last read
    std::string tag_names[GAME_TEXT_TAG_NAMES];  // of the game's tags read so far
    int tag_count = 0;
    int comment_depth = 0;    // open "{"
    int variation_depth = 0;  // open "("
    bool result_read = false; // the game's movetext has reached its result
    std::string_view tag_line;  // the tag line read (from its "["), for a tag line
    std::string_view line;    // the movetext line being read
    std::size_t at = 0;
    bool line_end_read = false;
    char token[GAME_TEXT_TOKEN_SIZE] = {};
};

// Reads the next line of the file (its line feed already gone; a UTF-8
// byte-order mark at its start and a carriage return at its end dropped; a
// tag line may be indented by blanks). The first tag line after movetext (or the
// first of the file, or a tag that the game already has) begins a new game:
// its tags and the open comments and variations are forgotten. Inside an
// open comment only a whole tag line, [Name "value"], is a tag line. The
// FEN, Result and Variant tags set the game's tags. After a game's result,
// up to the next game, movetext is a note that gives no pieces. Movetext is
// then read piece by piece; the line must stay alive meanwhile.
GameLineKind read_game_line(GameText& text, std::string_view line);

// The next piece of the movetext line. A move token comes back in the
// reader's own buffer, NUL-terminated: the part of the token from its first
// letter (or from a "0-0" castling), without control or non-ASCII bytes.
// Comment pieces come only for comments on the game's moves, not for those
// inside a variation or after the game's result.
GameTextPiece next_game_text_piece(GameText& text, std::string_view& piece);

// Reads the rest of the movetext line without using it. A line whose moves
// are not wanted is still read through: the comments it opens and closes
// tell where the next game begins.
void skip_game_text_line(GameText& text);

// The text between the first two double quotes of a tag line ("": none).
std::string tag_value(std::string_view line);
// The name of a tag line: the word right after its "[".
std::string_view tag_name(std::string_view line);

// True for standard chess: no Variant tag, or one that names standard chess
// ("Standard", "From Position" and the like).
bool is_standard_chess(const GameTags& tags);

// The games a tool left out, and why; and those it read only up to a word
// that is not a legal move.
struct GamesLeftOut {
    int bad_starts = 0;  // the FEN tag holds no playable position
    int variants = 0;    // a variant other than standard chess
    int unfinished = 0;  // no finished result, where the output needs one
    int cut = 0;         // cut short at a word that is not a legal move
};
// True, with the game counted, when a tool leaves the game out: a variant
// other than standard chess, or (where the output needs one) no finished
// result.
bool leave_out_game(const GameTags& tags, bool needs_result, GamesLeftOut& games);
// Prints a line for each kind of game there is (nothing when none).
void print_games_left_out(const GamesLeftOut& games);

// Sets the position to the game's start; false, with the reason, when the
// FEN tag holds no playable position of standard chess (also castling
// rights for a king off its home square, as in a Chess960 start);
// the position is then left as it was.
bool set_game_start(Position& pos, const GameTags& tags, const char** reason = nullptr);

// The side to move at the start (WHITE or BLACK) and the number of its first
// move (the FEN's move number, 1 without one), read from the tag's text.
int game_start_side(const GameTags& tags);
int game_start_move_number(const GameTags& tags);
