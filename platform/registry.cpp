// The registry's hive files.
//
// File format (plain ASCII text, one item per line, lines end with LF; a CR
// before the LF is ignored):
//
//   Korvalen registry 1                  first line, always
//   ; comment                            ignored, as are blank lines
//   @=str:"value of the top's default"   values before any key line belong to the hive's top
//   [software\Korvalen\Trova5]           a key: its full path; names separated by backslashes
//   @=str:"default value"                the key's default (unnamed) value
//   "Name"=str:"text"                    a string value
//   "Count"=dword:0000002a               a 32-bit value, eight hex digits
//   "Window0"=hex:2c,00,00,00            a binary value, bytes in hex
//   "List"=hex(7):61,00,00               a value of any other type number, bytes in hex
//
// Key names escape '%', '[', ']', and every byte outside 0x21..0x7E except the
// blank, as %HH. Quoted texts escape '\' and '"' with a backslash, line feed,
// carriage return and tab as \n, \r, \t, and every other byte outside
// 0x20..0x7E as \xHH. So every byte string survives, and the file stays
// readable. Keys are written in tree order, each with its values in order, so
// the file keeps the order of values and sub-keys.
#include "platform/registry.h"

#include "platform/paths.h"
#include "platform/records.h"
#include "platform/text.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::string_view kHeader = "Korvalen registry 1";
constexpr std::size_t kMaxKeyNameLength = 255;
constexpr std::size_t kMaxValueNameLength = 16383;

// ---- the tree -------------------------------------------------------------

struct Node {
    // One key of the tree. Names are matched without regard to case but keep the spelling they
    // were created with. Children are held by pointer, so a Node stays at its address when
    // siblings are added. A RegValue pointer from value() has no such guarantee: it points into
    // the vector and is invalid once values are added or erased.
    std::string name;
    std::vector<RegValue> values;
    std::vector<std::unique_ptr<Node>> children;

    Node* child(std::string_view n) const
    {
        for (const auto& c : children)
            if (equalsNoCase(c->name, n))
                return c.get();
        return nullptr;
    }
    // Sets created to true when it adds a child and otherwise leaves it alone. A caller can
    // therefore pass one flag through several levels and learn whether any of them was new.
    Node& childOrCreate(std::string_view n, bool& created)
    {
        if (Node* c = child(n))
            return *c;
        children.push_back(std::make_unique<Node>());
        children.back()->name = std::string(n);
        created = true;
        return *children.back();
    }
    RegValue* value(std::string_view n)
    {
        for (auto& v : values)
            if (equalsNoCase(v.name, n))
                return &v;
        return nullptr;
    }
    // The cast only shares the search above, which modifies nothing.
    const RegValue* value(std::string_view n) const { return const_cast<Node*>(this)->value(n); }
};

// Splits a caller's key path at backslashes and drops empty parts, so leading, trailing and
// doubled separators do no harm: "\a\\b\" gives "a" and "b". An empty path, or one made only of
// backslashes, gives an empty list, which callers take as "this key itself" or reject.
std::vector<std::string> splitKeyPath(std::string_view path)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start)
            parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Walks down from root one name at a time. An empty path yields root itself; the first name that
// has no match ends the search with null.
const Node* findNode(const Node& root, const std::vector<std::string>& path)
{
    const Node* n = &root;
    for (const auto& p : path) {
        n = n->child(p);
        if (!n)
            return nullptr;
    }
    return n;
}

Node* findNode(Node& root, const std::vector<std::string>& path)
{
    return const_cast<Node*>(findNode(static_cast<const Node&>(root), path));
}

// ---- text form --------------------------------------------------------------

const char kHex[] = "0123456789abcdef";

void appendHexByte(std::string& out, std::uint8_t b)
{
    out += kHex[b >> 4];
    out += kHex[b & 15];
}

int hexDigit(char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Makes a name fit between the brackets of a key line: "a[1]" becomes "a%5b1%5d". The backslash is
// not escaped, because names come from splitKeyPath or parseKeyLine and neither lets one through.
std::string escapeKeyName(std::string_view name)
{
    std::string out;
    for (char ch : name) {
        auto b = static_cast<std::uint8_t>(ch);
        if (b == '%' || b == '[' || b == ']' || b < 0x20 || b >= 0x7F) {
            out += '%';
            appendHexByte(out, b);
        } else {
            out += ch;
        }
    }
    return out;
}

std::string quote(const std::uint8_t* p, std::size_t n)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t b = p[i];
        switch (b) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (b < 0x20 || b >= 0x7F) {
                // Exactly two digits follow, so a digit that comes next in the text stays
                // separate: byte 01 followed by the character 2 is written \x012 and read back as
                // those two bytes.
                out += "\\x";
                appendHexByte(out, b);
            } else {
                out += static_cast<char>(b);
            }
        }
    }
    out += '"';
    return out;
}

