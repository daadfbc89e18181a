// automation_fuzz: calls the automation objects of the editor (Drav5, with
// its drawing's part browser "QeBrowser"), the viewer (Trova5) and the
// launcher (Marriks) with random members and arguments, and reports every
// program that ends or stops answering.
//
// The programs run from the install root under the offscreen platform on the
// caller's session bus, with the dialog closer preloaded (a dialog a call
// opens is closed soon after). Their objects are found by ProgID and
// introspected (their member tables); objects that calls hand back join the
// targets. Each call picks a target, a member, a call kind and arguments of
// the member's types, now and then a wrong id, kind, count or type, with
// values chosen to hurt (empty, huge and non-UTF-8 strings, negative and
// huge numbers, NaN, dangling object references). Most calls wait for their
// answer; some are made from other threads without waiting, so that calls
// meet while another call's dialog is open; some are raw bytes the encoder
// would never write. Members that end a program or start other programs are
// left out. A program that ends is reported with its last calls and started
// again; one that does not answer within the time limit is a hang.
#include "platform/automation_bus.h"
#include "platform/process.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <strings.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using platform::BusObjectRef;
using platform::CallKind;
using platform::DispatchArgs;
using platform::DispatchError;
using platform::DispId;
using platform::MemberKind;
using platform::Variant;
using platform::VarType;
using Clock = std::chrono::steady_clock;

constexpr char kUsage[] =
    "usage: automation_fuzz [--seed N] [--calls N] [--seconds S] [--root DIR] [--drawing FILE] [--list] [--trace]\n"
    "Starts the editor, the viewer and the launcher of the install root DIR (default: $Marriksdir)\n"
    "on the session bus and calls their automation objects with random members and arguments:\n"
    "N calls (default 300) or S seconds, whichever ends first, from the random seed N (default 1).\n"
    "Prints the calls made, the seconds taken and every crash or hang found, with the last calls\n"
    "made to that program. The editor opens a copy of the drawing FILE (default: a new drawing).\n"
    "--list prints the members of each object and calls nothing; --trace prints each call as it goes.\n"
    "Exit codes: 0 no crash or hang, 1 crashes or hangs found, 2 bad usage or the programs did not start.\n";

// A call's time limit; no answer in this time is a hang when the program
// does not answer a fresh call either.
constexpr int kCallLimitMs = 20000;
constexpr int kStartLimitMs = 60000;
constexpr std::size_t kLastCallsKept = 12;
constexpr std::size_t kMaxTargets = 48;
constexpr std::size_t kMaxQueuedCalls = 6;

// Members that end their program or start other programs (the launcher, the
// engine, an editor, a help viewer): the fuzz keeps the programs it watches.
bool leftOut(const std::string& member)
{
    static const char* const kLeftOut[] = {"Quit",
                                           "Simulate",
                                           "ForceSimulate",
                                           "Trova",
                                           "Schematic",
                                           "EditText",
                                           "marriks",
                                           "textedit",
                                           "netEdit",
                                           "ReconnectToMarriks",
                                           "RemoteSpice",
                                           "PreProcess",
                                           "HelpForDevice",
                                           "SimulateProject",
                                           "JoinMarriks",
                                           "DisplayPartHelp",
                                           "DisplayPropertyHelp",
                                           "OkToQuitMarriks",
                                           "SeparateFromMarriks"};
    for (const char* name : kLeftOut)
        if (strcasecmp(name, member.c_str()) == 0)
            return true;
    return false;
}

struct Options {
    std::uint32_t seed = 1;
    long calls = 300;
    double seconds = 0; // 0: no limit
    std::string root;
    std::string drawing;
    bool list = false;
    bool trace = false;
};

bool parseOptions(int argc, char** argv, Options& options, bool& help)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            help = true;
            return true;
        }
        if (arg == "--list" || arg == "--trace") {
            (arg == "--list" ? options.list : options.trace) = true;
            continue;
        }
        if (!hasValue)
            return false;
        const std::string value = argv[++i];
        char* end = nullptr;
        if (arg == "--seed") {
            options.seed = static_cast<std::uint32_t>(std::strtoul(value.c_str(), &end, 10));
        } else if (arg == "--calls") {
            options.calls = std::strtol(value.c_str(), &end, 10);
        } else if (arg == "--seconds") {
            options.seconds = std::strtod(value.c_str(), &end);
        } else if (arg == "--root") {
            options.root = value;
            continue;
        } else if (arg == "--drawing") {
            options.drawing = value;
            continue;
        } else {
            return false;
        }
        if (end == nullptr || *end != '\0' || value.empty())
            return false;
    }
    if (options.root.empty())
        if (const char* root = std::getenv("Marriksdir"))
            options.root = root;
    return !options.root.empty() && options.calls >= 0 && options.seconds >= 0;
}

