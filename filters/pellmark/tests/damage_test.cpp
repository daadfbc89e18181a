/*
 * Loads listings that are cut short or hold foreign bytes and checks that the reader still answers
 * with one of its result codes. Each text goes through a scratch file into a new reader, and
 * exerciseAll then walks from the plots to their vector lists and on to each vector's points.
 * Damage may cost data, but it may not give an unexpected code or axes of different lengths.
 */
#include "filters/pellmark/pellmark_reader.h"

#include "listing_fixture.h"

#include "platform/message_service.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using filters::CPellmarkReader;
using listingtest::entries;

// Everything a client asks of a loaded listing: every plot, vector list,
// length and vector. Codes stay among those the calls may give, and the
// points of x and y come from one table.
void exerciseAll(CPellmarkReader& reader, const std::string& what)
{
    std::string plots;
    const long plotsCode = reader.Plots(plots);
    ASSERT_TRUE(plotsCode == CPellmarkReader::Ok || plotsCode == CPellmarkReader::NoData) << what;
    for (const std::string& plot : entries(plots)) {
        std::string list;
        const long code = reader.Vectors(plot, list);
        ASSERT_TRUE(code == CPellmarkReader::Ok || code == CPellmarkReader::NoData) << what << plot;
        EXPECT_GE(reader.GetVectorLength(plot), 0) << what;
        reader.UsableModifiers(plot);
        for (std::string name : entries(list)) {
            // A last byte of 4 marks the plot's scale, which is skipped since "*" already asks for
            // it as x. Other trailing bytes below 0x21 are flags and must come off before the name
            // is asked for. The cast matters where char is signed: a byte such as 0xff would
            // otherwise compare as negative.
            const bool scale = !name.empty() && name.back() == '\x04';
            if (!name.empty() && static_cast<unsigned char>(name.back()) < 0x21)
                name.pop_back();
            if (scale)
                continue;
            filters::ListingData data;
            const long read = reader.GetVectorData(plot, "*", name, "", 0, CPellmarkReader::kWholeVector, data);
            ASSERT_TRUE(read == CPellmarkReader::Ok || read == CPellmarkReader::AddingData)
                << what << " " << plot << " " << name << " " << read;
            if (read == CPellmarkReader::Ok) {
                EXPECT_EQ(data.axes[0].count(), data.axes[1].count()) << what << " " << name;
            }
        }
    }
}

TEST(PellmarkDamage, EveryTruncationGivesACode)
{
    platform::ScopedRecordingMessages messages; // the empty prefix's message
    struct Case {
        const char* file;
        std::size_t step;
    };
    // A step of 37 tries only every 37th length, so the whole file is among them only if its size
    // is a multiple of 37.
    const Case cases[] = {{"classic.out", 1}, {"control_alias.out", 1}, {"engine_sample.out", 37}};
    for (const Case& c : cases) {
        const std::string whole = listingtest::readFile(listingtest::dataPath(c.file));
        ASSERT_FALSE(whole.empty()) << c.file;
        for (std::size_t size = 0; size <= whole.size(); size += c.step) {
            const std::string what = std::string(c.file) + " cut at " + std::to_string(size);
            CPellmarkReader reader;
            const long loaded = reader.Load(listingtest::scratchFile("cut.out", whole.substr(0, size)));
            // Only the empty prefix is refused; a single byte already loads.
            ASSERT_EQ(loaded, size == 0 ? CPellmarkReader::InvalidFormat : CPellmarkReader::Ok) << what;
            exerciseAll(reader, what);
        }
    }
}

TEST(PellmarkDamage, ForeignBytesGiveACode)
{
    // The length is given because a plain literal would end at its first zero byte, and the empty
    // file that made would be refused by Load.
    const std::string cases[] = {
        std::string("\0\0\0\0", 4),
        std::string("x\n.PRINT TRAN \xff\xfe V(1)\n.END\n**** TRANSIENT ANALYSIS\n\n\n"),
        std::string("x\n.PRINT TRAN V(1)\n.END\n**** TRANSIENT ANALYSIS\ntime V(1)\n-\n--\n-e\n"),
        std::string("x\n.PRINT TRAN V(1)\n.END\n**** TRANSIENT ANALYSIS\ntime V(1)\n1e999 1e-999\n"),
        std::string("x\n.PRINT TRAN V(1)\n.END\n**** TRANSIENT ANALYSIS\n**** TRANSIENT ANALYSIS\n"),
        std::string("x\n.PRINT TRAN V(1) IMAGINARY\n.END\n**** TRANSIENT ANALYSIS\ntime V(1) IMAGINARY\n1 2\n"),
        std::string("x\n*#ALIAS\n*#ALIAS A\n*#ALIAS B = \nalias\n.PRINT TRAN A B\n.END\n"),
    };
    for (const std::string& text : cases) {
        CPellmarkReader reader;
        ASSERT_EQ(reader.Load(listingtest::scratchFile("foreign.out", text)), CPellmarkReader::Ok);
        exerciseAll(reader, text);
    }
}

} // namespace
