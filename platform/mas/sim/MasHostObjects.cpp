/*
 * Provides the host-side objects a simulated MAS effect talks to. MasProcHost hands out fixed-size
 * sample buffers from a pool and answers the process's hook calls. MasStream keeps settings as
 * id-to-bytes records with a single write or read cursor, and turns them into and back from a
 * "MASS" file. MasHostingPane owns an offscreen 32-bit port that panes draw into and tests read
 * pixels from.
 */
#include "platform/mas/sim/MasHostObjects.h"

#include "platform/toolbox/ui/PortPNG.h"

#include <algorithm>
#include <cstring>

// Identifiers of the host's own interfaces (plug-ins never ask for them).
const MotuUUID kIMasEffectProcHostUUID = MotuUUIDFromString("5A0E1C21-7B3D-4E8F-9A61-0C2D3E4F5061");
const MotuUUID kIMotuStreamUUID = MotuUUIDFromString("5A0E1C22-7B3D-4E8F-9A61-0C2D3E4F5062");
const MotuUUID kIMotuHostingPaneUUID = MotuUUIDFromString("5A0E1C23-7B3D-4E8F-9A61-0C2D3E4F5063");

// ---- Process host -------------------------------------------------------------------------------

MasProcHost::MasProcHost(uint32_t samplesPerBuffer, int32_t poolSize)
    : fFrames(samplesPerBuffer), fPoolSize(std::max(poolSize, 1))
{
    MakePool();
}

MasProcHost::~MasProcHost()
{
    FreePool();
}

void MasProcHost::MakePool()
{
    fBuffers.clear();
    fStack.clear();
    for (int32_t i = 0; i < fPoolSize; ++i)
        fBuffers.push_back(new float[std::max<uint32_t>(fFrames, 1)]());
    // The free stack starts full; fFree counts the buffers below its top.
    fStack = fBuffers;
    fFree = fPoolSize;
}

void MasProcHost::FreePool()
{
    for (float* b : fBuffers)
        delete[] b;
    fBuffers.clear();
    fStack.clear();
    fFree = 0;
}

void MasProcHost::SetSamplesPerBuffer(uint32_t frames)
{
    FreePool();
    fFrames = frames;
    MakePool();
}

float* MasProcHost::Take()
{
    if (fFree == 0) return nullptr;
    // Last given back, first taken out.
    return fStack[size_t(--fFree)];
}

void MasProcHost::Give(float* buffer)
{
    // Null, a full stack, or a foreign pointer is ignored, so one buffer cannot be stacked twice
    // while the stack is full.
    if (!buffer || fFree >= fPoolSize) return;
    if (std::find(fBuffers.begin(), fBuffers.end(), buffer) == fBuffers.end()) return; // not ours
    fStack[size_t(fFree++)] = buffer;
}

int32_t MasProcHost::Hook(int32_t selector, void* in, void* out)
{
    // With answering turned off, every selector reports 0 and nothing is counted.
    if (!answerHooks) return 0;
    switch (selector) {
    case kMasProcHostLatencyChanged:
        ++latencyChanges;
        return 1;
    case kMasProcHostAllocateBuffer: {
        float* buffer = nullptr;
        // An allocation limit of 0 refuses, a negative one never runs out, and a positive one
        // counts down per buffer handed out.
        if (allocationsLeft != 0) {
            buffer = Take();
            if (buffer && allocationsLeft > 0) --allocationsLeft;
        }
        // The hook reports 1 even when no buffer was available; the caller sees a null pointer
        // instead.
        if (out) *static_cast<float**>(out) = buffer;
        return 1;
    }
    case kMasProcHostReleaseBuffer:
        Give(static_cast<float*>(in));
        return 1;
    case kMasProcHostSamplesPerBuffer:
        if (out) *static_cast<uint32_t*>(out) = fFrames;
        return 1;
    default:
        return 0;
    }
}

// ---- Settings stream -----------------------------------------------------------------------------

MasStream::Setting* MasStream::FindMutable(MasSettingID id)
{
    for (Setting& s : fSettings)
        if (s.id == id) return &s;
    return nullptr;
}

const MasStream::Setting* MasStream::Find(MasSettingID id) const
{
    for (const Setting& s : fSettings)
        if (s.id == id) return &s;
    return nullptr;
}

void MasStream::Put(MasSettingID id, std::vector<uint8_t> bytes)
{
    // push_back may move fSettings, so both cursors are cleared before any change.
    fReading = nullptr;
    fWriting = nullptr;
    if (Setting* s = FindMutable(id))
        s->bytes = std::move(bytes);
    else
        fSettings.push_back(Setting{id, std::move(bytes)});
}

void MasStream::BeginWrite(MasSettingID id)
{
    Put(id, {});
    // Writing goes to the record just emptied, found again after Put.
    fWriting = FindMutable(id);
}

bool MasStream::BeginRead(MasSettingID id)
{
    fWriting = nullptr;
    fReading = Find(id);
    fCursor = 0;
    return fReading != nullptr;
}

int32_t MasStream::PutBytes(const void* data, uint32_t count)
{
    // A null source is allowed only for a zero count.
    if (!fWriting || (!data && count)) return kMasErrParam;
    const auto* p = static_cast<const uint8_t*>(data);
    fWriting->bytes.insert(fWriting->bytes.end(), p, p + count);
    return 0;
}

int32_t MasStream::GetBytes(void* data, uint32_t count)
{
    if (!fReading || (!data && count)) return kMasErrParam;
    // An over-read moves the cursor to the end and copies nothing, so a setting with 3 bytes left
    // fails a 4-byte read with 0 left.
    if (count > fReading->bytes.size() - fCursor) {
        fCursor = fReading->bytes.size();
        return kMasErrStreamOverRead;
    }
    if (count) std::memcpy(data, fReading->bytes.data() + fCursor, count);
    fCursor += count;
    return 0;
}

