/*
 * Reads an OLE compound file through libgsf into a tree of Nodes owned by a shared Document, hands
 * out storage and stream handles on that tree, and saves by writing the whole tree to a new file
 * that takes the old one's place. Opening reads the directory but not the streams' contents: an
 * unloaded stream stays a reference into the open file until it is opened for writing. Edits
 * change the tree and set Document::dirty; the file changes when Document::commit runs, which
 * CompoundFile::close also calls outside transacted mode. Handles share ownership of the Document
 * and their Node, so they outlive removal, revert and close, and test the closed and reverted
 * flags before touching contents.
 */
#include "platform/compound_file.h"

#include "platform/compound_file_io.h"
#include "platform/text.h"

#include <gsf/gsf.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

using namespace compound_io;

namespace {

constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
// The smallest file that can hold a compound file: its 512-byte header.
constexpr std::uint64_t kHeaderSize = 512;
// Storages nested deeper than this are taken for a damaged file.
constexpr int kMaxDepth = 64;
// Copy size when a stream goes from the old file into the new one.
constexpr std::size_t kCopyChunk = 1 << 20;

// Upper-cases one Windows-1252 byte without consulting the locale, so lookups give the same answer
// in every environment. Bytes without a mapping here, digits for instance, come back unchanged.
unsigned char foldCase(unsigned char c) noexcept
{
    if (c >= 'a' && c <= 'z')
        return static_cast<unsigned char>(c - 32);
    // The accented lower-case letters lie 32 above their capitals: 0xE9 becomes 0xC9. 0xF7 is the
    // division sign and would otherwise fold onto the multiplication sign 0xD7.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return static_cast<unsigned char>(c - 32);
    switch (c) {
    case 0x9A: return 0x8A; // s caron
    case 0x9C: return 0x8C; // oe
    case 0x9E: return 0x8E; // z caron
    case 0xFF: return 0x9F; // y diaeresis
    default: return c;
    }
}

// The flock() a mode asks for (0 for none); see the header.
int lockForMode(std::uint32_t mode) noexcept
{
    std::uint32_t access = mode & STGM_ACCESS_MASK;
    std::uint32_t share = mode & STGM_SHARE_MASK;
    // Anything but plain reading locks exclusively, even if its share bits would admit others.
    // Reading with STGM_SHARE_DENY_WRITE takes the shared lock below, so several such readers
    // coexist while a writer is kept out.
    if (access != STGM_READ || share == STGM_SHARE_EXCLUSIVE || share == STGM_SHARE_DENY_READ)
        return LOCK_EX;
    if (share == STGM_SHARE_DENY_WRITE)
        return LOCK_SH;
    return 0;
}

// Compares the whole access field rather than testing bits, so the value 3, which is neither of
// the two write modes, does not count as writable.
bool writableMode(std::uint32_t mode) noexcept
{
    std::uint32_t access = mode & STGM_ACCESS_MASK;
    return access == STGM_WRITE || access == STGM_READWRITE;
}

// Makes the path independent of later changes of the working directory, since commits may happen
// long after opening. The clean-up of dots is purely textual and follows no symbolic links; if the
// path cannot be made absolute it is used as given.
std::string absolutePath(const std::string& path)
{
    std::error_code ec;
    auto abs = std::filesystem::absolute(path, ec);
    return ec ? path : abs.lexically_normal().string();
}

// Reads the signature of an open file: S_OK, S_FALSE or a read failure.
StgResult signatureOf(int fd, int& osError)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        osError = errno;
        return stgFromErrno(osError);
    }
    // Too short is an answer, not an error: an empty file gives S_FALSE with osError untouched.
    if (static_cast<std::uint64_t>(st.st_size) < kHeaderSize)
        return stg::S_FALSE;
    unsigned char head[8];
    ssize_t r;
    // pread leaves the descriptor's offset alone, and a call interrupted by a signal is repeated.
    do {
        r = ::pread(fd, head, sizeof head, 0);
    } while (r < 0 && errno == EINTR);
    if (r < 0) {
        osError = errno;
        return stgFromErrno(osError);
    }
    // A short read, possible if the file shrank after fstat, counts as a missing signature.
    if (r != static_cast<ssize_t>(sizeof head) || std::memcmp(head, kSignature, sizeof head) != 0)
        return stg::S_FALSE;
    return stg::S_OK;
}

} // namespace

namespace compound_detail {

// Where an unloaded stream's bytes are: child `index` of directory `dir` of
// a file that was read. Holding the directory keeps that file open, so the
// bytes stay readable even after a commit renamed a new file over it.
struct SourceRef {
    GsfInfile* dir = nullptr;
    int index = 0;
    // Takes a reference of its own, paired with the unref in the destructor. Copying is deleted
    // because a memberwise copy would release that one reference twice.
    explicit SourceRef(GsfInfile* d, int i) : dir(d), index(i) { g_object_ref(dir); }
    ~SourceRef() { g_object_unref(dir); }
    SourceRef(const SourceRef&) = delete;
    SourceRef& operator=(const SourceRef&) = delete;
};

// One storage or stream of the tree. Ownership runs downwards through children; parent and the
// pointers in byName own nothing and must be kept in step with children, which add, remove and
// rename do. A handle may hold a node after it has left the tree.
struct Node {
    std::string name;     // Windows-1252
    // Differs from a plain conversion of name when the file's own name has characters outside
    // Windows-1252; keeping it lets such a name survive a save.
    std::string utf8Name; // as written into the file
    ElementType type = ElementType::Stream;
    Node* parent = nullptr;
    std::vector<std::shared_ptr<Node>> children;
    std::unordered_map<std::string, Node*> byName; // children by folded name
    std::array<std::uint8_t, 16> clsid{};
    // Stream content: loaded bytes (shared between copies until written), or
    // the place in a file to load them from, or neither for an empty stream.
    std::shared_ptr<std::vector<std::uint8_t>> data;
    std::shared_ptr<SourceRef> source;
    // Counts only while source is set. Loading drops source but leaves this number behind, so
    // lengths must be taken from size().
    std::uint64_t sourceSize = 0;
    // Counts of open CompoundStreams, kept by their constructor and destructor. Opening or
    // replacing a stream is refused on the strength of these two.
    int readers = 0;
    int writers = 0;
    // Set when the node leaves the tree or the tree is dropped; nothing here clears it, so a
    // handle that has failed for this reason stays dead.
    bool reverted = false;

    // Loaded bytes take precedence over the file's figure: a 100-byte stream that was loaded and
    // cut to 40 reports 40, although sourceSize still says 100.
    std::uint64_t size() const { return data ? data->size() : (source ? sourceSize : 0); }

