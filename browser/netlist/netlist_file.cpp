// The netlist file beside the drawing (".cir"): choosing the configuration
// to netlist, the title line, writing the file only when its text changed,
// the set-up check and the stand-alone failure netlist.
#include "browser/netlist/spice_doc.h"

#include "browser/netlist/browser_ui.h"
#include "platform/message_service.h"
#include "platform/paths.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace browser {

namespace {

// The path up to its last "." (the whole path when it has none after its
// last separator).
std::string WithoutExtension(const std::string& path)
{
    const std::size_t dot = path.rfind('.');
    const std::size_t sep = path.find_last_of("\\/");
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep))
        return path;
    return path.substr(0, dot);
}

// The folder part of a path including its last separator.
std::string FolderOf(const std::string& path)
{
    const std::size_t sep = path.find_last_of("\\/");
    return sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
}

// Closes the descriptor on every return of WriteNetlistFile. Code that closes it by hand must set
// fd to -1, or it would be closed twice; for the same reason the struct must not be copied.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Reads at explicit offsets until size bytes are there, since one call may deliver fewer. Reaching
// the end early gives false, so a file that has become shorter counts as changed.
bool ReadAll(int fd, std::string& out, std::size_t size)
{
    out.resize(size);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, out.data() + got, size - got, static_cast<off_t>(got));
        if (n <= 0)
            return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes from offset 0 and repeats after a partial write. It does not shorten the file: the caller
