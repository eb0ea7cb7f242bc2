// The four exports of libsevrin.so: the frame of both conversion calls, the
// error codes, cancel and progress.
#include <gtest/gtest.h>

#include <csignal>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "DatWriter.h"
#include "TestSupport.h"
#include "platform/Messages.h"
#include "sevrin/Sevrin.h"

using namespace sevtest;
using datfix::Bytes;
using datfix::DatWriter;

namespace {

// A DAT of count kept video sectors, each data field distinct.
DatWriter KeptSectors(int count) {
    // The fill argument is the loop index cut to 8 bits, so sector 256 of a longer file gets the
    // same argument as sector 0.
    DatWriter dat;
    for (int i = 0; i < count; ++i)
        dat.Form2(datfix::kVideoSubheader, Filled(datfix::kDataFieldSize, std::uint8_t(i)));
    return dat;
}

Bytes Concat(const std::vector<Bytes>& parts) {
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Both calls, so each frame test covers both.
int Convert(bool demux, const std::string& source, const std::string& destination,
            void* window = nullptr) {
    // Only the demultiplexing call takes a fourth argument, passed as 0 throughout. It also
    // doesn't write to the destination as given: the tests find its video output under the same
    // name with the ending .vbs.
    return demux ? MCDDLL_MPEG1VCDDemuxFromFile(source.c_str(), destination.c_str(), window, 0)
                 : MCDDLL_MPEG1VCDSysExtractFromFile(source.c_str(), destination.c_str(), window);
}

// Counts the passes of the message pump and can ask for a cancel at a chosen one. Passes count
// from 1, so the default cancelAt of -1 doesn't match and the run goes to its end.
struct PumpCounter {
    int passes = 0;
    int cancelAt = -1;
    bool viaSignal = false;
    // Static because the pump is installed as a plain function pointer; the counter itself comes
    // back through the context pointer.
    static void Run(void* context) {
        auto* self = static_cast<PumpCounter*>(context);
        // The count goes up before the comparison: with cancelAt 151, passes 1 to 150 return
        // without a request and pass 151 makes it.
        if (++self->passes == self->cancelAt) {
            // raise returns only after the handler has run, so on both branches the request is in
            // place when the pump returns. A handler for SIGUSR1 must be installed first, since
            // the signal's default action ends the process.
            if (self->viaSignal)
                std::raise(SIGUSR1);
            else
                DatMpgConvert_Cancel();
        }
    }
};

// Installs the counter for one scope. The pump keeps the counter's address, so the counter must be
// declared before this object and so outlive it. The destructor clears the pump and doesn't bring
// back one that was installed earlier.
class ScopedPump {
public:
    explicit ScopedPump(PumpCounter& counter) {
        platform::InstallMessagePump(&PumpCounter::Run, &counter);
    }
    ~ScopedPump() { platform::InstallMessagePump(nullptr, nullptr); }
};

} // namespace

// A library just loaded, whatever ran before in this process: a copy of
// it under another name is loaded anew, with its own state.
TEST(Exports, ErrorCodeIsOneAfterLoadAndReadingClearsIt) {
    TempDir dir;
    const std::string copy = dir / "libsevrin-fresh.so";
    // It must be a real copy: the loader recognises a file it has already loaded, even through a
    // link, and would hand back the library with its used state.
    std::filesystem::copy_file(SEVRIN_LIBRARY, copy);
    void* library = ::dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, library) << ::dlerror();
    auto errorCode =
        reinterpret_cast<unsigned short (*)()>(::dlsym(library, "MCDDLL_GetMPEGErrorCode"));
    ASSERT_NE(nullptr, errorCode);
    // Proves that the symbol comes from the copy and not from the library this test is linked
    // with, whose code earlier tests may have changed.
    EXPECT_NE(&MCDDLL_GetMPEGErrorCode, errorCode);
    // The first read gives the value set at loading and clears it, so the order of these two
    // checks matters.
    EXPECT_EQ(1, errorCode());
    EXPECT_EQ(0, errorCode());
    ::dlclose(library);
}

