/*
 * Binds one plug-in instance to the Audio Unit SDK. The constructor makes the description, the
 * AUKorrinHost that holds everything else, a per-variant channel table, a placeholder factory
 * preset and variant-0 settings, then copies the long and float values into the SDK's global
 * element. Initialize picks the variant whose bus-0 channel counts match the negotiated formats.
 * It then rebuilds or revalidates the settings and keeps, replaces or drops the process. Cleanup
 * deletes the process. A static count of live instances decides when the shared console logger is
 * released.
 */
#include "hosts/audiounit/KorrinAUBase.h"

#include "framework/core/ConsoleLog.h"
#include "framework/core/KorrinLog.h"
#include "framework/core/KorrinParm.h"
#include "framework/core/KorrinPlugInInfo.h"
#include "framework/core/KorrinProcess.h"
#include "framework/core/KorrinSettings.h"
#include "framework/core/WithShLibRes.h"
#include "hosts/audiounit/AUKorrinHost.h"
#include "platform/toolbox/Resources.h"

#include <new>

// Each successful construction raises this count, and each destruction or refused construction
// lowers it. Reaching zero in the destructor frees the shared logger.
int32_t KorrinAUBase::fReferenceCount = 0;

OSType KorrinAUViewSubtype(OSType plugInID)
{
    // Three plug-in IDs map to their own view subtype. Any other ID is its own subtype, e.g. an
    // unlisted 'Abcd' returns 'Abcd'.
    switch (plugInID) {
    case FourCC("DrnR"):
        return FourCC("DNUI");
    case FourCC("PsCz"):
        return FourCC("QTUI");
    case FourCC("Prel"):
        return FourCC("VMUI");
    default:
        return plugInID;
    }
}

// ---------------------------------------------------------------------------------------------------
// Dispatch (host main thread; render selectors on the render thread)
// ---------------------------------------------------------------------------------------------------

ComponentResult KorrinAUBase::ComponentEntryDispatch(ComponentParameters* params, KorrinAUBase* unit)
{
    return AUMIDIEffectBase::ComponentEntryDispatch(params, unit);
}

// ---------------------------------------------------------------------------------------------------
// Construction and destruction (host main thread, under the SDK's registration mutex)
// ---------------------------------------------------------------------------------------------------

KorrinAUBase::KorrinAUBase(ComponentInstance instance) : AUMIDIEffectBase(instance, false)
{
    SetKorrinHostTag("AU");
    WithShLibRes::Init(CurResFile());
    // The count is raised before the description is made, so the refusal path below has to lower
    // it again before throwing.
    ++fReferenceCount;
    KorrinPlugInInfo* info = CreatePlugInDescription();
    if (!info) {
        // A plug-in that declines to run (or a description that cannot be made): the open fails.
        --fReferenceCount;
        // The thrown status aborts construction, and a throwing constructor never runs this
        // class's destructor, so nothing made so far may need releasing.
        throw OSStatus(kAudioUnitErr_FailedInitialization);
    }
    CreateElements();
    fHost = new AUKorrinHost(this);
    // The description and host are linked before settings exist, because the settings are built
    // from fHost.
    info->SetHost(fHost);
    fHost->SetInfo(info);
    const int32_t variants = info->GetNumVariants();
    // At least one zeroed entry is allocated even when no variants are reported. With two
    // variants, entry v holds that variant's input and output counts, narrowed to SInt16.
    fChannelInfo = new AUChannelInfo[size_t(variants > 0 ? variants : 1)]();
    for (int32_t v = 0; v < variants; ++v)
        fChannelInfo[v] = AUChannelInfo{SInt16(info->GetNumInputs(v)), SInt16(info->GetNumOutputs(v))};
    // The preset's name string is created here and released in the destructor.
    fPreset.presetName = CFStringCreateWithCString(nullptr, "dummy preset", kCFStringEncodingMacRoman);
    SetAFactoryPresetAsCurrent(fPreset);
    // Settings start at variant 0 before any format is negotiated. Initialize revalidates them if
    // it later picks another variant.
    auto* settings = new KorrinSettings(fHost); // registers itself with the host
    settings->IKorrinSettings(0);
    PublishParameters(0);
}

KorrinAUBase::~KorrinAUBase()
{
    delete fHost; // the process, panels, settings and description with it
    fHost = nullptr;
    delete[] fChannelInfo;
    if (fPreset.presetName) CFRelease(fPreset.presetName);
    // Only the last instance to go frees the logger. The exchange leaves null in the global, so no
    // later lookup finds the deleted logger.
    if (--fReferenceCount == 0) {
        if (ConsoleLog* logger = gKorrinLogger.exchange(nullptr)) delete logger;
    }
}

// Copies each settings parameter's value into the SDK's global element. A long goes through LongOf
// and is stored as a float, e.g. 3 becomes 3.0f. Null slots and types other than long and float
// are skipped. The count comes from the description for the given variant.
void KorrinAUBase::PublishParameters(int32_t variant)
{
    KorrinSettings* settings = fHost->PeekSettings();
    KorrinPlugInInfo* info = fHost->GetInfo();
    if (!settings || !info) return;
    const int32_t n = info->GetNumParameters(variant);
    for (int32_t i = 0; i < n; ++i) {
        KorrinParm* p = settings->GetParameterFromIndex(i);
        if (!p) continue;
        if (p->GetParmType() == kParmTypeLong)
            Globals()->SetParameter(p->GetParmID(), float(KorrinSettings::LongOf(p)));
        else if (p->GetParmType() == kParmTypeFloat)
            Globals()->SetParameter(p->GetParmID(), p->GetFloatValue());
    }
}

