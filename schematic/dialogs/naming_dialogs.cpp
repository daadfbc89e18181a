/*
 * Checks the names typed in the three node naming dialogs and decides which node or name each one
 * returns. NodeNameForm and ContinuationNameForm keep their result in members, while
 * PartNodeNameForm edits the caller's arrays of names and flags as the dialog runs. The forms read
 * nodes through NamingNodes and leave the drawing unchanged, so an OK to renaming another node is
 * only an answer for the caller to carry out. Format and bus rules come before the question about
 * a name in use, so the user is asked only about a name that is otherwise acceptable.
 */
#include "schematic/dialogs/naming_dialogs.h"

#include "platform/message_service.h"
#include "schematic/document/drawing.h"
#include "schematic/model/name_rules.h"

#include <algorithm>
#include <cctype>

namespace schematic {

namespace {

std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool RefuseGroundName()
{
    platform::messages().beep(platform::mb::IconQuestion);
    platform::messages().show("Only a grounded node can be named '0'!", kEditorCaption, platform::mb::Ok);
    return false;
}

void RefuseName(const std::string& message)
{
    RefuseWithBeep(message, kEditorCaption, platform::mb::IconError);
}

// The bus rule of the single-name dialogs: a refusal fails the exchange, a
// member name is completed with the bus's part.
bool ExchangeBusRule(DataExchange& dx, const std::string& current, std::string& text)
{
    const BusNameCheck bus = ApplyBusRule(current, text);
    if (!bus.ok()) {
        RefuseName(bus.message);
        dx.failed = true;
        return false;
    }
    text = bus.name;
    return true;
}

} // namespace

// ---- the drawing's node table ----

std::string DrawingNamingNodes::NodeName(std::int32_t node) const
{
    return m_drawing.GetNodeName(node);
}

std::int32_t DrawingNamingNodes::FindNodeByName(const std::string& name) const
{
    return m_drawing.FindNodeByName(name);
}

std::int32_t DrawingNamingNodes::CountNodePins(std::int32_t node) const
{
    return m_drawing.CountNodePins(node, true);
}

std::int32_t DrawingNamingNodes::CountContinuations(std::int32_t node) const
{
    return m_drawing.NodeHasContinuation(node, true) ? m_drawing.Nodes()[node].contCount : 0;
}

bool DrawingNamingNodes::NodeDisplayable(std::int32_t node) const
{
    return m_drawing.Nodes().Valid(node) && m_drawing.Nodes()[node].longName != 0;
}

std::int32_t DrawingNamingNodes::NodeCount() const
{
    return m_drawing.Nodes().Size();
}

bool AskToRenameOtherNode(const std::string& name)
{
    platform::messages().beep(platform::mb::IconQuestion);
    const std::string text =
        "The name '" + name + "' is assigned to another node.\r\nDo you want the other node renamed?";
    return platform::messages().show(text, kEditorCaption, platform::mb::OkCancel | platform::mb::IconQuestion) ==
           platform::id::Ok;
}

// ---- "Node Name" ----

NodeNameForm::NodeNameForm(const NamingNodes& nodes, std::int32_t node, bool showCheck, bool disableCheck,
                           bool hideName)
    : m_nodes(nodes), m_node(node), m_showCheck(showCheck), m_name(nodes.NodeName(node)), m_hideName(hideName)
{
    // The box starts enabled only if the caller allows it and the node's record lets the name be
    // shown. OnNameChanged can enable it later but does not disable it.
    m_checkEnabled = !disableCheck && node >= 0 && nodes.NodeDisplayable(node);
}

bool NodeNameForm::Exchange(std::string& text)
{
    DataExchange dx;
    // The checks stop at the first failure. The bus rule runs before the character and digit
    // checks because it may rewrite text, and those must see the completed name.
    return DDV_MaxChars(dx, text, kMaxNodeNameLength) && ExchangeBusRule(dx, m_nodes.NodeName(m_node), text) &&
           DDV_NameChars(dx, text, kReservedNameChars) && DDV_NameDigits(dx, text);
}

bool NodeNameForm::OnNameChanged(std::string& text)
{
    const bool passed = Exchange(text);
    if (CanShowNodeName(text) && !m_checkEnabled) {
        // A numbered node given a name: the name is meant to be seen (the
        // box was checked only because a number is never shown).
        m_checkEnabled = true;
        m_hideName = false;
    }
    return passed;
}

bool NodeNameForm::Accept(std::string text, bool hideName)
{
    if (!Exchange(text))
        return false;
    if (GroundNameRefused(m_node, text))
        return RefuseGroundName();
    // An empty name skips the search. No question is asked when the name belongs to this node
    // itself or to a node without pins.
    const std::int32_t other = text.empty() ? -1 : m_nodes.FindNodeByName(text);
    if (other >= 0 && other != m_node && m_nodes.CountNodePins(other) > 0 && !AskToRenameOtherNode(text))
        return false;
    m_name = text;
    m_hideName = hideName;
    return true;
}

// ---- "Continuation" ----

ContinuationNameForm::ContinuationNameForm(const NamingNodes& nodes, std::int32_t node, bool grounded,
                                           bool prefersCurrent)
    : m_nodes(nodes), m_node(node), m_grounded(grounded), m_prefersCurrent(prefersCurrent), m_chosen(node),
      m_name(nodes.NodeName(node))
{
    // The node itself is listed even without continuations; other nodes need at least one. The
    // stable sort below keeps names that differ only in case in node order.
    for (std::int32_t n = 0; n < nodes.NodeCount(); ++n)
        if (n == node || nodes.CountContinuations(n) > 0)
            m_entries.push_back({nodes.NodeName(n), n});
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const Entry& a, const Entry& b) { return Lower(a.name) < Lower(b.name); });
}

