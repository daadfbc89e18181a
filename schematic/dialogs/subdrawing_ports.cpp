/*
 * Keeps the values behind the subdrawing dialogs and decides what their buttons may do, asking the
 * user through the message service. Ports live in one name list split by a count, with visible
 * names before hidden ones and the pin texts rebuilt from positions. The make dialog loads that
 * list on opening and remembers the opening name and pin count, which Ok compares with the current
 * ones. The users dialog works on its own rows and writes them back to the drawing only after a
 * confirmed Ok.
 */
#include "schematic/dialogs/subdrawing_ports.h"

#include "platform/automation.h"
#include "platform/message_service.h"
#include "schematic/document/drawing.h"
#include "schematic/model/config.h"

#include <algorithm>
#include <cstdlib>
#include <set>

namespace schematic {

namespace {

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // The last line needs no newline: its end is the text's size, and the next start lies past
        // it and stops the loop.
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Tested after the '\r' is gone, so "A\r\n\r\nB" gives just "A" and "B".
        if (!line.empty())
            out.push_back(line);
        start = end + 1;
    }
    return out;
}

// The distinct names of the nodes in use, in node order.
std::vector<std::string> UsedNodeNames(const CDravDrawing& drawing)
{
    std::vector<std::string> names;
    std::set<std::string> seen;
    const NodeTable& nodes = drawing.Nodes();
    for (std::int32_t n = 0; n < nodes.Size(); ++n) {
        const std::string& name = nodes[n].name;
        // The order of the tests matters: an unused node does not enter its name in the set, so a
        // later node in use with the same name is still listed.
        if (nodes[n].useCount > 0 && !name.empty() && seen.insert(name).second)
            names.push_back(name);
    }
    return names;
}

} // namespace

// ---- port lists ----

void SubdrawingPorts::Fill(const std::vector<std::string>& visible, const std::vector<std::string>& hidden)
{
    m_names = visible;
    m_names.insert(m_names.end(), hidden.begin(), hidden.end());
    m_visible = static_cast<int>(visible.size());
    Renumber();
}

void SubdrawingPorts::Renumber()
{
    // Numbers depend on position alone: three names with two visible give "1", "2", "hidden". Any
    // change to the size or to m_visible has to be followed by this call.
    m_numbers.clear();
    for (int i = 0; i < Rows(); ++i)
        m_numbers.push_back(i < m_visible ? std::to_string(i + 1) : kHidden);
}

int SubdrawingPorts::Add(const std::string& name)
{
    // The first hidden row is where the new name goes: A, B and hidden H become A, B, C, H, and C
    // is in row 2.
    const int row = m_visible;
    m_names.insert(m_names.begin() + row, name);
    ++m_visible;
    Renumber();
    return row;
}

int SubdrawingPorts::Remove(int row)
{
    if (row < 0 || row >= Rows())
        return -1;
    m_names.erase(m_names.begin() + row);
    // m_visible still has its old value here, which tells whether the erased row was a visible
    // one.
    if (row < m_visible)
        --m_visible;
    Renumber();
    if (m_names.empty())
        return -1;
    // The following name has moved into this row, so the selection stays put unless the last row
    // was removed.
    return std::min(row, Rows() - 1);
}

int SubdrawingPorts::Move(int row, int delta)
{
    const int to = row + delta;
    // Both rows must be visible, so a swap never carries a name over to the hidden ones. The
    // numbers belong to positions and stay valid without Renumber.
    if (row < 0 || row >= m_visible || to < 0 || to >= m_visible)
        return row;
    std::swap(m_names[static_cast<std::size_t>(row)], m_names[static_cast<std::size_t>(to)]);
    return to;
}

int SubdrawingPorts::ToggleHidden(int row)
{
    if (row < 0 || row >= Rows())
        return row;
    // Copied because the erase below destroys the element.
    const std::string name = m_names[static_cast<std::size_t>(row)];
    m_names.erase(m_names.begin() + row);
    if (row < m_visible) {
        --m_visible;
        m_names.push_back(name);
        Renumber();
        return Rows() - 1;
    }
    // Erasing a hidden row leaves the boundary where it was. With A, B visible and H, K hidden,
    // toggling row 3 gives A, B, K, H and answers row 2.
    m_names.insert(m_names.begin() + m_visible, name);
    ++m_visible;
    Renumber();
    return m_visible - 1;
}

std::vector<std::string> SubdrawingPorts::VisibleNames() const
{
    return {m_names.begin(), m_names.begin() + m_visible};
}

std::vector<std::string> SubdrawingPorts::HiddenNames() const
{
    return {m_names.begin() + m_visible, m_names.end()};
}

// ---- make subdrawing ----

MakeSubdrawing::MakeSubdrawing(CDravDrawing& drawing, CDravConfig& config)
    : m_drawing(drawing), m_config(config), m_drawingPath(drawing.GetPathName()), m_configName(config.m_name),
      m_openingName(config.m_subdrawingName), m_modifying(!config.m_subdrawingName.empty())
{
    name = m_openingName.empty() ? m_configName : m_openingName;
    // CheckName refuses spaces, so "Power Amp" is offered as "Power_Amp". An opening name with
    // spaces therefore already counts as changed in Ok.
    std::replace(name.begin(), name.end(), ' ', '_');
    m_nodeNames = UsedNodeNames(drawing);
    if (!m_modifying)
        return;
    symbolChoice = NoChange;
    try {
        m_ports.Fill(SplitLines(drawing.Browser().GetSubAssyNodes(config.m_number)),
                     SplitLines(drawing.Browser().GetSubAssyHiddenNodes(config.m_number)));
    } catch (const platform::DispatchError&) {
        // Both texts are fetched before Fill runs, so a failure of either call leaves no ports at
        // all and an opening count of 0.
        m_ports.Fill({}, {});
    }
    m_openingPins = m_ports.VisibleCount();
}

