#include "tools/pgn_scan.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bitboard.h"
#include "fen.h"
#include "log.h"
#include "makemove.h"
#include "movetext.h"
#include "records.h"
#include "score.h"
#include "tokenizer.h"
#include "tools/game_text.h"
#include "tools/textline.h"
#include "tools/toolsupport.h"

namespace {

// A value read is held inside the evaluations: from -MATE down the marks
// for "no evaluation" begin, and a lost position is still an evaluation.
i16 clamp_eval(double v)
{
    if (v != v) return SCAN_EVAL_UNREADABLE;  // NaN
    const double edge = MATE - 1;
    return i16(std::clamp(v, -edge, edge));
}

bool side_in_check(const Position& pos)
{
    int king = king_square(pos, pos.side);
    return king < 64 && is_square_attacked_by(pos, king, pos.side ^ 1);
}

const char* result_text(int result)
{
    return result == 0 ? "1-0" : result == 1 ? "0-1" : "1/2-1/2";
}

// A ply's evaluation: values below -9999 are the marks for none.
bool has_evaluation(int e) { return e > -MATE; }

// Characters of tag lines held back per game in mode 1.
constexpr std::size_t SCAN_TAG_TEXT_SIZE = 1 << 16;

// Scanner state of the file being read.
struct ScanState {
    ScanMoveEntry entries[SCAN_MAX_PLIES];
    int count = 0;
    bool past_limit = false;    // the game has more plies than the entries hold
    bool in_game = false;       // a game has started and is not written yet
    bool has_movetext = false;  // it has a movetext line
    std::string tag_lines;      // mode 1: its tag lines, written with its moves
    // The comment text after the last move: its first SCAN_COMMENT_SIZE
    // characters, and after them the newest ones, so that a value is found
    // both at the start of a long annotation and in a comment after it.
    std::string comment;
    std::string comment_tail;   // characters past the first part
    bool tail_cut = false;      // older characters of the tail were dropped
    int games = 0;
    int positions = 0;
    GamesLeftOut left_out;
    int cut_at_limit = 0;  // games cut at SCAN_MAX_PLIES
};

void clear_comment(ScanState& s)
{
    s.comment.clear();
    s.comment_tail.clear();
    s.tail_cut = false;
}

void add_comment_character(ScanState& s, char c)
{
    if (s.comment.size() < SCAN_COMMENT_SIZE) {
        s.comment.push_back(c);
        return;
    }
    s.comment_tail.push_back(c);
    // Trimmed in halves so that a long annotation costs no more than a
    // constant per character.
    if (s.comment_tail.size() >= 2 * SCAN_COMMENT_SIZE) {
        s.comment_tail.erase(0, s.comment_tail.size() - SCAN_COMMENT_SIZE);
        s.tail_cut = true;
    }
}

// The text a value is read from: the first part, then the newest characters
// (set apart by a blank where characters between them were dropped).
std::string comment_text(const ScanState& s)
{
    if (s.comment_tail.size() <= SCAN_COMMENT_SIZE && !s.tail_cut) return s.comment + s.comment_tail;
    return s.comment + ' ' + s.comment_tail.substr(s.comment_tail.size() - SCAN_COMMENT_SIZE);
}

// Writes the game that has been read, or counts why it is left out.
void write_pending_game(ScanState& s, const GameTags& tags, std::FILE* out, std::FILE* second, int mode)
{
    if (!s.in_game) return;
    if (mode == 1 && is_standard_chess(tags)) std::fwrite(s.tag_lines.data(), 1, s.tag_lines.size(), out);
    // The lines of modes 2 and 4 carry the result: an unfinished game has none.
    if (s.has_movetext && !leave_out_game(tags, mode == 2 || mode == 4, s.left_out)) {
        if (s.count == 0) {
            if (!set_game_start(game_record->pos, tags)) s.left_out.bad_starts++;
        } else {
            int written = 0;
            const ScanGameOutcome outcome =
                scan_pgn_game(out, second, s.entries, s.count, mode, written, tags);
            if (outcome == SCAN_GAME_BAD_START) s.left_out.bad_starts++;
            else if (outcome == SCAN_GAME_CUT) s.left_out.cut++;
            else if (outcome == SCAN_GAME_READ && s.past_limit) s.cut_at_limit++;
            s.positions += written;
        }
    }
    s.in_game = s.has_movetext = s.past_limit = false;
    s.tag_lines.clear();
    s.count = 0;
    clear_comment(s);
}

void start_game(ScanState& s, const GameText& text, std::FILE* out, std::FILE* second, int mode)
{
    write_pending_game(s, text.previous_tags, out, second, mode);
    s.in_game = true;
    s.games++;
    if (s.games % 100 == 0) std::printf("game %d\n", s.games);
}

void read_tag_line(ScanState& s, const GameText& text, std::FILE* out, int mode)
{
    if (mode != 1) return;
    // Copied as the reader saw it: without a carriage return, a byte-order
    // mark or an indent, so that tmp.pgn has one kind of line end.
    const std::string_view line = text.tag_line;
    // A game of another variant is left out, tags and all.
    if (!is_standard_chess(text.tags)) {
        s.tag_lines.clear();
        return;
    }
    s.tag_lines += line;
    s.tag_lines += '\n';
    if (tag_name(line) == "Round") s.tag_lines += "[Tag \"game_" + std::to_string(s.games) + "\"]\n";
    // Tags are held back until the variant is known; a tag section longer
    // than any game's is written as it comes.
    if (s.tag_lines.size() > SCAN_TAG_TEXT_SIZE) {
        std::fwrite(s.tag_lines.data(), 1, s.tag_lines.size(), out);
        s.tag_lines.clear();
    }
}

// A move as a record's "bm" takes it: without the "!" and "?" of an
// annotator ("Nc6?!" is written "Nc6").
void copy_move_text(ScanMoveEntry& e, std::string_view piece)
{
    std::string move;
    for (char c : piece)
        if (c != '!' && c != '?') move += c;
    // A token too long for any move text is kept as an unreadable stump
    // rather than cut into something that might read as a move.
    if (move.size() >= SCAN_MOVE_TEXT_SIZE) move.clear();
    copy_bounded(e.text, sizeof e.text, move.data(), move.size());
}

void read_move_text_line(ScanState& s, GameText& text)
{
    s.has_movetext = true;
    std::string_view piece;
    for (GameTextPiece kind; (kind = next_game_text_piece(text, piece)) != GAME_TEXT_END;) {
        if (kind == GAME_TEXT_COMMENT_OPEN) {
            // Comments after one move are read as one text, each set apart
            // by a blank so that a value never runs into the text before it.
            if (!s.comment.empty()) add_comment_character(s, ' ');
        } else if (kind == GAME_TEXT_COMMENT_TEXT) {
            for (char c : piece) add_comment_character(s, c);
        } else if (kind == GAME_TEXT_COMMENT_CLOSE) {
            // A comment on a ply past the limit is no value for the last ply kept.
            if (s.count > 0 && !s.past_limit) {
                const bool black_first = game_start_side(text.tags) == BLACK;
                const bool white_move = ((s.count - 1) % 2 == 0) != black_first;
                s.entries[s.count - 1].eval = scan_comment_value(comment_text(s).c_str(), white_move);
            }
        } else {
            if (s.count < SCAN_MAX_PLIES) {
                ScanMoveEntry& e = s.entries[s.count++];
                copy_move_text(e, piece);
                e.eval = SCAN_EVAL_NONE;
            } else {
                s.past_limit = true;
            }
            clear_comment(s);
        }
    }
}

// The value of a "[%eval x]" command (as Lichess writes it): x in pawns,
// or "#N" / "#-N" for a mate by white / black; white's view, in centipawns.
// False when it holds no number.
bool read_eval_command(const char* p, double* white_view)
{
    while (*p == ' ') p++;
    const bool mate = *p == '#';
    if (mate) p++;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') p++;
    double value = 0;
    bool digits = false;
    for (; is_digit(*p); p++, digits = true) value = value * 10 + (*p - '0');
    if (!mate && *p == '.') {
        double unit = 0.1;
        for (p++; is_digit(*p); p++, digits = true, unit /= 10) value += (*p - '0') * unit;
    }
    if (!digits) return false;
    // Rounded, not truncated: 0.29 pawns is 29 centipawns.
    *white_view = mate ? (negative ? -9000.0 : 9000.0) : std::round((negative ? -value : value) * 100);
    return true;
}

} // namespace

