// The page view's label typing: the in-place text box over the label being
// typed (symbols_ui's text shape editor, the label's font at the zoom), what
// ends it, the clipboard, Select All and Erase acting on it meanwhile, and
// the label commands Font and Text Justification. The session's rules are
// schematic/view/label_typing.h.
#include "schematic/view/ui/drav_page_view.h"

#include "platform/message_service.h"
#include "platform/qt_text.h"
#include "platform/recording_dc.h"
#include "platform/scoped_value.h"
#include "schematic/document/drawing.h"
#include "schematic/model/labels.h"
#include "schematic/model/page.h"
#include "schematic/view/label_typing.h"
#include "schematic/view/ui/justify_dialog.h"
#include "symbols/ui/shape_text_edit.h"

#include <QClipboard>
#include <QFocusEvent>
#include <QFontDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>

namespace schematic {

namespace {

enum TypingCommand : int {
    kTypingErase = 57632,
    kTypingCopy = 57634,
    kTypingCut = 57635,
    kTypingPaste = 57637,
    kTypingSelectAllLayer = 32782,
    kTypingSelectAllPage = 32783,
    kTypingSelectAllConfigurations = 32784,
};

enum LabelCommand : int {
    kLabelFontCommand = 32854,
    kJustifyCommand = 32964,
    kJustifyToolCommand = 33192,
};

bool IsTypingCommand(int id)
{
    switch (id) {
    case kTypingErase:
    case kTypingCopy:
    case kTypingCut:
    case kTypingPaste:
    case kTypingSelectAllLayer:
    case kTypingSelectAllPage:
    case kTypingSelectAllConfigurations: return true;
    default: return false;
    }
}

// The window as the text box sees it: zoom, scroll position and pixels.
class TypingShapeView : public symbols::CShapeView {
public:
    explicit TypingShapeView(CDravPageView& view) : m_view(view) {}
    void SetOnEscape(std::function<void()> onEscape) { m_onEscape = std::move(onEscape); }
    double GetZoom() const override { return m_view.Zoom(); }
    Point32 GetScrollPosition() const override { return {m_view.ScrollPosition().x(), m_view.ScrollPosition().y()}; }
    std::unique_ptr<platform::DeviceContext> GetClientDC() override
    {
        return std::make_unique<platform::RecordingDC>(platform::screenDeviceCaps());
    }
    void InvalidateDeviceRect(const Rect32& r, bool) override
    {
        m_view.viewport()->update(QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)).normalized());
    }
    void OnEditEscape() override
    {
        if (m_onEscape)
            m_onEscape();
    }

private:
    CDravPageView& m_view;
    std::function<void()> m_onEscape;
};

// The text box: Return ends typing (Shift+Return starts a new line), and so
// does the focus moving to another widget. Its own context menu takes the
// focus for a while, and the window losing activation keeps typing: the
// box has the focus again when the window is active again.
class LabelTextEdit : public symbols::CShapeTextEdit {
public:
    LabelTextEdit(TypingShapeView& view, QWidget* parent, symbols::CShapeText& text, QPoint click,
                  std::function<void()> onDone)
        : CShapeTextEdit(view, parent, text, click.x(), click.y()), m_onDone(std::move(onDone))
    {
    }
    void Silence() { m_onDone = nullptr; }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (enter && !(event->modifiers() & Qt::ShiftModifier)) {
            Done();
            return;
        }
        CShapeTextEdit::keyPressEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        CShapeTextEdit::focusOutEvent(event);
        if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
            Done();
    }

private:
    void Done()
    {
        if (m_onDone)
            m_onDone();
    }
    std::function<void()> m_onDone;
};

} // namespace

// One typing session with its text box. The box writes the text into the
// label when it closes, so it closes before the session ends.
class CDravPageView::LabelTypingBox {
public:
    LabelTypingBox(std::unique_ptr<LabelTyping> typing, CDravPageView& view)
        : m_typing(std::move(typing)), m_shapeView(view)
    {
    }
    ~LabelTypingBox() { Close(); }
    LabelTypingBox(const LabelTypingBox&) = delete;
    LabelTypingBox& operator=(const LabelTypingBox&) = delete;

    // Opens the box over the label; onDone is called by its Return, Escape
    // and focus loss.
    void Open(CDravPageView& view, QPoint click, const std::function<void()>& onDone)
    {
        m_shapeView.SetOnEscape(onDone);
        m_edit = std::make_unique<LabelTextEdit>(m_shapeView, view.viewport(), m_typing->Label().m_text, click, onDone);
    }
    LabelTextEdit* Edit() const { return m_edit.get(); }
    // Closes the box and ends the session; the label left on the page.
    CDravLabel* Close()
    {
        if (m_edit) {
            m_edit->Silence();
            m_shapeView.SetOnEscape(nullptr);
            m_edit->hide();
            m_edit.reset();
        }
        return m_typing->End();
    }

private:
    std::unique_ptr<LabelTyping> m_typing;
    TypingShapeView m_shapeView;
    std::unique_ptr<LabelTextEdit> m_edit;
};

bool CDravPageView::IsEditingText() const
{
    return m_typing != nullptr;
}

QPlainTextEdit* CDravPageView::LabelTextBox() const
{
    return m_typing ? m_typing->Edit() : nullptr;
}

