// The desktop entry and the file types shipped in the install root: the
// files the desktop is given for drawings and symbol libraries.
#include "schematic/shell/doc_manager.h"
#include "schematic/shell/doc_template.h"

#include "platform/byte_stream.h"

#include <QFile>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace schematic {
namespace {

// The install root is fixed when the test is built.
const std::string kRoot = KORVALEN_ROOT_DIR;

// Returns the bytes unchanged, so the tests can match line ends exactly.
std::string Shipped(const std::string& relative)
{
    const auto bytes = platform::readWholeFile(kRoot + "/" + relative);
    return std::string(bytes.begin(), bytes.end());
}

// type -> its globs, as the shipped shared-mime-info file lists them.
std::map<std::string, std::set<std::string>> ShippedFileTypes()
{
    QFile file(QString::fromStdString(kRoot + "/share/mime/packages/korvalen-drav5.xml"));
    std::map<std::string, std::set<std::string>> types;
    // An unopened file gives an empty map, which the size check in the test reports.
    if (!file.open(QIODevice::ReadOnly))
        return types;
    QXmlStreamReader xml(&file);
    std::string current;
    // Globs are nested in their type's element, so each one is filed under the type started last.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"mime-type")
            current = xml.attributes().value("type").toString().toStdString();
        else if (xml.name() == u"glob")
            types[current].insert(xml.attributes().value("pattern").toString().toStdString());
    }
    // Malformed XML also ends the loop, so without this check a cut-off file would look like a
    // short list. It is not an ASSERT because those need a function returning void.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return types;
}

TEST(ShellRegistration, FileTypesCoverTheOpenDialogsFiles)
{
    const auto types = ShippedFileTypes();
    // Together with the exact sets below, this makes an added type or glob fail as surely as a
    // missing one.
    ASSERT_EQ(types.size(), 2u);
    EXPECT_EQ(types.at("application/x-drav5-document"), (std::set<std::string>{"*.dwg", "*.d1"}));
    EXPECT_EQ(types.at("application/x-drav5-symbols"), (std::set<std::string>{"*.sym"}));
    // The comments are the file-type names of the templates.
    const std::string xml = Shipped("share/mime/packages/korvalen-drav5.xml");
    // Searching with both tags demands the whole comment, not a part of a longer one.
    EXPECT_NE(xml.find("<comment>" + DrawingDocumentStrings().regFileTypeName + "</comment>"), std::string::npos);
    EXPECT_NE(xml.find("<comment>" + SymbolDocumentStrings().regFileTypeName + "</comment>"), std::string::npos);
}

TEST(ShellRegistration, DesktopEntryOpensDrawingsWithTheEditor)
{
    const std::string shipped = Shipped("share/applications/korvalen-drav5.desktop");
    ASSERT_FALSE(shipped.empty());
    // The line end belongs to each text, so a line with anything after the expected value does not
    // match.
    for (const char* line : {"[Desktop Entry]\n", "Type=Application\n", "Exec=Drav5 %F\n",
                             "MimeType=application/x-drav5-document;application/x-drav5-symbols;\n"})
        EXPECT_NE(shipped.find(line), std::string::npos) << line;
    // The bare program name in the Exec line becomes the full path, and %F, which stands for the
    // opened files, stays. The quotes keep a path with blanks together as one argument.
    const std::string installed = DesktopEntryForProgram(shipped, kRoot + "/dv/Drav5");
    EXPECT_NE(installed.find("Exec=\"" + kRoot + "/dv/Drav5\" %F\n"), std::string::npos) << installed;
}

} // namespace
} // namespace schematic
