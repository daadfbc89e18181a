// Compound files (OLE structured storage) over libgsf.
//
// A compound file is read into a tree of storages and streams when it is
// opened. Stream contents stay in the file until a stream is opened for
// writing (a stream opened for reading reads them from the file as it goes);
// changes live in memory. Committing writes a complete new file beside the old one,
// flushes it to disk and renames it over the old file, so that a crash, a kill
// or a full disk never leaves a damaged file behind: either the old file or
// the new one is there, whole.
//
// Transacted opens (STGM_TRANSACTED) write only at commit(). Direct opens with
// write access also write at close() (and when the file object is destroyed);
// revert() has nothing to undo in direct mode.
//
// Sharing between processes is an advisory flock() on the file itself:
//  - an open with write access, or one that denies reading (STGM_SHARE_EXCLUSIVE,
//    STGM_SHARE_DENY_READ), takes the lock exclusively;
//  - a read-only open that denies writing (STGM_SHARE_DENY_WRITE) shares it;
//  - a read-only open with STGM_SHARE_DENY_NONE takes no lock.
// So a second writer is refused while one holds the file, and readers that
// deny writing are refused while a writer holds it, and the other way round.
// A reader that denies nothing is never refused; it sees the file as last
// committed, since files are only ever replaced whole. A commit takes the lock
// on the new file before renaming it into place.
//
// Element names are Windows-1252 bytes, 1 to 31 characters, without '/', '\',
// ':' and '!'; they are compared without regard to case.
#pragma once

#include "platform/byte_stream.h"
#include "platform/errors.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// Access, sharing and creation flags, with the values of the storage functions.
constexpr std::uint32_t STGM_DIRECT = 0x00000000;
constexpr std::uint32_t STGM_READ = 0x00000000;
constexpr std::uint32_t STGM_WRITE = 0x00000001;
constexpr std::uint32_t STGM_READWRITE = 0x00000002;
constexpr std::uint32_t STGM_SHARE_DENY_NONE = 0x00000040;
constexpr std::uint32_t STGM_SHARE_DENY_READ = 0x00000030;
constexpr std::uint32_t STGM_SHARE_DENY_WRITE = 0x00000020;
constexpr std::uint32_t STGM_SHARE_EXCLUSIVE = 0x00000010;
constexpr std::uint32_t STGM_PRIORITY = 0x00040000;
constexpr std::uint32_t STGM_TRANSACTED = 0x00010000;
constexpr std::uint32_t STGM_FAILIFTHERE = 0x00000000;
constexpr std::uint32_t STGM_CREATE = 0x00001000;
constexpr std::uint32_t STGM_CONVERT = 0x00020000;
constexpr std::uint32_t STGM_NOSCRATCH = 0x00100000;
constexpr std::uint32_t STGM_NOSNAPSHOT = 0x00200000;
constexpr std::uint32_t STGM_DIRECT_SWMR = 0x00400000;
constexpr std::uint32_t STGM_DELETEONRELEASE = 0x04000000;
constexpr std::uint32_t STGM_SIMPLE = 0x08000000;
constexpr std::uint32_t STGM_ACCESS_MASK = 0x00000003;
constexpr std::uint32_t STGM_SHARE_MASK = 0x00000070;

constexpr std::uint32_t STGC_DEFAULT = 0;
constexpr std::uint32_t STGC_OVERWRITE = 1;
constexpr std::uint32_t STGC_ONLYIFCURRENT = 2;
constexpr std::uint32_t STGC_DANGEROUSLYCOMMITMERELYTODISKCACHE = 4;
constexpr std::uint32_t STGC_CONSOLIDATE = 8;

// Result of a storage operation: a code with the values and meaning of the
// storage functions' results (negative means failure).
using StgResult = std::int32_t;

