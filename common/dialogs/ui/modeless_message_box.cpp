/*
 * Shows a one-button box that does not block and deletes itself on closing. The button and reject
 * both end in CloseBox, which clears the caller's pointer. That pointer variable must outlive the
 * box, since the box writes to it.
 */
#include "common/dialogs/ui/modeless_message_box.h"

#include "common/dialogs/message_box.h"

#include <QApplication>

namespace korvalen {

CModelessMsgBox::CModelessMsgBox(const platform::CustomBox& box, CModelessMsgBox** holder, QWidget* parent)
    : CMsgBoxDlg(box, parent), holder_(holder)
{
    setModal(false);
}

void CModelessMsgBox::OnButton(int)
{
    CloseBox();
}

void CModelessMsgBox::reject()
{
    CloseBox();
}

void CModelessMsgBox::CloseBox()
{
    // The holder may by now point to a newer box, which must stay recorded.
    if (holder_ && *holder_ == this)
        *holder_ = nullptr;
    holder_ = nullptr;
    hide();
    // Deletion waits for the event loop because the box's own handlers are still running.
    deleteLater();
}

CModelessMsgBox* CustomModelessMessageBox(CModelessMsgBox** holder, const char* text, const char* button,
                                          std::uint32_t style, const char* caption, QWidget* parent)
{
    if (!text || !button || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    auto* box = new CModelessMsgBox(CustomBoxOf(text, button, nullptr, nullptr, style, caption, false), holder,
                                    parent ? parent : QApplication::activeWindow());
    box->show();
    if (holder)
        *holder = box;
    return box;
}

} // namespace korvalen
