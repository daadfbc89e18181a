/*
 * Relays requests for plots, vectors and data to the session of a running simulation through
 * late-bound calls. Load only stores the launcher object; each later request to the session asks
 * that launcher for it afresh, selects the plot where one is needed, and turns a DispatchError
 * into code 17 or an empty string. The session's vector list is rewritten on the way by
 * FilterSessionVectors, using the categories that SetFilters last stored. Load must therefore
 * succeed first, and SetFilters must come before the Vectors call it is meant to affect.
 */
#include "filters/mirrel/mirrel_filter.h"

#include "platform/automation_bus.h"

#include <cctype>
#include <string_view>
#include <utility>

namespace filters {

namespace {

// A session that gives no data object.
constexpr std::int32_t kNoDataObject = kFilterAddingData;
constexpr std::int32_t kNoActiveSource = kFilterNoActiveSource;

// The launcher's object and its property that holds the session.
constexpr const char* kLauncherProgId = "Marriks.Application";
constexpr platform::DispId kSpiceAdvise = 30;

// The members of the simulator's session object.
constexpr platform::DispId kSessionSource = 14;
constexpr platform::DispId kSessionPlots = 19;
constexpr platform::DispId kSessionSelectedPlot = 20;
constexpr platform::DispId kSessionVectors = 21;
constexpr platform::DispId kSessionGetVector = 22;
constexpr platform::DispId kSessionVectorLength = 23;
constexpr platform::DispId kSessionGetVectorData = 24;

constexpr char kTestPointFlag = static_cast<char>(kVectorFlagTestPoint);
constexpr char kScaleFlag = static_cast<char>(kVectorFlagScale);

bool is_flag(char c)
{
    // Without the cast, a byte of 0x80 or more would be negative where char is signed and would
    // pass as a flag.
    return static_cast<unsigned char>(c) < 0x21;
}

// No '(' or '#' and no test-point or scale flag: a node's own name.
bool is_plain_node_name(std::string_view name)
{
    return name.find_first_of(std::string_view("(#\x02\x04", 4)) == std::string_view::npos;
}

void add_test_point_flag(std::string& name)
{
    // An entry has room for one flag character, so an existing one is merged by bits: n1\x01
    // becomes n1\x03. A second appended character would leave the first inside the name.
    if (!name.empty() && is_flag(name.back()))
        name.back() = static_cast<char>(name.back() | kTestPointFlag);
    else
        name += kTestPointFlag;
}

bool flagged_as_test_point(std::string_view name)
{
    // The scale bit counts too, so the scale vector, such as time\x04, stays in the list when only
    // test points are wanted.
    return !name.empty() && is_flag(name.back()) && (name.back() & (kTestPointFlag | kScaleFlag)) != 0;
}

char lower(char c)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

int category_of(std::string_view name)
{
    // An empty name gets '\0', which matches no letter below and falls to kOther. For p the
    // bracket matters: p(r1) is a power, pin is not.
    const char first = name.empty() ? '\0' : lower(name[0]);
    if (first == 'v')
        return SessionCategories::kVoltage;
    if (first == 'i')
        return SessionCategories::kCurrent;
    if (first == 'w' || (first == 'p' && name.size() > 1 && name[1] == '('))
        return SessionCategories::kPower;
    return SessionCategories::kOther;
}

// Whether the name (flagged as it will be handed out) passes the categories.
bool passes(const std::string& name, const SessionCategories& categories)
{
    // A name with a colon needs the subcircuit category and its own as well: x1:out must pass here
    // and then also needs kOther.
    if (name.find(':') != std::string::npos && !categories.selected[SessionCategories::kSubcircuit])
        return false;
    if (categories.selected[SessionCategories::kTestPointsOnly] && !flagged_as_test_point(name))
        return false;
    return categories.selected[static_cast<std::size_t>(category_of(name))];
}

std::string text_of(const platform::Variant& value)
{
    return value.isEmpty() ? std::string() : value.toString();
}

} // namespace

std::string FilterSessionVectors(const std::string& session_list, const SessionCategories& categories)
{
    std::string taken;
    int count = 0;
    std::size_t at = 0;
    // A last single character (the list's closing line feed) is no name.
    while (at + 1 < session_list.size()) {
        const std::size_t end = std::min(session_list.find('\n', at), session_list.size());
        std::string name = session_list.substr(at, end - at);
        at = end + 1;
        if (name.empty())
            continue;
        // The flag must be added before passes runs, because the choice of test points only looks
        // for it: out is kept as out\x02.
        if (is_plain_node_name(name))
            add_test_point_flag(name);
        if (!passes(name, categories))
            continue;
        taken += name;
        taken += '\n';
        ++count;
    }
    // Counts the names taken, not those received: v(1) and p(r1) with power off leave one, and the
    // result is empty.
    return count == 1 ? std::string() : taken;
}

CSpiceFilter::CSpiceFilter() : CSpiceFilter([] { return platform::getActiveObject(kLauncherProgId); }) {}

CSpiceFilter::CSpiceFilter(LauncherFinder find_launcher) : find_launcher_(std::move(find_launcher)) {}

std::int32_t CSpiceFilter::Load(const std::string& /*file_name*/)
{
    // Dropped first, so a Load that finds nothing leaves the filter detached instead of holding
    // the earlier launcher.
    launcher_.reset();
    try {
        launcher_ = find_launcher_ ? find_launcher_() : nullptr;
    } catch (const platform::DispatchError&) {
        launcher_.reset();
    }
    return launcher_ ? 0 : kNoActiveSource;
}

std::shared_ptr<platform::Dispatch> CSpiceFilter::session() const
{
    if (!launcher_)
        return nullptr;
    try {
        return launcher_->invoke(kSpiceAdvise, platform::CallKind::PropertyGet).toObject();
    } catch (const platform::DispatchError&) {
        return nullptr;
    }
}

std::string CSpiceFilter::GetSource()
{
    const std::shared_ptr<platform::Dispatch> s = session();
    if (!s)
        return {};
    try {
        return text_of(s->invoke(kSessionSource, platform::CallKind::PropertyGet));
    } catch (const platform::DispatchError&) {
        return {};
    }
}

std::int32_t CSpiceFilter::Plots(std::string& plots)
{
    const std::shared_ptr<platform::Dispatch> s = session();
    if (!s)
        return kNoActiveSource;
    try {
        // The right side is evaluated first, so a failing call leaves plots as the caller had it.
        plots = text_of(s->invoke(kSessionPlots, platform::CallKind::PropertyGet));
        return 0;
    } catch (const platform::DispatchError&) {
        return kNoActiveSource;
    }
}

std::int32_t CSpiceFilter::Vectors(const std::string& plot, std::string& vectors)
{
    const std::shared_ptr<platform::Dispatch> s = session();
    if (!s)
        return kNoActiveSource;
    try {
        // The list request carries no plot name, so the plot has to be selected before it.
        s->invoke(kSessionSelectedPlot, platform::CallKind::PropertyPut, {platform::Variant::fromString(plot)});
        vectors =
            FilterSessionVectors(text_of(s->invoke(kSessionVectors, platform::CallKind::PropertyGet)), categories_);
        return 0;
    } catch (const platform::DispatchError&) {
        return kNoActiveSource;
    }
}

std::int32_t CSpiceFilter::data_object(const std::string& plot, platform::DispId member, platform::DispatchArgs args,
                                       DataObjectSlot& data)
{
    // Clears the caller's slot first, so after a failure it is null and not the object of an
    // earlier request.
    data.reset();
    const std::shared_ptr<platform::Dispatch> s = session();
    if (!s)
        return kNoActiveSource;
    try {
        s->invoke(kSessionSelectedPlot, platform::CallKind::PropertyPut, {platform::Variant::fromString(plot)});
        data = s->invoke(member, platform::CallKind::Method, std::move(args)).toObject();
    } catch (const platform::DispatchError&) {
        return kNoActiveSource;
    }
    // A call that succeeds but yields a null object is reported as 14, apart from the 17 of a
    // failed call.
    return data ? 0 : kNoDataObject;
}

std::int32_t CSpiceFilter::GetVector(const std::string& plot, const std::string& x, const std::string& y,
                                     const std::string& /*z*/, DataObjectSlot& data)
{
    return data_object(plot, kSessionGetVector, {platform::Variant::fromString(x), platform::Variant::fromString(y)},
                       data);
}

std::int32_t CSpiceFilter::GetVectorData(const std::string& plot, const std::string& x, const std::string& y,
                                         const std::string& /*z*/, std::int32_t start, std::int32_t count,
                                         DataObjectSlot& data)
{
    return data_object(plot, kSessionGetVectorData,
                       {platform::Variant::fromString(x), platform::Variant::fromString(y),
                        platform::Variant::fromInt(start), platform::Variant::fromInt(count)},
                       data);
}

// Without a session the length is the code of every other request that
// finds none, 17 (kFilterNoActiveSource): a client asks for the plots
// before the length, and that request has already failed with it.
std::int32_t CSpiceFilter::GetVectorLength(const std::string& vector)
{
    const std::shared_ptr<platform::Dispatch> s = session();
    if (!s)
        return kNoActiveSource;
    try {
        return s->invoke(kSessionVectorLength, platform::CallKind::Method, {platform::Variant::fromString(vector)})
            .toInt();
    } catch (const platform::DispatchError&) {
        return kNoActiveSource;
    }
}

std::string CSpiceFilter::UsableFilters()
{
    std::string list;
    for (const char* name : SessionCategories::kNames) {
        list += name;
        list += '\n';
    }
    return list;
}

std::string CSpiceFilter::RecommendedFilters()
{
    std::string flags;
    // Follows the order of kNames, so each letter belongs to the line at the same place in
    // UsableFilters; the initial choice reads FTTFFT.
    for (const bool on : categories_.selected)
        flags += on ? 'T' : 'F';
    return flags;
}

void CSpiceFilter::SetFilters(const std::string& filters)
{
    // The new list replaces the old choice. Names must match exactly, so voltage selects nothing,
    // and unknown pieces are passed over.
    categories_.selected.fill(false);
    for (const std::string_view piece : SplitFilterList(filters))
        for (std::size_t k = 0; k < SessionCategories::kNames.size(); ++k)
            if (piece == SessionCategories::kNames[k])
                categories_.selected[k] = true;
}

std::string CSpiceFilter::UsableModifiers(const std::string& /*plot*/)
{
    // Asking for the list has a side effect: the modifiers of all three axes go back to Mag, so
    // SetModifier has to come after it.
    modifiers_.fill("Mag");
    return std::string(kComplexModifiers);
}

void CSpiceFilter::SetModifier(std::int32_t axis, const std::string& modifier)
{
    if (axis >= 0 && axis < static_cast<std::int32_t>(modifiers_.size()))
        modifiers_[static_cast<std::size_t>(axis)] = modifier;
}

} // namespace filters
