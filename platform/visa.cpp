/*
 * Finds, opens and talks to measuring instruments through numbered handles. A ResourceManager
 * turns a resource name into a transport and wraps it in a Session, then looks that session up for
 * later calls on its handle. A session's write drops what is left of an earlier reply before it
 * sends, and its read either takes a message as the transport frames it or cuts a byte stream at a
 * terminator. Sessions on one instrument exclude each other through a lock file, which reads and
 * writes probe first. Failures keep a detail beside their status, which StatusDesc adds to the
 * general text when asked about that same status.
 */
#include "platform/visa.h"

#include "platform/registry.h"
#include "platform/text.h"
#include "platform/visa_transport.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace platform::visa {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kInstrumentsSection = "Instruments";
constexpr std::size_t kChunk = 4096;

// A deadline already passed gives 0, so the caller's next wait becomes a poll and not a negative
// time-out. Part milliseconds are cut off: 0.9 ms left also gives 0.
int millisecondsLeft(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

// An advisory lock file that stands for one instrument. flock() locks
// belong to the open file, so two sessions of one process exclude each
// other as two processes do.
class LockFile {
public:
    // A failed open is kept as a negative descriptor and reported by lock(), so the instrument can
    // still be used without locking. O_CLOEXEC matters because a program started from here would
    // otherwise inherit the open file and keep its lock alive.
    explicit LockFile(std::string path)
        : path_(std::move(path)), fd_(::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666))
    {
    }
    ~LockFile()
    {
        // Closing the descriptor also gives up a lock still held, so a session may end without
        // unlocking. The file itself stays in the folder for the next session.
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same descriptor a second time.
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    // Takes the lock, or counts one more level when this session already has it. A nested call
    // returns at once, whatever the time-out, and needs an unlock() of its own.
    ViStatus lock(ViUInt32 timeoutMs, std::string& detail)
    {
        if (depth_ > 0) {
            ++depth_;
            return VI_SUCCESS_NESTED_EXCLUSIVE;
        }
        if (fd_ < 0) {
            detail = "cannot open the lock file " + path_;
            return VI_ERROR_SYSTEM_ERROR;
        }
        // flock() has no time-out of its own, so the lock is tried without blocking every 10 ms
        // until the deadline.
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            // A lock held by another and an interrupted call are worth another try; other errors
            // would not go away by waiting.
            if (errno != EWOULDBLOCK && errno != EINTR) {
                detail = path_ + ": " + std::strerror(errno);
                return VI_ERROR_SYSTEM_ERROR;
            }
            // The deadline is looked at after an attempt, so a time-out of 0 still tries once.
            if (Clock::now() >= deadline) {
                detail = "another session holds the instrument's lock";
                return timeoutMs == VI_TMO_IMMEDIATE ? VI_ERROR_RSRC_LOCKED : VI_ERROR_TMO;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        depth_ = 1;
        return VI_SUCCESS;
    }
    bool unlock()
    {
        if (depth_ == 0)
            return false;
        // After two lock() calls the depth is 2: the first unlock() leaves 1 and keeps the file
        // locked, the second reaches 0 and releases it.
        if (--depth_ == 0)
            ::flock(fd_, LOCK_UN);
        return true;
    }
    // Whether another session holds the lock while this one holds none.
    bool heldElsewhere() const
    {
        // This test has to come before the probe: flock() on a descriptor that holds the exclusive
        // lock would convert it to a shared one, and the LOCK_UN below would then drop it.
        if (depth_ > 0 || fd_ < 0)
            return false;
        // A shared lock is enough to run into an exclusive one, and two sessions probing at the
        // same moment do not take each other for a holder.
        if (::flock(fd_, LOCK_SH | LOCK_NB) != 0)
            return errno == EWOULDBLOCK;
        ::flock(fd_, LOCK_UN);
        return false;
    }

private:
    std::string path_;
    int fd_;
    int depth_ = 0;
};

// Picks the configured folder, then the user's runtime folder, then /tmp. Sessions exclude each
// other only when they arrive at the same folder.
std::string lockFolderOf(const Config& config)
{
    if (!config.lockFolder.empty())
        return config.lockFolder;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && *runtime ? runtime : "/tmp";
}

// The device files of one kind ("usbtmc", "ttyUSB", ...) in a folder, by number.
std::vector<std::pair<unsigned long, std::string>> numberedDevices(const std::string& folder, std::string_view stem)
{
    std::vector<std::pair<unsigned long, std::string>> found;
    std::error_code ec;
    // With the error code given, a folder that cannot be opened yields an empty list and no
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::string name = entry.path().filename().string();
        // At least one and at most six characters may follow the stem. The upper bound keeps
        // std::stoul below from overflowing.
        if (name.size() <= stem.size() || name.size() > stem.size() + 6 || name.compare(0, stem.size(), stem) != 0)
            continue;
        std::string_view digits = std::string_view(name).substr(stem.size());
        if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            found.emplace_back(std::stoul(std::string(digits)), entry.path().string());
    }
    // Pairs sort by number first, so ttyUSB2 comes before ttyUSB10, which an ordering by name
    // would reverse.
    std::sort(found.begin(), found.end());
    return found;
}

// One item of a search expression with what may repeat it.
struct ExpressionItem {
    bool any = false;
    bool negate = false;
    std::vector<std::pair<char, char>> ranges; // lower-case; a single character is a range of one
    char repeat = 0;                           // 0, '*' or '+'

    // The ranges hold lower-case letters, so the character is lowered before the comparison. For
    // "[^0-9]" and 'A', in is false and negate is true, so the item matches.
    bool matches(char c) const
    {
        if (any)
            return true;
        const char lower = asciiLower(c);
        bool in = std::any_of(ranges.begin(), ranges.end(),
                              [lower](auto r) { return lower >= r.first && lower <= r.second; });
        return in != negate;
    }
};

// Reads "[...]" from expr at i (on the '['); false when it is not closed.
bool parseSet(std::string_view expr, std::size_t& i, ExpressionItem& item)
{
    std::size_t j = i + 1;
    if (j < expr.size() && expr[j] == '^') {
        item.negate = true;
        ++j;
    }
    // The first ']' closes the set, even directly after the opening. So "[]" has no ranges and
    // matches nothing, while "[^]" matches any character.
    for (; j < expr.size() && expr[j] != ']'; ++j) {
        char lo = asciiLower(expr[j]);
        char hi = lo;
        // A '-' makes a range only with a character other than ']' after it: "[0-9]" is one range,
        // "[a-]" is the two characters 'a' and '-'.
        if (j + 2 < expr.size() && expr[j + 1] == '-' && expr[j + 2] != ']') {
            hi = asciiLower(expr[j + 2]);
            j += 2;
        }
        item.ranges.emplace_back(lo, hi);
    }
    // Leaves i on the ']', which the caller's loop then steps over.
    i = j;
    return j < expr.size();
}

// Splits the expression into items, each with its repeat sign. Grouping and alternation are
// refused and not taken literally; inside a set or after a backslash the same characters are
// ordinary.
bool parseExpression(std::string_view expr, std::vector<ExpressionItem>& items)
{
    for (std::size_t i = 0; i < expr.size(); ++i) {
        const char c = expr[i];
        if (std::string_view("(|){}&").find(c) != std::string_view::npos)
            return false;
        // A repeat sign belongs to the item before it, so one at the start or a second in a row
        // ("a**") makes the expression bad.
        if (c == '*' || c == '+') {
            if (items.empty() || items.back().repeat)
                return false;
            items.back().repeat = c;
            continue;
        }
        ExpressionItem item;
        if (c == '?') {
            item.any = true;
        } else if (c == '[') {
            if (!parseSet(expr, i, item))
                return false;
        } else {
            // A backslash makes the next character literal. The index moves only when there is a
            // backslash, and one at the very end has nothing to escape.
            if (c == '\\' && ++i == expr.size())
                return false;
            item.ranges.emplace_back(asciiLower(expr[i]), asciiLower(expr[i]));
        }
        items.push_back(std::move(item));
    }
    return true;
}

} // namespace

