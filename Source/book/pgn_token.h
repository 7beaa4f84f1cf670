// Splits PGN move text into tokens: "{", "}", "(" and ")" each alone, and the
// words between blanks and those marks.
#pragma once

constexpr int PGN_TOKEN_SIZE = 256; // a token keeps at most 255 characters

// With a text, starts on it; with nullptr, goes on where the last call stopped
// (the text must stay in place meanwhile). Returns the next token, valid until
// the next call, or nullptr at the end of the text.
const char* pgn_next_token(const char* text);
