// Instrument sessions over a fake instrument on the loopback address, over
// pseudo-terminals standing in for a serial port and a USBTMC device, and
// discovery in a temporary device folder with a temporary registry hive.
#include "platform/registry.h"
#include "platform/visa.h"
#include "platform/visa_transport.h"
#include "testsupport/event_wait.h"
#include "testsupport/fake_instrument.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

using namespace platform::visa;
namespace fs = std::filesystem;

namespace {

using testsupport::FakeInstrument;

// A folder of its own for lock files and device entries, and a user hive
// in it, for the life of a test.
class VisaTest : public ::testing::Test {
protected:
    // The user hive is redirected before the manager is made, so nothing the manager does can
    // reach the real one. mkdtemp writes the final name over the X's, which is why it gets a
    // writable string.
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "korvalen-visa-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        fs::create_directory(dir_ + "/dev");
        platform::setHiveFile(platform::RegHive::CurrentUser, dir_ + "/user.reg");
        config_.deviceFolder = dir_ + "/dev";
        config_.lockFolder = dir_;
        rm_ = std::make_unique<ResourceManager>(config_);
    }
    // The manager goes first, so its sessions end while their folder still exists. The error code
    // overload keeps a failed removal from throwing out of the teardown.
    void TearDown() override
    {
        rm_.reset();
        platform::setHiveFile(platform::RegHive::CurrentUser, "");
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // A session whose reads wait for an answer as long as the tests wait
    // for any event; a test about the time-out sets a short one.
    ViSession open(const std::string& resource)
    {
        // The checks here are EXPECT because ASSERT can only be used in functions that return
        // void. A failed open is therefore reported, and the test goes on with whatever handle it
        // got.
        ViSession vi = 0;
        EXPECT_EQ(rm_->Open(resource, VI_NO_LOCK, 0, vi), VI_SUCCESS) << rm_->StatusDesc(rm_->session(), VI_SUCCESS);
        EXPECT_EQ(rm_->SetAttribute(vi, VI_ATTR_TMO_VALUE, korvalen::test::kEventCeilingMs), VI_SUCCESS);
        return vi;
    }
    // The number of bytes written is dropped; callers see only the status.
    ViStatus write(ViSession vi, std::string_view text)
    {
        ViUInt32 n = 0;
        return rm_->Write(vi, text.data(), static_cast<ViUInt32>(text.size()), &n);
    }
    // Reads at most count bytes into text.
    ViStatus read(ViSession vi, ViUInt32 count, std::string& text)
    {
        // The text is filled whatever the status, so a test can also check the bytes that came
        // before a time-out or a lost connection.
        std::string buffer(count, '\0');
        ViUInt32 got = 0;
        ViStatus s = rm_->Read(vi, buffer.data(), count, &got);
        EXPECT_LE(got, count);
        text.assign(buffer.data(), got);
        return s;
    }

    std::string dir_;
    Config config_;
    std::unique_ptr<ResourceManager> rm_;
};

// 26 bytes with the line feed; the tests cut it at 8 and at 13.
const std::string kIdn = "KORVALEN,SCOPE-1,0042,1.0\n";

// A block of 10 data bytes holding a line feed, a '#' and a quote.
const std::string kBlock = std::string("#210") + std::string("\x01\n#3\"\xE7\n\n\x7F\x80", 10) + "\n";

// Keys are the commands without their line feed. A command with no entry, such as "header on",
// gets no reply. In the block, "#210" means that two digits follow and that they give a length of
// 10, so the whole reply is 4 + 10 + 1 = 15 bytes.
std::map<std::string, std::string> scopeReplies()
{
    return {{"*idn?", kIdn},
            {"curve?", kBlock},
            {":select?", ":SELECT:CH1 1;CH2 0;MATH 1\n"},
            {"slow?", "FIRST\x1D PART OF A LONGER ANSWER\n"}};
}

TEST_F(VisaTest, SocketQueriesEndAtTheLineFeedAndStayWithinTheCount)
{
    FakeInstrument scope(FakeInstrument::Mode::Answer, scopeReplies());
    ASSERT_TRUE(scope.listening());
    ViSession vi = open(scope.resource());
    ViAttrState type = 0;
    EXPECT_EQ(rm_->GetAttribute(vi, VI_ATTR_INTF_TYPE, type), VI_SUCCESS);
    EXPECT_EQ(type, VI_INTF_TCPIP);

    struct Case {
        const char* command;
        ViUInt32 count;
        std::string reply;
        ViStatus status;
    } cases[] = {
        {"*idn?\n", 256, kIdn, VI_SUCCESS},
        {"*idn?\n", 8, kIdn.substr(0, 8), VI_SUCCESS_MAX_CNT},
        {":select?\n", 256, ":SELECT:CH1 1;CH2 0;MATH 1\n", VI_SUCCESS},
        // The whole block in one read: the line feeds inside it are data.
        {"curve?\n", 256, kBlock, VI_SUCCESS},
    };
    // The rows share one session. The second reads 8 of 26 bytes and leaves 18 behind, so the
    // third also shows that a new command does not get the rest of an old answer.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_EQ(write(vi, c.command), VI_SUCCESS);
        std::string reply;
        EXPECT_EQ(read(vi, c.count, reply), c.status);
        EXPECT_EQ(reply, c.reply);
    }
}

