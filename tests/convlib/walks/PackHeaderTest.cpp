// The pack header reader: the kind of pack and where its first packet
// begins.
#include <gtest/gtest.h>

#include "DatWriter.h"
#include "FileStream.h"
#include "PackHeader.h"
#include "TestSources.h"
#include "TestSupport.h"

using namespace sevtest;
using datfix::Bytes;

// Reads each pack from memory and checks three things that must agree: the reported length, the
// reader's position afterwards, and the start code found there.
TEST(PackHeader, GivesTheKindAndTheLengthUpToTheFirstPacket) {
    struct Case {
        const char* name;
        Bytes field;
        sevrin::PackKind kind;
        std::int32_t length;
    };
    const Bytes payload = Filled(40, 1);
    Bytes oddMpeg1 = datfix::MakePack(0x000001E0, Bytes{0x0F}, payload);
    oddMpeg1[4] = 0x00; // neither marker: read as MPEG-1, as it always was
    // Copied from the unmarked pack and then given another fourth byte, so the start code is no
    // longer 0x000001BA. Length 4 means that only the code itself was consumed.
    Bytes noPack = oddMpeg1;
    noPack[3] = 0xBB;
    std::vector<Case> cases = {
        {"MPEG-1", datfix::MakePack(0x000001E0, Bytes{0x0F}, payload), sevrin::PackKind::kMpeg1,
         12},
        {"MPEG-1 unmarked", oddMpeg1, sevrin::PackKind::kMpeg1, 12},
        {"no pack", noPack, sevrin::PackKind::kNone, 4},
    };
    // An MPEG-2 pack header is 14 bytes plus up to seven stuffing bytes, so the lengths run from
    // 14 to 21.
    for (int stuffing = 0; stuffing <= 7; ++stuffing)
        cases.push_back({"MPEG-2", datfix::MakeMpeg2Pack(0x000001C0, {}, payload, stuffing),
                         sevrin::PackKind::kMpeg2, 14 + stuffing});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.length));
        MemorySource source(c.field, false);
        sevrin::CFileStream reader(4096, &source, 0);
        ASSERT_NE(nullptr, reader.Lock());
        const sevrin::PackHeader pack = sevrin::ReadPackHeader(reader);
        EXPECT_EQ(c.kind, pack.kind);
        EXPECT_EQ(c.length, pack.length);
        EXPECT_EQ(c.length, reader.GetFilePosition());
        // Without a pack no packet start is promised, so the next code is checked only for real
        // packs.
        if (c.kind != sevrin::PackKind::kNone) {
            EXPECT_EQ(c.kind == sevrin::PackKind::kMpeg2 ? 0x000001C0u : 0x000001E0u,
                      reader.ReadLong());
        }
        reader.Unlock();
    }
}
