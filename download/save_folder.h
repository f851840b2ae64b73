#pragma once
// The process-wide download folder, a narrow string in the locale's code set. Start-up sets it
// to DefaultSaveFolder and the folder choice may change it until the first download
// starts; each transfer reads it once when it starts. Reads and writes are serialised so that
// a reader never sees a half-written value.
#include <string>

namespace download {

std::string SaveFolder();
void SetSaveFolder(std::string folder);

// The folder remembered from the last run that this run could not start in (it is gone), for the
// folder field to say so; empty when there is none. Choosing a folder clears it.
std::string GoneRememberedFolder();
void SetGoneRememberedFolder(std::string folder);

// The folder the downloads start in for a program in `programFolder`: that folder when the user
// can create files in it (a portable copy), else the user's download folder, created when
// missing (an installed program: its folder belongs to the system). The program's folder when
// neither works, so that the first download names the problem.
std::string DefaultSaveFolder(const std::string& programFolder);

}  // namespace download
