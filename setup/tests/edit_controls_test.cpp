// The set-up server object through its dispatch interface.
#include "setup/edit_controls.h"

#include "platform/byte_stream.h"
#include "platform/message_service.h"
#include "symbols/versioned_archive.h"

#include "stream_bytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

using namespace setup;
using platform::CallKind;
using platform::Variant;
using setup_test::Bytes;
namespace fs = std::filesystem;

namespace {

// The objects the class registry makes share the library's context.
SetupServerContext& RegisteredContext()
{
    return LibraryContext();
}

// The static local registers the class on the first call only, so the tests can run in any order
// and alone. Its result is kept, and the expectation is repeated on each call, so a failed
// registration shows up in the test that asks for a server.
std::shared_ptr<platform::Dispatch> newServer()
{
    static bool registered = RegisterVantroClass();
    EXPECT_TRUE(registered);
    return platform::createObject("QeVantro");
}

// Calls a method by name through the dispatch interface and reads the result as text. Properties
// go through get and put instead, so this helper serves methods only.
std::string dispatch_text(platform::Dispatch& d, const char* member, platform::DispatchArgs args = {})
{
    return d.call(member, std::move(args)).toString();
}

Variant str(const char* s)
{
    return Variant::fromString(s);
}

// Ids are positions counted from 1: ConfigurationDescription is 1 and SetDispatch is 12. A caller
// that bound by number breaks when a member is inserted or moved, so a new member belongs at the
// end, and the loop bound has to grow with the list.
TEST(EditControls, DispatchIdsArePositions)
{
    auto server = newServer();
    const char* names[] = {"ConfigurationDescription",
                           "Configuration",
                           "GetEditControlsText",
                           "SerializeEditControls",
                           "InvokeEditControlsDialog",
                           "GetNames",
                           "SetEditControlsText",
                           "SerializeToFile",
                           "GetConfigName",
                           "GetConfigID",
                           "InvokeSaveDialog",
                           "SetDispatch"};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(server->idOfName(names[i]), i + 1) << names[i];
}

// No set-up object exists until a configuration is selected or a stream is read. Until then the
// getters give empty texts, a name lookup gives -1, and puts are dropped without creating
// anything, which the null SetupObject near the end confirms.
TEST(EditControls, FreshObjectAnswersEmpty)
{
    auto server = newServer();
    auto& s = *server;
    EXPECT_EQ(dispatch_text(s, "GetNames"), "");
    EXPECT_EQ(dispatch_text(s, "GetEditControlsText", {str("All")}), "");
    EXPECT_EQ(s.call("GetConfigID", {str("Setup1")}).toInt(), -1);
    EXPECT_EQ(dispatch_text(s, "GetConfigName", {Variant::fromInt(0)}), "");
    EXPECT_EQ(s.get("Configuration").toString(), "");
    EXPECT_EQ(s.get("ConfigurationDescription").toString(), "");
    s.put("ConfigurationDescription", str("ignored"));
    s.call("SetEditControlsText", {str(""), str("R1 1 0 1")});
    // With no dialog runner in the library context the radio state passed in comes back unchanged,
    // here 2. The call depends on the runner being null, so a test that installs one must take it
    // out again.
    EXPECT_EQ(s.call("InvokeSaveDialog", {Variant::fromInt(2)}).toInt(), 2);
    EXPECT_EQ(static_cast<CEditControls&>(s).SetupObject(), nullptr);

    // Storing before any set-up exists writes nothing at all.
    Bytes bytes = setup_test::storeBytes([&](platform::Archive& ar) {
        // The reference is made from the versioned archive's type, because the method refuses a
        // plain Archive pointer, as the end of StreamThroughTheDrawingArchive shows.
        s.call("SerializeEditControls", {Variant::fromRef(static_cast<symbols::CVersionedArchive*>(&ar))});
    });
    EXPECT_TRUE(bytes.empty());
    // A null archive does nothing.
    s.call("SerializeEditControls", {Variant()});
}

TEST(EditControls, ConfigurationPut)
{
    auto server = newServer();
    auto& s = *server;
    // Putting a name selects a configuration. On an object without a set-up it creates the first
    // one, whose generated name is Setup1 and whose id is 0.
    s.put("Configuration", str(""));
    EXPECT_EQ(dispatch_text(s, "GetNames"), "Setup1\n");
    EXPECT_EQ(s.call("GetConfigID", {str("Setup1")}).toInt(), 0);

    auto other = newServer();
    // The first put yields Setup1 and the text Fast is not kept as a name. The second put again
    // finds no configuration called Fast, so it appends Setup2 with id 1 and makes that active.
    // Ids count from 0 while the generated names count from 1.
    other->put("Configuration", str("Fast"));
    EXPECT_EQ(dispatch_text(*other, "GetNames"), "Setup1\n");
    other->put("Configuration", str("Fast"));
    EXPECT_EQ(dispatch_text(*other, "GetNames"), "Setup1\nSetup2\n");
    EXPECT_EQ(other->get("Configuration").toString(), "Setup2");
    EXPECT_EQ(other->call("GetConfigID", {str("Setup2")}).toInt(), 1);
    // The id lookup compares names exactly: setup2 does not find Setup2 and gives -1. The rename
    // dialog compares without regard to case, so the two must not be mixed up.
    EXPECT_EQ(other->call("GetConfigID", {str("setup2")}).toInt(), -1);
    EXPECT_EQ(dispatch_text(*other, "GetConfigName", {Variant::fromInt(1)}), "Setup2");

    // An empty name starts afresh.
    other->put("Configuration", str(""));
    EXPECT_EQ(dispatch_text(*other, "GetNames"), "Setup1\n");

    // Texts and descriptions of the active configuration.
    s.put("ConfigurationDescription", str("nominal"));
    EXPECT_EQ(s.get("ConfigurationDescription").toString(), "nominal");
    // Only the user statements can be set as text. A write to the Dialog part is dropped, since
    // that part is built from the statement objects, and so the User part is still empty
    // afterwards.
    s.call("SetEditControlsText", {str("Dialog"), str("ignored")});
    EXPECT_EQ(dispatch_text(s, "GetEditControlsText", {str("User")}), "");
    // The part name is accepted in lower case too. The text is stored without a line end and read
    // back with one, so R1 1 0 1 returns followed by a carriage return and line feed.
    s.call("SetEditControlsText", {str("user"), str("R1 1 0 1")});
    EXPECT_EQ(dispatch_text(s, "GetEditControlsText", {str("user")}), "R1 1 0 1\r\n");
    EXPECT_EQ(dispatch_text(s, "GetEditControlsText", {str("")}), "R1 1 0 1\r\n");

    // The last configuration of an id or name wins.
    auto& list = static_cast<CEditControls&>(*other).SetupObject()->Configurations();
    other->put("Configuration", str("x"));
    list[1]->id = 0;
    list[1]->name = "Setup1";
    EXPECT_EQ(dispatch_text(*other, "GetConfigName", {Variant::fromInt(0)}), "Setup1");
    EXPECT_EQ(other->call("GetConfigID", {str("Setup1")}).toInt(), 0);
    // Both entries are now called Setup1, the first with id 7 and the second with id 0. The lookup
    // gives 0, which only a search that lets a later match replace an earlier one can give;
    // stopping at the first match would give 7.
    list[0]->id = 7;
    EXPECT_EQ(other->call("GetConfigID", {str("Setup1")}).toInt(), 0);
}

TEST(EditControls, StreamThroughTheDrawingArchive)
{
    auto server = newServer();
    server->put("Configuration", str(""));
    server->call("SetEditControlsText", {str(""), str("R1 1 0 1")});
    auto& setup = *static_cast<CEditControls&>(*server).SetupObject();
    setup.Active()->tran.SetValues("1n", "1u", "", "", 0);

    SetupServerContext& context = RegisteredContext();
    // Serializing through a drawing archive leaves that archive's version in the context. The
    // library context is shared by all registered servers in the process, so the old value is kept
    // here to be put back.
    const int saved = context.streamVersion;
    Bytes bytes = setup_test::storeBytes(
        [&](platform::Archive& ar) {
            server->call("SerializeEditControls", {Variant::fromRef(static_cast<symbols::CVersionedArchive*>(&ar))});
        },
        9);
    EXPECT_EQ(context.streamVersion, 9);
    // Restored before the ASSERT below, which would leave the test at once on failure and let
    // version 9 leak into later tests.
    context.streamVersion = saved;
    // The check must come before the comparison, as forming begin() + 8 on a shorter vector is
    // undefined.
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 8), (Bytes{1, 0, 0, 0, 4, 0, 0, 0}));

    // The reading server gets no configuration beforehand, so loading alone has to build the
    // set-up. In the combined text the dialog statements come first and the user statements after
    // them.
    auto back = newServer();
    setup_test::loadBytes(
        bytes,
        [&](platform::Archive& ar) {
            back->call("SerializeEditControls", {Variant::fromRef(static_cast<symbols::CVersionedArchive*>(&ar))});
        },
        9);
    EXPECT_EQ(dispatch_text(*back, "GetEditControlsText", {str("")}), ".TRAN 1n 1u\r\nR1 1 0 1\r\n");

    // A damaged stream reaches the caller as an automation error.
    Bytes cut(bytes.begin(), bytes.begin() + 20);
    auto broken = newServer();
    EXPECT_THROW(setup_test::loadBytes(
                     cut,
                     [&](platform::Archive& ar) {
                         broken->call("SerializeEditControls",
                                      {Variant::fromRef(static_cast<symbols::CVersionedArchive*>(&ar))});
                     },
                     9),
                 platform::DispatchError);
    // A plain archive is not the drawing's archive.
    EXPECT_THROW(
        setup_test::storeBytes(
            [&](platform::Archive& ar) { server->call("SerializeEditControls", {Variant::fromRef(&ar)}); }, -2),
        platform::DispatchError);
    // The calls since the first restore ran on the shared context as well, so the version is put
    // back once more for the tests that follow.
    context.streamVersion = saved;
}