i16 scan_comment_value(const char* text, bool white_move)
{
    if (const char* command = std::strstr(text, "[%eval")) {
        double value;
        if (!read_eval_command(command + 6, &value)) return SCAN_EVAL_UNREADABLE;
        const i16 white_view = clamp_eval(value);
        return white_move ? white_view : i16(-white_view);
    }
    if (std::strstr(text, "book")) return 0;
    if (const char* eval = std::strstr(text, "eval ")) {
        // Blanks, a sign and digits; whatever follows them is ignored.
        const char* p = eval + 5;
        while (*p == ' ') p++;
        long v;
        if (!read_leading_number(p, &v)) return SCAN_EVAL_UNREADABLE;
        i16 value = clamp_eval(double(v));
        return white_move ? value : i16(-value);
    }
    if (const char* slash = std::strchr(text, '/')) {
        const char* start = slash;
        while (start > text && start[-1] != ' ') start--;
        std::string token(start, std::size_t(slash - start));
        if (token.find("-M") != std::string::npos) return -9000;
        if (token.find("+M") != std::string::npos) return 9000;
        // Only a number before the "/" is a value: a match manager writes
        // "{/11 0.16s}" for a line that had a depth and no score. The number
        // starts the word, or else ends at the "/" ("(+0.29/15)").
        const auto starts_number = [](const char* p) {
            p += *p == '+' || *p == '-';
            return is_digit(p[0]) || (p[0] == '.' && is_digit(p[1]));
        };
        const char* number = token.c_str();
        if (!starts_number(number)) {
            number += token.size();
            while (number > token.c_str() && (is_digit(number[-1]) || number[-1] == '.')) number--;
            if (number > token.c_str() && (number[-1] == '+' || number[-1] == '-')) number--;
            if (!starts_number(number)) return SCAN_EVAL_UNREADABLE;
        }
        return clamp_eval(std::trunc(std::atof(number) * 100));
    }
    return SCAN_EVAL_UNREADABLE;
}

