// libFuzzer target for the drawing file's reader: arbitrary bytes are read
// as the "Contents" stream of a drawing. Data errors must end in an archive
// or file error (with the drawing emptied); anything else (a crash, a
// sanitizer report, another exception) is a finding. A drawing that reads is
// renumbered, written again and read back, which must succeed.
#include "platform/message_service.h"
#include "schematic/fuzz/contents_round_trip.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static platform::RecordingMessageService quiet;
    platform::setMessageService(&quiet);
    quiet.clear();
    const std::vector<std::uint8_t> bytes(data, data + size);
    if (schematic::fuzz::ReadAndRoundTrip(bytes) == schematic::fuzz::ContentsOutcome::NotReadBack)
        std::abort(); // what the drawing wrote must read back
    return 0;
}
