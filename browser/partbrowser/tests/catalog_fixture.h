// A small installed catalogue for the Part Browser tests: a part database
// with two types (the first with two sub types), its index, a model library
// and the built symbol library, in an install root of their own.
#pragma once

#include "browser/parts/part_index.h"
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace browser::testing_catalog {

struct SubType {
    std::string name;
    std::vector<std::string> records; // without the CR
};
struct Type {
    std::string name;
    std::vector<SubType> subTypes;
};

inline void PutU32(std::string& out, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        out += static_cast<char>((v >> (8 * k)) & 0xFF);
}
inline void PutI16(std::string& out, int v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
inline void PutName(std::string& out, const std::string& name, std::size_t size)
{
    std::string field = name.substr(0, size - 1);
    field.resize(size, '\0');
    out += field;
}

// The bytes of a part database over the types.
inline std::string BuildDatabase(const std::vector<Type>& types)
{
    std::string records;
    std::string table;
    for (const Type& t : types) {
        const auto first = static_cast<std::uint32_t>(kDatabaseHeadSize + records.size());
        std::string subs;
        int count = 0;
        for (const SubType& s : t.subTypes) {
            PutName(subs, s.name, kSubGroupNameSize);
            PutU32(subs, static_cast<std::uint32_t>(kDatabaseHeadSize + records.size()) - first);
            for (const std::string& r : s.records) {
                records += r + "\r";
                ++count;
            }
        }
        PutName(table, t.name, kGroupNameSize);
        PutU32(table, first);
        PutI16(table, count);
        PutI16(table, static_cast<int>(t.subTypes.size()));
        PutU32(table, 0);
        table += subs;
    }
    table += std::string(kGroupRecordSize, '\0');
    std::string out;
    PutU32(out, static_cast<std::uint32_t>(kDatabaseHeadSize + records.size()));
    out += std::string(kPartDatabaseMagic);
    return out + records + table;
}

inline const std::vector<Type>& DefaultTypes()
{
    static const std::vector<Type> types{
        {"Transistors",
         {{"NPN",
           {"2N2222;Q2N2222;Q;0;NPN general purpose", "2N3904;Q2N3904;Q;0;Small signal NPN",
            "BC547;QBC547;Q;0;European NPN"}},
          {"PNP", {"2N3906;Q2N3906;Q;0;Small signal PNP", "GHOST;NOSUCH;Q;0;Not in the index"}}}},
        {"Diodes", {{"Rectifiers", {"1N4148;D1N4148;D;0;Fast switching diode", "1N4001;D1N4001;D;0;Rectifier 1A"}}}},
    };
    return types;
}

// An install root in the test's temporary folder with the catalogue.
struct CatalogRoot {
    std::string previous = platform::installRoot();
    std::string folder;
    explicit CatalogRoot(const std::string& name, const std::vector<Type>& types = DefaultTypes())
        : folder(::testing::TempDir() + name + "/")
    {
        namespace fs = std::filesystem;
        fs::remove_all(folder);
        fs::create_directories(folder + "lib");
        fs::create_directories(folder + "dv");
        fs::copy_file(std::string(KORVALEN_ROOT_DIR) + "/dv/symlib.sym", folder + "dv/symlib.sym");
        std::ofstream(folder + kPartDatabaseName, std::ios::binary) << BuildDatabase(types);
        std::ofstream(folder + kPartIndexName, std::ios::binary)
            << "..\\lib\r\n..\\dv\r\n"
            << "Q0 Q2N2222 \\bipolar.lib \\symlib.sym\r\nQ0 Q2N3904 \\bipolar.lib \\symlib.sym\r\n"
            << "Q0 QBC547 \\bipolar.lib \\symlib.sym\r\nQ1 Q2N3906 \\bipolar.lib \\symlib.sym\r\n"
            << "D0 D1N4148 \\diodes.lib \\symlib.sym\r\nD0 D1N4001 \\diodes.lib \\symlib.sym\r\n";
        std::ofstream(folder + "lib/bipolar.lib", std::ios::binary)
            << "*SRC=Q2N2222;Q2N2222;BJTs;NPN general purpose\r\n.MODEL Q2N2222 NPN (BF=200 IS=1E-14)\r\n*****\r\n"
            << "*SRC=Q2N3904;Q2N3904;BJTs;Small signal\r\n.MODEL Q2N3904 NPN (BF=300 IS=6E-15)\r\n*****\r\n";
        std::ofstream(folder + "lib/diodes.lib", std::ios::binary)
            << "*SRC=D1N4148;D1N4148;Diodes;Switching\r\n.MODEL D1N4148 D (IS=2.5E-9 RS=0.6)\r\n*****\r\n";
        platform::setInstallRoot(folder);
    }
    ~CatalogRoot() { platform::setInstallRoot(previous); }
    CatalogRoot(const CatalogRoot&) = delete;
    CatalogRoot& operator=(const CatalogRoot&) = delete;
    CatalogPaths catalog() const { return {folder + kPartIndexName, folder + kPartDatabaseName}; }
    // The database offset of a record's first byte.
    std::uint32_t OffsetOf(const std::string& recordStart) const
    {
        const std::string bytes = BuildDatabase(DefaultTypes());
        return static_cast<std::uint32_t>(bytes.find("\r" + recordStart) + 1);
    }
};

} // namespace browser::testing_catalog
