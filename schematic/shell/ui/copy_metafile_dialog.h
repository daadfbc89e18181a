// The Copy Metafile dialog ("Copy Metafile") and the picture copy it sets
// up: the drawing's picture as SVG and PNG on the clipboard, or as an SVG
// file on disk.
#pragma once

#include "platform/picture_export.h"
#include "schematic/shell/copy_metafile.h"

#include <QByteArray>
#include <QDialog>
#include <QSize>

#include <functional>
#include <memory>

class QCheckBox;
class QMimeData;
class QRadioButton;

namespace schematic {

class CCopyMetafileDlg : public QDialog {
public:
    // The two format choices come from the caller (kept between uses in the
    // application object); destination starts at the clipboard and the
    // margin on.
    CCopyMetafileDlg(QWidget* parent, bool oldFormat, bool enhanced);

    // After exec(): the four choices.
    CopyMetafileOptions Options() const;

    QCheckBox* OldFormatBox() const { return m_oldFormat; }
    QCheckBox* EnhancedBox() const { return m_enhanced; }
    QRadioButton* ClipboardButton() const { return m_toClipboard; }
    QRadioButton* DiskFileButton() const { return m_toDisk; }
    QCheckBox* MarginBox() const { return m_margin; }

    // Called by the Help button (the program opens its help page).
    std::function<void()> onHelp;

private:
    void DestinationChanged();

    QCheckBox* m_oldFormat;
    QCheckBox* m_enhanced;
    QRadioButton* m_toClipboard;
    QRadioButton* m_toDisk;
    QCheckBox* m_margin;
};

using platform::PicturePainter;

// The clipboard data of a copy: "image/svg+xml" and "image/png" (with the
// image itself) as the formats ask (platform/picture_export.h draws them).
std::unique_ptr<QMimeData> PictureMimeData(const PicturePainter& paint, QSize size, PictureFormats formats);

} // namespace schematic
