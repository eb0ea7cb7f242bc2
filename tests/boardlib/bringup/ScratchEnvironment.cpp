// Every bring-up test runs in a scratch folder of its own making, whatever
// folder the tests were started from: the library reads "Registers\\",
// "Microcode\\" and "DspMicrocode\\" from the current folder, and files
// left there must not change what a test sees.
#include <memory>

#include <gtest/gtest.h>

#include "ScratchFolder.h"

namespace {

class ScratchEnvironment : public testing::Environment {
public:
    void SetUp() override {
        folder_ = std::make_unique<testfix::ScratchFolder>("bringup-tests");
        current_ = std::make_unique<testfix::CurrentFolder>(folder_->Path());
    }
    void TearDown() override {
        current_.reset();
        folder_.reset();
    }

private:
    std::unique_ptr<testfix::ScratchFolder> folder_;
    std::unique_ptr<testfix::CurrentFolder> current_;
};

[[maybe_unused]] testing::Environment* const gScratch =
    testing::AddGlobalTestEnvironment(new ScratchEnvironment);

} // namespace
