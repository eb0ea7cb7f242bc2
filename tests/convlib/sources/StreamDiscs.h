#pragma once
// The discs of tests/fixtures/make-whole-discs (a second audio stream,
// entry points), mastered once a test program.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "DatWriter.h"
#include "DiscFixture.h"
#include "Ffmpeg.h"
#include "TestSupport.h"
#include "sevrin/SourceCatalog.h"

namespace sourcetest {

struct StreamDiscs {
    sevtest::TempDir dir;
    bool made = false;
    StreamDiscs() {
        made = sevtest::RunQuiet(std::string(MAKE_WHOLE_DISCS) + " " +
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
        ASSERT_TRUE(TheStreamDiscs().made)
            << "ffmpeg, vcdimager or vcdxbuild failed: scripts/setup";
    }
    static std::string At(const std::string& name) { return TheStreamDiscs().dir / name; }
};

// What ffmpeg copies of one stream of a program stream ("0:a:1", "0:v")
// with a muxer ("mp2", "mpeg2video"); empty when ffmpeg fails.
inline datfix::Bytes FfmpegStream(const std::string& programStream, const std::string& map,
                                  const std::string& format, const std::string& folder) {
    const std::string out = folder + "/ffmpeg-stream";
    if (sevtest::RunQuiet(std::string(sevtest::kFfmpeg) + " -i " + sevtest::Quote(programStream) +
                          " -map " + map + " -c copy -f " + format + " " + sevtest::Quote(out)) !=
        0)
        return {};
    return datfix::ReadFileBytes(out);
}

} // namespace sourcetest

namespace sourcetest {

// The listed entry of the named track of a disc, or null.
inline const sevrin::sources::ConversionEntry* TrackNamed(sevrin::sources::CSourceCatalog& catalog,
                                                          const std::string& disc,
                                                          const std::string& name) {
    auto listing = catalog.Describe(disc);
    if (!listing)
        return nullptr;
    for (const sevrin::sources::ConversionEntry& entry : listing->entries)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

// The output of a command, or nothing when it fails.
inline std::optional<std::string> Output(const std::string& command) {
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return std::nullopt;
    std::string text;
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        text.append(chunk, got);
    if (::pclose(pipe) != 0)
        return std::nullopt;
    return text;
}

// The entry points' sectors (LSN) as vcd-info lists them.
inline std::vector<int> VcdInfoEntries(const std::string& cue) {
    std::vector<int> lsns;
    const std::optional<std::string> text = Output("vcd-info -q --cue-file " + sevtest::Quote(cue));
    if (!text)
        return lsns;
    for (std::size_t at = text->find(" ENTRY["); at != std::string::npos;
         at = text->find(" ENTRY[", at + 1)) {
        const std::size_t lsn = text->find("LSN", at);
        if (lsn != std::string::npos)
            lsns.push_back(std::atoi(text->c_str() + lsn + 3));
    }
    return lsns;
}

// One number ffprobe prints for the file ("format=duration").
inline std::optional<double> Probe(const std::string& file, const std::string& entries,
                                   const std::string& more = "") {
    const std::optional<std::string> text =
        Output("ffprobe -v error " + more + " -show_entries " + entries +
               " -of default=noprint_wrappers=1:nokey=1 " + sevtest::Quote(file));
    if (!text || text->empty())
        return std::nullopt;
    return std::atof(text->c_str());
}

} // namespace sourcetest
