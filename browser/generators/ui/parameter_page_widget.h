// A parameter page (PULSE, SIN, SFFM or EXP) as a widget: the waveform's
// picture on the left, the fields in a group named after the kind on the
// right, the buttons below.
#pragma once

#include "browser/generators/parameter_page.h"
#include "browser/generators/ui/generator_page_base.h"

#include <vector>

class QLineEdit;

namespace browser::generators {

class ParameterPageWidget : public GeneratorPageBase {
public:
    ParameterPageWidget(ParameterPage& model, HelpFunction help);

    bool ExchangeData(bool save) override;

private:
    void InitializeFields() override { ExchangeData(false); }
    void OkClicked() override;

    ParameterPage& model_;
    std::vector<QLineEdit*> fields_;
};

} // namespace browser::generators
