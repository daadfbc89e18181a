// The rules of the "Edit Test Group" dialog: a test with its measurements
// shown as the texts the user edits (its scripts with vector display names,
// its user name, description and report alarm) and stored back, the
// scripts as vector references so they follow a renamed vector.
#pragma once

#include <cstddef>
#include <string>

namespace browser {

class CTest;
class SpiceDoc;
class VectorList;

// The test kinds whose editors the dialog treats apart; every other kind
// is a function test.
enum class TestGroupKind { None = 0, OperatingPoint = 1, Script = 2 };

// The dialog's fields.
struct TestGroupFields {
    std::string cursorScript;
    std::string measurementScript;
    std::string userName;
    std::string testName; // shown, never stored
    std::string description;
    bool reportAlarm = false;
    int kind = 0;
};

// A user name longer than kUserNameShownWhole characters is shown, and so
// stored after OK, as its first kUserNameKept characters.
constexpr std::size_t kUserNameShownWhole = 128;
constexpr std::size_t kUserNameKept = 64;
std::string ShownUserName(const std::string& userName);

// Script and function tests have a cursor script; only a script test has a
// measurement script.
bool CursorScriptEditable(int kind);
bool MeasurementScriptEditable(int kind);

// The fields of a test, its scripts decoded against the vector list of its
// configuration.
TestGroupFields LoadTestGroup(const CTest& test, VectorList& vectors, SpiceDoc* doc);

// What storing changed that others show: a new user name is what the
// measurement tree and the results dialogs list.
enum class TestGroupChange { Contents, UserName };
// Stores the fields into the test, the scripts encoded against the vector
// list. The drawing is not marked modified here.
TestGroupChange StoreTestGroup(CTest& test, const TestGroupFields& fields, VectorList& vectors, SpiceDoc* doc);

} // namespace browser