// ---- The programs ----

struct ServedProgram {
    std::string name;
    std::string path; // relative to the root
    std::vector<std::string> arguments;
    std::vector<std::string> progIds; // the objects it serves, the first one always
    platform::Process process;
    std::deque<std::string> lastCalls;
    int crashes = 0;
    int hangs = 0;
    int exits = 0;     // ended by a call with an exit code
    bool gone = false; // could not be started again
};

// In the order they start: the launcher first, as the editor's drawing
// links to a running launcher (and starts one when none runs).
std::vector<ServedProgram> suitePrograms()
{
    std::vector<ServedProgram> programs(3);
    programs[0].name = "Marriks";
    programs[0].path = "Marriks";
    programs[0].arguments = {"/Automation"}; // it ends when its last client lets go
    programs[0].progIds = {"Marriks.Application"};
    programs[1].name = "Trova5";
    programs[1].path = "pv/Trova5";
    programs[1].progIds = {"Trova5.Application", "Trova5.Probe", "Trova.Graph"};
    programs[2].name = "Drav5";
    programs[2].path = "dv/Drav5";
    programs[2].arguments = {"--no-splash"};
    programs[2].progIds = {"Drav5.Application", "QeBrowser"};
    return programs;
}

bool allRunning(const std::vector<std::string>& progIds)
{
    for (const std::string& id : progIds)
        if (!platform::isObjectRunning(id))
            return false;
    return true;
}

