/*
 * Ties four text checks to edit controls through one shared helper, which either fills the control
 * or reads, trims, stores and tests its text.
 */
#include "setup/ui/statement_exchange.h"

#include "platform/data_exchange.h"
#include "setup/statement_checks.h"

#include <QWidget>

namespace setup {

namespace {

using Test = bool (*)(std::string_view text, bool enabled);

void exchangeChecked(platform::DataExchange& dx, int controlId, std::string& text, Test test, const char* message)
{
    QWidget* control = dx.prepareEditControl(controlId);
    if (!control)
        return;
    if (!dx.saveAndValidate()) {
        platform::setControlText(control, text);
        return;
    }
    // The trimmed text is stored before the test, so a refused entry still ends up in the caller's
    // string.
    text = TrimBlanks(platform::controlText(control));
    // The enabled state is read at the moment of the exchange, so a dialog has to enable or
    // disable the control beforehand.
    if (!test(text, control->isEnabled())) {
        ShowSetupMessage(message);
        dx.fail();
    }
}

} // namespace

void DDX_StatementValue(platform::DataExchange& dx, int controlId, std::string& text)
{
    // The lambda drops the enabled flag, so a statement value is tested even while its control is
    // disabled.
    exchangeChecked(
        dx, controlId, text, [](std::string_view t, bool) { return CheckStatementValue(t); }, kMsgStatementValue);
}

void DDX_SourceRefDes(platform::DataExchange& dx, int controlId, std::string& text)
{
    exchangeChecked(dx, controlId, text, CheckSourceRefDes, kMsgSourceRefDes);
}

void DDX_OutputNode(platform::DataExchange& dx, int controlId, std::string& text)
{
    exchangeChecked(dx, controlId, text, CheckOutputNode, kMsgOutputNode);
}

void DDX_OutputNodeList(platform::DataExchange& dx, int controlId, std::string& text)
{
    exchangeChecked(
        dx, controlId, text, [](std::string_view t, bool enabled) { return CheckOutputNodeList(t, enabled); },
        kMsgOutputNode);
}

} // namespace setup
