#pragma once
// How command arguments are cut into tokens. Tokens are cut in place.

// A key, name or number ends at a blank, comma or double quote.
inline constexpr const char* kKeyDelims = " \t,\"";
// A value ends at a blank, double quote or line break, so "{1,2,3}" stays one token.
inline constexpr const char* kValueDelims = " \t\"\r\n";

// Skips leading delimiters, terminates the token at the next delimiter and returns it;
// nullptr when only delimiters remain. *rest is set to the text after the character that
// ended the token (the empty end of the text when none did).
char* cut_token(char* text, const char* delims, char** rest);