    Node* find(const std::string& n) const
    {
        auto it = byName.find(foldName(n));
        return it == byName.end() ? nullptr : it->second;
    }
    // A later child whose folded name is already taken still joins children, so it is listed and
    // written back, but find keeps returning the earlier one.
    void add(std::shared_ptr<Node> child)
    {
        child->parent = this;
        byName.emplace(foldName(child->name), child.get()); // the first of a name wins
        children.push_back(std::move(child));
    }
    // Takes a child out of the tree; its open handles fail from now on.
    void remove(Node* child)
    {
        // The erase must come last: it may drop the final reference and free the child, whose
        // flag, parent and name are still needed by the steps before it.
        child->markReverted();
        child->parent = nullptr;
        forget(child);
        std::size_t at = indexOf(child);
        if (at < children.size())
            children.erase(children.begin() + static_cast<std::ptrdiff_t>(at));
    }
    void forget(Node* child)
    {
        // The entry may belong to another child whose name folds alike; comparing the pointer
        // keeps that child reachable.
        auto it = byName.find(foldName(child->name));
        if (it != byName.end() && it->second == child)
            byName.erase(it);
    }
    // The old key is dropped before the name is overwritten, because forget computes the key from
    // the current name. Changing "data" to "DATA" therefore erases and restores the same key. The
    // node and its place in children stay, so open handles go on working.
    void rename(Node* child, const std::string& name)
    {
        forget(child);
        child->name = name;
        child->utf8Name = cp1252ToUtf8(name);
        byName[foldName(name)] = child;
    }
    // Returns children.size() when the node is not a child, which callers must test before
    // indexing.
    std::size_t indexOf(const Node* child) const
    {
        for (std::size_t i = 0; i < children.size(); ++i)
            if (children[i].get() == child)
                return i;
        return children.size();
    }
    // Marks the whole subtree, so handles on deeply nested elements fail together with those on
    // the element itself.
    void markReverted()
    {
        reverted = true;
        for (auto& c : children)
            c->markReverted();
    }
    // The walk starts at the node itself, so a node counts as inside itself; copyTo relies on this
    // to refuse a copy onto its own source.
    bool isInside(const Node* ancestor) const
    {
        for (const Node* n = this; n; n = n->parent)
            if (n == ancestor)
                return true;
        return false;
    }
};

// The state shared by the root handle, its sub-storages and its streams. It lasts as long as the
// last of them, which is why closing is recorded as a flag rather than left to destruction.
struct Document {
    std::string path; // absolute; the file that commit replaces
    std::uint32_t mode = 0;
    int lock = 0; // the flock() held on fd
    // Besides giving access to the bytes, this descriptor carries the lock, so resetting it also
    // ends this document's claim on the file.
    Fd fd;        // the file as last committed (or to be replaced)
    std::shared_ptr<Node> root;
    // Set by whoever changes the tree, cleared by a successful commit, by a revert that reloaded
    // the file and by abandon. Without it commit writes nothing, so a new kind of edit has to set
    // it too.
    bool dirty = false;
    // While this is set, fd refers to the old contents, which need not be a compound file; revert
    // must not parse them.
    bool pendingReplace = false; // STGM_CREATE over an existing file, not yet written
    bool closed = false;
    int lastOsError = 0;

    bool writable() const { return writableMode(mode); }
    bool transacted() const { return (mode & STGM_TRANSACTED) != 0; }

    // Records the system error and passes the result through, so that callers can do both in one
    // return statement. Success does not reset lastOsError.
    StgResult fail(StgResult r, int err)
    {
        lastOsError = err;
        return r;
    }

    StgResult loadTree(int fileFd, int& osError);
    StgResult writeFile(bool noReplace, int& osError);
    StgResult commit();
};

namespace {

// Sets both spellings of the name from the Windows-1252 one. Nodes read from a file or copied are
// built by hand instead, because they must keep their original UTF-8 name.
std::shared_ptr<Node> newNode(const std::string& name, ElementType type)
{
    auto n = std::make_shared<Node>();
    n->name = name;
    n->utf8Name = cp1252ToUtf8(name);
    n->type = type;
    return n;
}

// Opens the file of a descriptor once more, with an offset of its own, for libgsf.
GPtr<GsfInfile> openInfile(int fileFd, StgResult& result, int& osError)
{
    char procPath[64];
    // Opening through /proc gives a separate file offset and reaches the very file behind the
    // descriptor, even if its path has since been renamed over. The fcntl fallback reaches the
    // same file but shares the offset with fileFd.
    std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", fileFd);
    int rfd = ::open(procPath, O_RDONLY | O_CLOEXEC);
    if (rfd < 0)
        rfd = ::fcntl(fileFd, F_DUPFD_CLOEXEC, 0);
    if (rfd < 0) {
        osError = errno;
        result = stgFromErrno(osError);
        return nullptr;
    }
    // On success the FILE owns rfd; on failure rfd is still ours, and errno is saved before
    // closing it can change the value.
    FILE* f = ::fdopen(rfd, "rb");
    if (!f) {
        osError = errno;
        ::close(rfd);
        result = stgFromErrno(osError);
        return nullptr;
    }
    // libgsf reads sector by sector with a seek before each read; within a
    // larger buffer those seeks cost nothing.
    std::setvbuf(f, nullptr, _IOFBF, 1 << 16);
    // FALSE hands f over to the input, which closes it when released. Without an input nobody owns
    // f, so it is closed by hand.
    GPtr<GsfInput> input(gsf_input_stdio_new_FILE("compound file", f, FALSE));
    if (!input) {
        std::fclose(f);
        result = stg::STG_E_READFAULT;
        return nullptr;
    }
    GError* raw = nullptr;
    // Any failure to parse is reported as damage; the GError's text is not passed on, and err
    // exists to free it.
    GPtr<GsfInfile> infile(gsf_infile_msole_new(input.get(), &raw));
    std::unique_ptr<GError, GErrorFree> err(raw);
    if (!infile) {
        result = stg::STG_E_DOCFILECORRUPT;
        return nullptr;
    }
    result = stg::S_OK;
    return infile;
}

// Builds the nodes below one storage and recurses into sub-storages, with the root at depth 0. A
// storage 64 levels down is still read, while one at 65 fails the entire load, which bounds the
// recursion on a damaged directory.
StgResult readChildren(GsfInfile* dir, Node& parent, int depth, std::uint64_t fileSize)
{
    if (depth > kMaxDepth)
        return stg::STG_E_DOCFILECORRUPT;
    int n = gsf_infile_num_children(dir);
    std::unordered_set<std::string> seen;
    for (int i = 0; i < n; ++i) {
        const char* utf8 = gsf_infile_name_by_index(dir, i);
        GPtr<GsfInput> child(gsf_infile_child_by_index(dir, i));
        if (!utf8 || !child)
            return stg::STG_E_DOCFILECORRUPT;
        std::string name = utf8ToCp1252(utf8);
        // Names outside Windows-1252 may look alike once converted; they keep
        // their own names in the file. Only true repeats (damage) are dropped.
        if (name.empty() || !seen.insert(utf8).second)
            continue;
        // A negative count marks a stream. An empty storage has the count 0 and so stays a
        // storage.
        int grand = GSF_IS_INFILE(child.get()) ? gsf_infile_num_children(GSF_INFILE(child.get())) : -1;
        auto node = std::make_shared<Node>();
        node->name = name;
        node->utf8Name = utf8;
        if (grand >= 0) {
            node->type = ElementType::Storage;
            if (GSF_IS_INFILE_MSOLE(child.get()))
                gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(child.get()), node->clsid.data());
            StgResult r = readChildren(GSF_INFILE(child.get()), *node, depth + 1, fileSize);
            if (stg::failed(r))
                return r;
        } else {
            node->type = ElementType::Stream;
            gsf_off_t size = gsf_input_size(child.get());
            // A stream cannot be longer than the file that holds it: one claiming 4,000,000 bytes
            // in a 10,000-byte file is damage. The check also keeps loadStream from allocating
            // whatever size a broken directory names.
            if (size < 0 || static_cast<std::uint64_t>(size) > fileSize)
                return stg::STG_E_DOCFILECORRUPT;
            node->sourceSize = static_cast<std::uint64_t>(size);
            // The index is the one in libgsf's directory, not the position in parent.children; the
            // two drift apart once a child has been skipped. An empty stream gets no source, and
            // therefore does not hold the directory.
            if (size > 0)
                node->source = std::make_shared<SourceRef>(dir, i);
        }
        parent.add(std::move(node));
    }
    return stg::S_OK;
}

// Makes sure a stream's bytes are in memory.
StgResult loadStream(Node& node)
{
    // After success data is never null, even for an empty stream. Writing handles depend on that,
    // so this must run before one is made for an existing stream.
    if (node.data)
        return stg::S_OK;
    auto data = std::make_shared<std::vector<std::uint8_t>>();
    if (node.source) {
        GPtr<GsfInput> in(gsf_infile_child_by_index(node.source->dir, node.source->index));
        if (!in)
            return stg::STG_E_READFAULT;
        try {
            data->resize(node.sourceSize);
        } catch (const std::bad_alloc&) {
            return stg::STG_E_INSUFFICIENTMEMORY;
        }
        std::uint64_t done = 0;
        while (done < node.sourceSize) {
            // Reads in pieces of at most 1 MiB: 2,621,440 bytes arrive as two pieces of 1,048,576
            // and one of 524,288.
            std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kCopyChunk, node.sourceSize - done));
            if (!gsf_input_read(in.get(), n, data->data() + done))
                return stg::STG_E_READFAULT;
            done += n;
        }
    }
    // The node changes only once everything has been read, so a failed load leaves its source
    // intact and can be tried again.
    node.data = std::move(data);
    node.source.reset();
    return stg::S_OK;
}

