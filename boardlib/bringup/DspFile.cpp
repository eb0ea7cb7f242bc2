#include "bringup/DspFile.h"

#include "regloader/HexScan.h"

namespace halvard::bringup {

int DspFileReader::Peek(std::size_t ahead) {
    while (pendingCount_ <= ahead) {
        pending_[pendingCount_++] = file_ != nullptr ? std::fgetc(file_) : EOF;
    }
    return pending_[ahead];
}

int DspFileReader::Get() {
    const int c = Peek(0);
    for (std::size_t i = 1; i < pendingCount_; ++i)
        pending_[i - 1] = pending_[i];
    --pendingCount_;
    return c;
}

bool DspFileReader::Next(std::uint32_t& value) {
    if (stopped_)
        return false;
    while (Peek(0) != EOF && IsBlank(static_cast<char>(Peek(0))))
        Get();
    bool negative = false;
    if (Peek(0) == '+' || Peek(0) == '-')
        negative = Get() == '-';
    // "0x" is a prefix only when a digit follows; otherwise the 0 is the number.
    if (Peek(0) == '0' && (Peek(1) == 'x' || Peek(1) == 'X') && HexDigit(Peek(2)) >= 0) {
        Get();
        Get();
    }
    std::uint32_t result = 0;
    std::size_t digits = 0;
    for (; HexDigit(Peek(0)) >= 0; ++digits)
        result = (result << 4) | static_cast<std::uint32_t>(HexDigit(Get()));
    if (digits == 0) {
        stopped_ = true;
        return false;
    }
    value = negative ? 0u - result : result;
    return true;
}

bool DspFileReader::NextTriple(std::uint32_t& b0, std::uint32_t& b1, std::uint32_t& b2) {
    return Next(b0) && Next(b1) && Next(b2);
}

} // namespace halvard::bringup
