// KorrinAUBase: the properties it answers itself, channel configurations and layouts, latency.
// Host main thread.
#include "hosts/audiounit/KorrinAUBase.h"

#include "framework/core/KorrinParm.h"
#include "framework/core/KorrinPlugInInfo.h"
#include "framework/core/KorrinProcess.h"
#include "framework/core/KorrinSettings.h"
#include "hosts/audiounit/AUKorrinHost.h"

#include <algorithm>
#include <cmath>
#include <cstring>

OSStatus KorrinAUBase::GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                       UInt32& size, Boolean& writable)
{
    // Three global properties are described here. Everything else, including bypass in other
    // scopes, goes to the SDK base. The host object is sized as a raw pointer, so it is meaningful
    // only within the same process.
    if (scope == kAudioUnitScope_Global) {
        switch (id) {
        case kAudioUnitProperty_BypassEffect:
            size = sizeof(UInt32);
            writable = true;
            return noErr;
        case kAudioUnitProperty_ParameterStringFromValue:
            size = sizeof(AudioUnitParameterStringFromValue);
            writable = false;
            return noErr;
        case kKorrinAUHostObjectProperty:
            size = sizeof(AUKorrinHost*);
            writable = false;
            return noErr;
        default:
            break;
        }
    }
    return AUMIDIEffectBase::GetPropertyInfo(id, scope, element, size, writable);
}

OSStatus KorrinAUBase::GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                   void* data)
{
    if (scope == kAudioUnitScope_Global) {
        switch (id) {
        case kAudioUnitProperty_BypassEffect: {
            KorrinSettings* settings = fHost->PeekSettings();
            *static_cast<UInt32*>(data) = settings && settings->GetBypass() != 0 ? 1 : 0;
            return noErr;
        }
        case kAudioUnitProperty_ParameterStringFromValue: {
            auto* record = static_cast<AudioUnitParameterStringFromValue*>(data);
            KorrinParm* p = KnownParameter(record->inParamID);
            // For an unknown parameter, InvalidParameter is returned and outString is not set.
            if (!p) return kAudioUnitErr_InvalidParameter;
            // No value given: the parameter's current value, as the process reads it.
            const bool isLong = p->GetParmType() == kParmTypeLong || p->GetParmType() == kParmTypeLong3;
            const float current = isLong ? float(KorrinSettings::LongOf(p)) : p->GetFloatValue();
            const float value = record->inValue ? *record->inValue : current;
            char text[kKorrinTextSize] = {};
            if (isLong) {
                // A long parameter names its whole values (choices, switches) by the integer form.
                const double v =
                    std::isnan(value) ? double(KorrinSettings::LongOf(p)) : std::trunc(double(value));
                p->GetValueStringBounded(text, sizeof text,
                                         int32_t(std::clamp(v, -2147483648.0, 2147483647.0)));
            } else {
                p->GetValueStringBounded(text, sizeof text, value);
            }
            // The caller owns the returned string. A failed conversion yields an empty string
            // rather than null.
            record->outString = CFStringCreateWithCString(nullptr, text, kCFStringEncodingMacRoman);
            if (!record->outString)
                record->outString = CFStringCreateWithCString(nullptr, "", kCFStringEncodingMacRoman);
            return noErr;
        }
        case kKorrinAUHostObjectProperty:
            *static_cast<AUKorrinHost**>(data) = fHost;
            return noErr;
        default:
            break;
        }
    }
    return AUMIDIEffectBase::GetProperty(id, scope, element, data);
}

OSStatus KorrinAUBase::SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                   const void* data, UInt32 size)
{
    if (id == kAudioUnitProperty_BypassEffect || id == kAudioUnitProperty_Latency) {
        // Bypass and latency are intercepted in every scope, but outside global scope a set has no
        // effect.
        if (scope != kAudioUnitScope_Global) return noErr; // accepted and ignored
        if (id == kAudioUnitProperty_Latency) {
            // Nothing is stored, because latency is read from the host. The set only notifies
            // listeners that it changed.
            PropertyChanged(kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0);
            return noErr;
        }
        if (size < sizeof(UInt32) || !data) return paramErr;
        // Any non-zero value bypasses. Tails are cleared on every bypass set, on or off, even when
        // there are no settings.
        if (KorrinSettings* settings = fHost->PeekSettings())
            settings->SetBypass(int32_t(*static_cast<const UInt32*>(data)));
        if (KorrinProcess* process = fHost->GetProcess()) process->ClearTails();
        return noErr;
    }
    return AUMIDIEffectBase::SetProperty(id, scope, element, data, size);
}

