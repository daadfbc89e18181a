/*
 * Lets programs call each other's dispatch objects over the session bus. On the serving side an
 * object gets an export path, publishing it under a ProgID adds a bus name and a second path, and
 * BusServer answers Members, Invoke and Release messages for both paths. On the calling side
 * BusDispatchProxy fetches the member table once and sends each call as an encoded value list;
 * by-reference arguments are written back from the answer. BusState ties objects, paths, names and
 * client references together under one mutex, which is not recursive.
 */
#include "platform/automation_bus.h"

#include "platform/paths.h"
#include "platform/process.h"
#include "platform/scoped_value.h"
#include "platform/text.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>
#include <QEventLoop>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace platform {

namespace {

constexpr const char* kInterface = "org.korvalen.Automation";
// The status follows as eight hexadecimal digits. The E is needed because an element of a D-Bus
// error name must not start with a digit.
constexpr const char* kErrorPrefix = "org.korvalen.Automation.Error.E";
constexpr const char* kRootPath = "/org/korvalen";
constexpr const char* kActivePrefix = "/org/korvalen/active/";
constexpr const char* kObjectPrefix = "/org/korvalen/objects/";
// Bounds the values in a list and the parameters of a member; a count that arrives from the bus is
// held against it before it sizes anything.
constexpr std::size_t kMaxValues = 256;

// Both limits are in milliseconds. They are atomic so that a setter on one thread and a call on
// another can use them without a lock.
std::atomic<int> g_callTimeout{30000};
std::atomic<int> g_startTimeout{30000};

QDBusConnection bus()
{
    return QDBusConnection::sessionBus();
}

// Latin-1 maps each byte to the character of the same number, so text passes through QString and
// back through ss with its bytes unchanged, also where Windows-1252 gives them another meaning.
QString qs(const std::string& s)
{
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

std::string ss(const QString& s)
{
    QByteArray b = s.toLatin1();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

// Whether a wait on this thread may run the event loop (so that the program
// keeps serving while it waits).
bool onEventLoopThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// ---- Names ----

bool isAsciiAlnum(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The ProgID's encoded elements; empty when it cannot be named.
std::vector<std::string> progIdElements(std::string_view progId)
{
    // An empty part makes the whole ProgID unusable, so an empty string, .A, A. and A..B all give
    // an empty result.
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = progId.find('.', start);
        std::string_view part =
            progId.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (part.empty())
            return {};
        parts.push_back(part);
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    auto allDigits = [](std::string_view p) {
        for (char c : p)
            if (c < '0' || c > '9')
                return false;
        return true;
    };
    // Drops one version number at the end, so Trova.Graph.5 and Trova.Graph share a name. A ProgID
    // that consists of a single number keeps it.
    if (parts.size() > 1 && allDigits(parts.back()))
        parts.pop_back();
    static const char hex[] = "0123456789ABCDEF";
    std::vector<std::string> out;
    for (std::string_view part : parts) {
        std::string e;
        for (std::size_t i = 0; i < part.size(); ++i) {
            unsigned char c = static_cast<unsigned char>(part[i]);
            if (c >= 'A' && c <= 'Z')
                c = static_cast<unsigned char>(c - 'A' + 'a');
            // An element of a bus name must not start with a digit, so a leading one is escaped
            // like any character outside letters and digits: 3D becomes _33d and A-B becomes
            // a_2Db. The underscore is escaped as well (_5F), so an underscore in the result
            // always begins an escape.
            bool leadingDigit = i == 0 && c >= '0' && c <= '9';
            if (isAsciiAlnum(c) && !leadingDigit) {
                e += static_cast<char>(c);
            } else {
                e += '_';
                e += hex[c >> 4];
                e += hex[c & 15];
            }
        }
        out.push_back(std::move(e));
    }
    return out;
}

bool isValidBusName(std::string_view name)
{
    if (name.empty() || name.size() > 255)
        return false;
    // Unique names such as :1.42 may have elements that start with a digit, well-known names may
    // not. Both kinds need at least two elements.
    bool unique = name.front() == ':';
    std::string_view rest = unique ? name.substr(1) : name;
    std::size_t elements = 0;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = rest.find('.', start);
        std::string_view e = rest.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (e.empty())
            return false;
        if (!unique && e.front() >= '0' && e.front() <= '9')
            return false;
        for (char c : e)
            if (!isAsciiAlnum(static_cast<unsigned char>(c)) && c != '_' && c != '-')
                return false;
        ++elements;
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    return elements >= 2;
}

bool isValidObjectPath(std::string_view path)
{
    if (path.empty() || path.front() != '/' || path.size() > 4096)
        return false;
    if (path.size() == 1)
        return true;
    if (path.back() == '/')
        return false;
    // Starts as the leading slash, so that //a is caught as an empty element in the same way as
    // /a//b.
    char prev = '/';
    for (std::size_t i = 1; i < path.size(); ++i) {
        char c = path[i];
        if (c == '/') {
            if (prev == '/')
                return false;
        } else if (!isAsciiAlnum(static_cast<unsigned char>(c)) && c != '_') {
            return false;
        }
        prev = c;
    }
    return true;
}

// ---- Value encoding ----
//
// A value list: u32 count, then per value a tag byte (the VarType) and its
// payload, little-endian: Int32 and Int32Ref 4 bytes, Bool 1 byte (0 or 1),
// Double 8 bytes (IEEE 754), String and StringRef u32 length and the bytes,
// Object u32 length and the service, u32 length and the path; Empty nothing.

class Encoder {
public:
    void u8(std::uint8_t v) { out_.append(static_cast<char>(v)); }
    void u32(std::uint32_t v)
    {
        // Low byte first, whatever the machine's own order: 0x80020005 goes out as 05 00 02 80.
        for (int i = 0; i < 4; ++i)
            u8(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void u64(std::uint64_t v)
    {
        for (int i = 0; i < 8; ++i)
            u8(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void bytes(const std::string& s)
    {
        // Checked before the cast below, so the 32-bit length prefix cannot be cut short.
        if (s.size() > 0x7FFFFFF)
            throw DispatchError(DispatchStatus::TypeMismatch, "text too long to pass to another program");
        u32(static_cast<std::uint32_t>(s.size()));
        out_.append(s.data(), static_cast<qsizetype>(s.size()));
    }
    // byValue: references go as the values they point at.
    void value(const Variant& v, bool byValue)
    {
        // Requests are encoded with byValue false, so that the receiver sees which arguments need
        // a variable to write to. Answers use true, because the caller already knows where each
        // value belongs. A null reference throws in toInt or toString.
        switch (v.type()) {
        case VarType::Empty: u8(static_cast<std::uint8_t>(VarType::Empty)); return;
        case VarType::Int32:
            u8(static_cast<std::uint8_t>(VarType::Int32));
            u32(static_cast<std::uint32_t>(v.toInt()));
            return;
        case VarType::Int32Ref:
            u8(static_cast<std::uint8_t>(byValue ? VarType::Int32 : VarType::Int32Ref));
            u32(static_cast<std::uint32_t>(v.toInt()));
            return;
        case VarType::Bool:
            u8(static_cast<std::uint8_t>(VarType::Bool));
            u8(v.toBool() ? 1 : 0);
            return;
        case VarType::Double: {
            u8(static_cast<std::uint8_t>(VarType::Double));
            double d = v.toDouble();
            std::uint64_t bits;
            // memcpy takes the bit pattern without breaking the aliasing rules, so infinities and
            // NaN arrive as such.
            std::memcpy(&bits, &d, sizeof bits);
            u64(bits);
            return;
        }
        case VarType::String:
            u8(static_cast<std::uint8_t>(VarType::String));
            bytes(v.toString());
            return;
        case VarType::StringRef:
            u8(static_cast<std::uint8_t>(byValue ? VarType::String : VarType::StringRef));
            bytes(v.toString());
            return;
        case VarType::Object: {
            std::shared_ptr<Dispatch> obj = v.toObject();
            // A null object travels as Empty, which toObject turns back into null on the other
            // side.
            if (!obj) {
                u8(static_cast<std::uint8_t>(VarType::Empty));
                return;
            }
            // For an object of this program this call also exports it, so passing an object as an
            // argument or result is enough to make it callable from the other program.
            BusObjectRef ref = busReferenceOf(obj);
            u8(static_cast<std::uint8_t>(VarType::Object));
            bytes(ref.service);
            bytes(ref.path);
            return;
        }
        case VarType::Reference: break;
        }
        throw DispatchError(DispatchStatus::TypeMismatch,
                            "an in-process reference cannot be passed to another program");
    }
    // Moves the bytes out, so an Encoder is good for one list.
    QByteArray take() { return std::move(out_); }

private:
    QByteArray out_;
};

[[noreturn]] void malformed(const char* what)
{
    throw DispatchError(DispatchStatus::TypeMismatch, std::string("malformed automation data: ") + what);
}

class Decoder {
public:
    // Keeps a reference to the bytes and no copy, so the array has to outlive the decoder. That is
    // why the callers put it in a named local variable first.
    explicit Decoder(const QByteArray& data) : data_(data) {}
    std::uint8_t u8()
    {
        need(1);
        return static_cast<std::uint8_t>(data_[static_cast<qsizetype>(pos_++)]);
    }
    // Built from single bytes that are each checked, so a list that ends inside a number throws
    // instead of giving a partial value.
    std::uint32_t u32()
    {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(u8()) << (8 * i);
        return v;
    }
    std::uint64_t u64()
    {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v |= static_cast<std::uint64_t>(u8()) << (8 * i);
        return v;
    }
    std::string bytes()
    {
        std::uint32_t n = u32();
        // Comes before the string is built: a length beyond the bytes that are left throws here
        // and reserves no memory for it.
        need(n);
        std::string s(data_.constData() + pos_, n);
        pos_ += n;
        return s;
    }
    std::size_t count()
    {
        std::uint32_t n = u32();
        if (n > kMaxValues)
            malformed("too many values");
        return n;
    }
    bool atEnd() const { return pos_ == static_cast<std::size_t>(data_.size()); }

    // One value. A by-reference value comes with its reference type and the
    // value it carries, so that the caller decides where it points.
    struct Item {
        VarType type = VarType::Empty;
        Variant value;
    };
    Item value()
    {
        Item item;
        std::uint8_t tag = u8();
        // A by-reference tag brings only the current value; BusServer::invoke makes the variable
        // it will point at. VarType::Reference has no case, so its tag ends as an unknown type,
        // just as Encoder refuses to write it.
        switch (tag) {
        case static_cast<std::uint8_t>(VarType::Empty): item.type = VarType::Empty; break;
        case static_cast<std::uint8_t>(VarType::Int32):
        case static_cast<std::uint8_t>(VarType::Int32Ref):
            item.type = static_cast<VarType>(tag);
            item.value = Variant::fromInt(static_cast<std::int32_t>(u32()));
            break;
        case static_cast<std::uint8_t>(VarType::Bool): {
            std::uint8_t b = u8();
            if (b > 1)
                malformed("boolean");
            item.type = VarType::Bool;
            item.value = Variant::fromBool(b != 0);
            break;
        }
        case static_cast<std::uint8_t>(VarType::Double): {
            std::uint64_t bits = u64();
            double d;
            std::memcpy(&d, &bits, sizeof d);
            item.type = VarType::Double;
            item.value = Variant::fromDouble(d);
            break;
        }
        case static_cast<std::uint8_t>(VarType::String):
        case static_cast<std::uint8_t>(VarType::StringRef):
            item.type = static_cast<VarType>(tag);
            item.value = Variant::fromString(bytes());
            break;
        case static_cast<std::uint8_t>(VarType::Object): {
            BusObjectRef ref;
            ref.service = bytes();
            ref.path = bytes();
            item.type = VarType::Object;
            // When the reference names an object of this program, the item holds that object
            // itself and not a proxy for it.
            item.value = Variant::fromObject(objectFromBusReference(ref));
            break;
        }
        default: malformed("unknown value type");
        }
        return item;
    }

private:
    void need(std::size_t n)
    {
        // Compares with what is left instead of adding n to pos_. As pos_ never passes the end,
        // the subtraction cannot wrap.
        if (static_cast<std::size_t>(data_.size()) - pos_ < n)
            malformed("truncated");
    }
    const QByteArray& data_;
    std::size_t pos_ = 0;
};

// ---- This program's exports and registrations ----

class BusServer;

// exports keeps each object alive, and with it the raw address that exportPaths uses as its key: a
// freed address could come back as another object's. The two maps therefore have to change
// together. An active path is an alias that leads to an export path, and client references are
// counted under export paths only.
struct BusState {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<Dispatch>> exports; // export path -> object
    std::map<const Dispatch*, std::string> exportPaths;       // object -> export path
    std::map<std::string, std::string> active;                // active path -> export path
    std::map<std::string, std::string> ownedNames;            // bus name -> active path
    std::uint64_t nextExport = 1;
    BusServer* server = nullptr;
    std::map<std::string, std::string> serverPrograms; // lower-case ProgID -> program
    // References that other programs' proxies hold, by export path.
    struct ClientReferences {
        // A client whose count falls to 0 is removed from the map, and total stays the sum of the
        // counts in it.
        std::map<std::string, int> byClient; // client's unique name -> count
        int total = 0;
        std::function<void()> onLastRelease;
    };
    std::map<std::string, ClientReferences> clientRefs;
    QDBusServiceWatcher* clientWatcher = nullptr; // clients that hold references
};

BusState& state()
{
    static BusState* s = new BusState; // never destroyed: objects may be called until exit
    return *s;
}

std::shared_ptr<Dispatch> exportedObject(const std::string& path)
{
    BusState& st = state();
    std::lock_guard lock(st.mutex);
    // Takes either kind of path. The shared pointer is copied under the lock, so the object stays
    // alive for the call that follows.
    auto a = st.active.find(path);
    const std::string& exportPath = a != st.active.end() ? a->second : path;
    auto it = st.exports.find(exportPath);
    return it == st.exports.end() ? nullptr : it->second;
}

std::string canonicalPath(const std::string& path)
{
    // References are taken through an active path and given back through an export path; resolving
    // both to the export path makes them meet in one count. A path that is no alias comes back
    // unchanged.
    BusState& st = state();
    std::lock_guard lock(st.mutex);
    auto a = st.active.find(path);
    return a != st.active.end() ? a->second : path;
}

// Runs an object's last-release handler from the event loop, never inside
// the bus call that released the reference.
void notifyLastRelease(std::function<void()> handler)
{
    if (!handler)
        return;
    // Without an application object there is no event loop to run the handler, and it is dropped.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(handler), Qt::QueuedConnection);
}

void addClientReference(const std::string& exportPath, const std::string& client)
{
    if (client.empty())
        return;
    BusState& st = state();
    QDBusServiceWatcher* watcher = nullptr;
    {
        std::lock_guard lock(st.mutex);
        if (!st.exports.count(exportPath))
            return;
        auto& refs = st.clientRefs[exportPath];
        ++refs.byClient[client];
        ++refs.total;
        watcher = st.clientWatcher;
    }
    // Called after the lock is released, because the watcher's signal leads to dropClient, which
    // takes the same mutex.
    if (watcher)
        watcher->addWatchedService(qs(client));
}

// Drops `count` references of a client (all of them when count < 0).
void dropClientReferences(const std::string& exportPath, const std::string& client, int count)
{
    std::function<void()> handler;
    {
        BusState& st = state();
        std::lock_guard lock(st.mutex);
        auto it = st.clientRefs.find(exportPath);
        if (it == st.clientRefs.end())
            return;
        auto c = it->second.byClient.find(client);
        if (c == it->second.byClient.end())
            return;
        // Limits the drop to what the client holds: with 2 held, a count of 5 and a count of -1
        // both drop 2.
        const int dropped = count < 0 || count > c->second ? c->second : count;
        c->second -= dropped;
        it->second.total -= dropped;
        if (c->second == 0)
            it->second.byClient.erase(c);
        // The handler is due only when this drop takes the total to 0. If one client holds 2 and
        // another 1, the first one leaving makes the total 1 and nothing happens; the release by
        // the second makes it 0. The handler is copied here and started after the lock is gone.
        if (dropped > 0 && it->second.total == 0)
            handler = it->second.onLastRelease;
    }
    notifyLastRelease(std::move(handler));
}

// A client left the bus: whatever it held is released.
void dropClient(const std::string& client)
{
    std::vector<std::string> paths;
    {
        BusState& st = state();
        std::lock_guard lock(st.mutex);
        // The paths are collected first because dropClientReferences takes the mutex itself and
        // changes the counts that this loop reads.
        for (const auto& [path, refs] : st.clientRefs)
            if (refs.byClient.count(client))
                paths.push_back(path);
    }
    for (const std::string& path : paths)
        dropClientReferences(path, client, -1);
    BusState& st = state();
    QDBusServiceWatcher* watcher = nullptr;
    {
        std::lock_guard lock(st.mutex);
        watcher = st.clientWatcher;
    }
    // The bus does not give a unique name out again, so there is nothing left to watch for under
    // this one.
    if (watcher)
        watcher->removeWatchedService(qs(client));
}

QString errorName(DispatchStatus status)
{
    char buf[16];
    // TypeMismatch ends up as E80020005. callBus reads the status back from exactly this form,
    // upper case and eight digits wide.
    std::snprintf(buf, sizeof buf, "%08X", static_cast<unsigned>(status));
    return QString::fromLatin1(kErrorPrefix) + QString::fromLatin1(buf);
}

QByteArray encodeTable(const std::string& exportPath, const Dispatch& object)
{
    // Writes the export path, the first id and the member count, then for each member its name,
    // kind, result type and parameter types. BusDispatchProxy::dispatchTable reads the fields in
    // this order, so the two have to change together.
    const DispatchTable& table = object.dispatchTable();
    Encoder e;
    e.bytes(exportPath);
    e.u32(static_cast<std::uint32_t>(object.firstDispId()));
    // The proxy refuses a larger count, so the same limit has to stand on both sides.
    if (table.size() > 0xFFFF)
        throw DispatchError(DispatchStatus::Exception, "dispatch table too large");
    e.u32(static_cast<std::uint32_t>(table.size()));
    for (const DispatchMember& m : table) {
        // An entry without a name is still sent with an empty one: leaving it out would shift the
        // ids of the members after it.
        e.bytes(m.name ? m.name : "");
        e.u8(static_cast<std::uint8_t>(m.kind));
        e.u8(static_cast<std::uint8_t>(m.result));
        e.u32(static_cast<std::uint32_t>(m.params.size()));
        for (VarType t : m.params)
            e.u8(static_cast<std::uint8_t>(t));
    }
    return e.take();
}

// Whether a modal window (a dialog's, a message box's) is open in this
// program.
bool modalWindowOpen()
{
    // In a program without a GUI application the cast gives null, so the answer is false and calls
    // there do not queue behind a dialog.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr &&
           QGuiApplication::modalWindow() != nullptr;
}

// Serves every object of this program under "/org/korvalen".
//
// Calls that wait for another call's dialog: a member may open a modal
// dialog and hold its answer until the dialog closes; the dialog's event
// loop keeps serving the bus, and a call served there would run in the
// middle of the first call's work (a property sheet half built, pages the
// dialog still shows). So an Invoke that arrives while another Invoke is
// being served and a modal window is open waits in a queue, and the queue is
// served in order of arrival once no call has a dialog open. One that waited
// longer than the call time limit, when its caller has given up, is refused
// (ServerBusy) instead of run late; so is a call beyond kMaxWaitingCalls, and
// those still waiting when the program stops serving. Calls served during a
// call's own loops without a dialog (an engine run polling, a call waiting
// for another program's answer) run at once, as before, so that a Stop
// reaches a running command and a callback reaches its caller. Members and
// Release never wait: they read the table and count references only.
class BusServer : public QDBusVirtualObject {
public:
    // Describes the methods that serve knows, for tools that ask what an object offers. The
    // argument types have to agree with the ones that invoke checks.
    QString introspect(const QString&) const override
    {
        return QStringLiteral("<interface name=\"org.korvalen.Automation\">"
                              "<method name=\"Members\"><arg direction=\"out\" type=\"ay\"/></method>"
                              "<method name=\"Invoke\"><arg direction=\"in\" type=\"i\"/>"
                              "<arg direction=\"in\" type=\"i\"/><arg direction=\"in\" type=\"ay\"/>"
                              "<arg direction=\"out\" type=\"ay\"/></method>"
                              "<method name=\"Release\"/></interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Returning false leaves the message to Qt, which answers it with an error. The interface
        // is optional in a D-Bus call, so the next test lets a message without one pass.
        if (message.type() != QDBusMessage::MethodCallMessage)
            return false;
        if (!message.interface().isEmpty() && message.interface() != QLatin1String(kInterface))
            return false;
        // A queue that is not empty holds back newer Invokes too, even when the dialog has just
        // closed; otherwise a late call would overtake those that wait.
        if (message.member() == QLatin1String("Invoke") && (!waiting_.empty() || mustWait())) {
            if (waiting_.size() >= kMaxWaitingCalls)
                refuse({message, connection, std::chrono::steady_clock::now()},
                       "the program is busy with a dialog of another call and has too many calls waiting");
            else
                waiting_.push_back({message, connection, std::chrono::steady_clock::now()});
            // If the dialog is still open, the scheduled run stops at once and leaves the queue as
            // it is. If it has closed in the meantime, the queue is served.
            scheduleWaitingCalls();
            return true;
        }
        serve(message, connection);
        return true;
    }

    // Answers every waiting call with ServerBusy (the program stops serving).
    void refuseWaitingCalls()
    {
        while (!waiting_.empty()) {
            // Taken out of the queue before it is answered, so that no call is answered twice.
            WaitingCall call = std::move(waiting_.front());
            waiting_.pop_front();
            refuse(call, "the program stopped serving while the call waited for a dialog of another call");
        }
    }

    static constexpr std::size_t kMaxWaitingCalls = 256;

private:
    // Holds its own message and connection, since the answer goes out after handleMessage has
    // returned.
    struct WaitingCall {
        QDBusMessage message;
        QDBusConnection connection;
        std::chrono::steady_clock::time_point arrived;
    };

    // Both halves count: a dialog that is open while no Invoke is being served holds nobody up,
    // and neither does an Invoke inside another one as long as no dialog is open.
    bool mustWait() const { return invokesServing_ > 0 && modalWindowOpen(); }

    static void refuse(const WaitingCall& call, const char* why)
    {
        if (call.message.isReplyRequired())
            call.connection.send(
                call.message.createErrorReply(errorName(DispatchStatus::ServerBusy), QString::fromLatin1(why)));
    }

    // Serves the waiting calls from the event loop, never inside the call
    // that made them wait.
    void scheduleWaitingCalls()
    {
        // One run in the event queue is enough for any number of waiting calls, so further
        // requests are ignored until it has started.
        if (drainScheduled_ || waiting_.empty())
            return;
        drainScheduled_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the calls are served, so that a call that has to wait during them
                // can schedule the next run.
                drainScheduled_ = false;
                serveWaitingCalls();
            },
            Qt::QueuedConnection);
    }

    void serveWaitingCalls()
    {
        const auto limit = std::chrono::milliseconds(g_callTimeout.load());
        // Tested again before each call, because a served call may have left a modal window open
        // while an outer Invoke is still under way. The rest then stays in the queue.
        while (!waiting_.empty() && !mustWait()) {
            WaitingCall call = std::move(waiting_.front());
            waiting_.pop_front();
            // With the limit at 30000, a call that waited 31 seconds is refused and one that
            // waited 29 is served.
            if (std::chrono::steady_clock::now() - call.arrived > limit)
                refuse(call, "the call waited for a dialog of another call longer than its time limit");
            else
                serve(call.message, call.connection);
        }
    }

    // Turns one message into one reply. Each exception ends as an error reply, since none may pass
    // into Qt's message handling. A missing object is reported in the same way, by a DispatchError
    // thrown inside the try block.
    void serve(const QDBusMessage& message, const QDBusConnection& connection)
    {
        std::string path = ss(message.path());
        std::shared_ptr<Dispatch> object = exportedObject(path);
        QDBusMessage reply;
        try {
            if (!object)
                throw DispatchError(DispatchStatus::ServerUnavailable, "no automation object at " + path);
            if (message.member() == QLatin1String("Members")) {
                // A proxy asks for the table once: from then on it holds a
                // reference until it sends Release or its program leaves.
                const std::string lasting = canonicalPath(path);
                // The table is encoded first: if that throws, the client gets an error and no
                // reference is counted for it.
                reply = message.createReply(QVariant(encodeTable(lasting, *object)));
                addClientReference(lasting, ss(message.service()));
            } else if (message.member() == QLatin1String("Release")) {
                dropClientReferences(canonicalPath(path), ss(message.service()), 1);
                reply = message.createReply();
            } else if (message.member() == QLatin1String("Invoke")) {
                // Raised for the time of the call, so that an Invoke arriving in an event loop
                // that the member runs is seen by mustWait as the second one.
                ScopedValue<int> serving(invokesServing_, invokesServing_ + 1);
                reply = message.createReply(QVariant(invoke(*object, message)));
            } else {
                reply = message.createErrorReply(QDBusError::UnknownMethod,
                                                 QStringLiteral("no method ") + message.member());
            }
        } catch (const DispatchError& e) {
            reply = message.createErrorReply(errorName(e.status()), QString::fromLatin1(e.what()));
        } catch (const std::exception& e) {
            reply = message.createErrorReply(errorName(DispatchStatus::Exception), QString::fromLatin1(e.what()));
        } catch (...) {
            reply = message.createErrorReply(errorName(DispatchStatus::Exception), QStringLiteral("the call failed"));
        }
        if (message.isReplyRequired())
            connection.send(reply);
        // A dialog of this call may be what the others waited for, so the queue gets a new chance
        // now that the call is over.
        scheduleWaitingCalls();
    }

    // The queue and the two values below have no lock: they belong to the thread that
    // ensureServing puts the server on, and other threads must stay away from them.
    std::deque<WaitingCall> waiting_;
    int invokesServing_ = 0;
    bool drainScheduled_ = false;

    static QByteArray invoke(Dispatch& object, const QDBusMessage& message)
    {
        // The types have to match exactly and no conversion is tried, so an id sent as a 64-bit
        // integer is refused.
        const QList<QVariant> in = message.arguments();
        if (in.size() != 3 || in[0].metaType() != QMetaType::fromType<int>() ||
            in[1].metaType() != QMetaType::fromType<int>() || in[2].metaType() != QMetaType::fromType<QByteArray>())
            malformed("Invoke takes (i, i, ay)");
        DispId id = in[0].toInt();
        int kindCode = in[1].toInt();
        // The codes are the values of CallKind: 0 for a method, 1 for a property get, 2 for a
        // property put.
        if (kindCode < 0 || kindCode > 2)
            malformed("call kind");
        auto kind = static_cast<CallKind>(kindCode);
        QByteArray blob = in[2].toByteArray();
        Decoder d(blob);
        std::size_t n = d.count();
        DispatchArgs args;
        // Deques, because adding at the end leaves the existing elements where they are. args
        // holds pointers to them, and a vector that grew would leave those pointers dangling.
        std::deque<std::string> strings; // targets of by-reference strings
        std::deque<std::int32_t> ints;   // targets of by-reference integers
        // args is moved into the call below, so the place of each by-reference value is noted
        // apart from it. For the arguments Int32, StringRef, StringRef refKind becomes 0, 1, 1 and
        // refIndex 0, 0, 1.
        std::vector<int> refKind(n, 0);  // 1: string, 2: integer
        std::vector<std::size_t> refIndex(n, 0);
        for (std::size_t i = 0; i < n; ++i) {
            Decoder::Item item = d.value();
            if (item.type == VarType::StringRef) {
                strings.push_back(item.value.toString());
                refKind[i] = 1;
                refIndex[i] = strings.size() - 1;
                args.push_back(Variant::fromStringRef(&strings.back()));
            } else if (item.type == VarType::Int32Ref) {
                ints.push_back(item.value.toInt());
                refKind[i] = 2;
                refIndex[i] = ints.size() - 1;
                args.push_back(Variant::fromIntRef(&ints.back()));
            } else {
                args.push_back(item.value);
            }
        }
        // Tested before the member runs, so a request with extra data is refused as a whole and
        // changes nothing.
        if (!d.atEnd())
            malformed("trailing bytes");
        Variant result = object.invoke(id, kind, std::move(args));

        Encoder e;
        // The answer holds the result and then one value per argument, Empty for those passed by
        // value. Three arguments with a string by reference in the middle give four values:
        // result, Empty, String, Empty.
        e.u32(static_cast<std::uint32_t>(n + 1));
        e.value(result, true);
        for (std::size_t i = 0; i < n; ++i) {
            if (refKind[i] == 1)
                e.value(Variant::fromString(strings[refIndex[i]]), true);
            else if (refKind[i] == 2)
                e.value(Variant::fromInt(ints[refIndex[i]]), true);
            else
                e.value(Variant(), true);
        }
        return e.take();
    }
};

// Makes sure this program serves its objects; needs the session bus.
void ensureServing()
{
    // The flag is used up only when there is an application. A first call without one leaves it
    // untouched, and a later call can still set the hook.
    static std::once_flag quitHook;
    if (QCoreApplication* app = QCoreApplication::instance())
        std::call_once(quitHook, [app] { QObject::connect(app, &QCoreApplication::aboutToQuit, app, finishServing); });
    BusState& st = state();
    {
        std::lock_guard lock(st.mutex);
        if (st.server)
            return;
    }
    auto* server = new BusServer; // lives as long as the program
    // Moved before it is registered, so that the first message already reaches it on the
    // application's thread. Qt lets an object be moved only from the thread it lives in, which
    // here is the one that has just created it.
    if (QCoreApplication* app = QCoreApplication::instance(); app && server->thread() != app->thread())
        server->moveToThread(app->thread());
    // SubPath makes this one server answer for all paths below the root, so objects need no
    // registration of their own on the bus.
    if (!bus().registerVirtualObject(QString::fromLatin1(kRootPath), server, QDBusConnection::SubPath)) {
        // st.server is still null at this point, so the next export tries again from the start.
        delete server;
        throw DispatchError(DispatchStatus::ServerUnavailable,
                            "cannot serve automation objects on the session bus: " + ss(bus().lastError().message()));
    }
    // Clients that leave the bus give back the references they held.
    auto* watcher = new QDBusServiceWatcher(QString(), bus(), QDBusServiceWatcher::WatchForUnregistration);
    if (QCoreApplication* app = QCoreApplication::instance(); app && watcher->thread() != app->thread())
        watcher->moveToThread(app->thread());
    // The watcher begins without any name to watch; addClientReference adds the unique name of
    // each client that takes a reference.
    QObject::connect(watcher, &QDBusServiceWatcher::serviceUnregistered, watcher,
                     [](const QString& client) { dropClient(ss(client)); });
    // Set last, so that other threads that find the server here find it registered, and the
    // watcher connected.
    std::lock_guard lock(st.mutex);
    st.server = server;
    st.clientWatcher = watcher;
}

std::string exportObject(const std::shared_ptr<Dispatch>& object)
{
    // Called before the lock is taken, since it locks the same mutex.
    ensureServing();
    BusState& st = state();
    std::lock_guard lock(st.mutex);
    // An object keeps the path of its first export. Clients that get it twice therefore use the
    // same path, and their references are counted together.
    auto it = st.exportPaths.find(object.get());
    if (it != st.exportPaths.end())
        return it->second;
    // The first object gets /org/korvalen/objects/1. The number only goes up, so an old path
    // cannot come to mean another object.
    std::string path = kObjectPrefix + std::to_string(st.nextExport++);
    st.exports.emplace(path, object);
    st.exportPaths.emplace(object.get(), path);
    return path;
}

// ---- Client side ----

void requireBus()
{
    if (!bus().isConnected())
        throw DispatchError(DispatchStatus::ServerUnavailable, "the session bus is not reachable");
}

DispatchStatus knownStatus(std::uint32_t code)
{
    // A code from another program that is not in the enumeration becomes Exception, so callers do
    // not meet a status without a name.
    switch (static_cast<DispatchStatus>(code)) {
    case DispatchStatus::MemberNotFound:
    case DispatchStatus::TypeMismatch:
    case DispatchStatus::UnknownName:
    case DispatchStatus::Exception:
    case DispatchStatus::BadParamCount:
    case DispatchStatus::ClassNotRegistered:
    case DispatchStatus::ClassFactoryFailed:
    case DispatchStatus::ModuleNotFound:
    case DispatchStatus::ObjectNotRunning:
    case DispatchStatus::ServerStartFailed:
    case DispatchStatus::CallTimedOut:
    case DispatchStatus::ServerUnavailable:
    case DispatchStatus::ServerBusy: return static_cast<DispatchStatus>(code);
    default: break;
    }
    return DispatchStatus::Exception;
}

// How long a wait for an answer goes on past the call's time limit, for the
// bus's own "no reply" answer, before it ends by itself.
constexpr int kAnswerGraceMs = 250;
// How often a waiting call looks whether its answer has come, in case the
// notice of its arrival is missed.
constexpr int kAnswerCheckMs = 20;

// Sends a call and waits at most timeout (plus the grace) for its answer; an
// invalid message when none came. The wait is ours, with its own deadline:
// the bus library's blocking call with an event loop can miss an answer
// that arrives just after the call is sent and then wait without end. On the
// event-loop thread the program keeps serving while it waits.
QDBusMessage sendAndWait(const QDBusMessage& msg, int timeout)
{
    QDBusPendingCall pending = bus().asyncCall(msg, timeout);
    // With a timeout of 30000 the wait ends by itself after 30250 ms.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout + kAnswerGraceMs);
    auto waiting = [&] { return !pending.isFinished() && std::chrono::steady_clock::now() < deadline; };
    if (onEventLoopThread()) {
        // The loop below holds user input back, so a click cannot start another command in the
        // middle of this call, while bus messages and timers go on.
        QEventLoop loop;
        QDBusPendingCallWatcher watcher(pending);
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            if (!waiting())
                loop.quit();
        });
        check.start(kAnswerCheckMs);
        // Tested once more because quit has no effect on a loop that is not running yet: an answer
        // that came before exec would otherwise be noticed only by the timer.
        if (waiting())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    } else {
        // There is no event loop to keep going on this thread, so it just looks at the call once a
        // millisecond.
        while (waiting())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return pending.isFinished() ? pending.reply() : QDBusMessage();
}

// Sends a call and waits, bounded, for its answer; failures become DispatchErrors.
QDBusMessage callBus(const std::string& service, const std::string& path, const char* interface, const char* member,
                     const QList<QVariant>& arguments, int timeout)
{
    requireBus();
    QDBusMessage msg = QDBusMessage::createMethodCall(qs(service), qs(path), QString::fromLatin1(interface),
                                                      QString::fromLatin1(member));
    msg.setArguments(arguments);
    // Taken before sending, to tell a full wait from an early end when the bus reports no reply.
    auto start = std::chrono::steady_clock::now();
    QDBusMessage reply = sendAndWait(msg, timeout);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return reply;
    auto timedOut = [&] {
        return DispatchError(DispatchStatus::CallTimedOut, "no answer from " + service + " within " +
                                                               std::to_string(timeout) + " ms (" + member + ")");
    };
    if (reply.type() == QDBusMessage::InvalidMessage)
        throw timedOut();
    std::string name = ss(reply.errorName());
    std::string text = ss(reply.errorMessage());
    // An error with this prefix comes from BusServer: its name carries the status and its message
    // the text of the exception.
    if (name.rfind(kErrorPrefix, 0) == 0) {
        std::string hex = name.substr(std::strlen(kErrorPrefix));
        std::uint32_t code = 0;
        // Only eight upper-case hexadecimal digits count, as errorName writes them, so 80020005
        // becomes TypeMismatch. Any other ending gives Exception, and the text is kept.
        bool ok = hex.size() == 8;
        for (char c : hex) {
            int digit = (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
            if (digit < 0)
                ok = false;
            else
                code = code * 16 + static_cast<std::uint32_t>(digit);
        }
        throw DispatchError(ok ? knownStatus(code) : DispatchStatus::Exception, text);
    }
    // "No reply" also comes at once when the server leaves the bus without
    // answering; only the full wait is a timeout.
    bool waitedOut = std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(timeout) * 9 / 10;
    // Nine tenths leave room for a timer that fires a little early. At a timeout of 30000 the
    // border is 27000 ms, so a no-reply after 2 seconds means that the server went away.
    if (name == "org.freedesktop.DBus.Error.NoReply" && !waitedOut)
        throw DispatchError(DispatchStatus::ServerUnavailable,
                            service + " left the session bus without answering (" + member + ")");
    if (name == "org.freedesktop.DBus.Error.NoReply" || name == "org.freedesktop.DBus.Error.Timeout")
        throw timedOut();
    if (reply.type() != QDBusMessage::ErrorMessage)
        throw DispatchError(DispatchStatus::ServerUnavailable, "no answer from " + service);
    // Left over here are the bus's own errors, such as an unknown service or an unknown object.
    throw DispatchError(DispatchStatus::ServerUnavailable,
                        "automation object " + path + " of " + service + " is not available: " + text);
}

QDBusMessage callDaemon(const char* member, const std::string& name)
{
    // Capped at 10 seconds, because the daemon answers by itself and runs no member; a long limit
    // set for slow calls need not apply to it. A shorter call limit still does.
    return callBus("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", member,
                   {QVariant(qs(name))}, std::min(g_callTimeout.load(), 10000));
}

bool nameHasOwner(const std::string& name)
{
    QDBusMessage reply = callDaemon("NameHasOwner", name);
    return !reply.arguments().isEmpty() && reply.arguments().front().toBool();
}

// The unique name of the owner of a bus name, or empty.
std::string nameOwner(const std::string& name)
{
    // The daemon reports a name without an owner as an error. That and any other failed call come
    // back as an empty string, so a caller cannot tell the two apart.
    try {
        QDBusMessage reply = callDaemon("GetNameOwner", name);
        if (reply.arguments().isEmpty())
            return {};
        return ss(reply.arguments().front().toString());
    } catch (const DispatchError&) {
        return {};
    }
}

// The local object that a reference to this program names, or nullptr when
// the reference points elsewhere. ownService is set when it points here.
std::shared_ptr<Dispatch> localObjectOf(const BusObjectRef& ref, bool& ownService)
{
    ownService = false;
    if (!bus().isConnected())
        return nullptr;
    // A reference can name this program by its unique name, as busReferenceOf writes it, or by a
    // ProgID's name that it owns.
    if (ref.service == ss(bus().baseService())) {
        ownService = true;
    } else {
        BusState& st = state();
        std::lock_guard lock(st.mutex);
        ownService = st.ownedNames.count(ref.service) != 0;
    }
    // ownService true with a null result means that the reference points here but at no object.
    // objectFromBusReference relies on that difference.
    return ownService ? exportedObject(ref.path) : nullptr;
}

void waitBriefly(int ms)
{
    if (onEventLoopThread()) {
        // A nested loop keeps timers, windows and bus calls going during the pause. Unlike the one
        // in sendAndWait, it lets user input through.
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

} // namespace

// ---- Public functions ----

void finishServing()
{
    std::vector<std::string> names;
    BusServer* server = nullptr;
    {
        BusState& st = state();
        std::lock_guard lock(st.mutex);
        server = st.server;
        // Names and aliases leave the maps under the lock, and the bus gets the names back after
        // it, so no bus call is made with the mutex held. A second run finds no names left.
        for (const auto& [name, path] : st.ownedNames) {
            names.push_back(name);
            st.active.erase(path);
        }
        st.ownedNames.clear();
    }
    if (!bus().isConnected())
        return;
    // Done before the names go and before the ping, so that the waiting callers' answers are among
    // the messages the ping pushes out.
    if (server)
        server->refuseWaitingCalls();
    for (const std::string& name : names)
        bus().unregisterService(qs(name));
    // The bus daemon reads this program's messages in order: once it has
    // answered a ping, every reply sent before it is on its way.
    QDBusMessage ping =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    // The limit of 2000 ms keeps a silent daemon from holding up the end of the program.
    bus().call(ping, QDBus::Block, 2000);
}

bool sessionBusAvailable()
{
    return bus().isConnected();
}

std::string busNameForProgId(std::string_view progId)
{
    std::vector<std::string> elements = progIdElements(progId);
    if (elements.empty())
        return {};
    std::string name = "org.korvalen";
    for (const std::string& e : elements)
        name += "." + e;
    // Trova.Graph.5 gives org.korvalen.trova.graph. D-Bus allows 255 characters for a name, and a
    // ProgID that needs more counts as one that cannot be published.
    return name.size() <= 255 ? name : std::string();
}

std::string activeObjectPathForProgId(std::string_view progId)
{
    // Built from the same elements as the bus name, so Trova.Graph.5 is found at
    // /org/korvalen/active/trova/graph. A ProgID without a bus name gets no path either.
    if (busNameForProgId(progId).empty())
        return {};
    std::string path = "/org/korvalen/active";
    for (const std::string& e : progIdElements(progId))
        path += "/" + e;
    return path;
}

bool registerActiveObject(std::string_view progId, std::shared_ptr<Dispatch> object, std::string* error)
{
    auto fail = [&](std::string why) {
        if (error)
            *error = std::move(why);
        return false;
    };
    // Nothing is changed before exportObject, so a call refused by one of the tests up to there
    // leaves no trace.
    std::string name = busNameForProgId(progId);
    if (name.empty())
        return fail("\"" + std::string(progId) + "\" is not a ProgID that can be published");
    if (!object)
        return fail("no object to publish");
    if (!QCoreApplication::instance())
        return fail("serving automation objects needs the program's event loop");
    if (!bus().isConnected())
        return fail("the session bus is not reachable");
    std::string exportPath;
    try {
        exportPath = exportObject(object);
    } catch (const DispatchError& e) {
        return fail(e.what());
    }
    std::string activePath = activeObjectPathForProgId(progId);
    BusState& st = state();
    {
        std::lock_guard lock(st.mutex);
        // The name is already held: only the alias moves to the new object. Clients that learned
        // the former object's export path stay with that object.
        if (st.ownedNames.count(name)) {
            st.active[activePath] = exportPath;
            return true;
        }
        // Serve the path before the name appears, so that a client that sees
        // the name can call at once.
        st.active[activePath] = exportPath;
    }
    if (!bus().registerService(qs(name))) {
        std::lock_guard lock(st.mutex);
        // Takes back the alias set above. The export itself stays, and the next try finds it again
        // under the same path.
        st.active.erase(activePath);
        std::string why = ss(bus().lastError().message());
        return fail("cannot register " + std::string(progId) + " as " + name +
                    (why.empty() ? std::string(": another program owns the name") : ": " + why));
    }
    std::lock_guard lock(st.mutex);
    // Recorded only after the bus has granted the name, since getActiveObject and
    // revokeActiveObject take an entry here to mean that this program owns it.
    st.ownedNames[name] = activePath;
    return true;
}

void revokeActiveObject(std::string_view progId)
{
    std::string name = busNameForProgId(progId);
    if (name.empty())
        return;
    BusState& st = state();
    {
        std::lock_guard lock(st.mutex);
        auto it = st.ownedNames.find(name);
        if (it == st.ownedNames.end())
            return;
        // Only the alias and the name go. The object keeps its export path, so proxies that
        // already have their table go on working.
        st.active.erase(it->second);
        st.ownedNames.erase(it);
    }
    if (bus().isConnected())
        bus().unregisterService(qs(name));
}

void setLastClientReleaseHandler(const std::shared_ptr<Dispatch>& object, std::function<void()> handler)
{
    if (!object)
        return;
    BusState& st = state();
    std::lock_guard lock(st.mutex);
    auto it = st.exportPaths.find(object.get());
    if (it == st.exportPaths.end()) {
        // Not exported yet: export it now, so that the handler has its place.
        std::string path = kObjectPrefix + std::to_string(st.nextExport++);
        // Entered directly because exportObject takes this mutex itself and also needs the session
        // bus. When exportObject is called later it finds this entry and returns the same path.
        st.exports.emplace(path, object);
        it = st.exportPaths.emplace(object.get(), path).first;
    }
    // Replaces an earlier handler. Setting one while no client holds a reference does not run it;
    // it waits for a drop that takes the total to 0.
    st.clientRefs[it->second].onLastRelease = std::move(handler);
}

int clientReferenceCount(const std::shared_ptr<Dispatch>& object)
{
    if (!object)
        return 0;
    BusState& st = state();
    std::lock_guard lock(st.mutex);
    auto it = st.exportPaths.find(object.get());
    if (it == st.exportPaths.end())
        return 0;
    // An object that is exported but whose table no client has asked for may have no entry, and
    // counts as 0.
    auto refs = st.clientRefs.find(it->second);
    return refs == st.clientRefs.end() ? 0 : refs->second.total;
}

bool isObjectRunning(std::string_view progId)
{
    std::string name = busNameForProgId(progId);
    if (name.empty() || !bus().isConnected())
        return false;
    // A failure on the bus counts as not running, so a caller does not have to catch a
    // DispatchError from here.
    try {
        return nameHasOwner(name);
    } catch (const DispatchError&) {
        return false;
    }
}

std::shared_ptr<Dispatch> getActiveObject(std::string_view progId)
{
    std::string name = busNameForProgId(progId);
    if (name.empty())
        throw DispatchError(DispatchStatus::ClassNotRegistered, "\"" + std::string(progId) + "\" is not a ProgID");
    requireBus();
    {
        BusState& st = state();
        // An object that this program published itself is returned as it is, without a proxy, so
        // calls to it do not go over the bus.
        std::unique_lock lock(st.mutex);
        auto it = st.ownedNames.find(name);
        if (it != st.ownedNames.end()) {
            std::string path = it->second;
            // Released first because exportedObject takes the same mutex. The path was copied for
            // this reason, since the iterator may not be used without the lock.
            lock.unlock();
            if (auto local = exportedObject(path))
                return local;
        }
    }
    // The proxy is bound to the owner's unique name and not to the name made from the ProgID, so
    // it cannot end up at another program that takes that name later.
    std::string owner = nameOwner(name);
    if (owner.empty())
        throw DispatchError(DispatchStatus::ObjectNotRunning, std::string(progId) + " is not running");
    auto proxy = std::make_shared<BusDispatchProxy>(BusObjectRef{owner, activeObjectPathForProgId(progId)});
    proxy->dispatchTable(); // reaches the object now and takes its lasting path
    return proxy;
}

std::string localServerProgram(std::string_view progId)
{
    std::string key = asciiLower(progId);
    {
        BusState& st = state();
        std::lock_guard lock(st.mutex);
        // A registered program goes before the built-in ones and is matched by the whole ProgID,
        // ignoring case. The built-in table is keyed by bus name, which has no version in it, so
        // Trova.Graph and Trova.Graph.5 both find pv/Trova5.
        auto it = st.serverPrograms.find(key);
        if (it != st.serverPrograms.end())
            return it->second;
    }
    // The suite's own servers, in the install tree.
    static const std::map<std::string, std::string> builtIn = {
        {"org.korvalen.marriks.application", "Marriks"},
        {"org.korvalen.trova5.probe", "pv/Trova5"},
        {"org.korvalen.trova.graph", "pv/Trova5"},
        {"org.korvalen.lexmo5.document", "pr/Lexmo5"},
    };
    auto it = builtIn.find(busNameForProgId(progId));
    if (it == builtIn.end())
        return {};
    const std::string& root = installRoot();
    return root.empty() ? std::string() : root + "/" + it->second;
}

void registerLocalServer(std::string_view progId, const std::string& programPath)
{
    BusState& st = state();
    std::lock_guard lock(st.mutex);
    // A later registration for the same ProgID replaces the earlier one.
    st.serverPrograms[asciiLower(progId)] = programPath;
}

std::shared_ptr<Dispatch> createLocalServerObject(std::string_view progId)
{
    try {
        return getActiveObject(progId);
    } catch (const DispatchError& e) {
        // Only a missing object leads to the start of a server; after any other failure, such as
        // an unreachable bus, a new process would not help.
        if (e.status() != DispatchStatus::ObjectNotRunning)
            throw;
    }
    std::string program = localServerProgram(progId);
    if (program.empty())
        throw DispatchError(DispatchStatus::ClassNotRegistered, "no server program for " + std::string(progId));
    std::string why;
    StartOptions options;
    options.nullInput = true;
    Process child = Process::start(program, {"/Automation"}, options, &why);
    if (!child.started())
        throw DispatchError(DispatchStatus::ServerStartFailed, "cannot start " + program + ": " + why);

    std::string name = busNameForProgId(progId);
    // With a limit of 0 the name is still looked up once, because the deadline is tested after the
    // lookup.
    const int limit = std::max(0, g_startTimeout.load());
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit);
    while (true) {
        // The name is looked at before the child, so once it is on the bus the start counts as
        // done, even if the started process has ended by then.
        if (nameHasOwner(name)) {
            child.detach();
            return getActiveObject(progId);
        }
        if (!child.running())
            throw DispatchError(
                DispatchStatus::ServerStartFailed,
                program + " ended before it published " + std::string(progId) +
                    (child.exitedNormally() ? " (exit code " + std::to_string(child.exitCode()) + ")" : std::string()));
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        // On the event-loop thread this program goes on serving during the pause, which also lets
        // it answer a server that calls back while it starts.
        waitBriefly(25);
    }
    // A server that did not come up in time is not left running hidden.
    child.terminate();
    child.detach();
    throw DispatchError(DispatchStatus::ServerStartFailed, program + " did not publish " + std::string(progId) +
                                                               " on the session bus within " + std::to_string(limit) +
                                                               " ms");
}

BusObjectRef busReferenceOf(const std::shared_ptr<Dispatch>& object)
{
    if (!object)
        throw DispatchError(DispatchStatus::TypeMismatch, "no object");
    // A proxy is passed on as the reference it stands for, so the receiver talks to the object's
    // owner directly and not through this program.
    if (auto* proxy = dynamic_cast<BusDispatchProxy*>(object.get()))
        return proxy->target();
    requireBus();
    std::string path = exportObject(object);
    // The unique name is used because the object need not be published under a ProgID.
    return BusObjectRef{ss(bus().baseService()), path};
}

std::shared_ptr<Dispatch> objectFromBusReference(const BusObjectRef& ref)
{
    // The reference may come from another program, so its form is checked before it goes into a
    // message or an address of a proxy.
    if (!isValidBusName(ref.service) || !isValidObjectPath(ref.path))
        throw DispatchError(DispatchStatus::TypeMismatch,
                            "malformed object reference \"" + ref.service + "\" \"" + ref.path + "\"");
    bool own = false;
    if (auto local = localObjectOf(ref, own))
        return local;
    // A proxy would be no use here: this program would call itself over the bus only to hear that
    // the object does not exist.
    if (own)
        throw DispatchError(DispatchStatus::ServerUnavailable, "this program has no object at " + ref.path);
    // No message is sent at this point. The proxy contacts the object at its first call or when
    // its table is first needed, and only the table request takes a reference.
    return std::make_shared<BusDispatchProxy>(ref);
}

// ---- Proxy ----

BusDispatchProxy::BusDispatchProxy(BusObjectRef target) : target_(std::move(target)) {}

BusDispatchProxy::~BusDispatchProxy()
{
    // Gives back the reference the table call took. Without an event loop
    // (the program is ending) the server drops it when this program leaves.
    if (!table_ || !QCoreApplication::instance() || !bus().isConnected())
        return;
    // Reached only with a table, so there is one reference to give back; a proxy that never
    // fetched its table has taken none.
    QDBusMessage msg = QDBusMessage::createMethodCall(qs(target_.service), qs(target_.path),
                                                      QString::fromLatin1(kInterface), QStringLiteral("Release"));
    // A server that has ended must not be started again just to receive a Release.
    msg.setAutoStartService(false);
    // Sent without waiting for an answer, so destroying a proxy does not block on the other
    // program.
    bus().send(msg);
}

const DispatchTable& BusDispatchProxy::dispatchTable() const
{
    // Fetching the table once matters for the count as well: each Members call takes a reference
    // on the server, while the destructor gives back one.
    if (table_)
        return *table_;
    QDBusMessage reply = callBus(target_.service, target_.path, kInterface, "Members", {}, g_callTimeout.load());
    const QList<QVariant> out = reply.arguments();
    if (out.size() != 1 || out[0].metaType() != QMetaType::fromType<QByteArray>())
        malformed("member list");
    QByteArray blob = out[0].toByteArray();
    Decoder d(blob);
    // Everything is read into local variables first, so malformed data throws before the proxy
    // itself has changed.
    std::string lasting = d.bytes();
    std::uint32_t first = d.u32();
    // First ids are 0 or 1. A negative one arrives as a large unsigned number and is refused by
    // the same test.
    if (first > 1)
        malformed("first dispatch id");
    std::uint32_t n = d.u32();
    if (n > 0xFFFF)
        malformed("member count");
    struct Raw {
        MemberKind kind;
        VarType result;
        std::vector<VarType> params;
    };
    std::vector<std::string> names;
    std::vector<Raw> raws;
    // Tests the byte before the cast, so the table holds only types that VarType names.
    auto varType = [](std::uint8_t t) {
        if (t > static_cast<std::uint8_t>(VarType::Int32Ref))
            malformed("member type");
        return static_cast<VarType>(t);
    };
    for (std::uint32_t i = 0; i < n; ++i) {
        names.push_back(d.bytes());
        std::uint8_t kind = d.u8();
        if (kind > 1)
            malformed("member kind");
        Raw r{static_cast<MemberKind>(kind), varType(d.u8()), {}};
        std::uint32_t params = d.u32();
        if (params > kMaxValues)
            malformed("parameter count");
        for (std::uint32_t p = 0; p < params; ++p)
            r.params.push_back(varType(d.u8()));
        raws.push_back(std::move(r));
    }
    if (!d.atEnd())
        malformed("trailing bytes");
    // names_ owns the texts that the table's name pointers refer to. It has to be filled before
    // the table is built and must not change while the table is in use.
    names_ = std::move(names);
    firstId_ = static_cast<DispId>(first);
    auto table = std::make_unique<DispatchTable>();
    // The handler is there because idOfName skips entries without one. Calls do not reach it,
    // since invoke is overridden below and sends them to the server.
    for (std::size_t i = 0; i < raws.size(); ++i)
        table->push_back({names_[i].c_str(), raws[i].kind, raws[i].params, raws[i].result,
                          [](Dispatch&, CallKind, DispatchArgs&) -> Variant {
                              throw DispatchError(DispatchStatus::Exception, "remote member called locally");
                          }});
    // From now on address the object by its export path, which stays valid
    // when the ProgID registration is revoked.
    if (isValidObjectPath(lasting))
        target_.path = lasting;
    // Set last, because this pointer is what tells later calls and the destructor that the table
    // is complete and a reference is held.
    table_ = std::move(table);
    return *table_;
}

Variant BusDispatchProxy::invoke(DispId id, CallKind kind, DispatchArgs args)
{
    // The arguments go out unconverted: their number and types are checked on the other side
    // against the object's own table, and a refusal comes back as a DispatchError from callBus.
    if (args.size() > kMaxValues)
        throw DispatchError(DispatchStatus::BadParamCount, "too many arguments");
    Encoder e;
    e.u32(static_cast<std::uint32_t>(args.size()));
    for (const Variant& a : args)
        e.value(a, false);
    QDBusMessage reply = callBus(target_.service, target_.path, kInterface, "Invoke",
                                 {QVariant(static_cast<int>(id)), QVariant(static_cast<int>(kind)), QVariant(e.take())},
                                 g_callTimeout.load());
    const QList<QVariant> out = reply.arguments();
    if (out.size() != 1 || out[0].metaType() != QMetaType::fromType<QByteArray>())
        malformed("answer");
    QByteArray blob = out[0].toByteArray();
    Decoder d(blob);
    std::size_t n = d.count();
    // Two arguments must bring three values. With any other number the values could not be matched
    // to the arguments by position.
    if (n != args.size() + 1)
        malformed("answer count");
    Variant result = d.value().value;
    for (const Variant& a : args) {
        // Read for each argument, also where it is Empty, to keep the position in step. Only a
        // by-reference argument whose value has the fitting type is written back, straight into
        // the caller's variable.
        Decoder::Item item = d.value();
        if (a.type() == VarType::StringRef && item.type == VarType::String)
            *a.stringRef() = item.value.toString();
        else if (a.type() == VarType::Int32Ref && item.type == VarType::Int32)
            *a.intRef() = item.value.toInt();
    }
    if (!d.atEnd())
        malformed("trailing bytes");
    return result;
}

// ---- Time limits ----

int busCallTimeout()
{
    return g_callTimeout.load();
}

void setBusCallTimeout(int milliseconds)
{
    // Values below 1 are raised to 1 ms. A call that has already been sent keeps the limit it
    // started with.
    g_callTimeout.store(std::max(1, milliseconds));
}

int serverStartTimeout()
{
    return g_startTimeout.load();
}

void setServerStartTimeout(int milliseconds)
{
    // Negative values become 0, which is allowed here: createLocalServerObject then looks for the
    // name once and gives up.
    g_startTimeout.store(std::max(0, milliseconds));
}

} // namespace platform
