/*
 * Builds a whole 32-bit float WAV in memory as RIFF, an 18-byte fmt chunk, fact and interleaved
 * data, then writes it with one fwrite. Helpers write integers little-endian.
 */
#include "tools/demo/WavWriter.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace
{

void Put16(std::vector<unsigned char>& b, uint16_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

void Put32(std::vector<unsigned char>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

void PutTag(std::vector<unsigned char>& b, const char* tag)
{
    b.insert(b.end(), tag, tag + 4);
}

} // namespace

bool WriteWavFloat(const std::string& path, const std::vector<std::vector<float>>& channels, int sampleRate)
{
    if (channels.empty() || sampleRate <= 0) return false;
    const size_t frames = channels[0].size();
    for (const auto& c : channels)
        if (c.size() != frames) return false;
    const uint16_t count = uint16_t(channels.size());
    const uint64_t dataBytes = uint64_t(frames) * count * 4;
    // The RIFF size field is 32-bit and also counts 50 header bytes. Stereo one second at 48 kHz
    // gives 384000 data bytes and a RIFF size of 384050.
    if (dataBytes > 0xFFFFFFFFull - 50) return false;

    std::vector<unsigned char> b;
    b.reserve(size_t(58 + dataBytes));
    PutTag(b, "RIFF");
    Put32(b, uint32_t(4 + 26 + 12 + 8 + dataBytes)); // WAVE + fmt(18) + fact + data
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    Put32(b, 18);
    Put16(b, 3); // IEEE float
    Put16(b, count);
    Put32(b, uint32_t(sampleRate));
    Put32(b, uint32_t(sampleRate) * count * 4);
    Put16(b, uint16_t(count * 4));
    Put16(b, 32);
    Put16(b, 0); // no extension
    PutTag(b, "fact");
    Put32(b, 4);
    Put32(b, uint32_t(frames));
    PutTag(b, "data");
    Put32(b, uint32_t(dataBytes));
    for (size_t i = 0; i < frames; ++i)
        for (const auto& c : channels) {
            uint32_t bits;
            std::memcpy(&bits, &c[i], 4);
            Put32(b, bits); // little-endian IEEE-754
        }

    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    // fclose is checked as well, so a failure while flushing still returns false.
    return std::fclose(f) == 0 && ok;
}
