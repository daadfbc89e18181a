// The "Part Browser" window over PartBrowserModel: part types, sub types
// and parts from the part database, the preview of the chosen part's
// symbol, the preferred-parts list, Find, and the buttons that hand the
// part to the model tool, the symbol editor, help and Update Cache.
#pragma once

#include "browser/partbrowser/idle_forwarding.h"
#include "browser/partbrowser/model_billboard.h"
#include "browser/partbrowser/part_browser_model.h"
#include "browser/partbrowser/part_find.h"
#include "browser/partbrowser/symbol_preview.h"

#include <QDialog>
#include <QImage>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QTimer;
class QVBoxLayout;

namespace browser {

class CPartFindDlg;

// What the window asks of its owner; unset members do nothing.
struct PartBrowserServices {
    std::function<void()> updateCache;
    std::function<void(const std::string& partNumber)> propertyHelp;
    std::function<void(const std::string& symbolReference)> editSymbol;
    std::function<void()> endPartsBinEdit;
    // Starts a program on its own; false when it cannot be started.
    std::function<bool(const std::string& program, const std::vector<std::string>& arguments)> startProgram;
    // Whether Shift is held (Edit Model then opens no model tool).
    std::function<bool()> shiftHeld;
    // Opens a model library in the text editor at a search text; false when
    // the text editor cannot be started.
    std::function<bool(const std::string& library, const std::string& searchText)> openInTextEditor;
    // The dialog's help (Help, 57670).
    std::function<void()> help;
    // The parts-bin editor for the chosen type, sub type and part texts, the
    // symbol and the dialog's rectangle; the button is greyed when unset.
    std::function<void(const std::vector<std::string>& texts, const std::string& symbol, const QRect& frame)>
        partBinEditor;
    // The drawing's idle step (OnIdle), forwarded until the dialog becomes
    // active; unset when the dialog was not opened from a drawing.
    IdleForwarding::DrawingIdle drawingIdle;
    // The shared memory name (tests use their own).
    std::string billboardName = kModelEditorBillboardName;
};

inline constexpr const char* kModelToolName = "Shelvrin";

class CPartBrowserDlg : public QDialog {
public:
    CPartBrowserDlg(PartBrowserModel& model, EditorMenu& menu, std::vector<std::string>& appPreferred,
                    PartBrowserServices services, QWidget* parent = nullptr);
    ~CPartBrowserDlg() override;

    // ---- commands (the buttons call these) ----
    void accept() override; // Place
    void reject() override;
    void OnDone();
    void OnFind();
    void OnEditModel();
    void OnAddPreferred();
    void OnRemovePreferred();
    // A typed key as the part list takes it: true when it opened Find.
    bool TypedKey(int key, Qt::KeyboardModifiers modifiers, const QString& text);
    // One tick of the model-tool timer.
    void OnTimer();
    void OnPartBinEditor();

    const SymbolPreview& preview() const noexcept { return preview_; }
    // The preview control drawn into a picture of its size.
    QImage PreviewPicture();
    CPartFindDlg* findDialog() const noexcept { return find_.get(); }
    bool timerRunning() const;
    // One idle pass of the dialog's event loop, forwarded to the drawing
    // while forwarding is on.
    void OnKickIdle();
    bool idleForwarding() const noexcept { return idle_.active(); }
    bool idleTimerRunning() const;
    ModelEditorBillboard& billboard() noexcept { return billboard_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Becoming active ends the idle forwarding.
    bool event(QEvent* event) override;

private:
    void BuildControls();
    QVBoxLayout* BuildPreviewAndButtons();
    void ConnectLists();
    void ShowSelection();
    void FillSubTypes();
    void FillPartList();
    void ShowPart();
    void StopTimer(bool resetShared);
    void StopIdleForwarding();
    void ShowFoundPart(std::uint32_t offset);
    void EnsureFind();
    void OpenInTextEditor();

    PartBrowserModel& model_;
    EditorMenu& menu_;
    std::vector<std::string>& appPreferred_;
    PartBrowserServices services_;
    SymbolPreview preview_;
    PartFindModel findModel_;
    std::unique_ptr<CPartFindDlg> find_;
    ModelEditorBillboard billboard_;
    QTimer* timer_ = nullptr;
    IdleForwarding idle_;
    QTimer* idleTimer_ = nullptr;
    QListWidget* types_ = nullptr;
    QListWidget* subTypes_ = nullptr;
    QListWidget* parts_ = nullptr;
    QListWidget* preferred_ = nullptr;
    QLabel* count_ = nullptr;
    QWidget* previewControl_ = nullptr;
    QPlainTextEdit* libraryText_ = nullptr;
};

} // namespace browser
