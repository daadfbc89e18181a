/*
 * Lets the user edit the run options in a modal dialog that works on a SimControlModel loaded from
 * the launcher's record. Check boxes and edit fields are kept in maps by control id; a click goes
 * to the model first and then the whole view is redrawn from it, because one control may change
 * others. The record is written when OK is pressed, and the controller reloads its options after
 * the dialog closes.
 */
#include "launcher/ui/run_options_dialog.h"

#include "launcher/launcher_state.h"
#include "launcher/run_controller.h"
#include "launcher/run_options.h"
#include "platform/message_service.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <map>

namespace launcher {

bool ShowSimulationControl(LauncherState& launcher, QWidget* parent)
{
    SimControlModel model;
    model.Load(launcher.runOptions);

    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Simulation Control"));
    auto* layout = new QVBoxLayout(&dialog);
    std::map<int, QCheckBox*> boxes;
    std::map<int, QLineEdit*> edits;

    auto addBox = [&](QLayout* into, int id, const char* text) {
        auto* box = new QCheckBox(QString::fromLatin1(text));
        // The third state is needed to display a greyed control. Qt would step through all three
        // states on a click, but the refresh after it puts back what the model says.
        box->setTristate(true);
        boxes[id] = box;
        into->addWidget(box);
    };
    addBox(layout, SimControlModel::kInclude, "Include Libraries");
    addBox(layout, SimControlModel::kParam, "Evaluate Parameters");
    addBox(layout, SimControlModel::kCloseApps, "Close Opened Applications");
    addBox(layout, SimControlModel::kSimPause, "Simulator Pause");

    auto* monte = new QGroupBox(QStringLiteral(" Monte Carlo Control "));
    auto* monteLayout = new QVBoxLayout(monte);
    addBox(monteLayout, SimControlModel::kNomMonte, "Nominal Monte Carlo");
    addBox(monteLayout, SimControlModel::kMonte, "Monte Carlo");
    QFont editFont(QStringLiteral("MS Serif"));
    editFont.setPixelSize(11);
    editFont.setBold(true);
    for (auto [id, label] :
         {std::pair{int(SimControlModel::kLots), "Lots:"}, std::pair{int(SimControlModel::kCases), "Cases:"}}) {
        monteLayout->addWidget(new QLabel(QString::fromLatin1(label)));
        auto* edit = new QLineEdit;
        edit->setMaxLength(31);
        edit->setFont(editFont);
        edits[id] = edit;
        monteLayout->addWidget(edit);
    }
    addBox(monteLayout, SimControlModel::kParamAfterMonte, "Param after Monte");
    layout->addWidget(monte);

    auto* optimizer = new QGroupBox(QStringLiteral(" Optimizer Control "));
    auto* optLayout = new QVBoxLayout(optimizer);
    addBox(optLayout, SimControlModel::kFirstOpt, "First Optimizer Case");
    addBox(optLayout, SimControlModel::kOpt, "Optimizer");
    addBox(optLayout, SimControlModel::kParamAfterOpt, "Param after Optimizer");
    layout->addWidget(optimizer);

    // Greyed takes precedence over the value: a greyed control whose value is true is drawn
    // partially checked, not checked. Signals are blocked so that these writes are not reported as
    // changes.
    auto refresh = [&] {
        for (auto& [id, box] : boxes) {
            QSignalBlocker block(box);
            box->setCheckState(model.Greyed(id) ? Qt::PartiallyChecked
                                                : (model.Value(id) ? Qt::Checked : Qt::Unchecked));
        }
        for (auto& [id, edit] : edits) {
            QSignalBlocker block(edit);
            edit->setText(QString::fromStdString(model.EditText(id)));
        }
    };
    refresh();
    for (auto& [id, box] : boxes) {
        int control = id;
        // The id is copied because the loop variable is gone when the handler runs. The model and
        // refresh can be captured by reference, since exec() returns before these locals end.
        QObject::connect(box, &QCheckBox::clicked, &dialog, [&, control] {
            model.Click(control);
            refresh();
        });
    }
    for (auto& [id, edit] : edits) {
        int control = id;
        QLineEdit* e = edit;
        QObject::connect(e, &QLineEdit::textEdited, &dialog, [&, control, e](const QString& text) {
            // True means the model did not keep the text as typed: a tone sounds and the field is
            // set back to the model's text. Otherwise the field is left alone, which also keeps
            // the cursor in place.
            if (model.EditChanged(control, text.toStdString())) {
                platform::messages().tone(1000, 200);
                QSignalBlocker block(e);
                e->setText(QString::fromStdString(model.EditText(control)));
            }
        });
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);

    bool ok = dialog.exec() == QDialog::Accepted;
    if (ok)
        model.Ok(launcher.runOptions);
    // Runs after Cancel too, when the record is unchanged by this dialog. The controller may not
    // exist yet.
    if (auto& c = launcher.controller)
        c->LoadRunOptions();
    return ok;
}

} // namespace launcher
