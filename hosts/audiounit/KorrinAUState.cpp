// KorrinAUBase: the class-info state, a dictionary with one entry per parameter keyed by its name.
// Host main thread.
//
// Restoring is checked before anything is applied: a dictionary whose top level is malformed (not a
// dictionary, a newer version, another unit's type, subtype or manufacturer, "Parameters" that is not
// a dictionary, a value of the wrong type in any of those places) is refused whole with -1 and the
// current state stays. Inside "Parameters" a value of the wrong type reads as absent; a parameter
// missing from the dictionary (an older state) leaves that parameter as it is and makes the result -1
// while the others are still restored; custom data of any size but its own is ignored.
//
// The values are set on the parameters directly; then every restored long and float parameter is
// announced to the host's parameter listeners as a value change (as the view announces an edit), so
// that the host's controls and automation lanes read the restored values. The announcement sets
// nothing: a listener reads the value back from the unit.
#include "hosts/audiounit/KorrinAUBase.h"

#include "framework/core/KorrinParm.h"
#include "framework/core/KorrinPlugInInfo.h"
#include "framework/core/KorrinSettings.h"
#include "hosts/audiounit/AUDictionary.h"
#include "hosts/audiounit/AUKorrinHost.h"

#include <cstring>
#include <vector>

namespace
{
constexpr OSStatus kRefused = -1;

const char* TypeName(int32_t type)
{
    switch (type) {
    case kParmTypeLong:
        return "long";
    case kParmTypeFloat:
        return "float";
    case kParmTypeLong3:
        return "pset ind";
    case kParmTypeCString:
        return "c string";
    case kParmTypeCustomData:
        return "custom";
    case kParmTypeFSSpec:
        return "FSSpec";
    default:
        return nullptr;
    }
}

CFMutableDictionaryRef NewDictionary()
{
    return CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                     &kCFTypeDictionaryValueCallBacks);
}

// A top-level entry may be absent or of the type it should have; anything else refuses the state.
bool AbsentOrTyped(CFDictionaryRef dict, const char* key, CFTypeID type)
{
    return !DictionaryHas(dict, key) || DictionaryGetTyped(dict, key, type);
}

bool AbsentOrOSType(CFDictionaryRef dict, const char* key)
{
    return !DictionaryHas(dict, key) || DictionaryGetTyped(dict, key, CFNumberGetTypeID()) ||
           DictionaryGetTyped(dict, key, CFStringGetTypeID());
}

CFMutableDictionaryRef ParameterEntry(KorrinParm* p)
{
    CFMutableDictionaryRef entry = NewDictionary();
    char name[32] = {};
    p->GetParmNameBounded(name, sizeof name);
    DictionaryAddLong(entry, "Parm ID", int32_t(p->GetParmID()));
    DictionaryAddString(entry, "Parm Name", name);
    const int32_t type = p->GetParmType();
    if (const char* typeName = TypeName(type)) DictionaryAddString(entry, "Parm Type", typeName);
    char text[kKorrinTextSize] = {};
    switch (type) {
    case kParmTypeLong:
    case kParmTypeLong3:
        DictionaryAddLong(entry, "long value", p->GetLongValue());
        p->GetValueStringBounded(text, sizeof text);
        DictionaryAddString(entry, "value as string", text);
        break;
    case kParmTypeFloat:
        DictionaryAddFloat(entry, "float value", p->GetFloatValue());
        p->GetValueStringBounded(text, sizeof text);
        DictionaryAddString(entry, "value as string", text);
        break;
    case kParmTypeCString:
        p->GetCStringBounded(text, sizeof text);
        DictionaryAddString(entry, "c string value", text);
        DictionaryAddString(entry, "value as string", text);
        break;
    case kParmTypeCustomData: {
        const int32_t size = p->GetDataSize();
        std::vector<uint8_t> data(size > 0 ? size_t(size) : 0);
        uint32_t got = uint32_t(data.size());
        got = data.empty() ? 0 : p->GetCustomData(data.data(), got);
        DictionaryAddData(entry, "custom values", data.data(), int32_t(std::min<size_t>(got, data.size())));
        DictionaryAddString(entry, "value as string", "custom");
        break;
    }
    case kParmTypeFSSpec: {
        FSSpec spec{};
        p->GetFSSpec(&spec);
        DictionaryAddData(entry, "FSSpec value", &spec, int32_t(sizeof spec));
        char fileName[64] = {};
        std::memcpy(fileName, spec.name + 1, std::min<size_t>(spec.name[0], 63));
        DictionaryAddString(entry, "value as string", fileName);
        break;
    }
    default:
        break;
    }
    return entry;
}

void RestoreParameter(KorrinParm* p, CFDictionaryRef entry)
{
    switch (p->GetParmType()) {
    case kParmTypeLong:
    case kParmTypeLong3:
        p->SetLongValue(DictionaryGetLong(entry, "long value"));
        break;
    case kParmTypeFloat:
        p->SetFloatValue(DictionaryGetFloat(entry, "float value"));
        break;
    case kParmTypeCString: {
        char text[256];
        DictionaryGetString(entry, "c string value", text);
        p->SetCString(text);
        break;
    }
    case kParmTypeCustomData: {
        const int32_t size = p->GetDataSize();
        if (size <= 0) break;
        std::vector<uint8_t> data(size_t(size), 0);
        int32_t length = size;
        DictionaryGetData(entry, "custom values", data.data(), &length);
        if (length == size) p->SetCustomData(data.data(), uint32_t(size));
        break;
    }
    case kParmTypeFSSpec: {
        FSSpec spec{};
        int32_t length = int32_t(sizeof spec);
        DictionaryGetData(entry, "FSSpec value", &spec, &length);
        // A missing or oversized record leaves the file as it is.
        if (length > 0) p->SetFSSpec(&spec);
        break;
    }
    default:
        break;
    }
}
} // namespace

