/*
 * Keeps one root storage open at a time and routes stream work through it, with messages and
 * questions going to the message service. Opening, creating or attaching first closes whatever was
 * held, then sets the storage pointer; stream calls need that pointer and refuse without it. A
 * storage the wrapper opened is held by the owning pointer as well, while an attached one is held
 * by the plain pointer alone, and that difference decides what closing and detaching do. The path
 * outlives a close, which the compaction relies on to rebuild the library under its own name.
 */
#include "symbols/qe_ole_storage.h"

#include "platform/message_service.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

std::string quotedName(const std::string& s)
{
    return "\"" + s + "\"";
}

void showError(const std::string& text)
{
    messages().show(text, "Error", mb::Ok);
}

// SearchPath on the path as given: whether a file of that name is there.
bool fileExists(const std::string& path)
{
    struct stat st {};
    // A directory of that name counts as present too; a symbolic link whose target is missing does
    // not, since stat follows links.
    return ::stat(path.c_str(), &st) == 0;
}

} // namespace

CQeOleStorage::CQeOleStorage() = default;

CQeOleStorage::~CQeOleStorage()
{
    Close();
}

void CQeOleStorage::SetStreamNamePrompt(StreamNamePrompt prompt)
{
    m_prompt = std::move(prompt);
}

bool CQeOleStorage::TestCompoundFile(const std::string& path)
{
    return CompoundFile::isStorageFile(path) == stg::S_OK;
}

bool CQeOleStorage::CheckPath(const std::string& path, FileError* pError) const
{
    // The limit is inclusive and counts bytes, not letters: 260 pass, 261 are refused with a
    // message.
    if (path.size() <= kMaxPath)
        return true;
    std::string text = "The path is longer than 260 characters:\r\n" + path;
    messages().show(text, "Error", mb::Ok | mb::IconError);
    if (pError)
        *pError = FileError(FileCause::BadPath, ENAMETOOLONG, text, path);
    return false;
}

bool CQeOleStorage::CheckName(const std::string& name) const
{
    // 32 bytes pass and 33 fail. An empty name passes as well, so callers that cannot use one must
    // catch it themselves.
    if (name.size() <= kMaxName)
        return true;
    messages().show("The name " + quotedName(name) + " is longer than 32 characters.", "Error", mb::Ok | mb::IconError);
    return false;
}

void CQeOleStorage::Own(std::unique_ptr<CompoundFile> file)
{
    // The raw pointer is taken before the move, which leaves file null. Both members then name the
    // same object, and m_pStorage must not outlive m_owned.
    m_pStorage = file.get();
    m_owned = std::move(file);
}

bool CQeOleStorage::TakeFile(StgResult result, int osError, std::unique_ptr<CompoundFile> file, const std::string& path,
                             FileError* pError)
{
    // A success code without a file is treated as a failure and reported as E_FAIL. On failure
    // m_strPath keeps its earlier value; it changes only once the file is owned.
    if (stg::failed(result) || !file) {
        if (pError)
            *pError = fileErrorFromStg(stg::failed(result) ? result : stg::E_FAIL, osError, path);
        return false;
    }
    Own(std::move(file));
    m_strPath = path;
    return true;
}

bool CQeOleStorage::Open(const std::string& path, std::uint32_t mode, FileError* pError)
{
    // The previous storage goes first, so a refused path or a declined conversion still leaves the
    // wrapper closed.
    Close();
    if (!CheckPath(path, pError))
        return false;
    int osError = 0;
    std::unique_ptr<CompoundFile> file;
    // The probe picks the route: S_OK opens, S_FALSE asks and converts, not found creates. Each
    // route overwrites r, so TakeFile judges the last call made.
    StgResult r = CompoundFile::isStorageFile(path, &osError);
    if (r == stg::S_OK) {
        r = CompoundFile::open(path, mode, file, &osError);
    } else if (r == stg::S_FALSE) {
        // A readable file that is no compound file.
        int answer = messages().show(quotedName(path) + " is not a compound file.\r\nDo you want to convert it?",
                                     "Are you sure?", mb::YesNo | mb::IconQuestion);
        if (answer != id::Yes)
            return false;
        r = CompoundFile::create(path, mode | STGM_CONVERT, file, &osError);
    } else if (r == stg::STG_E_FILENOTFOUND && !fileExists(path)) {
        r = CompoundFile::create(path, mode | STGM_CREATE, file, &osError);
    }
    // Any other result: the file is there but cannot be read; it stands as the failure.
    return TakeFile(r, osError, std::move(file), path, pError);
}