// Copies node's children into dst (merging storages, replacing streams).
// Works on a snapshot of each child list, since dst may hold src (a storage
// copied into one of its ancestors).
bool copyChildren(const Node& src, Node& dst, int depth)
{
    // Failure here means nesting beyond the limit; running out of memory surfaces as an exception,
    // which copyTo catches.
    if (depth > kMaxDepth)
        return false;
    const auto kids = src.children;
    for (const auto& c : kids) {
        Node* existing = dst.find(c->name);
        // A stream and a storage cannot be merged, so the element in the way is removed first, and
        // open handles on it fail.
        if (existing && existing->type != c->type) {
            dst.remove(existing);
            existing = nullptr;
        }
        if (!existing) {
            auto n = std::make_shared<Node>();
            n->name = c->name;
            n->utf8Name = c->utf8Name;
            n->type = c->type;
            existing = n.get();
            dst.add(std::move(n));
        }
        if (c->type == ElementType::Stream) {
            // No bytes are copied: both nodes point to the same buffer or the same place in the
            // source's file. A later write separates them through CompoundStream::own, and the
            // shared source keeps the other file readable even after its document is closed.
            existing->data = c->data;
            existing->source = c->source;
            existing->sourceSize = c->sourceSize;
        } else {
            existing->clsid = c->clsid;
            if (!copyChildren(*c, *existing, depth + 1))
                return false;
        }
    }
    return true;
}

bool writeChildren(GsfOutfile* out, const Node& node, int& osError)
{
    // libgsf keeps a directory's children in a sorted list (shorter names
    // first, then by name without case) and inserts each new child from the
    // front: handing them over from the last to the first makes every
    // insertion immediate instead of a walk through the whole list.
    std::vector<std::pair<std::string, const Node*>> order;
    order.reserve(node.children.size());
    for (const auto& c : node.children) {
        std::string key = foldName(c->name);
        // With the length as first character, ordinary string comparison ranks by length first:
        // "abc" becomes 3 followed by "ABC" and "zz" becomes 2 followed by "ZZ". The descending
        // sort hands over "abc" before "zz".
        key.insert(0, 1, static_cast<char>(c->name.size()));
        order.emplace_back(std::move(key), c.get());
    }
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [key, c] : order) {
        bool isDir = c->type == ElementType::Storage;
        GPtr<GsfOutput> child(gsf_outfile_new_child(out, c->utf8Name.c_str(), isDir));
        if (!child)
            return false;
        bool ok = true;
        if (isDir) {
            static const std::array<std::uint8_t, 16> none{};
            if (c->clsid != none && GSF_IS_OUTFILE_MSOLE(child.get()))
                gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(child.get()), c->clsid.data());
            ok = writeChildren(GSF_OUTFILE(child.get()), *c, osError);
        } else if (c->data) {
            // Cleared so that an old errno is not blamed for this failure. If the library fails
            // without setting it, EIO stands in.
            errno = 0;
            if (!c->data->empty() && !gsf_output_write(child.get(), c->data->size(), c->data->data())) {
                osError = errno ? errno : EIO;
                ok = false;
            }
        } else if (c->source) {
            // An unloaded stream is copied from the old file piece by piece and stays unloaded, so
            // saving a large file does not pull its untouched streams into memory.
            GPtr<GsfInput> in(gsf_infile_child_by_index(c->source->dir, c->source->index));
            if (!in) {
                osError = EIO;
                ok = false;
            }
            std::uint64_t left = c->sourceSize;
            while (ok && left > 0) {
                std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kCopyChunk, left));
                // With a null buffer libgsf returns memory of its own, which holds good until the
                // next read on this input; it has to be written out before the loop comes round.
                const guint8* bytes = gsf_input_read(in.get(), n, nullptr);
                if (!bytes) {
                    osError = EIO;
                    ok = false;
                    break;
                }
                errno = 0;
                if (!gsf_output_write(child.get(), n, bytes)) {
                    osError = errno ? errno : EIO;
                    ok = false;
                    break;
                }
                left -= n;
            }
        }
        errno = 0;
        // The close comes first in the condition so that it runs even after a failed write, while
        // testing ok keeps the first error from being replaced by a later one.
        if (!gsf_output_close(child.get()) && ok) {
            osError = errno ? errno : EIO;
            ok = false;
        }
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

StgResult Document::loadTree(int fileFd, int& osError)
{
    struct stat st {};
    if (::fstat(fileFd, &st) != 0) {
        osError = errno;
        return stgFromErrno(osError);
    }
    StgResult r = stg::S_OK;
    GPtr<GsfInfile> infile = openInfile(fileFd, r, osError);
    if (!infile)
        return r;
    // The tree is built apart and becomes root at the very end. A failed load leaves the previous
    // tree in use, which CompoundFile::revert depends on.
    auto fresh = newNode({}, ElementType::Storage);
    if (GSF_IS_INFILE_MSOLE(infile.get()))
        gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(infile.get()), fresh->clsid.data());
    r = readChildren(infile.get(), *fresh, 0, static_cast<std::uint64_t>(st.st_size));
    if (stg::failed(r))
        return r;
    root = std::move(fresh);
    return stg::S_OK;
}

