// What the six waveform pages share as widgets: a page of the sheet over one
// of the source's page models, its row of OK, Cancel, Delete and Help
// buttons, and the sheet's help.
#pragma once

#include "browser/sheet/ui/property_sheet.h"

#include <functional>

class QHBoxLayout;

namespace browser::generators {

// Opens the help topic of a page.
using HelpFunction = std::function<void(int topic)>;

class GeneratorPageBase : public CPropertyPageBase {
public:
    GeneratorPageBase(int templateId, int helpTopic, HelpFunction help);

    // The waveform pages edit no part property; the sheet runs them without
    // a part, so this is never asked.
    Kind kind() const override { return Kind::Label; }

    void InitializePage() override;

protected:
    // The page's own initialization (the base marks the page initialized
    // after it).
    virtual void InitializeFields() = 0;
    virtual void OkClicked() = 0;
    virtual void CancelClicked() { EndSheet(2); }
    virtual void DeleteClicked() { EndSheet(1035); }
    void HelpClicked() const;

    // The OK (1), Cancel, Delete and Help buttons with the page's ids,
    // right-aligned.
    QHBoxLayout* ButtonRow(int cancelId, int deleteId, int helpId);

private:
    int helpTopic_;
    HelpFunction help_;
};

} // namespace browser::generators
