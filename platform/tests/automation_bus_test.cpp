// Automation between programs over the session bus. The test program plays
// every part itself: run with "--serve <ProgID>" it publishes a TestObject
// and serves until told to quit (or until the test program is gone); run
// with "/Automation" it is the local server that createLocalServerObject
// starts (what it does is chosen by the environment variable
// KORVALEN_TEST_AUTOMATION). The servers hold answers until a file of the
// test's scratch folder appears, so that what happens during a held call is
// seen by the events themselves; how long the time limits take is measured
// by bench/platform_waits_bench.cpp.
#include "platform/automation_bus.h"

#include "platform/process.h"
#include "platform/scoped_value.h"
#include "testsupport/event_wait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <unistd.h>

using namespace platform;

namespace {

namespace fs = std::filesystem;
using korvalen::test::kEventCeilingMs;
using korvalen::test::WaitForEvent;

const char* kServeMode = "KORVALEN_TEST_AUTOMATION";

// The file that marks a held call as holding: the release file's name with
// ".holding".
std::string holdingMark(const std::string& release)
{
    return release + ".holding";
}

// Members: Value, Add, Describe, Scale, Bump, Linked, Poke, Fail, Child,
// SendTo, WaitForFile, Quit, Name, Reverse, Revoke, Publish, Hold, Touch,
// SetCallTimeout.
class TestObject : public Dispatch {
public:
    explicit TestObject(std::string n, std::string progId = {}) : name(std::move(n)), progId_(std::move(progId)) {}

