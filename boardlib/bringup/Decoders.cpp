// The decoder table and bring-up step 6, which hands the standard and the
// input to the decoder found.
#include "bringup/Decoders.h"

#include "halvard/CChip.h"

namespace halvard::bringup {

namespace {

const DecoderChip* const kDecoders[] = {&kSaa7111, &kSaa7110, &kBt819};

} // namespace

const DecoderChip* FindDecoder(int type) {
    for (const DecoderChip* decoder : kDecoders) {
        if (decoder->type == type)
            return decoder;
    }
    return nullptr;
}

} // namespace halvard::bringup

void CChip::init_decoder() {
    const CDriver_data& data = GfxChip.m_driverData;
    if (const auto* decoder = halvard::bringup::FindDecoder(data.decoderType))
        decoder->init(GfxChip, data.videoStandard, data.decoderInput);
}
