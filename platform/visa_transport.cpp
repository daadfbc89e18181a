/*
 * Turns instrument resource names into open byte connections over sockets, serial ports and USBTMC
 * device files. parseResource fills a ResourceAddress, and the open function for its kind builds a
 * Transport, which then owns the file descriptor and closes it when destroyed. Sockets and serial
 * ports share PolledTransport, where poll() does the waiting against a deadline, while
 * UsbtmcTransport leaves the waiting to the kernel driver if there is one. ReplyFramer touches no
 * descriptor: a reader feeds it received bytes to learn where a reply may end. Parsing, opening
 * and transfers report a failure as a status plus a text in detail.
 */
#include "platform/visa_transport.h"

#include "platform/text.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <linux/serial.h>
#include <linux/usb/tmc.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace platform::visa {

namespace {

using Clock = std::chrono::steady_clock;

std::string errnoText(int error)
{
    return std::strerror(error);
}

// The limit of nine digits keeps later std::stoul calls from throwing: 999999999 fits even a
// 32-bit unsigned long. Empty text is refused for the same reason.
bool allDigits(std::string_view s)
{
    return !s.empty() && s.size() <= 9 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The parts are views into name and live no longer than its text. Even an empty name gives one
// part, so parseResource can read parts[0] unchecked.
std::vector<std::string_view> splitName(std::string_view name)
{
    std::vector<std::string_view> parts;
    for (std::size_t at = 0;;) {
        std::size_t sep = name.find("::", at);
        parts.push_back(name.substr(at, sep == std::string_view::npos ? std::string_view::npos : sep - at));
        if (sep == std::string_view::npos)
            return parts;
        at = sep + 2;
    }
}

std::string keyOf(std::string_view prefix, std::string_view text)
{
    std::string key(prefix);
    for (char c : asciiLower(text))
        key += (std::isalnum(static_cast<unsigned char>(c)) || c == '-') ? c : '_';
    // Keeps a file name made of the key well within the system's limit.
    constexpr std::size_t kLongest = 120;
    // The hash covers the whole key before the cut, so long keys that differ only near their end
    // still get different endings. With a 64-bit size_t the suffix has 17 characters, so 103 are
    // kept and the result is 120 long.
    if (key.size() > kLongest) {
        char hash[24];
        std::snprintf(hash, sizeof hash, "-%016zx", std::hash<std::string>{}(key));
        key.resize(kLongest - std::strlen(hash));
        key += hash;
    }
    return key;
}

// The same device under every name a link gives it.
std::string deviceKey(const std::string& path)
{
    // weakly_canonical also accepts a path that does not exist, so a device that is not plugged in
    // still gets a key. Without links, "/dev/ttyUSB0" becomes "dev_dev_ttyusb0".
    std::error_code ec;
    std::filesystem::path real = std::filesystem::weakly_canonical(path, ec);
    return keyOf("dev", ec ? path : real.string());
}

ViStatus parseSocket(const std::vector<std::string_view>& parts, ResourceAddress& out, std::string& detail)
{
    const std::string last = asciiUpper(parts.back());
    // Tested before the general shape so that such a name gets its own explanation instead of
    // VI_ERROR_INV_RSRC_NAME.
    if (last == "INSTR") {
        detail = "VXI-11 instruments (TCPIP::host::INSTR) are not offered; name the instrument's raw SCPI "
                 "socket instead, as TCPIP::host::port::SOCKET";
        return VI_ERROR_RSRC_NFOUND;
    }
    // allDigits has to come before std::stoul, which throws on text that is no number. Ports 1 to
    // 65535 pass.
    if (parts.size() != 4 || last != "SOCKET" || parts[1].empty() || !allDigits(parts[2]) ||
        std::stoul(std::string(parts[2])) == 0 || std::stoul(std::string(parts[2])) > 65535) {
        detail = "a socket resource is named TCPIP::host::port::SOCKET";
        return VI_ERROR_INV_RSRC_NAME;
    }
    out.kind = ResourceKind::Socket;
    out.host = parts[1];
    out.port = parts[2];
    // The board number is left out, so "TCPIP::h::5025::SOCKET" and "TCPIP0::h::5025::SOCKET"
    // share one key.
    out.key = keyOf("tcpip-", out.host + "-" + out.port);
    return VI_SUCCESS;
}

ViStatus parseDevice(const std::vector<std::string_view>& parts, std::string_view deviceFolder, bool serial,
                     ResourceAddress& out, std::string& detail)
{
    // Cut from the name as the caller wrote it, not from an upper-case copy, because device paths
    // are case-sensitive.
    std::string_view rest = parts[0].substr(serial ? 4 : 3);
    const bool instr = parts.size() == 2 && asciiUpper(parts[1]) == "INSTR";
    if (!serial && !instr && parts.size() > 2 && asciiUpper(parts.back()) == "INSTR") {
        detail = "USB instruments are named USB<n>::INSTR after the driver's device file usbtmc<n>";
        return VI_ERROR_RSRC_NFOUND;
    }
    if (instr && serial && !rest.empty() && rest[0] == '/') {
        out.device = rest;
    } else if (instr && allDigits(rest) && (!serial || std::stoul(std::string(rest)) > 0)) {
        // Serial names count from 1 but ttyS nodes from 0: ASRL1 leads to ttyS0, while USB0 leads
        // to usbtmc0. ASRL0 was refused by the condition above, since n - 1 would wrap around.
        unsigned long n = std::stoul(std::string(rest));
        out.device =
            std::string(deviceFolder) + (serial ? "/ttyS" + std::to_string(n - 1) : "/usbtmc" + std::to_string(n));
    } else {
        detail = serial ? "a serial resource is named ASRL<n>::INSTR or ASRL/path/of/device::INSTR"
                        : "a USB resource is named USB<n>::INSTR";
        return VI_ERROR_INV_RSRC_NAME;
    }
    out.kind = serial ? ResourceKind::Serial : ResourceKind::Usbtmc;
    out.key = deviceKey(out.device);
    return VI_SUCCESS;
}

// Waits until fd is ready for events, at most timeoutMs.
ViStatus waitFor(int fd, short events, int timeoutMs, std::string& detail)
{
    // The deadline is fixed once, so a signal that interrupts poll() does not lengthen the wait:
    // interrupted after 300 of 2000 ms, the next round waits 1700. A time-out of 0 checks
    // readiness without waiting.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{fd, events, 0};
        int n = ::poll(&p, 1, static_cast<int>(std::max<long long>(left, 0)));
        // An error or hang-up on fd also counts as ready; the read or write that follows then
        // reports it.
        if (n > 0)
            return VI_SUCCESS;
        if (n == 0) {
            detail = "the instrument did not answer within " + std::to_string(timeoutMs) + " ms";
            return VI_ERROR_TMO;
        }
        if (errno != EINTR) {
            detail = errnoText(errno);
            return VI_ERROR_IO;
        }
    }
}

ViStatus ioFailure(int error, std::string& detail)
{
    detail = errnoText(error);
    if (error == EPIPE || error == ECONNRESET || error == EIO || error == ENODEV || error == ENXIO)
        return VI_ERROR_CONN_LOST;
    return VI_ERROR_IO;
}

// A connection through one file descriptor, in non-blocking mode, with
// every wait done by poll().
class PolledTransport : public Transport {
public:
    // Takes ownership of fd, which must already be non-blocking: otherwise a large write could
    // block past the deadline although poll() had reported room.
    PolledTransport(int fd, ViAttrState type) : fd_(fd), type_(type) {}
    ~PolledTransport() override { ::close(fd_); }
    // A copy would close the same descriptor a second time.
    PolledTransport(const PolledTransport&) = delete;
    PolledTransport& operator=(const PolledTransport&) = delete;

