/*
 * Lets the user renumber parts by clicking them while this modeless window stays open. The
 * window's controls write their choices into m_rules, and AssignNext hands those rules to
 * AssignNextRefDes together with the clicked item and its page. The window's place is read from
 * the profile in the constructor and written back in reject, which is the way out for "Done".
 */
#include "schematic/dialogs/ui/refdes_window.h"

#include "platform/qt_text.h"
#include "platform/records.h"
#include "platform/registry.h"
#include "schematic/document/drawing.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace schematic {

namespace {

constexpr const char* kPlaceEntry = "RefDesWnd";

// Runs while m_rules is being initialised and may fill m_ownParts, so m_ownParts must stay
// declared before m_rules. That order also destroys the rules before the parts they were given.
RefDesParts& PartsOf(std::unique_ptr<RefDesParts>& own, CDravDrawing& drawing, RefDesParts* given)
{
    if (given)
        return *given;
    own = std::make_unique<BrowserRefDesParts>(drawing);
    return *own;
}

} // namespace

CRefDesWnd::CRefDesWnd(CDravDrawing& drawing, QWidget* parent, RefDesParts* parts)
    : QDialog(parent), m_rules(PartsOf(m_ownParts, drawing, parts)), m_type(new QComboBox),
      m_fromOne(new QRadioButton(QStringLiteral("Start numbering with 1."))),
      m_fromFirst(new QRadioButton(QStringLiteral("Start numbering from RefDes of first clicked part.")))
{
    setWindowTitle(QStringLiteral("Re-Assign RefDes Numbers"));
    setModal(false);
    m_type->setObjectName(QString::number(kType));
    m_fromOne->setObjectName(QString::number(kFromOne));
    m_fromFirst->setObjectName(QString::number(kFromFirst));
    for (const std::string& name : ManualRenumbering::TypeNames())
        m_type->addItem(platform::toQString(name));
    auto* group = new QButtonGroup(this);
    group->addButton(m_fromOne, 0);
    group->addButton(m_fromFirst, 1);
    // idClicked reports user clicks and not setChecked, so this does not reach m_rules; the rules
    // must start out numbering from 1 by themselves.
    m_fromOne->setChecked(true);
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(new QLabel(QStringLiteral("Select Part Type:")));
    typeRow->addWidget(m_type);
    auto* specific = new QGroupBox(QStringLiteral("For the specific selected part type:"));
    auto* specificRows = new QVBoxLayout(specific);
    specificRows->addWidget(m_fromOne);
    specificRows->addWidget(m_fromFirst);
    auto* done = new QPushButton(QStringLiteral("Done"));
    done->setObjectName(QString::number(kDone));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(typeRow);
    layout->addWidget(new QLabel(QStringLiteral("When renumbering all types simultaneously,\nnumbers for each type "
                                                "must start with 1.")));
    layout->addWidget(specific);
    layout->addWidget(new QLabel(QStringLiteral("Click on a part to assign it\nthe next RefDes number in sequence.")));
    layout->addWidget(done);
    connect(done, &QPushButton::clicked, this, &CRefDesWnd::reject);
    // Connected after the types are added, because adding the first item already changes the
    // current index. The direct call below brings the rules and buttons in step once.
    connect(m_type, &QComboBox::currentIndexChanged, this, [this] { OnTypeChanged(); });
    connect(group, &QButtonGroup::idClicked, this, [this](int id) { m_rules.SetStartFromFirst(id == 1); });
    OnTypeChanged();
    // An entry of another size is ignored and the window keeps its default place. Left and top are
    // used; the size comes from the layout.
    if (const auto stored = platform::getProfileBinary(kEditorProfile, kPreferences, kPlaceEntry);
        stored && stored->size() == platform::Rect32::kSize)
        move(platform::Rect32::decode(stored->data()).left, platform::Rect32::decode(stored->data()).top);
}

CRefDesWnd::~CRefDesWnd() = default;

// Controls are found by their id written in decimal as object name, "1655" for kType; null when no
// child has that name.
QWidget* CRefDesWnd::Control(int id) const
{
    return findChild<QWidget*>(QString::number(id));
}

void CRefDesWnd::OnTypeChanged()
{
    // An empty combo box has index -1, which becomes type 0.
    m_rules.SetType(std::max(0, m_type->currentIndex()));
    m_fromOne->setEnabled(m_rules.StartButtonsEnabled());
    m_fromFirst->setEnabled(m_rules.StartButtonsEnabled());
}

int CRefDesWnd::AssignNext(CDravDrwgItem& item, CDravPage& page)
{
    AssignNextRefDes(m_rules, item, page);
    return 1;
}

// Escape and the title bar's close button also end here in a QDialog, so they store the place too.
// onDone runs last, so nothing here touches the window after the handler.
void CRefDesWnd::reject()
{
    const QRect g = frameGeometry(); // move() places the frame
    // QRect's right and bottom are the last pixels inside: left 100 and width 300 give right()
    // 399, stored as 400.
    const platform::Rect32 place{g.left(), g.top(), g.right() + 1, g.bottom() + 1};
    std::uint8_t bytes[platform::Rect32::kSize];
    place.encode(bytes);
    platform::writeProfileBinary(kEditorProfile, kPreferences, kPlaceEntry, bytes, sizeof bytes);
    QDialog::reject();
    if (onDone)
        onDone();
}

} // namespace schematic
