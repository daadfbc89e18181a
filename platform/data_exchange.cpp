/*
 * Moves values between a dialog's widgets and its data, and converts between Qt strings and the
 * program's byte strings. An exchange function first prepares its control, which records it as the
 * current one, then reads or writes it according to the direction held by the DataExchange. fail()
 * relies on that record, so a check must run before the next control is prepared. The text
 * functions try the widget classes in turn and fall back to a property or the window title.
 */
#include "platform/data_exchange.h"

#include "platform/qt_text.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVariant>
#include <QWidget>

namespace platform {

QWidget* DataExchange::control(int id) const
{
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

QWidget* DataExchange::prepareControl(int id)
{
    // Recorded even when the lookup finds nothing: fail() then moves no focus but still reports
    // this id.
    last_ = control(id);
    lastId_ = id;
    lastIsEdit_ = false;
    return last_;
}

QWidget* DataExchange::prepareEditControl(int id)
{
    // prepareControl() clears the edit mark, so it has to be set afterwards.
    prepareControl(id);
    lastIsEdit_ = true;
    return last_;
}

std::string DataExchange::caption() const
{
    if (!caption_.empty())
        return caption_;
    return fromQString(QCoreApplication::applicationName());
}

void DataExchange::fail()
{
    if (last_) {
        last_->setFocus(Qt::OtherFocusReason);
        if (lastIsEdit_) {
            // The three edit classes share no selectAll() in a common base, hence the separate
            // casts.
            if (auto* edit = qobject_cast<QLineEdit*>(last_))
                edit->selectAll();
            else if (auto* text = qobject_cast<QTextEdit*>(last_))
                text->selectAll();
            else if (auto* plain = qobject_cast<QPlainTextEdit*>(last_))
                plain->selectAll();
        }
    }
    throw DataExchangeFailure(lastId_);
}

std::string controlText(const QWidget* control)
{
    if (!control)
        return {};
    if (auto* edit = qobject_cast<const QLineEdit*>(control))
        return fromQString(edit->text());
    if (auto* combo = qobject_cast<const QComboBox*>(control))
        return fromQString(combo->currentText());
    if (auto* text = qobject_cast<const QTextEdit*>(control))
        return fromQString(text->toPlainText());
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(control))
        return fromQString(plain->toPlainText());
    // An invalid variant means that the widget has no such property, unlike one whose text is
    // empty.
    QVariant v = control->property("text");
    if (v.isValid())
        return fromQString(v.toString());
    return fromQString(control->windowTitle());
}

void setControlText(QWidget* control, const std::string& text)
{
    if (!control)
        return;
    QString q = toQString(text);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(q);
        return;
    }
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // A fixed list can show its own entries and nothing else; a text that is not among them
        // gives index -1, which clears the selection.
        if (combo->isEditable())
            combo->setEditText(q);
        else
            combo->setCurrentIndex(combo->findText(q));
        return;
    }
    if (auto* textEdit = qobject_cast<QTextEdit*>(control)) {
        textEdit->setPlainText(q);
        return;
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
        plain->setPlainText(q);
        return;
    }
    if (control->property("text").isValid()) {
        control->setProperty("text", q);
        return;
    }
    control->setWindowTitle(q);
}

void exchangeText(DataExchange& dx, int id, std::string& value)
{
    QWidget* w = dx.prepareEditControl(id);
    if (!w)
        return;
    if (dx.saveAndValidate())
        value = controlText(w);
    else
        setControlText(w, value);
}

} // namespace platform
