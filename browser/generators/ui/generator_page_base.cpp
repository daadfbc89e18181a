/*
 * Gives the waveform pages a common start-up, button row and help call. InitializePage runs the
 * sheet's own set-up, then the page's InitializeFields, and only then marks the page initialized.
 * The buttons lead to virtual handlers, so a page decides what to store before the sheet ends.
 */
#include "browser/generators/ui/generator_page_base.h"

#include "common/dialogs/ui/dialog_controls.h"

#include <QHBoxLayout>
#include <QPushButton>

#include <utility>

namespace browser::generators {

GeneratorPageBase::GeneratorPageBase(int templateId, int helpTopic, HelpFunction help)
    : CPropertyPageBase(templateId), helpTopic_(helpTopic), help_(std::move(help))
{
}

void GeneratorPageBase::InitializePage()
{
    CPropertyPageBase::InitializePage();
    InitializeFields();
    initialized = true;
}

void GeneratorPageBase::HelpClicked() const
{
    // Calling an empty std::function would throw, so a page without a help function ignores the
    // button.
    if (help_)
        help_(helpTopic_);
}

QHBoxLayout* GeneratorPageBase::ButtonRow(int cancelId, int deleteId, int helpId)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    const auto add = [this, row](const char* caption, int id, auto handler) {
        auto* button = korvalen::NamedControl(new QPushButton(caption, this), id);
        // Keeps a focused Cancel, Delete or Help button from taking over Return from OK.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, handler);
        row->addWidget(button);
        return button;
    };
    // Return in a value field ends the sheet as OK does.
    SetDefaultButton(add("OK", 1, [this] { OkClicked(); }));
    add("Cancel", cancelId, [this] { CancelClicked(); });
    add("Delete", deleteId, [this] { DeleteClicked(); });
    add("Help", helpId, [this] { HelpClicked(); });
    return row;
}

} // namespace browser::generators
