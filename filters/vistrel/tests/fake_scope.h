// The replies of a scope with CH1 and MATH on and a record of 2500 bytes
// at 4 us, for a testsupport::FakeInstrument.
#pragma once

#include <cstddef>
#include <map>
#include <string>

namespace filters::vistrel::test {

using Replies = std::map<std::string, std::string>;

// Sample j of the record is the byte (j % 50) - 25: it starts at -25 and
// holds line feeds (10) among its data.
inline std::string record(std::size_t count)
{
    std::string bytes(count, '\0');
    for (std::size_t j = 0; j < count; ++j)
        bytes[j] = static_cast<char>(static_cast<int>(j % 50) - 25);
    return bytes;
}

inline Replies scopeReplies()
{
    return {
        {"*idn?", "KORVALEN,SCOPE-1,0042,1.0\n"},
        {":select?", ":SELECT:CH1 1;CH2 0;MATH 1\n"},
        {":horizontal:recordlength?", "2500\n"},
        {":wfmpre:xzero?", "0.0E0\n"},
        {":wfmpre:pt_off?", "0\n"},
        {":wfmpre:xincr?", "4.0E-6\n"},
        {":wfmpre:xunit?", "\"s\"\n"},
        {":wfmpre:yzero?", "0.0E0\n"},
        {":wfmpre:ymult?", "4.0E-2\n"},
        {":wfmpre:yoff?", "0.0E0\n"},
        {":wfmpre:yunit?", "\"Volts\"\n"},
        {":wfmpre:byt_nr?", "1\n"},
        {":wfmpre:wfid?", "\"Ch1, DC coupling, 2.0E-1 V/div, 1.0E-3 s/div, 2500 points, Sample mode\"\n"},
        {"curve?", "#42500" + record(2500) + "\n"},
    };
}

} // namespace filters::vistrel::test
