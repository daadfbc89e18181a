/*
 * Shows the two kinds of message box as modal Qt dialogs and returns the answer as a number.
 * RunCustomBox picks the class by the request's `big` flag. Each constructor converts the texts,
 * creates the buttons, measures the text in pixels and has the layout functions compute a
 * BoxGeometry, which apply copies onto the widgets. There is no Qt layout manager, so the children
 * move only through apply. A button press or reject ends the dialog through done, and exec hands
 * that id back through DoModal.
 */
#include "platform/message_box_dialog.h"

#include "platform/qt_text.h"
#include "platform/text.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <new>

namespace platform {

namespace {

DialogUnits unitsOf(const QWidget& w)
{
    const QFontMetrics fm(w.font());
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The 52 letters divided by 26 give twice the average width, and adding 1 before halving
    // rounds it: an advance of 390 gives 15, then 8. The lower bound of 1 on the next line keeps
    // the box from collapsing to nothing.
    const int average = (fm.horizontalAdvance(alphabet) / 26 + 1) / 2;
    return {std::max(1, average), std::max(1, fm.height())};
}

QStyle::StandardPixmap pixmapOf(BoxIcon icon)
{
    switch (icon) {
    case BoxIcon::Error: return QStyle::SP_MessageBoxCritical;
    case BoxIcon::Question: return QStyle::SP_MessageBoxQuestion;
    case BoxIcon::Warning: return QStyle::SP_MessageBoxWarning;
    default: return QStyle::SP_MessageBoxInformation;
    }
}

// Puts the style's icon into the label; false when there is none to show.
bool setIcon(QLabel& label, std::uint32_t style, int size)
{
    const BoxIcon icon = IconOfStyle(style);
    if (icon == BoxIcon::None)
        return false;
    const QIcon shown = label.style()->standardIcon(pixmapOf(icon), nullptr, &label);
    if (shown.isNull())
        return false;
    label.setPixmap(shown.pixmap(size, size));
    return true;
}

// Widest line plus one blank, and the lines' heights; lines end at CR, LF
// or CR LF.
QSize textExtent(const QFontMetrics& fm, const QString& text)
{
    QString unified = text;
    // CR LF goes first, otherwise it would count as two line ends. An empty text still splits into
    // one empty line, so it measures one line high.
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar('\r'), QChar('\n'));
    const QStringList lines = unified.split(QChar('\n'));
    int widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, fm.horizontalAdvance(line));
    return {widest + fm.horizontalAdvance(QChar(' ')), fm.lineSpacing() * static_cast<int>(lines.size())};
}

void place(QWidget* w, const BoxRect& r)
{
    w->setGeometry(r.left, r.top, r.width, r.height);
}

// Creates all three buttons whatever the request holds, because apply places each array entry;
// those without a caption are hidden. The dialog owns them as their parent.
void makeButtons(QDialog& box, const CustomBox& request, std::array<QPushButton*, 3>& buttons,
                 const std::function<void(int)>& pressed)
{
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        buttons[i] = new QPushButton(&box);
        buttons[i]->setObjectName(QStringLiteral("button%1").arg(1001 + static_cast<int>(i)));
        buttons[i]->setAutoDefault(true); // Enter presses the button that has the focus
        if (i < request.buttons.size())
            buttons[i]->setText(toQString(request.buttons[i]));
        else
            buttons[i]->hide();
        const int id = 1001 + static_cast<int>(i);
        // The lambda keeps its own copy of `pressed`, since the function object the constructors
        // pass is a temporary that is gone before the first click.
        QObject::connect(buttons[i], &QPushButton::clicked, &box, [pressed, id] { pressed(id); });
    }
}

// A request without captions counts as one button and a longer list as three, which keeps layout
// and focus indices inside the arrays.
int countOf(const CustomBox& box)
{
    return std::clamp(static_cast<int>(box.buttons.size()), 1, 3);
}

void beepFor(std::uint32_t style)
{
    if (BeepsForStyle(style))
        QApplication::beep();
}

} // namespace

CMsgBoxDlg::CMsgBoxDlg(const CustomBox& box, QWidget* parent)
    : QDialog(parent), box_(box), icon_(new QLabel(this)), text_(new QLabel(this))
{
    setWindowTitle(box.caption.empty() ? QStringLiteral("Message")
                                       : QString::fromStdString(messageTextToUtf8(box.caption)));
    icon_->setObjectName(QStringLiteral("icon"));
    text_->setObjectName(QStringLiteral("text"));
    text_->setTextFormat(Qt::PlainText);
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const QString text = QString::fromStdString(messageTextToUtf8(box.text));
    text_->setText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace('\r', '\n'));
    // OnButton is virtual and looked up at the click, so an override in a derived class is
    // reached.
    makeButtons(*this, box, buttons_, [this](int id) { OnButton(id); });
    const BoxGeometry tmpl = SmallBoxTemplate(unitsOf(*this));
    // The icon actually found, not the one the style asks for, decides whether the text moves into
    // the icon's place.
    const bool icon = setIcon(*icon_, box.style, tmpl.icon.width);
    icon_->setVisible(icon);
    const QSize extent = textExtent(QFontMetrics(font()), text);
    apply(LayoutSmallBox(tmpl, extent.width(), extent.height(), icon, countOf(box)));
}