std::string ContinuationNameForm::Preselection() const
{
    const std::string current = m_nodes.NodeName(m_node);
    if (m_grounded || m_prefersCurrent || m_nodes.CountContinuations(m_node) > 1)
        return current;
    // A continuation waiting for its mate: the listed node with just one
    // that comes last in node order.
    const Entry* waiting = nullptr;
    // m_entries is in name order, so the highest node number has to be searched for: with one
    // continuation each on nodes 4 and 9, node 9 wins wherever its name sorts. This node competes
    // too when it has just one.
    for (const Entry& e : m_entries)
        if (m_nodes.CountContinuations(e.node) == 1 && (!waiting || e.node > waiting->node))
            waiting = &e;
    return waiting ? waiting->name : current;
}

const ContinuationNameForm::Entry* ContinuationNameForm::FindEntry(const std::string& text) const
{
    const std::string wanted = Lower(text);
    for (const Entry& e : m_entries)
        if (Lower(e.name) == wanted)
            return &e;
    return nullptr;
}

bool ContinuationNameForm::Exchange(std::string& text)
{
    DataExchange dx;
    if (!DDV_MaxChars(dx, text, kMaxNodeNameLength))
        return false;
    // A text that matches a listed name exactly chooses that node and does not rename this one, so
    // the bus rule of the current name is not applied.
    const bool listed = std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.name == text; });
    if (!listed && !ExchangeBusRule(dx, m_nodes.NodeName(m_node), text))
        return false;
    return DDV_NameNotEmpty(dx, text) && DDV_NameChars(dx, text, kReservedNameChars) && DDV_NameDigits(dx, text);
}

std::optional<std::int32_t> ContinuationNameForm::ChooseForTypedName(const std::string& text)
{
    if (GroundNameRefused(m_node, text)) {
        RefuseGroundName();
        return std::nullopt;
    }
    // A free name, or this node's own, keeps this node. A name on a node with continuations or
    // without pins chooses that node. A name on a node in ordinary use needs an OK, and then this
    // node keeps its number and takes the name.
    const std::int32_t other = m_nodes.FindNodeByName(text);
    if (other < 0 || other == m_node)
        return m_node;
    if (m_nodes.CountContinuations(other) > 0 || m_nodes.CountNodePins(other) == 0)
        return other;
    if (AskToRenameOtherNode(text))
        return m_node;
    return std::nullopt;
}

bool ContinuationNameForm::Accept(std::string text)
{
    if (!Exchange(text))
        return false;
    std::optional<std::int32_t> chosen;
    // A list match ignores case and takes the list's spelling: typing vcc with VCC listed chooses
    // that node under the name VCC. ChooseForTypedName and its question serve only names that are
    // not listed.
    if (const Entry* entry = FindEntry(text)) {
        chosen = entry->node;
        text = entry->name;
    } else {
        chosen = ChooseForTypedName(text);
    }
    if (!chosen)
        return false;
    // Node 0 is ground, and a grounded symbol must end there whatever name was typed. The result
    // is stored after this test, so a refusal keeps the previous one.
    if (m_grounded && *chosen != 0) {
        RefuseWithBeep("You cannot reset this node because it is grounded!", kEditorCaption, platform::mb::IconError);
        return false;
    }
    m_chosen = *chosen;
    m_name = text;
    return true;
}

// ---- "Node Names" ----

