#include <gtest/gtest.h>

#include <iostream>

#include "Board.h"

using namespace bringup_test;

TEST(Smoke, Prints) {
    ScratchFolder folder;
    folder.CopySamples(BOARD_SAMPLES_DIR);
    Board board;
    GfxChip.init_output(1, 0, 0, 0, 1, 1, 0);
    for (const auto& l : board.Lines(boardsim::TraceView::kI2c))
        std::cout << l << "\n";
}