// A file that cannot be opened and one that doesn't start with RIFF give different codes. Even
// well-formed sectors are refused when the header before them is gone.
TEST(Exports, SourcesThatCannotBeReadAsDatFail) {
    struct Case {
        const char* name;
        Bytes contents;
        bool create;
        unsigned code;
    };
    const std::vector<Case> cases = {
        {"missing", {}, false, MPEGERR_OPEN},
        {"empty", {}, true, MPEGERR_NOT_RIFF},
        {"short", {'R', 'I', 'F'}, true, MPEGERR_NOT_RIFF},
        {"rifx", {'R', 'I', 'F', 'X', 0, 0, 0, 0}, true, MPEGERR_NOT_RIFF},
        {"sectors without header", DatWriter(KeptSectors(2)).WithoutRiffHeader().Contents(), true,
         MPEGERR_NOT_RIFF},
    };
    for (bool demux : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (demux ? " demux" : " system"));
            TempDir dir;
            std::string source = dir / "in.dat";
            if (c.create) {
                FILE* f = std::fopen(source.c_str(), "wb");
                ASSERT_NE(nullptr, f);
                // An empty vector may give a null data pointer, which must not reach fwrite;
                // opening the file has already created it with no bytes.
                if (!c.contents.empty())
                    std::fwrite(c.contents.data(), 1, c.contents.size(), f);
                std::fclose(f);
            }
            EXPECT_EQ(0, Convert(demux, source, dir / "out.mpg"));
            EXPECT_EQ(c.code, MCDDLL_GetMPEGErrorCode());
            // A refused source must leave no output behind, so the folder holds just the source,
            // or nothing in the missing case.
            EXPECT_EQ(c.create ? std::vector<std::string>{"in.dat"} : std::vector<std::string>{},
                      dir.Files());
        }
    }
}

// A named pipe would block the open until some writer came; a folder
// cannot be read.
TEST(Exports, SourcesThatAreNoFilesFailAtOnce) {
    for (bool demux : {false, true}) {
        TempDir dir;
        ASSERT_EQ(0, ::mkfifo((dir / "pipe.dat").c_str(), 0600));
        // No process opens the pipe for writing, so a plain blocking open would hang the test here
        // instead of failing it.
        EXPECT_EQ(0, Convert(demux, dir / "pipe.dat", dir / "out.mpg"));
        EXPECT_EQ(MPEGERR_OPEN, MCDDLL_GetMPEGErrorCode());
        std::filesystem::create_directory(dir / "folder.dat");
        EXPECT_EQ(0, Convert(demux, dir / "folder.dat", dir / "out.mpg"));
        // Unlike the pipe, a folder gets past the open and fails only at the header check, hence
        // the other code.
        EXPECT_EQ(MPEGERR_NOT_RIFF, MCDDLL_GetMPEGErrorCode());
        EXPECT_EQ((std::vector<std::string>{"folder.dat", "pipe.dat"}), dir.Files());
    }
}

TEST(Exports, DatWithoutKeptSectorsSucceedsAndCreatesNothing) {
    DatWriter dat;
    // Each Form 2 sector below misses a condition for being kept. Taking 0x62 as the video
    // submode, clearing bit 0x20 gives 0x42, which is no longer Form 2, and clearing bit 0x40
    // gives 0x22, which is no longer real-time.
    dat.EmptySectors(3)
        .Mode1(Filled(2048, 1))
        .Form2({1, 2, 0x62, 0x0F}, Filled(100, 2))  // channel 2
        .Form2({1, 1, 0x42, 0x0F}, Filled(100, 3))  // Form 1
        .Form2({1, 1, 0x62, 0x7F}, Filled(100, 4))  // video bits, audio coding
        .Form2({1, 1, 0x64, 0x0F}, Filled(100, 5))  // audio bits, video coding
        .Form2({1, 1, 0x22, 0x0F}, Filled(100, 6)); // not real-time
    for (bool demux : {false, true}) {
        TempDir dir;
        ASSERT_TRUE(dat.WriteTo(dir / "in.dat"));
        EXPECT_EQ(1, Convert(demux, dir / "in.dat", dir / "out"));
        EXPECT_EQ(0, MCDDLL_GetMPEGErrorCode());
        EXPECT_EQ(std::vector<std::string>{"in.dat"}, dir.Files());
    }
    // A header with no sectors after it is a valid DAT too: the run succeeds and, as above, has
    // nothing to create an output for.
    TempDir dir;
    ASSERT_TRUE(DatWriter().WriteTo(dir / "header-only.dat"));
    EXPECT_EQ(1, Convert(false, dir / "header-only.dat", dir / "out.mpg"));
    EXPECT_EQ(std::vector<std::string>{"header-only.dat"}, dir.Files());
}

