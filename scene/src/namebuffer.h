// Copying of texts into the fixed-size, NUL-terminated name buffers of the definition model.
#ifndef NAMEBUFFER_H
#define NAMEBUFFER_H

#include <cstddef>

// Copies text into buffer (capacity bytes including the NUL). A longer text is cut to
// capacity - 1 bytes; nothing is written past the buffer. A null text stores empty text.
void copyName(char* buffer, std::size_t capacity, const char* text);

#endif
