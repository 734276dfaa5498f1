// The reader of game text shared by the PGN scan, the book builder and the
// console's "load": the moves and comments a movetext line comes apart into.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/game_text.h"

namespace {

// The pieces of a movetext line: a move as itself, a comment as "{text}".
std::vector<std::string> pieces_of(const std::string& line)
{
    GameText text;
    std::vector<std::string> out;
    read_game_line(text, "[Event \"x\"]");
    EXPECT_EQ(read_game_line(text, line), GAME_LINE_MOVETEXT);
    std::string_view piece;
    for (GameTextPiece kind; (kind = next_game_text_piece(text, piece)) != GAME_TEXT_END;) {
        if (kind == GAME_TEXT_MOVE) out.emplace_back(piece);
        else if (kind == GAME_TEXT_COMMENT_OPEN) out.emplace_back("{");
        else out.back() += kind == GAME_TEXT_COMMENT_TEXT ? std::string(piece) : "}";
    }
    return out;
}

// Glued move numbers and brackets, control bytes inside a move, castling
// with zeros; a token too long for a move stays too long when it is cut.
TEST(GameText, MovesBracketsAndControlCharacters)
{
    const std::vector<std::string> expected = {"e4", "{x}", "Nf3", "O-O", "0-0-0"};
    EXPECT_EQ(pieces_of("12.e4 {x}(1...c5)  N\x01" "f3\x7f $2 13.O-O 0-0-0 1-0"), expected);
    const std::string long_token(1000, 'a');
    EXPECT_EQ(pieces_of(long_token), std::vector<std::string>{long_token.substr(0, GAME_TEXT_TOKEN_SIZE - 1)});
}

}  // namespace

// Where games start: at the first tag after movetext, at a tag the game
// already has (the game before had tags alone, and gives no result to the
// next), before any tag or after a game's result only at move 1 (not at a
// year); inside an open comment only at a whole tag line.
TEST(GameText, GamesStartAtTheirTags)
{
    const struct {
        const char* file;
        int games;
    } cases[] = {
        {"[Event \"a\"]\n[Result \"1-0\"]\n\n[Event \"b\"]\n1. e4 *\n", 2},
        {" \n\t\nGames of the week\n[Event \"a\"]\n1. e4 *\n", 1},
        {"1. e4 {a note\n[see round 2] more} e5\n[Event \"b\"]\n1. d4\n", 2},
        {"[Event \"a\"]\n1. e4 {cut off\n[Event \"b\"]\n1. d4\n", 2},
        {"2023 Masters, round 1\n[Event \"a\"]\n1. e4 1-0\n2. d4 ; the game goes on\n1. d4 *\n1.e4\n", 3},
        {"[Event \"a\"]\n1. e4 1-0 (1... e5 as in\n1. e4 e5)\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        GameText text;
        int games = 0;
        std::string_view rest = c.file;
        for (std::size_t end; (end = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(end + 1)) {
            if (read_game_line(text, rest.substr(0, end)) == GAME_LINE_MOVETEXT) skip_game_text_line(text);
            games += text.starts_game;
            if (text.starts_moves) {
                EXPECT_EQ(text.tags.result, GAME_RESULT_NONE);
            }
        }
        EXPECT_EQ(games, c.games);
    }
}
