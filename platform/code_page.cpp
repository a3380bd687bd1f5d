/*
 * Returns characters below 80h unchanged and hands the rest to UnicodeToCp437.
 */
#include "platform/code_page.h"

#include "host/cp437.h"

namespace {

constexpr char32_t AsciiLimit = 0x80;

}  // namespace

int CodePage437Byte(char32_t character) {
    return character < AsciiLimit ? static_cast<int>(character) : UnicodeToCp437(character);
}