OSStatus KorrinAUBase::SaveState(CFPropertyListRef* outData)
{
    if (!outData) return paramErr;
    *outData = nullptr;
    KorrinSettings* settings = fHost->PeekSettings();
    KorrinPlugInInfo* info = fHost->GetInfo();
    if (!settings || !info) return kAudioUnitErr_Uninitialized;
    ComponentDescription desc{};
    const OSErr err = GetComponentInfo(reinterpret_cast<Component>(GetComponentInstance()), &desc, nullptr,
                                       nullptr, nullptr);
    if (err != noErr) return err;

    CFMutableDictionaryRef state = NewDictionary();
    DictionaryAddLong(state, "version", Version());
    DictionaryAddLong(state, "type", int32_t(desc.componentType));
    DictionaryAddLong(state, "subtype", int32_t(desc.componentSubType));
    DictionaryAddLong(state, "manufacturer", int32_t(desc.componentManufacturer));
    char name[256] = "";
    if (GetCurrentPreset().presetName &&
        !CFStringGetCString(GetCurrentPreset().presetName, name, sizeof name, kCFStringEncodingMacRoman))
        name[0] = 0;
    DictionaryAddString(state, "name", name);

    CFMutableDictionaryRef parameters = NewDictionary();
    const int32_t n = info->GetNumParameters(fHost->GetVariant());
    for (int32_t i = 0; i < n; ++i) {
        KorrinParm* p = settings->GetParameterFromIndex(i);
        if (!p) {
            // The settings lack a parameter the description declares: hand out no partial state.
            CFRelease(parameters);
            CFRelease(state);
            return memFullErr;
        }
        char parmName[32] = {};
        p->GetParmNameBounded(parmName, sizeof parmName);
        CFMutableDictionaryRef entry = ParameterEntry(p);
        DictionaryAddValue(parameters, parmName, entry); // the first of two equal names stays
        CFRelease(entry);
    }
    DictionaryAddValue(state, "Parameters", parameters);
    CFRelease(parameters);
    *outData = state;
    return noErr;
}

OSStatus KorrinAUBase::RestoreState(CFPropertyListRef data)
{
    KorrinSettings* settings = fHost->PeekSettings();
    KorrinPlugInInfo* info = fHost->GetInfo();
    if (!settings || !info) return kAudioUnitErr_Uninitialized;
    ComponentDescription desc{};
    const OSErr err = GetComponentInfo(reinterpret_cast<Component>(GetComponentInstance()), &desc, nullptr,
                                       nullptr, nullptr);
    if (err != noErr) return err;
    if (!data || CFGetTypeID(data) != CFDictionaryGetTypeID()) return kRefused;
    auto state = CFDictionaryRef(data);

    // The top level, checked whole before anything changes.
    if (!AbsentOrTyped(state, "version", CFNumberGetTypeID()) || !AbsentOrOSType(state, "type") ||
        !AbsentOrOSType(state, "subtype") || !AbsentOrOSType(state, "manufacturer") ||
        !AbsentOrTyped(state, "name", CFStringGetTypeID()) ||
        !AbsentOrTyped(state, "Parameters", CFDictionaryGetTypeID()))
        return kRefused;
    if (DictionaryGetLong(state, "version") > Version()) return kRefused;
    const uint32_t type = DictionaryGetOSType(state, "type");
    if (type != desc.componentType &&
        !(type == kAudioUnitType_Effect && desc.componentType == kAudioUnitType_MusicEffect))
        return kRefused;
    if (DictionaryGetOSType(state, "subtype") != desc.componentSubType ||
        DictionaryGetOSType(state, "manufacturer") != desc.componentManufacturer)
        return kRefused;
    auto parameters = CFDictionaryRef(DictionaryGetTyped(state, "Parameters", CFDictionaryGetTypeID()));
    if (!parameters) return noErr;

    OSStatus result = noErr;
    std::vector<AudioUnitParameterID> restored;
    const int32_t n = info->GetNumParameters(fHost->GetVariant());
    for (int32_t i = 0; i < n; ++i) {
        KorrinParm* p = settings->GetParameterFromIndex(i);
        if (!p) {
            result = kRefused;
            continue;
        }
        char parmName[32] = {};
        p->GetParmNameBounded(parmName, sizeof parmName);
        auto entry = CFDictionaryRef(DictionaryGetTyped(parameters, parmName, CFDictionaryGetTypeID()));
        if (!entry) {
            result = kRefused; // an older state without this parameter: it keeps its value
            continue;
        }
        RestoreParameter(p, entry);
        if (p->GetParmType() == kParmTypeLong || p->GetParmType() == kParmTypeFloat)
            restored.push_back(p->GetParmID());
    }
    for (AudioUnitParameterID id : restored) {
        AudioUnitEvent event{};
        event.mEventType = kAudioUnitEvent_ParameterValueChange;
        event.mArgument.mParameter =
            AudioUnitParameter{GetComponentInstance(), id, kAudioUnitScope_Global, 0};
        AUEventListenerNotify(nullptr, nullptr, &event);
    }
    return result;
}
