// Test helpers for the sound-file tests: a scratch folder, byte builders for hand-made headers, and
// the reference tools (sox on the command line, libsndfile as a library).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

namespace fixtures
{

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir
{
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "drennic-files-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (!::mkdtemp(buffer.data())) ADD_FAILURE() << "mkdtemp failed";
        mPath = buffer.data();
    }
    ~TempDir() { std::filesystem::remove_all(mPath); }
    std::string operator/(const std::string& name) const { return mPath + "/" + name; }
    const std::string& path() const { return mPath; }

private:
    std::string mPath;
};

// Bytes of a file under construction.
struct Bytes {
    std::vector<uint8_t> v;
    Bytes& id(const char* s)
    {
        for (int i = 0; i < 4; ++i)
            v.push_back(uint8_t(s[i]));
        return *this;
    }
    Bytes& be16(uint32_t x) { return u8(x >> 8).u8(x); }
    Bytes& be32(uint32_t x) { return be16(x >> 16).be16(x); }
    Bytes& le16(uint32_t x) { return u8(x).u8(x >> 8); }
    Bytes& le32(uint32_t x) { return le16(x).le16(x >> 16); }
    Bytes& u8(uint32_t x)
    {
        v.push_back(uint8_t(x));
        return *this;
    }
    Bytes& fill(size_t n, uint8_t x = 0)
    {
        v.resize(v.size() + n, x);
        return *this;
    }
    Bytes& append(const Bytes& b)
    {
        for (uint8_t x : b.v)
            v.push_back(x);
        return *this;
    }
    size_t size() const { return v.size(); }
};

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline int Run(const std::string& command)
{
    return std::system((command + " 2>/dev/null").c_str());
}

inline std::string Quote(const std::string& s)
{
    return "'" + s + "'";
}

// The samples of any file sox can read, as sox's own 32-bit values (an n-bit sample in the top n bits),
// interleaved.
inline std::vector<int32_t> SoxSamples(const std::string& path)
{
    std::string raw = path + ".s32";
    std::vector<int32_t> out;
    if (Run("sox " + Quote(path) + " -t raw -e signed-integer -b 32 -L " + Quote(raw)) != 0) {
        ADD_FAILURE() << "sox could not read " << path;
        return out;
    }
    std::vector<uint8_t> bytes = ReadFile(raw);
    std::remove(raw.c_str());
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
        out.push_back(int32_t(uint32_t(bytes[i]) | uint32_t(bytes[i + 1]) << 8 |
                              uint32_t(bytes[i + 2]) << 16 | uint32_t(bytes[i + 3]) << 24));
    return out;
}

// What sox reports about a file: one of "-r" (rate), "-c" (channels), "-s" (samples per channel).
inline std::string SoxInfo(const std::string& path, const char* what)
{
    std::string command = std::string("sox --i ") + what + " " + Quote(path) + " 2>/dev/null";
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, p))
            out += buffer;
        ::pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// A file as libsndfile reads it: the header values and the samples as 32-bit integers (an n-bit
// sample in the top n bits), interleaved.
struct SndFileContents {
    bool ok = false;
    SF_INFO info{};
    std::vector<int32_t> samples;
};

inline SndFileContents ReadWithSndFile(const std::string& path)
{
    SndFileContents c;
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &c.info);
    if (!f) return c;
    c.samples.resize(size_t(c.info.frames) * size_t(c.info.channels));
    sf_count_t got = sf_read_int(f, c.samples.data(), sf_count_t(c.samples.size()));
    c.samples.resize(size_t(got));
    sf_close(f);
    c.ok = true;
    return c;
}

// Writes interleaved 32-bit samples with libsndfile in the given format (SF_FORMAT_* flags).
inline bool WriteWithSndFile(const std::string& path, int format, int rate, int channels,
                             const std::vector<int32_t>& samples)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    sf_count_t wrote = sf_write_int(f, samples.data(), sf_count_t(samples.size()));
    sf_close(f);
    return wrote == sf_count_t(samples.size());
}

// The float the readers must deliver for a sox or libsndfile 32-bit value of a file of the given
// sample size: the sample divided by 128, 32768, or (24 bits) its top-aligned int32 by 2147483647.
inline float ExpectedFloat(int32_t top, int bytes)
{
    switch (bytes) {
    case 1:
        return float((top >> 24) / 128.0);
    case 2:
        return float((top >> 16) / 32768.0);
    default:
        return float((top & ~0xFF) / 2147483647.0);
    }
}

} // namespace fixtures
