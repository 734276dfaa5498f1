#include "tools/game_text.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "fen.h"
#include "tokenizer.h"

namespace {

enum Section { SECTION_NONE, SECTION_TAGS, SECTION_MOVES };

// A move number is not worth more: it only labels the annotated game.
constexpr long LARGEST_MOVE_NUMBER = 99999;

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Characters that end a move token: blanks and the signs of the game text.
bool ends_token(char c) { return is_blank(c) || std::strchr("{}();$", c) != nullptr; }

bool is_tag_line(std::string_view line) { return line.size() >= 1 && line[0] == '[' && line.substr(1, 1) != "%"; }

std::string_view without_leading_blanks(std::string_view line)
{
    std::size_t at = 0;
    while (at < line.size() && is_blank(line[at])) at++;
    return line.substr(at);
}

bool is_name_character(char c) { return is_letter(c) || is_digit(c) || c == '_'; }

// A whole tag, [Name "value"]: inside a comment left open only such a line
// begins a game, not a wrapped annotation that starts with a bracket.
bool is_whole_tag(std::string_view line)
{
    std::size_t at = 1;
    while (at < line.size() && is_name_character(line[at])) at++;
    if (at == 1) return false;
    while (at < line.size() && is_blank(line[at])) at++;
    if (at >= line.size() || line[at] != '"') return false;
    std::size_t end = line.size();
    while (end > at && is_blank(line[end - 1])) end--;
    return end > at + 1 && line[end - 1] == ']';
}

bool is_blank_line(std::string_view line)
{
    for (char c : line)
        if (!is_blank(c)) return false;
    return true;
}

// The n-th blank-separated field of a text (from 0), or "".
std::string_view text_field(std::string_view text, int n)
{
    std::size_t at = 0;
    for (int i = 0;; i++) {
        while (at < text.size() && is_blank(text[at])) at++;
        std::size_t end = at;
        while (end < text.size() && !is_blank(text[end])) end++;
        if (i == n || at == end) return text.substr(at, end - at);
        at = end;
    }
}

// Copies a move token into the reader's buffer: control and non-ASCII
// bytes dropped, then everything before its first letter (or its "0-0")
// left out. False when the token holds neither: a move number, a result.
bool take_move_token(GameText& text, std::string_view token)
{
    char kept[GAME_TEXT_TOKEN_SIZE];
    std::size_t n = 0;
    for (char c : token)
        if (c > ' ' && c < 127 && n < sizeof kept - 1) kept[n++] = c;
    kept[n] = 0;
    const char* start = kept;
    while (*start && !is_letter(*start) && std::strncmp(start, "0-0", 3) != 0) start++;
    if (!*start) return false;
    std::strcpy(text.token, start);
    // An en-passant suffix ("exd6 e.p.", "exd6ep") says nothing the move does
    // not: a word of its own is no move, one glued to the square comes off.
    std::size_t length = std::strlen(text.token);
    for (const char* suffix : {"e.p.", "e.p", "ep"}) {
        const std::size_t n = std::strlen(suffix);
        if (length < n || std::strcmp(text.token + length - n, suffix) != 0) continue;
        if (length == n) return false;
        const char before = text.token[length - n - 1];
        if (before >= '1' && before <= '8') text.token[length - n] = 0;
        break;
    }
    return true;
}

// A tag value compared without regard to case or blanks. A NUL in the value
// is a byte like any other: it matches no letter of the name, nor its end.
bool same_words(std::string_view value, const char* name)
{
    std::size_t at = 0;
    for (char c : value) {
        if (is_blank(c)) continue;
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (name[at] == 0 || name[at] != c) return false;
        at++;
    }
    return name[at] == 0;
}

// A line that starts with the first move of a game ("1. e4", "1.e4"), not
// a year or another number.
bool starts_with_first_move(std::string_view line)
{
    line = without_leading_blanks(line);
    return line.size() >= 2 && line[0] == '1' && line[1] == '.' && (line.size() == 2 || line[2] < '0' || line[2] > '9');
}

int result_of(std::string_view value)
{
    if (value == "1-0") return GAME_RESULT_WHITE_WINS;
    if (value == "0-1") return GAME_RESULT_BLACK_WINS;
    if (value == "1/2-1/2") return GAME_RESULT_DRAW;
    return GAME_RESULT_NONE;
}

// A new game begins: the tags read so far are the game before's, and what
// is open of that game is forgotten.
void begin_game(GameText& text)
{
    text.starts_game = true;
    text.previous_tags = std::move(text.tags);
    text.tags = GameTags{};
    text.tag_count = 0;
    text.comment_depth = text.variation_depth = 0;
    text.result_read = false;
}

// A line of a game file as the reader sees it.
std::string_view game_line_text(std::string_view line)
{
    // Joined files ("cat a.pgn b.pgn") carry a byte-order mark at the start
    // of a line; a line from Windows ends in a carriage return.
    while (line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

}  // namespace

std::string_view tag_name(std::string_view line)
{
    if (line.empty() || line[0] != '[') return {};
    std::size_t end = 1;
    while (end < line.size() && !is_blank(line[end]) && line[end] != '"' && line[end] != ']') end++;
    return line.substr(1, end - 1);
}

bool is_standard_chess(const GameTags& tags)
{
    for (const char* name : {"", "standard", "chess", "normal", "fromposition"})
        if (same_words(tags.variant, name)) return true;
    return false;
}

std::string tag_value(std::string_view line)
{
    const std::size_t open = line.find('"');
    if (open == std::string_view::npos) return "";
    const std::size_t close = line.find('"', open + 1);
    if (close == std::string_view::npos) return "";
    return std::string(line.substr(open + 1, close - open - 1));
}

GameLineKind read_game_line(GameText& text, std::string_view line)
{
    text.starts_game = text.starts_moves = false;
    line = game_line_text(line);
    text.line = text.tag_line = {};
    text.at = 0;
    text.line_end_read = true;
    const std::string_view tag = without_leading_blanks(line);
    if (is_tag_line(tag) && (text.comment_depth == 0 || is_whole_tag(tag))) {
        line = text.tag_line = tag;
        // Tags are told by their names: a word inside another tag's value
        // (an annotator's "Result 0-1 ...") sets nothing. A game begins at
        // its first tag: after movetext (also inside a comment left open: a
        // game that breaks off does not swallow the next one), or where a
        // tag comes again (the game before had tags and no moves).
        const std::string_view name = tag_name(line);
        bool seen = false;
        for (int i = 0; i < text.tag_count && !seen; i++) seen = text.tag_names[i] == name;
        if (text.section != SECTION_TAGS || seen) begin_game(text);
        text.section = SECTION_TAGS;
        if (text.tag_count < GAME_TEXT_TAG_NAMES) text.tag_names[text.tag_count++] = name;
        if (name == "FEN") {
            text.tags.has_fen = true;
            text.tags.fen = tag_value(line);
        } else if (name == "Result") {
            text.tags.result = result_of(tag_value(line));
        } else if (name == "Variant") {
            text.tags.variant = tag_value(line);
        }
        return GAME_LINE_TAG;
    }
    if (text.comment_depth == 0 && (is_blank_line(line) || line[0] == '%' || line[0] == ';')) return GAME_LINE_NONE;
    if (text.section == SECTION_NONE) {
        // Before any tag, only moves from the first move on are a game (of
        // their own); other text, a title or a note, is none.
        if (!starts_with_first_move(line)) return GAME_LINE_NONE;
        begin_game(text);
    } else if (text.result_read && text.comment_depth == 0 && text.variation_depth == 0 &&
               starts_with_first_move(line)) {
        // After a game's result, a game without tags does not go on the
        // board of the one before.
        begin_game(text);
    }
    text.starts_moves = text.starts_game || text.section != SECTION_MOVES;
    text.section = SECTION_MOVES;
    text.line = line;
    text.line_end_read = false;
    return GAME_LINE_MOVETEXT;
}

GameTextPiece next_game_text_piece(GameText& text, std::string_view& piece)
{
    const std::string_view line = text.line;
    for (;;) {
        if (text.at >= line.size()) {
            if (text.line_end_read) return GAME_TEXT_END;
            text.line_end_read = true;
            // A comment that goes on past the line end reads it as a blank.
            if (text.comment_depth == 0 || text.variation_depth > 0 || text.result_read) return GAME_TEXT_END;
            piece = " ";
            return GAME_TEXT_COMMENT_TEXT;
        }
        const char c = line[text.at];
        // After the game's result, text is a note: its words are no moves and
        // its comments no comments on them; its braces and brackets are still
        // followed, so that a line inside them begins no game.
        const bool main_line = text.variation_depth == 0 && !text.result_read;
        if (text.comment_depth > 0) {
            if (c == '{' || c == '}') {
                text.at++;
                if (c == '{') text.comment_depth++;
                else if (--text.comment_depth == 0 && main_line) return GAME_TEXT_COMMENT_CLOSE;
                continue;
            }
            std::size_t end = line.find_first_of("{}", text.at);
            if (end == std::string_view::npos) end = line.size();
            piece = line.substr(text.at, end - text.at);
            text.at = end;
            if (main_line) return GAME_TEXT_COMMENT_TEXT;
            continue;
        }
        if (is_blank(c) || c == '}') {  // a stray closing brace opens nothing
            text.at++;
            continue;
        }
        if (c == '{') {
            text.at++;
            text.comment_depth = 1;
            if (main_line) return GAME_TEXT_COMMENT_OPEN;
            continue;
        }
        if (c == '(' || c == ')') {
            text.at++;
            if (c == '(') text.variation_depth++;
            else if (text.variation_depth > 0) text.variation_depth--;
            continue;
        }
        if (c == ';') {
            text.at = line.size();
            continue;
        }
        // A token: a "$N" annotation or a move, with what is glued to it.
        const std::size_t start = text.at++;
        while (text.at < line.size() && !ends_token(line[text.at])) text.at++;
        if (c == '$' || !main_line) continue;
        const std::string_view token = line.substr(start, text.at - start);
        if (result_of(token) != GAME_RESULT_NONE || token == "*") text.result_read = true;
        if (text.result_read || !take_move_token(text, token)) continue;
        piece = text.token;
        return GAME_TEXT_MOVE;
    }
}

bool leave_out_game(const GameTags& tags, bool needs_result, GamesLeftOut& games)
{
    if (!is_standard_chess(tags)) games.variants++;
    else if (needs_result && tags.result == GAME_RESULT_NONE) games.unfinished++;
    else return false;
    return true;
}

void print_games_left_out(const GamesLeftOut& games)
{
    if (games.bad_starts > 0) std::printf("games skipped for an unreadable FEN tag: %d\n", games.bad_starts);
    if (games.variants > 0) std::printf("games skipped for a variant other than standard chess: %d\n", games.variants);
    if (games.unfinished > 0) std::printf("games skipped for no finished result: %d\n", games.unfinished);
    if (games.cut > 0) std::printf("games cut at a word that is not a legal move: %d\n", games.cut);
}

void skip_game_text_line(GameText& text)
{
    std::string_view piece;
    while (next_game_text_piece(text, piece) != GAME_TEXT_END) {
    }
}

bool set_game_start(Position& pos, const GameTags& tags, const char** reason)
{
    // A NUL is a byte like any other, and no FEN holds one; read as the end
    // of the text it would set a position whose side to move and move
    // number the rest of the tag contradicts.
    if (tags.has_fen && tags.fen.find('\0') != std::string::npos) {
        if (reason) *reason = "a NUL byte inside it";
        return false;
    }
    return set_position_from_fen(pos, tags.has_fen ? tags.fen.c_str() : START_FEN, reason, FEN_CASTLING_STRICT);
}

int game_start_side(const GameTags& tags)
{
    return tags.has_fen && text_field(tags.fen, 1) == "b" ? BLACK : WHITE;
}

int game_start_move_number(const GameTags& tags)
{
    if (!tags.has_fen) return 1;
    const std::string number(text_field(tags.fen, 5));
    long value;
    if (!read_whole_number(number.c_str(), &value) || value < 1) return 1;
    return int(value < LARGEST_MOVE_NUMBER ? value : LARGEST_MOVE_NUMBER);
}