std::string quote(std::string_view s)
{
    return quote(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

// Appends one value line in the form parseValueLine reads. The unnamed value is written as a bare
// @, which cannot be confused with a value named "@", since that one is quoted.
void writeValue(std::string& out, const RegValue& v)
{
    out += v.name.empty() ? std::string("@") : quote(v.name);
    out += '=';
    if (v.type == RegType::String) {
        out += "str:";
        out += quote(v.data.data(), v.data.size());
    } else if (v.type == RegType::Dword && v.data.size() == 4) {
        out += "dword:";
        std::uint32_t d = getLE32(v.data.data());
        // Starts with the top four bits, so the number reads naturally although the data is
        // little-endian: bytes 2a 00 00 00 give 0000002a.
        for (int shift = 28; shift >= 0; shift -= 4)
            out += kHex[(d >> shift) & 15];
    } else {
        if (v.type == RegType::Binary)
            out += "hex:";
        else
            out += "hex(" + std::to_string(static_cast<std::uint32_t>(v.type)) + "):";
        for (std::size_t i = 0; i < v.data.size(); ++i) {
            if (i)
                out += ',';
            appendHexByte(out, v.data[i]);
        }
    }
    out += '\n';
}

// Writes a key, its values and then its sub-keys, depth first. path is already escaped, so only
// the child's own name is escaped on the way down. The key line is written even for a key without
// values; without it an empty key would vanish on the next read.
void writeKey(std::string& out, const Node& node, const std::string& path)
{
    out += "\n[" + path + "]\n";
    for (const auto& v : node.values)
        writeValue(out, v);
    for (const auto& c : node.children)
        writeKey(out, *c, path + "\\" + escapeKeyName(c->name));
}

std::string serialize(const Node& root)
{
    std::string out(kHeader);
    out += '\n';
    // The top's own values must come before any key line, because the parser assigns a value line
    // to the key line last seen.
    for (const auto& v : root.values)
        writeValue(out, v);
    for (const auto& c : root.children)
        writeKey(out, *c, escapeKeyName(c->name));
    return out;
}

// Thrown by the parsing code below and caught in readHive, which turns it into a Damaged outcome
// with the line number in the message.
struct ParseError {
    std::size_t line;
    std::string reason;
};

// A cursor over a single line. pos_ never passes the end of the text, because it moves only over
// characters already checked; accept relies on this, as substr throws for a start beyond the end.
// The object holds a view, so the text must outlive it.
class LineParser {
public:
    LineParser(std::string_view text, std::size_t lineNo) : s_(text), line_(lineNo) {}

    [[noreturn]] void fail(const std::string& why) const { throw ParseError{line_, why}; }
    bool atEnd() const noexcept { return pos_ >= s_.size(); }
    // Returns NUL at the end of the line, which matches none of the characters that expect is
    // asked for, so a line that stops short fails there with the normal message.
    char peek() const noexcept { return atEnd() ? '\0' : s_[pos_]; }
    void expect(char c)
    {
        if (peek() != c)
            fail(std::string("expected '") + c + "'");
        ++pos_;
    }
    // Consumes word if it comes next and otherwise leaves the position alone, so that the caller
    // can try one alternative after another.
    bool accept(std::string_view word)
    {
        if (s_.substr(pos_, word.size()) != word)
            return false;
        pos_ += word.size();
        return true;
    }

    // Reads a quoted text, undoing the escapes that quote writes, and stops just after the closing
    // quote. What follows is left for the caller to check. An unknown escape is an error rather
    // than being copied through.
    std::vector<std::uint8_t> quoted()
    {
        expect('"');
        std::vector<std::uint8_t> out;
        for (;;) {
            if (atEnd())
                fail("unterminated text");
            char c = s_[pos_++];
            if (c == '"')
                return out;
            if (c != '\\') {
                out.push_back(static_cast<std::uint8_t>(c));
                continue;
            }
            if (atEnd())
                fail("unterminated text");
            char e = s_[pos_++];
            switch (e) {
            case '\\': out.push_back('\\'); break;
            case '"': out.push_back('"'); break;
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            case 'x': out.push_back(hexByte()); break;
            default: fail("unknown escape in text");
            }
        }
    }

    std::uint8_t hexByte()
    {
        if (pos_ + 2 > s_.size())
            fail("bad hex byte");
        int hi = hexDigit(s_[pos_]);
        int lo = hexDigit(s_[pos_ + 1]);
        if (hi < 0 || lo < 0)
            fail("bad hex byte");
        pos_ += 2;
        return static_cast<std::uint8_t>(hi * 16 + lo);
    }

    // Reads bytes separated by commas up to the end of the line. Nothing at all is a valid empty
    // value, but a trailing comma is an error, because two more digits must follow it.
    std::vector<std::uint8_t> hexList()
    {
        std::vector<std::uint8_t> out;
        if (atEnd())
            return out;
        for (;;) {
            out.push_back(hexByte());
            if (atEnd())
                return out;
            expect(',');
        }
    }

    // Reads at least one and at most maxDigits digits, so "dword:2a" is accepted as well as the
    // full eight digits.
    std::uint32_t number(int base, std::size_t maxDigits)
    {
        std::uint64_t v = 0;
        std::size_t digits = 0;
        while (!atEnd()) {
            int d = hexDigit(peek());
            if (d < 0 || d >= base)
                break;
            v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
            ++pos_;
            // The digit limit keeps v far from 64-bit overflow. Ten decimal digits can still
            // exceed 32 bits, for example 4294967296, and are refused by the range check after the
            // loop.
            if (++digits > maxDigits)
                fail("number too long");
        }
        if (digits == 0 || v > 0xFFFFFFFFu)
            fail("bad number");
        return static_cast<std::uint32_t>(v);
    }

private:
    std::string_view s_;
    std::size_t line_;
    std::size_t pos_ = 0;
};

// Turns the text between the brackets into key names. Unlike splitKeyPath it is strict: an empty
// name between separators is an error. Empty brackets are allowed and give an empty list, which
// parse takes as the hive's top.
std::vector<std::string> parseKeyLine(std::string_view inner, std::size_t lineNo)
{
    std::vector<std::string> parts;
    if (inner.empty())
        return parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = inner.find('\\', start);
        // The line is split at backslashes first and each part decoded afterwards. A backslash
        // that appears only through decoding is refused below, since such a name could not be
        // reached by any path.
        std::string_view raw =
            inner.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        std::string name;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != '%') {
                name += raw[i];
                continue;
            }
            // Both digits must lie inside this part. For "%5d" the size is 3 and i is 0, so 2 < 3
            // holds; the digits 5 and 13 give 93, the character ']'.
            int hi = i + 2 < raw.size() ? hexDigit(raw[i + 1]) : -1;
            int lo = i + 2 < raw.size() ? hexDigit(raw[i + 2]) : -1;
            if (hi < 0 || lo < 0)
                throw ParseError{lineNo, "bad %-escape in key name"};
            name += static_cast<char>(hi * 16 + lo);
            // Skips the two digits; the loop's own increment skips the percent sign.
            i += 2;
        }
        if (name.empty() || name.find('\\') != std::string::npos || name.size() > kMaxKeyNameLength)
            throw ParseError{lineNo, "bad key name"};
        parts.push_back(std::move(name));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return parts;
}

