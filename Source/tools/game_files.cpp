#include "tools/game_files.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fen.h"
#include "log.h"
#include "makemove.h"
#include "movetext.h"
#include "records.h"
#include "threads.h"
#include "tokenizer.h"
#include "tools/book.h"
#include "tools/game_text.h"
#include "tools/textline.h"
#include "tools/toolsupport.h"
#include "trace.h"
#include "tt.h"

namespace {

constexpr int SAVE_MOVES_PER_LINE = 11;

// A selector that starts with a digit, or a sign and a digit ("-1"), is a
// game number; any other is a word to look for.
bool is_word_selector(const char* selector)
{
    if (!selector || !selector[0]) return false;
    const char* digit = selector + (selector[0] == '-' || selector[0] == '+');
    return !is_digit(*digit);
}

// The number of the game a selector picks; no word, or a number below 1,
// picks game 1.
int selected_number(const char* selector)
{
    if (!selector || !selector[0] || is_word_selector(selector)) return 1;
    const long n = std::strtol(selector, nullptr, 10);
    return n >= 1 ? int(n < INT_MAX ? n : INT_MAX) : 1;
}

// The game the selector picks, counted as the game reader sees games start:
// the numbered one, or the first in which a line holds the word. 0 when the
// file has no such game.
int selected_game(std::FILE* file, const char* selector)
{
    const bool by_word = is_word_selector(selector);
    const int wanted = selected_number(selector);
    GameText text;
    std::string line;
    int game = 0;
    while (read_text_line(file, line)) {
        if (read_game_line(text, line) == GAME_LINE_MOVETEXT) skip_game_text_line(text);
        if (text.starts_game) game++;
        if (game > 0 && (by_word ? line.find(selector) != std::string::npos : game == wanted)) return game;
    }
    return 0;
}

// Plays the moves of a movetext line of the selected game; false after a
// word that is not a move (or a move the game record has no room for).
bool play_line_moves(GameText& text)
{
    std::string_view piece;
    for (GameTextPiece kind; (kind = next_game_text_piece(text, piece)) != GAME_TEXT_END;) {
        if (kind != GAME_TEXT_MOVE) continue;
        Move move;
        if (!parse_move_text(piece.data(), move) || play_game_move(move) != GAME_MOVE_PLAYED) {
            std::string message = "can't parse move '" + printable_text(piece) + "'";
            send_line(message.c_str());
            return false;
        }
    }
    return true;
}

// Sets up the game's own start from its FEN tag, the game being played
// given up; false, with a message and the game being played kept, for a
// variant other than standard chess or a tag that holds no playable position.
bool set_loaded_game_start(const GameTags& tags, int game, const char* path)
{
    if (!is_standard_chess(tags)) {
        send_format("game %d of %s is %s, not standard chess: not loaded", game, printable_text(path).c_str(),
                    printable_text(tags.variant).c_str());
        return false;
    }
    abort_search_and_wait();
    const char* reason = "";
    if (set_game_start(game_record->pos, tags, &reason)) return true;
    send_line(("invalid FEN tag: " + printable_text(reason)).c_str());
    return false;
}

void say_not_found(const char* path, const char* selector)
{
    const std::string file = printable_text(path);
    if (is_word_selector(selector))
        send_format("'%s' not found in %s", printable_text(selector).c_str(), file.c_str());
    else if (selected_number(selector) > 1 && std::strspn(selector, "0123456789") == std::strlen(selector))
        send_format("game %s not found in %s", selector, file.c_str());  // the number as typed, however large
    else
        send_format("game %d not found in %s", selected_number(selector), file.c_str());
}

} // namespace

