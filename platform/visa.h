// Instrument I/O: a small resource manager with the calls, attributes and
// status codes of the usual instrument I/O interface, over the instrument
// connections that Linux offers by itself.
//
// Resource names (compared without regard to case):
//   TCPIP[board]::host::port::SOCKET   raw SCPI over TCP
//   USB<n>::INSTR                      <devices>/usbtmc<n> of the kernel's USBTMC driver
//   ASRL<n>::INSTR                     <devices>/ttyS<n-1> (ASRL1 is the first serial port)
//   ASRL/path/to/tty::INSTR            any serial device by its path, e.g. a USB adapter
//                                      "ASRL/dev/ttyUSB0::INSTR"
// TCPIP::host::INSTR (VXI-11) and the vendor-numbered USB names are not
// offered; opening them answers VI_ERROR_RSRC_NFOUND with a text saying so.
// <devices> is /dev unless the manager's configuration names another folder.
//
// Reads: every read waits at most the session's VI_ATTR_TMO_VALUE and never
// returns more than the count it is given. A raw socket carries no end-of-
// message signal, so there a line feed ends a reply (and a write that does not
// end with one gets one). On a serial port the termination character ends a
// read while VI_ATTR_ASRL_END_IN is VI_ASRL_END_TERMCHAR (the default). On
// both, the bytes of an IEEE 488.2 definite-length block ("#<n><length>" and
// then <length> bytes) are data and never end a read. The USBTMC driver ends
// each read at the end of the device's message by itself (a device file that
// does not take the driver's requests is read as a socket is). A write drops
// what is left unread of an earlier reply, as an instrument does on a new
// command. Connecting to a socket waits at most kDefaultTimeoutMs; a port
// that refuses the connection answers VI_ERROR_RSRC_BUSY (the instrument is
// there, but serves another client), a host that cannot be reached
// VI_ERROR_RSRC_NFOUND.
//
// Locks: VI_EXCLUSIVE_LOCK is kept in an advisory lock file per instrument,
// so it holds against every session of every process on this computer; a
// session that holds no lock cannot read or write while another holds one.
//
// Discovery: FindRsrc lists the resources configured in the registry (see
// configuredResources below), then the USBTMC devices, then the serial ports
// present (ttyUSB*, ttyACM*, and the ttyS* that are real ports). A raw socket
// is how this library reaches an instrument over TCP, so an expression that
// asks for instruments ("?*INSTR") also finds the configured SOCKET resources.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::visa {

using ViStatus = std::int32_t;
using ViSession = std::uint32_t;
using ViFindList = std::uint32_t;
using ViAttr = std::uint32_t;
using ViAttrState = std::uint64_t;
using ViAccessMode = std::uint32_t;
using ViUInt32 = std::uint32_t;

constexpr ViStatus viStatus(std::uint32_t code)
{
    return static_cast<ViStatus>(code);
}

inline constexpr ViStatus VI_SUCCESS = 0;
inline constexpr ViStatus VI_SUCCESS_TERM_CHAR = viStatus(0x3FFF0005u);
inline constexpr ViStatus VI_SUCCESS_MAX_CNT = viStatus(0x3FFF0006u);
inline constexpr ViStatus VI_SUCCESS_NESTED_EXCLUSIVE = viStatus(0x3FFF001Au);
inline constexpr ViStatus VI_ERROR_SYSTEM_ERROR = viStatus(0xBFFF0000u);
inline constexpr ViStatus VI_ERROR_INV_OBJECT = viStatus(0xBFFF000Eu);
inline constexpr ViStatus VI_ERROR_RSRC_LOCKED = viStatus(0xBFFF000Fu);
inline constexpr ViStatus VI_ERROR_INV_EXPR = viStatus(0xBFFF0010u);
inline constexpr ViStatus VI_ERROR_RSRC_NFOUND = viStatus(0xBFFF0011u);
inline constexpr ViStatus VI_ERROR_INV_RSRC_NAME = viStatus(0xBFFF0012u);
inline constexpr ViStatus VI_ERROR_INV_ACC_MODE = viStatus(0xBFFF0013u);
inline constexpr ViStatus VI_ERROR_TMO = viStatus(0xBFFF0015u);
inline constexpr ViStatus VI_ERROR_NSUP_ATTR = viStatus(0xBFFF001Du);
inline constexpr ViStatus VI_ERROR_NSUP_ATTR_STATE = viStatus(0xBFFF001Eu);
inline constexpr ViStatus VI_ERROR_ATTR_READONLY = viStatus(0xBFFF001Fu);
inline constexpr ViStatus VI_ERROR_INV_LOCK_TYPE = viStatus(0xBFFF0020u);
inline constexpr ViStatus VI_ERROR_IO = viStatus(0xBFFF003Eu);
inline constexpr ViStatus VI_ERROR_RSRC_BUSY = viStatus(0xBFFF0072u);
inline constexpr ViStatus VI_ERROR_SESN_NLOCKED = viStatus(0xBFFF009Cu);
inline constexpr ViStatus VI_ERROR_CONN_LOST = viStatus(0xBFFF00A6u);

