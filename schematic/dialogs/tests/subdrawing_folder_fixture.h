// A folder of drawings for the subdrawing browser's tests: two compound
// ".DWG" files with three subdrawings in all, a ".DWG" that is no compound
// file, a file of another kind and three folders, the first of them
// holding a drawing with one subdrawing.
#pragma once

#include "platform/byte_stream.h"
#include "platform/compound_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace schematic::test {

// A compound file at path holding empty streams of the given names.
inline void WriteCompoundFile(const std::string& path, const std::vector<std::string>& streams)
{
    std::unique_ptr<platform::CompoundFile> file;
    ASSERT_EQ(platform::CompoundFile::create(path,
                                             platform::STGM_READWRITE | platform::STGM_CREATE |
                                                 platform::STGM_SHARE_EXCLUSIVE | platform::STGM_TRANSACTED,
                                             file),
              platform::stg::S_OK);
    for (const std::string& name : streams) {
        std::unique_ptr<platform::ByteStream> stream;
        ASSERT_EQ(file->createStream(name, platform::STGM_READWRITE | platform::STGM_SHARE_EXCLUSIVE, stream),
                  platform::stg::S_OK);
    }
    ASSERT_EQ(file->commit(), platform::stg::S_OK);
}

struct SubdrawingFolder {
    SubdrawingFolder()
    {
        namespace fs = std::filesystem;
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        root = (fs::temp_directory_path() / ("subdwg-browser-" + std::to_string(::getpid()) + "-" + info->name()))
                   .string() +
               "/";
        fs::remove_all(root);
        fs::create_directories(root);
        for (const char* folder : {"sub10", "Sub2", "sub"})
            fs::create_directory(root + folder);
        WriteCompoundFile(root + "b.dwg", {"Contents", "THREE.SUBDWG"});
        WriteCompoundFile(root + "a.DWG", {"Contents", "TWO.subdwg", "ONE.SUBDWG", "Browser"});
        std::ofstream(root + "plain.DWG") << "not a compound file";
        WriteCompoundFile(root + "lib.sym", {"X.SUBDWG"});
        WriteCompoundFile(root + "sub/c.DWG", {"FOUR.SUBDWG"});
    }
    ~SubdrawingFolder() { std::filesystem::remove_all(root); }
    SubdrawingFolder(const SubdrawingFolder&) = delete;
    SubdrawingFolder& operator=(const SubdrawingFolder&) = delete;

    std::string root; // ends with '/'
};

} // namespace schematic::test
