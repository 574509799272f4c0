// KorrinAUBase: parameter information, values and value strings.
#include "hosts/audiounit/KorrinAUBase.h"

#include "framework/core/KorrinParm.h"
#include "framework/core/KorrinSettings.h"
#include "hosts/audiounit/AUKorrinHost.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Returns a CFString the caller must release. A failed conversion yields an empty string instead
// of null, so callers append or return it unchecked.
CFStringRef MacRoman(const char* text)
{
    CFStringRef s = CFStringCreateWithCString(nullptr, text, kCFStringEncodingMacRoman);
    return s ? s : CFStringCreateWithCString(nullptr, "", kCFStringEncodingMacRoman);
}
} // namespace

// ---------------------------------------------------------------------------------------------------
// Information (host main thread)
// ---------------------------------------------------------------------------------------------------

OSStatus KorrinAUBase::GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id,
                                        AudioUnitParameterInfo& info)
{
    // These flags are filled before the lookup, so they are set even when the ID is refused below.
    info.flags = kAudioUnitParameterFlag_IsGlobalMeta | kAudioUnitParameterFlag_IsReadable | 1;
    // Only global scope is known. Any other scope, or an ID with no settings parameter, gives
    // InvalidParameter.
    KorrinParm* p = scope == kAudioUnitScope_Global ? KnownParameter(id) : nullptr;
    if (!p) return kAudioUnitErr_InvalidParameter;
    char name[32] = {};
    // The name is bounded to 32 bytes and travels only as cfNameString; the SDK's fixed name field
    // is left empty.
    p->GetParmNameBounded(name, sizeof name);
    info.cfNameString = MacRoman(name);
    info.name[0] = 0;
    if (p->HasStrings())
        info.flags |= kAudioUnitParameterFlag_HasCFNameString | kAudioUnitParameterFlag_ValuesHaveStrings;
    switch (p->GetParmType()) {
    case kParmTypeLong:
        info.minValue = float(p->GetMinLongValue());
        info.maxValue = float(p->GetMaxLongValue());
        // The initial value, so that a host's "reset to default" returns to it.
        info.defaultValue = float(p->GetInitLongValue());
        // A continuous long is a rampable generic value. A discrete one is Boolean for a choice
        // nature and Indexed otherwise, e.g. a 0..3 selector is Indexed with min 0 and max 3.
        if (p->GetDataNature() == kNatureContinuous) {
            info.unit = kAudioUnitParameterUnit_Generic;
            info.flags |= kAudioUnitParameterFlag_CanRamp;
        } else {
            info.unit = p->GetDataNature() == kNatureChoice ? kAudioUnitParameterUnit_Boolean
                                                            : kAudioUnitParameterUnit_Indexed;
        }
        break;
    case kParmTypeFloat:
        info.minValue = p->GetMinFloatValue();
        info.maxValue = p->GetMaxFloatValue();
        info.defaultValue = p->GetInitFloatValue();
        info.unit = kAudioUnitParameterUnit_Generic;
        if (p->GetDataNature() == kNatureContinuous) info.flags |= kAudioUnitParameterFlag_CanRamp;
        break;
    case kParmTypeLong3:
    case 4:
    case kParmTypeCString:
    case kParmTypeCustomData:
    case kParmTypeFSSpec:
        // These types get no range or unit, only the writable flag.
        info.flags |= kAudioUnitParameterFlag_IsWritable;
        break;
    default:
        break;
    }
    // Automatable parameters are writable and the others are marked non-real-time, though a case
    // above may already have set writable.
    info.flags |=
        p->GetAutomatable() ? kAudioUnitParameterFlag_IsWritable : kAudioUnitParameterFlag_IsNonRealTime;
    return noErr;
}