// Owns a fresh folder for one test. The path is empty when the folder could not be made, so a test
// asserts on it before building file names from it.
struct TempDir {
    std::string path;
    TempDir()
    {
        std::string tmpl = (fs::temp_directory_path() / "setup-fileXXXXXX").string();
        // mkdtemp replaces the six X characters inside the buffer it is given, so it needs the
        // writable data of a named string, and it returns null on failure.
        const char* made = ::mkdtemp(tmpl.data());
        path = made ? made : "";
    }
    // Runs also when an ASSERT ends the test early, so the files written so far are removed with
    // the folder.
    ~TempDir()
    {
        if (!path.empty())
            fs::remove_all(path);
    }
};

TEST(EditControls, SerializeToFile)
{
    platform::ScopedRecordingMessages messages;
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    auto server = newServer();
    server->put("Configuration", str(""));
    server->call("SetEditControlsText", {str(""), str(".include models.lib")});

    std::string file = dir.path + "/setup.vtr";
    // The second argument chooses the direction: false writes the file and true reads it.
    EXPECT_TRUE(server->call("SerializeToFile", {str(file.c_str()), Variant::fromBool(false)}).toBool());
    auto back = newServer();
    EXPECT_TRUE(back->call("SerializeToFile", {str(file.c_str()), Variant::fromBool(true)}).toBool());
    EXPECT_EQ(dispatch_text(*back, "GetEditControlsText", {str("User")}), ".include models.lib\r\n");

    // A missing file reads as nothing, without a message.
    auto none = newServer();
    // A missing file counts as success, but it creates no set-up either: the names stay empty. A
    // caller cannot tell from the result alone that nothing was read.
    EXPECT_TRUE(
        none->call("SerializeToFile", {str((dir.path + "/nothing").c_str()), Variant::fromBool(true)}).toBool());
    EXPECT_EQ(dispatch_text(*none, "GetNames"), "");
    EXPECT_TRUE(messages.shown.empty());

    // Writing into a folder that does not exist.
    std::string nowhere = dir.path + "/no/such/folder/x.vtr";
    EXPECT_FALSE(server->call("SerializeToFile", {str(nowhere.c_str()), Variant::fromBool(false)}).toBool());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Invalid path error opening " + nowhere);

    // A damaged file: the archive's message; a file that could not be
    // written keeps its old content.
    messages.clear();
    // The messages were cleared just before, so shown[0] below is the message of this read and not
    // the path error above.
    std::string damaged = dir.path + "/damaged.vtr";
    {
        std::ofstream out(damaged, std::ios::binary);
        // The length has to be given because the text contains zero bytes; without it the string
        // would end after the first byte. The 14 bytes are two groups of four, one single byte and
        // the five letters of Setup, where the file breaks off.
        out << std::string("\x01\x00\x00\x00\x04\x00\x00\x00\x05Setup", 14);
    }
    EXPECT_FALSE(back->call("SerializeToFile", {str(damaged.c_str()), Variant::fromBool(true)}).toBool());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Archive error create control archive.");
}

