/*
 * Keeps one process-wide resource map reference, fShLibRes, opened from the module's own bundle,
 * and lets each WithShLibRes scope make that map the current resource file for its lifetime. The
 * constructor picks one of three paths. An installed Form's open/close pair is used when present.
 * The kAudioUnitOrVst form opens the map once the bundle is found and remembered in gPlugInBundle.
 * Every other case opens the map by identifier and falls back to a .rsrc file inside the bundle.
 * The Init overloads, GetShLibResRef and KorrinResources all share fShLibRes, and ForgetMap clears
 * it together with gPlugInBundle and fAliasToLib so the next scope opens the map anew.
 */
#include "framework/core/WithShLibRes.h"

#include "framework/core/KorrinDeliverable.h"
#include "framework/core/KorrinLog.h"
#include "platform/toolbox/CoreFoundation.h"
#include "platform/toolbox/Memory.h"
#include "platform/toolbox/Resources.h"

#include <cstdio>
#include <string>

short WithShLibRes::fShLibRes = -1;
const WithShLibRes::Form* WithShLibRes::fForm = nullptr;

void WithShLibRes::UseForm(const Form* form)
{
    fForm = form;
}
Handle WithShLibRes::fAliasToLib = nullptr;

namespace
{
// Empty means GetBundleIdentifier falls back to SolvaneOwnBundleIdentifier();
// UseBundleIdentifier(nullptr) empties it.
std::string gIdentifierOverride;

// The Audio Unit and VST form's bundle, once found.
CFBundleRef gPlugInBundle = nullptr;

enum class ScopeForm { kDigidesign, kAudioUnitOrVst, kNotADeliverable };

// facts.digidesign is tested before facts.format, so when both are set the result is kDigidesign.
ScopeForm CurrentForm()
{
    const KorrinDeliverableFacts& facts = GetKorrinDeliverable();
    if (facts.digidesign) return ScopeForm::kDigidesign;
    if (facts.format) return ScopeForm::kAudioUnitOrVst;
    return ScopeForm::kNotADeliverable;
}

// Null when there is no identifier, when the CFString cannot be made, or when no loaded bundle has
// that identifier; the temporary name string is released either way.
CFBundleRef FindOwnBundle()
{
    const char* id = WithShLibRes::GetBundleIdentifier();
    if (!id) return nullptr;
    CFStringRef name = CFStringCreateWithCString(nullptr, id, kCFStringEncodingUTF8);
    if (!name) return nullptr;
    CFBundleRef bundle = CFBundleGetBundleWithIdentifier(name);
    CFRelease(name);
    return bundle;
}
} // namespace

void WithShLibRes::UseBundleIdentifier(const char* identifier)
{
    gIdentifierOverride = identifier ? identifier : "";
}

const char* WithShLibRes::GetBundleIdentifier()
{
    return gIdentifierOverride.empty() ? SolvaneOwnBundleIdentifier() : gIdentifierOverride.c_str();
}

bool WithShLibRes::OpenByIdentifier()
{
    // Once a map is open it is kept, and repeated calls return true without touching the Resource
    // Manager.
    if (fShLibRes != -1) return true;
    if (CFBundleRef bundle = FindOwnBundle()) {
        short ref = CFBundleOpenBundleResourceMap(bundle);
        // Only a positive reference is adopted; zero or a negative result leaves fShLibRes at -1,
        // so a later call tries again.
        if (ref > 0) fShLibRes = ref;
    }
    return fShLibRes != -1;
}

