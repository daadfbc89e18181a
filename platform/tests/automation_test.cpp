// Dispatch calls (by id and by name, properties, argument checks) and the
// creation of objects by ProgID.
#include "platform/automation.h"

#include "platform/archive.h"
#include "platform/byte_stream.h"
#include "platform/paths.h"
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace platform;
namespace fs = std::filesystem;

namespace {

// A small automation class: a property, methods with integer, string,
// by-reference string, object and typed-reference parameters.
class Counter : public Dispatch {
public:
    // A member's id is its position in this table counted from 1, so Value is 1, Add is 2 and
    // Measure is 6. The tests below call by these numbers, so a new entry belongs at the end; one
    // put in between shifts the ids after it.
    const DispatchTable& dispatchTable() const override
    {
        // Built on the first call and shared by every Counter. The handlers capture nothing and
        // get their object as the argument d, so one table can serve many objects.
        static const DispatchTable table = {
            {"Value",
             MemberKind::Property,
             {},
             VarType::Int32,
             [](Dispatch& d, CallKind k, DispatchArgs& a) {
                 // The cast is unchecked. It holds because this table is handed out only by
                 // Counter and classes derived from it.
                 auto& self = static_cast<Counter&>(d);
                 // One handler serves reads and writes. A write carries its value as one argument
                 // on top of the empty parameter list, while a read carries none, so a[0] may be
                 // touched only for PropertyPut.
                 if (k == CallKind::PropertyPut)
                     self.value = a[0].toInt();
                 return Variant::fromInt(self.value);
             }},
            {"Add",
             MemberKind::Method,
             {VarType::Int32},
             VarType::Int32,
             [](Dispatch& d, CallKind, DispatchArgs& a) {
                 auto& self = static_cast<Counter&>(d);
                 // The result is the new total, not the amount added: with value 5, adding 3
                 // returns 8.
                 self.value += a[0].toInt();
                 return Variant::fromInt(self.value);
             }},
            {"Describe",
             MemberKind::Method,
             {VarType::String, VarType::StringRef},
             VarType::Bool,
             [](Dispatch& d, CallKind, DispatchArgs& a) {
                 // The answer goes out through the second argument, a pointer to a string of the
                 // caller that must live until the call returns. With "n" and a value of 9 it
                 // becomes "n=9".
                 auto& self = static_cast<Counter&>(d);
                 *a[1].stringRef() = a[0].toString() + "=" + std::to_string(self.value);
                 return Variant::fromBool(true);
             }},
            {"Link",
             MemberKind::Method,
             {VarType::Object},
             VarType::Empty,
             [](Dispatch& d, CallKind, DispatchArgs& a) {
                 // An empty Variant is accepted for an object parameter and arrives here as a null
                 // pointer, so the same method also clears the link.
                 static_cast<Counter&>(d).link = a[0].toObject();
                 return Variant();
             }},
            {"Fail",
             MemberKind::Method,
             {},
             VarType::Empty,
             [](Dispatch&, CallKind, DispatchArgs&) -> Variant { throw std::runtime_error("end of data"); }},
            {"Measure",
             MemberKind::Method,
             {VarType::Reference},
             VarType::Int32,
             [](Dispatch&, CallKind, DispatchArgs& a) {
                 // An empty argument gives a null pointer, reported as -1 so that it differs from
                 // the 0 of an empty string.
                 std::string* s = a[0].toRef<std::string>();
                 return Variant::fromInt(s ? static_cast<std::int32_t>(s->size()) : -1);
             }},
        };
        return table;
    }
    std::int32_t value = 0;
    // Shares ownership: the linked object lives at least until the link is replaced or this
    // counter goes. Counters linked in a ring would never be freed.
    std::shared_ptr<Dispatch> link;
};

// The steps build on each other through the counter's value: put 5, add 3 to get 8, add true to
// get 9. Changing one step changes the numbers expected after it.
TEST(Automation, CallsByIdAndByName)
{
    Counter c;
    EXPECT_EQ(c.idOfName("value"), 1);
    EXPECT_EQ(c.idOfName("MEASURE"), 6);
    c.put("Value", Variant::fromInt(5));
    EXPECT_EQ(c.get("Value").toInt(), 5);
    EXPECT_EQ(c.invoke(2, CallKind::Method, {Variant::fromInt(3)}).toInt(), 8);
    EXPECT_EQ(c.call("add", {Variant::fromBool(true)}).toInt(), 9); // a BOOL is a number
    EXPECT_EQ(c.invoke(1, CallKind::Method).toInt(), 9);            // a property read as a method

    // The old text lets the check tell replacing from appending.
    std::string out = "old";
    EXPECT_TRUE(c.call("Describe", {Variant::fromString("n"), Variant::fromStringRef(&out)}).toBool());
    EXPECT_EQ(out, "n=9");

    auto other = std::make_shared<Counter>();
    c.call("Link", {Variant::fromObject(other)});
    EXPECT_EQ(c.link, other);
    c.call("Link", {Variant()});
    EXPECT_EQ(c.link, nullptr);

    std::string text = "abcd";
    EXPECT_EQ(c.call("Measure", {Variant::fromRef(&text)}).toInt(), 4);
    EXPECT_EQ(c.call("Measure", {Variant()}).toInt(), -1);
}

TEST(Automation, RefusedCalls)
{
    Counter c;
    int number = 3;
    std::string s;
    // The call is kept as a closure so that it runs, and throws, inside the try block of the loop
    // below rather than while the table is built.
    struct Case {
        const char* name;
        std::function<void()> call;
        DispatchStatus status;
    };
    // The ids 0 and 7 lie just outside the valid range 1 to 6. The cases share one counter, but
    // none depends on its value, so their order is free.
    const Case cases[] = {
        {"unknown name", [&] { c.call("Nothing"); }, DispatchStatus::UnknownName},
        {"id 0", [&] { c.invoke(0, CallKind::Method); }, DispatchStatus::MemberNotFound},
        {"id past the end", [&] { c.invoke(7, CallKind::Method); }, DispatchStatus::MemberNotFound},
        {"method as property", [&] { c.get("Add"); }, DispatchStatus::MemberNotFound},
        {"too few", [&] { c.call("Add"); }, DispatchStatus::BadParamCount},
        {"too many", [&] { c.call("Fail", {Variant::fromInt(1)}); }, DispatchStatus::BadParamCount},
        {"put without value", [&] { c.invoke(1, CallKind::PropertyPut); }, DispatchStatus::BadParamCount},
        {"string for number", [&] { c.call("Add", {Variant::fromString("1")}); }, DispatchStatus::TypeMismatch},
        {"value for reference",
         [&] {
             // A string passed by value does not match the StringRef parameter, as the handler
             // would have nowhere to write its answer.
             c.call("Describe", {Variant::fromString("n"), Variant::fromString("x")});
         },
         DispatchStatus::TypeMismatch},
        {"number for object", [&] { c.call("Link", {Variant::fromInt(1)}); }, DispatchStatus::TypeMismatch},
        {"wrong reference type", [&] { c.call("Measure", {Variant::fromRef(&number)}); }, DispatchStatus::TypeMismatch},
        {"handler throws", [&] { c.call("Fail"); }, DispatchStatus::Exception},
    };
    for (const auto& tc : cases) {
        try {
            tc.call();
            // A non-fatal failure, so the remaining cases still run after one was wrongly
            // accepted.
            ADD_FAILURE() << tc.name << " was accepted";
        } catch (const DispatchError& e) {
            EXPECT_EQ(e.status(), tc.status) << tc.name;
        }
    }
    try {
        c.call("Fail");
    } catch (const DispatchError& e) {
        // The handler throws a plain runtime_error; the caller sees a DispatchError that still
        // carries its text.
        EXPECT_STREQ(e.what(), "end of data");
    }
    (void)s;
}

TEST(Automation, NamesOfClassesAndLibraries)
{
    // The accepted form is hexadecimal groups of 8, 4, 4, 4 and 12 digits, joined by dashes and
    // set in braces. The refused ones below have a last group of 11 digits, no braces, an
    // underscore for a dash, or the letter G.
    EXPECT_TRUE(isClassId("{124AF62A-729E-4A9A-BCB6-2C1F19AE3E2B}"));
    for (const char* bad : {"", "{124AF62A-729E-4A9A-BCB6-2C1F19AE3E2}", "124AF62A-729E-4A9A-BCB6-2C1F19AE3E2B",
                            "{124AF62A_729E-4A9A-BCB6-2C1F19AE3E2B}", "{124AF62G-729E-4A9A-BCB6-2C1F19AE3E2B}"})
        EXPECT_FALSE(isClassId(bad)) << bad;
    // A bare name has no folder part and ends in exactly ".so", so a versioned name such as
    // "libx.so.1" is refused as well.
    EXPECT_TRUE(isBareLibraryName("libVantro.so"));
    for (const char* bad : {"", ".so", "../libx.so", "/lib/libx.so", "dir/libx.so", "libx.so.1", "lib x.so", "..so",
                            "libx.dll", "lib\\x.so"})
        EXPECT_FALSE(isBareLibraryName(bad)) << bad;
}

// Server library names: a bare name means lib/, one plain folder name may
// come before it, and nothing reaches outside the install root.
TEST(Automation, ServerLibraryNames)
{
    // The install root is shared by the whole process, so the old value is kept here and put back
    // at the end for the tests that follow.
    const std::string savedRoot = installRoot();
    // The test creates nothing under this root, so names have to be judged and joined as text
    // alone.
    setInstallRoot("/opt/root");
    const struct {
        const char* name;
        const char* path; // empty: refused
    } cases[] = {
        {"libx.so", "/opt/root/lib/libx.so"},
        {"pv/libx.so", "/opt/root/pv/libx.so"},
        {"my-filters_2/libx.so", "/opt/root/my-filters_2/libx.so"},
        {"../libx.so", ""},
        {"pv/../libx.so", ""},
        {"../pv/libx.so", ""},
        {"./libx.so", ""},
        {"./pv/libx.so", ""},
        {".pv/libx.so", ""},
        {"/pv/libx.so", ""},
        {"/usr/lib/libz.so", ""},
        {"pv/sub/libx.so", ""},
        {"pv//libx.so", ""},
        {"pv/", ""},
        {"p v/libx.so", ""},
        {"pv\\libx.so", ""},
        {"pv/libx.dll", ""},
    };
    for (const auto& c : cases) {
        // One column drives both checks: a name is accepted exactly when a path is listed for it,
        // and a refused name must give an empty path.
        EXPECT_EQ(isServerLibraryName(c.name), c.path[0] != '\0') << c.name;
        EXPECT_EQ(serverLibraryPath(c.name), c.path) << c.name;
    }
    setInstallRoot(savedRoot);
}

// A type of its own, so the dynamic_cast below can tell that the object came from the factory
// registered here.
class Made : public Counter {};

TEST(Automation, InProcessClassesByProgId)
{
    const char* clsid = "{00000000-1111-2222-3333-444444444444}";
    ASSERT_TRUE(registerInProcessClass("Test.Counter", clsid, [] { return std::shared_ptr<Dispatch>(new Made); }));
    // ProgIDs are compared without case, so this is a duplicate and must be refused. Had it
    // replaced the first entry, its null objects would fail the assertion on a and b.
    EXPECT_FALSE(registerInProcessClass("test.counter", clsid, [] { return std::shared_ptr<Dispatch>(); }));
    auto a = createObject("TEST.Counter");
    auto b = createObject("Test.Counter");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b); // every request makes a new object
    EXPECT_NE(dynamic_cast<Made*>(a.get()), nullptr);
    unregisterInProcessClass("Test.Counter");
    EXPECT_THROW(createObject("Test.Counter"), DispatchError);
}

