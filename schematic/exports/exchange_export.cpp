#include "schematic/exports/exchange_export.h"

#include "platform/compound_file.h"
#include "platform/message_service.h"
#include "schematic/document/drawing.h"
#include "schematic/model/drawing_item.h"
#include "schematic/model/page.h"
#include "symbols/versioned_archive.h"

#include <functional>

namespace schematic {

namespace {

struct StreamStep {
    const char* name;
    std::int32_t formatVersion;
    const char* creationError;
    const char* writingError;
    // Writes the stream's content; false (or an exception) when it failed.
    std::function<bool(symbols::CVersionedArchive&)> write;
};

// Creates, writes, flushes and closes one stream; the step's error, or empty.
std::string WriteStep(platform::CompoundFileWriter& file, const StreamStep& step)
{
    std::unique_ptr<platform::ByteStream> stream;
    const platform::StgResult created = file.createStream(step.name, stream);
    if (platform::stg::failed(created) || !stream)
        return step.creationError;
    symbols::CVersionedArchive ar(*stream, platform::Archive::Store | platform::Archive::NoFlushOnDelete, 4096);
    ar.setObjectMapGrowth(1024);
    ar.setName(step.name);
    ar.transfer = 0;
    ar.version = step.formatVersion;
    try {
        if (!step.write(ar)) {
            ar.abort();
            return step.writingError;
        }
        ar.close();
        stream->flush();
    } catch (const std::exception&) {
        ar.abort();
        return step.writingError;
    }
    return {};
}

std::vector<StreamStep> ExchangeSteps(CDravDrawing& drawing, CPartMap& map)
{
    return {
        {"CArchiveEx", -1, "Version Stream Creation Error", "Version Stream Creation Error",
         [](symbols::CVersionedArchive& ar) {
             ar << kExchangeFileVersion;
             return true;
         }},
        {"Browser", 7, "Browser Stream Creation Error", "Browser Archive Error",
         [&drawing](symbols::CVersionedArchive& ar) {
             CDravDrawing::PartIndexScope index(drawing);
             return drawing.Browser().SerializeBrowser(&ar);
         }},
        {"EditControls", 7, "EditControls Stream Creation Error", "EditControls Archive Error",
         [&drawing](symbols::CVersionedArchive& ar) {
             // A drawing made without a set-up object (tools) has none to write.
             if (drawing.Setup().IsAttached())
                 drawing.Setup().SerializeEditControls(&ar);
             return true;
         }},
        {"PartMap", -1, "PartMap Creation Error", "PartMap Archive Error",
         [&map](symbols::CVersionedArchive& ar) {
             map.Serialize(ar);
             return true;
         }},
    };
}

} // namespace

void CollectExchangeParts(CDravDrawing& drawing, CPartMap& map)
{
    for (const auto& page : drawing.Pages())
        for (CDravDrwgItem* item : page->IncludedItems())
            if (item->m_partId >= 0)
                map.AddPart(drawing, *item);
}

ExchangeExportResult WriteExchangeFile(CDravDrawing& drawing, CPartMap& map, const std::string& path)
{
    // The new file replaces the one at path only when it is complete: a
    // writer that ends without a commit leaves the old file as it was.
    ExchangeExportResult result;
    std::unique_ptr<platform::CompoundFileWriter> file;
    const platform::StgResult created = platform::CompoundFileWriter::create(path, file);
    if (platform::stg::failed(created) || !file) {
        result.error = "File Creation Error";
        return result;
    }
    for (const StreamStep& step : ExchangeSteps(drawing, map)) {
        result.error = WriteStep(*file, step);
        if (!result.error.empty())
            return result;
        result.streams.push_back(step.name);
    }
    if (platform::stg::failed(file->commit())) {
        result.error = "Error Committing Root Storage";
        return result;
    }
    result.ok = true;
    return result;
}

ExportFileRequest ExchangeFileRequest(const CDravDrawing& drawing)
{
    ExportFileRequest request;
    request.title = "Write Exchange File";
    request.filter = "Exchange Files (*.KXF)|*.KXF||";
    request.defaultExtension = "KXF";
    request.fileName = DefaultExportPath(drawing.GetPathName(), drawing.GetTitle(), "KXF");
    request.confirmOverwrite = false;
    return request;
}

ExchangeExportResult ExportBrowserAndEC(CDravDrawing& drawing, const ChooseExportFile& choose)
{
    CPartMap map;
    CollectExchangeParts(drawing, map);
    if (map.m_nCount == 0)
        return {};
    const std::string path = ChosenExportPath(choose, ExchangeFileRequest(drawing));
    if (path.empty())
        return {};
    ExchangeExportResult result = WriteExchangeFile(drawing, map, path);
    if (!result.ok)
        platform::messages().show(result.error, "Archive Error", platform::mb::Ok);
    return result;
}

} // namespace schematic
