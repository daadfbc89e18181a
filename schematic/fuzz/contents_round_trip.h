// The drawing reader's entry for arbitrary bytes, shared by the fuzz target
// and the test that replays its findings: the bytes are read as the
// "Contents" stream of a drawing; a drawing that reads is renumbered,
// written again and read back.
#pragma once

#include "platform/byte_stream.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/drawing_item.h"
#include "symbols/versioned_archive.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace schematic::fuzz {

enum class ContentsOutcome {
    Refused,      // an archive or file error, the drawing emptied
    RoundTripped, // read, written and read back
    NotReadBack,  // what the drawing wrote did not read back: a fault
};

// Reads bytes into drawing; false after a data error (the drawing emptied).
inline bool ReadContents(CDravDrawing& drawing, const std::vector<std::uint8_t>& bytes)
{
    platform::MemoryStream in(bytes);
    symbols::CVersionedArchive ar(in, platform::Archive::Load);
    bool read = true;
    try {
        drawing.Serialize(ar);
    } catch (const platform::ArchiveError&) {
        read = false;
    } catch (const platform::FileError&) {
        read = false;
    }
    if (!read)
        drawing.DeleteContents();
    drawing.App().VersionInEffect() = kCurrentFileVersion;
    return read;
}

// inspect sees the drawing as read, after the archive is gone and before
// anything else touches it.
inline ContentsOutcome ReadAndRoundTrip(const std::vector<std::uint8_t>& bytes,
                                        const std::function<void(CDravDrawing&)>& inspect = {})
{
    CDravApp app;
    CDravDrawing drawing(app, nullptr);
    if (!ReadContents(drawing, bytes))
        return ContentsOutcome::Refused;
    if (inspect)
        inspect(drawing);
    drawing.RenumberAllNodes(false);
    platform::MemoryStream out;
    {
        symbols::CVersionedArchive ar(out, platform::Archive::Store);
        drawing.Serialize(ar);
        ar.close();
    }
    CDravDrawing again(app, nullptr);
    return ReadContents(again, out.data()) ? ContentsOutcome::RoundTripped : ContentsOutcome::NotReadBack;
}

} // namespace schematic::fuzz
