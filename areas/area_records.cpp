#include "areas/area_records.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t LengthByteMax = 255;

// The characters a field of fieldSize bytes can hold behind its length byte.
size_t FieldCapacity(size_t fieldSize) {
    return std::min(fieldSize - 1, LengthByteMax);
}

}  // namespace

void ToZeroTerminated(char* field, size_t fieldSize) {
    if (fieldSize == 0) {
        return;
    }
    size_t length = std::min<size_t>(static_cast<unsigned char>(field[0]), fieldSize - 1);
    std::memmove(field, field + 1, length);
    field[length] = '\0';
}

void ToLengthPrefixed(char* field, size_t fieldSize) {
    if (fieldSize == 0) {
        return;
    }
    size_t capacity = FieldCapacity(fieldSize);
    const void* zero = std::memchr(field, '\0', capacity);
    size_t length =
        zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - field) : capacity;
    std::memmove(field + 1, field, length);
    field[0] = static_cast<char>(static_cast<unsigned char>(length));
}

std::string LengthPrefixedText(const char* field, size_t fieldSize) {
    if (fieldSize == 0) {
        return std::string();
    }
    const size_t length = std::min<size_t>(static_cast<unsigned char>(field[0]), fieldSize - 1);
    return std::string(field + 1, strnlen(field + 1, length));
}
