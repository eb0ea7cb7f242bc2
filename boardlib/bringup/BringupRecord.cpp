#include "bringup/BringupRecord.h"

#include "halvard/BringupRecord.h"
#include "halvard/CChip.h"
#include "regloader/DataFile.h"

namespace {

// Library-wide, as the driver data are.
CBringupRecord gRecord;

CDataFileFailure Failure(const std::string& name) {
    return {name, halvard::DataFilePath(name)};
}

} // namespace

namespace halvard::bringup {

void StartBringupRecord() {
    gRecord = CBringupRecord();
}

void StartMicrocodeRecord() {
    gRecord.microcodeFiles.clear();
    gRecord.failedMicrocode.clear();
}

void RecordFailedTemplate(const std::string& name) {
    gRecord.failedTemplates.push_back(Failure(name));
}

void RecordMicrocodeFile(const std::string& name) {
    gRecord.microcodeFiles.push_back(name);
}

void RecordFailedMicrocode(const std::string& name) {
    gRecord.failedMicrocode.push_back(Failure(name));
}

void RecordFailedDspMicrocode(const std::string& name) {
    gRecord.failedDspMicrocode.push_back(Failure(name));
}

void RecordTypes(int dspType, int decoderType, int encoderType) {
    gRecord.dspType = dspType;
    gRecord.decoderType = decoderType;
    gRecord.encoderType = encoderType;
}

void RecordDecoderRevision(int revision) {
    gRecord.decoderRevision = revision;
}

} // namespace halvard::bringup

const CBringupRecord& CChip::LastBringup() const {
    return gRecord;
}
