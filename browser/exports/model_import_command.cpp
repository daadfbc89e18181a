// The browser's Import command: the user picks the clipboard or a file, and
// the model text found there goes into the user library, which is then
// compiled into the part database so that the Part Browser finds it.
#include "browser/automation/part_browser.h"
#include "browser/exports/model_import.h"
#include "browser/launcher/text_editor_link.h"
#include "browser/parts/part_index.h"

#include "platform/byte_stream.h"
#include "platform/errors.h"
#include "platform/message_service.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/user_catalog.h"

#include <sys/stat.h>
#include <unistd.h>

namespace browser {

namespace {

enum class ImportSource { Clipboard, File, None };

ImportSource AskImportSource()
{
    platform::CustomBox box;
    box.text = "Import Model";
    box.buttons = {"From Clipboard", "From File", "Cancel"};
    box.style = platform::mb::IconQuestion;
    box.caption = "Import";
    // Any answer but the first two buttons counts as cancelled, including one that matches no
    // button.
    switch (platform::messages().custom(box)) {
    case platform::id::Button1: return ImportSource::Clipboard;
    case platform::id::Button2: return ImportSource::File;
    default: return ImportSource::None;
    }
}

// True only when text was read; both other states show their message and leave through the shared
// false, so the caller has nothing more to report.
bool ReadClipboardModelText(BrowserUi& ui, std::string& text)
{
    switch (ui.ReadClipboardText(text)) {
    case ClipboardTextState::Read: return true;
    case ClipboardTextState::Empty: platform::messages().show("Clipboard is empty", "", platform::mb::Ok); break;
    case ClipboardTextState::NotText:
        platform::messages().show("Clipboard text data is not available", "", platform::mb::Ok);
        break;
    }
    return false;
}

// Closing the file dialog without a choice returns false silently, while a failed status query and
// a failed read each show their own message.
bool ReadFileModelText(BrowserUi& ui, std::string& text)
{
    std::string path;
    if (!ui.ChooseFileToOpen("", path))
        return false;
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        platform::messages().show("Unable to read the file status", "", platform::mb::Ok);
        return false;
    }
    try {
        const std::vector<std::uint8_t> bytes = platform::readWholeFile(path);
        // The bytes are taken over as they are, without converting line ends or encoding, so the
        // library receives the file's text unchanged.
        text.assign(bytes.begin(), bytes.end());
    } catch (const platform::FileError&) {
        platform::messages().show("Unable to read the file", "", platform::mb::Ok);
        return false;
    }
    return true;
}

} // namespace

std::string UserLibraryPath(const std::string& fileName)
{
    return UserLibraryFolder() + "/" + fileName;
}

std::string ImportLibraryPath()
{
    return UserLibraryPath(kImportLibraryName);
}

std::string UserCatalogLogPath()
{
    return platform::userCatalogLogPath();
}

std::string RebuildFailedMessage()
{
    return "The part database was not updated: errors were detected, please look in \"" + UserCatalogLogPath() + "\"";
}

PartDatabaseRebuild RebuildPartDatabase()
{
    const std::string programs = platform::installFolderPath(platform::InstallFolder::Dv);
    // Without a known install folder the path falls back to "dv/Catalux", relative to the current
    // directory.
    const std::string builder = (programs.empty() ? std::string("dv") : programs) + "/Catalux";
    // A builder that is absent and one that may not be executed are treated alike: nothing is
    // started and the result is not a failure.
    if (::access(builder.c_str(), X_OK) != 0)
        return PartDatabaseRebuild::NotInstalled;
    platform::Process run = platform::startUserCatalogBuild(builder);
    // Waiting makes sense only for a process that started, so started() is asked first. A builder
    // still running after 120000 ms, two minutes, is killed so that it does not go on working
    // after the failure has been reported.
    if (!run.started() || !run.waitForExit(kPartDatabaseRebuildMs)) {
        run.kill();
        return PartDatabaseRebuild::Failed;
    }
    // The exit code means something only after a normal exit, so that is tested first; a builder
    // ended by a signal counts as failed.
    return run.exitedNormally() && run.exitCode() == 0 ? PartDatabaseRebuild::Built : PartDatabaseRebuild::Failed;
}

ModelImportOutcome ImportModelFromUser(BrowserUi& ui, const std::string& libraryPath,
                                       const ModelImportServices& services)
{
    std::string text;
    switch (AskImportSource()) {
    case ImportSource::Clipboard:
        if (!ReadClipboardModelText(ui, text))
            return ModelImportOutcome::Refused;
        break;
    case ImportSource::File:
        if (!ReadFileModelText(ui, text))
            return ModelImportOutcome::Refused;
        break;
    case ImportSource::None: return ModelImportOutcome::Refused;
    }
    // Created after the source has been chosen and read, and kept to the end of the function, so
    // it spans the append and the wait for the builder.
    WaitCursor wait(ui);
    return ImportModelText(text, libraryPath, services);
}

void PartBrowser::Import()
{
    // startLibraryManager stays unset, so AddLibraryEntry takes the direct append here and
    // HandedOver cannot result. The outcome is dropped because refusals and failures have already
    // been shown to the user.
    ModelImportServices services;
    services.openInEditor = [](const std::string& library, const std::string& name) {
        return OpenInTextEditor(library, name);
    };
    services.rebuildPartDatabase = RebuildPartDatabase;
    ImportModelFromUser(ui(), ImportLibraryPath(), services);
}

} // namespace browser
