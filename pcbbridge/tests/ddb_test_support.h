// What the design database tests share: scratch files and a few readers of
// a database's raw state.
#pragma once

#include "pcbbridge/ddb_check.h"
#include "pcbbridge/ddb_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace ddbtest {

// A fresh path in the test's scratch folder.
inline std::string ScratchPath(const std::string& name)
{
    std::filesystem::path folder = std::filesystem::temp_directory_path() / ("ddb-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::path path = folder / name;
    std::filesystem::remove(path);
    std::filesystem::remove(path.string() + ".jnl");
    return path.string();
}

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline ddb::DdbHeader ReadHeader(const std::string& path)
{
    std::string bytes = ReadBytes(path);
    ddb::Block block{};
    for (std::size_t i = 0; i < block.size() && i < bytes.size(); ++i)
        block[i] = static_cast<std::uint8_t>(bytes[i]);
    ddb::DdbHeader header;
    ddb::DecodeHeader(block, header);
    return header;
}

// The checker's findings as one text, for assertion messages.
inline std::string Findings(const ddb::DdbCheckReport& report)
{
    std::string text;
    for (const std::string& e : report.errors)
        text += "error: " + e + "\n";
    for (const std::string& n : report.notes)
        text += "note: " + n + "\n";
    return text;
}

// Asserts that the file is sound and written as this library writes files.
inline void ExpectClean(const std::string& path, ddb::DdbCheckOptions options = {})
{
    ddb::DdbCheckReport report;
    EXPECT_TRUE(ddb::DdbCheckFile(path, report, options)) << Findings(report);
    EXPECT_TRUE(report.notes.empty()) << Findings(report);
}

} // namespace ddbtest
