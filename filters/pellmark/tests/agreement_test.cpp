// The engine's listing of the sample deck against ngspice's own raw files of
// the same deck: every vector of the transient and AC tables, as the reader
// hands it out, holds the raw file's values.
#include "filters/pellmark/pellmark_reader.h"

#include "listing_fixture.h"

#include "platform/process.h"
#include "testsupport/event_wait.h"
#include "testsupport/ngspice_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

using filters::CPellmarkReader;

// Values are complex for both kinds of file; a real vector carries 0 as its imaginary part, so one
// comparison serves both.
struct RawVector {
    std::string name;
    std::vector<std::complex<double>> values;
};

// The variables of an ASCII raw file of one plot.
std::vector<RawVector> readAsciiRaw(const std::string& path, bool complex)
{
    std::istringstream in(listingtest::readFile(path));
    std::string line;
    std::vector<RawVector> vectors;
    // The match must be at the start of the line, so a header line such as "No. Variables: 5" does
    // not end the search.
    while (std::getline(in, line) && line.rfind("Variables:", 0) != 0) {
    }
    // Each line up to "Values:" describes one variable as index, name and type. The order of these
    // lines is the order of the values within a point, and the scale comes first.
    while (std::getline(in, line) && line.rfind("Values:", 0) != 0) {
        std::istringstream fields(line);
        RawVector v;
        std::string index;
        fields >> index >> v.name;
        vectors.push_back(v);
    }
    std::string token;
    // Reading by tokens lets the line breaks between values go unnoticed. A complex value is
    // written "re,im" without a blank, so it is still one token.
    while (in >> token) { // the point's index, then one value per variable
        for (RawVector& v : vectors) {
            // A file that ends inside a point leaves the earlier vectors one value longer than the
            // later ones; the tests compare each vector's length before its values.
            if (!(in >> token))
                return vectors;
            double re = 0, im = 0;
            if (complex)
                std::sscanf(token.c_str(), "%lf,%lf", &re, &im);
            else
                re = std::stod(token);
            v.values.emplace_back(re, im);
        }
    }
    return vectors;
}

// Runs ngspice in batch on a deck of the test data with a control block
// that writes ASCII raw files into folder.
void runNgspice(const std::string& folder, const char* deckFile, const std::string& control,
                const std::vector<std::string>& raws)
{
    std::string deck = listingtest::readFile(listingtest::dataPath(deckFile));
    // The control block must stand before the deck's closing ".end", hence the search from the
    // back. A deck without ".end" would make insert throw, as the position is then npos.
    deck.insert(deck.rfind(".end"), ".control\nset filetype=ascii\nrun\n" + control + "quit\n.endc\n");
    listingtest::scratchFile("agreement.cir", deck);
    // scratchFile has just written the deck under this name. The path is put together a second
    // time here, so the prefix, process id and file name must stay the same in both places.
    const std::string cir =
        (std::filesystem::temp_directory_path() / ("pellmark_" + std::to_string(::getpid()) + "_agreement.cir"))
            .string();
    // The raw files have fixed names in a shared folder. Without the removal, a run that writes
    // nothing would leave an earlier run's values to be compared.
    for (const std::string& raw : raws)
        std::filesystem::remove(std::filesystem::path(folder) / raw);
    platform::StartOptions options;
    options.nullInput = true;
    options.workingFolder = folder;
    std::string error;
    platform::Process p = platform::Process::start(partstest::kNgspice, {"-b", cir}, options, &error);
    ASSERT_TRUE(p.started()) << error;
    // An ASSERT needs a void function and leaves only this helper; the calling test goes on, and
    // its own checks on the number of raw vectors come next.
    ASSERT_TRUE(p.waitForExit(korvalen::test::kEventCeilingMs));
}

void runNgspice(const std::string& folder)
{
    runNgspice(folder, "engine_sample.cir", "setplot tran1\nwrite tran.raw all\nsetplot ac1\nwrite ac.raw all\n",
               {"tran.raw", "ac.raw"});
}

