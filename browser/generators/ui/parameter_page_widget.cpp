/*
 * Builds a waveform page from its model's specification: one line editor per field, the picture
 * and the buttons. Text moves between the editors and the model by position, as it was typed,
 * without any check here. OK stores the fields, has the model build its output text and ends the
 * sheet with the page's template number.
 */
#include "browser/generators/ui/parameter_page_widget.h"

#include "browser/generators/ui/waveform_picture.h"
#include "common/dialogs/ui/dialog_controls.h"
#include "platform/qt_text.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace browser::generators {

ParameterPageWidget::ParameterPageWidget(ParameterPage& model, HelpFunction help)
    : GeneratorPageBase(model.spec().templateId, model.spec().helpTopic, std::move(help)), model_(model)
{
    const ParameterPageSpec& spec = model.spec();
    auto* group = new QGroupBox(spec.kind, this);
    auto* form = new QFormLayout(group);
    for (const ParameterField& field : spec.fields) {
        auto* edit = korvalen::NamedControl(new QLineEdit(group), field.controlId);
        form->addRow(field.label, edit);
        // Kept in the order of spec.fields, because ExchangeData pairs editor i with parameter i.
        // The model must hold at least as many parameters as there are fields.
        fields_.push_back(edit);
    }
    auto* top = new QHBoxLayout;
    top->addWidget(korvalen::NamedControl(new WaveformPictureWidget(spec.picture, this), spec.pictureControlId), 1);
    top->addWidget(group);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(ButtonRow(spec.cancelId, spec.deleteId, spec.helpId));
}

bool ParameterPageWidget::ExchangeData(bool save)
{
    if (save) {
        std::vector<std::string> shown;
        for (const QLineEdit* field : fields_)
            shown.push_back(platform::fromQString(field->text()));
        model_.Store(shown);
    } else {
        for (std::size_t i = 0; i < fields_.size(); ++i)
            fields_[i]->setText(platform::toQString(model_.parameters()[i]));
    }
    return true;
}

void ParameterPageWidget::OkClicked()
{
    ExchangeData(true);
    // Must follow the storing, or the text would be built from the values held before the user's
    // last edits.
    model_.BuildOutputText();
    EndSheet(templateId());
}

} // namespace browser::generators
