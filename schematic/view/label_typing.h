// Typing a label's text in place: the session from the Text tool's release
// (or a label's double click) to the end of typing, without the text box
// itself. A new label belongs to the session until typing ends and reaches
// the page only when it holds text (one undo step); an existing label is
// edited through its page, which records undo only for a changed text.
// The font and justification commands' rules for labels live here too.
#pragma once

#include "platform/device_context.h"
#include "schematic/model/editor_services.h"
#include "schematic/view/mouse_editing.h"

#include <memory>
#include <optional>

namespace schematic {

class CDravDrawing;
class CDravLabel;
class CDravPage;

class LabelTyping {
public:
    // Starts typing where the Text tool or a double click decided: a new
    // label of kind 1 on the page's current layer (at the point or over
    // the box), or the existing label through the page. Null when typing
    // cannot start (no page or layer, a reserved layer, a label that
    // refuses, or the user declines typing into hidden labels).
    static std::unique_ptr<LabelTyping> Begin(CDravPage& page, CDravView& view, const TextLabelStart& start);
    // Ends typing unless End has run: nothing typed is lost.
    ~LabelTyping();
    LabelTyping(const LabelTyping&) = delete;
    LabelTyping& operator=(const LabelTyping&) = delete;

    // The label being typed into; its text is what the text box wrote.
    CDravLabel& Label() const { return *m_label; }
    bool IsNewLabel() const { return m_owned != nullptr || m_newLabelAdded; }
    // Ends typing: a new label with text goes onto the page with undo, an
    // empty one is dropped; an existing label ends its edit through the
    // page. Answers the label left on the page (null when none). Runs once.
    CDravLabel* End();
    bool Ended() const { return m_ended; }

private:
    LabelTyping(CDravPage& page, CDravView& view) : m_page(page), m_view(view) {}

    CDravPage& m_page;
    CDravView& m_view;
    CDravLabel* m_label = nullptr;
    std::unique_ptr<CDravLabel> m_owned; // a new label, until it reaches the page
    bool m_newLabelAdded = false;
    bool m_ended = false;
};

// The label commands' starting values: the first selected label's font and
// justification, else the drawing's default label font and "TextStyle".
struct LabelStyle {
    platform::LogFont font;
    int justification = 1139;
    bool fromSelection = false; // a label is selected: the change goes to the selection
};
LabelStyle CurrentLabelStyle(const CDravPage& page, const CDravDrawing& drawing);
// Applies a chosen font or justification: to the selected items with undo
// when a label is selected, else to the defaults (the drawing's label font,
// "TextStyle").
void ApplyLabelFont(CDravPage& page, CDravDrawing& drawing, CDravView& view, const platform::LogFont& font);
void ApplyLabelJustification(CDravPage& page, CDravDrawing& drawing, CDravView& view, int justification);

// A label font's height is in drawing units (0.01 mm); a font dialog works
// in screen pixels. Other fields pass unchanged.
platform::LogFont LabelFontToScreen(const platform::LogFont& font, double dotsPerInch);
platform::LogFont LabelFontFromScreen(const platform::LogFont& font, double dotsPerInch);

} // namespace schematic
