#pragma once
// The vcdimager images of tests/fixtures/make-disc-images, mastered once
// for each test suite that derives from this fixture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "TestSupport.h"

class MasteredDiscs : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new sevtest::TempDir;
        const std::string command =
            std::string(MAKE_DISC_IMAGES) + " '" + dir_->Path().string() + "' >/dev/null 2>&1";
        made_ = std::system(command.c_str()) == 0;
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(made_) << "ffmpeg or vcdimager failed: scripts/setup"; }
    static std::string At(const std::string& name) { return *dir_ / name; }

    static inline sevtest::TempDir* dir_ = nullptr;
    static inline bool made_ = false;
};