bool CQeOleStorage::OpenExisting(const std::string& path, std::uint32_t mode)
{
    Close();
    if (!CheckPath(path, nullptr))
        return false;
    if (!TestCompoundFile(path))
        return false;
    // Set only after the probe succeeds: a missing or foreign file leaves the old path in place, a
    // failed open does not.
    m_strPath = path;
    std::unique_ptr<CompoundFile> file;
    if (stg::failed(CompoundFile::open(path, mode, file)) || !file)
        return false;
    Own(std::move(file));
    return true;
}

bool CQeOleStorage::Create(const std::string& path, std::uint32_t mode, FileError* pError)
{
    Close();
    // An empty path asks for a temporary file, so there is neither a length to check nor a file to
    // overwrite, and m_strPath ends up empty.
    if (!path.empty()) {
        if (!CheckPath(path, pError))
            return false;
        if (fileExists(path)) {
            int answer =
                messages().show("The file " + quotedName(path) + " already exists.\r\nDo you want to overwrite it?",
                                "Are you sure?", mb::YesNo | mb::IconQuestion);
            if (answer != id::Yes)
                return false;
        }
    }
    int osError = 0;
    std::unique_ptr<CompoundFile> file;
    StgResult r = CompoundFile::create(path, mode, file, &osError);
    return TakeFile(r, osError, std::move(file), path, pError);
}

void CQeOleStorage::Attach(Storage* storage, const std::string& path)
{
    Close();
    m_pStorage = storage;
    m_strPath = path;
}

void CQeOleStorage::Detach()
{
    // Acts on an attached storage only. One the wrapper owns stays open and usable until Close.
    if (!m_owned)
        m_pStorage = nullptr;
}

bool CQeOleStorage::Close()
{
    // The file is closed before its object is destroyed, and m_pStorage is cleared last so that it
    // does not dangle. An attached storage is merely forgotten. Calling this twice is harmless,
    // and m_strPath is left as it was.
    if (m_owned)
        m_owned->close();
    m_owned.reset();
    m_pStorage = nullptr;
    return true;
}

std::optional<std::string> CQeOleStorage::AskName(bool openMode, const std::string& caption, bool withLibrary) const
{
    StreamNameRequest request;
    // The prompt gets the wrapper itself, so it can query the storage while asking, for example
    // through StreamExists.
    request.storage = this;
    request.openMode = openMode;
    request.caption = caption;
    if (withLibrary)
        request.library = m_strPath;
    // Without an installed prompt there is nobody to ask: as if cancelled.
    if (!m_prompt)
        return std::nullopt;
    return m_prompt(request);
}

std::unique_ptr<ByteStream> CQeOleStorage::OpenStream(const std::string& caption, const std::string& name,
                                                      std::uint32_t mode, FileError* pError)
{
    std::string streamName = name;
    if (streamName.empty()) {
        // The low two bits of the mode hold the access: STGM_READ is 0, write 1, read-write 2.
        // Read-write with exclusive sharing, 0x12, gives 2 and so asks in save mode; 0x10 gives 0
        // and asks in open mode.
        bool openMode = (mode & 3) == STGM_READ;
        auto answer = AskName(openMode, caption, true);
        if (!answer || answer->empty())
            return nullptr;
        streamName = *answer;
    }
    // One exit for failures after the name is known. With pError it fills the error and throws it,
    // so the null return is reached only without pError. An empty text means the error is built
    // from the result code and the path joined with the stream name.
    auto fail = [&](StgResult r, int osError, const std::string& text) -> std::unique_ptr<ByteStream> {
        if (pError) {
            *pError = text.empty() ? fileErrorFromStg(r, osError, m_strPath + "\\" + streamName)
                                   : FileError(fileCauseFromStg(r), osError, text, m_strPath);
            throw *pError;
        }
        return nullptr;
    };
    if (!CheckName(streamName))
        return fail(stg::STG_E_INVALIDNAME, ENAMETOOLONG,
                    "The name " + quotedName(streamName) + " is longer than 32 characters.");
    if (!m_pStorage)
        return fail(stg::STG_E_INVALIDHANDLE, 0, "No library is open.");
    std::unique_ptr<ByteStream> stream;
    StgResult r;
    if (StreamExists(streamName))
        r = m_pStorage->openStream(streamName, mode, stream);
    else
        r = m_pStorage->createStream(streamName, mode | STGM_CREATE, stream);
    if (stg::failed(r) || !stream)
        return fail(stg::failed(r) ? r : stg::E_FAIL, m_pStorage->lastOsError(), {});
    // Recorded only on success, so GetStreamName still gives the previous stream after a failure.
    m_strStreamName = streamName;
    return stream;
}

