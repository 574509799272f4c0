// libFuzzer target over the sound-file readers' header parsers and chunk walks. Each input is
// written to a scratch file and opened as AIFF and as WAV; whatever opens is read.
#include "plugins/drennic/files/CAIFFFile.h"
#include "plugins/drennic/files/CWaveFile.h"

#include <cstdio>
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/drennic-files-fuzz-" + std::to_string(::getpid()) + ".snd";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    {
        CAIFFFile aiff(path);
        Exercise(aiff);
        CWaveFile wave(path);
        Exercise(wave);
    }
    std::remove(path.c_str());
    return 0;
}