// Matches the whole name without regard to case. It follows all possible positions at once instead
// of backtracking: for "a?*" on "ab", reach holds {0}, then {1} after 'a', then {1, 2} after "?*",
// and 2 is the name's length, so it matches. A bad expression sets bad and returns false.
bool matchesExpression(std::string_view expression, std::string_view name, bool& bad)
{
    std::vector<ExpressionItem> items;
    bad = !parseExpression(expression, items);
    if (bad)
        return false;
    // reach[k]: the first k characters of the name match the items so far.
    const std::size_t n = name.size();
    // One more entry than the name has characters, since 0 and n are both valid positions. Nothing
    // has been consumed at the start, so only position 0 is set.
    std::string reach(n + 1, '\0');
    reach.front() = 1;
    for (const ExpressionItem& item : items) {
        std::string next(n + 1, '\0');
        for (std::size_t at = 0; at <= n; ++at) {
            if (!reach[at])
                continue;
            // '*' may match nothing, so the position itself stays reachable. '+' lacks this step
            // and therefore needs at least one character.
            if (item.repeat == '*')
                next[at] = 1;
            // A repeated item marks the position after each further matching character; an item
            // without a repeat stops after its first.
            for (std::size_t j = at; j < n && item.matches(name[j]); ++j) {
                next[j + 1] = 1;
                if (!item.repeat)
                    break;
            }
        }
        reach.swap(next);
    }
    // The match must use up the name: "USB" alone does not find "USB0::INSTR".
    return reach[n] != 0;
}

