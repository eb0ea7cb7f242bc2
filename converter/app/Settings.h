#pragma once
// The converter's settings in its profile, read afresh at each use.
#include <string>

#include "run/RunInterfaces.h"

namespace ravelin {

inline constexpr const char* kSectionOptions = "Options";
inline constexpr const char* kSectionProgram = "Program";
inline constexpr const char* kKeyMode = "Mode";
inline constexpr const char* kKeySource = "Source";
inline constexpr const char* kKeyDestination = "Destination";
inline constexpr const char* kKeyCountry = "iCountry";

int ReadMode();           // default 0
std::string ReadSource(); // default empty
void WriteSource(const std::string& folder);
std::string ReadDestination(); // default empty, cut at its first line break
int ReadProgramCountry();      // default 0

// "Mode", then "Destination" = the process's current folder.
void SaveRunSettings(int mode);

// The run's view of the settings, on the profile.
class ProfileRunSettings : public RunSettings {
public:
    std::string Destination() override { return ReadDestination(); }
    void SaveRunSettings(int mode) override { ravelin::SaveRunSettings(mode); }
};

} // namespace ravelin
