// The record of the files a netlist's runs made (run_files_record.h): what
// it keeps, what it lets go, and that a damaged record reads as empty.

#include "engine/run_files_record.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using engine::RecordedFile;
using engine::RunFilesRecord;

class RunFilesRecordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = fs::temp_directory_path() / ("run-files-record-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(project());
        root_ = fs::canonical(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path project() const { return root_ / "project"; }
    std::string records() const { return (root_ / "state" / "run-files").string(); }
    std::string netlist() const { return (project() / "amp.cir").string(); }
    std::string file(const std::string& name, const std::string& text) const
    {
        const fs::path path = project() / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    std::vector<std::string> standing(const std::string& netlistPath) const
    {
        std::vector<std::string> paths = RunFilesRecord(records(), netlistPath).standingFiles();
        std::sort(paths.begin(), paths.end());
        return paths;
    }
    // The one record file in the folder.
    fs::path recordFile() const
    {
        std::vector<fs::path> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(records()))
            found.push_back(entry.path());
        EXPECT_EQ(found.size(), 1U);
        return found.empty() ? fs::path() : found.front();
    }

    fs::path root_;
};

TEST(RunFilesRecordTextTest, ARecordReadsBackAndADamagedOneReadsAsEmpty)
{
    const std::string netlist = "/w/amp.cir";
    const std::vector<RecordedFile> files = {{"/w/results.txt", 2049, 131, 120, 1766052000123456789},
                                             {"/w/sub/notes with blanks.txt", 2049, 132, 0, -5}};
    const std::string whole = engine::recordText(netlist, files);
    EXPECT_EQ(engine::parseRecord(whole, netlist), files);
    EXPECT_TRUE(engine::parseRecord(engine::recordText(netlist, {}), netlist).empty());

    std::string tooMany = engine::recordText(netlist, {});
    for (std::size_t i = 0; i <= RunFilesRecord::kMaxEntries; ++i)
        tooMany += "1 2 3 4 /w/f" + std::to_string(i) + "\n";
    const std::string firstLine = whole.substr(0, whole.find('\n') + 1);
    const struct {
        const char* what;
        std::string text;
    } damaged[] = {
        {"empty", ""},
        {"another netlist's", engine::recordText("/w/other.cir", files)},
        {"cut short", whole.substr(0, whole.size() - 4)},
        {"the heading alone", firstLine},
        {"another heading", "Korvalen run files 9\n" + whole.substr(firstLine.size())},
        {"a number garbled", whole + "1 x 3 4 /w/a.txt\n"},
        {"a number missing", whole + "1 2 3 /w/a.txt\n"},
        {"a relative path", whole + "1 2 3 4 a.txt\n"},
        {"no path", whole + "1 2 3 4 \n"},
        {"a blank line", whole + "\n"},
        {"a nul byte", whole + std::string("1 2 3 4 /w/\0.txt\n", 17)},
        {"past the entry bound", tooMany},
    };
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.what);
        EXPECT_TRUE(engine::parseRecord(d.text, netlist).empty());
    }
}