TEST(SystemExtract, WritesTheDataFieldsOfKeptSectorsThroughDamage) {
    // Each field gets its own fill value, so a lost, repeated or swapped sector shows up in the
    // final comparison.
    const Bytes video = Filled(datfix::kDataFieldSize, 10);
    const Bytes audio = Filled(datfix::kDataFieldSize, 20);
    const Bytes afterShort = Filled(datfix::kDataFieldSize, 30);
    const Bytes other = Filled(datfix::kDataFieldSize, 40);
    const Bytes last = Filled(datfix::kDataFieldSize, 50);
    // The cut sectors carry the same data as the sectors that must be dropped, so a piece of them
    // in the output would be noticed.
    datfix::SectorParts shortOne;
    shortOne.data = other;
    DatWriter dat;
    // A sync is 12 bytes: 00, ten times FF, 00. The first garbage starts like one and breaks off,
    // the short sector stops after 10 bytes, and the long run of FF has no leading 00. After each
    // of them the reader has to search for the next real sync.
    dat.EmptySectors(2)
        .Form2(datfix::kVideoSubheader, video)
        .Garbage({0x00, 0xFF, 0xFF, 0x12, 0x00, 0x00, 0xFF})
        .Form2({7, 1, 0x64, 0x7F}, audio) // the file number does not matter
        .ShortSector(shortOne, 10)        // cut inside its sync
        .Form2(datfix::kVideoSubheader, afterShort)
        .Mode1(other)
        .Form2({1, 0, 0x62, 0x0F}, other)
        .Form2({1, 1, 0x62, 0x0E}, other)
        .Garbage(Bytes(3000, 0xFF))
        .Form2(datfix::kAudioSubheader, last);
    // A last sector cut short is dropped.
    dat.ShortSector(shortOne, 2000);
    TempDir dir;
    ASSERT_TRUE(dat.WriteTo(dir / "in.dat"));
    EXPECT_EQ(1, Convert(false, dir / "in.dat", dir / "out.mpg"));
    EXPECT_EQ(0, MCDDLL_GetMPEGErrorCode());
    // Four fields remain, in file order. The sector right after each damaged stretch is among
    // them, so finding the sync again costs no good sector.
    EXPECT_EQ(Concat({video, audio, afterShort, last}), datfix::ReadFileBytes(dir / "out.mpg"));
}

TEST(SystemExtract, DifferingSubheaderCopiesStopTheRunWith769) {
    // The second round starts with the subheader of an empty sector: the mismatch stops the run
    // even where the first copy alone would not mark a sector to keep.
    for (datfix::Subheader first : {datfix::kVideoSubheader, datfix::kEmptySubheader}) {
        datfix::SectorParts damaged;
        damaged.subheader = first;
        damaged.subheaderCopy = datfix::Subheader{1, 1, 0x62, 0x0E};
        DatWriter dat = KeptSectors(2);
        // A good sector follows the damaged one. Its data would appear in the output if the run
        // went on.
        dat.Sector(damaged).Form2(datfix::kVideoSubheader, Filled(10, 9));
        TempDir dir;
        ASSERT_TRUE(dat.WriteTo(dir / "in.dat"));
        for (bool demux : {false, true}) {
            EXPECT_EQ(0, Convert(demux, dir / "in.dat", dir / "out.mpg"));
            EXPECT_EQ(MPEGERR_STREAM, MCDDLL_GetMPEGErrorCode());
        }
        // The fields written before the damage stay in the file. The demultiplexer ran last with
        // the same destination, yet out.mpg still holds the extraction's two fields.
        EXPECT_EQ(Concat({Filled(datfix::kDataFieldSize, 0), Filled(datfix::kDataFieldSize, 1)}),
                  datfix::ReadFileBytes(dir / "out.mpg"));
    }
}

TEST(SystemExtract, OutputThatCannotBeCreatedIsErrorOnlyAtTheFirstKeptSector) {
    TempDir dir;
    // The parent folders don't exist, so creating this file must fail.
    std::string nowhere = dir / "no/such/folder/out.mpg";
    ASSERT_TRUE(KeptSectors(1).WriteTo(dir / "kept.dat"));
    EXPECT_EQ(0, Convert(false, dir / "kept.dat", nowhere));
    EXPECT_EQ(MPEGERR_CREATE, MCDDLL_GetMPEGErrorCode());
    DatWriter empty;
    empty.EmptySectors(2);
    ASSERT_TRUE(empty.WriteTo(dir / "empty.dat"));
    // The same impossible path is no error here, because the output is created only when there is
    // a sector to write.
    EXPECT_EQ(1, Convert(false, dir / "empty.dat", nowhere));
    EXPECT_EQ(0, MCDDLL_GetMPEGErrorCode());
}

