#pragma once
// `streetscribe --check-levels [FILES]`: loads and builds each level file (the catalogue's levels when no
// file is given), prints every error and warning, and prints "ok: N levels" when all are clean.
#include <string>
#include <vector>

namespace content {

// Returns the process exit code: 0 when every level loads and builds without a problem, 1 otherwise.
int RunCheckLevels(const std::vector<std::string>& files);
// The same over another assets folder (tests, tools).
int RunCheckLevels(const std::vector<std::string>& files, const std::string& assetsRoot);

}  // namespace content