// Writes the whole tree into a new file beside path, flushes it to disk, takes
// the lock on it and renames it into place. On success fd is the new file.
StgResult Document::writeFile(bool noReplace, int& osError)
{
    ReplacementFile out;
    if (StgResult r = out.begin(path, fd, osError); stg::failed(r))
        return r;
    OleWriter writer;
    // Each step runs only if the one before it succeeded, and the file is installed only after
    // finish. A failure up to here returns before anything has been put in the place of path.
    if (!writer.open(out.fd(), out.name(), root->clsid, osError) || !writeChildren(writer.root(), *root, osError) ||
        !writer.finish(osError))
        return stgFromErrno(osError, true);
    // Unloaded streams are not pointed at the new file: their SourceRef keeps the replaced one
    // open and they go on reading from it.
    return out.install(lock, noReplace, fd, osError);
}

StgResult Document::commit()
{
    if (closed)
        return stg::STG_E_REVERTED;
    // Without changes, or in a document opened for reading, this succeeds and leaves the file
    // alone.
    if (!writable() || !dirty)
        return stg::S_OK;
    int err = 0;
    StgResult r = writeFile(false, err);
    // On failure dirty stays set, so the same changes can be committed again.
    if (stg::failed(r))
        return fail(r, err);
    dirty = false;
    pendingReplace = false;
    return stg::S_OK;
}

} // namespace compound_detail

using compound_detail::copyChildren;
using compound_detail::Document;
using compound_detail::loadStream;
using compound_detail::newNode;
using compound_detail::Node;
using compound_detail::SourceRef;

namespace {

// A temporary file: a generated name is reserved, then an empty compound
// file is written over the reservation.
StgResult createTemporary(Document& doc, int& err)
{
    const char* env = std::getenv("TMPDIR");
    std::string dir = env && *env ? env : "/tmp";
    std::string name = dir + "/~cf" + "XXXXXX" + ".tmp";
    // mkostemps fills in the six X characters within name itself; the 4 is the length of ".tmp",
    // which must stay at the end.
    int fd = ::mkostemps(name.data(), 4, O_CLOEXEC);
    if (fd < 0) {
        err = errno;
        return stgFromErrno(err, true);
    }
    doc.fd.reset(fd);
    doc.path = name;
    // Replacing has to be allowed here, because the reservation already exists under that name. If
    // writing fails, the reservation is removed again.
    StgResult r = doc.writeFile(false, err);
    if (stg::failed(r)) {
        doc.fd.reset();
        ::unlink(name.c_str());
    }
    return r;
}

// The whole of an open file's bytes.
StgResult readAllBytes(int fd, std::vector<std::uint8_t>& bytes, int& err)
{
    try {
        struct stat fst {};
        if (::fstat(fd, &fst) != 0) {
            err = errno;
            return stgFromErrno(err);
        }
        // The contents are to become one stream, so they are held to the stream size limit before
        // any memory is taken for them.
        if (static_cast<std::uint64_t>(fst.st_size) > kMaxStreamSize) {
            err = EFBIG;
            return stg::STG_E_MEDIUMFULL;
        }
        bytes.resize(static_cast<std::size_t>(fst.st_size));
        std::size_t got = 0;
        while (got < bytes.size()) {
            ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
            if (n < 0 && errno == EINTR)
                continue;
            // Zero bytes before the expected end means the file shrank while being read; that is
            // reported as EIO instead of looping forever.
            if (n <= 0) {
                err = n < 0 ? errno : EIO;
                return stg::STG_E_READFAULT;
            }
            got += static_cast<std::size_t>(n);
        }
    } catch (const std::bad_alloc&) {
        err = ENOMEM;
        return stg::STG_E_INSUFFICIENTMEMORY;
    }
    return stg::S_OK;
}

// Creation over an existing file, which the mode must allow: with
// STGM_CREATE the old file stays until the first commit (or close)
// replaces it; with STGM_CONVERT its bytes become the stream "CONTENTS".
StgResult createOverExisting(Document& doc, std::uint32_t mode, int& err)
{
    if (!(mode & (STGM_CREATE | STGM_CONVERT))) {
        err = EEXIST;
        return stg::STG_E_FILEALREADYEXISTS;
    }
    if (StgResult r = checkReplaceable(doc.path, err); stg::failed(r))
        return r;
    // The lock is taken before the old contents are read or marked for replacement, and a file
    // that cannot be replaced has already been turned away.
    StgResult r = openLocked(doc.path, doc.lock, doc.fd, err);
    if (stg::failed(r))
        return r;
    if (mode & STGM_CREATE) {
        // Marked as changed although the tree is still empty, so that a commit replaces the old
        // file even if nothing is ever added.
        doc.dirty = true;
        doc.pendingReplace = true;
        return stg::S_OK;
    }
    std::vector<std::uint8_t> bytes;
    r = readAllBytes(doc.fd.get(), bytes, err);
    if (stg::failed(r))
        return r;
    auto contents = newNode("CONTENTS", ElementType::Stream);
    contents->data = std::make_shared<std::vector<std::uint8_t>>(std::move(bytes));
    doc.root->add(std::move(contents));
    // Conversion is written at once, with the old bytes already in memory. dirty stays false
    // because file and tree agree from here on.
    r = doc.writeFile(false, err);
    if (stg::failed(r))
        return r;
    // This is a success code distinct from S_OK; create lets it through to the caller.
    return stg::STG_S_CONVERTED;
}

// A new file (STGM_CONVERT has nothing to convert and creates one too);
// never over a file that appeared meanwhile.
StgResult createNewFile(Document& doc, int& err)
{
    StgResult w = doc.writeFile(true, err);
    // The file itself is being created, so ENOENT can only concern the folder it should go into.
    if (stg::failed(w) && err == ENOENT)
        w = stg::STG_E_PATHNOTFOUND;
    return w;
}

// A stream of an open compound file. Its bytes are those of the element's
// node: loaded when the stream was opened for writing; a stream opened for
// reading takes them from the file as they are asked for while the node
// holds none in memory, so that reading a large stream once never copies
// the whole of it.
class CompoundStream final : public ByteStream {
public:
    // A writable handle needs a node whose data is already set; openStream and createStream see to
    // that. Counting here and in the destructor ties the node's counts to the handle's lifetime.
    CompoundStream(std::shared_ptr<Document> doc, std::shared_ptr<Node> node, bool writable)
        : doc_(std::move(doc)), node_(std::move(node)), writable_(writable)
    {
        (writable_ ? node_->writers : node_->readers)++;
    }
    ~CompoundStream() override { (writable_ ? node_->writers : node_->readers)--; }
    CompoundStream(const CompoundStream&) = delete;
    CompoundStream& operator=(const CompoundStream&) = delete;