ScanGameOutcome scan_pgn_game(std::FILE* out, std::FILE* second, const ScanMoveEntry* entries, int count,
                              int mode, int& positions, const GameTags& tags)
{
    const int result = tags.result;
    positions = 0;
    Position& pos = game_record->pos;
    if (!set_game_start(pos, tags)) return SCAN_GAME_BAD_START;
    // Plies are told apart by the side that makes them, which need not be
    // white at the first ply of a game from a FEN.
    const int first_side = pos.side;
    const int first_number = game_start_move_number(tags);
    char fen[128];
    bool previous_blunder = false;
    ScanGameOutcome outcome = SCAN_GAME_READ;
    for (int i = 0; i < count; i++) {
        if (mode == 2 && (i >= count - 6 || i > 250)) {
            outcome = SCAN_GAME_STOPPED;
            break;
        }
        const ScanMoveEntry& entry = entries[i];
        Move move;
        if (!parse_move_text(entry.text, move)) {
            outcome = SCAN_GAME_CUT;
            break;
        }
        const int e = entry.eval;
        position_to_fen(pos, fen);

        if (mode == 1) {
            char prefix[16], value[512];
            const bool white_ply = pos.side == WHITE;
            if (white_ply) std::snprintf(prefix, sizeof prefix, "%3d. ", first_number + (i + first_side) / 2);
            else std::snprintf(prefix, sizeof prefix, "     ");
            value[0] = 0;
            if (has_evaluation(e)) std::snprintf(value, sizeof value, "%6.2f", (white_ply ? e : -e) / 100.0);
            std::size_t used = std::strlen(value);
            if (previous_blunder) {
                std::snprintf(value + used, sizeof value - used, " ! %s bm %s;", fen, entry.text);
                std::fprintf(second, "%s bm %s;\n", fen, entry.text);
            }
            previous_blunder = false;
            if (i > 12 && i < count - 10) {
                int p = entries[i - 1].eval;
                int t = std::abs(p) / 10 + 30;
                if (p >= -999 && p <= 249 && entries[i + 7].eval >= -999 && entries[i + 1].eval - p > t &&
                    entries[i + 3].eval - p > t && entries[i + 7].eval - p > std::abs(p) / 10 + 50) {
                    used = std::strlen(value);
                    std::snprintf(value + used, sizeof value - used, " ? %s am %s;", fen, entry.text);
                    previous_blunder = true;
                }
            }
            std::fprintf(out, "%s %-6s  {%s}\n", prefix, entry.text, value);
        } else if (!has_evaluation(e)) {
            // A ply without an evaluation has no training line.
        } else if (mode == 2) {
            if (i > 15 && std::abs(e) < 900 && !side_in_check(pos)) {
                std::fprintf(out, "%s bm %s; ce %d; c9 \"%s\";\n", fen, entry.text, e, result_text(result));
                positions++;
            }
        } else if (mode == 3) {
            if (i < 201 && !side_in_check(pos)) {
                std::fprintf(out, "%s bm %s; ce %d;\n", fen, entry.text, e);
                positions++;
            }
        } else if (mode == 4) {
            int pawns = count_bits(pos.pieces[WHITE][PAWN] | pos.pieces[BLACK][PAWN]);
            if (pos.piece_units[WHITE] == 5 && pos.piece_units[BLACK] == 5 && pawns == 1) {
                double value = result == 2 ? 0.5 : result == pos.side ? 1.0 : 0.0;
                std::fprintf(out, "%s bm %s; ce %d; tune %0.5f;\n", fen, entry.text, e, value);
                positions++;
            }
        }
        if (play_game_move(move) != GAME_MOVE_PLAYED) {
            outcome = SCAN_GAME_CUT;
            break;
        }
        // A decided game ends here; a ply without an evaluation decides nothing.
        if (mode == 3 && has_evaluation(e) && std::abs(e) > 500) {
            outcome = i + 1 < count ? SCAN_GAME_STOPPED : SCAN_GAME_READ;
            break;
        }
    }
    if (mode == 1) std::fputc('\n', out);
    return outcome;
}

