/*
 * Tests the openLib request, which returns 0 at once and leaves opening, searching and telling the
 * user to work run later by the Qt event loop. A test calls openLib, directly or over the session
 * bus, then drives the queue with RunPostedWork and reads what the two fakes recorded.
 * FakeOpenLibHost looks documents up in the same FakeEditorHost that opened them, so both must see
 * the same ids. The files are real ones in a scratch tree, since the fake search reads them from
 * disk.
 */
#include "texteditor/link/open_lib_service.h"

#include "fake_editor_host.h"
#include "link_scratch.h"

#include "platform/automation_bus.h"
#include "testsupport/test_main.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

KORVALEN_TEST_APPLICATION(QCoreApplication);

namespace texteditor {
namespace {

namespace fs = std::filesystem;
using linktest::FakeEditorHost;

// The program's side of openLib: searches a document's file for the text
// and keeps what it was asked to show.
class FakeOpenLibHost : public OpenLibHost {
public:
    // The frames are held by reference and must outlive this host.
    explicit FakeOpenLibHost(FakeEditorHost& frames) : frames_(frames) {}
    std::vector<std::string> notices;
    std::vector<DocumentId> shown;
    bool callReturnedBeforeNotice = false;
    // Points at a flag in the test that turns true once the caller has its answer. While it is
    // null, callReturnedBeforeNotice stays false.
    const bool* callReturned = nullptr;

