#pragma once
// How the bring-up fills the record that hosts read (halvard/BringupRecord.h).
#include <string>

namespace halvard::bringup {

// A new record, at the start of init_output.
void StartBringupRecord();
// A new microcode load (init_microcode): its lists start afresh.
void StartMicrocodeRecord();

void RecordFailedTemplate(const std::string& name);
void RecordMicrocodeFile(const std::string& name);
void RecordFailedMicrocode(const std::string& name);
void RecordFailedDspMicrocode(const std::string& name);
void RecordTypes(int dspType, int decoderType, int encoderType);
void RecordDecoderRevision(int revision);

} // namespace halvard::bringup