namespace {

// Whether a resource answers a search. A raw socket is how this library
// reaches an instrument over TCP, so a search for instruments ("...INSTR")
// also finds the "...::SOCKET" resources.
bool answersSearch(std::string_view expr, std::string_view name)
{
    // The flag is not passed on, because FindRsrc has refused a bad expression before it gets
    // here.
    bool bad = false;
    if (matchesExpression(expr, name, bad))
        return true;
    constexpr std::string_view kSocket = "::SOCKET";
    if (name.size() < kSocket.size() || !equalsNoCase(name.substr(name.size() - kSocket.size()), kSocket))
        return false;
    // The ending is swapped and the name tried again: "TCPIP0::host::5025::SOCKET" is also tested
    // as "TCPIP0::host::5025::INSTR", so "?*INSTR" finds it.
    std::string asInstrument(name.substr(0, name.size() - kSocket.size()));
    return matchesExpression(expr, asInstrument + "::INSTR", bad);
}

} // namespace

// One open instrument: its connection, its attributes, its lock and what
// has arrived of a reply but was not read yet.
class Session {
public:
    Session(std::unique_ptr<Transport> transport, ResourceKind kind, std::string lockPath)
        : transport_(std::move(transport)), kind_(kind), lock_(std::move(lockPath))
    {
    }

    // Records the status with its detail and hands the status back, so that callers can return the
    // call directly.
    ViStatus fail(ViStatus status, std::string detail)
    {
        lastStatus_ = status;
        lastDetail_ = std::move(detail);
        return status;
    }
    // Gives the detail only for the status recorded last, so that an old explanation is not
    // attached to another error. A success does not clear it, and the pointer refers to text that
    // the next fail() replaces.
    const std::string* detailFor(ViStatus status) const
    {
        return status == lastStatus_ && !lastDetail_.empty() ? &lastDetail_ : nullptr;
    }

    ViStatus write(std::string_view data, ViUInt32* written);
    ViStatus read(char* out, ViUInt32 count, ViUInt32* got);
    ViStatus set(ViAttr attribute, ViAttrState value);
    ViStatus get(ViAttr attribute, ViAttrState& value) const;
    ViStatus lock(ViUInt32 timeoutMs)
    {
        std::string detail;
        ViStatus s = lock_.lock(timeoutMs, detail);
        return failed(s) ? fail(s, detail) : s;
    }
    ViStatus unlock()
    {
        return lock_.unlock() ? VI_SUCCESS : fail(VI_ERROR_SESN_NLOCKED, "this session holds no lock");
    }

private:
    // set() refuses time-outs above INT_MAX, which keeps this cast in range.
    int timeout() const { return static_cast<int>(timeoutMs_); }
    // The status with which byte c ends a reply, or VI_SUCCESS_MAX_CNT when it does not.
    ViStatus endingOf(unsigned char c) const;
    ViStatus readStream(char* out, ViUInt32 count, ViUInt32& got);
    void dropPending()
    {
        pending_.clear();
        pendingAt_ = 0;
        framer_.reset();
    }
    // Drops what was received and not read, and what has arrived meanwhile
    // (up to a bound, against a device that never stops sending).
    void discardStale()
    {
        // The framer is reset along with the bytes, because its state belongs to the reply being
        // thrown away. A transport that frames messages itself is not drained.
        dropPending();
        if (transport_->framesMessages())
            return;
        pending_.resize(kChunk);
        std::size_t n = 0;
        bool end = false;
        std::string ignored;
        // The time-out of 0 takes only what is already there, and the first failed receive ends
        // the loop. The bound is 256 chunks of 4096 bytes, 1 MiB in all.
        for (int chunks = 0; chunks < 256; ++chunks)
            if (failed(transport_->receive(pending_.data(), kChunk, 0, n, end, ignored)))
                break;
        pending_.clear();
    }

