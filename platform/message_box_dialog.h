// The suite's message boxes as windows: the small box (text, optional icon,
// one to three buttons, sized to its text) and the big one (the text in a
// read-only scrollable edit, resizable by the user). Their geometry comes
// from platform/message_box_layout.h; the message service runs them.
#pragma once

#include "platform/message_box_layout.h"
#include "platform/message_service.h"

#include <QDialog>

#include <array>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace platform {

class CMsgBoxDlg : public QDialog {
public:
    CMsgBoxDlg(const CustomBox& box, QWidget* parent);
    // The id of the pressed button (1001 to 1003), or 2 for Escape and the
    // close box.
    int DoModal();
    const BoxGeometry& geometryLaidOut() const { return laid_out_; }

protected:
    // What a button press does; ends the box with the button's id.
    virtual void OnButton(int id);
    void reject() override;

private:
    void apply(const BoxGeometry& g);

    CustomBox box_;
    QLabel* icon_;
    QLabel* text_;
    std::array<QPushButton*, 3> buttons_{};
    BoxGeometry laid_out_;
};

class CBigMessageBox : public QDialog {
public:
    CBigMessageBox(const CustomBox& box, QWidget* parent);
    int DoModal();
    const BoxGeometry& geometryLaidOut() const { return laid_out_; }
    QString shownText() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void reject() override;

private:
    void apply(const BoxGeometry& g);

    CustomBox box_;
    QLabel* icon_;
    QPlainTextEdit* edit_;
    std::array<QPushButton*, 3> buttons_{};
    BoxGeometry template_;
    BoxGeometry laid_out_;
};

// Runs the box the request asks for; 0 when it cannot be made.
int RunCustomBox(const CustomBox& box, QWidget* parent);

} // namespace platform
