#pragma once
// A scratch folder made current for a bring-up test (the simulated board
// itself is tests/support/SimBoard.h).
#include <filesystem>
#include <fstream>
#include <string>

#include "ScratchFolder.h"

namespace bringup_test {

class ScratchFolder {
public:
    // Writes a file below the folder ("Registers/gem_ns.dat").
    static void Write(const std::string& name, const std::string& data) {
        std::filesystem::path p(name);
        if (p.has_parent_path())
            std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << data;
    }
    // Copies a folder of the repository's samples below the scratch folder.
    static void CopySamples(const std::string& from) {
        std::filesystem::copy(from, ".",
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
    }

private:
    testfix::ScratchFolder folder_{"bringup"};
    testfix::CurrentFolder current_{folder_.Path()};
};

} // namespace bringup_test