TEST_F(VisaTest, BlockReadPieceByPieceKeepsItsDataWhole)
{
    FakeInstrument scope(FakeInstrument::Mode::Answer, scopeReplies());
    ViSession vi = open(scope.resource());
    ASSERT_EQ(write(vi, "curve?\n"), VI_SUCCESS);
    // The third piece contains line feeds and yet does not end the reply, so the session has to
    // remember its place in the block from one read to the next. The last piece fills its count of
    // 1 and also ends the reply; the end wins, giving VI_SUCCESS and not VI_SUCCESS_MAX_CNT.
    struct Piece {
        ViUInt32 count;
        std::string bytes;
        ViStatus status;
    } pieces[] = {
        {2, "#2", VI_SUCCESS_MAX_CNT},
        {2, "10", VI_SUCCESS_MAX_CNT},
        {10, kBlock.substr(4, 10), VI_SUCCESS_MAX_CNT},
        {1, "\n", VI_SUCCESS},
    };
    for (const Piece& p : pieces) {
        std::string got;
        EXPECT_EQ(read(vi, p.count, got), p.status);
        EXPECT_EQ(got, p.bytes);
    }
}

TEST_F(VisaTest, WritesWithoutLineFeedGetOneAndANewCommandDropsAStaleReply)
{
    FakeInstrument scope(FakeInstrument::Mode::Answer, scopeReplies());
    ViSession vi = open(scope.resource());
    // This command has no line feed of its own. If none were added, it would run into the next
    // one, and the list of received lines at the end would hold two entries, not three.
    ASSERT_EQ(write(vi, "header on"), VI_SUCCESS);
    ASSERT_EQ(write(vi, "slow?\n"), VI_SUCCESS);
    std::string part;
    EXPECT_EQ(read(vi, 4, part), VI_SUCCESS_MAX_CNT);
    EXPECT_EQ(part, "FIRS");
    // The rest of the first answer arrives before the next query.
    ASSERT_TRUE(korvalen::test::WaitForEvent([&] { return scope.repliesSent() == 1; }));
    // The wait above fixes the order: the rest of the first answer has been sent before this
    // write, so it is the stale reply to be dropped. Without the wait it could arrive after the
    // write and be taken for the new answer.
    ASSERT_EQ(write(vi, ":select?\n"), VI_SUCCESS);
    std::string reply;
    EXPECT_EQ(read(vi, 256, reply), VI_SUCCESS);
    EXPECT_EQ(reply, ":SELECT:CH1 1;CH2 0;MATH 1\n");
    EXPECT_EQ(scope.lines(), (std::vector<std::string>{"header on", "slow?", ":select?"}));
}

TEST_F(VisaTest, SilentOrVanishingInstrumentEndsTheReadWithAStatus)
{
    // The silent one is given a short time-out (how long its read lasts is
    // bench/platform_waits_bench.cpp's figure); the one that hangs up ends
    // the read by itself.
    struct Case {
        FakeInstrument::Mode mode;
        ViAttrState timeoutMs;
        ViStatus status;
        const char* text;
        std::string reply;
    } cases[] = {
        {FakeInstrument::Mode::Mute, 300, VI_ERROR_TMO, "did not answer within 300 ms", ""},
        {FakeInstrument::Mode::HangUp, korvalen::test::kEventCeilingMs, VI_ERROR_CONN_LOST, "closed the connection",
         kIdn.substr(0, kIdn.size() / 2)},
    };
    // The instrument that hangs up sends 13 of the 26 bytes first. The read hands those over
    // together with the error status, so a failed read may still carry data.
    for (const Case& c : cases) {
        FakeInstrument scope(c.mode, scopeReplies());
        ViSession vi = open(scope.resource());
        ASSERT_EQ(rm_->SetAttribute(vi, VI_ATTR_TMO_VALUE, c.timeoutMs), VI_SUCCESS);
        ASSERT_EQ(write(vi, "*idn?\n"), VI_SUCCESS);
        std::string reply;
        EXPECT_EQ(read(vi, 256, reply), c.status);
        // The description is asked for by session, and it holds details of that failure, such as
        // the 300 ms that were set.
        EXPECT_NE(rm_->StatusDesc(vi, c.status).find(c.text), std::string::npos) << rm_->StatusDesc(vi, c.status);
        EXPECT_EQ(reply, c.reply);
    }
}