inline constexpr ViAttr VI_ATTR_TERMCHAR = 0x3FFF0018u;
inline constexpr ViAttr VI_ATTR_TMO_VALUE = 0x3FFF001Au;
inline constexpr ViAttr VI_ATTR_ASRL_BAUD = 0x3FFF0021u;
inline constexpr ViAttr VI_ATTR_TERMCHAR_EN = 0x3FFF0038u;
inline constexpr ViAttr VI_ATTR_ASRL_END_IN = 0x3FFF00B3u;
inline constexpr ViAttr VI_ATTR_ASRL_END_OUT = 0x3FFF00B4u;
inline constexpr ViAttr VI_ATTR_INTF_TYPE = 0x3FFF0171u;

inline constexpr ViAttrState VI_FALSE = 0;
inline constexpr ViAttrState VI_TRUE = 1;
inline constexpr ViAttrState VI_ASRL_END_NONE = 0;
inline constexpr ViAttrState VI_ASRL_END_TERMCHAR = 2;
inline constexpr ViAttrState VI_INTF_ASRL = 4;
inline constexpr ViAttrState VI_INTF_TCPIP = 6;
inline constexpr ViAttrState VI_INTF_USB = 7;
inline constexpr ViUInt32 VI_TMO_IMMEDIATE = 0;
inline constexpr ViUInt32 VI_TMO_INFINITE = 0xFFFFFFFFu;

inline constexpr ViAccessMode VI_NO_LOCK = 0;
inline constexpr ViAccessMode VI_EXCLUSIVE_LOCK = 1;

inline constexpr ViUInt32 kDefaultTimeoutMs = 2000;

// Whether a status reports a failure (the negative ones).
constexpr bool failed(ViStatus status)
{
    return status < 0;
}

struct Config {
    std::string deviceFolder = "/dev";
    // Where the lock files live; empty: $XDG_RUNTIME_DIR, else /tmp.
    std::string lockFolder;
    // The program profile whose "Instruments" section lists configured resources.
    std::string profile = "Trova5";
};

// Configured resources: the values of HKCU\software\Korvalen\<profile>\Instruments,
// value name = resource name, value data = a description for people.
std::vector<std::string> configuredResources(std::string_view profile = "Trova5");
// Adds (or describes again) one configured resource; false when it cannot be written.
bool addConfiguredResource(std::string_view resource, std::string_view description,
                           std::string_view profile = "Trova5");

// Whether a resource name matches a search expression: '?' any one character,
// '*' and '+' any number (at least one for '+') of the item before, "[...]"
// a set (ranges, '^' for all but), '\' takes the next character as it is;
// letters without regard to case. An expression with other operators
// ("(", "|", "{") or an unclosed set matches nothing and sets bad.
bool matchesExpression(std::string_view expression, std::string_view name, bool& bad);

class Session;

// The resource manager. It owns every session and find list it opened and
// closes them when it is closed or destroyed. Not shared between threads.
class ResourceManager {
public:
    explicit ResourceManager(Config config = {});
    ~ResourceManager();
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // The manager's own handle: Close(session()) closes everything, and
    // StatusDesc(session(), ...) tells about failures of Open and FindRsrc.
    ViSession session() const noexcept { return kManagerHandle; }

    // The first resource matching expr, their count and a list for FindNext.
    ViStatus FindRsrc(std::string_view expr, ViFindList& list, ViUInt32& count, std::string& first);
    ViStatus FindNext(ViFindList list, std::string& name);

    ViStatus Open(std::string_view resource, ViAccessMode mode, ViUInt32 openTimeoutMs, ViSession& vi);
    ViStatus Close(ViSession vi);

    ViStatus Write(ViSession vi, const void* data, ViUInt32 count, ViUInt32* written);
    ViStatus Read(ViSession vi, void* buffer, ViUInt32 count, ViUInt32* got);

    ViStatus SetAttribute(ViSession vi, ViAttr attribute, ViAttrState value);
    ViStatus GetAttribute(ViSession vi, ViAttr attribute, ViAttrState& value);

    ViStatus Lock(ViSession vi, ViAccessMode lockType, ViUInt32 timeoutMs);
    ViStatus Unlock(ViSession vi);

    // A text for the status; when it is the last failure of that session (or
    // of the manager), the text says what went wrong in particular.
    std::string StatusDesc(ViSession vi, ViStatus status) const;

    // Every resource present, in the order FindRsrc lists them.
    std::vector<std::string> resources() const;

private:
    static constexpr ViSession kManagerHandle = 1;

    Session* find(ViSession vi) const;
    ViStatus fail(ViStatus status, std::string detail);
    ViStatus openSession(std::string_view resource, std::unique_ptr<Session>& out);

    Config config_;
    ViSession next_ = kManagerHandle + 1;
    std::map<ViSession, std::unique_ptr<Session>> sessions_;
    std::map<ViFindList, std::pair<std::vector<std::string>, std::size_t>> findLists_;
    ViStatus lastStatus_ = VI_SUCCESS;
    std::string lastDetail_;
};

// Opens a resource manager (always succeeds with this library; kept for the
// shape of callers that check it).
ViStatus OpenDefaultRM(std::unique_ptr<ResourceManager>& rm, Config config = {});

// The description of a status without the details of a session.
std::string statusText(ViStatus status);

} // namespace platform::visa
