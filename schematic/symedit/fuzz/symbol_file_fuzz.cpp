// libFuzzer target for the readers of ".sym" symbol files: arbitrary bytes
// are written to a scratch file and opened as a symbol library (the compound
// file, and each of its first streams loaded as a symbol, as the editor
// loads a library symbol), then read as an old (7.x) symbol file and as an
// old symbol library. A file that does not read is refused (false, or no
// symbols); a crash, a sanitizer report or an exception that escapes is a
// finding.
#include "platform/compound_file.h"
#include "platform/message_service.h"
#include "schematic/symedit/symbol_doc.h"
#include "symbols/edit_symbol.h"
#include "symbols/import_7x.h"
#include "symbols/qe_ole_storage.h"
#include "tools/fuzz_input_file.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The streams loaded per input: enough to reach every kind of damage, few
// enough that a library of thousands of streams stays fast to fuzz.
constexpr std::size_t kStreamsLoaded = 8;

std::vector<std::string> LibraryStreams(const std::string& path)
{
    std::vector<std::string> names;
    CQeOleStorage library;
    if (!library.OpenExisting(path, platform::STGM_READ | platform::STGM_SHARE_DENY_WRITE))
        return names;
    std::vector<platform::ElementInfo> elements;
    if (platform::stg::failed(library.GetStorage()->elements(elements)))
        return names;
    for (const platform::ElementInfo& element : elements)
        if (element.type == platform::ElementType::Stream && names.size() < kStreamsLoaded)
            names.push_back(element.name);
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static platform::RecordingMessageService quiet;
    platform::setMessageService(&quiet);
    quiet.clear();
    static const std::string path = fuzzing::FuzzInputPath("symbol_file_fuzz", ".sym");
    if (fuzzing::WriteFuzzInput(path, data, size)) {
        for (const std::string& stream : LibraryStreams(path)) {
            symedit::CSymbolDoc doc{symedit::SymbolDocSettings{}};
            doc.LoadSymbol(path, stream);
        }
    }
    const std::vector<std::uint8_t> bytes(data, data + size);
    {
        symbols::COldSymbol reader;
        symbols::CEditSymbol symbol;
        reader.ReadLibrarySymbolBytes(bytes, "FUZZ.SYM", symbol);
    }
    {
        symbols::COldSymbol reader;
        std::map<std::string, std::unique_ptr<symbols::CEditSymbol>> library;
        reader.ReadOldLibraryBytes(bytes, library);
    }
    return 0;
}
