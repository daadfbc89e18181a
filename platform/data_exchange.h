// Dialog data exchange: the object that the DDX_ and DDV_ functions of the
// dialogs receive. It says in which direction data moves (controls into the
// dialog's members, or members into the controls), finds a dialog's controls by
// their numeric ids, remembers the last control prepared for an exchange and
// fails the exchange with the focus on that control.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <utility>

class QWidget;

namespace platform {

// Thrown by DataExchange::fail(). A dialog catches it around its exchange and
// stays open; the user has already been told what is wrong.
class DataExchangeFailure : public std::runtime_error {
public:
    explicit DataExchangeFailure(int controlId) : std::runtime_error("data exchange failed"), controlId_(controlId) {}
    // The id of the control that refused its value (0 when none was prepared).
    int controlId() const noexcept { return controlId_; }

private:
    int controlId_;
};

class DataExchange {
public:
    // saveAndValidate: true while the controls are read into the dialog's data
    // (and validated), false while the data is written into the controls.
    DataExchange(QWidget* dialog, bool saveAndValidate) : dialog_(dialog), saving_(saveAndValidate) {}

    bool saveAndValidate() const noexcept { return saving_; }
    QWidget* dialog() const noexcept { return dialog_; }

    // The dialog registers each control under its id; a later registration of
    // the same id replaces the earlier one.
    void addControl(int id, QWidget* control) { controls_[id] = control; }
    // The control with this id, or nullptr when there is none.
    QWidget* control(int id) const;

    // Looks up a control for an exchange and remembers it as the one that
    // fail() puts the focus on. Returns nullptr for an unknown id (the exchange
    // functions then leave their data alone).
    QWidget* prepareControl(int id);
    // The same for an edit control: fail() also selects its whole text.
    QWidget* prepareEditControl(int id);

    QWidget* lastControl() const noexcept { return last_; }
    int lastControlId() const noexcept { return lastId_; }

    // Caption of the message boxes that exchange functions show; empty means
    // the application's name.
    void setCaption(std::string caption) { caption_ = std::move(caption); }
    std::string caption() const;

    // Fails the exchange: focus (and, for an edit control, the selection of its
    // whole text) goes to the last prepared control, then DataExchangeFailure
    // is thrown.
    [[noreturn]] void fail();

private:
    QWidget* dialog_;
    bool saving_;
    std::map<int, QWidget*> controls_;
    QWidget* last_ = nullptr;
    int lastId_ = 0;
    bool lastIsEdit_ = false;
    std::string caption_;
};

// The text of a control as Windows-1252 bytes: the "text" property of line
// edits, labels, buttons and combo boxes, the plain text of text edits, else
// the window title. A null control has the empty text.
std::string controlText(const QWidget* control);
// Sets the text of a control the same way (nothing happens for nullptr).
void setControlText(QWidget* control, const std::string& text);

// Exchanges a text member with an edit control: reads the control's text when
// saving, writes the member into the control otherwise.
void exchangeText(DataExchange& dx, int id, std::string& value);

} // namespace platform
