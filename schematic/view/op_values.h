// Operating-point values from the simulator's resident session: which
// quantities a refresh asks for (node voltages, device currents and powers),
// the session's replies read as values, and the session settings a refresh
// changes and puts back. The settings are put back on every road out of a
// refresh, errors included, so that a failed refresh never leaves the
// session without its viewer link ("trovaoff") or with other digits.
#pragma once

#include "platform/records.h"
#include "schematic/document/cross_probe.h"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace schematic {

// The quantities a label shows.
enum class OpKind { Voltage = 1, Current = 2, Power = 3 };

struct OpDisplay {
    bool voltages = false;
    bool currents = false;
    bool powers = false;
};

// One part as a refresh sees it: the probe names of its pins' nodes (empty
// for a pin on no node, ground or an unnamed node), its reference
// designator and its part key.
struct OpPart {
    std::vector<std::string> pinNodes;
    std::string refDes;
    char letter = 0;
};

// One value to ask for: the label text ("v(out)", "i(r1)", "p(r1)"), the
// part and pin it belongs to (pin -1 for a device quantity).
struct OpQuery {
    OpKind kind = OpKind::Voltage;
    std::string label;
    std::size_t part = 0;
    int pin = -1;
    friend bool operator==(const OpQuery&, const OpQuery&) = default;
};

// The queries of a refresh in page order: each node once (its first pin
// met), then per part its current and power unless its letter has no
// operating-point data. Names that cannot go into a command are left out
// and listed in `refused`.
std::vector<OpQuery> PlanOpQueries(const std::vector<OpPart>& parts, const OpDisplay& display,
                                   std::vector<std::string>* refused = nullptr);

// The device name of a part for its current and power: the part key put in
// front unless the designator begins with it (or the key is 'Y'), lower
// case.
std::string OpDeviceName(std::string_view refDes, char letter);

// The value of a "print" reply: the text after its first '=', trimmed.
std::string ValueOfPrintReply(std::string_view reply);

// The two plots a "setplot" reply names: the current one (after "Current "
// up to the next tab) and the first one listed.
struct SetplotReply {
    std::string current;
    std::string first;
};
SetplotReply ParseSetplotReply(std::string_view reply);

// A refresh's hold on the session: Begin switches the viewer link off,
// makes the operating point the current plot (computing it when the
// session has none) and sets the digits; the destructor puts the session
// back (digits 6, the former current plot, the viewer link on) whatever
// happened in between.
class OpSessionScope {
public:
    OpSessionScope(CrossProbePartners& partners, int digits) : m_partners(partners), m_digits(digits) {}
    ~OpSessionScope();
    OpSessionScope(const OpSessionScope&) = delete;
    OpSessionScope& operator=(const OpSessionScope&) = delete;

    enum class Start { Ready, NoSession, NoOperatingPoint };
    Start Begin();
    // The value of one label's quantity; empty when the session gives none.
    std::string Read(const OpQuery& query);

private:
    void Send(std::string command);

    CrossProbePartners& m_partners;
    CSimSessionDriver m_session;
    int m_digits;
    bool m_open = false;
    std::string m_restorePlot;
};

// The messages of a refresh.
inline constexpr const char* kOpUnavailable = "Unable to update OP values";
inline constexpr const char* kOpNoVoltages = "Simtrel is unable to provide OP voltages";

// A refresh's values: the text of each query's label value ("2.50V"),
// empty where the session gave none, and whether it could start.
struct OpValues {
    OpSessionScope::Start start = OpSessionScope::Start::NoSession;
    std::vector<std::string> values;
};

// Reads the values of the queries (the digits are the drawing's OP digit
// count) and shows the failure messages; the session is put back before
// it returns.
OpValues ReadOpValues(CrossProbePartners& partners, const std::vector<OpQuery>& queries, int digits);

class CDravDrawing;
class CDravLayer;
class CDravPage;

// What a refresh of a page's operating-point labels did.
struct OpRefresh {
    bool started = false; // the session gave an operating point
    int updated = 0;      // labels made or given a new value
    int removed = 0;      // stale labels taken away
};

// Refreshes the page's operating-point labels (one undo group): asks the
// session for the values of its parts' nodes and devices by the drawing's
// display switches, updates or makes the labels on the configuration's
// "OP:" layer (made when missing), removes the labels this run did not
// refresh and leaves the refreshed ones selected. The drawing is unchanged
// when the session gives no operating point.
OpRefresh RefreshOpLabels(CDravDrawing& drawing, CDravPage& page, CrossProbePartners& partners, int digits);

// The hover tip over an operating-point label of the page's "OP:" layer:
// the quantity the label shows the value of ("v(out)", "i(r1)"); empty
// when no operating-point label lies under the drawing point.
std::string OpLabelTipText(const CDravLayer& opLayer, platform::Point32 drawingPoint);

} // namespace schematic
