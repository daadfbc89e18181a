/*
 * Carries out what the symbol editor's commands need from the window: it passes questions about
 * text and shapes on to the view and its tools, runs the modal dialogs and converts their values.
 * The Ask methods share one contract, an empty optional when the dialog was not accepted. Line
 * width, fill, font, justification and arrows exist twice, in m_defaults and in the settings, and
 * a change in one reaches the other only through TakeDefaultsFromSettings or
 * StoreDefaultsInSettings.
 */
#include "schematic/symedit/ui/symbol_frame_commands.h"

#include "common/dialogs/ui/color_dialogs_ui.h"
#include "platform/device_context.h"
#include "platform/message_service.h"
#include "schematic/dialogs/line_width.h"
#include "schematic/dialogs/ui/arrow_heads_window.h"
#include "schematic/dialogs/ui/line_width_dialog.h"
#include "schematic/dialogs/ui/symbol_choice_dialogs.h"
#include "schematic/symedit/ui/symbol_edit_view.h"
#include "schematic/view/ui/justify_dialog.h"

#include <QFontDialog>
#include <QPlainTextEdit>

#include <cmath>

namespace symedit {

namespace {

QPlainTextEdit* TextEditorIn(CSymbolEditView& view)
{
    // Finds the editor by its type among the viewport's descendants, so another QPlainTextEdit
    // placed there could be taken for it. Null when no text is being edited.
    return view.viewport()->findChild<QPlainTextEdit*>();
}

// Arrow heads as a line carries them (bit 0 start, bit 1 end) and as the
// settings keep them (a start switch, an end switch and the style).
ArrowHeads ArrowsOf(const SymbolEditorSettings& settings)
{
    // Any nonzero switch counts as set: start alone gives 1, end alone 2, both 3.
    return {(settings.arrowStart != 0 ? 1 : 0) | (settings.arrowEnd != 0 ? 2 : 0), settings.arrowStyle};
}

} // namespace

SymbolFrameCommandHost::SymbolFrameCommandHost(CSymbolEditView& view, SymbolEditorSettings& settings, QWidget& window,
                                               const SymbolCommandAnswers& answers)
    : m_view(view), m_settings(settings), m_window(window), m_answers(answers)
{
    TakeDefaultsFromSettings();
}

void SymbolFrameCommandHost::TakeDefaultsFromSettings()
{
    // Negative widths become 0 before the cast; as an unsigned value, -1 would turn into
    // 4294967295.
    m_defaults.lineWidth = static_cast<std::uint32_t>(std::max(0, m_settings.lineWidth));
    m_defaults.fillType = m_settings.fillType;
    m_defaults.font = m_settings.textFont;
    m_defaults.justifyId = m_settings.justifyId;
    m_defaults.arrows = ArrowsOf(m_settings);
}

void SymbolFrameCommandHost::StoreDefaultsInSettings() const
{
    m_settings.lineWidth = static_cast<std::int32_t>(m_defaults.lineWidth);
    m_settings.fillType = m_defaults.fillType;
    m_settings.textFont = m_defaults.font;
    m_settings.justifyId = m_defaults.justifyId;
    // Undoes ArrowsOf: ends 2 is stored as start 0 and end 1. A switch that held another nonzero
    // value comes back as 1.
    m_settings.arrowStart = (m_defaults.arrows.ends & 1) != 0 ? 1 : 0;
    m_settings.arrowEnd = (m_defaults.arrows.ends & 2) != 0 ? 1 : 0;
    m_settings.arrowStyle = m_defaults.arrows.style;
}

bool SymbolFrameCommandHost::IsEditingText() const
{
    // Either sign is enough: the tool machine's own state, or an editor widget that exists in the
    // viewport.
    return m_view.Tools().IsEditingText() || TextEditorIn(m_view) != nullptr;
}

void SymbolFrameCommandHost::ClearInTextEditor()
{
    // textCursor returns a copy, but removing through it changes the document itself. Without a
    // selection nothing happens.
    if (QPlainTextEdit* editor = TextEditorIn(m_view))
        editor->textCursor().removeSelectedText();
}

void SymbolFrameCommandHost::SelectAllInTextEditor()
{
    if (QPlainTextEdit* editor = TextEditorIn(m_view)) {
        // The editor gets the window and the focus first, so that the keys typed next act on the
        // new selection.
        editor->activateWindow();
        editor->setFocus();
        editor->selectAll();
        editor->ensureCursorVisible();
    }
}

symbols::CShapeView* SymbolFrameCommandHost::View()
{
    return &m_view;
}

void SymbolFrameCommandHost::RepaintAll()
{
    m_view.RepaintAll();
}

symbols::CDravShape* SymbolFrameCommandHost::CurrentShape() const
{
    return m_view.Tools().CurrentShape();
}

void SymbolFrameCommandHost::ClearCurrentShape()
{
    m_view.Tools().ForgetCurrentShape();
}

void SymbolFrameCommandHost::WarnPinCountChange()
{
    m_view.Tools().WarnPinCountChange();
}

std::optional<LineWidthAnswer> SymbolFrameCommandHost::AskLineWidth(const LineWidthAnswer& current)
{
    const auto answer =
        schematic::RunLineWidthDialog(&m_window, static_cast<std::int32_t>(current.width), current.units, "Line Width");
    if (!answer)
        return std::nullopt;
    // The dialog works with signed widths, so a negative answer is raised to 0 before it becomes
    // unsigned again. The units button travels with the width.
    return LineWidthAnswer{static_cast<std::uint32_t>(std::max(0, answer->width)), answer->unitsButton};
}

std::optional<std::int32_t> SymbolFrameCommandHost::AskFillType(std::int32_t current)
{
    korvalen::CFillTypeDlg dialog(&m_window, current);
    if (dialog.DoModal() != 1)
        return std::nullopt;
    return dialog.fill_type;
}

// The font dialog works in screen pixels; the shapes keep HIMETRIC heights.
std::optional<platform::LogFont> SymbolFrameCommandHost::AskFont(const platform::LogFont& current)
{
    const double dpi = platform::screenDeviceCaps().logPixelsY;
    platform::LogFont screen = current;
    // HIMETRIC has 2540 units to the inch. At 96 dpi a height of 423 becomes 423 * 96 / 2540 =
    // 15.99, rounded to 16 pixels; a negative height keeps its sign.
    screen.height = static_cast<std::int32_t>(std::lround(current.height * dpi / 2540.0));
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, platform::qfontFromLogFont(screen, screen.height), &m_window,
                                            QStringLiteral("Font"), QFontDialog::ScalableFonts);
    if (!ok)
        return std::nullopt;
    platform::takeQFontIntoLogFont(font, screen);
    // The way back, with the same dpi: 16 pixels at 96 dpi give 423.3, stored as 423.
    screen.height = static_cast<std::int32_t>(std::lround(screen.height * 2540.0 / dpi));
    return screen;
}