// Reads one value line into key. The value is built completely in v and stored only after the end
// of the line has been checked, so a faulty line throws before key is touched.
void parseValueLine(std::string_view line, std::size_t lineNo, Node& key)
{
    LineParser p(line, lineNo);
    RegValue v;
    if (p.accept("@")) {
        // the default value: empty name
    } else {
        auto n = p.quoted();
        // The empty name is how the tree marks the default value, so "" in quotes is refused
        // instead of silently meaning the same as @.
        if (n.empty())
            p.fail("empty value name (the default value is written @)");
        v.name.assign(n.begin(), n.end());
    }
    p.expect('=');
    if (p.accept("str:")) {
        v.type = RegType::String;
        v.data = p.quoted();
    } else if (p.accept("dword:")) {
        v.type = RegType::Dword;
        v.data.resize(4);
        putLE32(v.data.data(), p.number(16, 8));
    } else if (p.accept("hex:")) {
        v.type = RegType::Binary;
        v.data = p.hexList();
    } else if (p.accept("hex(")) {
        v.type = static_cast<RegType>(p.number(10, 10));
        p.expect(')');
        p.expect(':');
        v.data = p.hexList();
    } else {
        p.fail("unknown value type");
    }
    if (!p.atEnd())
        p.fail("unexpected text after the value");
    // When a name appears twice under a key, the later line wins, but the value keeps the position
    // and spelling of the first.
    if (RegValue* old = key.value(v.name)) {
        old->type = v.type;
        old->data = std::move(v.data);
    } else {
        key.values.push_back(std::move(v));
    }
}

// Builds a tree from the whole file text and throws ParseError at the first bad line. The header
// must be the very first line; not even a comment or blank line may stand before it. Value lines
// go to the key named by the latest key line, or to the top before there is one.
std::unique_ptr<Node> parse(std::string_view text)
{
    auto root = std::make_unique<Node>();
    Node* current = root.get();
    std::size_t lineNo = 0;
    std::size_t pos = 0;
    bool sawHeader = false;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        // The last line need not end with a line feed. pos then moves one past the text and the
        // loop ends.
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!sawHeader) {
            if (line != kHeader)
                throw ParseError{lineNo, "not a registry file (first line is not \"" + std::string(kHeader) + "\")"};
            sawHeader = true;
            continue;
        }
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            if (line.back() != ']')
                throw ParseError{lineNo, "key line without ']'"};
            // Key lines carry full paths, so each search starts again at the top. Missing parents
            // are created on the way, and a key line that appears twice adds to the same node.
            current = root.get();
            for (const auto& name : parseKeyLine(line.substr(1, line.size() - 2), lineNo)) {
                bool created = false;
                current = &current->childOrCreate(name, created);
            }
            continue;
        }
        parseValueLine(line, lineNo, *current);
    }
    return root;
}

// ---- the hive files -----------------------------------------------------------

struct FileId {
    // Identifies one version of a hive file, so that a cached tree can be checked with a stat
    // instead of a new read. A default-constructed FileId stands for a file that is not there,
    // which lets a missing file be cached as well.
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    std::int64_t mtimeSec = 0;
    long mtimeNsec = 0;
    friend bool operator==(const FileId&, const FileId&) = default;
};

FileId idOf(const struct stat& st)
{
    FileId id;
    id.exists = true;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.size = st.st_size;
    id.mtimeSec = st.st_mtim.tv_sec;
    id.mtimeNsec = st.st_mtim.tv_nsec;
    return id;
}

enum class ReadOutcome { Ok, Missing, Damaged, Unreadable };

// What readHive found. tree is never null; it is empty unless the file was read and parsed. id
// stays default when the file could not be opened. err is set for Missing and Unreadable, while a
// Damaged result has only its problem text.
struct ReadResult {
    std::shared_ptr<Node> tree;
    FileId id;
    ReadOutcome outcome = ReadOutcome::Ok;
    int err = 0;
    std::string problem;
};

