// The simulated MAS host's own objects that it hands to a plug-in: the process host with its buffer
// pool, the settings stream, and the hosting pane (an offscreen port with a box).
//
// The host owns these objects; their Release never deletes them. All calls on the host's main
// thread, except the process host's buffer hooks (the real-time thread, lock-free: the simulated
// host runs one slice at a time).
#pragma once

#include "platform/mas/MasInterfaces.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Host-owned objects answer the unknown interface with a count that never deletes.
template <class Interface, const MotuUUID& kIID> class MasHostObject : public Interface
{
public:
    MotuResult QueryInterface(const MotuUUID& iid, void** out) override
    {
        if (!out) return kMotuNoInterface;
        if (iid == kIID || iid == kIMotuUnknownUUID) {
            *out = static_cast<Interface*>(this);
            ++fRefs;
            return kMotuOK;
        }
        *out = nullptr;
        return kMotuNoInterface;
    }
    uint32_t AddRef() override { return ++fRefs; }
    uint32_t Release() override { return fRefs ? --fRefs : 0; }

private:
    uint32_t fRefs = 1;
};

extern const MotuUUID kIMasEffectProcHostUUID;
extern const MotuUUID kIMotuStreamUUID;
extern const MotuUUID kIMotuHostingPaneUUID;

// ---- Process host -------------------------------------------------------------------------------

class MasProcHost : public MasHostObject<IMasEffectProcHost, kIMasEffectProcHostUUID>
{
public:
    // `poolSize` buffers of `samplesPerBuffer` floats, made now.
    MasProcHost(uint32_t samplesPerBuffer, int32_t poolSize);
    ~MasProcHost() override;

    int32_t Hook(int32_t selector, void* in, void* out) override;

    // Re-makes the pool for a new buffer size (main thread, no buffer handed out).
    void SetSamplesPerBuffer(uint32_t frames);
    uint32_t GetSamplesPerBuffer() const { return fFrames; }
    // The host's own use of the pool (its input buffers, and taking back outputs).
    float* Take();
    void Give(float* buffer);
    int32_t InUse() const { return fPoolSize - fFree; }
    int32_t PoolSize() const { return fPoolSize; }

    // Tests: the number of allocations that still succeed before every further one fails (-1: never
    // fails); whether the hooks are answered at all.
    int32_t allocationsLeft = -1;
    bool answerHooks = true;
    int32_t latencyChanges = 0; // hook 0 calls

private:
    void MakePool();
    void FreePool();

    uint32_t fFrames;
    int32_t fPoolSize;
    std::vector<float*> fBuffers; // every buffer of the pool
    std::vector<float*> fStack;   // the free ones: fStack[0..fFree)
    int32_t fFree = 0;
};

// ---- Settings stream -----------------------------------------------------------------------------

// Settings as the host keeps them: one byte block per setting ID, in the order written.
class MasStream : public MasHostObject<IMotuStream, kIMotuStreamUUID>
{
public:
    struct Setting {
        MasSettingID id;
        std::vector<uint8_t> bytes;
    };

    // Writing: the bytes put after BeginWrite form the setting (replacing an earlier one of that ID).
    void BeginWrite(MasSettingID id);
    // Reading: GetBytes reads from the setting's block; reading past it is an error.
    bool BeginRead(MasSettingID id);
    int32_t PutBytes(const void* data, uint32_t count) override;
    int32_t GetBytes(void* data, uint32_t count) override;
    uint32_t BytesLeft() override;

    const std::vector<Setting>& Settings() const { return fSettings; }
    const Setting* Find(MasSettingID id) const;
    void Put(MasSettingID id, std::vector<uint8_t> bytes); // sets a setting's block directly
    void Clear() { fSettings.clear(); }

    // The file form: "MASS", count, then per setting ID, byte count and bytes (uint32 little-endian).
    std::vector<uint8_t> Serialize() const;
    bool Deserialize(const std::vector<uint8_t>& data, std::string* error);

private:
    Setting* FindMutable(MasSettingID id);
    std::vector<Setting> fSettings;
    Setting* fWriting = nullptr;
    const Setting* fReading = nullptr;
    size_t fCursor = 0;
};

// ---- Hosting pane --------------------------------------------------------------------------------

// An offscreen 32-bit port in the host's QuickDraw; its box is (0, 0, height, width).
class MasHostingPane : public MasHostObject<IMotuHostingPane, kIMotuHostingPaneUUID>
{
public:
    MasHostingPane(int16_t height, int16_t width);
    ~MasHostingPane() override;

    GrafPtr PreparePort() override;
    GrafPtr FocusPort() override;
    void GetBox(Rect* box) override;
    void SetSize(int16_t height, int16_t width) override;
    bool HasKeyFocus() override { return keyFocus; }

    GrafPtr Port() const { return fPort; }
    // 0xAARRGGBB at a local point (0 outside).
    uint32_t Pixel(int16_t h, int16_t v) const;
    OSErr WritePNG(const char* path) const;
    // Paints the port in one colour (to see what a draw covers).
    void Fill(uint32_t argb);

    bool keyFocus = false;
    int32_t prepareCalls = 0; // PreparePort + FocusPort
    int32_t sizeCalls = 0;

private:
    GrafPtr fPort = nullptr;
    int16_t fHeight, fWidth;
};