PartNodeNameForm::PartNodeNameForm(const NamingNodes& table, std::vector<std::int32_t> nodes,
                                   std::vector<std::string>& names, std::vector<std::int32_t>& hidden)
    : m_table(table), m_pinNodes(std::move(nodes)), m_names(names), m_hidden(hidden)
{
    // Arrays shorter than the pin list are completed, so that every pin has
    // a name and a flag.
    m_names.resize(m_pinNodes.size());
    m_hidden.resize(m_pinNodes.size(), 0);
    for (int r = 0; r < kRows && r < PinCount(); ++r) {
        Row& row = m_rows[static_cast<std::size_t>(r)];
        const std::int32_t node = m_pinNodes[static_cast<std::size_t>(r)];
        row.shown = true;
        row.label = std::to_string(r + 1);
        row.text = m_names[static_cast<std::size_t>(r)];
        const bool displayable = node >= 0 && m_table.NodeDisplayable(node);
        row.check = displayable ? m_hidden[static_cast<std::size_t>(r)] != 0 : node == 0;
        row.checkEnabled = displayable;
        row.fieldEnabled = node > 0;
        row.labelEnabled = node >= 0;
    }
}

bool PartNodeNameForm::ValidateRow(int row)
{
    // Row -1, for no focused row, and rows past the last pin pass without a check.
    if (row < 0 || row >= kRows || m_first + row >= PinCount())
        return true;
    const int pin = m_first + row;
    const std::int32_t node = m_pinNodes[static_cast<std::size_t>(pin)];
    const std::string oldName = m_table.NodeName(node);
    const std::string newName = m_rows[static_cast<std::size_t>(row)].text;
    if (newName == oldName)
        return true;
    if (!CheckBusRule(row, oldName, newName) || !CheckNameRules(row, node, oldName, newName))
        return false;
    if (!ResolveConflicts(pin, oldName, newName))
        return false;
    SetRowCheck(row);
    return true;
}

bool PartNodeNameForm::CheckBusRule(int row, const std::string& oldName, const std::string& newName)
{
    // This is a view into oldName, so that string must outlive it. An empty part means the name
    // has no bus part, and then a dot is refused.
    const std::string_view oldBus = HierarchicalPart(oldName);
    if (oldBus.empty()) {
        if (newName.find('.') == std::string::npos)
            return true;
        RefuseName("The name must not contain a '.' character.");
        return false;
    }
    if (newName.empty() || newName.back() == '.') {
        RefuseName("The name must not end with a '.' character.");
        return false;
    }
    if (HierarchicalPart(newName) == oldBus)
        return true;
    RefuseName("The heirarchical part of a bus node name may not be changed.");
    // The field gets the old bus part with the typed member, but the row still fails, so the user
    // sees the repaired name before leaving it.
    m_rows[static_cast<std::size_t>(row)].text = std::string(oldBus) + std::string(MemberPart(newName));
    return false;
}

bool PartNodeNameForm::CheckNameRules(int row, std::int32_t node, const std::string& oldName,
                                      const std::string& newName)
{
    std::string& field = m_rows[static_cast<std::size_t>(row)].text;
    const NameCheck check = CheckNodeName(newName);
    if (!check.ok()) {
        RefuseName(NodeNameMessage(check));
        // Only an empty field gets its old name back; with other faults the typed text stays for
        // correction.
        if (check.fault == NameFault::Empty)
            field = oldName;
        return false;
    }
    if (GroundNameRefused(node, newName)) {
        RefuseName("Only a grounded node may be named '0'.");
        field = oldName;
        return false;
    }
    return true;
}

int PartNodeNameForm::OtherPinNamed(int pin, const std::string& name) const
{
    for (int p = 0; p < PinCount(); ++p)
        if (p != pin && m_names[static_cast<std::size_t>(p)] == name)
            return p;
    return -1;
}

bool PartNodeNameForm::IsPartNode(std::int32_t node) const
{
    return std::find(m_pinNodes.begin(), m_pinNodes.end(), node) != m_pinNodes.end();
}

bool PartNodeNameForm::ResolveConflicts(int pin, const std::string& oldName, const std::string& newName)
{
    const std::int32_t node = m_pinNodes[static_cast<std::size_t>(pin)];
    const int other = OtherPinNamed(pin, newName);
    const std::int32_t otherNode = other >= 0 ? m_pinNodes[static_cast<std::size_t>(other)] : -1;
    // An unconnected pin, or another pin of the same node, is no conflict: the pins of a node
    // share their name.
    const bool inside = other >= 0 && otherNode != -1 && otherNode != node;
    const std::int32_t outsideNode = m_table.FindNodeByName(newName);
    // A conflict outside the part needs a node with pins that the user has not yet agreed to
    // rename. m_acceptedNodes remembers the agreement, because Accept validates every visible row
    // again and would otherwise repeat the question.
    const bool outside =
        outsideNode >= 0 && m_table.CountNodePins(outsideNode) >= 1 && !IsPartNode(outsideNode) &&
        std::find(m_acceptedNodes.begin(), m_acceptedNodes.end(), outsideNode) == m_acceptedNodes.end();
    if (inside || outside) {
        if (!AskToRenameOtherNode(newName)) {
            m_rows[static_cast<std::size_t>(pin - m_first)].text = oldName;
            return false;
        }
        // The other node is renamed first, while m_names still holds this pin's previous name.
        // With pin 1 on node 5 named A and pin 2 on node 7 named B, typing B for pin 1 gives node
        // 7 the name A, then node 5 the name B.
        if (inside)
            RenamePinNode(other, m_names[static_cast<std::size_t>(pin)]); // the two nodes swap names
        else
            m_acceptedNodes.push_back(outsideNode);
        RenamePinNode(pin, newName);
    } else if (m_names[static_cast<std::size_t>(pin)] != newName) {
        RenamePinNode(pin, newName);
    }
    return true;
}