void CMsgBoxDlg::apply(const BoxGeometry& g)
{
    laid_out_ = g;
    place(icon_, g.icon);
    place(text_, g.text);
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        place(buttons_[i], g.buttons[i]);
    setFixedSize(g.width, g.height);
}

int CMsgBoxDlg::DoModal()
{
    beepFor(box_.style);
    // An index outside the visible buttons is pulled to the nearest one: with two buttons, 5
    // becomes 1 and -1 becomes 0. A hidden button could not take the focus.
    const auto focus = static_cast<std::size_t>(std::clamp(box_.focus, 0, countOf(box_) - 1));
    buttons_[focus]->setFocus();
    return exec();
}

void CMsgBoxDlg::OnButton(int id)
{
    done(id);
}

// Qt sends Escape and the close box here. The inherited version would end with 0, which
// RunCustomBox uses for a box that could not be made.
void CMsgBoxDlg::reject()
{
    done(id::Cancel);
}

CBigMessageBox::CBigMessageBox(const CustomBox& box, QWidget* parent)
    : QDialog(parent), box_(box), icon_(new QLabel(this)), edit_(new QPlainTextEdit(this))
{
    setWindowTitle(box.caption.empty() ? QStringLiteral("Dialog")
                                       : QString::fromStdString(messageTextToUtf8(box.caption)));
    setSizeGripEnabled(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    icon_->setObjectName(QStringLiteral("icon"));
    edit_->setObjectName(QStringLiteral("text"));
    edit_->setReadOnly(true);
    edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    const QString text = QString::fromStdString(messageTextToUtf8(box.text));
    edit_->setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    makeButtons(*this, box, buttons_, [this](int id) { done(id); });
    buttons_[0]->setDefault(true);
    template_ = BigBoxTemplate(unitsOf(*this));
    const bool icon = setIcon(*icon_, box.style, template_.icon.width);
    icon_->setVisible(icon);
    QSize extent = textExtent(QFontMetrics(edit_->font()), text);
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Both scroll bars are always shown and take their room from inside the edit, as does the
    // frame on each side. With a bar of 16 and a frame of 1, the text needs 18 more pixels each
    // way.
    extent += QSize(bar + 2 * edit_->frameWidth(), bar + 2 * edit_->frameWidth());
    laid_out_ = LayoutBigBox(template_, extent.width(), extent.height(), icon, countOf(box));
    apply(laid_out_);
    setMinimumSize(template_.width, template_.height);
    // Comes after laid_out_ is set, so the resize event for this very size finds nothing to do.
    resize(laid_out_.width, laid_out_.height);
}

QString CBigMessageBox::shownText() const
{
    return edit_->toPlainText();
}

void CBigMessageBox::apply(const BoxGeometry& g)
{
    place(icon_, g.icon);
    place(edit_, g.text);
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        place(buttons_[i], g.buttons[i]);
}

// Before the constructor has laid the box out, laid_out_ has width 0 and events are passed over.
// Later each layout starts from the previous one, so laid_out_ must be replaced with every change
// or the differences would be added wrongly.
void CBigMessageBox::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (laid_out_.width <= 0 ||
        (event->size().width() == laid_out_.width && event->size().height() == laid_out_.height))
        return;
    laid_out_ = ResizeBigBox(laid_out_, template_, event->size().width(), event->size().height(), countOf(box_));
    apply(laid_out_);
}

int CBigMessageBox::DoModal()
{
    beepFor(box_.style);
    return exec();
}

void CBigMessageBox::reject()
{
    done(id::Cancel);
}

// Without a parent the active window serves, and if there is none either, the dialog has no
// parent. Only std::bad_alloc is turned into 0; other exceptions pass through.
int RunCustomBox(const CustomBox& box, QWidget* parent)
{
    if (!parent)
        parent = QApplication::activeWindow();
    try {
        if (box.big) {
            CBigMessageBox dialog(box, parent);
            return dialog.DoModal();
        }
        CMsgBoxDlg dialog(box, parent);
        return dialog.DoModal();
    } catch (const std::bad_alloc&) {
        std::fputs("Unable to create dialog.\n", stderr);
        return 0;
    }
}

} // namespace platform
