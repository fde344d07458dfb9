// Copying of texts into fixed-size name buffers.
#include "namebuffer.h"

#include <cstring>

void copyName(char* buffer, std::size_t capacity, const char* text) {
    // Capacity 0 has to leave here: capacity - 1 below would wrap to the largest size_t and let
    // any length through.
    if (capacity == 0)
        return;
    std::size_t length = text ? std::strlen(text) : 0;
    if (length > capacity - 1)
        length = capacity - 1;
    if (length > 0)
        std::memcpy(buffer, text, length);
    buffer[length] = '\0';
}