    ViAttrState interfaceType() const override { return type_; }

    ViStatus send(std::string_view data, int timeoutMs, std::string& detail) override
    {
        // One deadline covers all of data, however many pieces it takes to send.
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!data.empty()) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (ViStatus s = waitFor(fd_, POLLOUT, static_cast<int>(std::max<long long>(left, 0)), detail); failed(s))
                return s;
            ssize_t n = writeSome(data);
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                return ioFailure(errno, detail);
            // The kernel may take only a part: if 600 of 1000 bytes go out, the next round offers
            // the remaining 400.
            if (n > 0)
                data.remove_prefix(static_cast<std::size_t>(n));
        }
        return VI_SUCCESS;
    }

    // Returns with the first bytes that arrive, often fewer than size, so a caller that needs more
    // calls again. size must be at least 1, because a read of 0 bytes returns 0 and would pass for
    // a closed connection.
    ViStatus receive(char* into, std::size_t size, int timeoutMs, std::size_t& got, bool& messageEnd,
                     std::string& detail) override
    {
        got = 0;
        messageEnd = false;
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (ViStatus s = waitFor(fd_, POLLIN, static_cast<int>(std::max<long long>(left, 0)), detail); failed(s))
                return s;
            ssize_t n = ::read(fd_, into, size);
            if (n > 0) {
                got = static_cast<std::size_t>(n);
                return VI_SUCCESS;
            }
            if (n == 0) {
                detail = "the instrument closed the connection";
                return VI_ERROR_CONN_LOST;
            }
            if (errno != EAGAIN && errno != EINTR)
                return ioFailure(errno, detail);
        }
    }

