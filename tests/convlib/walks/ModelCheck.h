#pragma once
// Runs one conversion over bytes held in memory with chosen faults, and
// compares what it did with the plain model of the walks. Shared by the
// model test and the fuzz target.
#include <cstdio>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "FileSizeLimit.h"
#include "PassCounter.h"
#include "TestSources.h"
#include "WalkModel.h"
#include "Walks.h"
#include "platform/Messages.h"
#include "sevrin/Sevrin.h"

namespace modelcheck {

using walkmodel::Bytes;
using walkmodel::Faults;

struct Run {
    int result = 0;
    unsigned code = 0;
    int passes = 0;
    std::optional<Bytes> system, audio, video;
    std::array<std::optional<Bytes>, 31> moreAudio; // o-2.abs ... o-32.abs
    // Where reads began to fail, -1 if none did: the model reads up to it.
    std::int64_t firstFailedRead = -1;
};

inline std::optional<Bytes> ReadOutput(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return std::nullopt;
    Bytes bytes;
    std::uint8_t chunk[65536];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(f);
    return bytes;
}

using sevtest::PassCounter;

// Outputs go to folder/o.mpg, o.abs, o.vbs; the folder must hold none of
// them. Reads fail from faults.readsFailFrom on; a file size limit stands
// for a full disc; a folder in an output's place makes it impossible to
// create.
inline Run RunCall(const Bytes& bytes, int selector, const Faults& faults,
                   const std::string& folder) {
    const std::string system = folder + "/o.mpg", audio = folder + "/o.abs",
                      video = folder + "/o.vbs";
    if (faults.cannotCreate & walkmodel::kSystem)
        ::mkdir(system.c_str(), 0700);
    if (faults.cannotCreate & walkmodel::kAudio)
        ::mkdir(audio.c_str(), 0700);
    if (faults.cannotCreate & walkmodel::kVideo)
        ::mkdir(video.c_str(), 0700);
    sevtest::MemorySource source(bytes, !faults.track);
    if (faults.readsFailFrom >= 0)
        source.FailReadsFrom(faults.readsFailFrom);
    sevrin::CCancelToken cancel;
    sevrin::CallContext call{nullptr, &cancel};
    PassCounter counter;
    counter.cancelAt = faults.cancelAtPass;
    counter.cancel = &cancel;
    platform::InstallMessagePump(&PassCounter::Pump, &counter);
    std::optional<sevtest::FileSizeLimit> limit;
    if (faults.writeLimit >= 0)
        limit.emplace(rlim_t(faults.writeLimit));
    Run run;
    run.result = selector < 0
                     ? sevrin::ConvertSystemStream(source, system, call)
                     : sevrin::ConvertElementaryStreams(source, folder + "/o", call, selector);
    limit.reset();
    platform::InstallMessagePump(nullptr, nullptr);
    run.code = call.error;
    run.passes = counter.passes;
    run.firstFailedRead = source.FirstFailedRead();
    for (const std::string* path : {&system, &audio, &video}) {
        struct stat st {};
        if (::stat(path->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            ::rmdir(path->c_str());
            continue;
        }
        (path == &system ? run.system : path == &audio ? run.audio : run.video) = ReadOutput(*path);
        ::unlink(path->c_str());
    }
    for (std::size_t n = 0; n < run.moreAudio.size(); ++n) {
        const std::string path = folder + "/o-" + std::to_string(n + 2) + ".abs";
        run.moreAudio[n] = ReadOutput(path);
        ::unlink(path.c_str());
    }
    return run;
}

// The model's result for the faults as they came about in the run.
inline walkmodel::Result Expected(const Bytes& bytes, int selector, Faults faults, const Run& run) {
    faults.readsFailFrom = run.firstFailedRead;
    return walkmodel::Model(bytes, selector, faults);
}

// What differs between the run and the model, or nothing. A failed write
// is found when the writes gathered before it are made, up to a buffer's
// worth of sectors later; the walk must end there, not a source later.
inline std::string Mismatch(const Run& run, const walkmodel::Result& want) {
    std::string what;
    auto add = [&](const std::string& s) { what += (what.empty() ? "" : "; ") + s; };
    if (run.result != (want.code == 0 ? 1 : 0))
        add("result " + std::to_string(run.result));
    if (run.code != want.code)
        add("code " + std::to_string(run.code) + ", model " + std::to_string(want.code));
    const bool passesOk =
        want.writeFailed
            ? run.passes >= want.passes && run.passes <= want.passes + walkmodel::kWriteFoundWithin
            : run.passes == want.passes;
    if (!passesOk)
        add("passes " + std::to_string(run.passes) + ", model " + std::to_string(want.passes));
    auto output = [&](const char* name, const std::optional<Bytes>& got,
                      const std::optional<Bytes>& model) {
        if (got == model)
            return;
        auto describe = [](const std::optional<Bytes>& b) {
            return b ? std::to_string(b->size()) + " bytes" : std::string("none");
        };
        add(std::string(name) + " " + describe(got) + ", model " + describe(model));
    };
    output("o.mpg", run.system, want.system);
    output("o.abs", run.audio, want.audio);
    output("o.vbs", run.video, want.video);
    for (std::size_t n = 0; n < run.moreAudio.size(); ++n)
        output(("o-" + std::to_string(n + 2) + ".abs").c_str(), run.moreAudio[n],
               want.moreAudio[n]);
    return what;
}

} // namespace modelcheck
