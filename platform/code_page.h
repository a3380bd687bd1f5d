// The code page of the emulated PC's text (437) for characters that come in
// as Unicode, as from a UTF-8 echolist.
#pragma once

// The code page 437 byte that stands for character: ASCII (00h-7Fh) is the
// byte itself; any other character the byte whose glyph it is (so U+263A is
// 01h and U+2192 1Ah); -1 when code page 437 has no such glyph.
int CodePage437Byte(char32_t character);
