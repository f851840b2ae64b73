#pragma once
// The process-wide download folder, a narrow string in the locale's code set. Start-up sets it
// to the executable's folder and the folder choice may change it until the first download
// starts; each transfer reads it once when it starts. Reads and writes are serialised so that
// a reader never sees a half-written value.
#include <string>

namespace download {

std::string SaveFolder();
void SetSaveFolder(std::string folder);

}  // namespace download