// The class registry: only bare names of libraries in the install tree's
// lib folder are loaded, and a library must export the factory.
TEST(Automation, RegisteredLibraries)
{
    // mkdtemp overwrites the six X in place and returns a pointer into the same buffer, so the
    // template must be a writable string that outlives the use of the pointer.
    std::string tmpl = (fs::temp_directory_path() / "automation-rootXXXXXX").string();
    const char* made = ::mkdtemp(tmpl.data());
    ASSERT_NE(made, nullptr);
    std::string root = made;
    fs::create_directories(root + "/lib");
    fs::create_directories(root + "/etc");
    std::string savedRoot = installRoot();
    setInstallRoot(root);
    // The class keys of this test go to a hive of its own.
    setHiveFile(RegHive::ClassesRoot, root + "/etc/classes.reg");
    ASSERT_EQ(serverLibraryFolder(), root + "/lib");

    const char* clsid = "{AAAAAAAA-1111-2222-3333-444444444444}";
    // Registering does not look for the file: an absent library is accepted here and fails only
    // when an object is requested, with ModuleNotFound.
    EXPECT_EQ(registerServerClass("Test.Missing", clsid, "libnothere.so"), RegError::Success);
    EXPECT_EQ(registerServerClass("Test.Bad", clsid, "../evil.so"), RegError::InvalidParameter);
    EXPECT_EQ(registerServerClass("Test.Bad", "nonsense", "libx.so"), RegError::InvalidParameter);

    // Turns a failed creation into its status. If nothing is thrown it returns Exception, a value
    // no check here expects, so an unwanted success fails too.
    auto status = [](const char* progId) {
        try {
            createObject(progId);
        } catch (const DispatchError& e) {
            return e.status();
        }
        return DispatchStatus::Exception;
    };
    EXPECT_EQ(status("Test.Unknown"), DispatchStatus::ClassNotRegistered);
    EXPECT_EQ(status("Test.Missing"), DispatchStatus::ModuleNotFound);

    // A path written into the registry by hand is refused, not loaded.
    RegKey cls = RegKey::root(RegHive::ClassesRoot, RegAccess::ReadWrite);
    // These two keys stand for a registration: the ProgID leads to a class id, and the
    // InprocServer32 key of that id names the library. Writing them directly bypasses the checks
    // of registerServerClass.
    cls.create("Test.Path\\CLSID").setString("", "{BBBBBBBB-1111-2222-3333-444444444444}");
    cls.create("CLSID\\{BBBBBBBB-1111-2222-3333-444444444444}\\InprocServer32").setString("", "/usr/lib/libz.so");
    EXPECT_EQ(status("Test.Path"), DispatchStatus::ClassNotRegistered);

    // A real library without the factory.
    const char* candidates[] = {"/usr/lib/x86_64-linux-gnu/libz.so.1", "/lib/x86_64-linux-gnu/libz.so.1"};
    for (const char* lib : candidates) {
        if (fs::exists(lib)) {
            // The copy gets a plain ".so" name, since the versioned name of the system file would
            // be refused at registration.
            fs::copy_file(lib, root + "/lib/libplain.so");
            EXPECT_EQ(registerServerClass("Test.Plain", "{CCCCCCCC-1111-2222-3333-444444444444}", "libplain.so"),
                      RegError::Success);
            EXPECT_EQ(status("Test.Plain"), DispatchStatus::ClassFactoryFailed);
            break;
        }
    }

    // The hive and the install root are moved off the temporary tree before it is deleted.
    setHiveFile(RegHive::ClassesRoot, "");
    setInstallRoot(savedRoot);
    fs::remove_all(root);
}

