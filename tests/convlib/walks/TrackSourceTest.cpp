// A track of a disc (raw sectors, no RIFF header) converts to exactly the
// bytes of the same sectors wrapped as a DAT file.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "DatWriter.h"
#include "TestSources.h"
#include "TestSupport.h"
#include "Walks.h"
#include "platform/Messages.h"
#include "sevrin/Sevrin.h"

using namespace sevtest;
using datfix::Bytes;
using datfix::DatWriter;

namespace {

// Runs the same sectors twice, through the exported calls from a DAT on disk and through the
// conversions over bytes in memory, and compares all that a caller can observe. Convert makes one
// such run in a folder of its own and packs the return value, error code, pass count and output
// files into an Outcome. The first test compares two Outcomes per layout and selector. The second
// calls the conversions directly, to pin down the header check and the empty track.
struct Passes {
    int count = 0;
    static void Count(void* self) { ++static_cast<Passes*>(self)->count; }
};

std::optional<Bytes> Output(const std::string& path) {
    // A file that was never created gives nullopt, which does not compare equal to one created but
    // left empty.
    if (!std::filesystem::exists(path))
        return std::nullopt;
    return datfix::ReadFileBytes(path);
}

struct Outcome {
    int result = 0;
    unsigned code = 0;
    int passes = 0;
    std::optional<Bytes> system, audio, video;
    bool operator==(const Outcome&) const = default;
};

// selector < 0: the system stream. DAT through the export, track through
// the conversion over a source.
Outcome Convert(const Bytes& sectors, bool track, int selector) {
    TempDir dir;
    Passes passes;
    // The pump keeps a pointer to the local counter, so it has to be uninstalled before this
    // function returns.
    platform::InstallMessagePump(&Passes::Count, &passes);
    Outcome run;
    if (track) {
        MemorySource source(sectors, false);
        sevrin::CallContext call;
        run.result = selector < 0
                         ? sevrin::ConvertSystemStream(source, dir / "o.mpg", call)
                         : sevrin::ConvertElementaryStreams(source, dir / "o", call, selector);
        run.code = call.error;
    } else {
        DatWriter dat;
        dat.Garbage(sectors);
        EXPECT_TRUE(dat.WriteTo(dir / "in.dat"));
        const std::string source = dir / "in.dat";
        run.result = selector < 0
                         ? MCDDLL_MPEG1VCDSysExtractFromFile(source.c_str(),
                                                             (dir / "o.mpg").c_str(), nullptr)
                         : MCDDLL_MPEG1VCDDemuxFromFile(source.c_str(), (dir / "o").c_str(),
                                                        nullptr, selector);
        run.code = MCDDLL_GetMPEGErrorCode();
    }
    platform::InstallMessagePump(nullptr, nullptr);
    run.passes = passes.count;
    // All three names are read whatever the selector, so an output made by only one of the runs
    // also breaks equality. This must happen before dir goes out of scope and deletes the files.
    run.system = Output(dir / "o.mpg");
    run.audio = Output(dir / "o.abs");
    run.video = Output(dir / "o.vbs");
    return run;
}

} // namespace

TEST(TrackSource, ConvertsToTheBytesOfItsDat) {
    const Bytes a1 = Filled(1200, 1), v1 = Filled(2000, 2), a2 = Filled(900, 3);
    datfix::SectorParts cut;
    cut.data = Filled(datfix::kDataFieldSize, 4);
    datfix::SectorParts damaged;
    // The second copy of the subheader differs from the first, which ends the walk with a stream
    // error.
    damaged.subheaderCopy = datfix::Subheader{1, 1, 0x62, 0x0E};
    struct Case {
        const char* name;
        DatWriter sectors;
        bool anyOutput; // of the system stream
    };
    DatWriter vcd, svcd, stops, empty;
    // The three stray bytes push later sectors off the 2352-byte grid, so the walk has to search
    // for the next sync: 0x12 drops the false start 00 FF.
    vcd.EmptySectors(3)
        .Form2(datfix::kVideoSubheader, datfix::MakePack(0x000001E0, Bytes{0x0F}, v1))
        .Garbage({0x00, 0xFF, 0x12})
        .Form2(datfix::kAudioSubheader, datfix::MakePack(0x000001C0, Bytes{0x0F}, a1))
        .Mode1(Filled(2048, 5))
        .ShortSector(cut, 1000)
        .Form2(datfix::kAudioSubheader, datfix::MakePack(0x000001C0, Bytes{0x0F}, a2))
        .ShortSector(cut, 2000);
    svcd.EmptySectors(2)
        .Form2(datfix::kSvcdVideoSubheader,
               datfix::MakeMpeg2Pack(0x000001E0, Bytes{0x21, 0, 1, 0, 1}, v1, 2, 18))
        .Form2(datfix::kSvcdAudioSubheader, datfix::MakeMpeg2Pack(0x000001C0, {}, a1))
        .EmptySectors(2);
    // With selector 1 the walk reaches the damage before any audio packet, so no file appears.
    stops.Form2(datfix::kVideoSubheader, datfix::MakePack(0x000001E0, Bytes{0x0F}, v1))
        .Sector(damaged)
        .Form2(datfix::kAudioSubheader, datfix::MakePack(0x000001C0, Bytes{0x0F}, a1));
    empty.EmptySectors(5);
    for (const Case& c : {Case{"Video CD", vcd, true}, Case{"Super Video CD", svcd, true},
                          Case{"damaged", stops, true}, Case{"no MPEG sector", empty, false}}) {
        const Bytes sectors = DatWriter(c.sectors).WithoutRiffHeader().Contents();
        for (int selector : {-1, 0, 1, 2}) {
            SCOPED_TRACE(std::string(c.name) + " selector " + std::to_string(selector));
            Outcome dat = Convert(sectors, false, selector);
            Outcome track = Convert(sectors, true, selector);
            // Two runs that both wrote nothing would be equal too, hence the separate check of
            // anyOutput below.
            EXPECT_EQ(dat, track);
            if (selector < 0) {
                EXPECT_EQ(c.anyOutput, dat.system.has_value());
            }
        }
    }
}

// Without a RIFF header there is nothing to check: sectors from the first
// byte convert, and an empty track converts to nothing.
TEST(TrackSource, NeedsNoRiffHeaderAndMayBeEmpty) {
    sevrin::CallContext call;
    TempDir dir;
    // Not an MPEG pack: the system stream copies the data field whole without parsing it.
    const Bytes field = Filled(datfix::kDataFieldSize, 7);
    DatWriter one;
    one.WithoutRiffHeader().Form2(datfix::kVideoSubheader, field);
    MemorySource track(one.Contents(), false);
    EXPECT_EQ(1, sevrin::ConvertSystemStream(track, dir / "o.mpg", call));
    EXPECT_EQ(0, call.error);
    EXPECT_EQ(field, datfix::ReadFileBytes(dir / "o.mpg"));
    // The same bytes as a DAT file without its header are no DAT.
    MemorySource dat(one.Contents(), true);
    EXPECT_EQ(0, sevrin::ConvertSystemStream(dat, dir / "p.mpg", call));
    EXPECT_EQ(MPEGERR_NOT_RIFF, call.error);
    MemorySource nothing({}, false);
    EXPECT_EQ(1, sevrin::ConvertElementaryStreams(nothing, dir / "q", call, 0));
    // The context still held MPEGERR_NOT_RIFF from the call before, so 0 shows that a conversion
    // resets it.
    EXPECT_EQ(0, call.error);
    // Neither the refused source nor the empty track leaves a file behind.
    EXPECT_EQ(std::vector<std::string>{"o.mpg"}, dir.Files());
}