    std::size_t read(void* buffer, std::size_t n) override
    {
        check();
        const std::uint64_t size = node_->size();
        if (pos_ >= size || n == 0)
            return 0;
        // Near the end fewer bytes come back than were asked for: at position 8 of a 10-byte
        // stream, a request for 5 returns 2, and the next one returns 0.
        std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(n, size - pos_));
        // Decided anew at each read, because copyTo may change the node's contents while this
        // handle is open.
        if (node_->data)
            std::memcpy(buffer, node_->data->data() + pos_, take);
        else
            readFromFile(buffer, take);
        // Reached only after the bytes have arrived; readFromFile throws on failure, so the
        // position then stays where it was.
        pos_ += take;
        return take;
    }

    void write(const void* buffer, std::size_t n) override
    {
        check();
        if (!writable_)
            throw FileError(FileCause::AccessDenied, EACCES, "the stream " + node_->name + " is open for reading only");
        if (n == 0)
            return;
        // The second test catches a sum that wrapped around and would look small to the first.
        if (pos_ + n > kMaxStreamSize || pos_ + n < pos_)
            throw FileError(FileCause::DiskFull, EFBIG, "the stream " + node_->name + " would exceed 4 GB");
        auto& d = own();
        const auto* bytes = static_cast<const std::uint8_t*>(buffer);
        if (pos_ + n <= d.size()) {
            std::memcpy(d.data() + pos_, bytes, n);
        } else {
            // Past the end: the bytes are appended (a gap before them reads
            // as zeros), so the new room is not zero-filled first.
            if (pos_ > d.size())
                d.resize(static_cast<std::size_t>(pos_));
            // Counts the bytes that overwrite existing ones. Writing 5 bytes at position 8 of a
            // 10-byte stream overwrites 2 and appends 3, giving 13; at position 15 the stream is
            // first extended to 15, nothing is overwritten and it ends at 20.
            const std::size_t inside = d.size() - static_cast<std::size_t>(pos_);
            if (inside > 0)
                std::memcpy(d.data() + pos_, bytes, inside);
            d.insert(d.end(), bytes + inside, bytes + n);
        }
        pos_ += n;
        doc_->dirty = true;
    }

    std::uint64_t position() const override { return pos_; }

    // A position past the end is accepted and does not lengthen the stream: reads there return 0,
    // and the gap is filled when something is written.
    void seek(std::uint64_t pos) override
    {
        check();
        if (pos > kMaxStreamSize)
            throw FileError(FileCause::BadSeek, EINVAL, "seek beyond the largest stream size");
        pos_ = pos;
    }

    // Unlike reading and writing this makes no check, so the length can still be asked for after a
    // close or revert; the handle keeps the node alive.
    std::uint64_t length() const override { return node_->size(); }

    void setLength(std::uint64_t n) override
    {
        check();
        if (!writable_)
            throw FileError(FileCause::AccessDenied, EACCES, "the stream " + node_->name + " is open for reading only");
        if (n > kMaxStreamSize)
            throw FileError(FileCause::DiskFull, EFBIG, "the stream " + node_->name + " would exceed 4 GB");
        // Growth is filled with zeros. The position is not moved, so after shortening it may lie
        // past the end.
        own().resize(static_cast<std::size_t>(n));
        doc_->dirty = true;
    }

private:
    void check() const
    {
        // The last condition covers a node that copyTo has overwritten with an unloaded stream: a
        // writing handle would then have no buffer to work on.
        if (doc_->closed || node_->reverted || (writable_ && !node_->data))
            throw FileError(FileCause::Generic, 0,
                            "the stream " + node_->name + " is no longer available (its file was closed or reverted)");
    }
    // Reads n bytes at pos_ from the place in the file the node names (the
    // caller has checked that they lie within the stream).
    void readFromFile(void* buffer, std::size_t n)
    {
        // Opens the stream on first use and again if the node has been given another source.
        // Holding the old SourceRef in inputSource_ also means a new one cannot turn up at the
        // same address and pass for it.
        if (!input_ || inputSource_ != node_->source) {
            input_.reset(gsf_infile_child_by_index(node_->source->dir, node_->source->index));
            inputSource_ = node_->source;
        }
        // Sequential reads find the input already in position and skip the seek. gsf_input_seek
        // returns true on failure, hence the negation.
        const bool placed = input_ && (gsf_input_tell(input_.get()) == static_cast<gsf_off_t>(pos_) ||
                                       !gsf_input_seek(input_.get(), static_cast<gsf_off_t>(pos_), G_SEEK_SET));
        if (!placed || !gsf_input_read(input_.get(), n, static_cast<guint8*>(buffer))) {
            // After a failure the input's position cannot be relied on; dropping it makes the next
            // read open the stream afresh.
            input_.reset();
            throw FileError(FileCause::HardIO, EIO, "the stream " + node_->name + " cannot be read from its file");
        }
    }
    // Gives the buffer to be changed, copying it first if another node shares it after
    // copyChildren. This must be asked for at each change, since a copy may have been made since
    // the last one.
    std::vector<std::uint8_t>& own()
    {
        if (node_->data.use_count() > 1)
            node_->data = std::make_shared<std::vector<std::uint8_t>>(*node_->data);
        return *node_->data;
    }

    std::shared_ptr<Document> doc_;
    std::shared_ptr<Node> node_;
    bool writable_;
    std::uint64_t pos_ = 0;
    // Where reading from the file stands: the stream in the file, and the
    // place it was opened from (the node may change its place meanwhile).
    GPtr<GsfInput> input_;
    std::shared_ptr<SourceRef> inputSource_;
};

