#include "schematic/dialogs/ui/arrow_heads_window.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QPainter>
#include <QPolygon>
#include <QRadioButton>
#include <QVBoxLayout>

namespace schematic {

namespace {

// A preview of ArrowPreviewFor, scaled from 0.01 mm to the widget.
class ArrowPreviewWidget : public QWidget {
public:
    ArrowPreviewWidget(QWidget* parent, int button) : QWidget(parent), m_button(button)
    {
        setObjectName(QString::number(button));
        setMinimumSize(72, 16);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The picture in 0.01 mm at 0.25 mm per pixel.
        constexpr double kUnitsPerPixel = 25.0;
        const int w = static_cast<int>(width() * kUnitsPerPixel);
        const int h = static_cast<int>(height() * kUnitsPerPixel);
        const ArrowPreviewPicture pic = ArrowPreviewFor(m_button, w, h);
        auto map = [&](platform::Point32 p) { return QPointF(p.x / kUnitsPerPixel, -p.y / kUnitsPerPixel); };
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::black, pic.penWidth / kUnitsPerPixel, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(map(pic.lineFrom), map(pic.lineTo));
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        for (const auto& head : pic.heads) {
            QPolygonF poly;
            for (const platform::Point32& p : head)
                poly << map(p);
            painter.drawPolygon(poly);
        }
    }

private:
    int m_button;
};

} // namespace

CArrowHeadsDlg::CArrowHeadsDlg(int type, int style, QWidget* parent) : QDialog(parent), m_choice(type, style)
{
    setWindowTitle("Arrow Heads");
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    m_types = new QButtonGroup(this);
    const std::tuple<int, int, const char*, int> types[] = {{1217, 0, "No Arrow ", kPreviewNone},
                                                            {1214, 1, "Arrow at Start ", kPreviewStart},
                                                            {1215, 2, "Arrow at End ", kPreviewEnd},
                                                            {1216, 3, "Arrow at Both Ends ", kPreviewBoth}};
    int row = 0;
    for (const auto& [id, value, text, preview] : types) {
        auto* r = new QRadioButton(text, this);
        r->setObjectName(QString::number(id));
        m_types->addButton(r, value);
        grid->addWidget(r, row, 0);
        grid->addWidget(new ArrowPreviewWidget(this, preview), row++, 1);
    }
    m_styles = new QButtonGroup(this);
    m_styles->setExclusive(false);
    const std::tuple<int, int, const char*, int> styles[] = {{1218, 1, "Style 1", kPreviewStyle1},
                                                             {1220, 2, "Style 2", kPreviewStyle2}};
    row = 0;
    for (const auto& [id, value, text, preview] : styles) {
        auto* r = new QRadioButton(text, this);
        r->setObjectName(QString::number(id));
        m_styles->addButton(r, value);
        grid->addWidget(r, row, 2);
        grid->addWidget(new ArrowPreviewWidget(this, preview), row++, 3);
    }
    layout->addLayout(grid);
    connect(m_types, &QButtonGroup::idClicked, this, [this](int chosen) {
        m_choice.ChooseType(chosen);
        Refresh();
    });
    connect(m_styles, &QButtonGroup::idClicked, this, [this](int picked) {
        m_choice.ChooseStyle(picked);
        Refresh();
    });
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);
    Refresh();
}

void CArrowHeadsDlg::Refresh()
{
    m_types->button(m_choice.Type())->setChecked(true);
    for (QAbstractButton* b : m_styles->buttons()) {
        b->setEnabled(m_choice.StylesEnabled());
        b->setChecked(m_styles->id(b) == m_choice.TickedStyle());
    }
}

int CArrowHeadsDlg::DoModal()
{
    return exec() == QDialog::Accepted ? 1 : 2;
}

} // namespace schematic