    std::unique_ptr<Transport> transport_;
    ResourceKind kind_;
    LockFile lock_;
    ViUInt32 timeoutMs_ = kDefaultTimeoutMs;
    bool termcharEnabled_ = false;
    unsigned char termchar_ = '\n';
    // The two end modes and the speed can be set on serial sessions only. By default a serial
    // reply ends at the termination character, while nothing is added to what is sent.
    ViAttrState endIn_ = VI_ASRL_END_TERMCHAR;
    ViAttrState endOut_ = VI_ASRL_END_NONE;
    ViAttrState baud_ = 9600;
    // Sees the bytes of a streamed reply in order and says which of them may end it, so its state
    // must last across reads of one reply and be reset between replies.
    ReplyFramer framer_;
    // Bytes from pendingAt_ onwards have been received but not handed out. They let a reply longer
    // than the caller's buffer continue in the next read.
    std::vector<char> pending_;
    std::size_t pendingAt_ = 0;
    ViStatus lastStatus_ = VI_SUCCESS;
    std::string lastDetail_;
};

ViStatus Session::write(std::string_view data, ViUInt32* written)
{
    if (written)
        *written = 0;
    // Checked before anything is discarded, so that a refused write does not swallow a reply meant
    // for the session holding the lock.
    if (lock_.heldElsewhere())
        return fail(VI_ERROR_RSRC_LOCKED, "another session holds the instrument's lock");
    // A new command makes what is left of an earlier reply stale.
    discardStale();
    std::string ended;
    // A socket message ends in a newline whatever termination character is set; a serial one uses
    // the session's character.
    const char end = kind_ == ResourceKind::Socket ? '\n' : static_cast<char>(termchar_);
    const bool addEnd =
        kind_ == ResourceKind::Socket || (kind_ == ResourceKind::Serial && endOut_ == VI_ASRL_END_TERMCHAR);
    // Adds the ending only when it is missing, so a caller's own is not doubled. An empty message
    // becomes the ending alone, and in the other cases ended stays empty and the data is sent as
    // given.
    if (addEnd && (data.empty() || data.back() != end)) {
        ended.reserve(data.size() + 1);
        ended.append(data).push_back(end);
    }
    std::string detail;
    ViStatus s = transport_->send(ended.empty() ? data : std::string_view(ended), timeout(), detail);
    if (failed(s))
        return fail(s, detail);
    // Reports the caller's bytes without the added ending: "*IDN?" on a socket sends 6 bytes and
    // reports 5.
    if (written)
        *written = static_cast<ViUInt32>(data.size());
    return VI_SUCCESS;
}

ViStatus Session::endingOf(unsigned char c) const
{
    // The order decides the status. On anything but a serial port a newline is the normal end, so
    // it gives VI_SUCCESS even when it is also the enabled termination character.
    if (c == '\n' && kind_ != ResourceKind::Serial)
        return VI_SUCCESS;
    if (c == termchar_ && kind_ == ResourceKind::Serial && endIn_ == VI_ASRL_END_TERMCHAR)
        return VI_SUCCESS;
    if (c == termchar_ && termcharEnabled_)
        return VI_SUCCESS_TERM_CHAR;
    return VI_SUCCESS_MAX_CNT;
}

