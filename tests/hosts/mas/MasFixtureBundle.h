// Gives a MAS test bundle folder the test panel's resources: its layout resource file as
// Resources/<identifier>.rsrc and its pictures beside it. Returns false when a file cannot be written.
#pragma once

#include <string>

bool PrepareFixtureBundle(const std::string& bundleFolder);