    const DispatchTable& dispatchTable() const override
    {
        static const DispatchTable table = {
            {"Value",
             MemberKind::Property,
             {},
             VarType::Int32,
             [](Dispatch& d, CallKind k, DispatchArgs& a) {
                 auto& self = static_cast<TestObject&>(d);
                 if (k == CallKind::PropertyPut)
                     self.value = a[0].toInt();
                 return Variant::fromInt(self.value);
             }},
            {"Add",
             MemberKind::Method,
             {VarType::Int32},
             VarType::Int32,
             [](Dispatch& d, CallKind, DispatchArgs& a) {
                 auto& self = static_cast<TestObject&>(d);
                 self.value += a[0].toInt();
                 return Variant::fromInt(self.value);
             }},
            {"Describe",
             MemberKind::Method,
             {VarType::String, VarType::StringRef},
             VarType::Bool,
             [](Dispatch& d, CallKind, DispatchArgs& a) {
                 *a[1].stringRef() = a[0].toString() + "=" + std::to_string(static_cast<TestObject&>(d).value);
                 return Variant::fromBool(true);
             }},
            {"Scale",
             MemberKind::Method,
             {VarType::Double},
             VarType::Double,
             [](Dispatch& d, CallKind, DispatchArgs& a) {
                 return Variant::fromDouble(a[0].toDouble() * static_cast<TestObject&>(d).value);
             }},
            {"Bump",
             MemberKind::Method,
             {VarType::Int32Ref},
             VarType::Empty,
             [](Dispatch& d, CallKind, DispatchArgs& a) {
                 *a[0].intRef() += static_cast<TestObject&>(d).value;
                 return Variant();
             }},
            {"Linked",
             MemberKind::Property,
             {},
             VarType::Object,
             [](Dispatch& d, CallKind k, DispatchArgs& a) {
                 auto& self = static_cast<TestObject&>(d);
                 if (k == CallKind::PropertyPut)
                     self.linked = a[0].toObject();
                 return Variant::fromObject(self.linked);
             }},
            {"Poke",
             MemberKind::Method,
             {},
             VarType::Int32,
             [](Dispatch& d, CallKind, DispatchArgs&) {
                 auto& self = static_cast<TestObject&>(d);
                 if (!self.linked)
                     throw std::runtime_error("nothing linked");
                 return self.linked->call("Add", {Variant::fromInt(1)});
             }},
            {"Fail",
             MemberKind::Method,
             {},
             VarType::Empty,
             [](Dispatch&, CallKind, DispatchArgs&) -> Variant { throw std::runtime_error("end of data"); }},
            {"Child",
             MemberKind::Property,
             {},
             VarType::Object,
             [](Dispatch& d, CallKind, DispatchArgs&) {
                 auto& self = static_cast<TestObject&>(d);
                 if (!self.child)
                     self.child = std::make_shared<TestObject>(self.name + ".child");
                 return Variant::fromObject(self.child);
             }},
            {"SendTo",
             MemberKind::Method,
             {VarType::Object},
             VarType::Empty,
             [](Dispatch& d, CallKind, DispatchArgs& a) {
                 auto target = a[0].toObject();
                 Variant child = d.invoke("Child", CallKind::PropertyGet);
                 target->put("Linked", child);
                 return Variant();
             }},
            // Holds its answer until the file exists.
            {"WaitForFile",
             MemberKind::Method,
             {VarType::String},
             VarType::Bool,
             [](Dispatch&, CallKind, DispatchArgs& a) {
                 const std::string file = a[0].toString();
                 return Variant::fromBool(WaitForEvent([&] { return fs::exists(file); }));
             }},
            {"Quit",
             MemberKind::Method,
             {},
             VarType::Empty,
             [](Dispatch&, CallKind, DispatchArgs&) {
                 QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
                 return Variant();
             }},
            {"Name",
             MemberKind::Property,
             {},
             VarType::String,
             [](Dispatch& d, CallKind, DispatchArgs&) {
                 return Variant::fromString(static_cast<TestObject&>(d).name);
             }},
            {"Reverse",
             MemberKind::Method,
             {VarType::StringRef},
             VarType::Int32,
             [](Dispatch&, CallKind, DispatchArgs& a) {
                 std::string* s = a[0].stringRef();
                 std::reverse(s->begin(), s->end());
                 return Variant::fromInt(static_cast<std::int32_t>(s->size()));
             }},
            {"Revoke",
             MemberKind::Method,
             {},
             VarType::Empty,
             [](Dispatch& d, CallKind, DispatchArgs&) {
                 revokeActiveObject(static_cast<TestObject&>(d).progId_);
                 return Variant();
             }},
            {"Publish",
             MemberKind::Method,
             {},
             VarType::Bool,
             [](Dispatch& d, CallKind, DispatchArgs&) {
                 auto& self = static_cast<TestObject&>(d);
                 return Variant::fromBool(registerActiveObject(self.progId_, self.shared()));
             }},
            // Holds its answer, serving events, with a modal window open or
            // without, until the release file (the first argument) exists;
            // marks that it holds with holdingMark. Answers how many Touch
            // calls were served meanwhile.
            {"Hold",
             MemberKind::Method,
             {VarType::String, VarType::Bool},
             VarType::Int32,
             [](Dispatch& d, CallKind, DispatchArgs& a) {
                 auto& self = static_cast<TestObject&>(d);
                 const std::string release = a[0].toString();
                 std::unique_ptr<QWindow> dialog;
                 if (a[1].toBool()) {
                     dialog = std::make_unique<QWindow>();
                     dialog->setModality(Qt::ApplicationModal);
                     dialog->show();
                 }
                 const int before = self.touchedWhileHolding;
                 ScopedValue<bool> holding(self.holding, true);
                 std::ofstream(holdingMark(release)).put('\n');
                 WaitForEvent([&] { return fs::exists(release); });
                 return Variant::fromInt(self.touchedWhileHolding - before);
             }},
            {"Touch",
             MemberKind::Method,
             {},
             VarType::Bool,
             [](Dispatch& d, CallKind, DispatchArgs&) {
                 auto& self = static_cast<TestObject&>(d);
                 if (self.holding)
                     ++self.touchedWhileHolding;
                 return Variant::fromBool(self.holding);
             }},
            {"SetCallTimeout",
             MemberKind::Method,
             {VarType::Int32},
             VarType::Empty,
             [](Dispatch&, CallKind, DispatchArgs& a) {
                 setBusCallTimeout(a[0].toInt());
                 return Variant();
             }},
        };
        return table;
    }

    std::shared_ptr<Dispatch> shared() const { return self_.lock(); }
    void setSelf(const std::shared_ptr<TestObject>& self) { self_ = self; }

