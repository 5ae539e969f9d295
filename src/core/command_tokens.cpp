/*
 * Splits writable text by overwriting the delimiter after each token; pass rest back in for the
 * next.
 */
#include "core/command_tokens.h"

#include <cstring>

char* cut_token(char* text, const char* delims, char** rest) {
    text += std::strspn(text, delims);
    if (*text == '\0') {
        *rest = text;
        return nullptr;
    }
    char* end = text + std::strcspn(text, delims);
    if (*end != '\0') {
        *end = '\0';
        ++end;
    }
    *rest = end;
    return text;
}
