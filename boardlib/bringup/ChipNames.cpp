#include "halvard/ChipNames.h"

#include "bringup/BoardRegisters.h"
#include "bringup/Decoders.h"
#include "bringup/Encoders.h"

using namespace halvard;

const char* DspTypeName(int type) {
    switch (type) {
    case kDspAd2171:
        return "AD2171";
    case kDspAd2181:
        return "AD2181";
    default:
        return "unknown";
    }
}

const char* DecoderTypeName(int type) {
    const bringup::DecoderChip* decoder = bringup::FindDecoder(type);
    return decoder ? decoder->name : "unknown";
}

const char* EncoderTypeName(int type) {
    const bringup::EncoderChip* encoder = bringup::FindEncoder(type);
    return encoder ? encoder->name : "none";
}