protected:
    // Replaceable because a socket needs a flag that write() cannot take.
    virtual ssize_t writeSome(std::string_view data) { return ::write(fd_, data.data(), data.size()); }
    int fd() const { return fd_; }

private:
    int fd_;
    ViAttrState type_;
};

class SocketTransport : public PolledTransport {
public:
    explicit SocketTransport(int fd) : PolledTransport(fd, VI_INTF_TCPIP) {}

protected:
    // Without MSG_NOSIGNAL, sending on a connection the other end has closed raises SIGPIPE, which
    // by default ends the process. With it the call fails with EPIPE, which ioFailure turns into
    // VI_ERROR_CONN_LOST.
    ssize_t writeSome(std::string_view data) override { return ::send(fd(), data.data(), data.size(), MSG_NOSIGNAL); }
};

speed_t speedOf(std::uint32_t baud)
{
    static constexpr std::pair<std::uint32_t, speed_t> kSpeeds[] = {
        {300, B300},     {1200, B1200},   {2400, B2400},   {4800, B4800},     {9600, B9600},
        {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400}};
    for (auto [rate, speed] : kSpeeds)
        if (rate == baud)
            return speed;
    // B0 stands for "not offered". It must not reach the port, where termios takes it as a request
    // to hang up.
    return B0;
}

class SerialTransport : public PolledTransport {
public:
    explicit SerialTransport(int fd) : PolledTransport(fd, VI_INTF_ASRL) {}

    bool setBaud(std::uint32_t baud) override
    {
        // Starts from the current settings so that only the speed changes and the raw mode set by
        // openSerial stays.
        termios t{};
        speed_t speed = speedOf(baud);
        if (speed == B0 || ::tcgetattr(fd(), &t) != 0)
            return false;
        ::cfsetispeed(&t, speed);
        ::cfsetospeed(&t, speed);
        return ::tcsetattr(fd(), TCSANOW, &t) == 0;
    }
};

// The kernel's USBTMC driver: a read asks the device for its answer and
// waits for it under the driver's own time-out (set per call), ending at
// the end of the device's message. A device file that does not take the
// driver's time-out is waited on with poll() instead.
class UsbtmcTransport : public Transport {
public:
    // fd must be blocking when driver is true, so that the driver does the waiting, and
    // non-blocking otherwise; openUsbtmc arranges this.
    UsbtmcTransport(int fd, bool driver) : fd_(fd), driver_(driver) {}
    ~UsbtmcTransport() override { ::close(fd_); }
    UsbtmcTransport(const UsbtmcTransport&) = delete;
    UsbtmcTransport& operator=(const UsbtmcTransport&) = delete;

    ViAttrState interfaceType() const override { return VI_INTF_USB; }
    bool framesMessages() const override { return driver_; }

    ViStatus send(std::string_view data, int timeoutMs, std::string& detail) override
    {
        while (!data.empty()) {
            if (ViStatus s = prepare(POLLOUT, timeoutMs, detail); failed(s))
                return s;
            ssize_t n = ::write(fd_, data.data(), data.size());
            if (n < 0 && errno != EINTR && errno != EAGAIN)
                return failure(errno, timeoutMs, detail);
            if (n > 0)
                data.remove_prefix(static_cast<std::size_t>(n));
        }
        return VI_SUCCESS;
    }

    ViStatus receive(char* into, std::size_t size, int timeoutMs, std::size_t& got, bool& messageEnd,
                     std::string& detail) override
    {
        got = 0;
        for (;;) {
            if (ViStatus s = prepare(POLLIN, timeoutMs, detail); failed(s))
                return s;
            ssize_t n = ::read(fd_, into, size);
            if (n > 0) {
                got = static_cast<std::size_t>(n);
                // A short read means the message is over: 40 bytes for a size of 1024 sets
                // messageEnd, a filled buffer does not. Without the driver it stays false and the
                // reader has to look for a terminator.
                messageEnd = driver_ && got < size;
                return VI_SUCCESS;
            }
            if (n == 0) {
                detail = "the instrument sent nothing";
                // The driver's empty answer counts as no reply yet; on any other file, 0 after
                // poll() reported it ready means end of file.
                return driver_ ? VI_ERROR_TMO : VI_ERROR_CONN_LOST;
            }
            if (errno != EINTR && errno != EAGAIN)
                return failure(errno, timeoutMs, detail);
        }
    }

private:
    ViStatus prepare(short events, int timeoutMs, std::string& detail)
    {
        if (!driver_)
            return waitFor(fd_, events, timeoutMs, detail);
        // The driver takes no time-out below 100 ms.
        std::uint32_t ms = static_cast<std::uint32_t>(std::max(timeoutMs, 100));
        // driverTimeout_ starts at 0, a value ms cannot have, so the first call sets the time-out.
        // Later calls skip the ioctl while the value is unchanged, and a refused value is tried
        // again next time.
        if (ms != driverTimeout_ && ::ioctl(fd_, USBTMC_IOCTL_SET_TIMEOUT, &ms) == 0)
            driverTimeout_ = ms;
        return VI_SUCCESS;
    }
    ViStatus failure(int error, int timeoutMs, std::string& detail)
    {
        // This is how the driver reports that its own time-out ran out.
        if (error == ETIMEDOUT) {
            detail = "the instrument did not answer within " + std::to_string(timeoutMs) + " ms";
            return VI_ERROR_TMO;
        }
        return ioFailure(error, detail);
    }