ViStatus Session::readStream(char* out, ViUInt32 count, ViUInt32& got)
{
    // One deadline covers the whole read, so a device that sends a little at a time cannot stretch
    // the time-out with each chunk.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs_);
    while (got < count) {
        // The transport is asked only when the buffered bytes are used up, so the rest of an
        // earlier chunk is delivered first.
        if (pendingAt_ == pending_.size()) {
            pending_.resize(kChunk);
            std::size_t n = 0;
            bool end = false;
            std::string detail;
            ViStatus s = transport_->receive(pending_.data(), kChunk, millisecondsLeft(deadline), n, end, detail);
            if (failed(s)) {
                // The buffer was enlarged to a full chunk before the receive; left as it is, it
                // would pass for 4096 received bytes. Bytes already copied to out remain counted
                // in got.
                dropPending();
                if (s == VI_ERROR_TMO)
                    detail = "the instrument did not answer within " + std::to_string(timeoutMs_) + " ms";
                return fail(s, detail);
            }
            // Cuts the buffer down to what arrived. When that is nothing, the outer loop asks
            // again with the time left.
            pending_.resize(n);
            pendingAt_ = 0;
        }
        while (pendingAt_ < pending_.size() && got < count) {
            const unsigned char c = static_cast<unsigned char>(pending_[pendingAt_++]);
            out[got++] = static_cast<char>(c);
            // A byte the framer rules out is plain data, even when it has the value of a newline
            // or the termination character.
            if (!framer_.mayTerminate(c))
                continue;
            // Tested before the count is looked at again, so "12\\n" read with a count of 3
            // returns the ending status and not VI_SUCCESS_MAX_CNT. Bytes after the terminator
            // stay buffered for the next read.
            if (ViStatus s = endingOf(c); s != VI_SUCCESS_MAX_CNT) {
                framer_.reset();
                return s;
            }
        }
    }
    // The buffer is full and the reply has not ended. The framer is not reset, since the next read
    // carries on in the same reply.
    return VI_SUCCESS_MAX_CNT;
}

ViStatus Session::read(char* out, ViUInt32 count, ViUInt32* got)
{
    ViUInt32 n = 0;
    if (got)
        *got = 0;
    if (lock_.heldElsewhere())
        return fail(VI_ERROR_RSRC_LOCKED, "another session holds the instrument's lock");
    // Returns before the transport is touched, so an empty read neither waits nor consumes
    // anything.
    if (count == 0)
        return VI_SUCCESS_MAX_CNT;
    ViStatus s;
    // Here the transport says where a message ends, and the termination character plays no part.
    if (transport_->framesMessages()) {
        std::size_t size = 0;
        bool end = false;
        std::string detail;
        s = transport_->receive(out, count, timeout(), size, end, detail);
        if (failed(s))
            return fail(s, detail);
        n = static_cast<ViUInt32>(size);
        s = end ? VI_SUCCESS : VI_SUCCESS_MAX_CNT;
    } else {
        s = readStream(out, count, n);
    }
    // Set for a failed stream read too, so the caller learns how many bytes came before the error.
    if (got)
        *got = n;
    return s;
}

ViStatus Session::set(ViAttr attribute, ViAttrState value)
{
    const bool serial = kind_ == ResourceKind::Serial;
    auto badState = [&](const char* what) { return fail(VI_ERROR_NSUP_ATTR_STATE, what); };
    switch (attribute) {
    case VI_ATTR_INTF_TYPE: return VI_ERROR_ATTR_READONLY;
    case VI_ATTR_TMO_VALUE:
        // The limit also refuses VISA's infinite time-out, 0xFFFFFFFF, which does not fit the int
        // the transport is given.
        if (value > INT_MAX)
            return badState("every read has a time-out; give it in milliseconds");
        timeoutMs_ = static_cast<ViUInt32>(value);
        return VI_SUCCESS;
    case VI_ATTR_TERMCHAR_EN:
        if (value > VI_TRUE)
            return badState("the termination character is on (1) or off (0)");
        termcharEnabled_ = value == VI_TRUE;
        return VI_SUCCESS;
    case VI_ATTR_TERMCHAR:
        if (value > 0xFF)
            return badState("the termination character is one byte");
        termchar_ = static_cast<unsigned char>(value);
        return VI_SUCCESS;
    case VI_ATTR_ASRL_END_IN:
    case VI_ATTR_ASRL_END_OUT:
        // Leaving the switch reaches the final return, so other kinds of instrument answer that
        // they lack the attribute.
        if (!serial)
            break;
        if (value != VI_ASRL_END_NONE && value != VI_ASRL_END_TERMCHAR)
            return badState("a serial message ends with the termination character or not at all");
        (attribute == VI_ATTR_ASRL_END_IN ? endIn_ : endOut_) = value;
        return VI_SUCCESS;
    case VI_ATTR_ASRL_BAUD:
        if (!serial)
            break;
        // The range is tested first, so the cast cannot turn a too large value into another speed.
        // baud_ changes only once the port has accepted the value.
        if (value > UINT32_MAX || !transport_->setBaud(static_cast<std::uint32_t>(value)))
            return badState("the port does not take this speed");
        baud_ = value;
        return VI_SUCCESS;
    default: break;
    }
    return VI_ERROR_NSUP_ATTR;
}

