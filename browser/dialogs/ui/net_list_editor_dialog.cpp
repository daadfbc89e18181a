/*
 * Shows one NetListEditor as a window with two lists, a read-only text and buttons. The editor
 * holds the state: a handler passes the request to it, and after a step or a pick Refresh reads
 * back both lists, their current entries and the text. The OK and part properties buttons go
 * through Finish, which keeps the result for DoModal. A new handler that changes what the editor
 * shows has to call Refresh as well.
 */
#include "browser/dialogs/ui/net_list_editor_dialog.h"

#include "common/dialogs/ui/dialog_controls.h"
#include "platform/qt_text.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace browser {

using korvalen::NamedControl;

CNetListEditorDlg::CNetListEditorDlg(PartBrowser& doc, NetListEditorMemory& memory, int part, QWidget* parent)
    : QDialog(parent), editor_(doc, memory, part), parts_(NamedControl(new QComboBox, kPartList)),
      types_(NamedControl(new QComboBox, kTypeList)), text_(NamedControl(new QPlainTextEdit, kText))
{
    setWindowTitle(QStringLiteral("Net List Editor"));
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* lists = new QFormLayout;
    lists->addRow(QStringLiteral("Part"), parts_);
    lists->addRow(QStringLiteral("Net List Type"), types_);
    auto* buttons = new QGridLayout;
    auto* properties = korvalen::NamedButton("Part Properties...", kPartProperties);
    auto* update = korvalen::NamedButton("Net Update...", kNetUpdate);
    auto* mechanical = korvalen::NamedButton("Mechanical Properties...", kMechanical);
    auto* next = korvalen::NamedButton("Next Part", kNextPart);
    auto* prev = korvalen::NamedButton("Prev Part", kPrevPart);
    auto* ok = korvalen::NamedButton("OK", 1);
    auto* help = korvalen::NamedButton("Help", kHelp);
    ok->setDefault(true);
    buttons->addWidget(properties, 0, 0);
    buttons->addWidget(update, 0, 1);
    buttons->addWidget(mechanical, 0, 2);
    buttons->addWidget(prev, 1, 0);
    buttons->addWidget(next, 1, 1);
    buttons->addWidget(ok, 1, 2);
    buttons->addWidget(help, 1, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists);
    layout->addLayout(buttons);
    layout->addWidget(new QLabel(QStringLiteral("Net List")));
    layout->addWidget(text_, 1);
    resize(560, 420);
    Refresh();
    // Turns an editor call into a click handler that refreshes afterwards. The step is captured by
    // copy because the handler runs long after this constructor has returned.
    auto act = [this](auto step) {
        return [this, step] {
            step(editor_);
            Refresh();
        };
    };
    connect(next, &QPushButton::clicked, this, act([](NetListEditor& e) { e.Next(); }));
    connect(prev, &QPushButton::clicked, this, act([](NetListEditor& e) { e.Prev(); }));
    connect(update, &QPushButton::clicked, this, act([](NetListEditor& e) { e.NetUpdate(); }));
    connect(mechanical, &QPushButton::clicked, this, [this] { editor_.MechanicalProperties(); });
    connect(help, &QPushButton::clicked, this, [this] { editor_.Help(); });
    // This closes the window as well; the code, 107 for part 7, tells the caller which part was
    // meant.
    connect(properties, &QPushButton::clicked, this, [this] { Finish(editor_.PartPropertiesCode()); });
    connect(ok, &QPushButton::clicked, this, [this] { Finish(NetListEditor::kOk); });
    connect(parts_, &QComboBox::activated, this, [this](int entry) {
        editor_.PickPart(entry);
        Refresh();
    });
    connect(types_, &QComboBox::activated, this, [this](int index) {
        editor_.PickType(index);
        Refresh();
    });
}

void CNetListEditorDlg::Refresh()
{
    // Both lists are emptied and refilled, so their signals stay blocked until the function
    // returns and no listener sees a half-filled list.
    const QSignalBlocker quietParts(parts_);
    const QSignalBlocker quietTypes(types_);
    parts_->clear();
    for (const NetListEditor::PartEntry& e : editor_.parts())
        parts_->addItem(platform::toQString(e.name), e.part);
    parts_->setCurrentIndex(editor_.partEntry());
    types_->clear();
    for (const NetListType& t : editor_.types())
        types_->addItem(platform::toQString(t.name), t.mode);
    types_->setCurrentIndex(editor_.typeIndex());
    QString text = platform::toQString(editor_.text());
    // Line ends become single newlines for the text control: "a\r\nb" is shown from "a\nb".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text_->setPlainText(text);
}

void CNetListEditorDlg::Finish(int code)
{
    code_ = code;
    done(code);
}

int CNetListEditorDlg::DoModal()
{
    // The answer of exec is dropped on purpose: the close box ends the dialog with Rejected, 0,
    // without passing Finish, and code_ then still holds its starting kOk.
    exec();
    return code_;
}

} // namespace browser