uint32_t MasStream::BytesLeft()
{
    return fReading ? uint32_t(fReading->bytes.size() - fCursor) : 0;
}

namespace
{
// Writes little-endian: 0x01020304 becomes 04 03 02 01.
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

bool Get32(const std::vector<uint8_t>& in, size_t& at, uint32_t* v)
{
    // The cursor never passes the end, so the subtraction cannot wrap.
    if (in.size() - at < 4) return false;
    *v = uint32_t(in[at]) | uint32_t(in[at + 1]) << 8 | uint32_t(in[at + 2]) << 16 |
         uint32_t(in[at + 3]) << 24;
    at += 4;
    return true;
}
} // namespace

std::vector<uint8_t> MasStream::Serialize() const
{
    // The layout is "MASS", a count, then per setting an id, a byte size and the bytes, all 32-bit
    // values little-endian.
    std::vector<uint8_t> out{'M', 'A', 'S', 'S'};
    Put32(out, uint32_t(fSettings.size()));
    for (const Setting& s : fSettings) {
        Put32(out, s.id);
        Put32(out, uint32_t(s.bytes.size()));
        out.insert(out.end(), s.bytes.begin(), s.bytes.end());
    }
    return out;
}

bool MasStream::Deserialize(const std::vector<uint8_t>& data, std::string* error)
{
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    if (data.size() < 8 || std::memcmp(data.data(), "MASS", 4) != 0) return fail("not a MAS settings file");
    size_t at = 4;
    uint32_t count = 0;
    // The size check above guarantees these four bytes, so the result is not tested.
    Get32(data, at, &count);
    std::vector<Setting> settings;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = 0, size = 0;
        if (!Get32(data, at, &id) || !Get32(data, at, &size)) return fail("the settings file is cut short");
        // Compared against the remaining bytes, so a huge size cannot overflow at + size.
        if (size > data.size() - at) return fail("a setting runs past the end of the file");
        settings.push_back(
            Setting{id, std::vector<uint8_t>(data.begin() + long(at), data.begin() + long(at + size))});
        at += size;
    }
    // Trailing data is rejected, and on any failure the current settings stay untouched.
    if (at != data.size()) return fail("bytes after the last setting");
    fSettings = std::move(settings);
    fReading = nullptr;
    fWriting = nullptr;
    return true;
}

// ---- Hosting pane --------------------------------------------------------------------------------

MasHostingPane::MasHostingPane(int16_t height, int16_t width) : fHeight(height), fWidth(width)
{
    // The port is at least 1 by 1, while the box keeps the size asked for.
    Rect r{0, 0, std::max<int16_t>(height, 1), std::max<int16_t>(width, 1)};
    NewGWorld(&fPort, 32, &r, nullptr, nullptr, 0);
}

MasHostingPane::~MasHostingPane()
{
    GrafPtr current = QDCurrentPort();
    // Unsets the current port before disposing it, so QuickDraw is not left drawing into freed
    // memory.
    if (current == fPort) SetPort(nullptr);
    if (fPort) DisposeGWorld(fPort);
}

GrafPtr MasHostingPane::PreparePort()
{
    ++prepareCalls;
    if (fPort) SetPort(fPort);
    return fPort;
}

GrafPtr MasHostingPane::FocusPort()
{
    // Counted with PreparePort's calls.
    ++prepareCalls;
    if (!fPort) return nullptr;
    SetPort(fPort);
    SetOrigin(0, 0);
    Rect box;
    GetBox(&box);
    ClipRect(&box);
    return fPort;
}

void MasHostingPane::GetBox(Rect* box)
{
    if (box) *box = Rect{0, 0, fHeight, fWidth};
}

void MasHostingPane::SetSize(int16_t height, int16_t width)
{
    ++sizeCalls;
    // Non-positive sizes are counted but change nothing.
    if (height <= 0 || width <= 0 || !fPort) return;
    fHeight = height;
    fWidth = width;
    Rect r{0, 0, height, width};
    UpdateGWorld(&fPort, 32, &r, nullptr, nullptr, 0);
}

uint32_t MasHostingPane::Pixel(int16_t h, int16_t v) const
{
    // h is the column and v the row; out-of-range points read as 0.
    if (!fPort || h < 0 || v < 0 || h >= fWidth || v >= fHeight) return 0;
    PixMapHandle pm = GetGWorldPixMap(fPort);
    const auto* row =
        reinterpret_cast<const uint8_t*>((*pm)->baseAddr) + size_t(v) * size_t(GetPixRowBytes(pm));
    uint32_t px;
    // Four bytes per pixel at depth 32, copied as stored in the port.
    std::memcpy(&px, row + size_t(h) * 4, 4);
    return px;
}

void MasHostingPane::Fill(uint32_t argb)
{
    if (!fPort) return;
    PixMapHandle pm = GetGWorldPixMap(fPort);
    for (int16_t v = 0; v < fHeight; ++v) {
        auto* row = reinterpret_cast<uint8_t*>((*pm)->baseAddr) + size_t(v) * size_t(GetPixRowBytes(pm));
        for (int16_t h = 0; h < fWidth; ++h)
            std::memcpy(row + size_t(h) * 4, &argb, 4);
    }
}

OSErr MasHostingPane::WritePNG(const char* path) const
{
    return fPort ? WritePortPNG(fPort, path) : OSErr(paramErr);
}