// The serial attributes fill value before the kind decides the status, so value means something
// only with VI_SUCCESS.
ViStatus Session::get(ViAttr attribute, ViAttrState& value) const
{
    const bool serial = kind_ == ResourceKind::Serial;
    switch (attribute) {
    case VI_ATTR_INTF_TYPE: value = transport_->interfaceType(); return VI_SUCCESS;
    case VI_ATTR_TMO_VALUE: value = timeoutMs_; return VI_SUCCESS;
    case VI_ATTR_TERMCHAR_EN: value = termcharEnabled_ ? VI_TRUE : VI_FALSE; return VI_SUCCESS;
    case VI_ATTR_TERMCHAR: value = termchar_; return VI_SUCCESS;
    case VI_ATTR_ASRL_END_IN: value = endIn_; return serial ? VI_SUCCESS : VI_ERROR_NSUP_ATTR;
    case VI_ATTR_ASRL_END_OUT: value = endOut_; return serial ? VI_SUCCESS : VI_ERROR_NSUP_ATTR;
    case VI_ATTR_ASRL_BAUD: value = baud_; return serial ? VI_SUCCESS : VI_ERROR_NSUP_ATTR;
    default: return VI_ERROR_NSUP_ATTR;
    }
}

// --- Resource manager -------------------------------------------------------

ResourceManager::ResourceManager(Config config) : config_(std::move(config)) {}

// Defined here, where Session is a complete type, as destroying the sessions in the map requires.
ResourceManager::~ResourceManager() = default;

ViStatus OpenDefaultRM(std::unique_ptr<ResourceManager>& rm, Config config)
{
    rm = std::make_unique<ResourceManager>(std::move(config));
    return VI_SUCCESS;
}

// The pointer is borrowed from the map and ends with the session's Close; an unknown handle gives
// null.
Session* ResourceManager::find(ViSession vi) const
{
    auto it = sessions_.find(vi);
    return it == sessions_.end() ? nullptr : it->second.get();
}

ViStatus ResourceManager::fail(ViStatus status, std::string detail)
{
    lastStatus_ = status;
    lastDetail_ = std::move(detail);
    return status;
}

// Lists the configured names first and then the devices found. A name already listed is skipped
// without regard to case, so the configured spelling wins.
std::vector<std::string> ResourceManager::resources() const
{
    std::vector<std::string> names = configuredResources(config_.profile);
    auto add = [&](std::string name) {
        for (const std::string& known : names)
            if (equalsNoCase(known, name))
                return;
        names.push_back(std::move(name));
    };
    for (const auto& [n, path] : numberedDevices(config_.deviceFolder, "usbtmc"))
        add("USB" + std::to_string(n) + "::INSTR");
    // Serial resource numbers start at 1, so ttyS0 becomes ASRL1::INSTR. Ports that are not
    // present are left out.
    for (const auto& [n, path] : numberedDevices(config_.deviceFolder, "ttyS"))
        if (isPresentSerialPort(path))
            add("ASRL" + std::to_string(n + 1) + "::INSTR");
    // These ports go by their path and not a number, which keeps them apart from the ttyS ones:
    // /dev/ttyUSB0 becomes ASRL/dev/ttyUSB0::INSTR.
    for (std::string_view stem : {"ttyUSB", "ttyACM"})
        for (const auto& [n, path] : numberedDevices(config_.deviceFolder, stem))
            add("ASRL" + path + "::INSTR");
    return names;
}

ViStatus ResourceManager::FindRsrc(std::string_view expr, ViFindList& list, ViUInt32& count, std::string& first)
{
    count = 0;
    first.clear();
    bool bad = false;
    // Matching an empty name serves only to check the expression, so that a bad one is told apart
    // from one that finds nothing.
    matchesExpression(expr, "", bad);
    if (bad)
        return fail(VI_ERROR_INV_EXPR, "the search expression \"" + std::string(expr) + "\" is not understood");
    std::vector<std::string> matching;
    for (std::string& name : resources())
        if (answersSearch(expr, name))
            matching.push_back(std::move(name));
    if (matching.empty())
        return fail(VI_ERROR_RSRC_NFOUND, "no instrument matches \"" + std::string(expr) + "\"");
    count = static_cast<ViUInt32>(matching.size());
    // Copied before the names are moved into the list. The list starts at index 1 because the
    // caller gets name 0 here.
    first = matching.front();
    list = next_++;
    findLists_[list] = {std::move(matching), 1};
    return VI_SUCCESS;
}

