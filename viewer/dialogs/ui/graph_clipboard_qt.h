// The windows' side of the graph documents' transfers: the formats a
// document writes become QMimeData (one MIME type per format name, plus SVG
// and PNG pictures of the page), and QMimeData offered by the clipboard or a
// drop become the formats the document reads.
#pragma once

#include "viewer/document/graph_doc.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class QMimeData;
class QObject;

namespace viewerdlg {

// The MIME type of a format name ("Trova5_Traces" and the drag form that
// carries the x units after it): the name percent-encoded after a fixed prefix.
QString TransferMimeType(const std::string& format_name);
// The format name of a MIME type of ours; empty for any other type.
std::string TransferFormatName(const QString& mime_type);

// The document's formats as MIME data, with pictures of the page of the
// given pixel size when pictures is set.
std::unique_ptr<QMimeData> MakeTransferMimeData(graphdoc::CTrovaDoc& document,
                                                const std::vector<graphdoc::CTrovaDoc::TransferFormat>& formats,
                                                bool pictures, int width, int height);
// The formats of ours that the data offer (names only when with_bytes is false).
std::vector<graphdoc::CTrovaDoc::TransferFormat> ReadTransferFormats(const QMimeData& data, bool with_bytes = true);
std::vector<std::string> OfferedFormatNames(const QMimeData& data);

// The page drawn as SVG and as PNG.
QByteArray PageSvg(graphdoc::CTrovaDoc& document, int width, int height);
QByteArray PagePng(graphdoc::CTrovaDoc& document, int width, int height);

// The commands over the system clipboard: Copy and Cut put what the document
// wrote there (nothing when it wrote nothing); Paste hands over what it offers.
void CopyToClipboard(graphdoc::CTrovaDoc& document, bool cut, int width, int height);
bool PasteFromClipboard(graphdoc::CTrovaDoc& document);
bool ClipboardOffersPaste(const graphdoc::CTrovaDoc& document);

// Runs the drag of a document's payload from the source widget (what
// ViewerShell::run_trace_drag does): 0 nothing dropped, 1 copied, 2 moved.
int RunTraceDrag(QObject* source, const std::string& format, const std::vector<std::uint8_t>& bytes);

} // namespace viewerdlg