    void ShowForAutomation(DocumentId id) override { shown.push_back(id); }
    // The document's name serves as the path to read. An unknown id finds nothing, and a file that
    // cannot be read counts as empty text.
    bool FindFromStart(DocumentId id, const std::string& text) override
    {
        const HostedDocument* document = frames_.Find(id);
        if (document == nullptr)
            return false;
        std::ifstream in(document->name);
        std::stringstream content;
        content << in.rdbuf();
        return content.str().find(text) != std::string::npos;
    }
    // The notice and the flag are recorded before duringNotice runs, so a callback that looks at
    // notices already sees the message being shown.
    void ShowNotice(const std::string& text) override
    {
        notices.push_back(text);
        callReturnedBeforeNotice = callReturned != nullptr && *callReturned;
        if (duringNotice)
            duringNotice();
    }
    std::function<void()> duringNotice; // runs while the message shows (its event loop)

private:
    FakeEditorHost& frames_;
};

// A program folder and a library folder with a model library.
class OpenLibScratch : public linktest::LinkScratch {
public:
    // The folders pr and lib are siblings, so "../lib/diodes.lib" taken from pr reaches the
    // library. It holds D1N4148 but not 1N4001, which gives the searches one hit and one miss.
    OpenLibScratch() : LinkScratch("open_lib_service_test")
    {
        Folder("pr");
        Write("lib/diodes.lib", "* diodes\n.MODEL D1N4148 D(IS=2.52n)\n");
        Write("pr/notes.txt", "notes\n");
    }
};

// The second pass serves work that was queued while the first one ran.
void RunPostedWork()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// With an empty text there was nothing to search for, so the found flag makes no difference to the
// message.
TEST(OpenLibService, NoticeTexts)
{
    EXPECT_EQ(OpenLibNotice("", false), "File Found");
    EXPECT_EQ(OpenLibNotice("", true), "File Found");
    EXPECT_EQ(OpenLibNotice("D1N4148", true), "Found D1N4148");
    EXPECT_EQ(OpenLibNotice("D1N4148", false), "Couldn't find D1N4148");
}

TEST(OpenLibService, OpensSearchesAndTellsAfterTheAnswer)
{
    OpenLibScratch scratch;
    FakeEditorHost frames;
    FakeOpenLibHost host(frames);
    CompanionFiles companions(frames, {scratch.Path("pr"), "", ""});
    // Makes the bare name "diodes.lib" findable, as pr itself holds only notes.txt.
    companions.Folders().Add(scratch.Path("lib"));
    auto service = std::make_shared<OpenLibService>(host, frames, companions, scratch.Path("pr"));
    const std::string cwdBefore = fs::current_path().string();

    struct Case {
        const char* what;
        std::string file;
        std::string text;
        std::string opened; // empty: nothing opens
        std::string notice;
    };
    const Case cases[] = {
        {"a full path, text found", scratch.Path("lib/diodes.lib"), "D1N4148", scratch.Path("lib/diodes.lib"),
         "Found D1N4148"},
        {"a bare name from the search folders", "diodes.lib", "1N4001", scratch.Path("lib/diodes.lib"),
         "Couldn't find 1N4001"},
        {"a relative name below the program folder", "../lib/diodes.lib", "", scratch.Path("lib/diodes.lib"),
         "File Found"},
        {"a bare name in the program folder", "notes.txt", "", scratch.Path("pr/notes.txt"), "File Found"},
        {"a missing file", "none.lib", "x", "", ""},
    };
    for (const Case& c : cases) {
        host.notices.clear();
        frames.errors.clear();
        // Three cases open the same library. Without this, the fake would hand back the document
        // left by an earlier case, and the check before the queue runs would fail.
        frames.documents.clear();
        EXPECT_EQ(service->openLib(c.file, c.text), 0) << c.what;
        EXPECT_TRUE(frames.documents.empty()) << c.what << ": nothing happens before the answer has left";
        RunPostedWork();
        if (c.opened.empty()) {
            EXPECT_TRUE(frames.documents.empty()) << c.what;
            EXPECT_EQ(frames.errors, (std::vector<std::string>{"Unable to open file:\r\n" + c.file})) << c.what;
            // A file that cannot be opened leaves one error with the name as the caller gave it,
            // so the checks on documents and notices below do not apply.
            continue;
        }
        ASSERT_EQ(frames.documents.size(), 1U) << c.what;
        // The opened name may still contain the step upwards: "pr/../lib/diodes.lib" becomes
        // "lib/diodes.lib" before it is compared.
        EXPECT_EQ(fs::path(frames.documents[0].name).lexically_normal().string(), c.opened) << c.what;
        // The shown list is not cleared between cases, hence the look at its last entry. Ids go on
        // counting, so an entry from an earlier case cannot match by chance.
        EXPECT_EQ(host.shown.back(), frames.documents[0].id) << c.what;
        EXPECT_EQ(host.notices, (std::vector<std::string>{c.notice})) << c.what;
    }
    EXPECT_EQ(fs::current_path().string(), cwdBefore) << "the current folder is neither used nor changed";

    // Work still queued when the service goes does nothing.
    service->openLib(scratch.Path("lib/diodes.lib"), "");
    // Drops the test's hold on the service while its work is still queued. The fakes stay alive,
    // so work that ran regardless would show up as an opened document.
    service.reset();
    frames.documents.clear();
    RunPostedWork();
    EXPECT_TRUE(frames.documents.empty());
}

// A call that comes while the message of an earlier one is still shown
// (its event loop runs) is served after it, not inside it.
TEST(OpenLibService, CallsAreServedOneAfterAnother)
{
    OpenLibScratch scratch;
    FakeEditorHost frames;
    FakeOpenLibHost host(frames);
    CompanionFiles companions(frames, {scratch.Path("pr"), "", ""});
    auto service = std::make_shared<OpenLibService>(host, frames, companions, scratch.Path("pr"));
    std::vector<std::string> noticesSeenInside;
    host.duringNotice = [&] {
        // Limits the nested call to the first message. The second message runs this callback too,
        // and would otherwise queue another call each time.
        if (host.notices.size() == 1) {
            service->openLib("notes.txt", "");
            // Plays the event loop of an open message box. The second request is already queued
            // here, and the copy of the notices taken next shows whether it was wrongly served
            // inside the first.
            RunPostedWork();
            noticesSeenInside = host.notices;
        }
    };
    service->openLib(scratch.Path("lib/diodes.lib"), "D1N4148");
    RunPostedWork();
    EXPECT_EQ(noticesSeenInside, (std::vector<std::string>{"Found D1N4148"}));
    EXPECT_EQ(host.notices, (std::vector<std::string>{"Found D1N4148", "File Found"}));
    EXPECT_EQ(frames.documents.size(), 2U);
}

TEST(OpenLibService, CalledOverTheSessionBusTheCallerNeverWaits)
{
    // Without a bus the test fails instead of being skipped, so a wrong setup cannot pass
    // unnoticed.
    if (!platform::sessionBusAvailable())
        GTEST_FAIL() << "the test runs on a session bus of its own (dbus-run-session)";
    ASSERT_EQ(SessionBusOfThisUser(), std::optional<bool>(true));
    OpenLibScratch scratch;
    FakeEditorHost frames;
    FakeOpenLibHost host(frames);
    CompanionFiles companions(frames, {scratch.Path("pr"), "", ""});
    auto service = std::make_shared<OpenLibService>(host, frames, companions, scratch.Path("pr"));
    std::string error;
    ASSERT_TRUE(OpenLibService::Serve(service, &error)) << error;
    EXPECT_TRUE(platform::isObjectRunning(kEditorDocumentProgId));

    // A caller as the other programs have it: a proxy of the active object,
    // the call going out over the bus and back.
    platform::BusDispatchProxy editor({platform::busNameForProgId(kEditorDocumentProgId),
                                       platform::activeObjectPathForProgId(kEditorDocumentProgId)});
    bool returned = false;
    // The flag is still false while invoke runs. A message shown from inside the call would
    // therefore record false, and one shown by RunPostedWork records true.
    host.callReturned = &returned;
    const platform::Variant answer = editor.invoke(
        1, platform::CallKind::Method,
        {platform::Variant::fromString(scratch.Path("lib/diodes.lib")), platform::Variant::fromString("D1N4148")});
    returned = true;
    EXPECT_EQ(answer.toInt(), 0);
    RunPostedWork();
    EXPECT_EQ(host.notices, (std::vector<std::string>{"Found D1N4148"}));
    EXPECT_TRUE(host.callReturnedBeforeNotice) << "the caller had its answer before the message was shown";
    ASSERT_EQ(frames.documents.size(), 1U);
    EXPECT_EQ(frames.documents[0].name, scratch.Path("lib/diodes.lib"));

    // A single integer in place of the two strings must come back to the caller as an exception.
    EXPECT_THROW(editor.invoke(1, platform::CallKind::Method, {platform::Variant::fromInt(3)}), platform::DispatchError)
        << "a call with the wrong arguments is refused";
    // Takes the service off the bus again; the check after it uses the same query that reported
    // the object as running above.
    OpenLibService::StopServing();
    EXPECT_FALSE(platform::isObjectRunning(kEditorDocumentProgId));
}

} // namespace
} // namespace texteditor