// A stand-in for the drawing: 53 members, of which 52 and 53 keep the
// Save Data radio state.
class FakeDrawing : public platform::Dispatch {
public:
    // The table is built once and shared by all objects of the class. The handlers therefore
    // capture nothing and reach the state through the object passed to them.
    const platform::DispatchTable& dispatchTable() const override
    {
        static const platform::DispatchTable table = [] {
            // The 51 equal fillers push the two real members to positions 52 and 53. Changing the
            // number of fillers would move both.
            platform::DispatchTable t(51, {"Other",
                                           platform::MemberKind::Method,
                                           {},
                                           platform::VarType::Empty,
                                           [](Dispatch&, CallKind, platform::DispatchArgs&) { return Variant(); }});
            t.push_back({"SetRadioSaveState",
                         platform::MemberKind::Method,
                         {platform::VarType::Int32},
                         platform::VarType::Empty,
                         [](Dispatch& d, CallKind, platform::DispatchArgs& a) {
                             static_cast<FakeDrawing&>(d).state = a[0].toInt();
                             return Variant();
                         }});
            t.push_back({"GetRadioSaveState",
                         platform::MemberKind::Method,
                         {},
                         platform::VarType::Int32,
                         [](Dispatch& d, CallKind, platform::DispatchArgs&) {
                             return Variant::fromInt(static_cast<FakeDrawing&>(d).state);
                         }});
            return t;
        }();
        return table;
    }
    // Starts at 1 so that an answer from the drawing differs from the -1 given when there is none.
    std::int32_t state = 1;
};

