#pragma once
// The discs of tests/fixtures/make-stream-discs (a second audio stream,
// entry points), mastered once a test program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "DatWriter.h"
#include "DiscFixture.h"
#include "Ffmpeg.h"
#include "TestSupport.h"

namespace sourcetest {

struct StreamDiscs {
    sevtest::TempDir dir;
    bool made = false;
    StreamDiscs() {
        made = sevtest::RunQuiet(std::string(MAKE_STREAM_DISCS) + " " +
                                 sevtest::Quote(dir.Path().string())) == 0;
    }
};

inline const StreamDiscs& TheStreamDiscs() {
    static StreamDiscs discs;
    return discs;
}

class StreamDiscFixture : public DiscFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(TheStreamDiscs().made) << "ffmpeg, vcdimager or vcdxbuild failed: scripts/setup";
    }
    static std::string At(const std::string& name) { return TheStreamDiscs().dir / name; }
};

// What ffmpeg copies of one stream of a program stream ("0:a:1", "0:v")
// with a muxer ("mp2", "mpeg2video"); empty when ffmpeg fails.
inline datfix::Bytes FfmpegStream(const std::string& programStream, const std::string& map,
                                  const std::string& format, const std::string& folder) {
    const std::string out = folder + "/ffmpeg-stream";
    if (sevtest::RunQuiet(std::string(sevtest::kFfmpeg) + " -i " + sevtest::Quote(programStream) +
                          " -map " + map + " -c copy -f " + format + " " + sevtest::Quote(out)) != 0)
        return {};
    return datfix::ReadFileBytes(out);
}

} // namespace sourcetest
