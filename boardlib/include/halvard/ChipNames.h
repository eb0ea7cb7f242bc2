#pragma once
// Names of the chips behind the types that the accessors return.
#include "halvard/HalvardApi.h"

// "AD2171", "AD2181"; "unknown" for another type.
HALVARD_API const char* DspTypeName(int type);
// "SAA7111", "SAA7110", "Bt819"; "unknown" for another type.
HALVARD_API const char* DecoderTypeName(int type);
// "ADV7176", "SAA7185"; "none" for -1 or another type.
HALVARD_API const char* EncoderTypeName(int type);
