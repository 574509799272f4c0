// libFuzzer target over the sound-file readers: their header parsers, chunk walks and sample reads.
// Each input is written to a scratch file and opened as AIFF and as WAV. It is also taken as a Sound
// Designer II file: its first four bytes (big-endian) give the length of the data fork, which follows;
// the rest is the AppleDouble sidecar "._name" with the Finder type and the resource fork.
// Scratch files go to TMPDIR (or /tmp).
#include "plugins/drennic/files/CAIFFFile.h"
#include "plugins/drennic/files/CSD2File.h"
#include "plugins/drennic/files/CWaveFile.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

void Exercise(CSoundFile& file)
{
    if (file.Open() != noErr) return;
    std::vector<float> samples(4096);
    UInt32 frames = 4096;
    file.Read(samples.data(), 0, frames, 0);
    if (file.GetChannels() <= 8) {
        std::vector<float> all(size_t(512) * file.GetChannels());
        frames = 512;
        file.Read(all.data(), 3, frames);
    }
}

bool WriteBytes(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    return true;
}

std::string ScratchFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    return (tmp && *tmp) ? tmp : "/tmp";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string stem = ScratchFolder() + "/drennic-files-fuzz-" + std::to_string(::getpid());
    static const std::string path = stem + ".snd";
    static const std::string sd2 = stem + ".sd2";
    static const std::string sidecar =
        ScratchFolder() + "/._drennic-files-fuzz-" + std::to_string(::getpid()) + ".sd2";
    if (WriteBytes(path, data, size)) {
        CAIFFFile aiff(path);
        Exercise(aiff);
        CWaveFile wave(path);
        Exercise(wave);
    }
    std::remove(path.c_str());

    if (size >= 4) {
        const size_t fork =
            (size_t(data[0]) << 24 | size_t(data[1]) << 16 | size_t(data[2]) << 8 | data[3]) % (size - 3);
        if (WriteBytes(sd2, data + 4, fork) && WriteBytes(sidecar, data + 4 + fork, size - 4 - fork)) {
            if (std::unique_ptr<CSD2File> file = CSD2File::Make(sd2)) Exercise(*file);
        }
        std::remove(sd2.c_str());
        std::remove(sidecar.c_str());
    }
    return 0;
}