// A run's files stand as the run left them until they are gone, replaced,
// or a link takes their place; files written again are kept with their new
// state, those that no longer stand are dropped from the record.
TEST_F(RunFilesRecordTest, AFileCountsAsTheRunsWhileItStandsAsTheRunLeftIt)
{
    const std::string results = file("results.txt", "1 2 3\n");
    const std::string notes = file("notes.txt", "notes\n");
    const std::string gone = file("gone.txt", "gone\n");
    const std::string linked = file("linked.txt", "linked\n");
    const std::string users = file("users.txt", "the user's own\n");
    RunFilesRecord(records(), netlist()).save({results, notes, gone, linked});
    EXPECT_EQ(standing(netlist()), (std::vector<std::string>{gone, linked, notes, results}));

    fs::remove(gone);
    fs::remove(notes);
    file("notes.txt", "the user's notes, made in its place\n");
    fs::remove(linked);
    fs::create_symlink(users, linked);
    EXPECT_EQ(standing(netlist()), (std::vector<std::string>{results}));

    // The next run writes results.txt again and makes fresh.txt; a record
    // that names a link or a folder does not take them.
    RunFilesRecord next(records(), netlist());
    file("results.txt", "4 5 6 7 8 9\n");
    const std::string fresh = file("fresh.txt", "fresh\n");
    fs::create_directories(project() / "folder");
    next.save({results, fresh, linked, (project() / "folder").string()});
    EXPECT_EQ(standing(netlist()), (std::vector<std::string>{fresh, results}));
    std::ifstream text(recordFile());
    std::stringstream kept;
    kept << text.rdbuf();
    EXPECT_EQ(kept.str().find("gone.txt"), std::string::npos) << kept.str();
    EXPECT_EQ(kept.str().find("notes.txt"), std::string::npos) << kept.str();
    // Another netlist, even of the same folder, has a record of its own.
    EXPECT_TRUE(standing((project() / "other.cir").string()).empty());
}

// The record is bounded: a run's entries up to kMaxEntries, the folder's
// records below kMaxRecords (the least recently written go).
TEST_F(RunFilesRecordTest, TheRecordStaysBounded)
{
    std::set<std::string> many;
    for (std::size_t i = 0; i < RunFilesRecord::kMaxEntries + 20; ++i)
        many.insert(file("f" + std::to_string(i) + ".txt", "x"));
    RunFilesRecord(records(), netlist()).save(many);
    EXPECT_EQ(standing(netlist()).size(), RunFilesRecord::kMaxEntries);

    for (std::size_t i = 0; i < RunFilesRecord::kMaxRecords + 5; ++i)
        RunFilesRecord(records(), "/w/n" + std::to_string(i) + ".cir").save({});
    const auto count = std::distance(fs::directory_iterator(records()), fs::directory_iterator());
    EXPECT_LE(static_cast<std::size_t>(count), RunFilesRecord::kMaxRecords);
    EXPECT_GT(static_cast<std::size_t>(count), RunFilesRecord::kMaxRecords / 2);
}

// A record that cannot be kept allows nothing and writes nothing: its
// folder cannot be made, or a link or a fifo stands in its place.
TEST_F(RunFilesRecordTest, ARecordThatCannotBeKeptAllowsNothing)
{
    const std::string results = file("results.txt", "1 2 3\n");
    const std::string blocker = file("blocker", "a file, not a folder\n");
    RunFilesRecord unmade((fs::path(blocker) / "run-files").string(), netlist());
    EXPECT_FALSE(unmade.isOpen());
    unmade.save({results});
    EXPECT_TRUE(unmade.standingFiles().empty());

    RunFilesRecord(records(), netlist()).save({results});
    const fs::path record = recordFile();
    const std::string target = file("target.txt", "kept\n");
    fs::remove(record);
    fs::create_symlink(target, record);
    RunFilesRecord linked(records(), netlist());
    EXPECT_FALSE(linked.isOpen());
    EXPECT_TRUE(linked.standingFiles().empty());
    linked.save({results});
    std::ifstream kept(target);
    std::string line;
    std::getline(kept, line);
    EXPECT_EQ(line, "kept");

    // Nor is a fifo in its place waited for.
    fs::remove(record);
    ASSERT_EQ(::mkfifo(record.c_str(), 0600), 0);
    EXPECT_FALSE(RunFilesRecord(records(), netlist()).isOpen());

    // Garbage in place of the record reads as empty, and the next save
    // makes a whole record again.
    fs::remove(record);
    std::ofstream(record, std::ios::binary) << "\x01\x02 garbage\n";
    EXPECT_TRUE(standing(netlist()).empty());
    RunFilesRecord(records(), netlist()).save({results});
    EXPECT_EQ(standing(netlist()), (std::vector<std::string>{results}));
}

} // namespace
