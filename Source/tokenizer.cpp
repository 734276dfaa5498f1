/*
 * Reads command text as words and numbers: one token copied into a static buffer, a line split
 * into a fixed grid of words with a bitmask of cut words, and strtol/strtod readers that check for
 * digits first, so text without a number is told apart from zero. Only next_input_token keeps
 * state between calls.
 */
#include "tokenizer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

char token_buffer[INPUT_TOKEN_SIZE];

}  // namespace

char* next_input_token(const char* text)
{
    while (*text == ' ') text++;
    int n = 0;
    // Stopping at INPUT_TOKEN_SIZE - 1 leaves room for the terminator; a 200-character word yields
    // its first 128.
    while (n < INPUT_TOKEN_SIZE - 1 && text[n] && text[n] != ' ' && text[n] != '\r' && text[n] != '\n') {
        token_buffer[n] = text[n];
        n++;
    }
    token_buffer[n] = 0;
    return token_buffer;
}

unsigned split_words(const char* text, char words[LINE_WORDS][LINE_WORD_SIZE])
{
    unsigned cut = 0;
    for (int w = 0; w < LINE_WORDS; w++) {
        while (is_blank(*text)) text++;
        int n = 0;
        while (*text && !is_blank(*text)) {
            if (n < LINE_WORD_SIZE - 1) words[w][n++] = *text;
            else cut |= 1u << w;
            text++;
        }
        // Every word gets a terminator, so words past the line's end are empty.
        words[w][n] = 0;
    }
    return cut;
}

int clamp_int(long value, int low, int high) { return int(std::clamp<long>(value, low, high)); }

int read_clamped_number(const char* text, int low, int high, bool* clamped)
{
    const long value = std::strtol(text, nullptr, 10);
    const int held = clamp_int(value, low, high);
    // The flag is only raised, never cleared; value 300 with high 255 gives 255 and raises it.
    if (clamped && held != value) *clamped = true;
    return held;
}

const char* trim_blanks(const char* text, size_t& length)
{
    while (length > 0 && is_blank(*text)) text++, length--;
    while (length > 0 && is_blank(text[length - 1])) length--;
    return text;
}

const char* read_leading_number(const char* text, long* value)
{
    // strtol alone would skip leading blanks; checking the character after the sign rejects " 5"
    // and "-x".
    const char* digits = text + (*text == '-' || *text == '+');
    if (*digits < '0' || *digits > '9') return nullptr;
    char* end = nullptr;
    *value = std::strtol(text, &end, 10);
    return end;
}

bool read_whole_number(const char* text, long* value)
{
    const char* end = read_leading_number(text, value);
    return end && *end == 0;
}

bool read_decimal_number(const char* text, double* value)
{
    const char* p = text + (*text == '-' || *text == '+');
    int digits = 0, points = 0;
    for (; *p && *p != 'e' && *p != 'E'; p++) {
        if (is_digit(*p)) digits++;
        else if (*p == '.' && points == 0) points++;
        else return false;
    }
    if (digits == 0) return false;
    if (*p) {  // an exponent: "1e6", "2.5E-3"
        p++;
        p += *p == '-' || *p == '+';
        // "1e" and "1e+" have no exponent digits.
        if (!*p) return false;
        for (; *p; p++)
            if (!is_digit(*p)) return false;
    }
    // A value past the largest double ("1e400") is no number to work with.
    *value = std::strtod(text, nullptr);
    return std::isfinite(*value);
}
