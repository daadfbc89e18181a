// The document's import of an enhanced metafile file: its shapes join the
// symbol as the paste of a metafile adds them.
#include "platform/message_service.h"
#include "schematic/symedit/metafile_convert.h"
#include "schematic/symedit/metafile_reader.h"
#include "schematic/symedit/symbol_doc.h"

#include <fstream>
#include <iterator>

namespace symedit {

namespace {

// The file's bytes; an error text when it cannot be read or is too large
// to be a symbol's metafile.
std::string ReadMetafileFile(const std::string& path, std::vector<std::uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return "Open " + path + " failed.";
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<std::uint64_t>(size) > kMaxMetafileBytes)
        return "The metafile is too large (at most " + std::to_string(kMaxMetafileBytes) + " bytes are converted).";
    bytes.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size))
        return "Open " + path + " failed.";
    return {};
}

} // namespace

bool CSymbolDoc::OnImportMetafile()
{
    const std::optional<std::string> path =
        m_host ? m_host->ChooseFile(FileQuestionFor(FileChoice::ImportMetafile)) : std::nullopt;
    if (!path)
        return false;
    std::vector<std::uint8_t> bytes;
    std::string error = ReadMetafileFile(*path, bytes);
    int added = 0;
    if (error.empty())
        error = AddMetafileShapes(bytes, m_symbol, platform::screenDeviceCaps(), {}, &added);
    if (!error.empty()) {
        platform::messages().show(error, kMetafileImportCaption, platform::mb::Ok | platform::mb::IconError);
        return false;
    }
    if (added == 0)
        return false;
    InvalidateInView(m_symbol);
    SetModifiedFlag(true);
    return true;
}

} // namespace symedit
