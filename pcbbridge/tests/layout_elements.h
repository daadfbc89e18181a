// Elements of a layout built by hand, as the layout system stores them: a
// body of items (integers, texts, groups the bridge skips) and the element
// record around it.
#pragma once

#include "pcbbridge/ddb_element.h"
#include "pcbbridge/ddb_value_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ddbtest {

// Items of a hand-built element, group markers included.
struct LayoutItems {
    std::vector<std::uint8_t> bytes;

    LayoutItems& I(std::int32_t value)
    {
        ddb::AppendInt(bytes, value);
        return *this;
    }
    LayoutItems& S(const std::string& text)
    {
        ddb::AppendText(bytes, text);
        return *this;
    }
    // A group holding an integer and a text, as the layout system keeps data
    // this library does not read.
    LayoutItems& Group()
    {
        bytes.push_back(static_cast<std::uint8_t>(ddb::DdbLead::GroupBegin));
        I(12345).S("ignored");
        bytes.push_back(static_cast<std::uint8_t>(ddb::DdbLead::GroupEnd));
        return *this;
    }
};

// Stores an element of this body as the layout system would.
inline void StoreLayoutElement(ddb::DdbAccess& access, int handle, std::int32_t classCode, const std::string& name,
                               const LayoutItems& body, std::int32_t version = ddb::kElementVersion)
{
    LayoutItems record;
    if (version > 0)
        record.I(-1).I(version);
    record.I(classCode);
    if (version > 0) {
        record.S(name);
        for (int i = 0; i < 6; ++i)
            record.I(i);
    } else {
        record.bytes.insert(record.bytes.end(), name.begin(), name.end());
        record.bytes.push_back(0);
    }
    record.I(-1);
    record.bytes.insert(record.bytes.end(), body.bytes.begin(), body.bytes.end());
    ddb::DdbRecords& records = access.Records();
    ASSERT_EQ(records.BeginWrite(handle), 0);
    for (std::uint8_t b : record.bytes)
        ASSERT_EQ(records.WriteByte(handle, b), 0);
    std::int32_t address = records.Finish(handle);
    ASSERT_GE(address, 0);
    ASSERT_EQ(access.Index().SelectClass(handle, classCode), 0);
    ASSERT_EQ(access.Index().Insert(handle, name, address), 0);
}

} // namespace ddbtest
