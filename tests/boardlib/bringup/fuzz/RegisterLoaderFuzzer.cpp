// Register templates: any bytes must read to the end without a fault.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "ScratchFolder.h"
#include "halvard/RegisterLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const testfix::ScratchFolder folder("regloader-fuzz");
    static const std::string path = (folder / "template.dat").string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    CRegisterLoader loader(path.c_str());
    // The first byte, when there is one, picks another comment character.
    if (size > 0 && (data[0] & 1))
        loader.SetCommentChar(static_cast<char>(data[0]));
    int address = 0, value = 0;
    unsigned pairs = 0;
    while (loader.GetNextAddressData(address, value) == 1)
        ++pairs;
    loader.LoadTemplate();
    for (const std::string& command : loader.GetCommands())
        loader.GetVariableValue(command.substr(0, command.size() / 2).c_str());
    if (loader.GetEntries().size() < pairs)
        __builtin_trap(); // every pair is also an entry
    std::remove(path.c_str());
    return 0;
}