namespace stg {
constexpr StgResult S_OK = 0;
constexpr StgResult S_FALSE = 1;
constexpr StgResult STG_S_CONVERTED = 0x00030200;
constexpr StgResult E_FAIL = static_cast<StgResult>(0x80004005u);
constexpr StgResult E_OUTOFMEMORY = static_cast<StgResult>(0x8007000Eu);
constexpr StgResult E_INVALIDARG = static_cast<StgResult>(0x80070057u);
constexpr StgResult STG_E_INVALIDFUNCTION = static_cast<StgResult>(0x80030001u);
constexpr StgResult STG_E_FILENOTFOUND = static_cast<StgResult>(0x80030002u);
constexpr StgResult STG_E_PATHNOTFOUND = static_cast<StgResult>(0x80030003u);
constexpr StgResult STG_E_TOOMANYOPENFILES = static_cast<StgResult>(0x80030004u);
constexpr StgResult STG_E_ACCESSDENIED = static_cast<StgResult>(0x80030005u);
constexpr StgResult STG_E_INVALIDHANDLE = static_cast<StgResult>(0x80030006u);
constexpr StgResult STG_E_INSUFFICIENTMEMORY = static_cast<StgResult>(0x80030008u);
constexpr StgResult STG_E_DISKISWRITEPROTECTED = static_cast<StgResult>(0x80030013u);
constexpr StgResult STG_E_SEEKERROR = static_cast<StgResult>(0x80030019u);
constexpr StgResult STG_E_WRITEFAULT = static_cast<StgResult>(0x8003001Du);
constexpr StgResult STG_E_READFAULT = static_cast<StgResult>(0x8003001Eu);
constexpr StgResult STG_E_SHAREVIOLATION = static_cast<StgResult>(0x80030020u);
constexpr StgResult STG_E_LOCKVIOLATION = static_cast<StgResult>(0x80030021u);
constexpr StgResult STG_E_FILEALREADYEXISTS = static_cast<StgResult>(0x80030050u);
constexpr StgResult STG_E_INVALIDPARAMETER = static_cast<StgResult>(0x80030057u);
constexpr StgResult STG_E_MEDIUMFULL = static_cast<StgResult>(0x80030070u);
constexpr StgResult STG_E_INVALIDHEADER = static_cast<StgResult>(0x800300FBu);
constexpr StgResult STG_E_INVALIDNAME = static_cast<StgResult>(0x800300FCu);
constexpr StgResult STG_E_UNKNOWN = static_cast<StgResult>(0x800300FDu);
constexpr StgResult STG_E_INVALIDFLAG = static_cast<StgResult>(0x800300FFu);
constexpr StgResult STG_E_INUSE = static_cast<StgResult>(0x80030100u);
constexpr StgResult STG_E_REVERTED = static_cast<StgResult>(0x80030102u);
constexpr StgResult STG_E_DOCFILECORRUPT = static_cast<StgResult>(0x80030109u);

constexpr bool failed(StgResult r) noexcept
{
    return r < 0;
}
constexpr bool succeeded(StgResult r) noexcept
{
    return r >= 0;
}
} // namespace stg

// The file exception cause that a storage result stands for.
FileCause fileCauseFromStg(StgResult result) noexcept;
// A short English description of a storage result, for logs and errors.
std::string describeStg(StgResult result);
// The file exception for a failed storage call: the cause from the result and
// the operating-system error number (0 when the failure had none).
FileError fileErrorFromStg(StgResult result, int osError, const std::string& path);

enum class ElementType { Storage = 1, Stream = 2 };

struct ElementInfo {
    std::string name; // Windows-1252 bytes
    ElementType type = ElementType::Stream;
    std::uint64_t size = 0; // stream length; 0 for storages
};

// The largest element name the file format holds, in characters.
constexpr std::size_t kMaxElementName = 31;
// Whether a name may name a new element (length and characters).
bool isValidElementName(const std::string& name) noexcept;
// Name comparison of the storage functions: without regard to case.
bool sameElementName(const std::string& a, const std::string& b) noexcept;

namespace compound_detail {
struct Document;
struct Node;
} // namespace compound_detail

// A storage inside an open compound file (the root or a sub-storage). Handles
// stay usable while the file is open; after a revert, or when their element is
// destroyed, operations on them fail with STG_E_REVERTED.
class Storage {
public:
    virtual ~Storage();
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;

    // The elements directly inside this storage, in no particular order.
    StgResult elements(std::vector<ElementInfo>& out) const;
    // Whether an element (stream or storage) of that name is here.
    bool contains(const std::string& name) const;

    // Opens an existing stream. The access bits of mode decide whether the
    // stream may be written. One writer or any number of readers at a time.
    StgResult openStream(const std::string& name, std::uint32_t mode, std::unique_ptr<ByteStream>& out);
    // Creates a stream; an existing element of that name is replaced when mode
    // has STGM_CREATE, else the call fails with STG_E_FILEALREADYEXISTS.
    // With expectedBytes, room for that many bytes is made in advance (the
    // stream is still empty): writing that much then neither regrows nor
    // copies it, and the memory of the stream it replaces is taken over
    // where nothing else shares it.
    StgResult createStream(const std::string& name, std::uint32_t mode, std::unique_ptr<ByteStream>& out,
                           std::uint64_t expectedBytes = 0);
    StgResult openStorage(const std::string& name, std::uint32_t mode, std::unique_ptr<Storage>& out);
    StgResult createStorage(const std::string& name, std::uint32_t mode, std::unique_ptr<Storage>& out);
    StgResult destroyElement(const std::string& name);
    StgResult renameElement(const std::string& oldName, const std::string& newName);
    // Copies every element of this storage into dest (another file or another
    // storage of this file that is not inside this one). Streams of the same
    // name are overwritten, storages of the same name merged.
    StgResult copyTo(Storage& dest) const;

    // The class id stored with this storage.
    std::array<std::uint8_t, 16> classId() const;
    StgResult setClassId(const std::array<std::uint8_t, 16>& clsid);