TEST_F(VisaTest, PortWithNobodyListeningIsBusy)
{
    // A port bound on the loopback address but not listening refuses
    // connections; held by the test, no other program takes it meanwhile.
    const int held = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(held, 0);
    // The port is left at zero, so bind lets the system pick a free one and getsockname then reads
    // back which it was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(held, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::getsockname(held, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int port = ntohs(address.sin_port);
    ViSession vi = 0;
    EXPECT_EQ(rm_->Open("TCPIP::127.0.0.1::" + std::to_string(port) + "::SOCKET", VI_NO_LOCK, 0, vi),
              VI_ERROR_RSRC_BUSY);
    // A failed open gives no session handle.
    EXPECT_EQ(vi, 0u);
    ::close(held);
}

TEST_F(VisaTest, ResourceNamesLeadToTheirConnections)
{
    // ASRL numbers count from one and device files from zero, so ASRL1 is ttyS0, ASRL12 is ttyS11,
    // and ASRL0 has no device. A path after ASRL is taken as it stands, without the device folder.
    // Ports 0 and 70000 lie outside 1 to 65535. In rows that fail, the kind is only a filler and
    // is not compared.
    struct Case {
        const char* name;
        ViStatus status;
        ResourceKind kind;
        const char* where; // host:port or device
    } cases[] = {
        {"TCPIP0::10.0.0.5::5025::SOCKET", VI_SUCCESS, ResourceKind::Socket, "10.0.0.5:5025"},
        {"tcpip::scope.lab::4000::socket", VI_SUCCESS, ResourceKind::Socket, "scope.lab:4000"},
        {"TCPIP::10.0.0.5::INSTR", VI_ERROR_RSRC_NFOUND, ResourceKind::Socket, ""},
        {"TCPIP::10.0.0.5::0::SOCKET", VI_ERROR_INV_RSRC_NAME, ResourceKind::Socket, ""},
        {"TCPIP::10.0.0.5::70000::SOCKET", VI_ERROR_INV_RSRC_NAME, ResourceKind::Socket, ""},
        {"TCPIP::10.0.0.5::SOCKET", VI_ERROR_INV_RSRC_NAME, ResourceKind::Socket, ""},
        {"ASRL1::INSTR", VI_SUCCESS, ResourceKind::Serial, "/devs/ttyS0"},
        {"asrl12::instr", VI_SUCCESS, ResourceKind::Serial, "/devs/ttyS11"},
        {"ASRL0::INSTR", VI_ERROR_INV_RSRC_NAME, ResourceKind::Serial, ""},
        {"ASRL/dev/ttyUSB0::INSTR", VI_SUCCESS, ResourceKind::Serial, "/dev/ttyUSB0"},
        {"USB3::INSTR", VI_SUCCESS, ResourceKind::Usbtmc, "/devs/usbtmc3"},
        {"USB0::0x0699::0x0401::C012345::INSTR", VI_ERROR_RSRC_NFOUND, ResourceKind::Usbtmc, ""},
        {"GPIB0::1::INSTR", VI_ERROR_INV_RSRC_NAME, ResourceKind::Socket, ""},
        {"", VI_ERROR_INV_RSRC_NAME, ResourceKind::Socket, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResourceAddress address;
        std::string detail;
        ViStatus s = parseResource(c.name, "/devs", address, detail);
        EXPECT_EQ(s, c.status);
        // Each failure has to come with an explanation; the address is not looked at.
        if (failed(s)) {
            EXPECT_FALSE(detail.empty());
            continue;
        }
        EXPECT_EQ(address.kind, c.kind);
        std::string where = address.kind == ResourceKind::Socket ? address.host + ":" + address.port : address.device;
        EXPECT_EQ(where, c.where);
    }
    ViSession vi = 0;
    // No session came of this open, so its explanation is kept under the manager's own session. It
    // has to point the user to the socket form of the name.
    EXPECT_EQ(rm_->Open("TCPIP::10.0.0.5::INSTR", VI_NO_LOCK, 0, vi), VI_ERROR_RSRC_NFOUND);
    EXPECT_NE(rm_->StatusDesc(rm_->session(), VI_ERROR_RSRC_NFOUND).find("::SOCKET"), std::string::npos);
}

// Sessions find each other's locks by this key, so two names for one instrument must agree and two
// instruments must differ.
TEST_F(VisaTest, EverySpellingOfAnInstrumentHasOneKey)
{
    std::ofstream(dir_ + "/dev/real") << "";
    fs::create_symlink(dir_ + "/dev/real", dir_ + "/dev/link");
    auto keyOf = [&](const std::string& name) {
        ResourceAddress address;
        std::string detail;
        EXPECT_EQ(parseResource(name, dir_ + "/dev", address, detail), VI_SUCCESS) << name;
        return address.key;
    };
    // One name goes through the symbolic link and the other straight to the file, so links have to
    // be followed before the key is made.
    EXPECT_EQ(keyOf("ASRL" + dir_ + "/dev/link::INSTR"), keyOf("ASRL" + dir_ + "/dev/real::INSTR"));
    // Letter case does not matter, and a missing board number means board 0.
    EXPECT_EQ(keyOf("TCPIP::Scope.Lab::5025::SOCKET"), keyOf("tcpip0::scope.lab::5025::socket"));
    EXPECT_NE(keyOf("TCPIP::scope.lab::5025::SOCKET"), keyOf("TCPIP::scope.lab::5026::SOCKET"));
    // Both host names have 300 characters and differ only in the last one. A key of at most 120
    // characters that was simply cut off would be the same for both.
    const std::string longA = "TCPIP::" + std::string(300, 'a') + "::1::SOCKET";
    const std::string longB = "TCPIP::" + std::string(299, 'a') + "b::1::SOCKET";
    EXPECT_LE(keyOf(longA).size(), 120u);
    EXPECT_NE(keyOf(longA), keyOf(longB));
    // With only these characters, no slash or dot from a device path ends up in the key.
    for (char c : keyOf("ASRL" + dir_ + "/dev/link::INSTR"))
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') << c;
}

TEST_F(VisaTest, FramerIgnoresTerminatorsInsideBlocksAndStrings)
{
    // In the first row "#15" takes indexes 0 to 2 and the five data bytes 3 to 7, so the line feed
    // at 5 is data and the one at 8 ends the reply.
    struct Case {
        std::string reply;
        std::size_t firstEnd; // index of the first line feed that may end the reply
    } cases[] = {
        {"#15ab\ncd\n", 8},       // definite block of 5 bytes
        {"#0ab\n", 4},            // indefinite block ends at its line feed
        {"#H1F\n", 4},            // hexadecimal number, not a block
        {"\"a#1\"\n", 5},         // '#' inside a string
        {"#2x\n", 3},             // broken length: text again
        {"\"never closed\n", 13}, // a line feed ends even an open string
        {"#210\n\n\n\n\n\n\n\n\n\n\n", 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        // The framer remembers where it is in a reply, so each row needs a new one.
        ReplyFramer framer;
        std::size_t end = std::string::npos;
        // mayTerminate stands first in the condition because it must see every byte in order. With
        // the comparison first, bytes other than line feeds would be skipped and the framer would
        // never notice a block header or a quote.
        for (std::size_t i = 0; i < c.reply.size() && end == std::string::npos; ++i)
            if (framer.mayTerminate(static_cast<unsigned char>(c.reply[i])) && c.reply[i] == '\n')
                end = i;
        EXPECT_EQ(end, c.firstEnd);
    }
}

TEST_F(VisaTest, AttributesTakeOnlyWhatTheConnectionHas)
{
    FakeInstrument scope(FakeInstrument::Mode::Answer, scopeReplies());
    ViSession vi = open(scope.resource());
    // The rows tell three refusals apart: a value the attribute cannot take, an attribute that can
    // only be read, and one this connection does not have, such as a serial setting on a socket.
    struct Case {
        ViAttr attribute;
        ViAttrState value;
        ViStatus status;
    } cases[] = {
        {VI_ATTR_TMO_VALUE, 4000, VI_SUCCESS},
        {VI_ATTR_TMO_VALUE, VI_TMO_INFINITE, VI_ERROR_NSUP_ATTR_STATE},
        {VI_ATTR_TERMCHAR_EN, VI_TRUE, VI_SUCCESS},
        {VI_ATTR_TERMCHAR_EN, 2, VI_ERROR_NSUP_ATTR_STATE},
        {VI_ATTR_INTF_TYPE, VI_INTF_ASRL, VI_ERROR_ATTR_READONLY},
        {VI_ATTR_ASRL_END_IN, VI_ASRL_END_NONE, VI_ERROR_NSUP_ATTR},
        {0x12345678u, 1, VI_ERROR_NSUP_ATTR},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rm_->SetAttribute(vi, c.attribute, c.value), c.status) << std::hex << c.attribute;
    ViAttrState tmo = 0;
    EXPECT_EQ(rm_->GetAttribute(vi, VI_ATTR_TMO_VALUE, tmo), VI_SUCCESS);
    // The refused infinite time-out has left the earlier 4000 in place.
    EXPECT_EQ(tmo, 4000u);
}

TEST_F(VisaTest, ExclusiveLockKeepsOtherSessionsOff)
{
    FakeInstrument scope(FakeInstrument::Mode::Answer, scopeReplies());
    ViSession a = open(scope.resource());
    // Another spelling of the same instrument shares its lock.
    std::string other = scope.resource();
    // Six characters are replaced by five, which counts on the name starting with TCPIP and a
    // one-digit board number. The result differs in letter case and in the missing number.
    other.replace(0, 6, "tcpip");
    ViSession b = open(other);

    // Exclusive locks are counted for each session. Session a takes two here, so it needs two
    // unlocks before b can have the lock, and a third unlock is an error.
    EXPECT_EQ(rm_->Lock(a, VI_EXCLUSIVE_LOCK, VI_TMO_IMMEDIATE), VI_SUCCESS);
    EXPECT_EQ(rm_->Lock(a, VI_EXCLUSIVE_LOCK, VI_TMO_IMMEDIATE), VI_SUCCESS_NESTED_EXCLUSIVE);
    EXPECT_EQ(rm_->Lock(b, VI_EXCLUSIVE_LOCK, VI_TMO_IMMEDIATE), VI_ERROR_RSRC_LOCKED);
    // A lock asked for with a time-out waits and then times out (how long it
    // waits is bench/platform_waits_bench.cpp's figure).
    EXPECT_EQ(rm_->Lock(b, VI_EXCLUSIVE_LOCK, 200), VI_ERROR_TMO);
    // The lock also stops plain writes from other sessions, not just their lock requests.
    EXPECT_EQ(write(b, "*idn?\n"), VI_ERROR_RSRC_LOCKED);
    EXPECT_EQ(write(a, "*idn?\n"), VI_SUCCESS);
    std::string reply;
    EXPECT_EQ(read(a, 256, reply), VI_SUCCESS);

    EXPECT_EQ(rm_->Unlock(a), VI_SUCCESS);
    EXPECT_EQ(rm_->Lock(b, VI_EXCLUSIVE_LOCK, VI_TMO_IMMEDIATE), VI_ERROR_RSRC_LOCKED); // still nested once
    EXPECT_EQ(rm_->Unlock(a), VI_SUCCESS);
    EXPECT_EQ(rm_->Unlock(a), VI_ERROR_SESN_NLOCKED);
    EXPECT_EQ(rm_->Lock(b, VI_EXCLUSIVE_LOCK, VI_TMO_IMMEDIATE), VI_SUCCESS);
    // Session b holds the lock at this point, yet the unknown lock type is still refused.
    EXPECT_EQ(rm_->Lock(b, 2, VI_TMO_IMMEDIATE), VI_ERROR_INV_LOCK_TYPE);
    // Closing the session frees its lock.
    EXPECT_EQ(rm_->Close(b), VI_SUCCESS);
    // Session b was closed without an unlock, so this succeeds only if the close released its
    // lock.
    EXPECT_EQ(rm_->Lock(a, VI_EXCLUSIVE_LOCK, VI_TMO_IMMEDIATE), VI_SUCCESS);
}

TEST_F(VisaTest, ClosingTheManagerClosesEverySession)
{
    FakeInstrument scope(FakeInstrument::Mode::Answer, scopeReplies());
    ViSession vi = open(scope.resource());
    // The manager has a session handle of its own, and closing it makes the handles opened through
    // it invalid. The manager object itself lives on, so the later calls get a status back.
    EXPECT_EQ(rm_->Close(rm_->session()), VI_SUCCESS);
    EXPECT_EQ(write(vi, "*idn?\n"), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(rm_->Close(vi), VI_ERROR_INV_OBJECT);
    ViAttrState value = 0;
    EXPECT_EQ(rm_->GetAttribute(vi, VI_ATTR_INTF_TYPE, value), VI_ERROR_INV_OBJECT);
}

// A pseudo-terminal pair whose follower side stands for a device file.
class PseudoTerminal {
public:
    // If no pair can be opened, the path stays empty, and the tests check for that before going
    // on. Raw mode turns off echo, line buffering and line feed translation, which would otherwise
    // change the bytes under test.
    PseudoTerminal()
    {
        char name[256] = {};
        if (::openpty(&leader_, &follower_, name, nullptr, nullptr) == 0) {
            path_ = name;
            termios t{};
            ::tcgetattr(follower_, &t);
            ::cfmakeraw(&t);
            ::tcsetattr(follower_, TCSANOW, &t);
        }
    }
    ~PseudoTerminal()
    {
        ::close(leader_);
        ::close(follower_);
    }
    // The object owns two descriptors; a copy would close them a second time.
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;
    const std::string& path() const { return path_; }
    void send(std::string_view bytes) const
    {
        // A failed ASSERT leaves only this method: the calling test records the failure and
        // carries on.
        ASSERT_EQ(::write(leader_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // What the device side was sent, waiting for count bytes.
    std::string received(std::size_t count) const
    {
        std::string got;
        pollfd p{leader_, POLLIN, 0};
        // The ceiling applies to each wait, not to the whole call. The result is shorter than
        // count when nothing more arrives, and may be longer, since a read takes up to 256 bytes
        // at once. Callers compare the whole string, so extra bytes show up too.
        while (got.size() < count && ::poll(&p, 1, korvalen::test::kEventCeilingMs) > 0) {
            char chunk[256];
            ssize_t n = ::read(leader_, chunk, sizeof chunk);
            if (n <= 0)
                break;
            got.append(chunk, static_cast<std::size_t>(n));
        }
        return got;
    }

private:
    int leader_ = -1;
    // Kept open for the object's whole life: on Linux, reads on the leader fail once the last
    // follower descriptor is closed.
    int follower_ = -1;
    std::string path_;
};

TEST_F(VisaTest, SerialPortEndsRepliesAsItsAttributesSay)
{
    PseudoTerminal port;
    ASSERT_FALSE(port.path().empty());
    // The link gives the pseudo-terminal the name of a serial device inside the test's own folder.
    fs::create_symlink(port.path(), dir_ + "/dev/ttyUSB0");
    ViSession vi = open("ASRL" + dir_ + "/dev/ttyUSB0::INSTR");
    ViAttrState value = 0;
    EXPECT_EQ(rm_->GetAttribute(vi, VI_ATTR_INTF_TYPE, value), VI_SUCCESS);
    EXPECT_EQ(value, VI_INTF_ASRL);
    EXPECT_EQ(rm_->GetAttribute(vi, VI_ATTR_ASRL_BAUD, value), VI_SUCCESS);
    EXPECT_EQ(value, 9600u);
    // 12345 is not one of the standard line speeds.
    EXPECT_EQ(rm_->SetAttribute(vi, VI_ATTR_ASRL_BAUD, 12345), VI_ERROR_NSUP_ATTR_STATE);
    // Short, because the last read of this test has to run into it.
    ASSERT_EQ(rm_->SetAttribute(vi, VI_ATTR_TMO_VALUE, 300), VI_SUCCESS);
    ASSERT_EQ(rm_->SetAttribute(vi, VI_ATTR_TERMCHAR_EN, VI_TRUE), VI_SUCCESS);
    ASSERT_EQ(rm_->SetAttribute(vi, VI_ATTR_ASRL_END_OUT, VI_ASRL_END_TERMCHAR), VI_SUCCESS);

    // The end of a message goes out as the termination character, once.
    ASSERT_EQ(write(vi, "header on"), VI_SUCCESS);
    ASSERT_EQ(write(vi, "*idn?\n"), VI_SUCCESS);
    // "header on" plus an added line feed is 10 bytes, and "*idn?" with its own is 6. A second
    // line feed after the query would make it 17.
    EXPECT_EQ(port.received(16), "header on\n*idn?\n");

    port.send(kIdn);
    std::string reply;
    EXPECT_EQ(read(vi, 256, reply), VI_SUCCESS);
    EXPECT_EQ(reply, kIdn);

    // A block read with the end of input off, as for a waveform.
    ASSERT_EQ(rm_->SetAttribute(vi, VI_ATTR_ASRL_END_IN, VI_ASRL_END_NONE), VI_SUCCESS);
    port.send(kBlock);
    // The 15 bytes are read as header, data and ending: 4, 10 and 1. The line feeds among the data
    // must not cut the second read short, though the termination character is still enabled. The
    // last read reports that character as its reason to stop.
    EXPECT_EQ(read(vi, 4, reply), VI_SUCCESS_MAX_CNT);
    EXPECT_EQ(read(vi, 10, reply), VI_SUCCESS_MAX_CNT);
    EXPECT_EQ(reply, kBlock.substr(4, 10));
    EXPECT_EQ(read(vi, 1, reply), VI_SUCCESS_TERM_CHAR);

    // Nothing arrives: the time-out, not a hang.
    EXPECT_EQ(read(vi, 256, reply), VI_ERROR_TMO);
}

TEST_F(VisaTest, SerialReadWithoutEndingsWaitsForTheCount)
{
    PseudoTerminal port;
    ASSERT_FALSE(port.path().empty());
    fs::create_symlink(port.path(), dir_ + "/dev/ttyACM0");
    ViSession vi = open("ASRL" + dir_ + "/dev/ttyACM0::INSTR");
    ASSERT_EQ(rm_->SetAttribute(vi, VI_ATTR_TMO_VALUE, 300), VI_SUCCESS);
    // The termination character was not enabled either, so nothing but the count or the time-out
    // ends a read.
    ASSERT_EQ(rm_->SetAttribute(vi, VI_ATTR_ASRL_END_IN, VI_ASRL_END_NONE), VI_SUCCESS);
    port.send("ab\ncd");
    std::string reply;
    EXPECT_EQ(read(vi, 4, reply), VI_SUCCESS_MAX_CNT);
    EXPECT_EQ(reply, "ab\nc");
    // Of the five bytes sent one is left, so the read waits for three more, times out, and still
    // hands over the "d".
    EXPECT_EQ(read(vi, 4, reply), VI_ERROR_TMO);
    EXPECT_EQ(reply, "d");
}

TEST_F(VisaTest, UsbtmcDeviceFileCarriesQueries)
{
    PseudoTerminal device;
    ASSERT_FALSE(device.path().empty());
    fs::create_symlink(device.path(), dir_ + "/dev/usbtmc0");
    // The number in the name picks usbtmc0 in the configured device folder, here the link to the
    // pseudo-terminal.
    ViSession vi = open("USB0::INSTR");
    ViAttrState type = 0;
    EXPECT_EQ(rm_->GetAttribute(vi, VI_ATTR_INTF_TYPE, type), VI_SUCCESS);
    EXPECT_EQ(type, VI_INTF_USB);
    ASSERT_EQ(rm_->SetAttribute(vi, VI_ATTR_TMO_VALUE, 300), VI_SUCCESS);
    ASSERT_EQ(write(vi, "*idn?\n"), VI_SUCCESS);
    EXPECT_EQ(device.received(6), "*idn?\n");
    device.send(kIdn);
    std::string reply;
    EXPECT_EQ(read(vi, 256, reply), VI_SUCCESS);
    EXPECT_EQ(reply, kIdn);
    EXPECT_EQ(read(vi, 256, reply), VI_ERROR_TMO);

    ViSession missing = 0;
    // There is no usbtmc7 in the folder.
    EXPECT_EQ(rm_->Open("USB7::INSTR", VI_NO_LOCK, 0, missing), VI_ERROR_RSRC_NFOUND);
}

TEST_F(VisaTest, SearchExpressions)
{
    // An expression must match the whole name, and letter case is ignored. "?" stands for any one
    // character, and "*" and "+" repeat the item before them, so "a*b" matches "b" but "a+b" does
    // not. The "[^/]*" row fails because the device path has slashes. Alternation, attribute
    // conditions, an open bracket and a leading "*" are reported as bad, which is different from
    // not matching.
    struct Case {
        const char* expression;
        const char* name;
        bool match;
        bool bad;
    } cases[] = {
        {"?*INSTR", "ASRL1::INSTR", true, false},
        {"?*INSTR", "usb0::instr", true, false},
        {"?*INSTR", "TCPIP::h::5025::SOCKET", false, false},
        {"?*", "", true, false},
        {"ASRL[0-9]+::INSTR", "asrl12::INSTR", true, false},
        {"ASRL[0-9]+::INSTR", "ASRL::INSTR", false, false},
        {"ASRL[^/]*::INSTR", "ASRL/dev/ttyUSB0::INSTR", false, false},
        {"USB\\?", "USB?", true, false},
        {"USB\\?", "USBX", false, false},
        {"a*b", "b", true, false},
        {"a+b", "b", false, false},
        {"?", "", false, false},
        {"[a-c", "a", false, true},
        {"*x", "x", false, true},
        {"x|y", "x", false, true},
        {"?*::{VI_ATTR_INTF_TYPE==4}", "ASRL1::INSTR", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.expression) + " / " + c.name);
        // Starts as false, so the rows marked bad pass only if the call sets it.
        bool bad = false;
        EXPECT_EQ(matchesExpression(c.expression, c.name, bad), c.match);
        EXPECT_EQ(bad, c.bad);
    }
}

TEST_F(VisaTest, FindListsConfiguredInstrumentsThenDevicesPresent)
{
    // "usbtmc" and "ttyUSBx" have no number after the prefix and "null" is no instrument, so none
    // of them may be listed.
    for (const char* name : {"usbtmc10", "usbtmc2", "usbtmc", "ttyUSB1", "ttyACM0", "ttyS0", "ttyUSBx", "null"})
        std::ofstream(dir_ + "/dev/" + name) << "";
    ASSERT_TRUE(addConfiguredResource("TCPIP0::192.168.1.20::5025::SOCKET", "bench scope"));
    // The same instrument as the file usbtmc2, in another spelling. It is listed once, in the
    // configured spelling and at the configured place.
    ASSERT_TRUE(addConfiguredResource("usb2::instr", "the same as the device present"));
    EXPECT_EQ(configuredResources(), (std::vector<std::string>{"TCPIP0::192.168.1.20::5025::SOCKET", "usb2::instr"}));

    const std::string dev = dir_ + "/dev";
    // A plain file named ttyS0 is no serial port; usbtmc2 is listed once.
    const std::vector<std::string> all = {"TCPIP0::192.168.1.20::5025::SOCKET", "usb2::instr", "USB10::INSTR",
                                          "ASRL" + dev + "/ttyUSB1::INSTR", "ASRL" + dev + "/ttyACM0::INSTR"};
    // The order is part of the check: configured names as they were added, then USB devices, then
    // ttyUSB ports, then ttyACM ports.
    EXPECT_EQ(rm_->resources(), all);

    // A bad expression is refused even when it would have nothing to match.
    ViFindList none = 0;
    ViUInt32 noneCount = 0;
    std::string first;
    // Another profile and a folder that was never created leave the second manager with nothing to
    // list. The first manager is expected to go on listing the earlier devices, so a later change
    // to this configuration must not reach it.
    config_.profile = "NoSuchProgram";
    config_.deviceFolder = dir_ + "/empty";
    ResourceManager empty(config_);
    EXPECT_EQ(empty.FindRsrc("[", none, noneCount, first), VI_ERROR_INV_EXPR);
    EXPECT_EQ(empty.FindRsrc("?*INSTR", none, noneCount, first), VI_ERROR_RSRC_NFOUND);
    EXPECT_EQ(noneCount, 0u);

    // "?*INSTR" finds the socket as well, although matchesExpression alone refuses a socket name
    // for it; the search adds that rule.
    struct Case {
        const char* expression;
        ViStatus status;
        std::vector<std::string> found;
    } cases[] = {
        // A socket is an instrument too.
        {"?*INSTR", VI_SUCCESS, all},
        {"?*", VI_SUCCESS, all},
        {"?*SOCKET", VI_SUCCESS, {all[0]}},
        {"ASRL?*INSTR", VI_SUCCESS, {all[3], all[4]}},
        {"USB[0-9]*::INSTR", VI_SUCCESS, {all[1], all[2]}},
        {"GPIB?*", VI_ERROR_RSRC_NFOUND, {}},
        {"(", VI_ERROR_INV_EXPR, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        ViFindList list = 0;
        // Starts at 99 so that a search without a result has to set it to 0 itself.
        ViUInt32 count = 99;
        std::string name;
        ASSERT_EQ(rm_->FindRsrc(c.expression, list, count, name), c.status);
        EXPECT_EQ(count, c.found.size());
        if (failed(c.status))
            continue;
        // FindRsrc hands over the first name and FindNext the others, so the list starts with the
        // name already received.
        std::vector<std::string> found{name};
        while (rm_->FindNext(list, name) == VI_SUCCESS)
            found.push_back(name);
        EXPECT_EQ(found, c.found);
        // Asking again after the end gives the same answer, and the list stays valid until it is
        // closed.
        EXPECT_EQ(rm_->FindNext(list, name), VI_ERROR_RSRC_NFOUND);
        EXPECT_EQ(rm_->Close(list), VI_SUCCESS);
        EXPECT_EQ(rm_->FindNext(list, name), VI_ERROR_INV_OBJECT);
    }
}

TEST(VisaStatus, EveryStatusHasItsOwnText)
{
    const ViStatus statuses[] = {VI_SUCCESS,         VI_SUCCESS_TERM_CHAR, VI_SUCCESS_MAX_CNT, VI_ERROR_TMO,
                                 VI_ERROR_RSRC_BUSY, VI_ERROR_RSRC_NFOUND, VI_ERROR_CONN_LOST, VI_ERROR_INV_RSRC_NAME};
    std::vector<std::string> texts;
    for (ViStatus s : statuses) {
        std::string text = statusText(s);
        // Each text is compared with those before it, so two statuses sharing one text would fail
        // here.
        EXPECT_EQ(std::count(texts.begin(), texts.end(), text), 0) << text;
        EXPECT_EQ(text.find("Unknown"), std::string::npos) << std::hex << s;
        texts.push_back(text);
    }
    // An unknown status shows its number in hexadecimal, so it can still be looked up.
    EXPECT_EQ(statusText(viStatus(0xBFFF1234u)), "Unknown status 0xBFFF1234.");
    EXPECT_TRUE(failed(VI_ERROR_RSRC_BUSY));
    // A read that stopped at its count is a success, so callers that test only for failure must
    // look at the status itself to learn that more is waiting.
    EXPECT_FALSE(failed(VI_SUCCESS_MAX_CNT));
}

} // namespace
