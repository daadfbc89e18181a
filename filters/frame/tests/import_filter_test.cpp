/*
 * Checks the dispatch layer and the text helpers that import filters share. A recording subclass
 * of ImportFilter is called by number through invoke, and the strings it leaves in calls show
 * which member ran and with what arguments; its fixed answers show that results and out-parameters
 * travel back. Because that log is shared by the calls on one filter, the tests clear it before
 * they count entries. The remaining tests need no filter: they hold the texts of the result codes
 * and the packing of a vector's flags into the last character of its list entry.
 */
#include "filters/frame/import_filter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using filters::DataObjectSlot;
using platform::CallKind;
using platform::Variant;

// Records each call as "Member(arg,arg)" and answers with fixed values.
class RecordingFilter : public filters::ImportFilter {
public:
    std::vector<std::string> calls;
    // The nested class is declared further down; this compiles because default member initializers
    // are read as if the class were complete. Keeping the object here lets a test compare the slot
    // it gets back with this same pointer.
    std::shared_ptr<platform::Dispatch> object = std::make_shared<RecordingDataObject>();

    std::int32_t Load(const std::string& f) override { return note("Load(" + f + ")", 11); }
    std::int32_t Plots(std::string& plots) override
    {
        plots = "tran\nac";
        return note("Plots()", 0);
    }
    std::int32_t Vectors(const std::string& plot, std::string& vectors) override
    {
        // The \x04 after time is the scale flag, so the test also shows that a control character
        // passes through the out-parameter unchanged.
        vectors = "time\x04\nv(1)";
        return note("Vectors(" + plot + ")", 0);
    }
    std::string UsableFilters() override { return text("UsableFilters()", "Voltages\nOther"); }
    std::string RecommendedFilters() override { return text("RecommendedFilters()", "TF"); }
    void SetFilters(const std::string& f) override { calls.push_back("SetFilters(" + f + ")"); }
    std::string GetSource() override { return text("GetSource()", "/tmp/a.out"); }
    void SetBasePath(const std::string& p) override { calls.push_back("SetBasePath(" + p + ")"); }
    std::string UsableModifiers(const std::string& plot) override
    {
        return text("UsableModifiers(" + plot + ")", std::string(filters::kComplexModifiers));
    }
    void SetModifier(std::int32_t axis, const std::string& m) override
    {
        calls.push_back("SetModifier(" + std::to_string(axis) + "," + m + ")");
    }
    std::int32_t GetVectorLength(const std::string& plot) override { return note("GetVectorLength(" + plot + ")", 17); }
    std::int32_t GetVectorData(const std::string& plot, const std::string& x, const std::string& y,
                               const std::string& z, std::int32_t start, std::int32_t count,
                               DataObjectSlot& out) override
    {
        out = object;
        return note("GetVectorData(" + plot + "," + x + "," + y + "," + z + "," + std::to_string(start) + "," +
                        std::to_string(count) + ")",
                    0);
    }

private:
    class RecordingDataObject : public platform::Dispatch {
    public:
        const platform::DispatchTable& dispatchTable() const override
        {
            static const platform::DispatchTable table;
            return table;
        }
    };
    std::int32_t note(std::string call, std::int32_t result)
    {
        calls.push_back(std::move(call));
        return result;
    }
    std::string text(std::string call, std::string result)
    {
        calls.push_back(std::move(call));
        return result;
    }
};

Variant str(const char* s)
{
    return Variant::fromString(s);
}

TEST(ImportFilterTest, DispatchIdsReachTheirMembers)
{
    RecordingFilter filter;
    std::string out;
    DataObjectSlot slot;
    // Each row gives a member's id and name, its arguments, the log entry expected and the result
    // expected. The row for id 4 differs: this filter does not override GetVector, so the base
    // class's version runs and is seen as GetVectorData with start 0 and count 2147483647, the
    // largest std::int32_t, and with the empty z between two commas.
    const struct {
        platform::DispId id;
        const char* name;
        std::vector<Variant> args;
        const char* call;
        Variant result;
    } cases[] = {
        {1, "Load", {str("rc.out")}, "Load(rc.out)", Variant::fromInt(11)},
        {2, "Plots", {Variant::fromStringRef(&out)}, "Plots()", Variant::fromInt(0)},
        {3, "Vectors", {str("tran"), Variant::fromStringRef(&out)}, "Vectors(tran)", Variant::fromInt(0)},
        {4,
         "GetVector",
         {str("tran"), str("time"), str("v(1)"), str(""), Variant::fromRef(&slot)},
         "GetVectorData(tran,time,v(1),,0,2147483647)",
         Variant::fromInt(0)},
        {5, "UsableFilters", {}, "UsableFilters()", str("Voltages\nOther")},
        {6, "RecommendedFilters", {}, "RecommendedFilters()", str("TF")},
        {7, "SetFilters", {str("Voltages")}, "SetFilters(Voltages)", Variant()},
        {8, "GetSource", {}, "GetSource()", str("/tmp/a.out")},
        {9, "SetBasePath", {str("/tmp")}, "SetBasePath(/tmp)", Variant()},
        {10, "UsableModifiers", {str("ac")}, "UsableModifiers(ac)", str("Mag*\nReal*\nImag*\nPhase*\ndB*")},
        {11, "SetModifier", {Variant::fromInt(1), str("dB*")}, "SetModifier(1,dB*)", Variant()},
        {12, "GetVectorLength", {str("tran")}, "GetVectorLength(tran)", Variant::fromInt(17)},
        {13,
         "GetVectorData",
         {str("tran"), str("time"), str("v(1)"), str("z"), Variant::fromInt(100000), Variant::fromInt(5),
          Variant::fromRef(&slot)},
         "GetVectorData(tran,time,v(1),z,100000,5)",
         Variant::fromInt(0)},
    };
    for (const auto& c : cases) {
        filter.calls.clear();
        EXPECT_EQ(filter.idOfName(c.name), c.id) << c.name;
        const Variant result = filter.invoke(c.id, CallKind::Method, c.args);
        // Stops the test here on a mismatch, since the next line indexes calls[0]. The count also
        // shows that one invoke runs one member once.
        ASSERT_EQ(filter.calls.size(), 1u) << c.name;
        EXPECT_EQ(filter.calls[0], c.call);
        // The types must agree before toInt or toString is chosen by the expected type. Rows that
        // expect an empty Variant, such as SetFilters, are finished with this comparison.
        ASSERT_EQ(result.type(), c.result.type()) << c.name;
        if (c.result.type() == platform::VarType::Int32) {
            EXPECT_EQ(result.toInt(), c.result.toInt()) << c.name;
        } else if (c.result.type() == platform::VarType::String) {
            EXPECT_EQ(result.toString(), c.result.toString()) << c.name;
        }
    }
    EXPECT_EQ(filter.dispatchTable().size(), 13u);
}

