// The connections beneath the instrument sessions of visa.h: a TCP socket, a
// serial port and a USBTMC device file, each with a time-out on every wait,
// and the names that lead to them.
#pragma once

#include "platform/visa.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform::visa {

enum class ResourceKind { Socket, Serial, Usbtmc };

// What a resource name stands for.
struct ResourceAddress {
    ResourceKind kind = ResourceKind::Socket;
    std::string host;   // Socket
    std::string port;   // Socket
    std::string device; // Serial, Usbtmc: the device file
    // A name that is the same for every spelling of the same instrument,
    // made of letters, digits, '-' and '_' only (names its lock file).
    std::string key;
};

// Parses a resource name; on failure the status (VI_ERROR_INV_RSRC_NAME or
// VI_ERROR_RSRC_NFOUND for a kind this library does not offer) and a text.
ViStatus parseResource(std::string_view name, std::string_view deviceFolder, ResourceAddress& out, std::string& detail);

// One open connection. Every call waits at most the time-out it is given.
class Transport {
public:
    virtual ~Transport() = default;
    virtual ViAttrState interfaceType() const = 0;
    // Sends all of data (failures: VI_ERROR_TMO, VI_ERROR_CONN_LOST, VI_ERROR_IO).
    virtual ViStatus send(std::string_view data, int timeoutMs, std::string& detail) = 0;
    // Reads at most size bytes of what arrives within the time-out; got is
    // at least 1 on success. messageEnd: the device marked the end of its
    // message after these bytes (USBTMC only).
    virtual ViStatus receive(char* into, std::size_t size, int timeoutMs, std::size_t& got, bool& messageEnd,
                             std::string& detail) = 0;
    // Whether the device itself marks message ends (else the reader looks for them).
    virtual bool framesMessages() const { return false; }
    // Serial ports only: the line speed; false when the speed is not offered.
    virtual bool setBaud(std::uint32_t) { return false; }
};

ViStatus openSocket(const ResourceAddress& address, int timeoutMs, std::unique_ptr<Transport>& out,
                    std::string& detail);
ViStatus openSerial(const ResourceAddress& address, std::unique_ptr<Transport>& out, std::string& detail);
ViStatus openUsbtmc(const ResourceAddress& address, std::unique_ptr<Transport>& out, std::string& detail);

// Whether a device file is a serial port with hardware behind it (the kernel
// keeps ttyS nodes for ports that are not there).
bool isPresentSerialPort(const std::string& path);

// Follows a reply byte by byte to tell the bytes of a definite-length block
// ("#<n><length><data>") and of quoted strings from the rest, so that only a
// terminator outside them ends a read.
class ReplyFramer {
public:
    // Takes the next byte; true when it may end the reply (it is outside
    // block data and quotes).
    bool mayTerminate(unsigned char c) noexcept;
    // Called when a reply ended, so that the next one starts fresh.
    void reset() noexcept { *this = ReplyFramer(); }

private:
    enum class State { Text, Quoted, Hash, Digits, Data };
    State state_ = State::Text;
    char quote_ = 0;
    int digitsLeft_ = 0;
    std::uint64_t dataLeft_ = 0;
};

} // namespace platform::visa
