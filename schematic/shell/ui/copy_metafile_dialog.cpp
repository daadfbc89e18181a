/*
 * Builds the dialog in which the user picks the formats and destination of a picture copy, and
 * packs a picture for the clipboard. The constructor takes the starting choices,
 * DestinationChanged greys the boxes that do not apply to the chosen destination, and Options
 * reads the boxes back. PictureMimeData stands apart from the dialog and works from its arguments
 * alone.
 */
#include "schematic/shell/ui/copy_metafile_dialog.h"

#include "common/dialogs/ui/dialog_buttons.h"
#include "platform/device_context.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QImage>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace schematic {

CCopyMetafileDlg::CCopyMetafileDlg(QWidget* parent, bool oldFormat, bool enhanced)
    : QDialog(parent), m_oldFormat(new QCheckBox(tr("Windows 3.x Compatible Metafile"), this)),
      m_enhanced(new QCheckBox(tr("WindowsNT/Windows95 Enhanced Metafile"), this)),
      m_toClipboard(new QRadioButton(tr("Copy Specified Type or Types to the Clipboard"), this)),
      m_toDisk(new QRadioButton(tr("Copy an Enhanced Metafile to a Disk File..."), this)),
      m_margin(new QCheckBox(tr("Provide a margin around the objects."), this))
{
    setWindowTitle(tr("Copy Metafile"));
    m_oldFormat->setChecked(oldFormat);
    m_enhanced->setChecked(enhanced);
    m_toClipboard->setChecked(true);
    m_margin->setChecked(true);
    auto* group = new QButtonGroup(this);
    group->addButton(m_toClipboard, 0);
    group->addButton(m_toDisk, 1);
    // idClicked answers clicks, not setChecked, so a destination set by code leaves the greyed
    // boxes as they were.
    connect(group, &QButtonGroup::idClicked, this, [this](int) { DestinationChanged(); });

    QDialogButtonBox* buttons = korvalen::OkCancelHelpButtons(*this, onHelp);

    auto* layout = new QVBoxLayout(this);
    for (QWidget* w : std::initializer_list<QWidget*>{m_oldFormat, m_enhanced, m_toClipboard, m_toDisk, m_margin})
        layout->addWidget(w);
    layout->addWidget(buttons);
    // At the start the margin is greyed: it belongs to the disk file.
    m_margin->setEnabled(false);
}

void CCopyMetafileDlg::DestinationChanged()
{
    // The destination is 0 for the clipboard and 1 for the disk file, the same numbers that
    // Options returns.
    const CopyMetafileControls controls = ControlsForDestination(m_toDisk->isChecked() ? 1 : 0);
    m_oldFormat->setEnabled(controls.formatsEnabled);
    m_enhanced->setEnabled(controls.formatsEnabled);
    m_margin->setEnabled(controls.marginEnabled);
}

CopyMetafileOptions CCopyMetafileDlg::Options() const
{
    return {m_oldFormat->isChecked(), m_enhanced->isChecked(), m_toDisk->isChecked() ? 1 : 0, m_margin->isChecked()};
}

// With neither format asked for, the result is an empty object, not null. The caller owns it.
std::unique_ptr<QMimeData> PictureMimeData(const PicturePainter& paint, QSize size, PictureFormats formats)
{
    auto data = std::make_unique<QMimeData>();
    if (formats.svg)
        data->setData(QStringLiteral("image/svg+xml"), platform::PictureSvg(paint, size));
    if (formats.png) {
        // Drawn once and used twice, so the PNG bytes and the plain image show the same pixels.
        const QImage image = platform::PictureImage(paint, size);
        data->setData(QStringLiteral("image/png"), platform::PngBytes(image));
        data->setImageData(image);
    }
    return data;
}

} // namespace schematic