void CDravPageView::BeginLabelTyping(const TextLabelStart& start)
{
    // A label starting its edit asks its view to type into it: that is
    // this call's own work.
    if (m_typing || m_typingStarts || !GetPage())
        return;
    StopMarkerBlink();
    std::unique_ptr<LabelTyping> typing;
    {
        const platform::ScopedValue<bool> starting(m_typingStarts, true);
        typing = LabelTyping::Begin(*GetPage(), *this, start);
    }
    if (!typing)
        return;
    // The box ends typing from its own events: later, once they are over,
    // and only if this is still the session typed.
    auto box = std::make_shared<LabelTypingBox>(std::move(typing), *this);
    const unsigned session = ++m_typingSession;
    const QPointer<CDravPageView> self(this);
    const auto onDone = [self, session] {
        QMetaObject::invokeMethod(
            self.data(),
            [self, session] {
                if (CDravPageView* view = self.data(); view != nullptr && view->m_typingSession == session)
                    view->EndLabelEdit();
            },
            Qt::QueuedConnection);
    };
    m_typing = box;
    const QPoint click = start.kind == TextLabelStart::Kind::Existing ? DrawingToPixel(start.at) : QPoint();
    box->Open(*this, click, onDone);
}

void CDravPageView::EndLabelEdit()
{
    // Whatever the end runs into sees typing over already.
    std::shared_ptr<LabelTypingBox> typing;
    typing.swap(m_typing);
    LabelTypingBox* box = typing.get();
    if (box == nullptr)
        return;
    const bool boxHadFocus = box->Edit() != nullptr && box->Edit()->hasFocus();
    if (CDravLabel* label = box->Close())
        InvalidateItemInAllPanes(*label);
    viewport()->update();
    AllowMarkerBlink();
    if (boxHadFocus)
        setFocus(Qt::OtherFocusReason);
}

// ---- commands while typing ----

std::optional<CommandState> CDravPageView::UpdateTypingCommand(int id) const
{
    const QPlainTextEdit* box = LabelTextBox();
    if (!box || !IsTypingCommand(id))
        return std::nullopt;
    switch (id) {
    case kTypingCopy:
    case kTypingCut: return CommandState{box->textCursor().hasSelection(), false};
    case kTypingPaste: {
        const QClipboard* clipboard = QGuiApplication::instance() ? QGuiApplication::clipboard() : nullptr;
        const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
        return CommandState{data && data->hasText(), false};
    }
    default: return CommandState{true, false};
    }
}

bool CDravPageView::OnTypingCommand(int id)
{
    LabelTextEdit* box = m_typing ? m_typing->Edit() : nullptr;
    if (!box || !IsTypingCommand(id))
        return false;
    switch (id) {
    case kTypingCopy: box->Copy(); break;
    case kTypingCut:
        box->Copy();
        box->textCursor().removeSelectedText();
        break;
    case kTypingErase: box->textCursor().removeSelectedText(); break;
    case kTypingPaste: {
        const QClipboard* clipboard = QGuiApplication::instance() ? QGuiApplication::clipboard() : nullptr;
        if (!clipboard) {
            platform::messages().show("Failed to open the Clipboard.", "Paste", platform::mb::IconError);
            break;
        }
        if (const QMimeData* data = clipboard->mimeData(); data && data->hasText())
            box->FitToText(platform::fromQString(data->text()));
        break;
    }
    default: // Select All
        box->activateWindow();
        box->setFocus(Qt::OtherFocusReason);
        box->selectAll();
        box->ensureCursorVisible();
        break;
    }
    return true;
}

// ---- Font and Text Justification ----

bool CDravPageView::HandlesLabelCommand(int id)
{
    return id == kLabelFontCommand || id == kJustifyCommand || id == kJustifyToolCommand;
}

CommandState CDravPageView::UpdateLabelCommand(int) const
{
    return {!IsEditingText() && GetPage() != nullptr, false};
}

void CDravPageView::OnLabelCommand(int id)
{
    CDravPage* page = GetPage();
    if (IsEditingText() || !page) {
        platform::messages().beep(platform::mb::IconError);
        return;
    }
    const LabelStyle style = CurrentLabelStyle(*page, m_drawing);
    if (id == kLabelFontCommand) {
        const double dpi = platform::screenDeviceCaps().logPixelsY;
        const platform::LogFont screen = LabelFontToScreen(style.font, dpi);
        std::optional<platform::LogFont> chosen;
        if (chooseLabelFont) {
            chosen = chooseLabelFont(screen);
        } else {
            bool ok = false;
            const QFont font = QFontDialog::getFont(&ok, platform::qfontFromLogFont(screen, screen.height), this,
                                                    QStringLiteral("Font"), QFontDialog::ScalableFonts);
            if (ok) {
                chosen = screen;
                platform::takeQFontIntoLogFont(font, *chosen);
            }
        }
        if (chosen)
            ApplyLabelFont(*page, m_drawing, *this, LabelFontFromScreen(*chosen, dpi));
    } else {
        std::optional<int> chosen;
        if (chooseJustification) {
            chosen = chooseJustification(style.justification);
        } else {
            CTextJustifyDlg dialog(style.justification, this);
            if (dialog.exec() == QDialog::Accepted)
                chosen = dialog.Justification();
        }
        if (chosen)
            ApplyLabelJustification(*page, m_drawing, *this, CTextJustifyDlg::KnownJustification(*chosen));
    }
    InvalidateAll();
}

} // namespace schematic