// Reads and parses a hive file without throwing ParseError. The outcomes are kept apart because
// modifyLocked treats them differently: a missing file starts an empty hive, a damaged one is
// moved aside before it is replaced, and an unreadable one is not written at all.
ReadResult readHive(const std::string& path)
{
    ReadResult r;
    r.tree = std::make_shared<Node>();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        r.err = errno;
        r.outcome = errno == ENOENT ? ReadOutcome::Missing : ReadOutcome::Unreadable;
        r.problem = std::strerror(r.err);
        return r;
    }
    struct stat st;
    std::string text;
    bool ok = ::fstat(fd, &st) == 0;
    if (ok) {
        // The id comes from the open descriptor, not from the path, so it describes the very file
        // whose bytes are read, even if another process renames a new one into place meanwhile.
        r.id = idOf(st);
        char buf[65536];
        for (;;) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                ok = false;
                break;
            }
            if (n == 0)
                break;
            text.append(buf, static_cast<std::size_t>(n));
        }
    }
    if (!ok) {
        r.err = errno;
        r.outcome = ReadOutcome::Unreadable;
        r.problem = std::strerror(r.err);
        ::close(fd);
        return r;
    }
    ::close(fd);
    if (text.find_first_not_of(" \t\r\n") == std::string::npos)
        return r; // an empty file is an empty hive
    try {
        r.tree = std::shared_ptr<Node>(parse(text));
    } catch (const ParseError& e) {
        // A parse error yields an empty tree rather than the keys read before the bad line.
        r.tree = std::make_shared<Node>();
        r.outcome = ReadOutcome::Damaged;
        r.problem = "line " + std::to_string(e.line) + ": " + e.reason;
    }
    return r;
}

// Missing rights and a read-only file system become AccessDenied; every other error becomes
// IoFailed.
RegError errorOfErrno(int err) noexcept
{
    return (err == EACCES || err == EPERM || err == EROFS) ? RegError::AccessDenied : RegError::IoFailed;
}

// write may take only part of the data, so the loop continues from what has been written. A call
// interrupted by a signal is repeated.
bool writeAll(int fd, const std::string& data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Works out where a hive lives when setHiveFile has named no file. Environment values count only
// if they are absolute paths. The user's hive goes under the configuration folder; the other two
// go under etc in the install root, or under the system configuration folder when there is no
// root.
std::string defaultHivePath(RegHive hive)
{
    if (hive == RegHive::CurrentUser) {
        std::string base;
        if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && x[0] == '/')
            base = x;
        else
            base = userHomeFolder() + "/.config";
        return base + "/Korvalen/user.reg";
    }
    const char* file = hive == RegHive::LocalMachine ? "machine.reg" : "classes.reg";
    std::string root = installRootWithoutRegistry();
    // A root of "/" is dropped here, giving /etc/ and not //etc/.
    if (!root.empty())
        return (root == "/" ? std::string() : root) + "/etc/" + file;
    std::string dirs;
    if (const char* x = std::getenv("XDG_CONFIG_DIRS"); x && x[0] == '/') {
        dirs = x;
        // Only the first folder of the list is used: "/a:/b" gives "/a".
        dirs = dirs.substr(0, dirs.find(':'));
    } else {
        dirs = "/etc/xdg";
    }
    return dirs + "/Korvalen/" + file;
}

// Holds one hive for this process: the file's path, the last tree read and the id of the file it
// came from. Readers take a snapshot; writers go through modify. mutex_ guards all fields between
// threads, and methods whose names end in Locked, as well as noteProblem, expect it to be held. A
// lock file keeps processes apart.
class HiveStore {
public:
    explicit HiveStore(RegHive hive) : hive_(hive) {}

    std::string path()
    {
        std::lock_guard lock(mutex_);
        return pathLocked();
    }

    void setPath(const std::string& p)
    {
        std::lock_guard lock(mutex_);
        // An empty path brings back the default location. The cached path and tree belong to the
        // former file, so they are dropped too.
        override_ = p;
        forgetLocked();
    }

    void forget()
    {
        std::lock_guard lock(mutex_);
        forgetLocked();
    }

    // Returns the current tree, reading the file again only if its id has changed since the cached
    // read. The caller may keep the tree after the mutex is released: a later change builds a new
    // tree and replaces cache_, so this one stays as it is.
    std::shared_ptr<const Node> snapshot()
    {
        std::lock_guard lock(mutex_);
        const std::string& file = pathLocked();
        struct stat st;
        FileId now;
        if (::stat(file.c_str(), &st) == 0)
            now = idOf(st);
        // A missing file gives a default id on both sides and so hits the cache. The null check is
        // needed because cacheId_ is also default before the first read.
        if (cache_ && now == cacheId_)
            return cache_;
        ReadResult r = readHive(file);
        noteProblem(file, r);
        cache_ = r.tree;
        cacheId_ = r.outcome == ReadOutcome::Missing ? FileId{} : r.id;
        return cache_;
    }

