// The rules of the two label text dialogs: the Label Text dialog of plain
// labels (with the automatic label that shows cursor values) and the Label
// Rich Text dialog, whose text is a QTextDocument read from and written to
// the labels' RTF (viewer/graph/rich_text.h), with alignment, super- and
// subscript and tab stops set on a ruler.
#pragma once

#include "platform/records.h"
#include "viewer/document/viewer_program.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QTextDocument;
class QTextCursor;

namespace viewerdlg {

inline constexpr const char* kEmptyLabelMessage = "You cannot create a label without defining the text.";

// What an automatic label shows: values of the master trace and of the
// current trace at one cursor.
struct AutoLabelChoice {
    bool master_x = false, master_y = false, this_x = false, this_y = false;
    int cursor = 0;
};

// The fields of the Label Text dialog, as its caller presets and reads them.
struct LabelTextFields {
    bool transparent = false;
    bool border = true;
    std::string text; // lines separated by CR LF
    bool rotated = false;
    int justification = 0; // 0 left, 1 centre, 2 right
    bool auto_label = false;
    AutoLabelChoice values;
    std::uint32_t background = 0xFFFFFF;
    platform::LogFont font{};
    std::uint32_t font_colour = 0;
    bool auto_label_allowed = false;
    int font_reduction = 0; // 0 reduce when space is limited, 1 always this size, 2 the default setting
};

class CLabelTextModel {
public:
    // build_text makes the automatic label's text for a choice (the
    // document's master trace, current trace and cursor values).
    CLabelTextModel(LabelTextFields fields, std::function<std::string(const AutoLabelChoice&)> build_text);

    const LabelTextFields& Fields() const { return fields_; }
    bool BackgroundEnabled() const { return !fields_.transparent; }
    bool AutoLabelEnabled() const { return fields_.auto_label_allowed; }
    // The right-hand column shows and the text is read-only for an automatic label.
    bool Wide() const { return fields_.auto_label; }
    bool TextReadOnly() const { return fields_.auto_label; }

    void SetTransparent(bool on) { fields_.transparent = on; }
    void SetText(const std::string& text) { fields_.text = text; }
    void SetBorder(bool on) { fields_.border = on; }
    void SetRotated(bool on) { fields_.rotated = on; }
    void SetJustification(int index);
    void SetAutoLabel(bool on);
    // One of the four value boxes toggled: the text is built again.
    void SetValues(const AutoLabelChoice& values);
    // The other cursor alone does not build the text again.
    void SetCursor(int cursor);
    void SetBackground(std::uint32_t colour) { fields_.background = colour; }
    void SetFont(const platform::LogFont& font, std::uint32_t colour, int reduction);
    // OK: false after the empty-text message (the dialog stays open).
    bool Accept() const;

private:
    LabelTextFields fields_;
    std::function<std::string(const AutoLabelChoice&)> build_text_;
};

// The Label Text dialog's fields as the document presets them (its answer
// and its auto-label choice), and the document's answer from the fields
// after OK.
LabelTextFields FieldsOfAnswer(const graphdoc::ViewerShell::LabelTextAnswer& answer,
                               const graphdoc::ViewerShell::AutoLabelAnswer& auto_label);
void AnswerOfFields(const LabelTextFields& fields, graphdoc::ViewerShell::LabelTextAnswer& answer,
                    graphdoc::ViewerShell::AutoLabelAnswer& auto_label);
AutoLabelChoice ChoiceOfAnswer(const graphdoc::ViewerShell::AutoLabelAnswer& auto_label);
graphdoc::ViewerShell::AutoLabelAnswer AnswerOfChoice(const AutoLabelChoice& choice, bool on);

// The ruler of the rich text dialog: tab stops in pixels from its left
// edge, ticks every dpi / 8 pixels, a tab taken by a click and dragged.
class RulerTabs {
public:
    // The most tab stops a paragraph holds.
    static constexpr std::size_t kMostTabs = 32;

    RulerTabs(int width, int dpi) : width_(width), dpi_(dpi > 0 ? dpi : 96) {}
    void SetWidth(int width) { width_ = width; }
    int Tick() const { return dpi_ / 8 > 0 ? dpi_ / 8 : 1; }
    const std::vector<int>& Tabs() const { return tabs_; }
    void SetTabs(std::vector<int> tabs);
    int Taken() const { return taken_; }
    int DragPosition() const { return drag_; }

    // Button down at x: takes the tab whose mark (its position to 4 pixels
    // right of it) holds x, else a new tab at the nearer tick; false when
    // nothing was taken (no tick fits, or the ruler holds kMostTabs).
    bool Press(int x);
    // The mouse moved to x, inside the ruler or not.
    void Move(int x, bool inside);
    // Button up: the tab takes the drag position (keeping the order) or,
    // outside the ruler, goes; true when the tab stops changed.
    bool Release(int x, bool inside);

    // Ticks counted from 1 every tick() pixels: every 8th carries the inch
    // number (0 for none), every other 4th is a half tick.
    static int InchLabel(int tick_number) { return tick_number % 8 == 0 ? tick_number / 8 : 0; }

    // Conversions of the paragraph format's twips.
    int ToTwips(int pixels) const { return pixels * 1440 / dpi_; }
    int ToPixels(int twips) const { return twips * dpi_ / 1440; }

private:
    int width_;
    int dpi_;
    std::vector<int> tabs_;
    int taken_ = -1;
    int drag_ = -1;
    int press_x_ = -1;
};

// The rich text dialog's operations on its text.
class CLabelRichTextModel {
public:
    // Reads the RTF into the document (an empty text leaves it empty) and
    // takes the paragraphs' alignment and tab stops.
    CLabelRichTextModel(QTextDocument& document, const std::string& rtf, int dpi);

    int Justification() const { return justification_; }
    RulerTabs& Ruler() { return ruler_; }
    // Alignment of every paragraph (0 left, 1 centre, 2 right).
    void SetJustification(int index);
    // The ruler's tab stops as every paragraph's.
    void ApplyTabs();
    // 0 normal, 1 superscript, 2 subscript of the selection.
    static void SetPositioning(QTextCursor& selection, int positioning);
    static int PositioningOf(const QTextCursor& selection);
    // OK: false after the empty-text message; otherwise the edited RTF.
    bool Accept(std::string& rtf) const;

private:
    QTextDocument& document_;
    RulerTabs ruler_;
    int justification_ = 0;
};

} // namespace viewerdlg