void KorrinAUBase::GetUIComponentDescs(ComponentDescription* descs)
{
    KorrinPlugInInfo* info = fHost->GetInfo();
    // A null array or a missing description leaves descs untouched. Otherwise exactly one entry is
    // written, matching GetNumCustomUIComponents.
    if (!descs || !info) return;
    descs[0] =
        ComponentDescription{kAudioUnitCarbonViewComponentType, KorrinAUViewSubtype(info->GetPlugInID()),
                             info->GetManufacturerID(), 0, 0};
}

Float64 KorrinAUBase::GetLatency()
{
    const double rate = fHost->GetSampleRate();
    // Samples are converted to seconds at the host's rate, e.g. 512 samples at 44100 Hz is about
    // 0.0116 s. A non-positive rate gives 0.
    return rate > 0.0 ? Float64(fHost->GetLatency()) / rate : 0.0;
}

UInt32 KorrinAUBase::SupportedNumChannels(const AUChannelInfo** outInfo)
{
    KorrinPlugInInfo* info = fHost ? fHost->GetInfo() : nullptr;
    // Without a description, zero configurations are reported and outInfo is left unset.
    if (!info) return 0;
    if (outInfo) *outInfo = fChannelInfo; // made once: a host may keep the pointer
    return UInt32(info->GetNumVariants());
}

UInt32 KorrinAUBase::GetAudioChannelLayout(AudioUnitScope scope, AudioUnitElement element,
                                           AudioChannelLayout* layout, Boolean& writable)
{
    AUBase::GetAudioChannelLayout(scope, element, nullptr, writable); // throws for other scopes and elements
    writable = false;
    KorrinPlugInInfo* info = fHost->GetInfo();
    const int32_t variant = fHost->GetVariant();
    const int32_t n32 =
        scope == kAudioUnitScope_Input ? info->GetNumInputs(variant) : info->GetNumOutputs(variant);
    // The count comes from the current variant, and a negative count is treated as zero.
    const UInt32 n = n32 > 0 ? UInt32(n32) : 0;
    if (layout) {
        struct Known {
            UInt32 count;
            AudioChannelLayoutTag tag;
            UInt32 bitmap;
            AudioChannelLabel labels[6];
            Float32 azimuths[6];
        };
        // Counts 1, 2, 4, 5 and 6 get a tag, a bitmap, labels and azimuths in degrees. Any other
        // count, e.g. 3, gets tag 0, bitmap 0 and unknown labels at azimuth 0.
        static const Known kLayouts[] = {
            {1, kAudioChannelLayoutTag_Mono, 1, {3}, {0}},
            {2, kAudioChannelLayoutTag_Stereo, 3, {1, 2}, {-45, 45}},
            {4, kAudioChannelLayoutTag_Quadraphonic, 15, {1, 2, 5, 6}, {-45, 45, -135, 135}},
            {5, kAudioChannelLayoutTag_MPEG_5_0_B, 31, {1, 2, 5, 6, 9}, {-45, 45, -135, 135, 0}},
            {6, kAudioChannelLayoutTag_MPEG_5_1_A, 63, {1, 2, 5, 6, 9, 4}, {-45, 45, -135, 135, 0, 0}},
        };
        const Known* known = nullptr;
        // The table's counts are distinct, so at most one entry matches.
        for (const Known& k : kLayouts)
            if (k.count == n) known = &k;
        layout->mChannelLayoutTag = known ? known->tag : 0;
        layout->mChannelBitmap = known ? known->bitmap : 0;
        // Descriptions are written in place, so the caller's buffer must hold n entries.
        layout->mNumberChannelDescriptions = n;
        for (UInt32 c = 0; c < n; ++c) {
            AudioChannelDescription& d = layout->mChannelDescriptions[c];
            d.mChannelLabel = known ? known->labels[c] : kAudioChannelLabel_Unknown;
            d.mChannelFlags = kAudioChannelFlags_SphericalCoordinates;
            d.mCoordinates[0] = known ? known->azimuths[c] : 0.0f;
            d.mCoordinates[1] = 0.0f;
            d.mCoordinates[2] = 0.0f;
        }
    }
    // The size is returned whether or not a layout was filled, so a call with a null layout sizes
    // the buffer.
    return AudioChannelLayoutSize(n);
}