    // Runs change on the current contents under the hive's lock and writes the
    // result back when change reports a change.
    RegError modify(const std::function<RegError(Node& root, bool& changed)>& change)
    {
        std::lock_guard lock(mutex_);
        const std::string file = pathLocked();
        std::error_code ec;
        // A failure is ignored here, because opening the lock file in that folder then fails and
        // its errno gives the result.
        std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
        const mode_t mode = hive_ == RegHive::CurrentUser ? 0600 : 0644;
        // The lock is taken on a separate file because the hive file is replaced by rename. A lock
        // on the hive itself would stay with the old file, and a process opening the new one would
        // not be held up by it.
        int lockFd = ::open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, mode);
        if (lockFd < 0)
            return errorOfErrno(errno);
        while (::flock(lockFd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                int err = errno;
                ::close(lockFd);
                return errorOfErrno(err);
            }
        }
        RegError result = modifyLocked(file, mode, change);
        ::close(lockFd); // releases the lock
        return result;
    }

private:
    const std::string& pathLocked()
    {
        // The location is worked out once and kept until forgetLocked, so later changes to the
        // environment have no effect before then.
        if (path_.empty())
            path_ = override_.empty() ? defaultHivePath(hive_) : override_;
        return path_;
    }

    void forgetLocked()
    {
        // Clearing path_ makes the location be worked out again on next use. override_ is left
        // alone, so a file named with setPath stays in force.
        path_.clear();
        cache_.reset();
        cacheId_ = {};
        reported_ = {};
    }

    // Says once per damaged or unreadable file version what is wrong with it.
    void noteProblem(const std::string& file, const ReadResult& r)
    {
        if (r.outcome != ReadOutcome::Damaged && r.outcome != ReadOutcome::Unreadable)
            return;
        if (reportedOnce_ && r.id == reported_)
            return;
        reportedOnce_ = true;
        reported_ = r.id;
        std::fprintf(stderr, "Korvalen: registry file %s %s (%s); its keys and values are not available.\n",
                     file.c_str(), r.outcome == ReadOutcome::Damaged ? "is damaged" : "cannot be read",
                     r.problem.c_str());
    }

    RegError modifyLocked(const std::string& file, mode_t mode,
                          const std::function<RegError(Node& root, bool& changed)>& change)
    {
        // The file is read again instead of using cache_, since another process may have written
        // it before this one got the lock. The fresh tree can also be altered without disturbing
        // snapshots already handed out.
        ReadResult r = readHive(file);
        noteProblem(file, r);
        // Stops before change runs: the contents are unknown, and writing now would replace them
        // with an almost empty hive.
        if (r.outcome == ReadOutcome::Unreadable)
            return errorOfErrno(r.err);
        bool changed = false;
        RegError result = change(*r.tree, changed);
        // The tree becomes the cache without being written. A change function must therefore leave
        // the tree untouched when it returns an error or does not set changed; otherwise readers
        // would see something the file does not hold.
        if (result != RegError::Success || !changed) {
            cache_ = r.tree;
            cacheId_ = r.outcome == ReadOutcome::Missing ? FileId{} : r.id;
            return result;
        }
        // The file is moved aside only once there is something to write, so reading, or a change
        // that does nothing, leaves a damaged file where it is.
        if (r.outcome == ReadOutcome::Damaged && !keepDamaged(file))
            return RegError::IoFailed;

        static std::atomic<unsigned> counter{0};
        // The new contents go to a temporary file in the same folder, so that the rename stays
        // within one file system and readers see either the old file or the complete new one.
        // Process id and counter keep the names of concurrent writers apart, and O_EXCL refuses a
        // name already taken.
        std::string tmp = file + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0)
            return errorOfErrno(errno);
        std::string text = serialize(*r.tree);
        // The data is flushed before the rename; otherwise a crash could leave the new name
        // pointing at a file whose contents never reached the disk.
        bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
        // Saved at once, because close may overwrite errno. A close error counts only if nothing
        // failed before it.
        int err = errno;
        if (::close(fd) != 0 && ok) {
            ok = false;
            err = errno;
        }
        if (ok && ::rename(tmp.c_str(), file.c_str()) != 0) {
            ok = false;
            err = errno;
        }
        if (!ok) {
            ::unlink(tmp.c_str());
            return errorOfErrno(err);
        }
        std::string dir = std::filesystem::path(file).parent_path().string();
        // Flushes the folder so that the rename itself lasts through a crash. Failure is not
        // reported, since the new file is already in place.
        if (int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
        struct stat st;
        cache_ = r.tree;
        // The rename has put a new file in place, so its id is taken afresh. The next snapshot
        // then matches and does not read back what was just written.
        cacheId_ = ::stat(file.c_str(), &st) == 0 ? idOf(st) : FileId{};
        return RegError::Success;
    }

    // Moves a damaged file aside before it is replaced; false when that fails.
    static bool keepDamaged(const std::string& file)
    {
        // Tries .bad, .bad1 and so on up to .bad999 and takes the first free name, so earlier
        // damaged files are kept.
        for (int i = 0; i < 1000; ++i) {
            std::string bad = file + ".bad" + (i ? std::to_string(i) : std::string());
            struct stat st;
            // lstat rather than stat, so a symbolic link whose target is gone also counts as a
            // name in use.
            if (::lstat(bad.c_str(), &st) == 0)
                continue;
            if (::rename(file.c_str(), bad.c_str()) != 0)
                break;
            std::fprintf(stderr, "Korvalen: the damaged registry file %s is kept as %s.\n", file.c_str(), bad.c_str());
            return true;
        }
        std::fprintf(stderr, "Korvalen: the damaged registry file %s cannot be moved aside; it is left unchanged.\n",
                     file.c_str());
        return false;
    }

    // hive_ is fixed at construction and chooses the default path and the file mode.
    RegHive hive_;
    std::mutex mutex_;
    std::string override_;
    std::string path_;
    std::shared_ptr<const Node> cache_;
    FileId cacheId_;
    bool reportedOnce_ = false;
    FileId reported_;
};

