/*
 * Puts simulator operating-point values onto a schematic page as labels. RefreshOpLabels describes
 * the page's parts, PlanOpQueries turns them into print requests, and ReadOpValues runs these
 * inside an OpSessionScope that puts the session back when it is destroyed. The steps are tied
 * together by index: a value has the index of its query, and a query's part number indexes the
 * list of parts it was planned from, so none of these lists may be reordered or filtered on its
 * own. The page is changed only after the session has reported Ready; then labels are reused,
 * converted or made, and the ones that got no value are removed.
 */
#include "schematic/view/op_values.h"

#include "common/eng_number.h"
#include "platform/message_service.h"
#include "schematic/document/drawing.h"
#include "schematic/model/layer.h"
#include "schematic/model/name_rules.h"
#include "schematic/model/op_labels.h"
#include "schematic/model/page.h"
#include "schematic/model/part.h"
#include "schematic/view/placing.h"

#include <algorithm>
#include <cctype>

namespace schematic {

namespace {

std::string Trim(std::string_view text, std::string_view blanks = " \t\r\n")
{
    const std::size_t begin = text.find_first_not_of(blanks);
    // Text made only of blanks ends here, so the search from the end below must find a character.
    if (begin == std::string_view::npos)
        return {};
    const std::size_t end = text.find_last_not_of(blanks);
    return std::string(text.substr(begin, end - begin + 1));
}

std::string Lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool StartsWithOp(std::string_view name)
{
    return Lower(name.substr(0, 2)) == "op";
}

const char* UnitOf(OpKind kind)
{
    switch (kind) {
    case OpKind::Voltage: return "V";
    case OpKind::Current: return "A";
    case OpKind::Power: return "W";
    }
    return "";
}

} // namespace

// Builds the lower-case device name used in queries. The letter is put in front unless it is 0,
// 'Y' or already the first character: "1" with 'R' gives "r1", and "R1" with 'R' gives "r1" too.
std::string OpDeviceName(std::string_view refDes, char letter)
{
    std::string name(refDes);
    if (letter != 0 && letter != 'Y' && !name.starts_with(letter))
        name.insert(name.begin(), letter);
    return Lower(name);
}

// Plans one voltage query per distinct node, held by the first part and pin that touch it, then
// one current and one power query per part as the display asks. With voltages on and acceptable
// names, a part on nodes "1" and "2" followed by one on "2" and an unconnected pin gives v(1) and
// v(2), both for part 0. Names that fail the command check go to refused, when given, and are
// never put into a query.
std::vector<OpQuery> PlanOpQueries(const std::vector<OpPart>& parts, const OpDisplay& display,
                                   std::vector<std::string>* refused)
{
    std::vector<OpQuery> queries;
    std::set<std::string> done;
    const auto refuse = [&](const std::string& name) {
        if (refused)
            refused->push_back(name);
    };
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const OpPart& part = parts[i];
        if (display.voltages) {
            for (std::size_t pin = 0; pin < part.pinNodes.size(); ++pin) {
                const std::string& node = part.pinNodes[pin];
                if (node.empty() || done.contains(node))
                    continue;
                // Marked as done before the name check, so a refused node shared by several pins
                // is reported once.
                done.insert(node);
                if (!IsCommandSafeName(node, CommandNameUse::Node)) {
                    refuse(node);
                    continue;
                }
                queries.push_back({OpKind::Voltage, "v(" + node + ")", i, static_cast<int>(pin)});
            }
        }
        if (!display.currents && !display.powers)
            continue;
        const std::string device = OpDeviceName(part.refDes, part.letter);
        if (device.empty() || HasNoOpData(device))
            continue;
        if (!IsCommandSafeName(device, CommandNameUse::Device)) {
            refuse(device);
            continue;
        }
        // Pin -1 marks a query that belongs to the whole part; LabelFor places such a label by the
        // part's outline.
        if (display.currents)
            queries.push_back({OpKind::Current, "i(" + device + ")", i, -1});
        if (display.powers)
            queries.push_back({OpKind::Power, "p(" + device + ")", i, -1});
    }
    return queries;
}

// Takes what follows the first equals sign: "v(1) = 5.0\n" gives "5.0". A reply without one gives
// an empty string, which callers treat as no value.
std::string ValueOfPrintReply(std::string_view reply)
{
    const std::size_t equals = reply.find('=');
    if (equals == std::string_view::npos)
        return {};
    return Trim(reply.substr(equals + 1));
}

// Reads the current plot and the first listed plot from a setplot reply. For "\tCurrent
// op2\tTest", current is the text between "Current " and the tab, "op2"; the first field is
// "Current op2", which loses its first word and also gives "op2". A part that isn't found stays
// empty.
SetplotReply ParseSetplotReply(std::string_view reply)
{
    SetplotReply plots;
    const std::size_t current = reply.find("Current ");
    if (current != std::string_view::npos) {
        const std::string_view rest = reply.substr(current + 8);
        plots.current = Trim(rest.substr(0, rest.find('\t')), " ");
    }
    std::string_view field = reply;
    if (!field.empty() && field.front() == '\t')
        field.remove_prefix(1);
    field = field.substr(0, field.find('\t'));
    if (!field.empty()) {
        const std::size_t blank = field.find(' ');
        if (blank != std::string_view::npos && blank != 0)
            field.remove_prefix(blank);
        plots.first = Trim(field);
    }
    return plots;
}