// A library registered with a folder of the install root is loaded from
// there; a folder that leaves the root is refused, also when written by hand.
TEST(Automation, RegisteredLibrariesInAFolder)
{
    std::string tmpl = (fs::temp_directory_path() / "automation-rootXXXXXX").string();
    const char* made = ::mkdtemp(tmpl.data());
    ASSERT_NE(made, nullptr);
    std::string root = made;
    fs::create_directories(root + "/pv");
    fs::create_directories(root + "/lib");
    fs::create_directories(root + "/etc");
    std::string savedRoot = installRoot();
    setInstallRoot(root);
    setHiveFile(RegHive::ClassesRoot, root + "/etc/classes.reg");

    auto status = [](const char* progId) {
        try {
            createObject(progId);
        } catch (const DispatchError& e) {
            return e.status();
        }
        return DispatchStatus::Exception;
    };
    EXPECT_EQ(registerServerClass("Test.Up", "{DDDDDDDD-1111-2222-3333-444444444444}", "pv/../libx.so"),
              RegError::InvalidParameter);
    EXPECT_EQ(registerServerClass("Test.Abs", "{DDDDDDDD-1111-2222-3333-444444444444}", "/pv/libx.so"),
              RegError::InvalidParameter);
    RegKey cls = RegKey::root(RegHive::ClassesRoot, RegAccess::ReadWrite);
    cls.create("Test.HandUp\\CLSID").setString("", "{EEEEEEEE-1111-2222-3333-444444444444}");
    cls.create("CLSID\\{EEEEEEEE-1111-2222-3333-444444444444}\\InprocServer32").setString("", "../pv/libx.so");
    EXPECT_EQ(status("Test.HandUp"), DispatchStatus::ClassNotRegistered);

    // The same library file, only in pv/: found by its folder name, not by
    // its bare name.
    const char* candidates[] = {"/usr/lib/x86_64-linux-gnu/libz.so.1", "/lib/x86_64-linux-gnu/libz.so.1"};
    bool copied = false;
    for (const char* lib : candidates) {
        // Only the first candidate found is copied. Both paths may exist, and copy_file throws
        // when its target is already there.
        if (!copied && fs::exists(lib)) {
            fs::copy_file(lib, root + "/pv/libinpv.so");
            copied = true;
        }
    }
    ASSERT_TRUE(copied) << "no system library to stand in for a server library";
    ASSERT_EQ(registerServerClass("Test.InPv", "{FFFFFFFF-1111-2222-3333-444444444444}", "pv/libinpv.so"),
              RegError::Success);
    // The class id differs in its last digit from the one above, so each registration keeps its
    // own library name.
    ASSERT_EQ(registerServerClass("Test.InLib", "{FFFFFFFF-1111-2222-3333-444444444445}", "libinpv.so"),
              RegError::Success);
    // The status tells how far the creation got: the name with the folder reaches the file and
    // fails at the factory, while the bare name is looked up in lib/ and finds no file.
    EXPECT_EQ(status("Test.InPv"), DispatchStatus::ClassFactoryFailed); // loaded, no factory
    EXPECT_EQ(status("Test.InLib"), DispatchStatus::ModuleNotFound);

    setHiveFile(RegHive::ClassesRoot, "");
    setInstallRoot(savedRoot);
    fs::remove_all(root);
}

} // namespace