bool CQeOleStorage::StreamExists(const std::string& name) const
{
    if (!m_pStorage)
        return false;
    std::vector<ElementInfo> elements;
    if (stg::failed(m_pStorage->elements(elements)))
        return false;
    for (const auto& e : elements)
        if (sameElementName(e.name, name))
            return true;
    return false;
}

std::string CQeOleStorage::AskStreamName(const std::string& caption) const
{
    // A cancelled question and an empty answer look the same to the caller.
    return AskName(true, caption, false).value_or(std::string());
}

bool CQeOleStorage::Commit()
{
    if (!m_pStorage)
        return false;
    // Only S_OK counts; any other code, even a success code, gives false.
    return m_pStorage->commit(STGC_DEFAULT) == stg::S_OK;
}

std::string CQeOleStorage::GetName() const
{
    return m_pStorage ? m_pStorage->name() : std::string();
}

StgResult CQeOleStorage::DeleteStream(const std::string& name)
{
    if (!m_pStorage)
        return stg::STG_E_INVALIDHANDLE;
    if (!CheckName(name))
        return stg::STG_E_INVALIDNAME;
    return m_pStorage->destroyElement(name);
}

StgResult CQeOleStorage::RenameStream(const std::string& oldName, const std::string& newName)
{
    if (!m_pStorage)
        return stg::STG_E_INVALIDHANDLE;
    // The second name is checked only when the first passes, so at most one message appears.
    if (!CheckName(oldName) || !CheckName(newName))
        return stg::STG_E_INVALIDNAME;
    return m_pStorage->renameElement(oldName, newName);
}

bool CQeOleStorage::Defragment()
{
    // A storage without a path, such as a temporary one, has no file to be rebuilt under.
    if (!m_pStorage || m_strPath.empty())
        return false;
    const std::uint32_t mode = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_WRITE;

    // 1. A temporary compound file.
    CQeOleStorage temp;
    std::string tempName;
    // The name must be read while temp is open, because GetName returns an empty string after
    // Close. It is needed later for the messages and the unlink.
    if (!temp.Create({}, mode) || (tempName = temp.GetName()).empty()) {
        showError("Unable to open temporary file.");
        return false;
    }
    const std::string keptText = "\r\nThe defragmented file is " + quotedName(tempName);

    // 2. Copy the library into it, and put the copy on disk: from step 3 on
    // it may be the one whole copy there is.
    bool result = false;
    // The commit runs only after a successful copy. If either fails, the library has not been
    // touched yet, so the temporary file can be dropped below.
    if (stg::failed(m_pStorage->copyTo(*temp.m_pStorage)) || !temp.Commit()) {
        showError("Unable to copy library file.");
    } else {
        // 3. The library anew under the same path. The old file stays on disk
        // until the new content replaces it whole at the commit of step 4.
        Close();
        std::unique_ptr<CompoundFile> fresh;
        // Goes straight to CompoundFile::create, since the wrapper's own Create would ask whether
        // to overwrite the library. From here on, failures return early and skip the unlink,
        // leaving the temporary file for the user under the name in the message.
        if (stg::failed(CompoundFile::create(m_strPath, mode, fresh)) || !fresh) {
            showError("Unable to reopen library file." + keptText);
            temp.Close();
            return false;
        }
        Own(std::move(fresh));
        // 4. Copy everything back.
        if (stg::failed(temp.m_pStorage->copyTo(*m_pStorage)) || !Commit()) {
            // Nothing of a half copy may reach the library file.
            m_owned->abandon();
            // The wrapper ends up closed on this path, though m_strPath still names the library.
            Close();
            showError("Unable to recopy library file." + keptText);
            temp.Close();
            return false;
        }
        result = true;
    }
    // 6. Drop the temporary file.
    temp.Close();
    ::unlink(tempName.c_str());
    return result;
}
