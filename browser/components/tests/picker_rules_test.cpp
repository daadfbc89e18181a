// The footprint picker's rules: who may open it, the footprints an entry
// offers, the family document and its key, and what OK does.
#include "browser/components/picker_rules.h"

#include "browser/components/make_part_number.h"

#include <gtest/gtest.h>

using namespace browser::components;

namespace {

// Reads the parts file from the test data folder. EXPECT_TRUE doesn't end the test, so after a
// failed read the database is still returned as it stands and the reader's message appears in the
// output.
ComponentDatabase ReadFixture()
{
    ComponentDatabase db;
    std::string message;
    EXPECT_TRUE(ReadComponentDatabase(std::string(KORVALEN_TEST_DATA) + "/RR.type", db, message)) << message;
    return db;
}

// Walks down from the first top-level item through "Fixed" to the family and then the entry.
// front() needs at least one top-level item, so the fixture must have been read first.
ItemId Entry(const ComponentDatabase& db, const char* family, const char* entry)
{
    const ItemId fixed = db.findChild(db.topLevel().front(), "Fixed");
    return db.findChild(db.findChild(fixed, family), entry);
}

TEST(PickerRules, FootprintsOfAnEntry)
{
    const ComponentDatabase db = ReadFixture();
    const FootprintChoices current = EntryFootprints(db, Entry(db, "RLR", "RLR07"), "RLR07_V");
    EXPECT_EQ(current.names, (std::vector<std::string>{"Horizontal", "Vertical"}));
    EXPECT_EQ(current.selected, 1);
    EXPECT_EQ(current.footprintName, "RLR07_V");
    // A current footprint that the entry doesn't offer is replaced by the first choice:
    // "SOMETHING" gives index 0 and the name RLR07_H.
    const FootprintChoices other = EntryFootprints(db, Entry(db, "RLR", "RLR07"), "SOMETHING");
    EXPECT_EQ(other.selected, 0);
    EXPECT_EQ(other.footprintName, "RLR07_H");
    // an entry without footprints, one without a record, and no entry
    EXPECT_EQ(EntryFootprints(db, Entry(db, "RN_", "RNC55"), "x").selected, -1);
    EXPECT_EQ(EntryFootprints(db, Entry(db, "RN_", "RNC90Y"), "x").selected, -1);
    EXPECT_EQ(EntryFootprints(db, kNoItem, "x").selected, -1);
}

TEST(PickerRules, GenericPartsAndFamilyDocuments)
{
    EXPECT_TRUE(IsGenericKind("R"));
    // The kind must match as a whole; beginning with a generic kind is not enough.
    EXPECT_FALSE(IsGenericKind("Rx"));
    for (const char* style : {"CKR", "DSCC", "CYR", "CS", "CLR", "CWR", "CRH", "CHS"})
        EXPECT_TRUE(ShowsFamilyDocument(style)) << style;
    // Styles match exactly, with case: "ckr" is refused although "CKR" is accepted.
    for (const char* style : {"RLR", "ckr", "", "CCR"})
        EXPECT_FALSE(ShowsFamilyDocument(style)) << style;
    // The root is joined as it is, so it must already end in a backslash.
    EXPECT_EQ(FamilyDocumentPath("C:\\K\\", "CKR05"), "C:\\K\\pr\\CKR05.rtf");

    // CWR keys turn single characters into placeholders: in CWR06CC106KDB the second C of "CC"
    // becomes @, and the final K, D and B become %, # and *, while 106 stays. CRH and CHS keys
    // keep the dash and the four digits after it, dropping the last letter. A number too short or
    // without a dash is its own key.
    const struct {
        const char* style;
        const char* number;
        const char* key;
    } keys[] = {
        {"CKR", "M39014/01-1234", "M39014/01-1234"},
        {"CWR", "CWR06CC106KDB", "CWR06C@106%#*"},
        {"CWR", "CWR06", "CWR06"},
        {"CRH", "M83421/01-1002S", "-1002"},
        {"CHS", "M87217/01-3005A", "-3005"},
        {"CHS", "M87217/01", "M87217/01"},
    };
    for (const auto& k : keys)
        EXPECT_EQ(FamilyDocumentKey(k.style, k.number), k.key) << k.number;
}

TEST(PickerRules, WhatOkDoes)
{
    // Outside a component, RTR and RZ styles are cancelled with a notice, which RTR24 omits once
    // it has been shown. Inside one, the footprint must equal the component's type, or the picker
    // stays open.
    const struct {
        const char* style;
        const char* number;
        const char* footprint;
        bool inComponent;
        const char* type;
        bool noticeShown;
        PickerOk action;
        const char* message;
    } cases[] = {
        {"RLR", "RLR07C4701FR", "RLR07_H", false, "", false, PickerOk::Store, nullptr},
        {"RLR", "", "RLR07_H", false, "", false, PickerOk::Cancel, nullptr},
        {"RLR", "RLR07C4701FR", "", false, "", false, PickerOk::Cancel, nullptr},
        {"RLR", "RLR07C4701FR", "RLR07_H", true, "RLR07_V", false, PickerOk::StayWithMessage, kFixedFootprintMessage},
        {"RLR", "RLR07C4701FR", "RLR07_H", true, "RLR07_H", false, PickerOk::Store, nullptr},
        {"RTR22", "x", "f", false, "", false, PickerOk::CancelWithMessage, kPotentiometerNotice},
        {"RTR24", "x", "f", false, "", true, PickerOk::Cancel, nullptr},
        {"RZ", "x", "f", false, "", false, PickerOk::CancelWithMessage, kNetworkOkNotice},
        {"RZ", "x", "f", true, "f", false, PickerOk::Store, nullptr},
    };
    for (const auto& c : cases) {
        PickerFields fields;
        fields.style = c.style;
        fields.partNumber = c.number;
        const PickerOkDecision d = DecideOk(fields, c.footprint, c.inComponent, c.type, c.noticeShown);
        EXPECT_EQ(d.action, c.action) << c.style << ' ' << c.number << ' ' << c.footprint;
        // Null and empty text both count as no message here; EXPECT_STREQ alone would tell them
        // apart.
        EXPECT_STREQ(d.message ? d.message : "", c.message ? c.message : "") << c.style;
    }
}

} // namespace
