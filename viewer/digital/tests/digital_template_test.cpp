/*
 * Checks the text form of a viewer setup in both directions: a sample setup is written and
 * compared with a stored file, then read back and compared with itself, and hand-written texts
 * probe the reader. WriteTemplate also changes the setup it is given, so the order of writing and
 * comparing matters. ReadTemplate fills a setup in place and returns its messages together with a
 * header flag, which separates a text of the wrong kind from a damaged template.
 */
#include "viewer/digital/digital_template.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace digital {
namespace {

// Binary mode keeps the line endings as stored, so the golden comparison is exact to the byte. A
// file that cannot be opened yields an empty string and shows up as a mismatch.
std::string ReadTemplateData(const std::string& name)
{
    std::ifstream in(std::string(KORVALEN_TEST_DATA) + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One bus sets its own levels and uses a table, the other leaves the levels at their defaults.
// DATA has two nodes, so STATES needs 2 x 2 = 4 entries, of which value 1 stays "undefined".
DigitalSetup SampleSetup()
{
    DigitalSetup s;
    s.clock_node = "clk";
    s.transition = 1;
    s.comments = "abc";
    BusSetup data;
    data.name = "DATA";
    data.nodes = {"d1", "d0"};
    data.display = "STATES";
    data.logic_type = 1;
    data.level0 = 0.8;
    data.level1 = 2;
    BusSetup out;
    out.name = "OUT";
    out.nodes = {"q"};
    out.display = "Analog";
    out.invert = 1;
    out.encoding = 1;
    s.buses = {data, out};
    s.tables.Set("STATES", {"IDLE", "undefined", "RUN", "STOP"});
    s.tables.Set("", {"x"});
    return s;
}

const char* kHeader = "* Plotvane Digital-Data Viewer Template.\n";

TEST(DigitalTemplate, WritesTheGoldenFileAndEndsCommentsWithALineBreak)
{
    DigitalSetup s = SampleSetup();
    EXPECT_EQ(WriteTemplate(s), ReadTemplateData("sample.ddt"));
    EXPECT_EQ(s.comments, "abc\r\n");
}

TEST(DigitalTemplate, RoundTrip)
{
    DigitalSetup original = SampleSetup();
    // Writing comes first because it turns the comments of original from "abc" into "abc\r\n", the
    // form the reader gives back; a copy taken earlier would not compare equal.
    const std::string text = WriteTemplate(original);
    original.tables.Remove(""); // a nameless table is not written
    DigitalSetup read;
    const TemplateReadResult r = ReadTemplate(text, read);
    EXPECT_TRUE(r.header_ok);
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(r.messages.empty()) << r.messages.front().text;
    EXPECT_EQ(read, original);
}

struct MessageCase {
    const char* what;
    std::string body; // after the header line
    std::vector<std::string> messages;
};

TEST(DigitalTemplate, ReaderMessages)
{
    const std::string bus = "BUSNAME(1)=A\nENCODE(1)=0\nDISPLAY(1)=Decimal\nLOGICTYPE(1)=0\nINVERT(1)=0\n"
                            "NODECOUNT(1)=1\nNODENAME(1.1)=a\n";
    const std::string head = "CLOCK=clk\nTRANS=0\nBUSCOUNT=1\n";
    const MessageCase cases[] = {
        {"complete", head + bus, {}},
        {"blank line before CLOCK",
         "\n" + head + bus,
         {"CLOCK expected in Line Number 2", "TRANS expected in Line Number 3", "BUSCOUNT expected in Line Number 4",
          "BUSNAME expected in Line Number 5", "ENCODE expected in Line Number 6"}},
        {"end of file inside a bus",
         head + "BUSNAME(1)=A\n",
         {"Unexpected end of file.\r\nENCODE expected in Line Number 5"}},
        {"hostile bus count",
         "CLOCK=clk\nTRANS=0\nBUSCOUNT=4294967295\n",
         {"BUSCOUNT in Line Number 4 must be from 1 to 16."}},
        {"zero bus count", "CLOCK=clk\nTRANS=0\nBUSCOUNT=0\n", {"BUSCOUNT in Line Number 4 must be from 1 to 16."}},
        {"hostile node count",
         head + "BUSNAME(1)=A\nENCODE(1)=0\nDISPLAY(1)=Decimal\nINVERT(1)=0\nNODECOUNT(1)=-3\n",
         {"NODECOUNT in Line Number 9 must be from 1 to 24."}},
        {"map size 0 leaves MAPSIZE expected",
         head + bus + "MNEMONICMAP(1)=M\nMAPSIZE(1)=0\nMAP(1)VALUE(0)=x\n",
         {"Unexpected end of file.\r\nMAPSIZE expected in Line Number 14"}},
        {"huge map size",
         head + bus + "MNEMONICMAP(1)=M\nMAPSIZE(1)=16777216\n",
         {"MAPSIZE in Line Number 13 must not be above 65536.",
          "Unexpected end of file.\r\nMAPSIZE expected in Line Number 13"}},
        {"value outside the table",
         head + bus + "MNEMONICMAP(1)=M\nMAPSIZE(1)=2\nMAP(1)VALUE(2)=x\nMAP(1)VALUE(-1)=y\n",
         {"VALUE in Line Number 14 is outside the table of 2 values.",
          "VALUE in Line Number 15 is outside the table of 2 values."}},
    };
    for (const MessageCase& c : cases) {
        // A fresh setup for each case keeps one text from influencing the next.
        DigitalSetup s;
        const TemplateReadResult r = ReadTemplate(kHeader + c.body, s);
        std::vector<std::string> texts;
        for (const auto& m : r.messages)
            texts.push_back(m.text);
        EXPECT_EQ(texts, c.messages) << c.what;
    }
}

TEST(DigitalTemplate, WrongHeaderChangesOnlyTheComments)
{
    DigitalSetup s = SampleSetup();
    const DigitalSetup before = s;
    const TemplateReadResult r = ReadTemplate("* Something else\nCLOCK=x\n", s);
    EXPECT_FALSE(r.header_ok);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].text, "This is not a valid Digital-Data Viewer template file.");
    EXPECT_EQ(r.messages[0].caption, "Invalid Template");
    // Comments are the one field the reader may touch after a wrong header, so they are put back
    // before the whole setup is compared.
    s.comments = before.comments;
    EXPECT_EQ(s, before);
}

TEST(DigitalTemplate, ReadingRules)
{
    DigitalSetup s;
    // Bus 1 omits LOGICTYPE and both levels, a comment line stands between two keywords, and table
    // N ends the text without a single VALUE line. None of this may produce a message.
    const std::string text =
        std::string(kHeader) +
        "CLOCK=clk\nTRANS=1\n* note\nBUSCOUNT=2\n"
        "BUSNAME(1)=A\nENCODE(1)=1\nDISPLAY(1)=Binary\nINVERT(1)=1\nNODECOUNT(1)=1\nNODENAME(1.1)=a\n"
        "BUSNAME(7)=DATA\nENCODE(2)=0\nDISPLAY(2)=Decimal\nLOGICTYPE(2)=1\nLEVEL0(2)=0.5\n"
        "LEVEL1(2)=4\nINVERT(2)=0\nNODECOUNT(2)=2\nNODENAME(2.1)=x=y\nNODENAME(2.2)=z\n"
        "MNEMONICMAP(1)=M\nMAPSIZE(1)=4\nMAP(1)VALUE(1)=ONE\nMNEMONICMAP(2)=N\nMAPSIZE(2)=2\n";
    const TemplateReadResult r = ReadTemplate(text, s);
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(s.transition, 1);
    EXPECT_EQ(s.comments, "note\r\n");
    ASSERT_EQ(s.buses.size(), 2u);
    EXPECT_EQ(s.buses[0].logic_type, 0); // no LOGICTYPE line: sensed levels
    EXPECT_EQ(s.buses[0].invert, 1);
    EXPECT_EQ(s.buses[1].name, "DATA");                                  // the number in parentheses plays no part
    EXPECT_EQ(s.buses[1].nodes, (std::vector<std::string>{"x=y", "z"})); // the value follows the first '='
    EXPECT_DOUBLE_EQ(s.buses[1].level1, 4.0);
    ASSERT_NE(s.tables.Find("M"), nullptr);
    EXPECT_EQ(*s.tables.Find("M"), (MnemonicTable{"undefined", "ONE", "undefined", "undefined"}));
    EXPECT_EQ(s.tables.Find("N")->size(), 2u);
}

TEST(DigitalTemplate, StopsAfterElevenReports)
{
    DigitalSetup s;
    std::string text = kHeader;
    // 40 bad lines would give far more than 11 messages if the reader did not stop by itself.
    for (int i = 0; i < 40; ++i)
        text += "junk\n";
    const TemplateReadResult r = ReadTemplate(text, s);
    EXPECT_EQ(r.messages.size(), 11u);
}

} // namespace
} // namespace digital
