// Every text this adapter writes into a host's buffer goes through CopyToHost, which takes the
// buffer's capacity (the published limit plus the NUL) and always terminates.
#pragma once

#include <cstddef>

#include "framework/core/StringUtils.h"

inline void CopyToHost(void* hostBuffer, size_t capacity, const char* text)
{
    CopyCStringBounded(static_cast<char*>(hostBuffer), text, capacity);
}
