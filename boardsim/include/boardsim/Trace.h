#pragma once
// Every access that reaches the simulated module, one line each:
//   W reg 000E0000 00000540      a 32-bit write (reg, dram, cfg, pairs)
//   R reg 000E0000 00000540      a 32-bit read and the value it gave
//   DELAY us N / DELAY ms N      a delay the library was asked for
//   PORT                         one I/O port delay step
//   MSG "title" "text"           a message box
//   I2C S 88 A 01 A 53 A P       one I2C transaction (S start with the
//                                address byte, A or N after each byte,
//                                R 5C a byte read, Sr repeated start, P stop)
// and, besides the bus, what happens at the driver:
//   OPEN "\\.\tarn"              a driver opened (FAIL added when refused)
//   CLOSE "\\.\tarn"             its handle closed
//   IOCTL 01 00000000 -> 4 00000100   a VxD request, its input words, the
//                                bytes returned and the answer word
//   XFER R 000E0000 16           an NT transfer of another size than a word
//                                (its word lines follow)
//   FAULT R selector ...         a selector access that reaches no module
//   FAULT I2C S0 88 in flight    a controller write under a byte on the wire
//   FAULT PORT W 000000ED 00     port I/O behind the NT driver
//   UNIMPL R|W offset value      an offset the model does not implement
// Addresses are offsets of the module's address space: configuration
// space at 0x70000, DRAM from 0x1000000. Hexadecimal upper case.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace boardsim {

// Which view of the bus a reader wants: the controller's register accesses
// (bus) or the I2C transactions in their place (i2c).
enum class TraceView { kBus, kI2c };

class Trace {
public:
    // kTiming: delays and port steps, which belong to the bus view only (an
    // I2C transaction's polls would bury it).
    enum class Kind { kAccess, kControllerAccess, kI2c, kTiming, kOther };

    void SetRecording(bool on) { recording_ = on; }
    bool Recording() const { return recording_; }
    // Called with each line of the view as it is completed.
    void SetObserver(std::function<void(const std::string&)> observer, TraceView view);

    void Add(Kind kind, std::string line);
    // An I2C transaction is open from its START to its STOP.
    void BeginI2c(const std::string& text);
    void AppendI2c(const std::string& text);
    void EndI2c();
    bool I2cOpen() const { return openI2c_ >= 0; }

    std::vector<std::string> Lines(TraceView view = TraceView::kBus) const;
    void Clear();

    static std::string Hex8(std::uint32_t v);
    static std::string Hex2(std::uint32_t v);

private:
    struct Entry {
        Kind kind;
        std::string line;
    };
    static bool Shown(Kind kind, TraceView view);
    void Notify(const Entry& entry);

    bool recording_ = true;
    std::vector<Entry> entries_;
    long openI2c_ = -1;
    std::string openText_;
    std::function<void(const std::string&)> observer_;
    TraceView observerView_ = TraceView::kBus;
};

} // namespace boardsim