    std::string name;
    std::int32_t value = 0;
    std::shared_ptr<Dispatch> linked;
    std::shared_ptr<Dispatch> child;
    bool holding = false;
    int touchedWhileHolding = 0;

private:
    std::string progId_;
    std::weak_ptr<TestObject> self_;
};

std::string selfProgram()
{
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

// Runs this program as a server of progId until its Quit is called, or
// until the program that started it is gone (never an orphan for long).
int serve(const std::string& progId, const std::string& name)
{
    auto object = std::make_shared<TestObject>(name, progId);
    object->setSelf(object);
    std::string why;
    if (!registerActiveObject(progId, object, &why)) {
        std::fprintf(stderr, "cannot publish %s: %s\n", progId.c_str(), why.c_str());
        return 2;
    }
    const pid_t parent = ::getppid();
    QTimer parentWatch;
    QObject::connect(&parentWatch, &QTimer::timeout, [parent] {
        if (::getppid() != parent)
            QCoreApplication::quit();
    });
    parentWatch.start(200);
    return QCoreApplication::exec();
}

// Waits until a ProgID is running (or not running).
bool waitForRunning(const std::string& progId, bool running)
{
    return WaitForEvent([&] { return isObjectRunning(progId) == running; });
}

// A file of the test's scratch folder (shared with the servers it starts),
// not there yet.
std::string scratchFile(const std::string& name)
{
    const fs::path file = fs::temp_directory_path() / ("automation_bus_" + std::to_string(::getpid()) + "_" + name);
    fs::remove(file);
    fs::remove(holdingMark(file.string()));
    return file.string();
}

void createFile(const std::string& file)
{
    std::ofstream(file).put('\n');
}

// The bus's name of a failure status, as a server answers it.
std::string busErrorName(DispatchStatus status)
{
    char code[16];
    std::snprintf(code, sizeof code, "%08X", static_cast<unsigned>(status));
    return std::string("org.korvalen.Automation.Error.E") + code;
}

// A call of the automation interface as a proxy sends it: "Invoke" with
// its arguments, or "Members" (answered at once, also while a dialog holds
// the server).
QDBusMessage busMessage(const BusObjectRef& ref, const char* member, const QList<QVariant>& args = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        QString::fromStdString(ref.service), QString::fromStdString(ref.path), "org.korvalen.Automation", member);
    message.setArguments(args);
    return message;
}

QVariant bytes(std::initializer_list<unsigned char> values)
{
    QByteArray b;
    for (unsigned char c : values)
        b.append(static_cast<char>(c));
    return QVariant(b);
}

// A served test object in a process of its own.
struct ServerProcess {
    std::string progId;
    Process process;

    // withWindows: the server can open windows (offscreen).
    bool start(const std::string& id, bool withWindows = false)
    {
        progId = id;
        process = Process::start(selfProgram(), {withWindows ? "--serve-with-windows" : "--serve", id});
        return process.started() && waitForRunning(id, true);
    }
    void stop()
    {
        if (!process.started() || process.finished())
            return;
        try {
            getActiveObject(progId)->call("Quit");
        } catch (const DispatchError&) {
        }
        if (!process.waitForExit(kEventCeilingMs)) {
            process.kill();
            process.waitForExit(kEventCeilingMs);
        }
    }
};

DispatchStatus statusOf(const std::function<void()>& f, std::string* text = nullptr)
{
    try {
        f();
    } catch (const DispatchError& e) {
        if (text)
            *text = e.what();
        return e.status();
    }
    ADD_FAILURE() << "no DispatchError";
    return DispatchStatus::Exception;
}

class AutomationBus : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!sessionBusAvailable())
            return;
        a_ = new ServerProcess;
        b_ = new ServerProcess;
        okA_ = a_->start("Korvalen.TestA");
        okB_ = b_->start("Korvalen.TestB");
    }
    static void TearDownTestSuite()
    {
        if (a_)
            a_->stop();
        if (b_)
            b_->stop();
        delete a_;
        delete b_;
        a_ = b_ = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(sessionBusAvailable()) << "no session bus; run the test under dbus-run-session, as ctest does";
        ASSERT_TRUE(okA_ && okB_) << "test servers did not start";
        setBusCallTimeout(kEventCeilingMs);
    }
    static inline ServerProcess* a_ = nullptr;
    static inline ServerProcess* b_ = nullptr;
    static inline bool okA_ = false;
    static inline bool okB_ = false;
};

