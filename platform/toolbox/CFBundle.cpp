// Bundles: finding a deliverable's folder by its identifier, and the resources inside it.
#include "platform/toolbox/CFPrivate.h"

#include "platform/toolbox/Resources.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <link.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>

using namespace solvane_cf;

// The identifier of the deliverable this copy of the library is linked into, registered when the module
// loads by the source the build generates for each deliverable (solvane_bundle); null in executables.
// Each deliverable links its own copy of this library, so each module sees only its own.
namespace
{
// Set only through SolvaneSetOwnBundleIdentifier. The pointer is kept and not copied, so the
// string must outlive every lookup that uses it.
const char* gOwnBundleIdentifier = nullptr;
}

namespace
{

// Holds explicit folder registrations by identifier, and one bundle object per identifier; both
// maps are guarded by lock.
struct BundleRegistry {
    std::mutex lock;
    std::map<std::string, std::string> registered;
    std::map<std::string, std::unique_ptr<OpaqueCFBundle>> bundles;
};
BundleRegistry& Registry()
{
    static BundleRegistry r; // freed with the module, bundles included
    return r;
}

// Resolves links when realpath succeeds, then drops the last path component. For example,
// "/a/b/x.so" gives "/a/b", a file at the root gives "/", and a bare name gives ".".
std::string FolderOf(const char* file)
{
    char resolved[PATH_MAX];
    std::string p = realpath(file, resolved) ? resolved : file;
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? "." : p.substr(0, slash == 0 ? 1 : slash);
}

// The folder of the module holding this function: the deliverable this library is linked into.
std::string OwnModuleFolder()
{
    Dl_info info{};
    // dladdr on this function's own address names the shared object it was loaded from.
    if (!dladdr(reinterpret_cast<void*>(&OwnModuleFolder), &info) || !info.dli_fname) return {};
    return FolderOf(info.dli_fname);
}

struct ScanContext {
    std::string suffix;
    std::string found;
};

// Callback for dl_iterate_phdr. It returns 1 to stop the walk at the first loaded module whose
// path ends with the suffix, after recording that module's folder.
int ScanModule(dl_phdr_info* info, size_t, void* data)
{
    auto* ctx = static_cast<ScanContext*>(data);
    if (!info->dlpi_name) return 0;
    std::string name = info->dlpi_name;
    if (name.size() >= ctx->suffix.size() &&
        name.compare(name.size() - ctx->suffix.size(), std::string::npos, ctx->suffix) == 0) {
        ctx->found = FolderOf(name.c_str());
        return 1;
    }
    return 0;
}

// Tries, in order: an explicit registration, this module's own identifier, and then any loaded
// module at <id>/<id>.so. The result is empty when none matches; for example, id "fx" with a
// module at "/lib/fx/fx.so" gives "/lib/fx".
std::string FindBundleFolder(const std::string& id)
{
    BundleRegistry& r = Registry();
    {
        std::lock_guard<std::mutex> g(r.lock);
        auto it = r.registered.find(id);
        if (it != r.registered.end()) return it->second;
    }
    // The lock has already been released here, since the own-module and scan steps do not touch
    // the registry.
    const char* own = SolvaneOwnBundleIdentifier();
    if (own && id == own) return OwnModuleFolder();
    ScanContext ctx{"/" + id + "/" + id + ".so", {}};
    dl_iterate_phdr(ScanModule, &ctx);
    return ctx.found;
}

} // namespace

const char* SolvaneOwnBundleIdentifier()
{
    return gOwnBundleIdentifier;
}

void SolvaneSetOwnBundleIdentifier(const char* identifier)
{
    gOwnBundleIdentifier = identifier;
}

void SolvaneRegisterBundle(const char* identifier, const char* folder)
{
    if (!identifier || !folder) return;
    BundleRegistry& r = Registry();
    std::lock_guard<std::mutex> g(r.lock);
    r.registered[identifier] = folder;
}

CFTypeID CFBundleGetTypeID()
{
    return kBundleID;
}

CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef bundleID)
{
    if (!bundleID) return nullptr;
    const std::string& id = Str(bundleID)->utf8;
    // Identifiers that are empty, hold a slash, or are "." or ".." are refused, because the
    // identifier becomes part of the path searched for in the module scan.
    if (id.empty() || id.find('/') != std::string::npos || id == "." || id == "..") return nullptr;
    std::string folder = FindBundleFolder(id);
    if (folder.empty()) return nullptr;
    BundleRegistry& r = Registry();
    std::lock_guard<std::mutex> g(r.lock);
    // Each identifier has one bundle object, which lives in the registry until the module unloads.
    // Callers get a stable pointer they never release, and its folder is refreshed on every
    // lookup.
    auto& b = r.bundles[id];
    if (!b) {
        b = std::make_unique<OpaqueCFBundle>();
        b->identifier = id;
        auto* s = NewString(id);
        // The identifier string is immortal, so CFBundleGetIdentifier can hand it out with no
        // ownership to manage.
        s->immortal = true;
        b->idString = s;
    }
    b->folder = folder;
    return b.get();
}

CFStringRef CFBundleGetIdentifier(CFBundleRef bundle)
{
    return As<OpaqueCFBundle>(bundle, kBundleID)->idString;
}

CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle)
{
    return NewURL(As<OpaqueCFBundle>(bundle, kBundleID)->folder, true);
}

CFURLRef CFBundleCopyResourcesDirectoryURL(CFBundleRef bundle)
{
    return NewURL(As<OpaqueCFBundle>(bundle, kBundleID)->folder + "/Resources", true);
}

CFURLRef CFBundleCopyResourceURL(CFBundleRef bundle, CFStringRef resourceName, CFStringRef resourceType,
                                 CFStringRef subDirName)
{
    if (!bundle || !resourceName) return nullptr;
    std::string name = Str(resourceName)->utf8;
    if (resourceType && !Str(resourceType)->utf8.empty()) name += "." + Str(resourceType)->utf8;
    std::string sub = subDirName ? Str(subDirName)->utf8 : "";
    // Names with a slash, names that are "." or "..", and sub-folders containing ".." are refused,
    // so the joined path cannot climb out of Resources.
    if (name.find('/') != std::string::npos || name == "." || name == ".." ||
        sub.find("..") != std::string::npos)
        return nullptr;
    std::string path =
        As<OpaqueCFBundle>(bundle, kBundleID)->folder + "/Resources/" + (sub.empty() ? "" : sub + "/") + name;
    struct stat st {
    };
    if (stat(path.c_str(), &st) != 0) return nullptr;
    // Gives null when nothing exists at the path; the URL is marked as a folder when the path is
    // one.
    return NewURL(path, S_ISDIR(st.st_mode));
}

SInt16 CFBundleOpenBundleResourceMap(CFBundleRef bundle)
{
    if (!bundle) return -1;
    auto* b = As<OpaqueCFBundle>(bundle, kBundleID);
    std::string path = b->folder + "/Resources/" + b->identifier + ".rsrc";
    // The caller's current resource file is restored after a successful open, so opening the
    // bundle's map leaves it unchanged. On failure the result (zero or negative) is returned as
    // is.
    SInt16 saved = CurResFile();
    SInt16 ref = OpenResFileAtPath(path.c_str(), fsRdPerm);
    if (ref > 0) UseResFile(saved);
    return ref;
}

void CFBundleCloseBundleResourceMap(CFBundleRef, SInt16 refNum)
{
    CloseResFile(refNum);
}
