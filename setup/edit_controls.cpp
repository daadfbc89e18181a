/*
 * Serves a drawing's simulation set-up to automation callers. A call enters through the dispatch
 * table, where a handler converts the arguments and calls the member of the same purpose, which
 * works on the set-up object in setup_. That object is made on demand by loading, by opening the
 * dialog or by choosing a configuration; the other members answer with an empty or neutral value
 * while there is none. Drawing archives and separate files both pass through Serialize(). The
 * shared context links them: the version of the last drawing archive decides how a file is read
 * and written.
 */
#include "setup/edit_controls.h"

#include "setup/statement_checks.h"

#include "platform/archive.h"
#include "platform/byte_stream.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "symbols/versioned_archive.h"

#include <algorithm>
#include <new>

namespace setup {

namespace {

// Buffer size of the archive of SerializeToFile.
constexpr std::size_t kFileArchiveBuffer = 1024;

} // namespace

// Built on the first call and kept until the program ends. A server object holds only a reference
// to its context, so the context must outlive it.
SetupServerContext& LibraryContext()
{
    static SetupServerContext context;
    return context;
}

CEditControls::CEditControls(SetupServerContext& context) : context_(context)
{
    // Paired with the decrement in the destructor. Copies would escape the count, but the
    // unique_ptr member already rules them out.
    ++context_.liveObjects;
}
CEditControls::~CEditControls()
{
    --context_.liveObjects;
}

bool CEditControls::CreateSetupObject()
{
    try {
        setup_ = std::make_unique<CSimSetupDlg>();
        // The set-up object gets a plain pointer back to its owner; setup_ is destroyed with this
        // object at the latest, so it does not outlive the target.
        setup_->server = this;
    } catch (const std::bad_alloc&) {
        // Only running out of memory becomes false; other exceptions pass on to the caller.
        return false;
    }
    return true;
}

std::string CEditControls::GetConfigurationDescription() const
{
    return setup_ && setup_->Active() ? setup_->Active()->description : std::string();
}

void CEditControls::SetConfigurationDescription(const std::string& text)
{
    // Without an active configuration the text is dropped.
    if (setup_ && setup_->Active())
        setup_->Active()->description = text;
}

std::string CEditControls::GetConfiguration() const
{
    return setup_ && setup_->Active() ? setup_->Active()->name : std::string();
}

void CEditControls::SetConfiguration(const std::string& name)
{
    try {
        std::string select = name;
        if (!setup_ || name.empty()) {
            // An empty name, or having no set-up object yet, starts a fresh set-up and discards
            // the old one. It is finished in a local first, so running out of memory while
            // building it leaves the old one in place.
            auto fresh = std::make_unique<CSimSetupDlg>();
            fresh->server = this;
            fresh->SelectConfiguration(name);
            setup_ = std::move(fresh);
            // The name asked for may be empty, so the final selection uses the name that the fresh
            // object made active.
            select = setup_->Active()->name;
        }
        setup_->SelectConfiguration(select);
    } catch (const std::bad_alloc&) {
    }
}

std::string CEditControls::GetEditControlsText(const std::string& section)
{
    return setup_ ? setup_->BuildStatementText(section) : std::string();
}

void CEditControls::SerializeEditControls(symbols::CVersionedArchive* archive)
{
    if (!archive)
        return;
    // The context is shared, so this sets the version for the files of its other server objects
    // too; the last archive handed over wins.
    context_.streamVersion = archive->version;
    Serialize(*archive);
}

void CEditControls::Serialize(platform::Archive& ar)
{
    if (ar.isLoading()) {
        if (!setup_ && !CreateSetupObject())
            return;
        // The word must be consumed although it is unused, because the set-up object's stream
        // begins right behind it.
        std::uint32_t word = 0;
        ar >> word; // the document word; its value is not used
        setup_->Serialize(ar);
        return;
    }
    if (!setup_)
        return; // nothing at all: the stream stays empty
    ar << documentWord_;
    setup_->Serialize(ar);
}

bool CEditControls::InvokeEditControlsDialog(const std::string& name)
{
    if (!setup_ && !CreateSetupObject())
        return false;
    try {
        // A configuration that cannot be selected ends the call before a dialog is shown.
        if (!setup_->SelectConfiguration(name))
            return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Without a runner the answer is false, but the selection made above stays in effect.
    return context_.dialogs && context_.dialogs->RunSetupDialog(*setup_);
}

std::string CEditControls::GetNames() const
{
    // Each name is followed by a newline, the last one too, so two configurations give two line
    // ends. Without a set-up object the text is empty.
    std::string names;
    if (setup_)
        for (const auto& c : setup_->Configurations())
            names += c->name + "\n";
    return names;
}

void CEditControls::SetEditControlsText(const std::string& section, const std::string& text)
{
    if (setup_)
        setup_->SetUserStatements(section, text);
}

// A context that last saw version 5 gives 7, while the default of 8 stays 8.
int CEditControls::FileStreamVersion() const noexcept
{
    // At least 7, so that the extension blocks are always in such a file.
    return std::max(context_.streamVersion, 7);
}

bool CEditControls::SerializeToFile(const std::string& path, bool load)
{
    // The native form is for the file calls only; messages show the path as the caller gave it.
    std::string native = platform::nativePathFor(path);
    try {
        if (load) {
            platform::FileStream file(native, platform::FileStream::Mode::Read);
            symbols::CVersionedArchive ar(file, platform::Archive::Load, kFileArchiveBuffer);
            // The version must be set before Serialize() runs, since records decide by it which
            // later fields to expect. Both directions take it from FileStreamVersion().
            ar.version = FileStreamVersion();
            Serialize(ar);
            ar.close();
        } else {
            // Written whole beside the old file and renamed over it, so a
            // failure leaves the old file as it was.
            platform::MemoryStream memory;
            symbols::CVersionedArchive ar(memory, platform::Archive::Store, kFileArchiveBuffer);
            ar.version = FileStreamVersion();
            Serialize(ar);
            // The archive works through a buffer, so it is closed before the bytes are taken from
            // the memory stream. An error up to here leaves before the file on disk is touched.
            ar.close();
            platform::writeWholeFileAtomic(native, memory.data().data(), memory.data().size());
        }
        return true;
    } catch (const platform::FileError& e) {
        const char* format = nullptr;
        // Each case that gets past the switch has set format, the default included, so the null
        // above does not reach the message.
        switch (e.cause()) {
        case platform::FileCause::FileNotFound:
            // A missing file counts as success when loading, and no message is shown.
            if (load)
                return true;                        // nothing to read
            format = "Invalid path error opening "; // no folder to create the file in
            break;
        case platform::FileCause::BadPath: format = "Invalid path error opening "; break;
        case platform::FileCause::AccessDenied: format = "Access Denied error opening "; break;
        case platform::FileCause::SharingViolation: format = "Sharing Violation error opening "; break;
        case platform::FileCause::DiskFull: format = "Disk Full error opening "; break;
        default: format = "General file error opening "; break;
        }
        ShowSetupMessage(format + path);
    } catch (const std::bad_alloc&) {
        ShowSetupMessage("Memory error creating control archive.");
    } catch (const platform::ArchiveError&) {
        ShowSetupMessage("Archive error create control archive.");
    }
    return false;
}

std::string CEditControls::GetConfigName(std::int32_t id) const
{
    // The search does not stop at a match, so of several configurations with this id the last one
    // gives the name. An unknown id gives an empty text.
    std::string name;
    if (setup_)
        for (const auto& c : setup_->Configurations())
            if (c->id == id)
                name = c->name;
    return name;
}

std::int32_t CEditControls::GetConfigID(const std::string& name) const
{
    // The answer for an unknown name is -1; among equal names the last one counts here too.
    std::int32_t id = -1;
    if (setup_)
        for (const auto& c : setup_->Configurations())
            if (c->name == name)
                id = c->id;
    return id;
}

std::int32_t CEditControls::InvokeSaveDialog(std::int32_t radioState)
{
    // Without a set-up object there is no statement to edit: the state
    // comes back as it was.
    if (!setup_ || !setup_->Active())
        return radioState;
    CSaveDataDlg& save = setup_->Active()->save;
    save.radioState = radioState;
    // The runner's result is not needed: the state travels in the statement itself. Without a
    // runner the caller gets back the value it passed in, which the active configuration now holds
    // as well.
    if (context_.dialogs)
        context_.dialogs->RunSaveDataDialog(save);
    return save.radioState;
}

void CEditControls::SetDispatch(const std::shared_ptr<platform::Dispatch>& drawing)
{
    drawing_ = drawing;
}

std::int32_t CEditControls::AskDrawingRadioState()
{
    // The locked pointer keeps the drawing alive for the length of the call.
    auto drawing = drawing_.lock();
    if (!drawing)
        return -1;
    return drawing->invoke(kDrawingGetRadioSaveState, platform::CallKind::Method).toInt();
}

void CEditControls::TellDrawingRadioState(std::int32_t state)
{
    // With the drawing gone, the state is dropped silently.
    if (auto drawing = drawing_.lock())
        drawing->invoke(kDrawingSetRadioSaveState, platform::CallKind::Method, {platform::Variant::fromInt(state)});
}

const platform::DispatchTable& CEditControls::dispatchTable() const
{
    using platform::CallKind;
    using platform::DispatchArgs;
    using platform::MemberKind;
    using platform::Variant;
    using platform::VarType;
    using D = platform::Dispatch;
    // Built once and shared by all objects, so the handlers capture nothing and receive their
    // object as d. The downcast holds because this table is handed out by CEditControls itself. In
    // a method entry the listed argument types must agree with the conversions in its handler,
    // both in number and in order.
    static const platform::DispatchTable table = {
        {"ConfigurationDescription",
         MemberKind::Property,
         {},
         VarType::String,
         [](D& d, CallKind k, DispatchArgs& a) {
             auto& s = static_cast<CEditControls&>(d);
             // One handler serves both directions of a property: a put brings the new value in
             // a[0], and any other kind of call reads.
             if (k == CallKind::PropertyPut) {
                 s.SetConfigurationDescription(a[0].toString());
                 return Variant();
             }
             return Variant::fromString(s.GetConfigurationDescription());
         }},
        {"Configuration",
         MemberKind::Property,
         {},
         VarType::String,
         [](D& d, CallKind k, DispatchArgs& a) {
             auto& s = static_cast<CEditControls&>(d);
             if (k == CallKind::PropertyPut) {
                 s.SetConfiguration(a[0].toString());
                 return Variant();
             }
             return Variant::fromString(s.GetConfiguration());
         }},
        {"GetEditControlsText",
         MemberKind::Method,
         {VarType::String},
         VarType::String,
         [](D& d, CallKind, DispatchArgs& a) {
             return Variant::fromString(static_cast<CEditControls&>(d).GetEditControlsText(a[0].toString()));
         }},
        {"SerializeEditControls",
         MemberKind::Method,
         {VarType::Reference},
         VarType::Empty,
         [](D& d, CallKind, DispatchArgs& a) {
             // A null archive pointer is dealt with in SerializeEditControls(), which then leaves
             // the stream version alone.
             static_cast<CEditControls&>(d).SerializeEditControls(a[0].toRef<symbols::CVersionedArchive>());
             return Variant();
         }},
        {"InvokeEditControlsDialog",
         MemberKind::Method,
         {VarType::String},
         VarType::Bool,
         [](D& d, CallKind, DispatchArgs& a) {
             return Variant::fromBool(static_cast<CEditControls&>(d).InvokeEditControlsDialog(a[0].toString()));
         }},
        {"GetNames",
         MemberKind::Method,
         {},
         VarType::String,
         [](D& d, CallKind, DispatchArgs&) { return Variant::fromString(static_cast<CEditControls&>(d).GetNames()); }},
        {"SetEditControlsText",
         MemberKind::Method,
         {VarType::String, VarType::String},
         VarType::Empty,
         [](D& d, CallKind, DispatchArgs& a) {
             static_cast<CEditControls&>(d).SetEditControlsText(a[0].toString(), a[1].toString());
             return Variant();
         }},
        {"SerializeToFile",
         MemberKind::Method,
         {VarType::String, VarType::Bool},
         VarType::Bool,
         [](D& d, CallKind, DispatchArgs& a) {
             return Variant::fromBool(static_cast<CEditControls&>(d).SerializeToFile(a[0].toString(), a[1].toBool()));
         }},
        {"GetConfigName",
         MemberKind::Method,
         {VarType::Int32},
         VarType::String,
         [](D& d, CallKind, DispatchArgs& a) {
             return Variant::fromString(static_cast<CEditControls&>(d).GetConfigName(a[0].toInt()));
         }},
        {"GetConfigID",
         MemberKind::Method,
         {VarType::String},
         VarType::Int32,
         [](D& d, CallKind, DispatchArgs& a) {
             return Variant::fromInt(static_cast<CEditControls&>(d).GetConfigID(a[0].toString()));
         }},
        {"InvokeSaveDialog",
         MemberKind::Method,
         {VarType::Int32},
         VarType::Int32,
         [](D& d, CallKind, DispatchArgs& a) {
             return Variant::fromInt(static_cast<CEditControls&>(d).InvokeSaveDialog(a[0].toInt()));
         }},
        {"SetDispatch",
         MemberKind::Method,
         {VarType::Object},
         VarType::Empty,
         [](D& d, CallKind, DispatchArgs& a) {
             static_cast<CEditControls&>(d).SetDispatch(a[0].toObject());
             return Variant();
         }},
    };
    return table;
}

bool RegisterVantroClass()
{
    // The explicit conversion makes the lambda return the base pointer type; make_shared alone
    // would make it return a pointer to CEditControls.
    return platform::registerInProcessClass(kVantroProgId, kVantroClsid, [] {
        return std::shared_ptr<platform::Dispatch>(std::make_shared<CEditControls>(LibraryContext()));
    });
}

} // namespace setup