TEST(Exports, PathsOfAnyLengthWork) {
    TempDir dir;
    std::string folder = dir.Path().string();
    // Long paths are built from parts of at most 204 characters, since common file systems limit
    // one name to 255. Each turn adds 101 characters: a start of 20 grows to 626 after six turns.
    while (folder.size() < 600)
        folder += "/" + std::string(100, 'd');
    std::filesystem::create_directories(folder);
    std::string source = folder + "/" + std::string(200, 's') + ".dat";
    // The folder has at least 600 characters; the slash, 200 letters and the ending add 205, which
    // makes at least 805.
    ASSERT_GT(source.size(), 800u);
    ASSERT_TRUE(KeptSectors(2).WriteTo(source));
    std::string destination = folder + "/" + std::string(200, 'o');
    EXPECT_EQ(1, Convert(false, source, destination + ".mpg"));
    EXPECT_EQ(1, Convert(true, source, destination + ".mpg"));
    EXPECT_EQ(2 * datfix::kDataFieldSize, std::filesystem::file_size(destination + ".mpg"));
    // Kept sectors here hold no pack, so the demultiplexer writes nothing.
    EXPECT_FALSE(std::filesystem::exists(destination + ".vbs"));
    EXPECT_EQ(0, MCDDLL_GetMPEGErrorCode());
}

TEST(Cancel, RequestBeforeACallStopsItAtItsFirstPassOnly) {
    TempDir dir;
    ASSERT_TRUE(KeptSectors(4).WriteTo(dir / "in.dat"));
    PumpCounter pump;
    ScopedPump installed(pump);
    // The request is made while no call is running, so it has to be remembered until the next
    // call's first pass.
    DatMpgConvert_Cancel();
    EXPECT_EQ(1, Convert(false, dir / "in.dat", dir / "out.mpg"));
    EXPECT_EQ(0, MCDDLL_GetMPEGErrorCode());
    // Checked before the second conversion, which adds its own passes to the same counter.
    EXPECT_EQ(1, pump.passes);
    EXPECT_EQ(std::vector<std::string>{"in.dat"}, dir.Files());
    // The first call used up the request, so the same conversion now writes all four fields.
    EXPECT_EQ(1, Convert(false, dir / "in.dat", dir / "out.mpg"));
    EXPECT_EQ(4 * datfix::kDataFieldSize, std::filesystem::file_size(dir / "out.mpg"));
}

// A request made before a call whose DAT file cannot be opened ends with
// that call: the next call converts its whole file.
TEST(Cancel, RequestBeforeACallThatCannotOpenItsFileEndsWithIt) {
    TempDir dir;
    ASSERT_TRUE(KeptSectors(4).WriteTo(dir / "in.dat"));
    ASSERT_EQ(0, ::mkfifo((dir / "pipe.dat").c_str(), 0600));
    for (bool demux : {false, true}) {
        for (const char* unopenable : {"missing.dat", "pipe.dat"}) {
            SCOPED_TRACE(std::string(unopenable) + (demux ? " demux" : " system"));
            PumpCounter pump;
            ScopedPump installed(pump);
            DatMpgConvert_Cancel();
            EXPECT_EQ(0, Convert(demux, dir / unopenable, dir / "out.mpg"));
            EXPECT_EQ(MPEGERR_OPEN, MCDDLL_GetMPEGErrorCode());
            // The call gives up at the open, before any pass, so the request cannot have been used
            // up by the pump.
            EXPECT_EQ(0, pump.passes);
            EXPECT_EQ(1, Convert(false, dir / "in.dat", dir / "out.mpg"));
            EXPECT_EQ(0, MCDDLL_GetMPEGErrorCode());
            // Four sectors take four passes and the fifth finds no more. A leftover request would
            // have stopped the run at 1.
            EXPECT_EQ(5, pump.passes);
            EXPECT_EQ(4 * datfix::kDataFieldSize, std::filesystem::file_size(dir / "out.mpg"));
            // Without this, the next round's size check could be met by the file from this one.
            std::filesystem::remove(dir / "out.mpg");
        }
    }
}

namespace {
// Runs in signal context, so DatMpgConvert_Cancel may do only what is allowed inside a signal
// handler.
void CancelOnSignal(int) {
    DatMpgConvert_Cancel();
}
} // namespace