void OpSessionScope::Send(std::string command)
{
    m_session.SendCommand(command);
}

OpSessionScope::Start OpSessionScope::Begin()
{
    if (!m_partners.OpenSession(m_session))
        return Start::NoSession;
    // Set before the first command, so that the destructor puts the session back even if a later
    // command throws or Begin returns early.
    m_open = true;
    Send("trovaoff");
    Send("setplot");
    const SetplotReply plots = ParseSetplotReply(m_session.GetOutputText());
    // The name is sent back later as part of a command, so it is kept only if it passes the check;
    // otherwise the destructor leaves the plot alone.
    if (IsCommandSafeName(plots.current, CommandNameUse::Device))
        m_restorePlot = plots.current;
    // Without an operating-point plot listed first, a new analysis is run and its error text
    // searched in lower case. With one listed but another plot current, it is enough to switch to
    // it.
    if (!StartsWithOp(plots.first)) {
        Send("save all");
        Send("op");
        const std::string answer = Lower(m_session.GetErrorText());
        if (answer.find("err") != std::string::npos || answer.find("failed") != std::string::npos)
            return Start::NoOperatingPoint;
    } else if (!plots.current.empty() && !StartsWithOp(plots.current)) {
        if (!IsCommandSafeName(plots.first, CommandNameUse::Device))
            return Start::NoOperatingPoint;
        Send("setplot " + plots.first);
    }
    Send("set numdgt=" + std::to_string(m_digits + 1));
    return Start::Ready;
}

std::string OpSessionScope::Read(const OpQuery& query)
{
    Send("print " + query.label);
    return ValueOfPrintReply(m_session.GetOutputText());
}

OpSessionScope::~OpSessionScope()
{
    if (!m_open)
        return;
    // Each command on its own: one that fails does not keep the others
    // from putting the session back.
    const auto tryCommand = [this](std::string command) {
        try {
            Send(std::move(command));
        } catch (const platform::DispatchError&) {
        }
    };
    tryCommand("set numdgt=6");
    if (!m_restorePlot.empty())
        tryCommand("setplot " + m_restorePlot);
    tryCommand("trovaon");
    m_partners.CloseSession(m_session);
}

// Values has one entry per query from the start, and an entry stays empty when its reply held no
// value or the session was lost before it. The scope lives outside the try block, so the session
// is put back on return, after any message has been shown.
OpValues ReadOpValues(CrossProbePartners& partners, const std::vector<OpQuery>& queries, int digits)
{
    OpValues result;
    result.values.resize(queries.size());
    OpSessionScope scope(partners, digits);
    try {
        result.start = scope.Begin();
        if (result.start == OpSessionScope::Start::Ready) {
            for (std::size_t i = 0; i < queries.size(); ++i) {
                const std::string value = scope.Read(queries[i]);
                if (!value.empty())
                    result.values[i] = ReformatEngNumber(digits, value) + UnitOf(queries[i].kind);
            }
        }
    } catch (const platform::DispatchError&) {
        // A session lost half-way: the values read so far stand.
        if (result.start != OpSessionScope::Start::Ready)
            result.start = OpSessionScope::Start::NoSession;
    }
    if (result.start == OpSessionScope::Start::NoSession)
        platform::messages().show(kOpUnavailable, "Dravmont", platform::mb::Ok);
    else if (result.start == OpSessionScope::Start::NoOperatingPoint)
        platform::messages().show(kOpNoVoltages, "Dravmont Error", platform::mb::IconError);
    return result;
}

// ---- the page's labels ----

