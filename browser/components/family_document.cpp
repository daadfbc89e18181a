/*
 * Loads a capacitor family's table document and finds a part number in it. LoadFamilyDocument asks
 * first whether the style has a document at all, then reads the file in bounded chunks, has the
 * bytes turned into plain text and searches that text for the key. A failure at any reading step
 * leaves the view not shown.
 */
#include "browser/components/family_document.h"

#include "browser/components/part_number_validators.h"
#include "browser/components/picker_rules.h"
#include "common/rich_text.h"
#include "platform/paths.h"

#include <array>
#include <unistd.h>

namespace browser::components {

FamilyDocumentText ReadFamilyDocumentText(std::string_view rtf)
{
    const auto refused = [](std::string_view why, std::size_t offset) {
        return FamilyDocumentText{false, {}, std::string(why) + " at offset " + std::to_string(offset) + "\r\n"};
    };
    if (rtf.size() > kMaxFamilyDocumentBytes)
        return refused("The document is longer than 1 MiB", 0);
    const korvalen::RichTextReading reading = korvalen::ReadRichText(rtf);
    if (reading.fault != korvalen::RichTextFault::None)
        return refused(korvalen::RichTextFaultText(reading.fault), reading.fault_offset);
    return {true, korvalen::RichTextPlain(reading, "\n"), {}};
}

FamilyDocumentText ReadFamilyDocument(const std::string& path)
{
    const platform::RegularFile file = platform::openRegularFile(platform::nativePathForEitherForm(path));
    if (file.fd < 0)
        return {false, {}, "Unable to open " + path + "\r\n"};
    std::string bytes;
    std::array<char, 65536> chunk{};
    for (;;) {
        const ssize_t got = ::read(file.fd, chunk.data(), chunk.size());
        // The size is tested after a chunk has been added, so `bytes` can pass the limit by at
        // most one chunk. Reading then stops, and ReadFamilyDocumentText refuses the result as too
        // long instead of taking a cut-off document.
        if (got <= 0 || bytes.size() > kMaxFamilyDocumentBytes) {
            ::close(file.fd);
            if (got < 0)
                return {false, {}, "Unable to read " + path + "\r\n"};
            break;
        }
        bytes.append(chunk.data(), static_cast<std::size_t>(got));
    }
    return ReadFamilyDocumentText(bytes);
}

FamilyDocumentView LoadFamilyDocument(std::string_view installRoot, std::string_view style,
                                      std::string_view selectedItemText, std::string_view partNumber)
{
    FamilyDocumentView view;
    if (!ShowsFamilyDocument(style))
        return view;
    FamilyDocumentText document = ReadFamilyDocument(FamilyDocumentPath(installRoot, selectedItemText));
    if (!document.read)
        return view;
    view.shown = true;
    view.text = std::move(document.text);
    const std::string key = FamilyDocumentKey(style, partNumber);
    view.foundAt = FindWholeWord(view.text, key);
    // A document without the key is still shown; the zero length goes with the npos position, so
    // there is nothing to mark.
    view.foundLength = view.foundAt == std::string::npos ? 0 : key.size();
    return view;
}

} // namespace browser::components
