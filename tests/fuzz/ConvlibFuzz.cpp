// Feeds arbitrary bytes to both conversions as a DAT file or a track, with
// faults that the bytes choose: reads that fail from some offset on, a
// write limit, outputs that cannot be created, a cancel at some pass.
// Outputs, error codes and passes must be those of the plain model of the
// walks, and nothing but the named outputs may appear in the folder.
//
// The last 8 bytes of an input choose (they stay part of the source too):
//   [-1] selector of the demultiplexer (low 2 bits)
//   [-2] faults: 1 reads fail, 2 writes fail, 4 cancel, 8 track, and the
//        bits 0x70 the outputs that cannot be created (system, audio, video)
//   [-4,-3] where reads fail (scaled to the input; past the first buffer
//        when the input is larger)
//   [-6,-5] the write limit, in units of 16 bytes
//   [-8,-7] the pass that cancels
// Inputs above the reader's 256 KiB buffer reach its refills; the seeds
// hold one, and sevrin_convert.options beside this file raises -max_len.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <unistd.h>

#include "ModelCheck.h"
#include "ScratchFolder.h"

namespace {

const std::string& Folder() {
    static const testfix::ScratchFolder scratch(
        "sevrin-fuzz", access("/dev/shm", W_OK) == 0 ? std::filesystem::path("/dev/shm")
                                                     : std::filesystem::temp_directory_path());
    static const std::string folder = scratch.Path().string();
    return folder;
}

void ExpectEmpty(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        std::abort();
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") {
            std::fprintf(stderr, "unexpected file %s\n", name.c_str());
            std::abort();
        }
    }
    closedir(dir);
}

unsigned Word(const std::uint8_t* data, std::size_t size, std::size_t fromEnd) {
    return unsigned(data[size - fromEnd]) << 8 | data[size - fromEnd + 1];
}

walkmodel::Faults ChooseFaults(const std::uint8_t* data, std::size_t size) {
    walkmodel::Faults faults;
    if (size < 8)
        return faults;
    const std::uint8_t choice = data[size - 2];
    faults.track = choice & 8;
    faults.cannotCreate = (choice >> 4) & 7;
    if (choice & 1) {
        const std::uint64_t at = Word(data, size, 4);
        const std::uint64_t capacity = walkmodel::kReaderCapacity;
        faults.readsFailFrom = size > capacity
                                   ? std::int64_t(capacity + (at * (size - capacity) >> 16))
                                   : std::int64_t(at * size >> 16);
    }
    if (choice & 2)
        faults.writeLimit = std::int64_t(Word(data, size, 6)) * 16;
    if (choice & 4)
        faults.cancelAtPass = 1 + int(Word(data, size, 8) % (size / walkmodel::kSector + 2));
    return faults;
}

void Check(const walkmodel::Bytes& bytes, int selector, const walkmodel::Faults& faults) {
    const std::string& folder = Folder();
    const modelcheck::Run run = modelcheck::RunCall(bytes, selector, faults, folder);
    const std::string mismatch =
        modelcheck::Mismatch(run, modelcheck::Expected(bytes, selector, faults, run));
    if (!mismatch.empty()) {
        std::fprintf(stderr,
                     "selector %d, track %d, reads fail from %lld (first failed %lld), write "
                     "limit %lld, cancel at %d, cannot create %d: %s\n",
                     selector, int(faults.track), (long long)faults.readsFailFrom,
                     (long long)run.firstFailedRead, (long long)faults.writeLimit,
                     faults.cancelAtPass, faults.cannotCreate, mismatch.c_str());
        std::abort();
    }
    ExpectEmpty(folder);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const walkmodel::Bytes bytes(data, data + size);
    const walkmodel::Faults faults = ChooseFaults(data, size);
    const int selector = size > 0 ? data[size - 1] % 4 : 0;
    Check(bytes, -1, faults);
    Check(bytes, selector, faults);
    return 0;
}