OSStatus KorrinAUBase::GetParameterValueStrings(AudioUnitScope, AudioUnitParameterID id,
                                                CFArrayRef* outStrings)
{
    // A query without an output pointer succeeds without building anything.
    if (!outStrings) return noErr;
    KorrinParm* p = KnownParameter(id);
    if (!p) return kAudioUnitErr_InvalidProperty;
    const int32_t steps = p->GetNumberOfSteps();
    char text[kKorrinTextSize];
    if (p->GetParmType() == kParmTypeLong) {
        CFMutableArrayRef list = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
        const int64_t lo = p->GetMinLongValue(), hi = p->GetMaxLongValue();
        // Every whole value of the range (a guard keeps an absurd range from running away).
        for (int64_t v = lo; v <= hi && v - lo < 100000; ++v) {
            text[0] = 0;
            p->GetValueStringBounded(text, sizeof text, int32_t(v));
            CFStringRef s = MacRoman(text);
            // The array retains each string, so the local reference is released right after
            // appending.
            CFArrayAppendValue(list, s);
            CFRelease(s);
        }
        *outStrings = list;
        return noErr;
    }
    if (p->GetParmType() == kParmTypeFloat) {
        // A float with no step count has no list: success is returned and *outStrings is left as
        // it was.
        if (steps <= 0) return noErr;
        const float lo = p->GetMinFloatValue(), hi = p->GetMaxFloatValue();
        // The range is cut into equal parts and the upper bound is never listed, e.g. 0..1 with 4
        // steps yields 0, 0.25, 0.5 and 0.75. A reversed range gives a first value that fails v <
        // hi, so the list is empty.
        const float step = (hi - lo) / float(steps);
        CFMutableArrayRef list = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
        // v = lo + i * step rather than a running sum, so that the hundredth of 0..1 reads 0.99, not
        // 0.989999.
        for (int32_t i = 0; i < steps; ++i) {
            const float v = float(double(lo) + double(i) * double(step));
            if (!(v < hi)) break;
            text[0] = 0;
            p->GetValueStringBounded(text, sizeof text, v);
            CFStringRef s = MacRoman(text);
            CFArrayAppendValue(list, s);
            CFRelease(s);
        }
        *outStrings = list;
        return noErr;
    }
    // Other types have no value strings.
    return kAudioUnitErr_InvalidProperty;
}

// ---------------------------------------------------------------------------------------------------
// Values (any thread: hosts automate from the render thread too)
// ---------------------------------------------------------------------------------------------------

OSStatus KorrinAUBase::GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                                    Float32& value)
{
    // The base call supplies the status, and for an unknown ID it also supplies the value. A known
    // long or float overwrites the value with the settings value.
    const OSStatus status = AUBase::GetParameter(id, scope, element, value);
    if (KorrinParm* p = KnownParameter(id)) {
        // A restored state may hold a long outside its range (kept as it came): the host reads what
        // the process reads.
        if (p->GetParmType() == kParmTypeLong)
            value = float(KorrinSettings::LongOf(p));
        else if (p->GetParmType() == kParmTypeFloat)
            value = p->GetFloatValue();
    }
    return status;
}

OSStatus KorrinAUBase::SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                                    Float32 value, UInt32 offset)
{
    if (std::isnan(value)) return noErr; // nothing a parameter could take
    // The element is written first. A failure there returns without touching the parameter.
    const OSStatus status = AUBase::SetParameter(id, scope, element, value, offset);
    if (status != noErr) return status;
    KorrinParm* p = scope == kAudioUnitScope_Global ? KnownParameter(id) : nullptr;
    if (!p || p->Overridden()) return noErr; // while the user holds its control, the element keeps it
    if (p->GetParmType() == kParmTypeLong) {
        // A long is clamped to its range and truncated toward zero. For range 0..10, 7.9 becomes
        // 7, 12.0 becomes 10, and -0.5 becomes 0.
        const double v =
            std::clamp(double(value), double(p->GetMinLongValue()), double(p->GetMaxLongValue()));
        p->SetLongValue(int32_t(std::trunc(v)));
    } else if (p->GetParmType() == kParmTypeFloat) {
        // The bounds are ordered first because std::clamp requires lo <= hi, so a parameter
        // declared with min above max still clamps.
        const float lo = std::min(p->GetMinFloatValue(), p->GetMaxFloatValue());
        const float hi = std::max(p->GetMinFloatValue(), p->GetMaxFloatValue());
        p->SetFloatValue(std::clamp(value, lo, hi));
    }
    return noErr;
}

OSStatus KorrinAUBase::ScheduleParameter(const AudioUnitParameterEvent*, UInt32)
{
    return noErr; // a render call is never split into slices
}