    // The root writes the file (see CompoundFile::commit). A sub-storage's
    // changes belong to the file's one transaction, so its commit only
    // succeeds; the root's commit writes them.
    virtual StgResult commit(std::uint32_t flags = STGC_DEFAULT);
    // Drops the file's changes since the last commit (transacted mode only).
    virtual StgResult revert();
    // The root's file path, or a sub-storage's element name.
    virtual std::string name() const;

    // The operating-system error of the last failed call on this file (0 when
    // the failure had none).
    int lastOsError() const;

protected:
    Storage(std::shared_ptr<compound_detail::Document> doc, std::shared_ptr<compound_detail::Node> node);
    compound_detail::Node* node() const;
    // The checks before an element is created: this storage open in a
    // writable file, a valid name, and an element of that name gone when
    // mode has STGM_CREATE (refused while it is open when refuseOpen).
    // Gives the node to create the element in.
    // A replaced stream's bytes go to *replacedData when that is given and
    // nothing else shares them.
    StgResult prepareNewElement(const std::string& name, std::uint32_t mode, bool refuseOpen,
                                compound_detail::Node*& parent,
                                std::shared_ptr<std::vector<std::uint8_t>>* replacedData = nullptr);

    std::shared_ptr<compound_detail::Document> doc_;
    std::shared_ptr<compound_detail::Node> node_; // null for the root (follows reverts)
};

// An open compound file: its root storage plus the file operations.
class CompoundFile final : public Storage {
public:
    ~CompoundFile() override;

    // StgIsStorageFile: S_OK when the file starts with the compound-file
    // signature, S_FALSE when it is another file, a failure when it cannot be read.
    static StgResult isStorageFile(const std::string& path, int* osError = nullptr);
    static bool isCompoundFile(const std::string& path) { return isStorageFile(path) == stg::S_OK; }

    // StgOpenStorage: opens an existing compound file.
    static StgResult open(const std::string& path, std::uint32_t mode, std::unique_ptr<CompoundFile>& out,
                          int* osError = nullptr);
    // StgCreateDocfile: makes a new compound file. With an empty path, a
    // temporary file with a generated name in $TMPDIR (or /tmp) (kept on
    // close unless mode has STGM_DELETEONRELEASE). An existing file is an error
    // unless mode has STGM_CREATE (it is replaced by an empty compound file at
    // the first commit, or at close in direct mode) or STGM_CONVERT (its bytes
    // become the stream "CONTENTS" of a new compound file, written at once;
    // the result is then STG_S_CONVERTED). Needs write access.
    static StgResult create(const std::string& path, std::uint32_t mode, std::unique_ptr<CompoundFile>& out,
                            int* osError = nullptr);

    StgResult commit(std::uint32_t flags = STGC_DEFAULT) override;
    StgResult revert() override;
    std::string name() const override { return fileName(); }
    const std::string& fileName() const;
    std::uint32_t mode() const;

    // Closes the file: in direct write mode the changes are committed first
    // (the result tells whether that worked). Later calls fail with STG_E_REVERTED.
    StgResult close();
    // Closes the file without writing anything: it stays as last committed.
    void abandon();

private:
    explicit CompoundFile(std::shared_ptr<compound_detail::Document> doc);
    friend struct compound_detail::Document;
};

namespace compound_io {
struct WriterState;
} // namespace compound_io

// A new compound file written in one pass, for files whose streams are each
// written once from start to end: a stream's bytes go straight into a new
// file beside the target as they are written, and no copy of them is kept
// in memory. commit() completes the new file, flushes it to disk and
// renames it over the target, as CompoundFile's commit does; until then the
// target is untouched, and a writer that ends without a commit removes its
// new file. A root of one stream gives the very bytes CompoundFile writes for
// it; more streams lie in the file in the order they were written.
//
// While it is open the writer holds the exclusive lock on an existing
// target (see CompoundFile), so a second writer or a reader that denies
// writing is refused; a target that did not exist is never made over a file
// that appeared meanwhile.
class CompoundFileWriter {
public:
    ~CompoundFileWriter();
    CompoundFileWriter(const CompoundFileWriter&) = delete;
    CompoundFileWriter& operator=(const CompoundFileWriter&) = delete;

    static StgResult create(const std::string& path, std::unique_ptr<CompoundFileWriter>& out, int* osError = nullptr);
    // Starts a stream in the root storage and ends the one before it. The
    // stream can only be written, at its end (a seek elsewhere fails); the
    // handle of an ended stream fails with FileError.
    StgResult createStream(const std::string& name, std::unique_ptr<ByteStream>& out);
    // Completes the file and puts it in place. The writer is done afterwards
    // whatever the result (a failed commit leaves the target as it was).
    StgResult commit();
    const std::string& fileName() const;
    // The operating-system error of the last failure (0 when it had none).
    int lastOsError() const;

private:
    explicit CompoundFileWriter(std::shared_ptr<compound_io::WriterState> state);
    std::shared_ptr<compound_io::WriterState> state_;
};

} // namespace platform
