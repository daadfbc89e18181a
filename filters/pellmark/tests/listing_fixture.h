// Fixtures of the listing tests: the stored listings and scratch files.
#pragma once

#include "filters/frame/import_filter.h"
#include "filters/pellmark/pellmark_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace listingtest {

inline std::string dataPath(const std::string& name)
{
    return std::string(KORVALEN_TEST_DATA) + "/" + name;
}

inline std::string readFile(const std::string& path)
{
    std::string text;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return text;
    char buffer[65536];
    for (std::size_t n = 0; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, n);
    std::fclose(file);
    return text;
}

// A file in the test's scratch folder, holding text.
inline std::string scratchFile(const std::string& name, const std::string& text)
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("pellmark_" + std::to_string(::getpid()) + "_" + name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return path.string();
}

// The entries of a list, flag characters kept.
inline std::vector<std::string> entries(const std::string& list)
{
    std::vector<std::string> out;
    for (const std::string_view entry : filters::SplitFilterList(list))
        out.emplace_back(entry);
    return out;
}

// A reader with a listing loaded; the test fails when it does not load.
inline void loadOrFail(filters::CPellmarkReader& reader, const std::string& path)
{
    ASSERT_EQ(reader.Load(path), filters::CPellmarkReader::Ok) << path;
}

} // namespace listingtest
