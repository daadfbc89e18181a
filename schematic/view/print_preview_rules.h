// The rules of the print preview's tool bar: the Fit/Tile switch and the
// sheets it displays, the colour and all-pages boxes, stepping through the
// sheets, zooming, and the texts and states of its buttons and labels.
// The preview window shows this state; the tests drive it without one.
#pragma once

#include "schematic/view/print_layout.h"

#include <cstdint>
#include <string>

namespace schematic {

// The tool bar's control ids.
enum PrintPreviewControl : int {
    kPreviewPrint = 58116,
    kPreviewSetup = 1325,
    kPreviewFitToSheet = 1331,
    kPreviewPrintColor = 1332,
    kPreviewNextSheet = 58114,
    kPreviewPrevSheet = 58115,
    kPreviewTwoSheets = 58113,
    kPreviewZoomIn = 58117,
    kPreviewZoomOut = 58118,
    kPreviewHelp = 57670,
    kPreviewDone = 58112,
    kPreviewCopy = 1326,
    kPreviewSheetLabel = 1330,
    kPreviewPageLabel = 1699,
    kPreviewAllPages = 1698,
};

// The help context of the preview.
inline constexpr int kPrintPreviewHelpContext = 3013;

struct ControlText {
    std::string text;
    bool enabled = true;
    friend bool operator==(const ControlText&, const ControlText&) = default;
};

class PrintPreviewRules {
public:
    // The zoom states: the whole sheets, then two closer looks.
    static constexpr int kZoomStates = 3;

    explicit PrintPreviewRules(PrintSession& session) : m_session(session)
    {
        m_displayed = m_displayedZoomedOut = DisplayedForMode();
    }

    bool FitToSheet() const { return m_session.fitToSheet; }
    const PrintMargins& Margins() const { return m_session.margins; }
    PrintSession& Session() { return m_session; }

    bool PrintColor() const { return m_printColor; }
    void SetPrintColor(bool on) { m_printColor = on; }
    bool PrintAllPages() const { return m_printAllPages; }
    void SetPrintAllPages(bool on) { m_printAllPages = on; }

    // The first sheet displayed (1-based) and how many are displayed.
    std::int32_t CurrentSheet() const { return m_sheet; }
    int DisplayedSheets() const { return m_displayed; }
    int ZoomState() const { return m_zoom; }

    // Inverts fit and tile: fit displays one sheet, tile two.
    void ToggleFitToSheet();
    // "Ti&le" while fit mode is on, "&Fit to Sheet" while tile mode is on.
    std::string FitButtonText() const;
    // The one/two sheet switch; only while zoomed out.
    void ToggleTwoSheets();
    ControlText TwoSheetButton(std::int32_t sheets) const;

    // Stepping through the sheets of a layout with `sheets` sheets.
    bool CanGoNext(std::int32_t sheets) const;
    bool CanGoPrev() const { return m_sheet > 1; }
    void NextSheet(std::int32_t sheets);
    void PrevSheet();
    // After a new layout: the first displayed sheet lies within the count.
    void KeepWithin(std::int32_t sheets);

    // Zoom In goes one state closer (one sheet displayed), Zoom Out back.
    bool CanZoomIn() const { return m_zoom < kZoomStates - 1; }
    bool CanZoomOut() const { return m_zoom > 0; }
    void ZoomIn();
    void ZoomOut();

    // "Sheet: 1", or "Sheets: 1-2" for two displayed sheets that exist.
    std::string SheetLabel(std::int32_t sheets) const;
    // The drawing pages label and whether "Print All Drawing Pages" can be
    // ticked: "Page 1 of 1 Drawing Page" (box greyed), "Page %d of %d
    // Drawing Pages"; both greyed without a drawing.
    struct PageLabel {
        ControlText label;
        bool allPagesEnabled = false;
        friend bool operator==(const PageLabel&, const PageLabel&) = default;
    };
    static PageLabel PageLabelFor(bool haveDrawing, std::int32_t page, std::int32_t pages);

    // The sheets painted now: the current one, and the next when two are
    // displayed and it exists.
    int SheetsShown(std::int32_t sheets) const;

private:
    int DisplayedForMode() const { return m_session.fitToSheet ? 1 : 2; }

    PrintSession& m_session;
    bool m_printColor = true;
    bool m_printAllPages = false;
    std::int32_t m_sheet = 1;
    int m_displayed = 1;
    // Sheets displayed when zoomed out, kept while zoomed in.
    int m_displayedZoomedOut = 1;
    int m_zoom = 0;
};

} // namespace schematic
