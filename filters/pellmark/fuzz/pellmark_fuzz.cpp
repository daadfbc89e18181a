// libFuzzer target for the output-listing reader: arbitrary bytes are loaded
// as a listing and everything a client may ask of it is asked: the plots,
// each plot's vector list, length and modifiers, and each listed vector's
// points, whole and from the middle. A result code outside those the calls
// may give, x and y of different lengths, a crash, a sanitizer report or a
// leak is a finding.
#include "filters/frame/import_filter.h"
#include "filters/pellmark/pellmark_reader.h"

#include "platform/message_service.h"

#include "tools/fuzz_input_file.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

void readVector(filters::CPellmarkReader& reader, const std::string& plot, const std::string& name, long start)
{
    using Reader = filters::CPellmarkReader;
    filters::ListingData data;
    const long code = reader.GetVectorData(plot, "*", name, "*", start, 7, data);
    if (code != Reader::Ok && code != Reader::AddingData)
        __builtin_trap();
    if (code == Reader::Ok && (data.axes[0].count() != data.axes[1].count() ||
                               data.axes[2].count() != data.axes[1].count() || data.axes[1].count() > 7))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using Reader = filters::CPellmarkReader;
    const std::string path = fuzzing::FuzzInputPath("pellmark_fuzz", ".out");
    if (!fuzzing::WriteFuzzInput(path, data, size))
        return 0;
    platform::RecordingMessageService messages;
    platform::setMessageService(&messages);
    Reader reader;
    const long loaded = reader.Load(path);
    if (loaded != (size == 0 ? Reader::InvalidFormat : Reader::Ok))
        __builtin_trap();
    std::string plots;
    reader.Plots(plots);
    for (const std::string_view item : filters::SplitFilterList(plots)) {
        const std::string plot(item);
        std::string list;
        const long code = reader.Vectors(plot, list);
        if (code != Reader::Ok && code != Reader::NoData)
            __builtin_trap();
        reader.UsableModifiers(plot);
        const long length = reader.GetVectorLength(plot);
        if (length < 0)
            __builtin_trap();
        for (const std::string_view listed : filters::SplitFilterList(list)) {
            // As the viewer reads the list; the scale is read as "*", not by name.
            const filters::VectorEntry entry = filters::SplitVectorListEntry(listed);
            if (entry.flags == 0x04)
                continue;
            const std::string name(entry.name);
            readVector(reader, plot, name, 0);
            readVector(reader, plot, name, length / 2);
        }
    }
    platform::setMessageService(nullptr);
    std::remove(path.c_str());
    return 0;
}
