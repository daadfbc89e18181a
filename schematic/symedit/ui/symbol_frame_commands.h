// The symbol editor window's side of the Edit and Options commands: the
// view, its in-place text editor, the property dialogs and the active
// drawing, as SymbolEditCommands asks for them. The defaults new shapes
// take are the editor's settings; they are copied in before a command runs
// and back after it.
#pragma once

#include "schematic/symedit/symbol_edit_commands.h"
#include "schematic/symedit/symbol_view_rules.h"

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace symedit {

class CSymbolEditView;

// The answers that replace the dialogs in scripted runs and tests.
struct SymbolCommandAnswers {
    std::function<std::optional<ReplaceScope>()> replaceScope;
};

class SymbolFrameCommandHost : public SymbolEditCommandHost {
public:
    SymbolFrameCommandHost(CSymbolEditView& view, SymbolEditorSettings& settings, QWidget& window,
                           const SymbolCommandAnswers& answers);

    // The active drawing, made afresh for each command; null when none.
    std::function<std::unique_ptr<SymbolDrawingTarget>()> activeDrawing;
    // Shows the help topic of a dialog's Help button.
    std::function<void(std::int32_t helpContext)> showHelp;

    // The settings seen as the commands' defaults, and back.
    void TakeDefaultsFromSettings();
    void StoreDefaultsInSettings() const;

    bool IsEditingText() const override;
    void ClearInTextEditor() override;
    void SelectAllInTextEditor() override;
    symbols::CShapeView* View() override;
    void RepaintAll() override;
    symbols::CDravShape* CurrentShape() const override;
    void ClearCurrentShape() override;
    void WarnPinCountChange() override;
    SymbolShapeDefaults& Defaults() override { return m_defaults; }
    std::optional<LineWidthAnswer> AskLineWidth(const LineWidthAnswer& current) override;
    std::optional<std::int32_t> AskFillType(std::int32_t current) override;
    std::optional<platform::LogFont> AskFont(const platform::LogFont& current) override;
    std::optional<std::int32_t> AskJustification(std::int32_t current) override;
    std::optional<ArrowHeads> AskArrowHeads(const ArrowHeads& current) override;
    std::optional<ReplaceScope> AskReplaceScope() override;
    void Beep() override;
    void RaiseFrame() override;
    SymbolDrawingTarget* ActiveDrawing() override;
    void ShowMessage(const std::string& text, const std::string& caption) override;

private:
    CSymbolEditView& m_view;
    SymbolEditorSettings& m_settings;
    QWidget& m_window;
    const SymbolCommandAnswers& m_answers;
    SymbolShapeDefaults m_defaults;
    std::unique_ptr<SymbolDrawingTarget> m_target;
};

} // namespace symedit
