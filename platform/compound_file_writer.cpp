// The one-pass compound-file writer: libgsf's writer over the new file
// that replaces the target at the commit.
#include "platform/compound_file.h"

#include "platform/compound_file_io.h"
#include "platform/text.h"

#include <cerrno>
#include <filesystem>
#include <unordered_set>

#include <sys/file.h>
#include <sys/stat.h>

namespace platform {

namespace compound_io {

// What the writer and the handles of its streams share: a handle outliving
// the writer, or its stream, fails instead of writing into freed objects.
struct WriterState {
    std::string path;       // absolute
    Fd old;                 // the target, locked, when it existed
    // Handed to install() at the commit, so a file that another program creates at the path
    // meanwhile is not overwritten.
    bool noReplace = false; // the target did not exist
    ReplacementFile out;
    OleWriter writer;
    GPtr<GsfOutput> stream; // the stream being written
    int serial = 0;         // which stream that is (1 for the first)
    std::uint64_t written = 0;
    std::unordered_set<std::string> names; // folded case
    bool done = false;
    int lastOsError = 0;

    StgResult fail(StgResult r, int err)
    {
        lastOsError = err;
        return r;
    }
    // Ends the stream being written; false with lastOsError set on failure.
    bool endStream()
    {
        // Having no open stream counts as success, so the first createStream() and a commit
        // without streams pass.
        if (!stream)
            return true;
        // libgsf answers with a bare true or false; errno is cleared first so that a value left by
        // an earlier call is not taken for the cause. EIO stands in when nothing set it.
        errno = 0;
        const bool ok = gsf_output_close(stream.get());
        if (!ok)
            lastOsError = errno ? errno : EIO;
        // Released on failure too, so a second call would answer true; callers must act on the
        // first result.
        stream.reset();
        return ok;
    }
    // Ends the writer: the new file goes, the lock on the target with it.
    void finish()
    {
        stream.reset();
        out.discard();
        // The target's lock goes after the new file has been discarded, so no other lock holder
        // gets in before that.
        old.reset();
        done = true;
    }
};

namespace {

// A write-only stream of the writer: its bytes go on to libgsf at once.
class WriterStream final : public ByteStream {
public:
    // serial_ is read from state_, not from the moved-from parameter, so state_ must stay declared
    // before it. createStream() raises the serial before it makes the handle.
    WriterStream(std::shared_ptr<WriterState> state, std::string name)
        : state_(std::move(state)), serial_(state_->serial), name_(std::move(name))
    {
    }

    std::size_t read(void*, std::size_t) override
    {
        throw FileError(FileCause::AccessDenied, EACCES,
                        "the stream " + name_ + " is being written and cannot be read");
    }

    void write(const void* buffer, std::size_t n) override
    {
        // Checked before the empty-write test, so a stale handle throws even for zero bytes.
        WriterState& s = current();
        if (n == 0)
            return;
        // Tested before anything is passed on: with 0xFFFFFFFF bytes written, one more is refused,
        // and the stream stays open as it was.
        if (s.written + n > compound_io::kMaxStreamSize)
            throw FileError(FileCause::DiskFull, EFBIG, "the stream " + name_ + " would exceed 4 GB");
        errno = 0;
        const bool written = gsf_output_write(s.stream.get(), n, static_cast<const guint8*>(buffer));
        if (!written || s.writer.failed()) {
            const int err = errno ? errno : EIO;
            s.lastOsError = err;
            // One failed write ends the whole writer: the target keeps its old contents and a
            // later commit() answers STG_E_REVERTED.
            s.finish();
            throw fileErrorFromStg(stgFromErrno(err, true), err, s.path);
        }
        s.written += n;
    }

    std::uint64_t position() const override { return state_->serial == serial_ ? state_->written : 0; }

    void seek(std::uint64_t pos) override
    {
        // Moving to the place already reached is accepted and does nothing, which suits callers
        // that seek before they write.
        if (pos != current().written)
            throw FileError(FileCause::BadSeek, ESPIPE, "the stream " + name_ + " is written from start to end");
    }

    std::uint64_t length() const override { return position(); }

    void setLength(std::uint64_t n) override
    {
        if (n != current().written)
            throw FileError(FileCause::BadSeek, ESPIPE, "the stream " + name_ + " is written from start to end");
    }

private:
    WriterState& current() const
    {
        // The stream can be missing while the serial still matches: createStream() ends the old
        // stream first, and libgsf may then refuse the new one.
        if (state_->done || state_->serial != serial_ || !state_->stream)
            throw FileError(FileCause::Generic, 0, "the stream " + name_ + " is no longer open for writing");
        return *state_;
    }