void run_load_command(const char* path, const char* selector)
{
    std::string message = std::string("loading ") + path + ", tag " + (selector ? selector : "") + "\n";
    send_line(message.c_str());
    // With the trace on, the moves played from the file may write the trace file.
    if (input_is_an_output("PGN file", path, {search_trace_output()})) return;
    // A file that cannot be read sets only the clocks, and says so.
    std::FILE* file = nullptr;
    if (!path[0]) send_line("load needs a file name");
    else file = open_tool_input("PGN file", path);
    if (file) {
        // Back to where the text starts for the second pass: past a
        // byte-order mark, which the opening skipped.
        const long text_start = std::ftell(file);
        const int wanted = selected_game(file, selector);
        std::clearerr(file);
        std::fseek(file, text_start, SEEK_SET);
        std::string line;
        GameText text;
        int game = 0;
        bool started = false;  // its start is known (read once its tags are)
        bool loaded = false;   // it has taken the place of the game played
        while (wanted > 0 && read_text_line(file, line)) {
            const GameLineKind kind = read_game_line(text, line);
            if (text.starts_game && ++game > wanted) break;
            if (game != wanted) {
                if (kind == GAME_LINE_MOVETEXT) skip_game_text_line(text);
                continue;
            }
            if (kind != GAME_LINE_MOVETEXT) continue;
            if (!started) {
                started = true;
                loaded = set_loaded_game_start(text.tags, game, path);
                if (!loaded) break;
            }
            if (!play_line_moves(text)) break;
        }
        // A game of tags alone is its start position (its tags are those of
        // the game before the next one, or the last of the file).
        if (game >= wanted && wanted > 0 && !started)
            loaded = set_loaded_game_start(game > wanted ? text.previous_tags : text.tags, wanted, path);
        else if (game < wanted || wanted == 0) say_not_found(path, selector);
        std::fclose(file);
        // A game that is not loaded keeps the game being played, clocks and all.
        if (!loaded) return;
        if (game_record->undo_count < UNDO_STACK_SIZE) game_record->undo[game_record->undo_count].move = 0;
        print_board_diagram(game_record->pos);
    }
    search_state.clocks[0] = search_state.clocks[1] = search_state.move_time;
}

void run_save_command()
{
    std::FILE* file = std::fopen("tmp.pgn", "a");
    if (!file) {
        report_unopened_file("game file", "tmp.pgn");
        return;
    }
    abort_search_and_wait();
    ThreadData* game = game_record;
    std::vector<Move> moves;
    for (int i = 0; i < game->undo_count; i++) moves.push_back(game->undo[i].move);
    while (take_back_game_move()) {
    }
    // The record of a very long game holds only its latest plies: the game
    // is saved from the position before them.
    if (game->dropped_plies > 0)
        send_format("save: the game's first %u plies are not kept; saved from the position after them",
                    unsigned(game->dropped_plies));
    std::fprintf(file, "[Event \"Unknown\"]\n");
    // A game that did not start from the initial position carries its start,
    // so that it can be replayed.
    char fen[128];
    position_to_fen(game->pos, fen);
    if (std::strcmp(fen, START_FEN) != 0)
        std::fprintf(file, "[SetUp \"1\"]\n[FEN \"%s %d 1\"]\n", fen, game->pos.halfmove_clock);
    int written = 0;
    for (Move move : moves) {
        char coordinate[MOVE_TEXT_SIZE], form1[MOVE_TEXT_SIZE], form2[MOVE_TEXT_SIZE], form3[MOVE_TEXT_SIZE];
        move_to_algebraic_forms(game->pos, move, coordinate, form1, form2, form3);
        if (play_game_move(move) != GAME_MOVE_PLAYED) break;
        // Castling in the letters PGN readers expect ("O-O", not "o-o").
        std::fprintf(file, "%s ", form1[0] == 'o' ? form2 : form1);
        if (++written % SAVE_MOVES_PER_LINE == 0) std::fprintf(file, "\n");
    }
    std::fprintf(file, "\n\n");
    close_tool_output(file, "tmp.pgn");
}

void run_get_command(const char* id)
{
    abort_search_and_wait();
    std::string found;
    if (std::FILE* file = open_tool_input("EPD file", "test.epd", false)) {
        std::string wanted = std::string("id \"") + (id ? id : "") + "\"";
        std::string line;
        while (read_text_line(file, line)) {
            if (line.empty() || line[0] == ' ' || line[0] == ';') continue;
            if (line.find(wanted) != std::string::npos) {
                found = line;
                break;
            }
        }
        std::fclose(file);
    }
    send_line(found.c_str());
    if (found.size() > 8) {
        const char* reason = "";
        if (!set_position_from_fen(game_record->pos, found.c_str(), &reason)) {
            std::string message = std::string("invalid position: ") + reason;
            send_line(message.c_str());
        }
    }
    print_board_diagram(game_record->pos);
    clear_hash_table();
}

void run_book_command()
{
    choose_book_move(game_record->pos, 1);
    send_line("");
}