// Node::find gives a bare pointer, while a handle needs shared ownership to outlive the node's
// removal; this fetches the owning pointer from the parent's list.
std::shared_ptr<Node> sharedChild(Node& parent, const Node* child)
{
    std::size_t i = parent.indexOf(child);
    return i < parent.children.size() ? parent.children[i] : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------

std::string compound_io::foldName(const std::string& name)
{
    // Folds byte for byte, so the length is kept. Keys in Node::byName must be made with this
    // function, or lookups will miss them.
    std::string out(name);
    for (char& c : out)
        c = static_cast<char>(foldCase(static_cast<unsigned char>(c)));
    return out;
}

bool isValidElementName(const std::string& name) noexcept
{
    // Applied to names given by callers, not to those read from a file, so an element that breaks
    // these rules can still be opened and saved. In Windows-1252 a byte is a character, so size()
    // is the length in characters.
    if (name.empty() || name.size() > kMaxElementName)
        return false;
    for (char c : name)
        if (c == '\0' || c == '/' || c == '\\' || c == ':' || c == '!')
            return false;
    return true;
}

// Uses the same folding as foldName but compares in place, without building new strings.
bool sameElementName(const std::string& a, const std::string& b) noexcept
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (foldCase(static_cast<unsigned char>(a[i])) != foldCase(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Several results share one cause, so the finer distinction is lost here. S_FALSE maps to None: a
// caller to whom "not a compound file" matters has to test for it beforehand. Results without a
// case, such as STG_E_REVERTED, become Generic.
FileCause fileCauseFromStg(StgResult result) noexcept
{
    switch (result) {
    case stg::S_OK:
    case stg::S_FALSE:
    case stg::STG_S_CONVERTED: return FileCause::None;
    case stg::STG_E_FILENOTFOUND: return FileCause::FileNotFound;
    case stg::STG_E_PATHNOTFOUND:
    case stg::STG_E_INVALIDNAME: return FileCause::BadPath;
    case stg::STG_E_TOOMANYOPENFILES: return FileCause::TooManyOpenFiles;
    case stg::STG_E_ACCESSDENIED:
    case stg::STG_E_DISKISWRITEPROTECTED:
    case stg::STG_E_FILEALREADYEXISTS: return FileCause::AccessDenied;
    case stg::STG_E_SHAREVIOLATION: return FileCause::SharingViolation;
    case stg::STG_E_LOCKVIOLATION: return FileCause::LockViolation;
    case stg::STG_E_MEDIUMFULL: return FileCause::DiskFull;
    case stg::STG_E_SEEKERROR: return FileCause::BadSeek;
    case stg::STG_E_READFAULT:
    case stg::STG_E_WRITEFAULT: return FileCause::HardIO;
    case stg::STG_E_INVALIDHEADER:
    case stg::STG_E_DOCFILECORRUPT: return FileCause::InvalidFile;
    default: return FileCause::Generic;
    }
}

std::string describeStg(StgResult result)
{
    switch (result) {
    case stg::S_OK: return "success";
    case stg::S_FALSE: return "not a compound file";
    case stg::STG_S_CONVERTED: return "converted into a compound file";
    case stg::STG_E_FILENOTFOUND: return "file or element not found";
    case stg::STG_E_PATHNOTFOUND: return "path not found";
    case stg::STG_E_TOOMANYOPENFILES: return "too many open files";
    case stg::STG_E_ACCESSDENIED: return "access denied";
    case stg::STG_E_INSUFFICIENTMEMORY:
    case stg::E_OUTOFMEMORY: return "not enough memory";
    case stg::STG_E_DISKISWRITEPROTECTED: return "the disk is write-protected";
    case stg::STG_E_SEEKERROR: return "seek error";
    case stg::STG_E_WRITEFAULT: return "write fault";
    case stg::STG_E_READFAULT: return "read fault";
    case stg::STG_E_SHAREVIOLATION: return "the file is in use by another program";
    case stg::STG_E_LOCKVIOLATION: return "lock violation";
    case stg::STG_E_FILEALREADYEXISTS: return "the file or element already exists";
    case stg::STG_E_MEDIUMFULL: return "the disk is full";
    case stg::STG_E_INVALIDHEADER: return "not a compound file";
    case stg::STG_E_INVALIDNAME: return "invalid element name (1 to 31 characters, without / \\ : !)";
    case stg::STG_E_INVALIDFLAG: return "invalid mode flags";
    case stg::STG_E_REVERTED: return "the storage was closed or reverted";
    case stg::STG_E_DOCFILECORRUPT: return "the compound file is damaged";
    // Codes without a text are shown in hexadecimal, so that an unexpected one can still be
    // identified from the message.
    default: {
        char buf[48];
        std::snprintf(buf, sizeof buf, "storage error 0x%08X", static_cast<unsigned>(result));
        return buf;
    }
    }
}

// Joins path, description and system error into one text, for example "/tmp/a: access denied
// (Permission denied)". An empty path or an osError of 0 leaves its part out.
FileError fileErrorFromStg(StgResult result, int osError, const std::string& path)
{
    std::string what = describeStg(result);
    if (!path.empty())
        what = path + ": " + what;
    if (osError)
        what += std::string(" (") + std::strerror(osError) + ")";
    return FileError(fileCauseFromStg(result), osError, what, path);
}

// ---------------------------------------------------------------------------

Storage::Storage(std::shared_ptr<Document> doc, std::shared_ptr<Node> node)
    : doc_(std::move(doc)), node_(std::move(node))
{
}

Storage::~Storage() = default;

// Gives the node to work on, or null if the handle is dead. The root handle stores no node and
// looks up the document's current root at each call, so it survives a revert that swaps the tree;
// a sub-storage holds its old node and fails. The closed test must come first because close()
// clears the root.
Node* Storage::node() const
{
    if (doc_->closed)
        return nullptr;
    Node* n = node_ ? node_.get() : doc_->root.get();
    return (n && !n->reverted) ? n : nullptr;
}

int Storage::lastOsError() const
{
    // Belongs to the whole document, so a failure through another handle overwrites it. Returns of
    // STG_E_REVERTED for a dead handle do not record anything here.
    return doc_->lastOsError;
}

StgResult Storage::elements(std::vector<ElementInfo>& out) const
{
    out.clear();
    Node* n = node();
    if (!n)
        return stg::STG_E_REVERTED;
    out.reserve(n->children.size());
    for (const auto& c : n->children)
        out.push_back({c->name, c->type, c->type == ElementType::Stream ? c->size() : 0});
    return stg::S_OK;
}

bool Storage::contains(const std::string& name) const
{
    Node* n = node();
    return n && n->find(name) != nullptr;
}

StgResult Storage::openStream(const std::string& name, std::uint32_t mode, std::unique_ptr<ByteStream>& out)
{
    out.reset();
    Node* n = node();
    if (!n)
        return stg::STG_E_REVERTED;
    if (mode & (STGM_CREATE | STGM_CONVERT))
        return stg::STG_E_INVALIDFLAG;
    Node* child = n->find(name);
    if (!child || child->type != ElementType::Stream)
        return doc_->fail(stg::STG_E_FILENOTFOUND, ENOENT);
    bool write = writableMode(mode);
    if (write && !doc_->writable())
        return doc_->fail(stg::STG_E_ACCESSDENIED, EACCES);
    // Either several readers or a single writer: with two readers open a third is admitted, but a
    // request to write gets EBUSY.
    if (child->writers > 0 || (write && child->readers > 0))
        return doc_->fail(stg::STG_E_ACCESSDENIED, EBUSY);
    if (write) {
        // A writer edits the bytes in memory, so they are loaded now, and a read failure shows up
        // at opening rather than at the first write.
        StgResult r = loadStream(*child);
        if (stg::failed(r))
            return doc_->fail(r, EIO);
    }
    out = std::make_unique<CompoundStream>(doc_, sharedChild(*n, child), write);
    return stg::S_OK;
}

// Shared checks for creating either kind of element. On success the name is free and parent is
// set; the caller still has to add the node and set dirty.
StgResult Storage::prepareNewElement(const std::string& name, std::uint32_t mode, bool refuseOpen, Node*& parent,
                                     std::shared_ptr<std::vector<std::uint8_t>>* replacedData)
{
    Node* n = node();
    if (!n)
        return stg::STG_E_REVERTED;
    if (!doc_->writable())
        return doc_->fail(stg::STG_E_ACCESSDENIED, EACCES);
    if (!isValidElementName(name))
        return doc_->fail(stg::STG_E_INVALIDNAME, EINVAL);
    if (Node* existing = n->find(name)) {
        if (!(mode & STGM_CREATE))
            return doc_->fail(stg::STG_E_FILEALREADYEXISTS, EEXIST);
        // Streams in use are protected from replacement. createStorage passes false, so there the
        // old element goes and its open handles fail.
        if (refuseOpen && (existing->readers > 0 || existing->writers > 0))
            return doc_->fail(stg::STG_E_ACCESSDENIED, EBUSY);
        // Offers the old buffer for reuse, provided no copied stream shares it. This has to
        // precede the removal, which may free the node.
        if (replacedData && existing->data && existing->data.use_count() == 1)
            *replacedData = std::move(existing->data);
        n->remove(existing);
    }
    parent = n;
    return stg::S_OK;
}

StgResult Storage::createStream(const std::string& name, std::uint32_t mode, std::unique_ptr<ByteStream>& out,
                                std::uint64_t expectedBytes)
{
    out.reset();
    Node* n = nullptr;
    std::shared_ptr<std::vector<std::uint8_t>> replaced;
    if (StgResult r = prepareNewElement(name, mode, true, n, expectedBytes > 0 ? &replaced : nullptr); r != stg::S_OK)
        return r;
    auto child = newNode(name, ElementType::Stream);
    if (replaced) {
        // Rewriting a stream at about its former size then needs no new allocation.
        replaced->clear(); // keeps its memory
        child->data = std::move(replaced);
    } else {
        // An empty buffer rather than none, because CompoundStream::check treats a writer without
        // data as dead.
        child->data = std::make_shared<std::vector<std::uint8_t>>();
    }
    if (expectedBytes > 0 && expectedBytes <= kMaxStreamSize) {
        try {
            child->data->reserve(static_cast<std::size_t>(expectedBytes));
        } catch (const std::bad_alloc&) {
            // Only a hint: the stream grows as it is written.
        }
    }
    n->add(child);
    doc_->dirty = true;
    // A new stream is open for writing whatever the access bits say.
    out = std::make_unique<CompoundStream>(doc_, child, true);
    return stg::S_OK;
}

class SubStorage final : public Storage {
public:
    SubStorage(std::shared_ptr<Document> doc, std::shared_ptr<Node> node) : Storage(std::move(doc), std::move(node)) {}
    std::string name() const override { return node_->name; }
};

StgResult Storage::openStorage(const std::string& name, std::uint32_t mode, std::unique_ptr<Storage>& out)
{
    out.reset();
    Node* n = node();
    if (!n)
        return stg::STG_E_REVERTED;
    if (mode & (STGM_CREATE | STGM_CONVERT))
        return stg::STG_E_INVALIDFLAG;
    // The mode is checked but not kept in the handle: later operations go by the document's mode.
    // Storages have no open counts either, so several handles may work on the same node.
    if (writableMode(mode) && !doc_->writable())
        return doc_->fail(stg::STG_E_ACCESSDENIED, EACCES);
    Node* child = n->find(name);
    if (!child || child->type != ElementType::Storage)
        return doc_->fail(stg::STG_E_FILENOTFOUND, ENOENT);
    out.reset(new SubStorage(doc_, sharedChild(*n, child)));
    return stg::S_OK;
}

StgResult Storage::createStorage(const std::string& name, std::uint32_t mode, std::unique_ptr<Storage>& out)
{
    out.reset();
    Node* n = nullptr;
    if (StgResult r = prepareNewElement(name, mode, false, n); r != stg::S_OK)
        return r;
    auto child = newNode(name, ElementType::Storage);
    n->add(child);
    doc_->dirty = true;
    out.reset(new SubStorage(doc_, child));
    return stg::S_OK;
}

// Open streams do not prevent this. Their handles keep the node's memory but fail at the next read
// or write.
StgResult Storage::destroyElement(const std::string& name)
{
    Node* n = node();
    if (!n)
        return stg::STG_E_REVERTED;
    if (!doc_->writable())
        return doc_->fail(stg::STG_E_ACCESSDENIED, EACCES);
    Node* child = n->find(name);
    if (!child)
        return doc_->fail(stg::STG_E_FILENOTFOUND, ENOENT);
    n->remove(child);
    doc_->dirty = true;
    return stg::S_OK;
}

StgResult Storage::renameElement(const std::string& oldName, const std::string& newName)
{
    Node* n = node();
    if (!n)
        return stg::STG_E_REVERTED;
    if (!doc_->writable())
        return doc_->fail(stg::STG_E_ACCESSDENIED, EACCES);
    if (!isValidElementName(newName))
        return doc_->fail(stg::STG_E_INVALIDNAME, EINVAL);
    Node* child = n->find(oldName);
    if (!child)
        return doc_->fail(stg::STG_E_FILENOTFOUND, ENOENT);
    Node* clash = n->find(newName);
    // Finding the element itself is no clash, which allows a rename that changes nothing but case,
    // such as "data" to "DATA".
    if (clash && clash != child)
        return doc_->fail(stg::STG_E_FILEALREADYEXISTS, EEXIST);
    n->rename(child, newName);
    doc_->dirty = true;
    return stg::S_OK;
}

StgResult Storage::copyTo(Storage& dest) const
{
    Node* src = node();
    Node* dst = dest.node();
    if (!src || !dst)
        return stg::STG_E_REVERTED;
    if (!dest.doc_->writable())
        return dest.doc_->fail(stg::STG_E_ACCESSDENIED, EACCES);
    // Copying a storage into itself or one of its descendants would keep meeting its own output
    // and nest deeper each time. The opposite direction, into an ancestor, is allowed. Failures
    // are recorded in the destination's document, not in this one.
    if (dst->isInside(src))
        return dest.doc_->fail(stg::STG_E_ACCESSDENIED, EINVAL);
    try {
        if (!copyChildren(*src, *dst, 0))
            return dest.doc_->fail(stg::STG_E_ACCESSDENIED, ELOOP);
    } catch (const std::bad_alloc&) {
        return dest.doc_->fail(stg::STG_E_INSUFFICIENTMEMORY, ENOMEM);
    }
    // copyChildren sets the class ids of the storages below; the top one is left to this line.
    dst->clsid = src->clsid;
    dest.doc_->dirty = true;
    return stg::S_OK;
}

std::array<std::uint8_t, 16> Storage::classId() const
{
    Node* n = node();
    // A dead handle yields zeros, which cannot be told apart from a storage without a class id.
    return n ? n->clsid : std::array<std::uint8_t, 16>{};
}

StgResult Storage::setClassId(const std::array<std::uint8_t, 16>& clsid)
{
    Node* n = node();
    if (!n)
        return stg::STG_E_REVERTED;
    if (!doc_->writable())
        return doc_->fail(stg::STG_E_ACCESSDENIED, EACCES);
    n->clsid = clsid;
    doc_->dirty = true;
    return stg::S_OK;
}

// A sub-storage's changes belong to the file's one transaction: committing
// the sub-storage leaves them for the root's commit.
StgResult Storage::commit(std::uint32_t)
{
    return node() ? stg::S_OK : stg::STG_E_REVERTED;
}

// Undoes nothing for a sub-storage; the result merely tells whether the handle is still usable.
// CompoundFile overrides this with the real revert.
StgResult Storage::revert()
{
    return node() ? stg::S_OK : stg::STG_E_REVERTED;
}

std::string Storage::name() const
{
    return doc_->path;
}

// ---------------------------------------------------------------------------

CompoundFile::CompoundFile(std::shared_ptr<Document> doc) : Storage(std::move(doc), nullptr) {}

// A changed file outside transacted mode is written here if it was not closed before, but the
// result is lost. Callers that need to know whether the save worked must call close() themselves.
CompoundFile::~CompoundFile()
{
    close();
}

const std::string& CompoundFile::fileName() const
{
    return doc_->path;
}

std::uint32_t CompoundFile::mode() const
{
    return doc_->mode;
}

// Takes no lock, so it can look at a file that another program holds. S_FALSE means the file was
// readable but is no compound file.
StgResult CompoundFile::isStorageFile(const std::string& path, int* osError)
{
    int err = 0;
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    StgResult r;
    if (!fd) {
        err = errno;
        r = stgFromErrno(err);
    } else {
        r = signatureOf(fd.get(), err);
    }
    if (osError)
        *osError = err;
    return r;
}

StgResult CompoundFile::open(const std::string& path, std::uint32_t mode, std::unique_ptr<CompoundFile>& out,
                             int* osError)
{
    initGsf();
    out.reset();
    int err = 0;
    // Every return goes through this, so osError receives the value err has at that moment; for
    // bad arguments that is 0.
    auto done = [&](StgResult r) {
        if (osError)
            *osError = err;
        return r;
    };
    if (path.empty())
        return done(stg::STG_E_INVALIDNAME);
    if (mode & (STGM_CREATE | STGM_CONVERT | STGM_DELETEONRELEASE))
        return done(stg::STG_E_INVALIDFLAG);
    // The access field has three defined values, 0 to 2; 3 is none of them.
    if ((mode & STGM_ACCESS_MASK) == 3)
        return done(stg::STG_E_INVALIDFLAG);
    auto doc = std::make_shared<Document>();
    doc->path = absolutePath(path);
    doc->mode = mode;
    doc->lock = lockForMode(mode);
    if (doc->writable()) {
        // Commits write a new file beside this one and need the folder.
        if (StgResult r = checkReplaceable(doc->path, err); stg::failed(r))
            return done(r);
    }
    StgResult r = openLocked(doc->path, doc->lock, doc->fd, err);
    if (stg::failed(r))
        return done(r);
    // Checked before parsing so that an ordinary file of another kind is told apart from a damaged
    // compound file, which loadTree reports.
    r = signatureOf(doc->fd.get(), err);
    if (r == stg::S_FALSE)
        return done(stg::STG_E_FILEALREADYEXISTS); // a file, but no compound file
    if (stg::failed(r))
        return done(r);
    r = doc->loadTree(doc->fd.get(), err);
    if (stg::failed(r))
        return done(r);
    // What a save of this file killed on the way left beside it goes now.
    removeAbandonedTemporaries(doc->path);
    out.reset(new CompoundFile(doc));
    return done(stg::S_OK);
}

StgResult CompoundFile::create(const std::string& path, std::uint32_t mode, std::unique_ptr<CompoundFile>& out,
                               int* osError)
{
    initGsf();
    out.reset();
    int err = 0;
    auto done = [&](StgResult r) {
        if (osError)
            *osError = err;
        return r;
    };
    if (!writableMode(mode))
        return done(stg::STG_E_INVALIDFLAG);
    if ((mode & STGM_CREATE) && (mode & STGM_CONVERT))
        return done(stg::STG_E_INVALIDFLAG);
    auto doc = std::make_shared<Document>();
    doc->mode = mode;
    doc->lock = lockForMode(mode);
    // The empty root has to exist before the branches below, since they write it out or add to it.
    doc->root = newNode({}, ElementType::Storage);
    StgResult result;
    if (path.empty()) {
        result = createTemporary(*doc, err);
    } else {
        doc->path = absolutePath(path);
        struct stat st {};
        bool exists = ::stat(doc->path.c_str(), &st) == 0;
        // ENOENT is the expected answer for a new file. Other errors, such as a folder that may
        // not be searched, leave open whether the file exists, so creation stops.
        if (!exists && errno != ENOENT) {
            err = errno;
            return done(stgFromErrno(err));
        }
        result = exists ? createOverExisting(*doc, mode, err) : createNewFile(*doc, err);
    }
    if (stg::failed(result))
        return done(result);
    out.reset(new CompoundFile(doc));
    // Passes the result on instead of S_OK, so that STG_S_CONVERTED reaches the caller.
    return done(result);
}

StgResult CompoundFile::commit(std::uint32_t)
{
    return doc_->commit();
}

StgResult CompoundFile::revert()
{
    if (doc_->closed)
        return stg::STG_E_REVERTED;
    // Outside transacted mode there is nothing to go back to, so this succeeds without undoing the
    // changes.
    if (!doc_->transacted())
        return stg::S_OK;
    if (doc_->pendingReplace) {
        doc_->root->markReverted();
        // The old file has not been replaced yet, so the state to return to is the empty new one.
        // dirty and pendingReplace stay set, and a later commit still replaces the old file.
        doc_->root = newNode({}, ElementType::Storage);
        return stg::S_OK;
    }
    if (!doc_->dirty)
        return stg::S_OK;
    // Keeps the current tree until the last committed one has been read back. If that fails,
    // handles and changes remain as they were; the old nodes are marked only after success.
    auto old = doc_->root;
    int err = 0;
    StgResult r = doc_->loadTree(doc_->fd.get(), err);
    if (stg::failed(r))
        return doc_->fail(r, err);
    old->markReverted();
    doc_->dirty = false;
    return stg::S_OK;
}

void CompoundFile::abandon()
{
    if (doc_->closed)
        return;
    // With dirty cleared, the commit inside close() finds nothing to write, so uncommitted changes
    // are dropped in either mode.
    doc_->dirty = false;
    close();
}

StgResult CompoundFile::close()
{
    if (doc_->closed)
        return stg::STG_E_REVERTED;
    StgResult r = stg::S_OK;
    // Must run before closed is set, because commit refuses a closed document. In transacted mode
    // uncommitted changes are discarded here.
    if (!doc_->transacted())
        r = doc_->commit();
    // Closing goes ahead even if the commit failed; r tells the caller, but the changes cannot be
    // committed again afterwards.
    doc_->closed = true;
    doc_->fd.reset();
    if (doc_->mode & STGM_DELETEONRELEASE)
        ::unlink(doc_->path.c_str());
    // Streams and sub-storages still open hold their nodes beyond the reset of the root; the mark
    // makes them fail from now on.
    if (doc_->root)
        doc_->root->markReverted();
    doc_->root.reset();
    return r;
}

} // namespace platform