TEST(AutomationBusNames, BusNamesAndPaths)
{
    struct Case {
        std::string progId;
        const char* name;
    };
    const Case cases[] = {
        {"Marriks.Application", "org.korvalen.marriks.application"},
        {"Marriks.Application.1", "org.korvalen.marriks.application"}, // version dropped
        {"Trova5.Probe", "org.korvalen.trova5.probe"},
        {"a_b.3x-y", "org.korvalen.a_5Fb._33x_2Dy"},
        {"Only", "org.korvalen.only"},
        {"7", "org.korvalen._37"},
        {std::string("x.\x80\xff"), "org.korvalen.x._80_FF"},
        {"", ""},
        {"a..b", ""},
        {"a.", ""},
        {std::string(300, 'x'), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(busNameForProgId(c.progId), c.name) << c.progId;
    EXPECT_EQ(activeObjectPathForProgId("Marriks.Application.1"), "/org/korvalen/active/marriks/application");
    EXPECT_EQ(activeObjectPathForProgId("a..b"), "");
}

// The value types that the bus added to the dispatch layer, in process.
TEST(AutomationBusValues, DoublesAndIntegersByReference)
{
    TestObject t("t");
    t.value = 4;
    EXPECT_DOUBLE_EQ(t.call("Scale", {Variant::fromInt(3)}).toDouble(), 12.0); // an integer is a double
    std::int32_t n = 1;
    t.call("Bump", {Variant::fromIntRef(&n)});
    EXPECT_EQ(n, 5);
    EXPECT_EQ(t.call("Add", {Variant::fromIntRef(&n)}).toInt(), 9); // read through the reference
    EXPECT_EQ(statusOf([&] { t.call("Add", {Variant::fromDouble(1.5)}); }), DispatchStatus::TypeMismatch);
    EXPECT_EQ(statusOf([&] { t.call("Scale", {Variant::fromString("2")}); }), DispatchStatus::TypeMismatch);
    // A null reference is refused, never followed.
    EXPECT_EQ(statusOf([&] { t.call("Bump", {Variant::fromIntRef(nullptr)}); }), DispatchStatus::TypeMismatch);
    EXPECT_EQ(statusOf([&] { t.call("Reverse", {Variant::fromStringRef(nullptr)}); }), DispatchStatus::TypeMismatch);
}

TEST_F(AutomationBus, CallsByIdAndByNameWithEveryValueType)
{
    auto a = getActiveObject("Korvalen.TestA");
    ASSERT_NE(dynamic_cast<BusDispatchProxy*>(a.get()), nullptr);
    EXPECT_EQ(a->idOfName("scale"), 4);
    a->put("Value", Variant::fromInt(5));
    EXPECT_EQ(a->get("Value").toInt(), 5);
    EXPECT_EQ(a->invoke(2, CallKind::Method, {Variant::fromInt(3)}).toInt(), 8);
    EXPECT_EQ(a->call("ADD", {Variant::fromBool(true)}).toInt(), 9);
    EXPECT_EQ(a->invoke(1, CallKind::Method).toInt(), 9); // a property read as a method
    EXPECT_DOUBLE_EQ(a->call("Scale", {Variant::fromDouble(0.25)}).toDouble(), 2.25);
    EXPECT_EQ(a->get("Name").toString(), "Korvalen.TestA");

    std::string out = "old";
    EXPECT_TRUE(a->call("Describe", {Variant::fromString("n"), Variant::fromStringRef(&out)}).toBool());
    EXPECT_EQ(out, "n=9");
    std::int32_t counter = 100;
    a->call("Bump", {Variant::fromIntRef(&counter)});
    EXPECT_EQ(counter, 109);

    // Every byte survives both ways, by value and by reference.
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    std::string reversed = all;
    EXPECT_EQ(a->call("Reverse", {Variant::fromStringRef(&reversed)}).toInt(), 256);
    EXPECT_EQ(reversed, std::string(all.rbegin(), all.rend()));
    std::string high = "\x80\x9f\xa0\xe9\xff";
    EXPECT_TRUE(a->call("Describe", {Variant::fromString(high), Variant::fromStringRef(&out)}).toBool());
    EXPECT_EQ(out, high + "=9");
}

TEST_F(AutomationBus, RemoteFailuresAreDispatchErrors)
{
    auto a = getActiveObject("Korvalen.TestA");
    int local = 0;
    std::string text;
    EXPECT_EQ(statusOf([&] { a->call("Fail"); }, &text), DispatchStatus::Exception);
    EXPECT_EQ(text, "end of data");
    struct Case {
        const char* name;
        std::function<void()> call;
        DispatchStatus status;
    };
    const Case cases[] = {
        {"unknown name", [&] { a->call("Nothing"); }, DispatchStatus::UnknownName},
        {"id past the end", [&] { a->invoke(99, CallKind::Method); }, DispatchStatus::MemberNotFound},
        {"too few", [&] { a->call("Add"); }, DispatchStatus::BadParamCount},
        {"string for number", [&] { a->call("Add", {Variant::fromString("1")}); }, DispatchStatus::TypeMismatch},
        {"value for reference", [&] { a->call("Bump", {Variant::fromInt(1)}); }, DispatchStatus::TypeMismatch},
        {"in-process reference", [&] { a->call("Add", {Variant::fromRef(&local)}); }, DispatchStatus::TypeMismatch},
        {"null reference", [&] { a->call("Bump", {Variant::fromIntRef(nullptr)}); }, DispatchStatus::TypeMismatch},
        {"poke without link", [&] { a->call("Poke"); }, DispatchStatus::Exception},
    };
    for (const auto& tc : cases)
        EXPECT_EQ(statusOf(tc.call), tc.status) << tc.name;
}

TEST_F(AutomationBus, ObjectReferencesRelayedBetweenPrograms)
{
    auto a = getActiveObject("Korvalen.TestA");
    auto b = getActiveObject("Korvalen.TestB");
    const std::string serviceA = busReferenceOf(a).service;
    ASSERT_NE(serviceA, busReferenceOf(b).service);

    // A hands its child to B (A calls B while it serves us); B hands it to us.
    a->call("SendTo", {Variant::fromObject(b)});
    auto child = b->get("Linked").toObject();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(busReferenceOf(child).service, serviceA); // straight to A, not through B
    EXPECT_EQ(child->get("Name").toString(), "Korvalen.TestA.child");
    child->put("Value", Variant::fromInt(5));
    EXPECT_EQ(b->call("Poke").toInt(), 6); // B calls A's child
    EXPECT_EQ(a->get("Child").toObject()->get("Value").toInt(), 6);

    // Our own object: A calls back into us while we wait for A, and the
    // reference comes back as the object itself.
    auto mine = std::make_shared<TestObject>("mine");
    a->put("Linked", Variant::fromObject(mine));
    EXPECT_EQ(a->call("Poke").toInt(), 1);
    EXPECT_EQ(mine->value, 1);
    EXPECT_EQ(a->get("Linked").toObject(), mine);
    a->put("Linked", Variant());
    EXPECT_EQ(a->get("Linked").toObject(), nullptr);
}

TEST_F(AutomationBus, RegisterAndRevoke)
{
    // In this program: the table answers with the object itself.
    auto mine = std::make_shared<TestObject>("local");
    EXPECT_FALSE(isObjectRunning("Korvalen.TestLocal"));
    std::string why;
    ASSERT_TRUE(registerActiveObject("Korvalen.TestLocal.1", mine, &why)) << why;
    EXPECT_TRUE(isObjectRunning("korvalen.testlocal"));
    EXPECT_EQ(getActiveObject("Korvalen.TestLocal"), mine);
    EXPECT_FALSE(registerActiveObject("Korvalen.TestA", mine, &why)); // owned by another program
    EXPECT_NE(why.find("Korvalen.TestA"), std::string::npos) << why;
    revokeActiveObject("Korvalen.TestLocal");
    EXPECT_FALSE(isObjectRunning("Korvalen.TestLocal"));
    EXPECT_EQ(statusOf([] { getActiveObject("Korvalen.TestLocal"); }), DispatchStatus::ObjectNotRunning);

    // In another program: a client's proxy outlives the registration.
    auto b = getActiveObject("Korvalen.TestB");
    b->call("Revoke");
    EXPECT_FALSE(isObjectRunning("Korvalen.TestB"));
    EXPECT_EQ(b->get("Name").toString(), "Korvalen.TestB");
    EXPECT_TRUE(b->call("Publish").toBool());
    EXPECT_TRUE(isObjectRunning("Korvalen.TestB"));
}

TEST_F(AutomationBus, BadReferencesAndTimeouts)
{
    EXPECT_EQ(statusOf([] { objectFromBusReference({"not a name", "/x"}); }), DispatchStatus::TypeMismatch);
    EXPECT_EQ(statusOf([] { objectFromBusReference({":1.5", "no/slash"}); }), DispatchStatus::TypeMismatch);
    EXPECT_EQ(statusOf([] { objectFromBusReference({":1.5", "/a//b"}); }), DispatchStatus::TypeMismatch);
    auto nobody = objectFromBusReference({"org.korvalen.nobody", "/org/korvalen/objects/1"});
    EXPECT_EQ(statusOf([&] { nobody->get("Value"); }), DispatchStatus::ServerUnavailable);
    auto a = getActiveObject("Korvalen.TestA");
    auto wrongPath = objectFromBusReference({busReferenceOf(a).service, "/org/korvalen/objects/999"});
    std::string text;
    EXPECT_EQ(statusOf([&] { wrongPath->invoke(1, CallKind::PropertyGet); }, &text), DispatchStatus::ServerUnavailable);
    EXPECT_NE(text.find("/org/korvalen/objects/999"), std::string::npos) << text;

    // A call whose answer does not come within the time limit: the server
    // holds it until the test lets it go, after the call has given up.
    const std::string release = scratchFile("release_timeout");
    setBusCallTimeout(300);
    EXPECT_EQ(statusOf([&] { a->call("WaitForFile", {Variant::fromString(release)}); }, &text),
              DispatchStatus::CallTimedOut);
    EXPECT_NE(text.find("300 ms"), std::string::npos) << text;
    createFile(release);
    setBusCallTimeout(kEventCeilingMs);
    EXPECT_EQ(a->get("Name").toString(), "Korvalen.TestA"); // answers again once it is free
    fs::remove(release);
}

// Quick calls from the thread of the event loop, one after another: each
// ends with its answer. An answer that comes back while the call is still
// being set up must not leave the caller waiting for ever.
TEST_F(AutomationBus, ManyQuickCallsAllReturnTheirAnswers)
{
    int answered = 0;
    for (int i = 0; i < 2000; ++i)
        answered += isObjectRunning("Korvalen.TestA") ? 1 : 0;
    EXPECT_EQ(answered, 2000);
}

// Raw calls that no proxy would send: the server refuses each with a clear
// error and keeps serving.
TEST_F(AutomationBus, MalformedCallsAreRefused)
{
    auto a = getActiveObject("Korvalen.TestA");
    BusObjectRef ref = busReferenceOf(a);
    auto raw = [&](const QList<QVariant>& args) {
        return QDBusConnection::sessionBus().call(busMessage(ref, "Invoke", args), QDBus::Block, kEventCeilingMs);
    };
    auto blob = [](std::initializer_list<unsigned char> values) { return bytes(values); };
    struct Case {
        const char* name;
        QList<QVariant> args;
    };
    const Case cases[] = {
        {"truncated count", {QVariant(2), QVariant(0), blob({1, 0})}},
        {"unknown type", {QVariant(2), QVariant(0), blob({1, 0, 0, 0, 42})}},
        {"truncated string", {QVariant(3), QVariant(0), blob({2, 0, 0, 0, 3, 255, 255, 255, 127, 'a'})}},
        {"boolean 2", {QVariant(2), QVariant(0), blob({1, 0, 0, 0, 2, 2})}},
        {"too many values", {QVariant(2), QVariant(0), blob({0, 1, 0, 0})}},
        {"trailing bytes", {QVariant(1), QVariant(1), blob({0, 0, 0, 0, 9})}},
        {"call kind 7", {QVariant(1), QVariant(7), blob({0, 0, 0, 0})}},
        {"bad reference", {QVariant(6), QVariant(2), blob({1, 0, 0, 0, 5, 1, 0, 0, 0, 'x', 1, 0, 0, 0, '/'})}},
        {"wrong signature", {QVariant(QString("Value")), QVariant(0), blob({0, 0, 0, 0})}},
    };
    for (const Case& c : cases) {
        QDBusMessage reply = raw(c.args);
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage) << c.name;
        EXPECT_EQ(reply.errorName().toStdString(), busErrorName(DispatchStatus::TypeMismatch)) << c.name;
        EXPECT_TRUE(reply.errorMessage().startsWith("malformed"))
            << c.name << ": " << reply.errorMessage().toStdString();
    }
    EXPECT_EQ(raw({QVariant(1), QVariant(1), blob({0, 0, 0, 0})}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(a->get("Name").toString(), "Korvalen.TestA");
}

// Proxies in other programs hold references on an object from their first
// call until they are dropped or their program leaves the bus.
TEST_F(AutomationBus, ClientReferencesAreCountedAndTheLastReleaseIsReported)
{
    auto mine = std::make_shared<TestObject>("mine");
    int lastReleases = 0;
    setLastClientReleaseHandler(mine, [&] { ++lastReleases; });
    EXPECT_EQ(clientReferenceCount(mine), 0);

    // A holds a proxy to our object: no reference until it is used.
    auto a = getActiveObject("Korvalen.TestA");
    a->put("Linked", Variant::fromObject(mine));
    EXPECT_EQ(clientReferenceCount(mine), 0);
    EXPECT_EQ(a->call("Poke").toInt(), 1);
    EXPECT_EQ(clientReferenceCount(mine), 1);
    a->call("Poke");
    EXPECT_EQ(clientReferenceCount(mine), 1); // one proxy, one reference
    // B takes a second one.
    auto b = getActiveObject("Korvalen.TestB");
    b->put("Linked", Variant::fromObject(mine));
    b->call("Poke");
    EXPECT_EQ(clientReferenceCount(mine), 2);
    EXPECT_EQ(mine->value, 3);

    // A lets go: one left, no report yet.
    a->put("Linked", Variant());
    ASSERT_TRUE(WaitForEvent([&] { return clientReferenceCount(mine) == 1; }));
    EXPECT_EQ(lastReleases, 0);
    // B's program ends without letting go: its reference goes with it.
    b_->stop();
    ASSERT_TRUE(WaitForEvent([&] { return lastReleases == 1; }));
    EXPECT_EQ(clientReferenceCount(mine), 0);
    okB_ = b_->start("Korvalen.TestB");
    EXPECT_TRUE(okB_);
}

TEST_F(AutomationBus, LocalServerStartedWithAutomationArgument)
{
    const int startTimeout = serverStartTimeout();
    setServerStartTimeout(kEventCeilingMs);
    const std::string progId = "Korvalen.TestStarted";
    registerLocalServer(progId, selfProgram());
    ::setenv(kServeMode, "serve", 1);
    auto started = createLocalServerObject(progId);
    EXPECT_EQ(started->get("Name").toString(), "/Automation"); // its command line
    // Running now: a second request finds the same object.
    auto again = createLocalServerObject(progId);
    EXPECT_EQ(busReferenceOf(again).service, busReferenceOf(started).service);
    started->call("Quit");
    EXPECT_TRUE(waitForRunning(progId, false));

    struct Case {
        const char* mode;
        std::string program;
        DispatchStatus status;
        const char* text;
        // ms; a program that ends early is not raced against a short
        // limit, and one that never publishes waits out a short one.
        int startTimeout;
    };
    const Case cases[] = {
        {"exit", selfProgram(), DispatchStatus::ServerStartFailed, "ended before it published", kEventCeilingMs},
        {"hang", selfProgram(), DispatchStatus::ServerStartFailed, "within 600 ms", 600},
        {"serve", "/nonexistent/Server", DispatchStatus::ServerStartFailed, "cannot start", 600},
    };
    for (const Case& c : cases) {
        setServerStartTimeout(c.startTimeout);
        ::setenv(kServeMode, c.mode, 1);
        registerLocalServer(progId, c.program);
        std::string text;
        EXPECT_EQ(statusOf([&] { createLocalServerObject(progId); }, &text), c.status) << c.mode;
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
    }
    EXPECT_EQ(statusOf([] { createLocalServerObject("Korvalen.NoSuchServer"); }), DispatchStatus::ClassNotRegistered);
    setServerStartTimeout(startTimeout);
    ::unsetenv(kServeMode);
}

// A Hold call made from a thread of its own (a proxy serves one thread at a
// time); it holds until release().
class HeldCall {
public:
    HeldCall(const BusObjectRef& ref, const std::string& name, bool modal) : release_(scratchFile(name))
    {
        thread_ = std::thread([this, ref, modal] {
            try {
                touched_ = objectFromBusReference(ref)
                               ->call("Hold", {Variant::fromString(release_), Variant::fromBool(modal)})
                               .toInt();
            } catch (const DispatchError& e) {
                ADD_FAILURE() << "Hold: " << e.what();
            }
        });
    }
    ~HeldCall() { release(); }
    HeldCall(const HeldCall&) = delete;
    HeldCall& operator=(const HeldCall&) = delete;

    // Waits until the server holds the call (its dialog open, when asked for).
    bool holding() const
    {
        return WaitForEvent([&] { return fs::exists(holdingMark(release_)); });
    }
    // Lets the call end; the Touch calls the server served while it held.
    std::int32_t release()
    {
        if (thread_.joinable()) {
            createFile(release_);
            thread_.join();
            fs::remove(release_);
            fs::remove(holdingMark(release_));
        }
        return touched_;
    }

private:
    std::string release_;
    std::int32_t touched_ = -1;
    std::thread thread_;
};

// Sends Touch without waiting for its answer, then a call the server
// answers at once: when that answer is back, the server has taken the Touch
// in (the messages of one connection arrive in the order they were sent).
// The Touch's answer is to come.
QDBusPendingCall touchTakenIn(const BusObjectRef& ref, DispId touch)
{
    QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(
        busMessage(ref, "Invoke", {QVariant(touch), QVariant(static_cast<int>(CallKind::Method)), bytes({0, 0, 0, 0})}),
        kEventCeilingMs);
    const QDBusMessage members =
        QDBusConnection::sessionBus().call(busMessage(ref, "Members"), QDBus::Block, kEventCeilingMs);
    EXPECT_EQ(members.type(), QDBusMessage::ReplyMessage) << members.errorMessage().toStdString();
    return pending;
}

// A call whose member holds its answer in an event loop of its own while a
// modal window is open (a dialog) keeps the calls of other clients out of
// that loop: they are served once it ends. Without a dialog the loop serves
// them at once (a running command's Stop must reach it).
TEST(AutomationBusDialogs, CallsArrivingDuringAnotherCallsDialogWaitForIt)
{
    ASSERT_TRUE(sessionBusAvailable()) << "no session bus; run the test under dbus-run-session, as ctest does";
    ServerProcess server;
    ASSERT_TRUE(server.start("Korvalen.TestDialog", true));
    setBusCallTimeout(kEventCeilingMs);
    auto object = getActiveObject("Korvalen.TestDialog");
    // No call that waits is refused as late while the test holds it.
    object->call("SetCallTimeout", {Variant::fromInt(kEventCeilingMs)});
    const BusObjectRef ref = busReferenceOf(object);
    const DispId touch = object->idOfName("Touch");
    for (const bool modal : {true, false}) {
        SCOPED_TRACE(modal ? "with a dialog" : "without a dialog");
        HeldCall held(ref, "release_dialog", modal);
        ASSERT_TRUE(held.holding());
        QDBusPendingCall touched = touchTakenIn(ref, touch);
        if (modal) {
            EXPECT_FALSE(touched.isFinished()) << "the Touch was answered while the dialog was open";
        }
        EXPECT_EQ(held.release(), modal ? 0 : 1);
        touched.waitForFinished();
        EXPECT_EQ(touched.reply().type(), QDBusMessage::ReplyMessage) << touched.reply().errorMessage().toStdString();
    }
    EXPECT_FALSE(object->call("Touch").toBool());
    server.stop();
}

// A call that waited for another call's dialog longer than the server's
// call time limit, when its caller would have given up, is refused with
// ServerBusy instead of being run late; the server then answers as before.
TEST(AutomationBusDialogs, ACallThatWaitedPastTheTimeLimitIsRefusedAsBusy)
{
    ASSERT_TRUE(sessionBusAvailable()) << "no session bus; run the test under dbus-run-session, as ctest does";
    ServerProcess server;
    ASSERT_TRUE(server.start("Korvalen.TestBusy", true));
    setBusCallTimeout(kEventCeilingMs);
    auto object = getActiveObject("Korvalen.TestBusy");
    constexpr int kServerLimitMs = 300;
    object->call("SetCallTimeout", {Variant::fromInt(kServerLimitMs)});
    const BusObjectRef ref = busReferenceOf(object);
    HeldCall held(ref, "release_busy", true);
    ASSERT_TRUE(held.holding());
    QDBusPendingCall touched = touchTakenIn(ref, object->idOfName("Touch"));
    // The dialog stays open past the server's limit after the Touch came (a
    // slower machine only keeps it open longer).
    std::this_thread::sleep_for(std::chrono::milliseconds(2 * kServerLimitMs));
    EXPECT_EQ(held.release(), 0);
    touched.waitForFinished();
    const QDBusMessage reply = touched.reply();
    EXPECT_EQ(reply.errorName().toStdString(), busErrorName(DispatchStatus::ServerBusy));
    EXPECT_NE(reply.errorMessage().toStdString().find("dialog of another call"), std::string::npos)
        << reply.errorMessage().toStdString();
    EXPECT_FALSE(object->call("Touch").toBool());
    server.stop();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "/Automation") == 0) {
        QCoreApplication app(argc, argv);
        const char* mode = std::getenv(kServeMode);
        std::string m = mode ? mode : "";
        if (m == "exit")
            return 3;
        if (m == "hang") {
            std::this_thread::sleep_for(std::chrono::seconds(10));
            return 0;
        }
        return serve("Korvalen.TestStarted", "/Automation");
    }
    if (argc >= 3 && std::strcmp(argv[1], "--serve") == 0) {
        QCoreApplication app(argc, argv);
        return serve(argv[2], argv[2]);
    }
    if (argc >= 3 && std::strcmp(argv[1], "--serve-with-windows") == 0) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        QGuiApplication app(argc, argv);
        return serve(argv[2], argv[2]);
    }
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