std::optional<std::int32_t> SymbolFrameCommandHost::AskJustification(std::int32_t current)
{
    schematic::CTextJustifyDlg dialog(current, &m_window);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return schematic::CTextJustifyDlg::KnownJustification(dialog.Justification());
}

std::optional<ArrowHeads> SymbolFrameCommandHost::AskArrowHeads(const ArrowHeads& current)
{
    schematic::CArrowHeadsDlg dialog(current.ends, current.style, &m_window);
    if (dialog.DoModal() != 1)
        return std::nullopt;
    // The dialog opened with the ends as its type, so Type() goes back into ends with the same
    // bits that ArrowsOf sets.
    return ArrowHeads{dialog.Type(), dialog.Style()};
}

std::optional<ReplaceScope> SymbolFrameCommandHost::AskReplaceScope()
{
    // A supplied answer replaces the dialog altogether, and an empty one counts as cancelled.
    if (m_answers.replaceScope)
        return m_answers.replaceScope();
    schematic::CReplaceOnDrawingDlg dialog(&m_window);
    dialog.onHelp = showHelp;
    if (dialog.DoModal() != 1)
        return std::nullopt;
    const schematic::CSymbolChoiceDlg& chosen = dialog;
    // Any choice other than kAllItems limits the replacement to the selected items.
    return chosen.Choice() == schematic::CReplaceOnDrawingDlg::kAllItems ? ReplaceScope::AllItemsOfTheSymbol
                                                                         : ReplaceScope::SelectedItems;
}

void SymbolFrameCommandHost::Beep()
{
    platform::messages().beep(platform::mb::IconError);
}

void SymbolFrameCommandHost::RaiseFrame()
{
    m_window.raise();
    m_window.activateWindow();
}

SymbolDrawingTarget* SymbolFrameCommandHost::ActiveDrawing()
{
    // The target stays owned by m_target, so the returned pointer is good only until the next call
    // replaces it. Null without an activeDrawing function or when that returns none.
    m_target = activeDrawing ? activeDrawing() : nullptr;
    return m_target.get();
}

void SymbolFrameCommandHost::ShowMessage(const std::string& text, const std::string& caption)
{
    platform::messages().show(text, caption, platform::mb::Ok | platform::mb::IconError);
}

} // namespace symedit
