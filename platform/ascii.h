// Letter case as DOS folds it in names and comparisons: the ASCII letters a
// to z only; every other byte, 80h-FFh included, stays as it is.
#pragma once

inline char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

inline char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline void AsciiUpperInPlace(char* text) {
    for (; *text != '\0'; ++text) {
        *text = AsciiUpper(*text);
    }
}
