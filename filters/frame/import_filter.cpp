/*
 * Turns dispatch calls on an import filter into calls of its C++ virtuals, and holds the helpers
 * for result codes and line-feed lists. A call reaches a lambda in the table, which converts the
 * arguments, calls the virtual on the concrete filter and wraps the result in a Variant. Text and
 * data objects come back through references to variables the caller owns, so those must outlive
 * the call.
 */
#include "filters/frame/import_filter.h"

namespace filters {
namespace {

using platform::CallKind;
using platform::Dispatch;
using platform::DispatchArgs;
using platform::DispatchError;
using platform::DispatchStatus;
using platform::MemberKind;
using platform::Variant;
using platform::VarType;

// The cast is unchecked. It holds because this table is handed out by ImportFilter::dispatchTable,
// so the object behind it is an ImportFilter.
ImportFilter& self(Dispatch& d)
{
    return static_cast<ImportFilter&>(d);
}

// A null reference becomes a TypeMismatch error here, before the filter is called. The slot stays
// the caller's property; only a reference to it is passed on.
DataObjectSlot& slotOf(const Variant& v)
{
    DataObjectSlot* slot = v.toRef<DataObjectSlot>();
    if (!slot)
        throw DispatchError(DispatchStatus::TypeMismatch, "the data object's place is missing");
    return *slot;
}

// Also wraps GetVectorLength's answer, which is a number of points and not a result code.
Variant code(std::int32_t c)
{
    return Variant::fromInt(c);
}

constexpr VarType S = VarType::String;

} // namespace

// Codes 0, 1, 6, 7 and 16 have no case and give an empty view, as does any unknown number. The
// other views refer to string literals, so they stay valid.
std::string_view ImportFilterCodeText(std::int32_t code) noexcept
{
    switch (code) {
    case kFilterOutOfMemory: return "Out of memory.";
    case kFilterPlotHeader: return "Setting up plot header.";
    case kFilterXAxisHeader: return "Setting up x-axis vector header.";
    case kFilterYAxisHeader: return "Setting up y-axis vector header.";
    case kFilterNoData: return "No data is available.";
    case kFilterCreateDispatchFailed: return "CreateDispatch failed.";
    case kFilterQueryInterfaceFailed: return "QueryInterface failed.";
    case kFilterCannotOpen: return "Unable to open file.";
    case kFilterCannotRead: return "Unable to read file.";
    case kFilterInvalidFormat: return "Invalid file format.";
    case kFilterAddingData: return "Adding vector data.";
    case kFilterInvalidAnalysis: return "Invalid analysis name.";
    case kFilterNoActiveSource: return "Unable to locate active source.";
    case kFilterNoProject: return "No project has been defined.";
    case kFilterNoInstrumentLayer: return "Visa interface has not been installed.";
    default: return {};
    }
}

std::string VectorListEntry(std::string_view name, unsigned flags)
{
    std::string entry(name);
    // The mask keeps the character below 0x20. The three defined bits add up to at most 7, so they
    // can't produce the line feed (10) that separates list items.
    if (flags != 0)
        entry += static_cast<char>(flags & 0x1F);
    return entry;
}

// "time\x04" gives the name "time" and flags 4; "v(1)" ends in a printable character and gives
// flags 0. The name is a view into the entry, so the entry's text must outlive the result.
VectorEntry SplitVectorListEntry(std::string_view entry) noexcept
{
    // The cast keeps bytes from 0x80 up from counting as negative, and so as flags, where char is
    // signed.
    if (!entry.empty() && static_cast<unsigned char>(entry.back()) < 0x21)
        return {entry.substr(0, entry.size() - 1), static_cast<unsigned char>(entry.back())};
    return {entry, 0};
}

// "a\n\nb" gives "a", "" and "b", while "a\n" gives "a" alone and an empty list gives no items.
std::vector<std::string_view> SplitFilterList(std::string_view list)
{
    std::vector<std::string_view> items;
    while (!list.empty()) {
        const std::size_t end = list.find('\n');
        // Without a further line feed end is npos, and substr takes the whole rest as the last
        // item.
        items.push_back(list.substr(0, end));
        list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
    }
    return items;
}

std::int32_t ImportFilter::GetVector(const std::string& plot, const std::string& xName, const std::string& yName,
                                     const std::string& zName, DataObjectSlot& object)
{
    // The count is an upper limit, not the real length, so GetVectorData has to stop at the end of
    // its data.
    return GetVectorData(plot, xName, yName, zName, 0, kWholeVector, object);
}

// One table serves all filters that don't override this, since its lambdas call virtuals. The
// order of the entries is the contract: clients call by ids 1 to 13, so moving or inserting an
// entry would shift the ids after it.
const platform::DispatchTable& ImportFilter::dispatchTable() const
{
    constexpr auto M = MemberKind::Method;
    static const platform::DispatchTable table = {
        {"Load",
         M,
         {S},
         VarType::Int32,
         [](Dispatch& d, CallKind, DispatchArgs& a) { return code(self(d).Load(a[0].toString())); }},
        {"Plots",
         M,
         {VarType::StringRef},
         VarType::Int32,
         [](Dispatch& d, CallKind, DispatchArgs& a) { return code(self(d).Plots(*a[0].stringRef())); }},
        {"Vectors",
         M,
         {S, VarType::StringRef},
         VarType::Int32,
         [](Dispatch& d, CallKind, DispatchArgs& a) {
             return code(self(d).Vectors(a[0].toString(), *a[1].stringRef()));
         }},
        {"GetVector",
         M,
         {S, S, S, S, VarType::Reference},
         VarType::Int32,
         [](Dispatch& d, CallKind, DispatchArgs& a) {
             return code(
                 self(d).GetVector(a[0].toString(), a[1].toString(), a[2].toString(), a[3].toString(), slotOf(a[4])));
         }},
        {"UsableFilters",
         M,
         {},
         S,
         [](Dispatch& d, CallKind, DispatchArgs&) { return Variant::fromString(self(d).UsableFilters()); }},
        {"RecommendedFilters",
         M,
         {},
         S,
         [](Dispatch& d, CallKind, DispatchArgs&) { return Variant::fromString(self(d).RecommendedFilters()); }},
        {"SetFilters",
         M,
         {S},
         VarType::Empty,
         [](Dispatch& d, CallKind, DispatchArgs& a) {
             // Members without a result return an empty Variant, to match the VarType::Empty
             // declared for them.
             self(d).SetFilters(a[0].toString());
             return Variant();
         }},
        {"GetSource",
         M,
         {},
         S,
         [](Dispatch& d, CallKind, DispatchArgs&) { return Variant::fromString(self(d).GetSource()); }},
        {"SetBasePath",
         M,
         {S},
         VarType::Empty,
         [](Dispatch& d, CallKind, DispatchArgs& a) {
             self(d).SetBasePath(a[0].toString());
             return Variant();
         }},
        {"UsableModifiers",
         M,
         {S},
         S,
         [](Dispatch& d, CallKind, DispatchArgs& a) {
             return Variant::fromString(self(d).UsableModifiers(a[0].toString()));
         }},
        {"SetModifier",
         M,
         {VarType::Int32, S},
         VarType::Empty,
         [](Dispatch& d, CallKind, DispatchArgs& a) {
             self(d).SetModifier(a[0].toInt(), a[1].toString());
             return Variant();
         }},
        {"GetVectorLength",
         M,
         {S},
         VarType::Int32,
         [](Dispatch& d, CallKind, DispatchArgs& a) { return code(self(d).GetVectorLength(a[0].toString())); }},
        {"GetVectorData",
         M,
         {S, S, S, S, VarType::Int32, VarType::Int32, VarType::Reference},
         VarType::Int32,
         [](Dispatch& d, CallKind, DispatchArgs& a) {
             // Start and count go on unchecked; their range is for the filter to handle.
             return code(self(d).GetVectorData(a[0].toString(), a[1].toString(), a[2].toString(), a[3].toString(),
                                               a[4].toInt(), a[5].toInt(), slotOf(a[6])));
         }},
    };
    return table;
}

} // namespace filters
