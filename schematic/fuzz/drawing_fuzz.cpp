// libFuzzer target for the drawing file's reader: arbitrary bytes are read
// as the "Contents" stream of a drawing. Data errors must end in an archive
// or file error (with the drawing emptied); anything else (a crash, a
// sanitizer report, another exception) is a finding. A drawing that reads is
// renumbered, written again and read back, which must succeed.
#include "platform/byte_stream.h"
#include "platform/message_service.h"
#include "schematic/document/drawing.h"
#include "schematic/model/drawing_item.h"
#include "symbols/versioned_archive.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace schematic;

namespace {

bool Read(CDravDrawing& drawing, const std::vector<std::uint8_t>& bytes)
{
    platform::MemoryStream in(bytes);
    symbols::CVersionedArchive ar(in, platform::Archive::Load);
    try {
        drawing.Serialize(ar);
    } catch (const platform::ArchiveError&) {
        drawing.DeleteContents();
        return false;
    } catch (const platform::FileError&) {
        drawing.DeleteContents();
        return false;
    }
    VersionInEffect() = kCurrentFileVersion;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static platform::RecordingMessageService quiet;
    platform::setMessageService(&quiet);
    quiet.clear();
    const std::vector<std::uint8_t> bytes(data, data + size);
    {
        CDravDrawing drawing(nullptr);
        const bool read = Read(drawing, bytes);
        VersionInEffect() = kCurrentFileVersion;
        if (!read)
            return 0;
        drawing.RenumberAllNodes(false);
        platform::MemoryStream out;
        {
            symbols::CVersionedArchive ar(out, platform::Archive::Store);
            drawing.Serialize(ar);
            ar.close();
        }
        CDravDrawing again(nullptr);
        if (!Read(again, out.data()))
            std::abort(); // what the drawing wrote must read back
    }
    return 0;
}