HiveStore& store(RegHive hive)
{
    // Indexed by the numeric value of RegHive, so the order here must match the enumerators. The
    // stores are created on first use and shared by all keys of the process.
    static std::array<HiveStore, 3> stores{HiveStore(RegHive::CurrentUser), HiveStore(RegHive::LocalMachine),
                                           HiveStore(RegHive::ClassesRoot)};
    return stores[static_cast<std::size_t>(hive)];
}

} // namespace

// ---- values ---------------------------------------------------------------------

std::optional<std::uint32_t> RegValue::dword() const
{
    // The length is checked because a hex(N) line can give a Dword any number of bytes.
    if (data.size() != 4)
        return std::nullopt;
    return getLE32(data.data());
}

// ---- keys -------------------------------------------------------------------------

RegKey RegKey::root(RegHive hive, RegAccess access)
{
    // Opening a hive's top touches no file; reading starts with the first operation on the key. A
    // key is just hive, path and access, so copies are independent and there is nothing to
    // release.
    RegKey k;
    k.open_ = true;
    k.hive_ = hive;
    k.access_ = access;
    return k;
}

void RegKey::close() noexcept
{
    open_ = false;
    path_.clear();
}

std::string RegKey::path() const
{
    std::string p;
    for (const auto& part : path_) {
        if (!p.empty())
            p += '\\';
        p += part;
    }
    return p;
}

std::string RegKey::name() const
{
    return path_.empty() ? std::string() : path_.back();
}

// Must be called before changeNode or deleteBelow, which check neither the open state nor the
// access themselves.
RegError RegKey::writeAccess() const
{
    if (!open_)
        return RegError::InvalidHandle;
    if (access_ != RegAccess::ReadWrite)
        return RegError::AccessDenied;
    return RegError::Success;
}

// Runs read on this key's node in the current snapshot. A key stores names and no node pointer, so
// the node is looked up on each call, and a key deleted in the meantime gives KeyDeleted. tree
// keeps the nodes alive only during the call, so read must copy what it wants to keep.
template <class Read>
RegError RegKey::readNode(Read read) const
{
    if (!open_)
        return RegError::InvalidHandle;
    auto tree = store(hive_).snapshot();
    const Node* n = findNode(*tree, path_);
    if (!n)
        return RegError::KeyDeleted;
    return read(*n);
}

// Runs change on this key's node in the freshly read tree, with the hive locked. change sets
// changed when the file has to be rewritten.
template <class Change>
RegError RegKey::changeNode(Change change) const
{
    return store(hive_).modify([&](Node& root, bool& changed) {
        Node* n = findNode(root, path_);
        if (!n)
            return RegError::KeyDeleted;
        return change(*n, changed);
    });
}

bool RegKey::exists() const
{
    return readNode([](const Node&) { return RegError::Success; }) == RegError::Success;
}

RegKey RegKey::open(std::string_view subPath, RegAccess access, RegError* error) const
{
    auto report = [&](RegError e) {
        if (error)
            *error = e;
        return RegKey();
    };
    RegKey k = *this;
    // The new key gets the access asked for, whatever this key's own access is. An empty subPath
    // gives the same key again, which is a way to obtain it with different access.
    k.access_ = access;
    RegError e = readNode([&](const Node& key) {
        const Node* n = &key;
        for (const auto& part : splitKeyPath(subPath)) {
            n = n->child(part);
            if (!n)
                return RegError::FileNotFound;
            // Takes the stored spelling, so path() and name() of the result show the key as it was
            // created, not as the caller typed it.
            k.path_.push_back(n->name);
        }
        return RegError::Success;
    });
    if (e != RegError::Success)
        return report(e);
    if (error)
        *error = RegError::Success;
    return k;
}

// Opens the key at subPath, adding whatever levels are missing. If every level exists, changed
// stays false and the file is not rewritten. If writing fails, the result is a closed key, even
// though k has already collected its path.
RegKey RegKey::create(std::string_view subPath, RegError* error) const
{
    auto report = [&](RegError e) {
        if (error)
            *error = e;
        return RegKey();
    };
    if (RegError e = writeAccess(); e != RegError::Success)
        return report(e);
    std::vector<std::string> parts = splitKeyPath(subPath);
    // Checked before the hive is touched, so an overlong name at the end of the path does not
    // leave its parents behind. The limit is the one parseKeyLine applies; a longer name would
    // make the written file count as damaged.
    for (const auto& p : parts)
        if (p.size() > kMaxKeyNameLength)
            return report(RegError::InvalidParameter);
    RegKey k = *this;
    RegError e = changeNode([&](Node& key, bool& changed) {
        Node* n = &key;
        for (const auto& p : parts) {
            n = &n->childOrCreate(p, changed);
            k.path_.push_back(n->name);
        }
        return RegError::Success;
    });
    if (e != RegError::Success)
        return report(e);
    if (error)
        *error = RegError::Success;
    return k;
}

RegError RegKey::query(std::string_view name, RegValue& out) const
{
    return readNode([&](const Node& n) {
        const RegValue* v = n.value(name);
        if (!v)
            return RegError::FileNotFound;
        out = *v;
        return RegError::Success;
    });
}

