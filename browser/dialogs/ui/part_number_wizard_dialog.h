// The part-number wizard window: one window for every wizard-built family,
// laid out from the family's WizardForm (a radio group per member, the
// Value field, OK and Cancel). It holds no part-number knowledge: the
// builder presets its choices, runs it and reads the choices after OK.
#pragma once

#include "browser/components/part_number_wizards.h"

#include <QDialog>

#include <vector>

class QButtonGroup;
class QLineEdit;
class QRadioButton;

namespace browser {

class CPartNumberWizardDlg : public QDialog {
public:
    // start: the members and the value the window opens with.
    CPartNumberWizardDlg(const components::WizardForm& form, components::WizardChoices start,
                         QWidget* parent = nullptr);

    // After OK the choices the controls showed; otherwise those it started
    // from.
    const components::WizardChoices& choices() const { return choices_; }

    // The button at index of a member's group; nullptr when there is none.
    QRadioButton* button(components::WizardMember member, int index) const;
    QLineEdit* valueField() const { return value_; }

    void accept() override;

private:
    struct ShownGroup {
        components::WizardMember member;
        QButtonGroup* buttons;
    };
    QWidget* MakeGroupBox(const components::WizardGroup& group);

    components::WizardChoices choices_;
    QLineEdit* value_;
    std::vector<ShownGroup> groups_;
};

} // namespace browser
