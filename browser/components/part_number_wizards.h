// The part-number wizards as data: for each wizard-built family the window's
// caption, its radio groups (title, button texts in index order, the labels
// that sort the buttons, the default choice) and its Value field. One window
// shows any of them; the letters a choice stands for live in the family's
// grammar (part_number_families), not here.
#pragma once

#include "browser/components/part_number_families.h"

#include <string_view>
#include <vector>

namespace browser::components {

// A line inside a radio group: a button (which takes the next index), a
// label heading the buttons after it, or a note after the button before it.
enum class WizardLineKind {
    Button,
    MultiLineButton, // a button whose text is broken after its first ", "
    Heading,
    Note,
};

struct WizardLine {
    WizardLineKind kind;
    std::string_view text;
};

struct WizardGroup {
    WizardMember member;
    std::string_view title;
    std::vector<WizardLine> lines;
    int defaultIndex = 0;
    // The buttons show the preset choice and do not respond to the user.
    bool inert = false;
    // The choice is remembered from one OK to the next construction.
    bool remembered = false;
};

// One wizard: its groups in index order of the members, and whether the
// Value field only shows the value (the user picked it from a table).
struct WizardForm {
    PartFamily family;
    std::string_view caption;
    std::vector<WizardGroup> groups;
    bool valueReadOnly = false;
};

// The wizard of a family (Rn and Rnc90 have one each); nullptr for families
// without one.
const WizardForm* FindWizardForm(PartFamily family);

// Every wizard, in the order of the families.
const std::vector<WizardForm>& AllWizardForms();

// The number of buttons (not labels) of a group.
int ButtonCount(const WizardGroup& group);

// The group of a member; nullptr when the wizard has none.
const WizardGroup* GroupOf(const WizardForm& form, WizardMember member);

// The choices the wizards remember between runs, kept by whoever lives as
// long as the wizards' user (the browser library's user interface).
struct WizardMemory {
    struct Kept {
        PartFamily family;
        WizardChoices choices;
    };
    std::vector<Kept> kept;
};

// A wizard's choices as its construction sets them: each group's default,
// or what memory kept for its remembered groups; members without a group
// stay -1 and the value is empty.
WizardChoices StartChoices(const WizardForm& form, const WizardMemory& memory);

// After OK: memory keeps the remembered groups' choices.
void RememberChoices(const WizardForm& form, const WizardChoices& choices, WizardMemory& memory);

} // namespace browser::components