    int fd_;
    bool driver_;
    std::uint32_t driverTimeout_ = 0;
};

ViStatus openFailure(int error, const std::string& path, std::string& detail)
{
    detail = path + ": " + errnoText(error);
    if (error == EBUSY)
        return VI_ERROR_RSRC_BUSY;
    // Missing rights also answer "not found"; only the text in detail tells them from an absent
    // device.
    if (error == ENOENT || error == ENODEV || error == ENXIO || error == EACCES || error == EPERM)
        return VI_ERROR_RSRC_NFOUND;
    return VI_ERROR_SYSTEM_ERROR;
}

// fd must be non-blocking, or connect() itself would wait without regard to timeoutMs.
ViStatus connectWithin(int fd, const addrinfo& a, int timeoutMs, std::string& detail)
{
    if (::connect(fd, a.ai_addr, a.ai_addrlen) == 0)
        return VI_SUCCESS;
    if (errno != EINPROGRESS)
        return ioFailure(errno, detail);
    if (ViStatus s = waitFor(fd, POLLOUT, timeoutMs, detail); failed(s))
        return s;
    // The socket turns writable when the attempt fails as well as when it succeeds; SO_ERROR tells
    // which, with 0 for connected.
    int error = 0;
    socklen_t len = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0)
        error = errno;
    if (error == 0)
        return VI_SUCCESS;
    detail = errnoText(error);
    // The host answered, but nothing takes the connection now: an instrument
    // that serves one client at a time refuses the others while it is busy.
    if (error == ECONNREFUSED)
        return VI_ERROR_RSRC_BUSY;
    return VI_ERROR_RSRC_NFOUND;
}

} // namespace

// True only says that c is unprotected; the caller still compares it with its terminator. In
// "#15HELLO" plus a line feed, '1' announces one length digit, '5' sets dataLeft_ to 5, the five
// letters count it down to 0, and the line feed then returns true.
bool ReplyFramer::mayTerminate(unsigned char c) noexcept
{
    switch (state_) {
    case State::Data:
        // Data is entered only with dataLeft_ above 0; from 0 the unsigned count would wrap and
        // swallow the replies that follow.
        if (--dataLeft_ == 0)
            state_ = State::Text;
        return false;
    case State::Digits:
        if (c >= '0' && c <= '9') {
            dataLeft_ = dataLeft_ * 10 + (c - '0');
            // A block of length zero, "#10", has no data bytes and goes straight back to Text.
            if (--digitsLeft_ == 0)
                state_ = dataLeft_ ? State::Data : State::Text;
            return false;
        }
        // Not a block after all. The byte still goes through the tests below, since it may itself
        // open a string or a new block.
        state_ = State::Text;
        break;
    case State::Hash:
        // '0' is left out: "#0" gives no length to count, so what follows is read as text and a
        // terminator can end it.
        if (c >= '1' && c <= '9') {
            digitsLeft_ = c - '0';
            dataLeft_ = 0;
            state_ = State::Digits;
            return false;
        }
        state_ = State::Text;
        break;
    case State::Quoted:
        // A doubled quote inside a string closes it and opens it again at once, so the rest stays
        // protected.
        if (c == static_cast<unsigned char>(quote_))
            state_ = State::Text;
        // A line feed ends even a string that was never closed.
        return c == '\n';
    case State::Text: break;
    }
    if (c == '#') {
        state_ = State::Hash;
        return false;
    }
    if (c == '"' || c == '\'') {
        state_ = State::Quoted;
        quote_ = static_cast<char>(c);
        return false;
    }
    return true;
}