void PartNodeNameForm::RenamePinNode(int pin, const std::string& name)
{
    const std::int32_t node = m_pinNodes[static_cast<std::size_t>(pin)];
    for (int p = 0; p < PinCount(); ++p) {
        // Pins scrolled out of view are renamed too, in m_names only; FillRows shows them when
        // they come into view.
        if (m_pinNodes[static_cast<std::size_t>(p)] != node)
            continue;
        m_names[static_cast<std::size_t>(p)] = name;
        const int row = p - m_first;
        if (row >= 0 && row < kRows) {
            m_rows[static_cast<std::size_t>(row)].text = name;
            SetRowCheck(row);
        }
    }
}

void PartNodeNameForm::SetRowCheck(int row)
{
    Row& r = m_rows[static_cast<std::size_t>(row)];
    const std::size_t pin = static_cast<std::size_t>(m_first + row);
    // m_names must already hold the new name here. The box is reloaded only when the name changes
    // between showable and not showable; while it stays showable, the user's tick is kept.
    if (CanShowNodeName(m_names[pin])) {
        if (!r.checkEnabled)
            r.check = m_hidden[pin] != 0;
        r.checkEnabled = true;
    } else {
        if (r.checkEnabled)
            r.check = m_pinNodes[pin] == 0;
        r.checkEnabled = false;
    }
}

void PartNodeNameForm::StoreVisibleFlags()
{
    for (int r = 0; r < kRows && m_first + r < PinCount(); ++r) {
        const std::size_t pin = static_cast<std::size_t>(m_first + r);
        // A name that cannot be shown is stored as hidden, whatever its box says.
        m_hidden[pin] = CanShowNodeName(m_names[pin]) ? (m_rows[static_cast<std::size_t>(r)].check ? 1 : 0) : 1;
    }
}

void PartNodeNameForm::FillRows()
{
    for (int r = 0; r < kRows && m_first + r < PinCount(); ++r) {
        Row& row = m_rows[static_cast<std::size_t>(r)];
        const std::size_t pin = static_cast<std::size_t>(m_first + r);
        const std::int32_t node = m_pinNodes[pin];
        row.label = std::to_string(pin + 1);
        row.text = m_names[pin];
        row.labelEnabled = node >= 0;
        row.fieldEnabled = node > 0;
        // The edited name decides here, not the node table, because names changed in this dialog
        // are not in the table.
        row.checkEnabled = CanShowNodeName(m_names[pin]);
        row.check = row.checkEnabled ? m_hidden[pin] != 0 : node == 0;
    }
}

bool PartNodeNameForm::ScrollTo(int first, int focusedRow)
{
    // With 10 pins the largest first row is 4, which shows pins 5 to 10. If the position does not
    // change, the focused row is not checked and no message appears.
    first = std::clamp(first, 0, ScrollMaximum());
    if (first == m_first || !ValidateRow(focusedRow))
        return false;
    // Rows map to pins through m_first, so the flags are stored before it moves and the rows are
    // refilled after.
    StoreVisibleFlags();
    m_first = first;
    FillRows();
    return true;
}

bool PartNodeNameForm::Accept(int focusedRow)
{
    // Every visible name is checked, not only the focused one: OK pressed
    // with the mouse has taken the focus from the field typed last.
    if (!ValidateRow(focusedRow))
        return false;
    for (int r = 0; r < kRows; ++r)
        if (r != focusedRow && !ValidateRow(r))
            return false;
    for (int r = 0; r < kRows && m_first + r < PinCount(); ++r)
        m_names[static_cast<std::size_t>(m_first + r)] = m_rows[static_cast<std::size_t>(r)].text;
    // Runs after the names are stored, because the stored name decides whether the box counts.
    StoreVisibleFlags();
    return true;
}

} // namespace schematic