std::optional<std::string> RegKey::getString(std::string_view name) const
{
    RegValue v;
    // ExpandString is accepted too, while any other type counts as no string at all.
    if (query(name, v) != RegError::Success || (v.type != RegType::String && v.type != RegType::ExpandString))
        return std::nullopt;
    return v.text();
}

std::optional<std::uint32_t> RegKey::getDword(std::string_view name) const
{
    RegValue v;
    if (query(name, v) != RegError::Success || v.type != RegType::Dword)
        return std::nullopt;
    return v.dword();
}

// Returns the raw bytes of a value of any type.
std::optional<std::vector<std::uint8_t>> RegKey::getBytes(std::string_view name) const
{
    RegValue v;
    if (query(name, v) != RegError::Success)
        return std::nullopt;
    return std::move(v.data);
}

// The setters below all end here. Replacing a value keeps its position and stored spelling.
// Writing the same type and bytes again leaves changed false, so repeated saves of unchanged
// settings do not rewrite the file.
RegError RegKey::setValue(std::string_view name, RegType type, const void* data, std::size_t size) const
{
    if (RegError e = writeAccess(); e != RegError::Success)
        return e;
    // A null pointer is accepted only with size 0, which stores an empty value. A Dword must be
    // exactly four bytes, in the little-endian order that RegValue::dword reads.
    if (name.size() > kMaxValueNameLength || (size && !data) || (type == RegType::Dword && size != 4))
        return RegError::InvalidParameter;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::vector<std::uint8_t> payload(bytes, bytes + size);
    return changeNode([&](Node& n, bool& changed) {
        if (RegValue* v = n.value(name)) {
            if (v->type != type || v->data != payload) {
                v->type = type;
                v->data = payload;
                changed = true;
            }
        } else {
            n.values.push_back(RegValue{std::string(name), type, payload});
            changed = true;
        }
        return RegError::Success;
    });
}

RegError RegKey::setString(std::string_view name, std::string_view value) const
{
    // Exactly the characters of value are stored, with no terminating NUL added.
    return setValue(name, RegType::String, value.data(), value.size());
}

RegError RegKey::setDword(std::string_view name, std::uint32_t value) const
{
    std::uint8_t b[4];
    putLE32(b, value);
    return setValue(name, RegType::Dword, b, 4);
}

RegError RegKey::setBinary(std::string_view name, const void* data, std::size_t size) const
{
    return setValue(name, RegType::Binary, data, size);
}

RegError RegKey::deleteValue(std::string_view name) const
{
    if (RegError e = writeAccess(); e != RegError::Success)
        return e;
    return changeNode([&](Node& n, bool& changed) {
        for (auto it = n.values.begin(); it != n.values.end(); ++it) {
            if (equalsNoCase(it->name, name)) {
                n.values.erase(it);
                changed = true;
                // Returns at once, because erase has invalidated the iterator.
                return RegError::Success;
            }
        }
        return RegError::FileNotFound;
    });
}

// Each call looks at the current state. If values are deleted between calls, the later ones move
// down and a rising index skips some; values() avoids this by copying the list from one snapshot.
RegError RegKey::enumValue(std::size_t index, RegValue& out) const
{
    return readNode([&](const Node& n) {
        if (index >= n.values.size())
            return RegError::NoMoreItems;
        out = n.values[index];
        return RegError::Success;
    });
}

RegError RegKey::enumSubKey(std::size_t index, std::string& name) const
{
    return readNode([&](const Node& n) {
        if (index >= n.children.size())
            return RegError::NoMoreItems;
        name = n.children[index]->name;
        return RegError::Success;
    });
}

// An error, such as a deleted or closed key, gives an empty list, just like a key without values.
std::vector<RegValue> RegKey::values() const
{
    std::vector<RegValue> out;
    readNode([&](const Node& n) {
        out = n.values;
        return RegError::Success;
    });
    return out;
}

std::vector<std::string> RegKey::subKeys() const
{
    std::vector<std::string> names;
    readNode([&](const Node& n) {
        for (const auto& c : n.children)
            names.push_back(c->name);
        return RegError::Success;
    });
    return names;
}

namespace {

// Removes the key at subPath below keyPath. It walks to the parent of the last name, because the
// parent owns the node; erasing it there frees the whole subtree.
RegError deleteBelow(HiveStore& hive, const std::vector<std::string>& keyPath, std::string_view subPath, bool wholeTree)
{
    std::vector<std::string> parts = splitKeyPath(subPath);
    // An empty path would mean the key itself, which cannot be removed through its own handle.
    if (parts.empty())
        return RegError::InvalidParameter;
    return hive.modify([&](Node& root, bool& changed) {
        Node* n = findNode(root, keyPath);
        if (!n)
            return RegError::KeyDeleted;
        // Stops one short of the last name: for "a\b\c" it goes through a and b, and c is then
        // looked for among the children of b.
        for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
            n = n->child(parts[i]);
            if (!n)
                return RegError::FileNotFound;
        }
        for (auto it = n->children.begin(); it != n->children.end(); ++it) {
            if (equalsNoCase((*it)->name, parts.back())) {
                // Without wholeTree a key that still has sub-keys is refused. Its values do not
                // matter and are removed with it.
                if (!wholeTree && !(*it)->children.empty())
                    return RegError::AccessDenied;
                n->children.erase(it);
                changed = true;
                return RegError::Success;
            }
        }
        return RegError::FileNotFound;
    });
}

} // namespace

