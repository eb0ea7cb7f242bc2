#pragma once
// What the latest bring-up found, and which of its data files it could not
// open, for a host to report (CChip::LastBringup). The bring-up goes on
// without a missing file, as it always has; this record only says so.
//
// init_output starts a new record. The microcode lists hold the latest
// microcode load: the control store step's, or init_microcode's once that
// has run.
#include <string>
#include <vector>

#include "halvard/HalvardApi.h"

struct HALVARD_API CDataFileFailure {
    std::string name; // as the library names it: "Registers\\gem_ns.dat"
    std::string path; // as it was opened: "Registers/gem_ns.dat"
};

struct HALVARD_API CBringupRecord {
    // Register templates of the encoder and GEM steps.
    std::vector<CDataFileFailure> failedTemplates;
    // The MPEG encoder microcode files the latest load asked for, and those
    // of them that could not be opened.
    std::vector<std::string> microcodeFiles;
    std::vector<CDataFileFailure> failedMicrocode;
    std::vector<CDataFileFailure> failedDspMicrocode;
    // Detected types, as the accessors give them; -1 before detection.
    int dspType = -1;
    int decoderType = -1;
    int encoderType = -1;
    // The Bt819's revision (GetBtDecoderType) as its set-up read it; -1
    // when no Bt819 was set up.
    int decoderRevision = -1;
};