// Takes the place of the modal dialogs. It records what the server hands over and gives back a
// scripted answer, so both directions of a call can be checked without a window.
class ScriptedDialogs : public SetupDialogRunner {
public:
    bool RunSetupDialog(CSimSetupDlg& setup) override
    {
        seen = setup.Active() ? setup.Active()->name : "";
        return answer;
    }
    bool RunSaveDataDialog(CSaveDataDlg& statement) override
    {
        // The incoming state is recorded before it is overwritten. InvokeSaveDialog(2) thus leaves
        // opened at 2 and returns 0, which shows that the state travels in and the changed one
        // travels out.
        opened = statement.radioState;
        statement.radioState = 0;
        return true;
    }
    std::string seen;
    bool answer = true;
    int opened = -5;
};

TEST(EditControls, DialogsAndTheDrawingLink)
{
    auto server = newServer();
    auto& controls = static_cast<CEditControls&>(*server);
    EXPECT_EQ(controls.AskDrawingRadioState(), -1);
    {
        auto drawing = std::make_shared<FakeDrawing>();
        server->call("SetDispatch", {Variant::fromObject(drawing)});
        EXPECT_EQ(controls.AskDrawingRadioState(), 1);
        controls.TellDrawingRadioState(2);
        EXPECT_EQ(drawing->state, 2);
        // The count is 1 although the server was given the drawing, so its link holds no share.
        // When the block ends the drawing is destroyed, and asking again gives -1.
        EXPECT_EQ(drawing.use_count(), 1); // the link does not keep the drawing
    }
    EXPECT_EQ(controls.AskDrawingRadioState(), -1);

    // Without a user interface the dialogs answer Cancel.
    EXPECT_FALSE(server->call("InvokeEditControlsDialog", {str("Fast")}).toBool());
    // The configuration is selected before the dialog runs, so Setup1 exists although the answer
    // was Cancel.
    EXPECT_EQ(dispatch_text(*server, "GetNames"), "Setup1\n");

    ScriptedDialogs dialogs;
    RegisteredContext().dialogs = &dialogs;
    // Other matches no name, so a second configuration is created and is already active when the
    // runner is called.
    EXPECT_TRUE(server->call("InvokeEditControlsDialog", {str("Other")}).toBool());
    EXPECT_EQ(dialogs.seen, "Setup2");
    dialogs.answer = false;
    EXPECT_FALSE(server->call("InvokeEditControlsDialog", {str("Setup1")}).toBool());
    EXPECT_EQ(dialogs.seen, "Setup1");
    EXPECT_EQ(server->call("InvokeSaveDialog", {Variant::fromInt(2)}).toInt(), 0);
    EXPECT_EQ(dialogs.opened, 2);
    // The runner lives on this test's stack while the library context outlives the test, so the
    // pointer has to be cleared before returning.
    RegisteredContext().dialogs = nullptr;
}

