#include "UnitBuffer.h"

#include <utility>

namespace sevrin::film {

namespace {
// Units in flight between the cutter and the container are one or two;
// more spares would only hold memory.
constexpr std::size_t kSpares = 4;
} // namespace

void CUnitBuffer::Append(const std::uint8_t* data, std::size_t count) {
    if (begin_ != 0) {
        bytes_.erase(bytes_.begin(), bytes_.begin() + std::ptrdiff_t(begin_));
        begin_ = 0;
    }
    bytes_.insert(bytes_.end(), data, data + count);
}

std::vector<std::uint8_t> CUnitBuffer::TakeFront(std::size_t count) {
    std::vector<std::uint8_t> unit = Spare();
    const std::uint8_t* front = Data();
    const std::size_t rest = Size() - count;
    if (begin_ == 0 && rest <= count) {
        // The rest moves to the spare, as large as the storage that the
        // unit keeps, so that no unit to come needs it to grow.
        unit.reserve(bytes_.capacity());
        unit.assign(front + count, front + count + rest);
        std::swap(unit, bytes_);
        unit.resize(count);
        return unit;
    }
    unit.assign(front, front + count);
    begin_ += count;
    if (begin_ == bytes_.size()) {
        bytes_.clear();
        begin_ = 0;
    }
    return unit;
}

void CUnitBuffer::GiveBack(std::vector<std::uint8_t>&& storage) {
    if (spares_.size() < kSpares && storage.capacity() != 0) {
        storage.clear();
        spares_.push_back(std::move(storage));
    }
}

std::vector<std::uint8_t> CUnitBuffer::Spare() {
    if (spares_.empty())
        return {};
    std::vector<std::uint8_t> spare = std::move(spares_.back());
    spares_.pop_back();
    return spare;
}

} // namespace sevrin::film
