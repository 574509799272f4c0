// Every text this adapter writes into a host's buffer goes through CopyToHost, which takes the
// buffer's capacity (the published limit plus the NUL) and always terminates.
#pragma once

#include <cstddef>
#include <cstring>

inline void CopyToHost(void* hostBuffer, size_t capacity, const char* text)
{
    if (!hostBuffer || capacity == 0) return;
    char* out = static_cast<char*>(hostBuffer);
    size_t n = text ? strnlen(text, capacity - 1) : 0;
    std::memcpy(out, text, n);
    out[n] = 0;
}