TEST(PellmarkAgreement, ListingHoldsTheRawFilesValues)
{
    const std::string folder = std::filesystem::temp_directory_path().string();
    runNgspice(folder);
    CPellmarkReader reader;
    listingtest::loadOrFail(reader, listingtest::dataPath("engine_sample.out"));
    struct Plot {
        const char* plot;
        const char* raw;
        bool complex;
    };
    // Counts the points compared, so that the test cannot pass on loops that ran over next to
    // nothing.
    std::size_t compared = 0;
    for (const Plot& plot : {Plot{"TRAN", "tran.raw", false}, Plot{"AC", "ac.raw", true}}) {
        const std::vector<RawVector> raw = readAsciiRaw(folder + "/" + plot.raw, plot.complex);
        ASSERT_GT(raw.size(), 10u) << plot.raw;
        for (std::size_t k = 0; k < raw.size(); ++k) {
            filters::ListingData data;
            // The scale as "*", the others by name (the listing writes node
            // voltages upper-case).
            const std::string y = k == 0 ? raw[1].name : raw[k].name;
            // For k = 0 the scale itself is under test: the first other variable is asked for only
            // because the call needs a y, and the values are then taken from axis 0.
            ASSERT_EQ(reader.GetVector(plot.plot, "*", y, "", data), CPellmarkReader::Ok) << y;
            const filters::ListingAxis& axis = data.axes[k == 0 ? 0 : 1];
            ASSERT_EQ(axis.count(), raw[k].values.size()) << raw[k].name;
            for (std::size_t i = 0; i < axis.count(); ++i) {
                const std::complex<double> expected = raw[k].values[i];
                // A complex axis holds both parts in turn, so point 3 lies at indexes 6 and 7. An
                // axis without imaginary parts counts as 0 there, and the raw file's part must
                // agree with that too.
                const double re = axis.values[axis.complex ? 2 * i : i];
                const double im = axis.complex ? axis.values[2 * i + 1] : 0.0;
                // The bound is relative, 5e-12 for an expected 5, because both sides went through
                // printed decimals. The added 1e-30 keeps it above zero when the expected value is
                // 0.
                const double tolerance = 1e-12 * std::abs(expected) + 1e-30;
                EXPECT_NEAR(re, expected.real(), tolerance) << raw[k].name << " " << i;
                EXPECT_NEAR(im, expected.imag(), tolerance) << raw[k].name << " " << i;
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 900u);
}

} // namespace

namespace {

// The DC sweep and the noise spectrum of the engine's listing against
// ngspice's raw files of the same deck; the listing names some vectors
// otherwise than the raw file does.
TEST(PellmarkAgreement, DcAndNoiseTablesHoldTheRawFilesValues)
{
    const std::string folder = std::filesystem::temp_directory_path().string();
    runNgspice(folder, "engine_kinds.cir", "setplot dc1\nwrite dc.raw all\nsetplot noise1\nwrite noise.raw all\n",
               {"dc.raw", "noise.raw"});
    CPellmarkReader reader;
    listingtest::loadOrFail(reader, listingtest::dataPath("engine_kinds.out"));
    struct Vector {
        const char* plot;
        const char* raw;
        const char* raw_name;
        const char* listing_name;
    };
    const Vector vectors[] = {
        {"DC", "dc.raw", "v(1)", "V(1)"},
        {"DC", "dc.raw", "v(2)", "V(2)"},
        {"DC", "dc.raw", "i(vin)", "i(vin)"},
        {"NOISE", "noise.raw", "onoise_spectrum", "onoise"},
        {"NOISE", "noise.raw", "inoise_spectrum", "inoise"},
    };
    std::size_t compared = 0;
    for (const Vector& v : vectors) {
        SCOPED_TRACE(v.listing_name);
        const std::vector<RawVector> raw = readAsciiRaw(folder + "/" + v.raw, false);
        ASSERT_GE(raw.size(), 2u);
        const auto found =
            std::find_if(raw.begin(), raw.end(), [&](const RawVector& r) { return r.name == v.raw_name; });
        // Must hold before found is dereferenced below; a renamed raw variable ends the test here.
        ASSERT_NE(found, raw.end());
        filters::ListingData data;
        ASSERT_EQ(reader.GetVector(v.plot, "*", v.listing_name, "", data), CPellmarkReader::Ok);
        for (int axis = 0; axis < 2; ++axis) {
            // Axis 0 is compared with the raw file's scale again for each vector, since x is asked
            // as "*" every time.
            const RawVector& expected = axis == 0 ? raw[0] : *found;
            ASSERT_EQ(data.axes[axis].count(), expected.values.size());
            for (std::size_t i = 0; i < expected.values.size(); ++i) {
                EXPECT_NEAR(data.axes[axis].values[i], expected.values[i].real(),
                            1e-12 * std::abs(expected.values[i]) + 1e-30)
                    << i;
                ++compared;
            }
        }
    }
    // Both axes of three DC and two noise vectors are counted, so three times the DC points plus
    // twice the noise points must make 25. A changed sweep in the deck changes this number.
    EXPECT_EQ(compared, 50u);
}

} // namespace
