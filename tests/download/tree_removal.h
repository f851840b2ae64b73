#pragma once
// Removes a folder and everything under it, whatever the length of the paths inside: MinGW's
// std::filesystem cannot list a folder past MAX_PATH (260 characters), so a tree a long-path test
// made would stay behind, and Wine reuses process ids, which makes it the next run's scratch
// folder. Never throws; false when something could not be removed.
#include <filesystem>

namespace downloadtest {

bool RemoveTree(const std::filesystem::path& folder);

}  // namespace downloadtest
