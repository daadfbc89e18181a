// CQeOleStorage: the one wrapper through which the editor opens, creates and
// edits compound files (symbol libraries, drawings, title-block libraries).
//
// Symbol library layout: every symbol is one stream directly under the root
// storage, named after the symbol (1 to 32 characters, no blanks; names are
// compared without regard to case). A symbol is referred to by its symbol
// path: the library path, a backslash, and the stream name.
#pragma once

#include "platform/byte_stream.h"
#include "platform/compound_file.h"
#include "platform/errors.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class CQeOleStorage {
public:
    // Longest path and element name the wrapper accepts.
    static constexpr std::size_t kMaxPath = 260;
    static constexpr std::size_t kMaxName = 32;

    CQeOleStorage();
    virtual ~CQeOleStorage();
    CQeOleStorage(const CQeOleStorage&) = delete;
    CQeOleStorage& operator=(const CQeOleStorage&) = delete;

    // TRUE when the file is a compound file (missing or unreadable: FALSE).
    static bool TestCompoundFile(const std::string& path);

    // Opens a compound file, or makes one: a file that is no compound file is
    // converted after a question (its bytes go into the stream "CONTENTS"), a
    // missing one is created. Failures fill *pError (when given); a declined
    // conversion leaves it untouched.
    bool Open(const std::string& path, std::uint32_t mode, platform::FileError* pError = nullptr);
    // Opens an existing compound file: no question, no creation. The path is
    // remembered even when the open fails.
    bool OpenExisting(const std::string& path, std::uint32_t mode);
    // Creates a compound file, asking first when the file exists. With an
    // empty path, a temporary file (kept when closed; GetName tells its name).
    bool Create(const std::string& path, std::uint32_t mode, platform::FileError* pError = nullptr);
    // Uses a storage owned by somebody else (an open document). The wrapper
    // never closes an attached storage: Close and the destructor only let go of it.
    void Attach(platform::Storage* storage, const std::string& path);
    // Lets go of the storage without closing it.
    void Detach();
    // Closes the storage the wrapper opened (direct-mode changes are written).
    bool Close();

    // Opens the stream of that name, or creates it (mode plus STGM_CREATE)
    // when the storage has no element of that name. An empty name is asked
    // for first (open mode when mode is read-only, save mode otherwise); a
    // cancelled question returns null. On failure: throws the FileError when
    // pError is given (after filling it), else returns null.
    std::unique_ptr<platform::ByteStream> OpenStream(const std::string& caption, const std::string& name,
                                                     std::uint32_t mode, platform::FileError* pError = nullptr);
    // Whether the root holds an element (stream or storage) of that name,
    // compared without regard to case.
    bool StreamExists(const std::string& name) const;
    // Asks for the name of an existing stream; empty when cancelled.
    std::string AskStreamName(const std::string& caption) const;
    bool Commit();
    // The storage's file name (the way to learn a temporary file's name).
    std::string GetName() const;
    platform::StgResult DeleteStream(const std::string& name);
    platform::StgResult RenameStream(const std::string& oldName, const std::string& newName);
    // Compacts the library through a temporary compound file. Afterwards the
    // wrapper is open, write-only and exclusive, on the new file.
    bool Defragment();

    platform::Storage* GetStorage() const { return m_pStorage; }
    const std::string& GetStreamName() const { return m_strStreamName; }
    const std::string& GetPath() const { return m_strPath; }

    // The question for a stream name that OpenStream and AskStreamName ask.
    // Each storage has its own: programs with windows install
    // AskStreamNameInDialog (symbols_ui's stream_name_dlg.h) on the storages
    // they open, tests a scripted answer; without a prompt the question is
    // cancelled.
    struct StreamNameRequest {
        const CQeOleStorage* storage = nullptr;
        bool openMode = true; // the name must exist
        std::string caption;  // empty: the dialog's own
        std::string library;  // shown as the library; empty: none
    };
    using StreamNamePrompt = std::function<std::optional<std::string>(const StreamNameRequest&)>;
    // Installs this storage's prompt; an empty function removes it.
    void SetStreamNamePrompt(StreamNamePrompt prompt);

private:
    bool CheckPath(const std::string& path, platform::FileError* pError) const;
    bool CheckName(const std::string& name) const;
    void Own(std::unique_ptr<platform::CompoundFile> file);
    // Takes the file that opening or creating path gave; on a failed result
    // (or no file) fills *pError and answers false.
    bool TakeFile(platform::StgResult result, int osError, std::unique_ptr<platform::CompoundFile> file,
                  const std::string& path, platform::FileError* pError);
    std::optional<std::string> AskName(bool openMode, const std::string& caption, bool withLibrary) const;

    platform::Storage* m_pStorage = nullptr;         // the open root storage; none when closed
    std::string m_strStreamName;                     // stream last opened or created through OpenStream
    std::string m_strPath;                           // empty for a temporary file
    std::unique_ptr<platform::CompoundFile> m_owned; // set when the wrapper opened the storage
    StreamNamePrompt m_prompt;                       // asks for a stream name; none: cancelled
};