// must truncate first, or the tail of a longer old text would remain.
bool WriteAll(int fd, const std::string& text)
{
    std::size_t put = 0;
    while (put < text.size()) {
        const ssize_t n = ::pwrite(fd, text.data() + put, text.size() - put, static_cast<off_t>(put));
        if (n <= 0)
            return false;
        put += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

// The drawing's net is updated before the vector list is refreshed, so that the list is counted
// from the configuration as it is now.
void SpiceDoc::SelectConfig(int config)
{
    WaitCursor wait(ui());
    AddNetlistedConfig(config);
    drawing.UdateNet(config);
    selectedConfig = config;
    RefreshVectorList(config);
}

// Makes the list on first use, even for a configuration that has no record yet; in that case the
// list stays as it is. Otherwise the references are recounted from the present parts before Prune
// runs, so that it does not work on old counts.
void SpiceDoc::RefreshVectorList(int config)
{
    VectorList* list = VectorListOf(config);
    if (!list) {
        vectorLists.push_back(std::make_unique<VectorList>());
        list = vectorLists.back().get();
        list->configNumber = config;
    }
    CConfig* c = FindConfig(config);
    if (!c)
        return;
    list->filterMode = static_cast<VectorFilter>(vectorOption);
    std::vector<int> partIds;
    partIds.reserve(c->partLists.records().size());
    for (const PartNodeLists::Record& partList : c->partLists.records())
        partIds.push_back(partList.partId);
    list->RecountReferences(partIds, *this);
    list->Prune(*this);
    c->CollectNodes(*this);
}

// The netlist's first line: drawing "/w/amp.dwg", configuration "Main" and set-up "Bias" give
// "/w/amp.cir/Main/Bias". A drawing without a path gives an empty text.
std::string SpiceDoc::GetNetlistTitle()
{
    const std::string path = drawing.GetProjPathName();
    if (path.empty())
        return {};
    return WithoutExtension(path) + ".cir/" + drawing.GetconfigName(drawing.GetConfig()) + "/" +
           drawing.GetCheckedSpiceSetupName() + "\r\n";
}

// Returns 1 when the file was written and 0 both when it was already up to date and when it
// failed; only a failure shows the message. A faultPart of -1 means a netlist without a fault.
int SpiceDoc::WriteNetlistFile(Simulation* testSet, int faultPart, int runKind)
{
    const int config = testSet ? testSet->configNumber : currentConfigNumber;
    SelectConfig(config);
    const std::string path = drawing.GetProjPathName();
    auto fail = [] {
        platform::messages().show("Failed to open a file for the net list\r\nThe \".CIR\" file may be read only or "
                                  "in use by another application",
                                  "", platform::mb::Ok);
        return 0;
    };
    if (path.empty())
        return fail();
    const std::string file = platform::nativePathFor(WithoutExtension(path) + ".cir");
    std::string text = GetNetlistTitle();
    std::vector<std::uint32_t> faultParts;
    if (faultPart != -1) {
        faultParts.push_back(static_cast<std::uint32_t>(faultPart));
        // The title's line end is taken off so that the fault goes onto the same line, as in
        // "/w/amp.cir/Main/Bias R5::Open". Both branches below put the line end back.
        while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\n'))
            text.pop_back();
        std::string failure;
        if (Part* p = partAt(faultPart)) {
            // The state holds the record's index; the part numbers its modes from 1.
            const int n = faultState[0];
            if (n >= 0 && n < static_cast<int>(p->failures.size()))
                failure = p->GetFailureName(n + 1);
            text += " " + p->refDes + "::" + failure + "\r\n";
        } else {
            text += "\r\n";
        }
    }
    // Built before the file is opened, because the build may stop to ask the user something and
    // the lock should not be held meanwhile.
    text += BuildNetlist(config, faultParts, runKind, testSet, true);
    Fd f;
    for (int attempt = 0; attempt < 20; ++attempt) {
        // Opened without O_TRUNC: the old text is needed for the comparison, and emptying the file
        // before the lock is held would destroy it under another holder.
        f.fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (f.fd >= 0 && ::flock(f.fd, LOCK_EX | LOCK_NB) == 0)
            break;
        if (f.fd >= 0) {
            ::close(f.fd);
            // A descriptor without the lock is given up, so after the loop a value of 0 or more
            // means opened and locked. If all 20 tries fail, it is -1 and the message appears.
            f.fd = -1;
        }
        std::this_thread::yield();
    }
    if (f.fd < 0)
        return fail();
    struct stat st {};
    int result = 0;
    bool same = false;
    // Comparing the sizes first avoids reading a file that must differ anyway.
    if (::fstat(f.fd, &st) == 0 && static_cast<std::size_t>(st.st_size) == text.size()) {
        std::string old;
        same = ReadAll(f.fd, old, text.size()) && old == text;
    }
    if (app_.forceNetlistRewrite || !same) {
        // The request for a rewrite holds for one write only.
        app_.forceNetlistRewrite = false;
        if (::ftruncate(f.fd, 0) != 0 || !WriteAll(f.fd, text)) {
            ::flock(f.fd, LOCK_UN);
            return fail();
        }
        result = 1;
    }
    ::flock(f.fd, LOCK_UN);
    ::close(f.fd);
    // Keeps the destructor from closing the number again, which by then may belong to another
    // file.
    f.fd = -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return result;
}

// The one walk over the unhappy parts: the window lists exactly these.
bool SpiceDoc::CheckSetup()
{
    // The healthy flags are those left by the last build, so the netlist has to be built before
    // this check says anything about the present drawing.
    std::vector<int> unhappy;
    for (int i : PartsInConfig(currentConfigNumber))
        if (const Part* p = partAt(i); p && !p->healthy)
            unhappy.push_back(i);
    if (unhappy.empty())
        return false;
    if (drawing.IsAttached())
        drawing.FindSelect(unhappy.front(), currentConfigNumber);
    ui().ShowNetListErrors(*this, unhappy);
    platform::messages().tone(600, 200);
    return true;
}

std::string SpiceDoc::drawingFolder()
{
    const std::string drawingPath = drawing.IsAttached() ? drawing.GetProjPathName() : std::string();
    if (drawingPath.empty())
        return {};
    return std::filesystem::path(platform::nativePathFor(drawingPath)).parent_path().string();
}

// Writes a netlist in which partText stands in for one part. The file name comes from the first
// 'V' part whose comment begins with ">>" and runs to the line end; without such a part, or with
// nothing between the two, no file is written.
void SpiceDoc::WriteFailureNetlist(int partId, const std::string& partText, const std::string& fileName)
{
    Part* source = nullptr;
    for (int i : PartsInConfig(currentConfigNumber)) {
        Part* p = partAt(i);
        if (p && p->letter == 'V' && p->labelComment.rfind(">>", 0) == 0) {
            source = p;
            break;
        }
    }
    if (!source)
        return;
    const std::size_t crlf = source->labelComment.find("\r\n");
    if (crlf == std::string::npos || crlf <= 2)
        return;
    // For ">>out.cir\r\n" the line end is at 9, and the 7 characters from position 2 give
    // "out.cir". A fileName then replaces the last component and keeps the folder part.
    std::string out = source->labelComment.substr(2, crlf - 2);
    if (!fileName.empty())
        out = FolderOf(out) + fileName;
    // The file goes only into the drawing's own folder: a comment or a name
    // that points elsewhere writes nothing.
    const std::string drawingPath = drawing.IsAttached() ? drawing.GetProjPathName() : std::string();
    if (drawingPath.empty())
        return;
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path folder = fs::weakly_canonical(fs::path(platform::nativePathFor(drawingPath)).parent_path(), ec);
    if (ec)
        return;
    // Both paths are made canonical, so ".." and symbolic links are resolved before the folders
    // are compared. The weak form is used because the target need not exist yet.
    const fs::path target = fs::weakly_canonical(fs::path(platform::nativePathFor(out)), ec);
    if (ec || target.parent_path() != folder || !target.has_filename())
        return;
    // Opening empties an existing file, so it comes after all the checks on the path.
    std::ofstream file(target, std::ios::binary | std::ios::trunc);
    if (!file)
        return;
    std::string text = source->labelComment;
    std::vector<int> usedModels;
    for (int i : PartsInConfig(currentConfigNumber)) {
        Part* p = partAt(i);
        if (!p)
            continue;
        // The replaced part's model is neither written nor marked as used, so another part with
        // the same model still writes it.
        if (i == partId) {
            text += partText;
            continue;
        }
        std::string t;
        p->GetNetlistText(t, 0);
        const bool used = std::find(usedModels.begin(), usedModels.end(), p->modelIndex) != usedModels.end();
        // A private tolerance model is written for its own part each time; a shared model goes out
        // with the first part that uses its index.
        if (p->runIndex == runkind::Tolerance && p->privateToleranceModel)
            t += p->GetModelText();
        else if (!used)
            t += p->GetModelText();
        // Parts with a negative index have no shared record to remember, so none of them holds
        // back the model text of another.
        if (p->modelIndex >= 0 && !used)
            usedModels.push_back(p->modelIndex);
        if (auto* x = SubcircuitOf(p); x && !SubAssemblyOf(x)) {
            const std::string name = x->GetParamText(2, 1, 0);
            const int s = subckts.FindSubckt(name);
            if (const SubCkt* rec = subckts.at(s))
                t += ".SUBCKT " + name + " " + rec->text;
        }
        text += t;
    }
    text += ".END \r\n";
    file << text;
}

} // namespace browser