// fSaved is read before any map is opened, so the destructor can give the host its file back.
WithShLibRes::WithShLibRes() : fSaved(CurResFile())
{
    // With a Form installed, none of the static map state is used; the object open returns is
    // handed to close in the destructor.
    if (fForm) {
        fFormScope = fForm->open();
        return;
    }
    if (CurrentForm() == ScopeForm::kAudioUnitOrVst) {
        // gPlugInBundle stays null when the look-up fails, so the next scope retries it; once it
        // is found, this block is skipped even if opening its map failed.
        if (!gPlugInBundle) {
            gPlugInBundle = FindOwnBundle();
            if (gPlugInBundle && fShLibRes == -1) {
                const short ref = CFBundleOpenBundleResourceMap(gPlugInBundle);
                if (ref > 0) fShLibRes = ref;
            }
        }
        fSaved = CurResFile();
        if (fShLibRes != -1) UseResFile(fShLibRes);
        return;
    }
    // The ResError() printed below is whatever the Resource Manager reports after the failed open.
    if (fShLibRes == -1 && !OpenByIdentifier()) {
        std::printf("CFBundleOpenBundleResourceMap Reserror:%d\n", ResError());
        if (CFBundleRef bundle = FindOwnBundle()) {
            CFURLRef url = CFBundleCopyResourceURL(bundle, CFSTR("Brillec Receive"), CFSTR("rsrc"), nullptr);
            FSRef ref;
            short file = -1;
            // The fallback file is opened read-only, and only a reference above 0 becomes the map.
            if (url && CFURLGetFSRef(url, &ref)) file = FSOpenResFile(&ref, fsRdPerm);
            if (url) CFRelease(url);
            if (file > 0)
                fShLibRes = file;
            else
                std::printf("FSOpenResFile Reserror:%d\n", ResError());
        }
        std::fflush(stdout);
        if (fShLibRes == -1) return; // the host's file stays current
    }
    UseResFile(fShLibRes);
}

WithShLibRes::~WithShLibRes()
{
    // A scope must end under the same Form it began with, since fFormScope is only meaningful to
    // that Form's close.
    if (fForm) {
        fForm->close(fFormScope);
        return;
    }
    UseResFile(fSaved);
}

OSErr WithShLibRes::Init()
{
    if (!OpenByIdentifier()) {
        _Log("WithShLibRes::Init failed to open resource map");
        // When no bundle was found, ResError() can still be noErr, so resFNotFound is returned to
        // make the failure visible.
        return ResError() != noErr ? ResError() : OSErr(resFNotFound);
    }
    return noErr;
}

OSErr WithShLibRes::Init(short refNum)
{
    if (fForm) return noErr;
    if (CurrentForm() == ScopeForm::kDigidesign) {
        // The reference is adopted before the alias is made, so the map stays set even when
        // FSSpecFromRefNum or NewAlias fails.
        fShLibRes = refNum;
        FSSpec spec;
        OSErr err = FSSpecFromRefNum(refNum, &spec);
        if (err == noErr) {
            // The previous alias handle is disposed first, so repeated calls keep at most one.
            if (fAliasToLib) {
                DisposeHandle(fAliasToLib);
                fAliasToLib = nullptr;
            }
            err = NewAlias(nullptr, &spec, &fAliasToLib);
        }
        return err;
    }
    const char* id = GetBundleIdentifier();
    _Log("WithShLibRes::Init NO BUNDLE %s", id ? id : "(none)");
    return noErr;
}

OSErr WithShLibRes::Init(FSSpec* file)
{
    if (fForm || CurrentForm() == ScopeForm::kAudioUnitOrVst) return noErr;
    if (fAliasToLib) {
        DisposeHandle(fAliasToLib);
        fAliasToLib = nullptr;
    }
    return NewAlias(nullptr, file, &fAliasToLib);
}

short WithShLibRes::GetShLibResRef()
{
    if (fForm) return -1;
    // Under kAudioUnitOrVst only a scope opens the map, so this can return -1.
    if (fShLibRes == -1 && CurrentForm() != ScopeForm::kAudioUnitOrVst) Init();
    return fShLibRes;
}

void WithShLibRes::ForgetMap()
{
    if (fShLibRes != -1) CloseResFile(fShLibRes);
    fShLibRes = -1;
    // Cleared so the next kAudioUnitOrVst scope looks the bundle up and opens its map again.
    gPlugInBundle = nullptr;
    if (fAliasToLib) {
        DisposeHandle(fAliasToLib);
        fAliasToLib = nullptr;
    }
}

KorrinResources::KorrinResources()
{
    if (!WithShLibRes::OpenByIdentifier()) {
        std::printf("KorrinResources::KorrinResources openBundleResourceMap error:%d\n", ResError());
        std::fflush(stdout);
    }
}

Handle KorrinResources::resource(unsigned long type, short id)
{
    // No open is attempted here; the constructor or a scope must have opened the map.
    if (WithShLibRes::fShLibRes == -1) return nullptr;
    short saved = CurResFile();
    // Get1Resource searches only the current file, so the map is made current just for this call.
    UseResFile(WithShLibRes::fShLibRes);
    Handle h = Get1Resource(ResType(type), id);
    UseResFile(saved);
    return h;
}
