// Streaming DSP test-point values into a view's page: where the values come
// from (the running viewer's probe object, or a double in tests), the
// program's DSP label preferences as the labels and the dialog use them, and
// the stream itself: which values are streamed, one DSP pointer label per
// value on the page's "OP:" layer, each step's new values, and the positions
// the labels are remembered at when the stream stops.
#pragma once

#include "schematic/dialogs/dsp_label_prefs.h"
#include "schematic/dialogs/dsp_streaming.h"
#include "schematic/document/automation_clients.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace schematic {

class CDravDrawing;
class CDravDspPointerLabel;
class CDravView;
class CPartBrowserDriver;
class CrossProbePartners;
struct DspSettings;

inline constexpr const char* kDspNoViewer =
    "It is not possible to stream DSP test point values unless\r\nPlotvane is running, and using the DSP "
    "Communication plugin.";
inline constexpr const char* kDspCommunicationFailed = "Invalid communication between Plotvane and DSP board.";

// Where streamed values come from.
class DspValueSource {
public:
    virtual ~DspValueSource() = default;
    // The viewer runs (its mailbox flags say so) and its probe object can be had.
    virtual bool Usable() = 0;
    // The viewer reads its data through the DSP communication plug-in.
    virtual bool PluginPresent() = 0;
    // Resets the communication with the DSP board; false when it failed.
    virtual bool Reset() = 0;
    // Whether the board knows a test point of this name.
    virtual bool IsNode(const std::string& name) = 0;
    // The value of an expression; none when the viewer has none.
    virtual std::optional<double> Value(const std::string& expression) = 0;
};

// The running viewer's probe object ("Trova5.Probe"), found through the
// partners' viewer-present test. A failed call counts as "no": no plug-in,
// no node, no value.
class ViewerDspSource : public DspValueSource {
public:
    explicit ViewerDspSource(CrossProbePartners& partners) : m_partners(partners) {}
    bool Usable() override;
    bool PluginPresent() override;
    bool Reset() override;
    bool IsNode(const std::string& name) override;
    std::optional<double> Value(const std::string& expression) override;

private:
    bool Attached();
    CrossProbePartners& m_partners;
    CTrovaProbeDriver m_probe;
};

// What the viewer's probe answers when it has no value.
inline constexpr double kNoDspValue = 1.7976931348623157e308;

// ---- the program's DSP preferences ----

// Reads the preferences from the editor's profile the first time.
void LoadDspSettingsOnce(DspSettings& settings);
DspPreferences PreferencesOf(const DspSettings& settings);
void UsePreferences(const DspPreferences& prefs, DspSettings& settings);
// The dialog's view of the preferences, and back.
DspLabelPrefs DialogPrefsOf(const DspPreferences& prefs);
DspPreferences PreferencesOf(const DspLabelPrefs& prefs);
// What the dialog's OK did: the settings take its values; the profile is
// written only when something differed. Answers whether the refresh rate
// changed.
bool ApplyDialogPrefs(const DspLabelPrefs& chosen, DspSettings& settings);

// The "Units" property of a browser part ("-" means none); empty when the
// part has none or the browser cannot say.
std::string DspUnitOfPart(CPartBrowserDriver& browser, std::int32_t partId);

// ---- the stream ----

class DspStream {
public:
    // The view whose page shows the labels; it outlives the stream.
    DspStream(CDravDrawing& drawing, CDravView& view) : m_drawing(drawing), m_view(view) {}
    // Stops a running stream without repainting the view (which is going).
    ~DspStream();
    DspStream(const DspStream&) = delete;
    DspStream& operator=(const DspStream&) = delete;

    bool Running() const { return m_running; }
    // Finds the values to stream and shows them; false, after a message,
    // when the viewer cannot stream, or when the first step stopped.
    bool Start(DspValueSource& source);
    // One step: every value read again, labels made for values without one.
    // A value the viewer cannot give, or the viewer gone, stops the stream:
    // false.
    bool Step(DspValueSource& source);
    // Remembers where the labels stand (unless the user has just declined
    // to save the drawing), takes them off the page and forgets the values.
    void Stop() { Stop(true); }
    // The labels measure themselves again (the preferences changed).
    void ForgetLabelLayouts();

    const std::vector<DspStreamEntry>& Entries() const { return m_values.Entries(); }
    const std::vector<CDravDspPointerLabel*>& Labels() const { return m_labels; }

private:
    void Stop(bool repaintOwner);
    void CollectTestPoints(DspValueSource& source);
    void CollectScriptValues(DspValueSource& source);
    CDravDrwgItem* FindItemByRefDes(const std::string& refDes);
    bool ShowValue(CDravDspPointerLabel& label, const std::string& name, DspValueSource& source);
    bool AddLabel(std::size_t index, DspValueSource& source);
    // False when a label left the pages behind the stream's back.
    bool LabelsOnPages() const;
    void Repaint(CDravDrwgItem* item, bool includingOwner);

    CDravDrawing& m_drawing;
    CDravView& m_view;
    DspStreamList m_values;
    std::vector<CDravDspPointerLabel*> m_labels; // on the pages, owned by their layers
    std::vector<Point32> m_positions;            // where the next label goes, drawing units
    bool m_running = false;
};

} // namespace schematic