bool MakeSubdrawing::CheckName(const std::string& text)
{
    static constexpr std::string_view kForbidden = ",;:= ";
    // Only the first forbidden character is reported: "a:b c" gives the message about ':'.
    const std::size_t at = text.find_first_of(kForbidden);
    if (at == std::string::npos)
        return true;
    const std::string label = "The subdrawing name";
    const std::string message = text[at] == ' ' ? label + " may not contain spaces."
                                                : label + " may not contain a '" + text[at] + "' character.";
    platform::messages().show(message, "Dravmont", platform::mb::IconWarning);
    return false;
}

MakeSubdrawing::Answer MakeSubdrawing::Ok(const std::function<bool(const std::string&)>& references)
{
    if (!CheckName(name))
        return Answer::Stay;
    const int visible = m_ports.VisibleCount();
    if (visible == 0) {
        platform::messages().show("A subdrawing must have at least one pin.", "Dravmont", platform::mb::IconWarning);
        return Answer::Stay;
    }
    const std::int32_t users = m_drawing.CountSubdrawingUsers(m_config);
    if (users > 0 && (visible != m_openingPins || name != m_openingName)) {
        const std::string warning =
            "You should delete all placed instances of this subdrawing\nbefore changing the number of pins or the "
            "subdrawing name.\nNote: If any references are invalid, you can click \"Users...\" to edit the list.";
        // Without a callback the answer counts as no, as calling an empty std::function would
        // throw.
        if (!references || !references(warning))
            return Answer::Stay;
    }
    // A changed pin count needs another symbol: going from 4 pins to 5 with NoChange stays, while
    // the Wizard choice passes. A new subdrawing opens with a count of 0 and the Default choice,
    // so it passes too.
    if (visible == m_openingPins || symbolChoice != NoChange)
        return Answer::Ok;
    platform::messages().show("The old symbol has " + std::to_string(m_openingPins) + " pins. You must change symbols!",
                              "Dravmont", platform::mb::IconWarning);
    return Answer::Stay;
}

MakeSubdrawing::Answer MakeSubdrawing::Delete()
{
    const std::int32_t n = m_drawing.CountSubdrawingUsers(m_config);
    std::string text;
    std::uint32_t icon = platform::mb::IconWarning;
    if (n >= 2)
        text = "There are currently " + std::to_string(n) + " other drawings using this subdrawing!";
    else if (n == 1)
        text = "There is currently 1 other drawing using this subdrawing!";
    else {
        text = "This subdrawing is not currently being used in another drawing.";
        icon = platform::mb::IconQuestion;
    }
    text += "\nAre you sure you want to delete it?";
    // Nothing is deleted here; the caller has to act on the answer.
    return platform::messages().show(text, "Dravmont", icon | platform::mb::OkCancel) == platform::id::Ok
               ? Answer::Delete
               : Answer::Stay;
}

// ---- users ----

std::vector<SubdrawingUsers::Row> SubdrawingUserRows(const std::map<std::string, std::int32_t>& users)
{
    std::vector<SubdrawingUsers::Row> rows;
    // The map is ordered by path, so the rows are too, with one row per drawing.
    for (const auto& [path, count] : users)
        rows.push_back({path, std::to_string(count)});
    if (rows.empty())
        rows.push_back({"<none>", ""});
    return rows;
}

SubdrawingUsers::SubdrawingUsers(CDravDrawing& drawing, CDravConfig& config)
    : m_drawing(drawing), m_config(config), m_rows(SubdrawingUserRows(drawing.ReadSubdrawingUsers(config)))
{
}

void SubdrawingUsers::ShowNoneWhenEmpty()
{
    if (m_rows.empty())
        m_rows.push_back({"<none>", ""});
}

void SubdrawingUsers::DeleteRows(std::vector<int> rows)
{
    // Sorting through reverse iterators puts the highest row first, so each erase leaves the
    // positions still to come valid. Duplicates must go, or the second erase would hit the next
    // row: {1, 3, 3} becomes {3, 1}.
    std::sort(rows.rbegin(), rows.rend());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int r : rows) {
        // The placeholder row and positions out of range are skipped without setting m_changed, so
        // Ok asks nothing after them.
        if (r < 0 || r >= static_cast<int>(m_rows.size()) || m_rows[static_cast<std::size_t>(r)].drawing == "<none>")
            continue;
        m_rows.erase(m_rows.begin() + r);
        m_changed = true;
    }
    ShowNoneWhenEmpty();
}

bool SubdrawingUsers::Ok()
{
    if (!m_changed)
        return true;
    if (platform::messages().show("Are you sure you want to delete these references?\nThis action cannot be undone!",
                                  "Dravmont", platform::mb::IconWarning | platform::mb::OkCancel) != platform::id::Ok)
        return false;
    // The whole table is rebuilt from the rows left, with counts read back from their text. When
    // every row was deleted, an empty map is written.
    std::map<std::string, std::int32_t> users;
    for (const Row& r : m_rows)
        if (r.drawing != "<none>")
            users[r.drawing] = static_cast<std::int32_t>(std::strtol(r.count.c_str(), nullptr, 10));
    m_drawing.WriteSubdrawingUsers(m_config, users);
    return true;
}

} // namespace schematic