bool startProgram(ServedProgram& program, const Options& options, const std::string& work, const std::string& closer)
{
    platform::StartOptions start;
    start.workingFolder = work;
    start.nullInput = true;
    // A mailbox scope of the run's own: the launcher admits one instance
    // per scope, and runs side by side never meet.
    start.environment = {{"QT_QPA_PLATFORM", "offscreen"},
                         {"Marriksdir", options.root},
                         {"KORVALEN_SESSION", "fuzz-" + std::to_string(::getpid())}};
    if (!closer.empty())
        start.environment.emplace_back("LD_PRELOAD", closer);
    std::string error;
    program.process = platform::Process::start(options.root + "/" + program.path, program.arguments, start, &error);
    if (!program.process.started()) {
        std::fprintf(stderr, "automation_fuzz: cannot start %s: %s\n", program.name.c_str(), error.c_str());
        return false;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(kStartLimitMs);
    while (!allRunning(program.progIds)) {
        if (!program.process.running() || Clock::now() > deadline) {
            std::fprintf(stderr, "automation_fuzz: %s did not publish its objects\n", program.name.c_str());
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

void stopProgram(ServedProgram& program)
{
    if (!program.process.started() || !program.process.running())
        return;
    program.process.terminate();
    if (!program.process.waitForExit(5000)) {
        program.process.kill();
        program.process.waitForExit(5000);
    }
}

// ---- Targets and their tables ----

struct Member {
    std::string name;
    DispId id;
    MemberKind kind;
    std::vector<VarType> params;
    VarType result;
};

struct Target {
    std::string label;
    BusObjectRef ref;
    std::size_t program; // index of the program that serves it
    std::vector<Member> members;
    DispId firstId = 1;
    // The proxy that read the table holds a reference on the object for the
    // run (a program started for its objects ends when the last one goes).
    std::shared_ptr<platform::Dispatch> held;
};

// quiet: an object handed back that cannot be reached is left out silently.
bool introspect(Target& target, bool quiet = false)
{
    try {
        auto proxy = platform::objectFromBusReference(target.ref);
        const platform::DispatchTable& table = proxy->dispatchTable();
        target.firstId = proxy->firstDispId();
        target.ref = platform::busReferenceOf(proxy);
        target.held = proxy;
        for (std::size_t i = 0; i < table.size(); ++i) {
            const auto& m = table[i];
            if (m.name == nullptr || *m.name == '\0' || leftOut(m.name))
                continue;
            target.members.push_back({m.name, static_cast<DispId>(i) + target.firstId, m.kind, m.params, m.result});
        }
        return true;
    } catch (const DispatchError& e) {
        if (!quiet)
            std::fprintf(stderr, "automation_fuzz: cannot read the members of %s: %s\n", target.label.c_str(),
                         e.what());
        return false;
    }
}

const char* typeName(VarType type)
{
    switch (type) {
    case VarType::Empty: return "Empty";
    case VarType::Int32: return "Int32";
    case VarType::Bool: return "Bool";
    case VarType::String: return "String";
    case VarType::StringRef: return "StringRef";
    case VarType::Object: return "Object";
    case VarType::Reference: return "Reference";
    case VarType::Double: return "Double";
    case VarType::Int32Ref: return "Int32Ref";
    }
    return "?";
}

// An object of the fuzz's own that calls can hand to the programs.
class EchoObject : public platform::Dispatch {
public:
    const platform::DispatchTable& dispatchTable() const override
    {
        static const platform::DispatchTable table = {
            {"Echo",
             MemberKind::Method,
             {VarType::String},
             VarType::String,
             [](platform::Dispatch&, CallKind, DispatchArgs& a) { return a[0]; }},
        };
        return table;
    }
};

// ---- Calls ----

// An argument before it becomes a Variant in the thread that makes the call
// (by-reference values need storage that lives as long as the call).
struct ArgValue {
    VarType type = VarType::Empty;
    std::int32_t integer = 0;
    double real = 0;
    std::string text;
    std::shared_ptr<platform::Dispatch> object;
};

struct PlannedCall {
    std::size_t target = 0;
    BusObjectRef ref;
    DispId id = 0;
    CallKind kind = CallKind::Method;
    std::vector<ArgValue> args;
    std::string label;
};

class CallGenerator {
public:
    CallGenerator(std::uint32_t seed, std::shared_ptr<platform::Dispatch> echo) : random_(seed), echo_(std::move(echo))
    {
    }

    std::mt19937& random() { return random_; }
    bool chance(std::size_t percent) { return pick(100) < percent; }
    std::size_t pick(std::size_t n)
    {
        return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
    }

    PlannedCall plan(const std::vector<Target>& targets, std::size_t targetIndex)
    {
        const Target& target = targets[targetIndex];
        PlannedCall call;
        call.target = targetIndex;
        call.ref = target.ref;
        std::vector<VarType> params;
        std::string name = "?";
        if (target.members.empty() || chance(4)) {
            const DispId wrongIds[] = {0, -1, INT_MIN, INT_MAX, static_cast<DispId>(target.members.size() + 200)};
            call.id = wrongIds[pick(std::size(wrongIds))];
            name = "#" + std::to_string(call.id);
        } else {
            const Member& m = target.members[pick(target.members.size())];
            call.id = m.id;
            name = m.name;
            if (m.kind == MemberKind::Method) {
                params = m.params;
            } else if (chance(50)) {
                call.kind = CallKind::PropertyPut;
                params = {m.result};
            } else {
                call.kind = CallKind::PropertyGet;
            }
        }
        if (chance(3))
            call.kind = static_cast<CallKind>(pick(3));
        if (chance(4) && !params.empty())
            params.pop_back();
        if (chance(3))
            params.push_back(static_cast<VarType>(pick(9)));
        if (chance(4) && !params.empty())
            params[pick(params.size())] = static_cast<VarType>(pick(9));
        for (VarType type : params)
            call.args.push_back(value(type, targets));
        call.label = target.label + "." + name + describe(call);
        return call;
    }

    // Bytes of a raw Invoke that no encoder writes.
    QByteArray rawBytes()
    {
        QByteArray bytes;
        const std::size_t n = pick(40);
        for (std::size_t i = 0; i < n; ++i)
            bytes.append(static_cast<char>(pick(256)));
        if (chance(50) && bytes.size() >= 4) // a small value count, then junk
            bytes.replace(0, 4, QByteArray("\x01\0\0\0", 4));
        return bytes;
    }

private:
public:
    // Numbers calls answered (ids of parts, of configurations): later calls
    // take them as arguments, so that members reach real objects.
    void learn(std::int32_t value)
    {
        if (std::find(learned_.begin(), learned_.end(), value) != learned_.end())
            return;
        if (learned_.size() >= 64)
            learned_[pick(learned_.size())] = value;
        else
            learned_.push_back(value);
    }

private:
    std::int32_t integer()
    {
        if (!learned_.empty() && chance(40))
            return learned_[pick(learned_.size())];
        const std::int32_t table[] = {0, 1, -1, 2, 3, 7, 100, 255, 65535, 65536, -65536, INT_MAX, INT_MIN, INT_MIN + 1};
        if (chance(25))
            return static_cast<std::int32_t>(random_());
        return table[pick(std::size(table))];
    }
    double real()
    {
        const double table[] = {0.0,
                                -0.0,
                                1.0,
                                -1e308,
                                1e308,
                                std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::denorm_min(),
                                1e-9};
        return table[pick(std::size(table))];
    }
    std::string text()
    {
        switch (pick(9)) {
        case 0: return {};
        case 1: return std::string(65536 + pick(65536), 'A');
        case 2: { // bytes that are not UTF-8
            std::string s;
            for (std::size_t i = 0, n = 1 + pick(64); i < n; ++i)
                s += static_cast<char>(0x80 + pick(128));
            return s;
        }
        case 3: return std::string("a\0b\0", 4);
        case 4: return "%s%n%x%p";
        case 5: return "../../../../../../tmp/x";
        case 6: return std::to_string(integer());
        case 7: return "R1";
        default: {
            std::string s;
            for (std::size_t i = 0, n = pick(24); i < n; ++i)
                s += static_cast<char>(1 + pick(126));
            return s;
        }
        }
    }
    ArgValue value(VarType type, const std::vector<Target>& targets)
    {
        ArgValue v;
        v.type = type;
        switch (type) {
        case VarType::Int32:
        case VarType::Int32Ref: v.integer = integer(); break;
        case VarType::Bool: v.integer = chance(50) ? 1 : 0; break;
        case VarType::Double: v.real = real(); break;
        case VarType::String:
        case VarType::StringRef: v.text = text(); break;
        case VarType::Object:
            switch (pick(4)) {
            case 0: v.object = echo_; break;
            case 1: v.object = platform::objectFromBusReference(targets[pick(targets.size())].ref); break;
            case 2: // an object that is not there
                v.object = platform::objectFromBusReference({":1.99999", "/org/korvalen/objects/99999"});
                break;
            default: v.type = VarType::Empty; break;
            }
            break;
        case VarType::Reference: // cannot cross the bus: the member gets none
        case VarType::Empty: v.type = VarType::Empty; break;
        }
        return v;
    }
    static std::string describe(const PlannedCall& call)
    {
        std::string out = call.kind == CallKind::Method        ? "("
                          : call.kind == CallKind::PropertyGet ? "[get]("
                                                               : "[put](";
        for (std::size_t i = 0; i < call.args.size(); ++i) {
            const ArgValue& a = call.args[i];
            out += i ? ", " : "";
            out += typeName(a.type);
            if (a.type == VarType::Int32 || a.type == VarType::Int32Ref || a.type == VarType::Bool)
                out += " " + std::to_string(a.integer);
            else if (a.type == VarType::Double)
                out += " " + std::to_string(a.real);
            else if (a.type == VarType::String || a.type == VarType::StringRef)
                out += " of " + std::to_string(a.text.size()) + " bytes";
        }
        return out + ")";
    }

    std::mt19937 random_;
    std::shared_ptr<platform::Dispatch> echo_;
    std::vector<std::int32_t> learned_;
};

struct CallOutcome {
    bool answered = false; // a result or an error the program sent
    bool refused = false;  // the error
    bool timedOut = false; // no answer in time
    bool serverGone = false;
    Variant result;
};

CallOutcome makeCall(platform::Dispatch& object, const PlannedCall& call)
{
    std::deque<std::string> strings;
    std::deque<std::int32_t> ints;
    DispatchArgs args;
    for (const ArgValue& a : call.args) {
        switch (a.type) {
        case VarType::Int32: args.push_back(Variant::fromInt(a.integer)); break;
        case VarType::Bool: args.push_back(Variant::fromBool(a.integer != 0)); break;
        case VarType::Double: args.push_back(Variant::fromDouble(a.real)); break;
        case VarType::String: args.push_back(Variant::fromString(a.text)); break;
        case VarType::StringRef: args.push_back(Variant::fromStringRef(&strings.emplace_back(a.text))); break;
        case VarType::Int32Ref: args.push_back(Variant::fromIntRef(&ints.emplace_back(a.integer))); break;
        case VarType::Object: args.push_back(Variant::fromObject(a.object)); break;
        case VarType::Reference:
        case VarType::Empty: args.emplace_back(); break;
        }
    }
    CallOutcome outcome;
    try {
        outcome.result = object.invoke(call.id, call.kind, std::move(args));
        outcome.answered = true;
    } catch (const DispatchError& e) {
        outcome.timedOut = e.status() == platform::DispatchStatus::CallTimedOut;
        outcome.serverGone = e.status() == platform::DispatchStatus::ServerUnavailable;
        outcome.answered = !outcome.timedOut && !outcome.serverGone;
        outcome.refused = outcome.answered;
    }
    return outcome;
}

// Calls made from other threads, whose answers nobody waits for.
class UnwaitedCalls {
public:
    explicit UnwaitedCalls(int threads)
    {
        for (int i = 0; i < threads; ++i)
            workers_.emplace_back([this] { work(); });
    }
    ~UnwaitedCalls()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : workers_)
            t.join();
    }
    // False when too many are queued (the caller makes it itself).
    bool post(PlannedCall call)
    {
        std::lock_guard lock(mutex_);
        if (queue_.size() >= kMaxQueuedCalls)
            return false;
        queue_.push_back(std::move(call));
        wake_.notify_one();
        return true;
    }
    long made() const { return made_.load(); }

private:
    void work()
    {
        // A proxy serves one thread: each worker has its own.
        std::map<std::string, std::shared_ptr<platform::Dispatch>> proxies;
        while (true) {
            PlannedCall call;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (queue_.empty())
                    return;
                call = std::move(queue_.front());
                queue_.pop_front();
            }
            auto& proxy = proxies[call.ref.service + call.ref.path];
            if (!proxy)
                proxy = platform::objectFromBusReference(call.ref);
            makeCall(*proxy, call);
            ++made_;
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<PlannedCall> queue_;
    bool stopping_ = false;
    std::atomic<long> made_{0};
    std::vector<std::thread> workers_;
};

void sendRaw(const BusObjectRef& ref, const QByteArray& bytes, int id, int kind)
{
    QDBusMessage msg =
        QDBusMessage::createMethodCall(QString::fromStdString(ref.service), QString::fromStdString(ref.path),
                                       QStringLiteral("org.korvalen.Automation"), QStringLiteral("Invoke"));
    msg << id << kind << bytes;
    msg.setAutoStartService(false);
    QDBusConnection::sessionBus().send(msg);
}

// ---- The run ----

class FuzzRun {
public:
    FuzzRun(Options options, std::string work, std::string closer)
        : options_(std::move(options)), work_(std::move(work)), closer_(std::move(closer)),
          echo_(std::make_shared<EchoObject>()), generator_(options_.seed, echo_)
    {
    }

    bool start()
    {
        programs_ = suitePrograms();
        if (!options_.drawing.empty()) {
            // A copy: the calls may change and save it.
            const std::filesystem::path source(options_.drawing);
            const std::filesystem::path copy = std::filesystem::path(work_) / source.filename();
            std::error_code ec;
            if (!std::filesystem::copy_file(source, copy, ec)) {
                std::fprintf(stderr, "automation_fuzz: cannot copy %s: %s\n", options_.drawing.c_str(),
                             ec.message().c_str());
                return false;
            }
            programs_[2].arguments.push_back(copy.string());
        }
        for (ServedProgram& p : programs_)
            if (!startProgram(p, options_, work_, closer_))
                return false;
        platform::busReferenceOf(echo_); // served from this thread's event loop
        return findTargets();
    }

    void list() const
    {
        for (const Target& t : targets_) {
            std::printf("%s (%s):\n", t.label.c_str(), programs_[t.program].name.c_str());
            for (const Member& m : t.members) {
                std::printf("  %d %s %s(", m.id, m.kind == MemberKind::Method ? "method" : "property", m.name.c_str());
                for (std::size_t i = 0; i < m.params.size(); ++i)
                    std::printf("%s%s", i ? ", " : "", typeName(m.params[i]));
                std::printf(") -> %s\n", typeName(m.result));
            }
        }
    }

    // The calls; true when no program crashed or hung.
    bool run()
    {
        const auto started = Clock::now();
        auto unwaited = std::make_unique<UnwaitedCalls>(2);
        long waited = 0;
        long raw = 0;
        while (made_ < options_.calls) {
            if (options_.seconds > 0 &&
                std::chrono::duration<double>(Clock::now() - started).count() >= options_.seconds)
                break;
            if (targets_.empty()) {
                std::printf("automation_fuzz: no object is left to call\n");
                break;
            }
            const std::size_t t = generator_.pick(targets_.size());
            ++made_;
            if (generator_.chance(3)) {
                sendRaw(targets_[t].ref, generator_.rawBytes(), static_cast<int>(generator_.random()()),
                        static_cast<int>(generator_.pick(4)));
                ++raw;
                continue;
            }
            PlannedCall call = generator_.plan(targets_, t);
            remember(call);
            if (options_.trace) {
                std::printf("%ld %s\n", made_, call.label.c_str());
                std::fflush(stdout);
            }
            if (generator_.chance(20) && unwaited->post(call))
                continue;
            ++waited;
            waitedCall(call);
            QCoreApplication::processEvents();
            checkPrograms();
        }
        const long unwaitedMade = made_ - waited - raw;
        // The calls nobody waited for end before the last checks.
        unwaited.reset();
        checkPrograms();
        const bool answering = allAnswer();
        // A program that ended while answering that last check is reported
        // as what it is (a crash, with its last calls), not only as silent.
        checkPrograms();
        const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
        int crashes = 0;
        int hangs = 0;
        int exits = 0;
        for (const ServedProgram& p : programs_) {
            crashes += p.crashes;
            hangs += p.hangs;
            exits += p.exits;
        }
        std::printf("automation_fuzz: seed %u: %ld calls (%ld waited for, %ld not waited for, %ld raw) in %.1f s; "
                    "%ld answered with an error; crashes %d, hangs %d, ended by a call %d\n",
                    options_.seed, made_, waited, unwaitedMade, raw, seconds, errors_, crashes, hangs, exits);
        return crashes == 0 && hangs == 0 && answering;
    }

    void stop()
    {
        targets_.clear();
        for (ServedProgram& p : programs_)
            stopProgram(p);
    }

private:
    // The objects of the running programs; one a call made its program
    // withdraw is left out. False when none is left.
    bool findTargets()
    {
        targets_.clear();
        for (std::size_t i = 0; i < programs_.size(); ++i) {
            if (programs_[i].gone)
                continue;
            for (const std::string& id : programs_[i].progIds) {
                Target t;
                t.label = id;
                t.program = i;
                t.ref = {platform::busNameForProgId(id), platform::activeObjectPathForProgId(id)};
                if (introspect(t, made_ > 0))
                    targets_.push_back(std::move(t));
                else if (made_ == 0)
                    return false;
            }
        }
        return !targets_.empty();
    }

    void remember(const PlannedCall& call)
    {
        auto& last = programs_[targets_[call.target].program].lastCalls;
        last.push_back(call.label);
        if (last.size() > kLastCallsKept)
            last.pop_front();
    }

    void waitedCall(const PlannedCall& call)
    {
        auto proxy = platform::objectFromBusReference(call.ref);
        CallOutcome outcome = makeCall(*proxy, call);
        if (outcome.answered && outcome.result.type() == VarType::Object)
            adoptObject(outcome.result.toObject(), call);
        if (outcome.answered && outcome.result.type() == VarType::Int32)
            generator_.learn(outcome.result.toInt());
        if (outcome.refused)
            ++errors_;
        if (outcome.timedOut)
            checkHang(targets_[call.target].program);
    }

    // An object a call handed back becomes a target of later calls.
    void adoptObject(const std::shared_ptr<platform::Dispatch>& object, const PlannedCall& call)
    {
        if (!object || targets_.size() >= kMaxTargets)
            return;
        Target t;
        t.ref = platform::busReferenceOf(object);
        for (const Target& known : targets_)
            if (known.ref.service == t.ref.service && known.ref.path == t.ref.path)
                return;
        if (t.ref.service == QDBusConnection::sessionBus().baseService().toStdString())
            return; // the fuzz's own
        t.program = targets_[call.target].program;
        t.label = call.label.substr(0, call.label.find('(')) + "->" + t.ref.path;
        if (introspect(t, true))
            targets_.push_back(std::move(t));
    }

    // A call that got no answer in time: a hang unless the program answers
    // a fresh call.
    void checkHang(std::size_t program)
    {
        ServedProgram& p = programs_[program];
        if (!p.process.running())
            return;
        if (answers(p))
            return;
        ++p.hangs;
        report(p, "does not answer");
        stopProgram(p);
        restart(program);
    }

    // Whether one of the program's objects answers a call.
    static bool answers(const ServedProgram& p)
    {
        for (const std::string& id : p.progIds) {
            try {
                auto proxy = platform::getActiveObject(id);
                proxy->dispatchTable();
                // An id no table has: an answer proves calls are served.
                proxy->invoke(INT_MAX, CallKind::Method);
                return true;
            } catch (const DispatchError& e) {
                if (e.status() == platform::DispatchStatus::MemberNotFound)
                    return true;
            }
        }
        return false;
    }

    // A program that ended by a signal crashed; one that exited was ended by
    // a call (the editor's drawing can tell its launcher to go): both are
    // reported and started again.
    void checkPrograms()
    {
        for (std::size_t i = 0; i < programs_.size(); ++i) {
            ServedProgram& p = programs_[i];
            if (p.gone || p.process.running())
                continue;
            std::string how;
            if (p.process.exitedNormally()) {
                ++p.exits;
                how = "ended with exit code " + std::to_string(p.process.exitCode());
            } else {
                ++p.crashes;
                how = "ended by signal " + std::to_string(p.process.terminatingSignal()) + " (" +
                      strsignal(p.process.terminatingSignal()) + ")";
            }
            report(p, how);
            restart(i);
        }
    }

    void report(const ServedProgram& p, const std::string& what)
    {
        std::printf("automation_fuzz: %s %s after %ld calls; its last calls:\n", p.name.c_str(), what.c_str(), made_);
        for (const std::string& call : p.lastCalls)
            std::printf("    %s\n", call.c_str());
        std::fflush(stdout);
    }

    // Starts the program again; one that cannot start (another instance
    // started by a call holds its place) is left out of the rest of the run.
    void restart(std::size_t program)
    {
        ServedProgram& p = programs_[program];
        p.lastCalls.clear();
        if (!startProgram(p, options_, work_, closer_)) {
            std::printf("automation_fuzz: %s could not be started again; the run goes on without it\n", p.name.c_str());
            p.gone = true;
            stopProgram(p);
        }
        findTargets();
    }

    bool allAnswer()
    {
        bool all = true;
        for (ServedProgram& p : programs_) {
            if (p.gone || (p.process.running() && answers(p)))
                continue;
            std::printf("automation_fuzz: %s does not answer after the calls\n", p.name.c_str());
            all = false;
        }
        return all;
    }

    Options options_;
    std::string work_;
    std::string closer_;
    std::shared_ptr<EchoObject> echo_;
    CallGenerator generator_;
    std::vector<ServedProgram> programs_;
    std::vector<Target> targets_;
    long made_ = 0;
    long errors_ = 0;
};

std::string makeWorkFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/automation-fuzz-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    return ::mkdtemp(buffer.data()) ? std::string(buffer.data()) : std::string();
}

// The dialog closer beside this program.
std::string dialogCloser()
{
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    const auto closer = self.parent_path() / "libautomation_fuzz_dialog_closer.so";
    return std::filesystem::exists(closer, ec) ? closer.string() : std::string();
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    bool help = false;
    if (!parseOptions(argc, argv, options, help)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    QCoreApplication app(argc, argv);
    if (!platform::sessionBusAvailable()) {
        std::fprintf(stderr, "automation_fuzz: no session bus (run it under dbus-run-session)\n");
        return 2;
    }
    const std::string closer = dialogCloser();
    if (closer.empty()) {
        std::fprintf(stderr, "automation_fuzz: the dialog closer is not beside this program\n");
        return 2;
    }
    const std::string work = makeWorkFolder();
    if (work.empty()) {
        std::fprintf(stderr, "automation_fuzz: cannot make a work folder\n");
        return 2;
    }
    platform::setBusCallTimeout(kCallLimitMs);
    FuzzRun run(options, work, closer);
    int status = 2;
    const bool started = run.start();
    if (started && options.list) {
        run.list();
        status = 0;
    } else if (started) {
        status = run.run() ? 0 : 1;
    }
    run.stop();
    std::error_code ec;
    std::filesystem::remove_all(work, ec);
    return status;
}