int scan_pgn_file(const char* path, int mode, bool (*poll)())
{
    if (mode < 1 || mode > 4 || !game_record) return 1;
    // "tmpX.epd" holds mode 1's records: the other modes leave it alone.
    const char* out_name = mode == 1 ? "tmp.pgn" : "tmp.epd";
    const char* second_name = mode == 1 ? "tmpX.epd" : nullptr;
    if (input_is_an_output("PGN file", path, {out_name, second_name ? second_name : out_name})) return 1;
    std::FILE* in = open_tool_input("PGN file", path);
    if (!in) return 1;
    std::FILE* out = std::fopen(out_name, "w");
    std::FILE* second = out && second_name ? std::fopen(second_name, "w") : nullptr;
    if (!out || (second_name && !second)) {
        report_unopened_file("output file", out ? second_name : out_name);
        if (out) std::fclose(out);
        std::fclose(in);
        return 1;
    }
    auto* s = new ScanState();
    GameText text;
    std::string line;
    TextFile input;
    input.file = in;
    input.poll = poll;
    // A write that fails ends the scan: its count would claim lines that
    // are not there whole.
    while (!std::ferror(out) && !(second && std::ferror(second)) && read_text_line(input, line)) {
        const GameLineKind kind = read_game_line(text, line);
        if (text.starts_game) start_game(*s, text, out, second, mode);
        if (kind == GAME_LINE_TAG) read_tag_line(*s, text, out, mode);
        else if (kind == GAME_LINE_MOVETEXT) read_move_text_line(*s, text);
    }
    // After "quit" the game being read may be cut short: it is left out.
    if (!input.stopped) write_pending_game(*s, text.tags, out, second, mode);
    std::fputc('\n', out);
    std::fclose(in);
    const bool out_written = close_tool_output(out, out_name);
    const bool second_written = !second || close_tool_output(second, second_name);
    if (!out_written || !second_written) {
        delete s;
        return 1;
    }
    print_games_left_out(s->left_out);
    if (s->cut_at_limit > 0) std::printf("games cut at %d plies: %d\n", SCAN_MAX_PLIES, s->cut_at_limit);
    std::printf("games= %d, positions= %d\n", s->games, s->positions);
    delete s;
    return 0;
}