// Two contexts side by side: the runner, the count of live objects and the
// stream version of one are not the other's.
TEST(EditControls, ServersOfTwoContextsShareNothing)
{
    platform::ScopedRecordingMessages messages;
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    // The servers are made directly on these contexts and not through the registry, which would
    // put them on the library context. The contexts are declared first so that they outlive the
    // servers.
    SetupServerContext first, second;
    ScriptedDialogs dialogs;
    first.dialogs = &dialogs;
    {
        CEditControls a(first), b(second);
        EXPECT_EQ(first.liveObjects.load(), 1);
        EXPECT_EQ(second.liveObjects.load(), 1);
        for (CEditControls* server : {&a, &b}) {
            server->SetConfiguration("");
            server->SetupObject()->Active()->tran.SetValues("1n", "1u", "", "", 0);
            // Set directly on the member, so both servers hold the same value and only the stream
            // version decides whether it reaches the file.
            server->SetupObject()->Active()->tran.sweepBuffer = "7n";
        }
        EXPECT_TRUE(a.InvokeEditControlsDialog("Setup1"));
        EXPECT_FALSE(b.InvokeEditControlsDialog("Setup1"));
        EXPECT_EQ(dialogs.seen, "Setup1");

        // The first server is handed a drawing archive of version 12: its
        // files carry the transient's sweep buffer, the second's do not.
        setup_test::storeBytes(
            [&](platform::Archive& ar) { a.SerializeEditControls(static_cast<symbols::CVersionedArchive*>(&ar)); }, 12);
        EXPECT_EQ(first.streamVersion, 12);
        EXPECT_EQ(second.streamVersion, kDefaultStreamVersion);
        const std::string fileA = dir.path + "/a.vtr", fileB = dir.path + "/b.vtr";
        ASSERT_TRUE(a.SerializeToFile(fileA, false));
        ASSERT_TRUE(b.SerializeToFile(fileB, false));
        // Each file is read by a server on the context that wrote it, so writing and reading use
        // the same stream version. These two also raise the live counts, from 1 to 2 in the first
        // context.
        CEditControls backA(first), backB(second);
        ASSERT_TRUE(backA.SerializeToFile(fileA, true));
        ASSERT_TRUE(backB.SerializeToFile(fileB, true));
        ASSERT_TRUE(backA.SetupObject() && backB.SetupObject());
        EXPECT_EQ(backA.SetupObject()->Active()->tran.sweepBuffer, "7n");
        EXPECT_EQ(backB.SetupObject()->Active()->tran.sweepBuffer, "");
        EXPECT_EQ(first.liveObjects.load(), 2);
    }
    // The block above ended the servers' lives, so both counts must be back at zero; a count left
    // over would mean an object that did not sign off.
    EXPECT_EQ(first.liveObjects.load(), 0);
    EXPECT_EQ(second.liveObjects.load(), 0);
    EXPECT_TRUE(messages.shown.empty());
}

} // namespace
