// The suite's modeless message box: the small box with one button of the
// caller's caption that stays open beside the windows it is about and
// deletes itself when closed. The caller keeps a pointer to it (the holder)
// that the box clears as it closes, so the caller can tell whether it is
// still open.
#pragma once

#include "platform/message_box_dialog.h"

#include <cstdint>

namespace korvalen {

class CModelessMsgBox : public platform::CMsgBoxDlg {
public:
    // holder may be null: then nothing is told of the closing.
    CModelessMsgBox(const platform::CustomBox& box, CModelessMsgBox** holder, QWidget* parent);

protected:
    // The button, Escape and the close box all close the box.
    void OnButton(int id) override;
    void reject() override;

private:
    void CloseBox();

    CModelessMsgBox** holder_;
};

// Shows a modeless box with one button (no beep: a caller that wants one
// sounds it first) and stores it in *holder; the box clears *holder and
// deletes itself when closed. The arguments follow CustomMessageBox
// (common/dialogs/message_box.h). Null when the box cannot be made (no
// text or button caption, or no application with windows).
CModelessMsgBox* CustomModelessMessageBox(CModelessMsgBox** holder, const char* text, const char* button,
                                          std::uint32_t style, const char* caption, QWidget* parent);

} // namespace korvalen
