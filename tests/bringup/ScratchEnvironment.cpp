// Every bring-up test runs in a scratch folder of its own making, whatever
// folder the tests were started from: the library reads "Registers\\",
// "Microcode\\" and "DspMicrocode\\" from the current folder, and files
// left there must not change what a test sees.
#include <filesystem>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

class ScratchEnvironment : public testing::Environment {
public:
    void SetUp() override {
        path_ = std::filesystem::temp_directory_path() /
                ("bringup-tests-" + std::to_string(::getpid()));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    void TearDown() override {
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(path_);
    }

private:
    std::filesystem::path path_;
    std::filesystem::path old_;
};

[[maybe_unused]] testing::Environment* const gScratch =
    testing::AddGlobalTestEnvironment(new ScratchEnvironment);

} // namespace