ViStatus parseResource(std::string_view name, std::string_view deviceFolder, ResourceAddress& out, std::string& detail)
{
    const std::vector<std::string_view> parts = splitName(name);
    const std::string head = asciiUpper(parts[0]);
    // After TCPIP only a board number or nothing may follow; for ASRL and USB, parseDevice checks
    // the rest.
    if (parts.size() >= 2 && head.rfind("TCPIP", 0) == 0 && (head.size() == 5 || allDigits(head.substr(5))))
        return parseSocket(parts, out, detail);
    if (parts.size() >= 2 && head.rfind("ASRL", 0) == 0)
        return parseDevice(parts, deviceFolder, true, out, detail);
    if (parts.size() >= 2 && head.rfind("USB", 0) == 0)
        return parseDevice(parts, deviceFolder, false, out, detail);
    detail = "\"" + std::string(name) + "\" is not a resource name";
    return VI_ERROR_INV_RSRC_NAME;
}

ViStatus openSocket(const ResourceAddress& address, int timeoutMs, std::unique_ptr<Transport>& out, std::string& detail)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Keeps getaddrinfo from listing each address once per socket type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (int e = ::getaddrinfo(address.host.c_str(), address.port.c_str(), &hints, &found); e != 0) {
        detail = address.host + ": " + ::gai_strerror(e);
        return VI_ERROR_RSRC_NFOUND;
    }
    // Stands if no socket can be created for any address; otherwise the last attempt decides.
    ViStatus status = VI_ERROR_RSRC_NFOUND;
    for (addrinfo* a = found; a; a = a->ai_next) {
        int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        status = connectWithin(fd, *a, timeoutMs, detail);
        if (!failed(status)) {
            // Commands are short, and without this the kernel may hold one back until earlier data
            // is acknowledged.
            int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            // From here the transport owns fd; descriptors of failed attempts are closed below.
            out = std::make_unique<SocketTransport>(fd);
            break;
        }
        ::close(fd);
    }
    ::freeaddrinfo(found);
    if (failed(status))
        detail = address.host + " port " + address.port + ": " + detail;
    return status;
}

ViStatus openSerial(const ResourceAddress& address, std::unique_ptr<Transport>& out, std::string& detail)
{
    // O_NOCTTY keeps the port from becoming the controlling terminal. O_NONBLOCK lets the open
    // return without waiting for a carrier signal, and PolledTransport relies on it afterwards.
    int fd = ::open(address.device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return openFailure(errno, address.device, detail);
    termios t{};
    // Also serves as the test for a terminal device, as the call fails on other files.
    if (::tcgetattr(fd, &t) != 0) {
        ::close(fd);
        detail = address.device + " is not a serial port";
        return VI_ERROR_RSRC_NFOUND;
    }
    // Other programs that open the port now get "busy".
    ::ioctl(fd, TIOCEXCL);
    ::cfmakeraw(&t);
    // CSIZE masks all the character size bits, so it is cleared before CS8 is set. The result is 8
    // data bits, no parity, one stop bit and no hardware flow control; CLOCAL ignores the modem
    // control lines.
    t.c_cflag &= ~(CSTOPB | PARENB | CSIZE | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    // With both at 0 a read returns at once with what is there, leaving the waiting to poll().
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    ::cfsetispeed(&t, B9600);
    ::cfsetospeed(&t, B9600);
    if (::tcsetattr(fd, TCSANOW, &t) != 0) {
        // The text is made before close(), which may change errno.
        detail = address.device + ": " + errnoText(errno);
        ::close(fd);
        return VI_ERROR_SYSTEM_ERROR;
    }
    ::tcflush(fd, TCIOFLUSH);
    out = std::make_unique<SerialTransport>(fd);
    return VI_SUCCESS;
}

ViStatus openUsbtmc(const ResourceAddress& address, std::unique_ptr<Transport>& out, std::string& detail)
{
    int fd = ::open(address.device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return openFailure(errno, address.device, detail);
    std::uint32_t ms = 0;
    // Only whether the call is accepted matters here; the value in ms is not used.
    const bool driver = ::ioctl(fd, USBTMC_IOCTL_GET_TIMEOUT, &ms) == 0;
    if (!driver)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    out = std::make_unique<UsbtmcTransport>(fd, driver);
    return VI_SUCCESS;
}

bool isPresentSerialPort(const std::string& path)
{
    // A port that cannot be opened counts as absent, including one that another program holds
    // exclusively.
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    serial_struct info{};
    bool present = ::ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type != PORT_UNKNOWN;
    ::close(fd);
    return present;
}

} // namespace platform::visa