ViStatus ResourceManager::FindNext(ViFindList list, std::string& name)
{
    name.clear();
    auto it = findLists_.find(list);
    if (it == findLists_.end())
        return VI_ERROR_INV_OBJECT;
    auto& [names, at] = it->second;
    if (at >= names.size())
        return fail(VI_ERROR_RSRC_NFOUND, "no more instruments in the list");
    // The position moves on with each name. At the end the list keeps answering that there are no
    // more until Close removes it.
    name = names[at++];
    return VI_SUCCESS;
}

ViStatus ResourceManager::openSession(std::string_view resource, std::unique_ptr<Session>& out)
{
    ResourceAddress address;
    std::string detail;
    std::unique_ptr<Transport> transport;
    ViStatus s = parseResource(resource, config_.deviceFolder, address, detail);
    if (!failed(s)) {
        // Connecting waits as long as a read does by default; the time-out
        // given to Open is the wait for the lock.
        switch (address.kind) {
        case ResourceKind::Socket: s = openSocket(address, kDefaultTimeoutMs, transport, detail); break;
        case ResourceKind::Serial: s = openSerial(address, transport, detail); break;
        case ResourceKind::Usbtmc: s = openUsbtmc(address, transport, detail); break;
        }
    }
    // Catches a name that did not parse as well as a connection that failed; out is set only on
    // success.
    if (failed(s))
        return fail(s, detail);
    // The lock file is named after the address key, so sessions whose addresses share a key
    // compete for the same lock.
    out = std::make_unique<Session>(std::move(transport), address.kind,
                                    lockFolderOf(config_) + "/korvalen-instrument-" + address.key + ".lock");
    return VI_SUCCESS;
}

ViStatus ResourceManager::Open(std::string_view resource, ViAccessMode mode, ViUInt32 openTimeoutMs, ViSession& vi)
{
    vi = 0;
    if (mode != VI_NO_LOCK && mode != VI_EXCLUSIVE_LOCK)
        return fail(VI_ERROR_INV_ACC_MODE, "an instrument opens with no lock or with an exclusive lock");
    std::unique_ptr<Session> session;
    if (ViStatus s = openSession(resource, session); failed(s))
        return s;
    // The lock is taken before the session gets a handle. When that fails, the session is
    // destroyed on return and its connection goes with it.
    if (mode == VI_EXCLUSIVE_LOCK) {
        if (ViStatus s = session->lock(openTimeoutMs); failed(s)) {
            // The detail has to be copied into the manager: it lives in the session, which is
            // about to go, and the caller has no handle to ask with.
            const std::string* detail = session->detailFor(s);
            return fail(s, detail ? *detail : std::string());
        }
    }
    vi = next_++;
    sessions_[vi] = std::move(session);
    return VI_SUCCESS;
}

ViStatus ResourceManager::Close(ViSession vi)
{
    // Closing the manager's handle closes all sessions and search lists, but the manager object
    // itself remains.
    if (vi == kManagerHandle) {
        sessions_.clear();
        findLists_.clear();
        return VI_SUCCESS;
    }
    // Sessions and lists draw their handles from one counter, so a number belongs to at most one
    // of the maps. Erasing a session also releases its lock.
    if (sessions_.erase(vi) || findLists_.erase(vi))
        return VI_SUCCESS;
    return VI_ERROR_INV_OBJECT;
}

ViStatus ResourceManager::Write(ViSession vi, const void* data, ViUInt32 count, ViUInt32* written)
{
    Session* s = find(vi);
    // A null pointer is accepted when the count is 0, so an empty message can be sent without a
    // buffer.
    if (!s || (!data && count))
        return VI_ERROR_INV_OBJECT;
    return s->write(std::string_view(static_cast<const char*>(data), count), written);
}

ViStatus ResourceManager::Read(ViSession vi, void* buffer, ViUInt32 count, ViUInt32* got)
{
    Session* s = find(vi);
    if (!s || (!buffer && count))
        return VI_ERROR_INV_OBJECT;
    return s->read(static_cast<char*>(buffer), count, got);
}

ViStatus ResourceManager::SetAttribute(ViSession vi, ViAttr attribute, ViAttrState value)
{
    Session* s = find(vi);
    return s ? s->set(attribute, value) : VI_ERROR_INV_OBJECT;
}

ViStatus ResourceManager::GetAttribute(ViSession vi, ViAttr attribute, ViAttrState& value)
{
    Session* s = find(vi);
    return s ? s->get(attribute, value) : VI_ERROR_INV_OBJECT;
}