RegError RegKey::deleteSubKey(std::string_view subPath) const
{
    if (RegError e = writeAccess(); e != RegError::Success)
        return e;
    return deleteBelow(store(hive_), path_, subPath, false);
}

RegError RegKey::deleteSubKeyTree(std::string_view subPath) const
{
    if (RegError e = writeAccess(); e != RegError::Success)
        return e;
    return deleteBelow(store(hive_), path_, subPath, true);
}

// ---- hive files -------------------------------------------------------------------

std::string hiveFilePath(RegHive hive)
{
    return store(hive).path();
}

void setHiveFile(RegHive hive, const std::string& nativePath)
{
    store(hive).setPath(nativePath);
}

// Makes each hive work out its path and read its file again on next use. Files named through
// setHiveFile remain in force.
void reloadRegistry()
{
    for (RegHive h : {RegHive::CurrentUser, RegHive::LocalMachine, RegHive::ClassesRoot})
        store(h).forget();
}

// ---- profiles ------------------------------------------------------------------------

namespace {

// Both profile and section may contain backslashes and then name nested keys.
std::string profilePath(std::string_view profile, std::string_view section)
{
    std::string p = "software\\" + std::string(kMakerKey) + "\\" + std::string(profile);
    if (!section.empty())
        p += "\\" + std::string(section);
    return p;
}

} // namespace

RegKey profileAppKey(std::string_view profile, bool create)
{
    // An empty profile is refused because the empty last part would be dropped from the path, and
    // the result would be the key above all profiles.
    if (splitKeyPath(profile).empty())
        return {};
    RegKey top = RegKey::root(RegHive::CurrentUser);
    return create ? top.create(profilePath(profile, {})) : top.open(profilePath(profile, {}), RegAccess::ReadWrite);
}

RegKey profileSectionKey(std::string_view profile, std::string_view section, bool create)
{
    // An empty section would in the same way lead to the profile's own key.
    if (splitKeyPath(profile).empty() || splitKeyPath(section).empty())
        return {};
    RegKey top = RegKey::root(RegHive::CurrentUser);
    return create ? top.create(profilePath(profile, section))
                  : top.open(profilePath(profile, section), RegAccess::ReadWrite);
}

std::string getProfileString(std::string_view profile, std::string_view section, std::string_view entry,
                             std::string_view defaultValue)
{
    RegKey key = profileSectionKey(profile, section, false);
    // A missing section, a missing entry and a value that is not a string all give the default.
    std::optional<std::string> v = key ? key.getString(entry) : std::nullopt;
    return v ? *v : std::string(defaultValue);
}

int getProfileInt(std::string_view profile, std::string_view section, std::string_view entry, int defaultValue)
{
    RegKey key = profileSectionKey(profile, section, false);
    std::optional<std::uint32_t> v = key ? key.getDword(entry) : std::nullopt;
    // The 32 bits are read back as signed, so a -1 written by writeProfileInt as ffffffff returns
    // as -1.
    return v ? static_cast<int>(static_cast<std::int32_t>(*v)) : defaultValue;
}

std::optional<std::vector<std::uint8_t>> getProfileBinary(std::string_view profile, std::string_view section,
                                                          std::string_view entry)
{
    RegKey key = profileSectionKey(profile, section, false);
    RegValue v;
    // Only the Binary type is accepted, unlike getBytes, which ignores the type.
    if (!key || key.query(entry, v) != RegError::Success || v.type != RegType::Binary)
        return std::nullopt;
    return std::move(v.data);
}

bool writeProfileString(std::string_view profile, std::string_view section, std::string_view entry,
                        std::string_view value)
{
    // Creating the section and setting the value are two separate changes, each with its own
    // locking, so the first entry of a new section writes the file twice.
    RegKey key = profileSectionKey(profile, section, true);
    return key && key.setString(entry, value) == RegError::Success;
}

bool writeProfileInt(std::string_view profile, std::string_view section, std::string_view entry, int value)
{
    RegKey key = profileSectionKey(profile, section, true);
    return key && key.setDword(entry, static_cast<std::uint32_t>(value)) == RegError::Success;
}

bool writeProfileBinary(std::string_view profile, std::string_view section, std::string_view entry, const void* data,
                        std::size_t size)
{
    RegKey key = profileSectionKey(profile, section, true);
    return key && key.setBinary(entry, data, size) == RegError::Success;
}

// Reports whether the entry is absent afterwards, so one that was never there counts as success.
// KeyDeleted covers a section removed by another process between opening the key and deleting the
// value.
bool deleteProfileEntry(std::string_view profile, std::string_view section, std::string_view entry)
{
    RegKey key = profileSectionKey(profile, section, false);
    if (!key)
        return true;
    RegError e = key.deleteValue(entry);
    return e == RegError::Success || e == RegError::FileNotFound || e == RegError::KeyDeleted;
}

bool deleteProfileSection(std::string_view profile, std::string_view section)
{
    RegKey app = profileAppKey(profile, false);
    if (!app)
        return true;
    // Removes the section with everything below it. An empty section name gives InvalidParameter
    // here, hence false, and never removes the profile itself.
    RegError e = app.deleteSubKeyTree(section);
    return e == RegError::Success || e == RegError::FileNotFound || e == RegError::KeyDeleted;
}

} // namespace platform