namespace {

// Reads which kinds to show. With none chosen, voltages are switched on in the drawing's own
// characteristics too, so the choice lasts beyond this refresh.
OpDisplay DisplayOf(CDravDrawing& drawing)
{
    ItemChars& chars = drawing.Characteristics();
    OpDisplay display{chars.on(ItemChars::showVoltageOps), chars.on(ItemChars::showCurrentOps),
                      chars.on(ItemChars::showPowerOps)};
    if (!display.voltages && !display.currents && !display.powers) {
        chars[ItemChars::showVoltageOps] = 1;
        display.voltages = true;
    }
    return display;
}

bool IsOpLabel(const CDravDrwgItem* item)
{
    return dynamic_cast<const COPLabel*>(item) || dynamic_cast<const CRelOPLabel*>(item);
}

// The label of a query on the layer: the existing attached one, a free one
// replaced by an attached one in its place, or a new one.
CRelOPLabel* LabelFor(CDravPage& page, CDravLayer& layer, CDravPart& part, const OpQuery& query, int& cont)
{
    CDravDrwgItem* found = layer.FindOpLabelByText(query.label);
    if (auto* attached = dynamic_cast<CRelOPLabel*>(found))
        return attached;
    std::unique_ptr<CRelOPLabel> made;
    if (auto* free = dynamic_cast<COPLabel*>(found)) {
        // The attached label is built from the free one, so this must come before the removal.
        made = std::make_unique<CRelOPLabel>(*free, &part);
        page.RemoveItemWithUndo(free, cont);
        cont = 1;
    } else {
        made = std::make_unique<CRelOPLabel>(&layer, static_cast<std::int32_t>(query.kind), &part);
        made->m_op.quantity = query.label;
        const Point32 at = part.GetLocation();
        Point32 place;
        if (query.pin >= 0) {
            place = part.GetPinPoint(query.pin, false);
        } else {
            const Rect32 r = part.CalcBoundingRect();
            place = {r.left, (r.top + r.bottom) / 2};
        }
        // An attached label stores its offset from the part: a part at (1000, 500) with the pin at
        // (1200, 500) gives (200, 0).
        made->m_x = place.x - at.x;
        made->m_y = place.y - at.y;
    }
    // Ownership moves to the page in the next call, so the pointer is taken first and returned
    // only if the page accepted the label.
    CRelOPLabel* raw = made.get();
    if (!page.AddItemWithUndo(std::move(made), cont, &layer))
        return nullptr;
    cont = 1;
    return raw;
}

} // namespace

OpRefresh RefreshOpLabels(CDravDrawing& drawing, CDravPage& page, CrossProbePartners& partners, int digits)
{
    OpRefresh refresh;
    std::vector<CDravPart*> items;
    std::vector<OpPart> parts;
    for (CDravDrwgItem* item : page.IncludedItems()) {
        auto* part = dynamic_cast<CDravPart*>(item);
        if (!part)
            continue;
        OpPart described;
        for (int pin = 0; pin < part->GetPinCount(); ++pin) {
            const std::int32_t node = part->GetPinNode(pin, false);
            // An unconnected pin still adds an empty name, which keeps positions in the list equal
            // to pin numbers; PlanOpQueries skips it.
            described.pinNodes.push_back(node > 0 ? drawing.GetNodeName(node) : std::string());
        }
        described.refDes = drawing.GetPartString(part->m_partId);
        try {
            described.letter = static_cast<char>(drawing.Browser().GetPartKey(part->m_partId));
        } catch (const platform::DispatchError&) {
        }
        // Both lists grow together: a query's part number is planned from parts and later used to
        // index items.
        items.push_back(part);
        parts.push_back(std::move(described));
    }
    const OpDisplay display = DisplayOf(drawing);
    const std::vector<OpQuery> queries = PlanOpQueries(parts, display);
    const OpValues values = ReadOpValues(partners, queries, digits);
    if (values.start != OpSessionScope::Start::Ready)
        return refresh;
    refresh.started = true;
    CDravLayer* layer = ReservedLayer(drawing, page, "OP:", true);
    if (!layer) {
        platform::messages().show(kOpUnavailable, "Dravmont", platform::mb::Ok);
        return refresh;
    }
    layer->m_kind = CDravLayer::OperatingPoint;
    page.StartGroup();
    // Passed to every undo-recording call: 0 until the first change is made, 1 from then on.
    // LabelFor and the removal loop share it, so it must not be reset between them.
    int cont = 0;
    std::set<const CDravDrwgItem*> refreshed;
    bool voltageShown = false;
    for (std::size_t i = 0; i < queries.size(); ++i) {
        if (values.values[i].empty())
            continue;
        CRelOPLabel* label = LabelFor(page, *layer, *items[queries[i].part], queries[i], cont);
        if (!label)
            continue;
        label->SetText(values.values[i], label->m_op.anchored);
        label->m_text.m_text = values.values[i];
        label->SetSelect(true);
        refreshed.insert(label);
        voltageShown |= queries[i].kind == OpKind::Voltage;
        ++refresh.updated;
    }
    if (display.voltages && !voltageShown)
        platform::messages().show(kOpNoVoltages, "Dravmont Error", platform::mb::IconError);
    // Operating-point labels on this layer, free or attached, that got no value this time, such as
    // those of a kind no longer displayed. They are collected first, so that removing them does
    // not disturb the list being walked.
    std::vector<CDravDrwgItem*> stale;
    for (CDravDrwgItem* item : page.IncludedItems())
        if (item->m_layer == layer && IsOpLabel(item) && !refreshed.contains(item))
            stale.push_back(item);
    for (CDravDrwgItem* item : stale) {
        page.RemoveItemWithUndo(item, cont);
        cont = 1;
        ++refresh.removed;
    }
    drawing.SetModifiedFlag();
    return refresh;
}

// Gives an empty string when no label is hit at the point.
std::string OpLabelTipText(const CDravLayer& opLayer, platform::Point32 drawingPoint)
{
    auto* label = dynamic_cast<CDravLabel*>(opLayer.HitTestOpLabel(drawingPoint.x, drawingPoint.y));
    return label ? label->GetText() : std::string();
}

} // namespace schematic