TEST(ImportFilterTest, OutParametersAreWritten)
{
    RecordingFilter filter;
    std::string plots;
    filter.invoke(2, CallKind::Method, {Variant::fromStringRef(&plots)});
    EXPECT_EQ(plots, "tran\nac");
    std::string vectors;
    filter.invoke(3, CallKind::Method, {str("tran"), Variant::fromStringRef(&vectors)});
    EXPECT_EQ(vectors, "time\x04\nv(1)");
    DataObjectSlot slot;
    filter.invoke(4, CallKind::Method, {str("tran"), str("time"), str("v(1)"), str(""), Variant::fromRef(&slot)});
    // Compares shared pointers, so the slot must hold the very object the filter owns, not an
    // equal one.
    EXPECT_EQ(slot, filter.object);

    // A missing or wrongly typed place for the object is refused before the member runs.
    filter.calls.clear();
    std::string wrong;
    EXPECT_THROW(
        filter.invoke(4, CallKind::Method, {str("tran"), str("time"), str("v(1)"), str(""), Variant::fromRef(&wrong)}),
        platform::DispatchError);
    EXPECT_THROW(filter.invoke(4, CallKind::Method, {str("tran"), str("time"), str("v(1)"), str(""), Variant()}),
                 platform::DispatchError);
    EXPECT_THROW(filter.invoke(2, CallKind::Method, {str("not a reference")}), platform::DispatchError);
    // The three refusals left the log empty, so the arguments are checked before the member is
    // entered.
    EXPECT_TRUE(filter.calls.empty());
}

TEST(ImportFilterTest, CodeTexts)
{
    // Codes with no text of their own give an empty string instead of failing; 0, 6, 19 and the
    // negative -1 are among them.
    const struct {
        std::int32_t code;
        const char* text;
    } cases[] = {
        {0, ""},
        {1, ""},
        {2, "Out of memory."},
        {3, "Setting up plot header."},
        {4, "Setting up x-axis vector header."},
        {5, "Setting up y-axis vector header."},
        {6, ""},
        {7, ""},
        {8, "No data is available."},
        {9, "CreateDispatch failed."},
        {10, "QueryInterface failed."},
        {11, "Unable to open file."},
        {12, "Unable to read file."},
        {13, "Invalid file format."},
        {14, "Adding vector data."},
        {15, "Invalid analysis name."},
        {16, ""},
        {17, "Unable to locate active source."},
        {18, "No project has been defined."},
        {19, ""},
        {22, "Visa interface has not been installed."},
        {-1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(filters::ImportFilterCodeText(c.code), c.text) << c.code;
}

TEST(ImportFilterTest, VectorListEntries)
{
    // The flags combine as bits in one character: 0x04 for the scale and 0x01 for complex give
    // \x05 after frequency. With flags 0 nothing is appended, so v(1) stays as it is.
    const struct {
        const char* name;
        unsigned flags;
        std::string entry;
    } cases[] = {
        {"v(1)", 0, "v(1)"},
        {"time", filters::kVectorFlagScale, "time\x04"},
        {"frequency", filters::kVectorFlagScale | filters::kVectorFlagComplex, "frequency\x05"},
        {"tp1", filters::kVectorFlagTestPoint, "tp1\x02"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(filters::VectorListEntry(c.name, c.flags), c.entry) << c.name;
        // Splitting the expected entry, not the built one, keeps the two directions independent:
        // an error shared by both cannot cancel out.
        const filters::VectorEntry split = filters::SplitVectorListEntry(c.entry);
        EXPECT_EQ(split.name, c.name);
        EXPECT_EQ(split.flags, c.flags) << c.name;
    }
    EXPECT_EQ(filters::SplitVectorListEntry("").name, "");
    // The last character decides about flags, and here it is b, so the space inside stays in the
    // name. In the next line the space comes last and is taken as flags 0x20.
    EXPECT_EQ(filters::SplitVectorListEntry("a b").flags, 0u) << "a space is a name's own character";
    EXPECT_EQ(filters::SplitVectorListEntry("a ").flags, 0x20u) << "0x20 is below 0x21";
}

} // namespace