KorrinParm* KorrinAUBase::KnownParameter(AudioUnitParameterID id)
{
    // Yields null when there is no host or no settings yet, and callers treat that as an unknown
    // parameter.
    KorrinSettings* settings = fHost ? fHost->PeekSettings() : nullptr;
    return settings ? settings->GetParameter(id) : nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Lifecycle (host main thread, never during a render)
// ---------------------------------------------------------------------------------------------------

OSStatus KorrinAUBase::Initialize()
{
    // The variant before this call. It decides below whether the existing process can be kept.
    const int32_t previous = fHost->GetVariant();
    OSStatus status = AUEffectBase::Initialize();
    if (status != noErr) return status;

    // Only bus 0 counts. For example, a 1-in 2-out negotiation selects the first variant declaring
    // 1 input and 2 outputs; if none does, variant 0 is used.
    const UInt32 inputs = Input(0)->NumberChannels(), outputs = Output(0)->NumberChannels();
    // The process's buffers are re-made at the new rate; a failure there leaves it unable to render.
    const OSStatus rateStatus = fHost->ApplySampleRate(Output(0)->GetStreamFormat().mSampleRate);

    KorrinPlugInInfo* info = fHost->GetInfo();
    int32_t variant = 0;
    for (int32_t v = 0; v < info->GetNumVariants(); ++v) {
        if (UInt32(info->GetNumInputs(v)) == inputs && UInt32(info->GetNumOutputs(v)) == outputs) {
            variant = v;
            break;
        }
    }
    _Log("KorrinAUBase::Initialize %ld x %ld: %ld\n", long(inputs), long(outputs), long(variant));
    fHost->SetVariant(variant);

    KorrinSettings* settings = fHost->PeekSettings();
    // With no settings, they are built for the chosen variant and published. With existing
    // settings and a changed variant, each parameter is revalidated in place instead.
    if (!settings) {
        settings = new KorrinSettings(fHost);
        fHost->SetSettings(settings);
        settings->IKorrinSettings(variant);
        PublishParameters(variant);
    } else if (variant != previous) {
        for (int32_t i = 0; i < settings->GetNumParameters(); ++i)
            if (KorrinParm* p = settings->GetParameterFromIndex(i)) settings->ValidateParam(p->GetParmID());
    }

    KorrinProcess* process = fHost->GetProcess();
    // Same variant with a live process: the process is kept and only its block size refreshed,
    // since the rate was applied above.
    if (process && variant == previous) {
        fHost->SetBufferSize(GetMaxFramesPerSlice());
        if (rateStatus == noErr) return noErr;
        // The rate change failed to re-make its buffers: do not keep a process that cannot render.
        delete process;
        fHost->SetProcess(nullptr);
        return rateStatus;
    }
    // A changed variant, or no process yet: any old process goes and a new one is made for the
    // chosen variant.
    if (process) {
        delete process; // its destructor clears the host's process
        fHost->SetProcess(nullptr);
    }
    process = info->MakeProcess(variant);
    if (!process) return noErr; // the unit renders silence
    // The block size reaches the host before InitKorrinProcess is called.
    fHost->SetBufferSize(GetMaxFramesPerSlice());
    status = process->InitKorrinProcess(fHost, UInt32(variant));
    if (status != noErr) {
        delete process;
        // The host's process is cleared only if it still points at the deleted one.
        if (fHost->GetProcess() == process) fHost->SetProcess(nullptr);
        return status;
    }
    return noErr;
}

void KorrinAUBase::Cleanup()
{
    // Settings, description and host stay until destruction. A later Initialize of the same
    // variant finds no process and builds a fresh one.
    if (KorrinProcess* process = fHost->GetProcess()) {
        delete process;
        fHost->SetProcess(nullptr);
    }
}

OSStatus KorrinAUBase::Reset(AudioUnitScope scope, AudioUnitElement element)
{
    // Tails are cleared before the SDK's own reset. Without a process, only the SDK reset runs.
    if (KorrinProcess* process = fHost->GetProcess()) process->ClearTails();
    return AUEffectBase::Reset(scope, element);
}

void KorrinAUBase::SetMaxFramesPerSlice(UInt32 frames)
{
    // SetBufferSize is skipped for an unchanged size. The SDK's value is always updated.
    if (fHost->GetBufferSize() != frames) fHost->SetBufferSize(frames);
    AUBase::SetMaxFramesPerSlice(frames);
}

OSStatus KorrinAUBase::ChangeStreamFormat(AudioUnitScope scope, AudioUnitElement element,
                                          const AudioStreamBasicDescription& oldFormat,
                                          const AudioStreamBasicDescription& newFormat)
{
    KorrinPlugInInfo* info = fHost ? fHost->GetInfo() : nullptr;
    bool known = false;
    // A format passes only when some variant declares exactly its channel count on that side. With
    // variants 1x1 and 2x2, a 2-channel input passes and a 3-channel one is refused. Without a
    // description, every change is refused.
    for (int32_t v = 0; info && v < info->GetNumVariants() && !known; ++v) {
        const int32_t count = scope == kAudioUnitScope_Input ? info->GetNumInputs(v) : info->GetNumOutputs(v);
        known = UInt32(count) == newFormat.mChannelsPerFrame;
    }
    if (!known) return kAudioUnitErr_FormatNotSupported;
    return AUEffectBase::ChangeStreamFormat(scope, element, oldFormat, newFormat);
}
