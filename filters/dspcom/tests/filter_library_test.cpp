// The DSP-communicator filter's library, built into a root of the tests'
// own and registered there at build time: created by its ProgID and driven
// through the viewer's dispatch driver, ids 14 to 18 included.
#include "filters/frame/import_filter.h"
#include "platform/automation.h"
#include "platform/dispatch_client.h"
#include "platform/registry.h"
#include "testsupport/install_root_scope.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

class DspComLibrary : public ::testing::Test {
protected:
    testsupport::InstallRootScope root_{DSPCOM_TEST_ROOT};
};

TEST_F(DspComLibrary, RegisteredUnderItsClassAndProgId)
{
    platform::RegKey classes = platform::RegKey::root(platform::RegHive::ClassesRoot, platform::RegAccess::Read);
    const std::string clsid = "{6B1D2C7E-4F0A-4C8B-9E35-2A7D9C41B8F6}";
    EXPECT_EQ(classes.open("Trova.DspComFilter\\CLSID").getString(""), std::optional<std::string>(clsid));
    EXPECT_EQ(classes.open("CLSID\\" + clsid + "\\InprocServer32").getString(""),
              std::optional<std::string>("pv/libdspcom_filter.so"));
}

TEST_F(DspComLibrary, ServesAProgramsVariablesThroughTheViewersDriver)
{
    const fs::path folder = fs::temp_directory_path() / ("dspcom-library-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path peer = folder / "peer";
    std::ofstream(peer, std::ios::binary) << "#!/bin/sh\n"
                                             "while read -r request address value; do\n"
                                             "  case \"$request\" in\n"
                                             "    list) printf 'var share_gain 3\\nvar out 9\\nend\\n' >&0 ;;\n"
                                             "    get) printf 'value %s\\n' \"$address\" >&0 ;;\n"
                                             "    set) printf 'ok\\n' >&0 ;;\n"
                                             "  esac\n"
                                             "done\n";
    ::chmod(peer.c_str(), 0755);

    platform::CImportFilterDriver filter;
    ASSERT_TRUE(filter.CreateDispatch("Trova.DspComFilter"));
    filter.SetBasePath(folder.string());
    EXPECT_EQ(filter.Load(""), filters::kFilterCancelled) << "no dialog without a user interface";
    ASSERT_EQ(filter.Load(peer.string()), filters::kFilterOk);
    EXPECT_EQ(filter.GetSource(), peer.string());
    std::string plots, vectors;
    ASSERT_EQ(filter.Plots(plots), filters::kFilterOk);
    EXPECT_EQ(plots, "dsp");
    ASSERT_EQ(filter.Vectors("dsp", vectors), filters::kFilterOk);
    EXPECT_EQ(vectors, "share_gain\x08\nout");
    EXPECT_EQ(filter.GetVectorLength("dsp"), 1);
    // This peer answers a read with the address it was asked for.
    EXPECT_EQ(filter.GetDspValue("out"), 9.0);
    EXPECT_EQ(filter.FindDspNode("share_gain"), 1);
    EXPECT_EQ(filter.FindDspNode("gain"), 0);
    EXPECT_EQ(filter.GetMapSymbol(9), "out");
    EXPECT_EQ(filter.GetMapSymbol(4), "");
    EXPECT_EQ(filter.WriteDspValue("share_gain", -25536.0), filters::kFilterOk);
    EXPECT_NE(filter.WriteDspValue("out", 1.0), filters::kFilterOk);
    EXPECT_TRUE(filter.ResetDspComm());
    fs::remove_all(folder);
}

} // namespace
