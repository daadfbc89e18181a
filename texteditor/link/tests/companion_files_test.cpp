/*
 * Checks how CompanionFiles chooses the circuit base, which letter and command stand for which
 * companion, what opening by name searches, and which documents are closed by role. Tests that
 * need files write them below a LinkScratch folder and give CompanionFiles a FakeEditorHost, whose
 * lists of documents, errors and questions then show what was asked of it. Expected paths are
 * joined as plain text, which relies on LinkScratch::Folder returning a folder that ends in a
 * slash.
 */
#include "texteditor/link/companion_files.h"

#include "fake_editor_host.h"
#include "link_scratch.h"

#include "common/ipc_billboard.h"

#include <gtest/gtest.h>

#include <array>

namespace texteditor {
namespace {

using linktest::FakeEditorHost;

using linktest::LinkScratch;

// The recorded netlists count only while the mailbox texts are empty. A mailbox text that is
// refused gives an empty base and does not fall back to them, as the last case shows with cirFirst
// at hand.
TEST(CompanionCircuit, BaseFromTheMailboxElseTheNewestNetlist)
{
    RecentNetlists cirFirst;
    // Record puts a new path at the front, so the list reads /a/x.CIR, /b/y.txt although y.txt was
    // recorded first.
    cirFirst.Record("/b/y.txt");
    cirFirst.Record("/a/x.CIR");
    RecentNetlists txtNewest;
    // Here y.txt ends up in front, so the lookup has to pass over it to reach the .CIR entry
    // behind.
    txtNewest.Record("/a/x.CIR");
    txtNewest.Record("/b/y.txt");
    RecentNetlists mixedCase;
    mixedCase.Record("/b/y.Cir");
    const RecentNetlists none;
    struct Case {
        const char* what;
        const char* folder;
        const char* circuit;
        // A reference to one of the lists above, which therefore have to stay alive as long as the
        // table.
        const RecentNetlists& recent;
        const char* base;
    };
    // "C:\p\" and "/p" must lead to the same base: the stored form loses its drive, and the native
    // one gains the slash it lacks.
    const Case cases[] = {
        {"the mailbox's circuit", "C:\\p\\", "amp", none, "/p/amp"},
        {"a native mailbox folder", "/p", "amp", none, "/p/amp"},
        {"the mailbox wins over the netlists", "C:\\p\\", "amp", cirFirst, "/p/amp"},
        {"newest netlist ending in CIR", "", "", cirFirst, "/a/x"},
        {"the first .CIR entry, newest first", "", "", txtNewest, "/a/x"},
        {"only CIR or cir count", "", "", mixedCase, ""},
        {"no circuit at all", "", "", none, ""},
        {"a circuit name that climbs", "C:\\p\\", "..", none, ""},
        {"a circuit name with a folder", "C:\\p\\", "..\\..\\etc\\passwd", none, ""},
        {"a circuit name with a slash", "/p/", "sub/amp", none, ""},
        {"a relative project folder", "p\\", "amp", cirFirst, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CircuitBase(c.folder, c.circuit, c.recent), c.base) << c.what;
}

TEST(CompanionCircuit, CommandsAndLettersTable)
{
    struct Case {
        std::uint8_t letter;
        int command;
        const char* extension;
        DocumentRole role;
    };
    const Case cases[] = {
        {'t', 32784, ".CIR", DocumentRole::Companion}, {'k', 32785, ".CKT", DocumentRole::RunFile},
        {'e', 32786, ".ERR", DocumentRole::RunFile},   {'o', 32787, ".OUT", DocumentRole::RunFile},
        {'x', 32788, ".TMP", DocumentRole::RunFile},
    };
    for (const Case& c : cases) {
        const CompanionKind* byLetter = CompanionForLetter(c.letter);
        ASSERT_NE(byLetter, nullptr) << c.letter;
        // Compares addresses, so both lookups must return the same table entry and not merely an
        // equal one.
        EXPECT_EQ(byLetter, CompanionForCommand(c.command));
        EXPECT_EQ(byLetter->extension, c.extension);
        EXPECT_EQ(byLetter->role, c.role);
    }
    EXPECT_EQ(CompanionForLetter(0), nullptr);
    EXPECT_EQ(CompanionForLetter('q'), nullptr);
    EXPECT_EQ(CompanionForCommand(32796)->role, DocumentRole::RunFile);
    EXPECT_EQ(CompanionForCommand(32789)->role, DocumentRole::Companion);
    EXPECT_EQ(CompanionForCommand(1), nullptr);
}

TEST(CompanionCircuit, CompanionCommandOpensTheFileWithItsRole)
{
    LinkScratch scratch("companion_files_test");
    const std::string project = scratch.Folder("p");
    // Written in lower case although the table's extension is .ERR, so opening it exercises the
    // match without regard to case.
    scratch.Write("p/amp.err", "error\n");
    scratch.Write("p/amp.OUT", "listing\n");
    // The mailbox works on this local array, so the test shares nothing with other programs. The
    // array and the mailbox are declared before companions, which holds a pointer to the mailbox,
    // and so outlive it.
    std::array<std::uint8_t, IpcBillboard::kSize> block{};
    IpcBillboard mailbox(block);
    FakeEditorHost host;
    CompanionFiles companions(host, {});
    companions.SetBillboard(&mailbox);

    EXPECT_FALSE(companions.CompanionCommandsEnabled());
    EXPECT_FALSE(companions.OpenCompanion(CompanionFile::Errors)) << "no circuit: nothing happens";
    EXPECT_TRUE(host.errors.empty());

    mailbox.setText(IpcBillboard::kProjectFolder, project);
    mailbox.setText(IpcBillboard::kCircuitName, "amp");
    EXPECT_TRUE(companions.CompanionCommandsEnabled());
    const auto errors = companions.OpenCompanion(CompanionFile::Errors);
    ASSERT_TRUE(errors);
    EXPECT_EQ(host.Find(*errors)->name, project + "amp.err") << "the extension is matched without regard to case";
    EXPECT_EQ(host.Find(*errors)->role, DocumentRole::RunFile);
    // The second call must return the same id; the document count below shows that nothing was
    // opened twice.
    EXPECT_EQ(companions.OpenCompanion(CompanionFile::Errors), errors) << "an open document is reused";
    EXPECT_EQ(host.documents.size(), 1U);

    // With a circuit known, a missing file is reported to the user, unlike the silent refusal
    // above. The message names the path with the table's own extension, since no file on disk
    // supplies another spelling.
    EXPECT_FALSE(companions.OpenCompanion(CompanionFile::Parameters));
    ASSERT_EQ(host.errors.size(), 1U);
    EXPECT_EQ(host.errors[0], "Unable to open file:\r\n" + project + "amp.PAR");

    // Joined to the project folder, this name would lead back to the amp.OUT that exists. Only the
    // check of the name itself can refuse it, not a missing file.
    mailbox.setText(IpcBillboard::kCircuitName, "../p/amp");
    EXPECT_FALSE(companions.OpenCompanion(CompanionFile::Output)) << "a circuit name with folders names nothing";
    EXPECT_EQ(host.documents.size(), 1U);
}

TEST(CompanionCircuit, OpenByNameSearchesOnlyTheList)
{
    LinkScratch scratch("companion_files_test");
    const std::string first = scratch.Folder("first");
    const std::string second = scratch.Folder("second");
    const std::string elsewhere = scratch.Folder("elsewhere");
    // The same name in both folders, so that only the order of the list decides which copy is
    // opened.
    scratch.Write("first/lib.mod");
    scratch.Write("second/lib.mod");
    scratch.Write("second/only.mod");
    scratch.Write("elsewhere/sub/rel.mod");
    const std::string absolute = scratch.Write("elsewhere/abs.mod");
    FakeEditorHost host;
    CompanionFiles companions(host, {});
    companions.Folders().Add(first);
    companions.Folders().Add(second);

    struct Case {
        const char* what;
        std::string name;
        std::string base;
        std::optional<std::string> opened;
    };
    // The order of the cases matters. Opening the absolute path adds its folder to the search
    // list, after which the bare name abs.mod would be found, so the case that expects no result
    // for it comes first.
    const Case cases[] = {
        {"bare name: the first folder's copy", "lib.mod", "", first + "lib.mod"},
        {"bare name in a later folder", "only.mod", "", second + "only.mod"},
        {"drive-relative stored name", "C:only.mod", "", second + "only.mod"},
        {"bare name in no folder", "abs.mod", "", std::nullopt},
        {"absolute path", absolute, "", absolute},
        {"relative path without a base", "sub/rel.mod", "", std::nullopt},
        {"relative path against the base", "sub/rel.mod", elsewhere, elsewhere + "sub/rel.mod"},
        {"stored relative path against the base", "sub\\rel.mod", elsewhere, elsewhere + "sub/rel.mod"},
        {"missing path", elsewhere + "none.mod", "", std::nullopt},
        {"a folder is no file", elsewhere + "sub", "", std::nullopt},
        {"empty name", "", "", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<DocumentId> id = companions.OpenDocumentWithSearch(c.name, c.base);
        // Stops the test on a mismatch, because the comparison below reads c.opened and needs it
        // to hold a value.
        ASSERT_EQ(id.has_value(), c.opened.has_value()) << c.what;
        if (id) {
            EXPECT_EQ(host.Find(*id)->name, *c.opened) << c.what;
        }
    }
    // The two folders added above, then elsewhere/ from the absolute path and elsewhere/sub/ from
    // the relative ones. Two cases open sub/rel.mod, yet its folder is listed once.
    EXPECT_EQ(companions.Folders().Folders().size(), 4U) << "an opened path's folder becomes a search folder";
    EXPECT_EQ(companions.Folders().Folders()[2], elsewhere);
    EXPECT_EQ(companions.Folders().Folders()[3], elsewhere + "sub/");
}

TEST(CompanionCircuit, RecordingAndClosingByRole)
{
    LinkScratch scratch("companion_files_test");
    const std::string project = scratch.Folder("p");
    scratch.Write("p/amp.cir");
    FakeEditorHost host;
    CompanionFiles companions(host, {});
    EXPECT_FALSE(companions.RecordCircuitFile(project, "none"));
    // The name leads back to the existing amp.cir, so the refusal must come from its form.
    EXPECT_FALSE(companions.RecordCircuitFile(project, "../p/amp")) << "a name with folders is refused";
    EXPECT_TRUE(companions.RecordCircuitFile(project, "amp"));
    EXPECT_EQ(companions.Recent().Paths(), (std::vector<std::string>{project + "amp.cir"}));
    // The base now comes from the recorded netlist without its extension, since this test sets no
    // mailbox.
    EXPECT_EQ(companions.GetCircuitBase(), project + "amp");
    EXPECT_TRUE(host.documents.empty()) << "recording opens nothing";

    // The second argument marks the document as modified. The four documents combine roles and
    // modified states so that each close call below has something to close and something to leave.
    const DocumentId netlist = host.Add(project + "amp.cir", true, DocumentRole::Companion);
    const DocumentId listing = host.Add(project + "amp.out", true, DocumentRole::RunFile);
    const DocumentId errors = host.Add(project + "amp.err", false, DocumentRole::RunFile);
    const DocumentId other = host.Add("/x/notes.txt", true);
    host.closeAnswer = Answer::Cancel;
    // Goes by the role RunFile: the listing is modified and is asked about, the unmodified errors
    // file closes without a question, and the netlist is left alone although it is modified too.
    companions.CloseParameterDocuments();
    EXPECT_EQ(host.questions, (std::vector<std::string>{"close " + project + "amp.out"}))
        << "a modified run file is closed only after its question";
    EXPECT_TRUE(host.Find(listing)) << "Cancel keeps it";
    EXPECT_FALSE(host.Find(errors));
    EXPECT_TRUE(host.Find(netlist));
    host.closeAnswer = Answer::No;
    // Goes by the role Companion, so only the netlist closes, its changes dropped by the answer
    // No. The modified listing and the document without a role stay.
    companions.CloseCompanionDocuments();
    EXPECT_FALSE(host.Find(netlist));
    EXPECT_TRUE(host.Find(listing));
    EXPECT_TRUE(host.Find(other));
}

} // namespace
} // namespace texteditor
