// For fuzz targets whose reader takes a file name: the input written to a
// file of this process's own in the temporary folder.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace fuzzing {

// "<temporary folder>/<stem>_<pid><extension>".
inline std::string FuzzInputPath(const std::string& stem, const std::string& extension)
{
    return (std::filesystem::temp_directory_path() / (stem + "_" + std::to_string(::getpid()) + extension)).string();
}

// False when the file could not be written whole.
inline bool WriteFuzzInput(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    // An empty input writes nothing (fwrite takes no null buffer).
    const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

} // namespace fuzzing
