/*
 * Copies a test into plain dialog fields and back, translating both scripts through the same
 * vector references each way. LoadTestGroup() may shorten the user name, and StoreTestGroup()
 * compares against the full stored one to tell the caller what to refresh.
 */
#include "browser/dialogs/edit_test_group.h"

#include "browser/netlist/sim_scripts.h"
#include "browser/netlist/test_records.h"

namespace browser {

std::string ShownUserName(const std::string& userName)
{
    // A name of 128 characters stays whole, but one of 129 drops to its first 64.
    return userName.size() > kUserNameShownWhole ? userName.substr(0, kUserNameKept) : userName;
}

bool CursorScriptEditable(int kind)
{
    // Kinds 0 and 1 fail this test; 2 and everything above pass.
    return kind > static_cast<int>(TestGroupKind::OperatingPoint);
}

bool MeasurementScriptEditable(int kind)
{
    return kind == static_cast<int>(TestGroupKind::Script);
}

TestGroupFields LoadTestGroup(const CTest& test, VectorList& vectors, SpiceDoc* doc)
{
    TestGroupFields fields;
    fields.kind = test.kind;
    fields.userName = ShownUserName(test.userName);
    fields.testName = fields.userName;
    fields.cursorScript = test.cursorScript.GetText(vectors.references, doc);
    fields.measurementScript = test.measurementScript.GetText(vectors.references, doc);
    fields.description = test.description;
    fields.reportAlarm = test.reportAlarm != 0;
    return fields;
}

TestGroupChange StoreTestGroup(CTest& test, const TestGroupFields& fields, VectorList& vectors, SpiceDoc* doc)
{
    test.cursorScript.SetText(fields.cursorScript, vectors.references, doc);
    test.measurementScript.SetText(fields.measurementScript, vectors.references, doc);
    test.description = fields.description;
    test.reportAlarm = fields.reportAlarm ? 1 : 0;
    // A name shortened on loading differs from the stored one, so it counts as changed even if the
    // user never touched it.
    if (fields.userName == test.userName)
        return TestGroupChange::Contents;
    test.userName = fields.userName;
    return TestGroupChange::UserName;
}

} // namespace browser
