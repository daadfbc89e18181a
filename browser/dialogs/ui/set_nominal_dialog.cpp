/*
 * Asks for a nominal method, a tolerance method and the numbers they use, and hands back one
 * LimitRequest. OK and "by Tol" both go through ReadControls, which checks the numbers and fills
 * request_ only when all of them pass. The two ways out differ in byTolerance, which OK clears and
 * "by Tol" fills, and in the dialog result. RunSetMeasLimits copies the methods back to the
 * caller's settings for either of these results.
 */
#include "browser/dialogs/ui/set_nominal_dialog.h"

#include "browser/parts/spice_value_controls.h"
#include "common/dialogs/ui/dialog_buttons.h"
#include "common/dialogs/ui/dialog_controls.h"
#include "platform/data_exchange.h"
#include "platform/message_service.h"
#include "platform/qt_text.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <array>

namespace browser {

using korvalen::NamedControl;

namespace {

// A caption's position is its button id, and that id is cast to and from the method enum, so the
// order here must match the values of NominalMethod and, below, of ToleranceMethod.
constexpr std::array<const char*, 3> kNominalCaptions{"Mean", "Last Measurements", "Unchanged"};
constexpr std::array<const char*, 5> kToleranceCaptions{"Sigma Limit", "Default", "Expand to Pass", "Unchanged",
                                                        "Value"};

// Builds a titled column of radio buttons with ids 0 to N-1 and returns the group through the
// reference. The button group belongs to owner, while the box goes to whichever layout takes it. A
// checked index without a button leaves the whole group unchecked.
template <std::size_t N>
QGroupBox* RadioGroup(const char* title, const std::array<const char*, N>& captions, int checked, QButtonGroup*& group,
                      QWidget* owner)
{
    auto* box = new QGroupBox(QString::fromLatin1(title));
    auto* column = new QVBoxLayout(box);
    group = new QButtonGroup(owner);
    for (std::size_t i = 0; i < N; ++i) {
        auto* radio = new QRadioButton(QString::fromLatin1(captions[i]));
        group->addButton(radio, static_cast<int>(i));
        column->addWidget(radio);
    }
    if (QAbstractButton* button = group->button(checked))
        button->setChecked(true);
    return box;
}

// "%g" keeps six significant digits, so a sigma of 1.2345678 is shown as 1.23457, and ReadControls
// reads that shorter number back from the field.
std::string NumberText(double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

} // namespace

CSetMeasLimitsDlg::CSetMeasLimitsDlg(const LimitMethodSettings& remembered, ToleranceAsk askTolerance, QWidget* parent)
    : QDialog(parent), askTolerance_(std::move(askTolerance))
{
    request_.methods = remembered;
    setWindowTitle(QStringLiteral("Set Measurement Limits"));
    auto* note = new QLabel(QStringLiteral("The selected nominal and tolerance methods will be applied to all "
                                           "measurements contained in the selected tree leaf."));
    note->setWordWrap(true);

    value_ = NamedControl(new QLineEdit, CSetMeasLimitsDlg::kValueField);
    SetWindowSpiceValue(value_, remembered.value);
    sigma_ = NamedControl(new QLineEdit, CSetMeasLimitsDlg::kSigmaField);
    sigma_->setText(platform::toQString(NumberText(remembered.sigma)));
    probability_ = NamedControl(new QLineEdit, CSetMeasLimitsDlg::kProbabilityField);
    probability_->setReadOnly(true);
    // Called once by hand because textEdited reports only the user's typing, not setText(). Both
    // sigma_ and probability_ must exist by now.
    ShowProbability();
    connect(sigma_, &QLineEdit::textEdited, this, [this] { ShowProbability(); });

    auto* numbers = new QFormLayout;
    numbers->addRow(QStringLiteral("Value"), value_);
    numbers->addRow(QStringLiteral("Sigma"), sigma_);
    numbers->addRow(QStringLiteral("Probability(sigma)"), probability_);

    auto* groups = new QHBoxLayout;
    groups->addWidget(RadioGroup("Nominal", kNominalCaptions, static_cast<int>(remembered.nominal), nominal_, this));
    groups->addWidget(
        RadioGroup("Tolerance", kToleranceCaptions, static_cast<int>(remembered.tolerance), tolerance_, this));
    groups->addLayout(numbers);

    skipAlarmed_ = NamedControl(new QCheckBox(QStringLiteral("Skip test groups if Report Alarm is set")),
                                CSetMeasLimitsDlg::kSkipAlarmedBox);
    // The check boxes are not part of LimitMethodSettings, so each new window starts with skipping
    // on and symmetry off, whatever was chosen last time.
    skipAlarmed_->setChecked(true);
    symmetry_ = NamedControl(new QCheckBox(QStringLiteral("with symmetry")), CSetMeasLimitsDlg::kSymmetryBox);

    auto* buttons = korvalen::OkCancelHelpButtons(*this, onHelp_);
    auto* byTol = NamedControl(buttons->addButton(QStringLiteral("by Tol"), QDialogButtonBox::ActionRole),
                               CSetMeasLimitsDlg::kByTolButton);
    // Tests the member and not the parameter, which was moved from in the initializer list.
    byTol->setEnabled(static_cast<bool>(askTolerance_));
    connect(byTol, &QPushButton::clicked, this, [this] { OnByTol(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addLayout(groups);
    layout->addWidget(skipAlarmed_);
    layout->addWidget(symmetry_);
    layout->addWidget(buttons);
}

QAbstractButton* CSetMeasLimitsDlg::nominalRadio(NominalMethod method) const
{
    return nominal_->button(static_cast<int>(method));
}

QAbstractButton* CSetMeasLimitsDlg::toleranceRadio(ToleranceMethod method) const
{
    return tolerance_->button(static_cast<int>(method));
}

void CSetMeasLimitsDlg::ShowProbability()
{
    bool ok = false;
    const double sigma = sigma_->text().trimmed().toDouble(&ok);
    // Text that is not a number, such as an empty field, blanks the probability so that no
    // outdated figure stays beside it.
    probability_->setText(ok ? platform::toQString(SigmaProbabilityText(sigma)) : QString());
}

// Checks Value first and then Sigma, showing a message for the first one that fails. Returns false
// when a DataExchangeFailure ends the read, and the callers then keep the window open.
bool CSetMeasLimitsDlg::ReadControls()
{
    platform::DataExchange dx(this, true);
    dx.addControl(CSetMeasLimitsDlg::kValueField, value_);
    dx.addControl(CSetMeasLimitsDlg::kSigmaField, sigma_);
    // Works on a copy, so a failed read leaves request_ as it was, even if Value had already been
    // taken over when Sigma was refused.
    LimitRequest read = request_;
    try {
        DDX_SpiceValue(dx, CSetMeasLimitsDlg::kValueField, read.methods.value);
        if (const std::string message = LimitValueRangeMessage(read.methods.value); !message.empty()) {
            platform::messages().show(message, dx.caption(), platform::mb::Ok | platform::mb::IconWarning);
            dx.fail();
        }
        dx.prepareEditControl(CSetMeasLimitsDlg::kSigmaField);
        bool ok = false;
        read.methods.sigma = sigma_->text().trimmed().toDouble(&ok);
        // The range is checked only once the text has parsed; "abc" or an empty field gets the
        // plain request for a number instead.
        const std::string message = ok ? SigmaRangeMessage(read.methods.sigma) : "Please enter a number.";
        if (!message.empty()) {
            platform::messages().show(message, dx.caption(), platform::mb::Ok | platform::mb::IconWarning);
            dx.fail();
        }
    } catch (const platform::DataExchangeFailure&) {
        return false;
    }
    read.methods.nominal = static_cast<NominalMethod>(nominal_->checkedId());
    read.methods.tolerance = static_cast<ToleranceMethod>(tolerance_->checkedId());
    read.skipAlarmedTests = skipAlarmed_->isChecked();
    read.withSymmetry = symmetry_->isChecked();
    request_ = read;
    return true;
}

void CSetMeasLimitsDlg::accept()
{
    if (!ReadControls())
        return;
    // Drops tolerance limits so that the request asks for the chosen methods only.
    request_.byTolerance.reset();
    QDialog::accept();
}

void CSetMeasLimitsDlg::OnByTol()
{
    // The controls are read before the tolerance dialog opens, so a bad number is reported first.
    // Cancelling that dialog returns to this window, which stays open.
    if (!askTolerance_ || !ReadControls())
        return;
    std::optional<LimitsByTolerance> limits = askTolerance_();
    if (!limits)
        return;
    request_.byTolerance = *limits;
    // done() ends the window directly, without passing through accept(), which would clear the
    // limits just stored.
    done(kSetLimitsByToleranceResult);
}

std::optional<LimitRequest> RunSetMeasLimits(LimitMethodSettings& remembered,
                                             CSetMeasLimitsDlg::ToleranceAsk askTolerance, QWidget* parent)
{
    CSetMeasLimitsDlg dialog(remembered, std::move(askTolerance), parent);
    const int result = dialog.exec();
    // Two results count as success: Accepted from OK and the separate number from "by Tol".
    // Anything else leaves the remembered settings untouched.
    if (result != QDialog::Accepted && result != kSetLimitsByToleranceResult)
        return std::nullopt;
    remembered = dialog.request().methods;
    return dialog.request();
}

} // namespace browser
