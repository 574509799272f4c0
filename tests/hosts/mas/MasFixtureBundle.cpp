/*
 * Builds the test panel's bundle in a scratch folder under the temp directory, named by process id
 * and the bundle folder's name, then copies its resource file, renamed to that name, and two
 * pictures into the bundle's Resources folder.
 */
#include "MasFixtureBundle.h"

#include "TestPanel.h"
#include "platform/toolbox/Resources.h"

#include <filesystem>
#include <unistd.h>

bool PrepareFixtureBundle(const std::string& bundleFolder)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::absolute(bundleFolder);
    const std::string identifier = folder.filename().string();
    const fs::path scratch =
        fs::temp_directory_path() / ("mas-panel-" + std::to_string(getpid()) + "-" + identifier);
    // The resource file made by MakeBundle is closed and the saved one made current again, so the
    // caller's current resource file is unchanged.
    const int16_t saved = CurResFile();
    const int16_t ref = testpanel::MakeBundle(scratch.string());
    if (ref < 0) return false;
    CloseResFile(ref);
    UseResFile(saved);
    std::error_code error;
    fs::create_directories(folder / "Resources", error);
    fs::copy_file(scratch / "TestPanel.rsrc", folder / "Resources" / (identifier + ".rsrc"),
                  fs::copy_options::overwrite_existing, error);
    if (error) return false;
    for (const char* picture : {"128.png", "6001.png"})
        fs::copy_file(scratch / picture, folder / "Resources" / picture, fs::copy_options::overwrite_existing,
                      error);
    fs::remove_all(scratch);
    return !error;
}