ViStatus ResourceManager::Lock(ViSession vi, ViAccessMode lockType, ViUInt32 timeoutMs)
{
    Session* s = find(vi);
    if (!s)
        return VI_ERROR_INV_OBJECT;
    // Recorded on the session and not on the manager, because StatusDesc looks there for a
    // session's handle.
    if (lockType != VI_EXCLUSIVE_LOCK)
        return s->fail(VI_ERROR_INV_LOCK_TYPE, "only exclusive locks are offered");
    return s->lock(timeoutMs);
}

ViStatus ResourceManager::Unlock(ViSession vi)
{
    Session* s = find(vi);
    return s ? s->unlock() : VI_ERROR_INV_OBJECT;
}

// Appends the recorded detail in brackets when the status is the last one that failed on this
// handle. After a time-out of 2000 ms the general text is followed by "(the instrument did not
// answer within 2000 ms)". A handle that is not open gets the general text alone.
std::string ResourceManager::StatusDesc(ViSession vi, ViStatus status) const
{
    std::string text = statusText(status);
    const std::string* detail = nullptr;
    if (Session* s = find(vi))
        detail = s->detailFor(status);
    else if (vi == kManagerHandle && status == lastStatus_ && !lastDetail_.empty())
        detail = &lastDetail_;
    if (detail)
        text += " (" + *detail + ")";
    return text;
}

std::string statusText(ViStatus status)
{
    static constexpr std::pair<ViStatus, const char*> kTexts[] = {
        {VI_SUCCESS, "The operation completed successfully."},
        {VI_SUCCESS_TERM_CHAR, "The read ended at the termination character."},
        {VI_SUCCESS_MAX_CNT, "The read filled the whole count it was given."},
        {VI_SUCCESS_NESTED_EXCLUSIVE, "The exclusive lock was taken again; it is now nested."},
        {VI_ERROR_SYSTEM_ERROR, "A system error stopped the operation."},
        {VI_ERROR_INV_OBJECT, "The session or list is not open."},
        {VI_ERROR_RSRC_LOCKED, "Another session holds a lock on the instrument."},
        {VI_ERROR_INV_EXPR, "The search expression is not valid."},
        {VI_ERROR_RSRC_NFOUND, "The instrument was not found."},
        {VI_ERROR_INV_RSRC_NAME, "The resource name is not valid."},
        {VI_ERROR_INV_ACC_MODE, "The access mode is not valid."},
        {VI_ERROR_TMO, "The time-out expired before the operation completed."},
        {VI_ERROR_NSUP_ATTR, "The instrument does not have this attribute."},
        {VI_ERROR_NSUP_ATTR_STATE, "The attribute does not take this value."},
        {VI_ERROR_ATTR_READONLY, "The attribute can only be read."},
        {VI_ERROR_INV_LOCK_TYPE, "The lock type is not offered."},
        {VI_ERROR_IO, "An input/output error stopped the transfer."},
        {VI_ERROR_RSRC_BUSY, "The instrument exists but cannot be reached now; it is busy."},
        {VI_ERROR_SESN_NLOCKED, "The session holds no lock on the instrument."},
        {VI_ERROR_CONN_LOST, "The connection to the instrument was lost."},
    };
    for (auto [code, text] : kTexts)
        if (code == status)
            return text;
    // The longest result, with eight hex digits, takes 27 bytes including the terminator.
    char unknown[48];
    std::snprintf(unknown, sizeof unknown, "Unknown status 0x%08X.", static_cast<unsigned>(status));
    return unknown;
}

// --- Configured resources -------------------------------------------------

std::vector<std::string> configuredResources(std::string_view profile)
{
    std::vector<std::string> names;
    RegKey key = profileSectionKey(profile, kInstrumentsSection, false);
    if (!key)
        return names;
    // The value's name is the resource name and its text the description, so a value without a
    // name has nothing to offer.
    for (const RegValue& value : key.values())
        if (!value.name.empty())
            names.push_back(value.name);
    return names;
}

// Refuses an empty name, which configuredResources would skip. The name is not parsed here, so a
// malformed one is stored and fails only when it is opened.
bool addConfiguredResource(std::string_view resource, std::string_view description, std::string_view profile)
{
    if (resource.empty())
        return false;
    RegKey key = profileSectionKey(profile, kInstrumentsSection, true);
    return key && key.setString(resource, description) == RegError::Success;
}

} // namespace platform::visa