TEST(Cancel, DuringARunKeepsWhatWasWrittenFromAWindowOrASignalHandler) {
    struct sigaction action {};
    action.sa_handler = CancelOnSignal;
    struct sigaction previous {};
    // Must come before any conversion with viaSignal set; the old action is kept so that it can be
    // put back at the end.
    ASSERT_EQ(0, sigaction(SIGUSR1, &action, &previous));
    for (bool viaSignal : {false, true}) {
        for (bool demux : {false, true}) {
            SCOPED_TRACE(std::string(viaSignal ? "signal" : "window") + (demux ? " demux" : ""));
            TempDir dir;
            // Packs, so that the demultiplexer writes as much as the extraction.
            DatWriter dat;
            std::vector<Bytes> payloads;
            for (int i = 0; i < 200; ++i) {
                // Indexes 0 to 199 fit in 8 bits, so no two payloads share a fill argument and the
                // comparison can tell exactly where the run stopped.
                payloads.push_back(Filled(2305, std::uint8_t(i)));
                dat.Form2(datfix::kVideoSubheader,
                          datfix::MakePack(0x000001E0, Bytes{0x0F}, payloads.back()));
            }
            ASSERT_TRUE(dat.WriteTo(dir / "in.dat"));
            PumpCounter pump;
            pump.cancelAt = 151; // seen before the 151st sector is looked at
            pump.viaSignal = viaSignal;
            ScopedPump installed(pump);
            // A cancelled run counts as a success, with error code 0; only the shorter output
            // tells it from a full one.
            EXPECT_EQ(1, Convert(demux, dir / "in.dat", dir / "out.mpg"));
            EXPECT_EQ(0, MCDDLL_GetMPEGErrorCode());
            EXPECT_EQ(151, pump.passes);
            if (demux) {
                // Passes 1 to 150 each let one sector through. The demultiplexed file holds bare
                // payloads, while the extraction holds whole data fields, so the two are checked
                // differently.
                payloads.resize(150);
                EXPECT_EQ(Concat(payloads), datfix::ReadFileBytes(dir / "out.vbs"));
            } else {
                EXPECT_EQ(150 * datfix::kDataFieldSize,
                          std::filesystem::file_size(dir / "out.mpg"));
            }
        }
    }
    sigaction(SIGUSR1, &previous, nullptr);
}

// The reports depend on the last one sent, which is process state.
class Progress : public ::testing::Test {
protected:
    // Without the reset, the first report would depend on which test ran before in this process.
    void SetUp() override { ResetLibraryState(); }
};

TEST_F(Progress, ReportsRiseToHundredAndTheQueueIsDrainedAtEveryPass) {
    TempDir dir;
    // 300 sectors: about three sectors per percent.
    ASSERT_TRUE(KeptSectors(300).WriteTo(dir / "in.dat"));
    ProgressWindow window;
    PumpCounter pump;
    ScopedPump installed(pump);
    EXPECT_EQ(1, Convert(false, dir / "in.dat", dir / "out.mpg", window.Handle()));
    // One pass per sector, and the one that finds none.
    EXPECT_EQ(301, pump.passes);
    // The last report (after loading, or the reset) was 0, so 0 is not
    // sent again.
    ASSERT_FALSE(window.reports.empty());
    EXPECT_EQ(1u, window.reports.front());
    EXPECT_EQ(100u, window.reports.back());
    // Starting at 1, ending at 100 and rising by one each time gives 100 reports. This needs at
    // least 100 sectors, as a shorter file would have to skip percentages.
    EXPECT_EQ(100u, window.reports.size());
    for (std::size_t i = 1; i < window.reports.size(); ++i)
        EXPECT_EQ(window.reports[i - 1] + 1, window.reports[i]);
    for (std::intptr_t l : window.secondParameters)
        EXPECT_EQ(0, l);

    // The next file starts from 0, since the last report was 100.
    window.reports.clear();
    // The demultiplexer reports in the same way. The 0 is now sent as well, so 0 to 100 makes 101
    // reports.
    EXPECT_EQ(1, Convert(true, dir / "in.dat", dir / "out", window.Handle()));
    ASSERT_FALSE(window.reports.empty());
    EXPECT_EQ(0u, window.reports.front());
    EXPECT_EQ(100u, window.reports.back());
    EXPECT_EQ(101u, window.reports.size());

    // Without a window: same file, the queue still drained.
    pump.passes = 0;
    EXPECT_EQ(1, Convert(false, dir / "in.dat", dir / "quiet.mpg"));
    EXPECT_EQ(301, pump.passes);
    EXPECT_EQ(datfix::ReadFileBytes(dir / "out.mpg"), datfix::ReadFileBytes(dir / "quiet.mpg"));
}