    std::shared_ptr<WriterState> state_;
    int serial_;
    std::string name_;
};

// The target's lock and the new file beside it.
StgResult openTarget(WriterState& s, int& err)
{
    struct stat st {};
    if (::stat(s.path.c_str(), &st) == 0) {
        if (StgResult r = checkReplaceable(s.path, err); stg::failed(r))
            return r;
        if (StgResult r = openLocked(s.path, LOCK_EX, s.old, err); stg::failed(r))
            return r;
    } else if (errno != ENOENT) {
        err = errno;
        return stgFromErrno(err);
    } else {
        s.noReplace = true;
    }
    StgResult r = s.out.begin(s.path, s.old, err);
    // The target's own absence was dealt with above, so ENOENT here means that the folder for the
    // new file is missing.
    if (stg::failed(r))
        return err == ENOENT ? stg::STG_E_PATHNOTFOUND : r;
    if (!s.writer.open(s.out.fd(), s.out.name(), {}, err))
        return stgFromErrno(err, true);
    return stg::S_OK;
}

} // namespace

} // namespace compound_io

using compound_io::WriterState;

CompoundFileWriter::CompoundFileWriter(std::shared_ptr<WriterState> state) : state_(std::move(state)) {}

CompoundFileWriter::~CompoundFileWriter()
{
    // Stream handles may keep the state alive after this object, so an uncommitted file is
    // discarded here and not left to the state's destructor.
    if (!state_->done)
        state_->finish();
}

StgResult CompoundFileWriter::create(const std::string& path, std::unique_ptr<CompoundFileWriter>& out, int* osError)
{
    compound_io::initGsf();
    out.reset();
    int err = 0;
    // The answer for an empty path, which skips the block below.
    StgResult r = stg::STG_E_INVALIDNAME;
    auto state = std::make_shared<WriterState>();
    if (!path.empty()) {
        std::error_code ec;
        const auto absolute = std::filesystem::absolute(path, ec);
        // Made absolute now so that a later change of the working directory does not move the
        // target; the path as given serves when that fails.
        state->path = ec ? path : absolute.lexically_normal().string();
        r = compound_io::openTarget(*state, err);
    }
    if (osError)
        *osError = err;
    if (stg::failed(r)) {
        state->finish();
        return r;
    }
    out.reset(new CompoundFileWriter(std::move(state)));
    return stg::S_OK;
}

StgResult CompoundFileWriter::createStream(const std::string& name, std::unique_ptr<ByteStream>& out)
{
    out.reset();
    WriterState& s = *state_;
    if (s.done)
        return stg::STG_E_REVERTED;
    if (!isValidElementName(name))
        return s.fail(stg::STG_E_INVALIDNAME, EINVAL);
    // This refusal and the one before it come ahead of endStream(), so the stream being written
    // stays usable. Names clash without regard to case: "Data" bars "DATA".
    if (s.names.count(compound_io::foldName(name)))
        return s.fail(stg::STG_E_FILEALREADYEXISTS, EEXIST);
    if (!s.endStream()) {
        const int err = s.lastOsError;
        s.finish();
        return s.fail(compound_io::stgFromErrno(err, true), err);
    }
    s.stream.reset(gsf_outfile_new_child(s.writer.root(), cp1252ToUtf8(name).c_str(), FALSE));
    if (!s.stream)
        return s.fail(stg::STG_E_WRITEFAULT, EIO);
    // Recorded after libgsf has accepted the child, so a name whose creation failed can be tried
    // again.
    s.names.insert(compound_io::foldName(name));
    ++s.serial;
    s.written = 0;
    out = std::make_unique<compound_io::WriterStream>(state_, name);
    return stg::S_OK;
}

StgResult CompoundFileWriter::commit()
{
    WriterState& s = *state_;
    if (s.done)
        return stg::STG_E_REVERTED;
    int err = 0;
    StgResult r = stg::S_OK;
    // Each step runs when the one before it succeeded: the last stream ends, the directory is
    // written, then the new file takes the target's place. A failure on the way leaves the target
    // as it was.
    if (!s.endStream()) {
        err = s.lastOsError;
        r = compound_io::stgFromErrno(err, true);
    } else if (!s.writer.finish(err)) {
        r = compound_io::stgFromErrno(err, true);
    } else {
        compound_io::Fd installed;
        r = s.out.install(LOCK_EX, s.noReplace, installed, err);
    }
    // Runs after success as well, so the writer commits once.
    s.finish();
    return stg::failed(r) ? s.fail(r, err) : r;
}

const std::string& CompoundFileWriter::fileName() const
{
    return state_->path;
}

int CompoundFileWriter::lastOsError() const
{
    return state_->lastOsError;
}

} // namespace platform
