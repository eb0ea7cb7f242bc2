#pragma once
// The bytes of an elementary stream from the start of the unit being cut,
// gathered packet by packet, and the units cut from their front, each in
// storage of its own. Of a unit and the bytes after it, the shorter is
// copied and the other keeps the storage, so that a byte is copied about
// once; the storage of units written comes back to be filled again.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sevrin::film {

class CUnitBuffer {
public:
    void Append(const std::uint8_t* data, std::size_t count);
    const std::uint8_t* Data() const { return bytes_.data() + begin_; }
    std::size_t Size() const { return bytes_.size() - begin_; }
    // The first count bytes, which leave the buffer.
    std::vector<std::uint8_t> TakeFront(std::size_t count);
    // The storage of a unit that is done with.
    void GiveBack(std::vector<std::uint8_t>&& storage);

private:
    std::vector<std::uint8_t> Spare();

    std::vector<std::uint8_t> bytes_;
    std::size_t begin_ = 0; // bytes_ before it are taken
    std::vector<std::vector<std::uint8_t>> spares_;
};

} // namespace sevrin::film
