/*
 * Builds texts, a 32-bit word and the launcher's operations out of single-byte loads and stores on
 * one fixed-size block. Accessors test their range with inBlock before touching the view, so an
 * unmapped billboard ends in a zero, an empty text or a refused write. Operations such as
 * setProject and clearAtLauncherExit go through these accessors and depend on the order of their
 * stores. The functions at the end derive the name under which programs working on the same
 * circuit open the same block.
 */
#include "common/ipc_billboard.h"

#include "platform/paths.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace {

// Other programs write the block at any time: every access is a real load or
// store, never one the compiler keeps in a register across a polling loop.
std::uint8_t load(const std::uint8_t* view, std::size_t offset) noexcept
{
    return *static_cast<const volatile std::uint8_t*>(view + offset);
}

void store(std::uint8_t* view, std::size_t offset, std::uint8_t value) noexcept
{
    *static_cast<volatile std::uint8_t*>(view + offset) = value;
}

// Where a file name's extension begins: its last '.' after the last folder
// separator, or npos when the file name has none.
std::size_t extensionStart(std::string_view path) noexcept
{
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos)
        return dot;
    // A dot in a folder name does not count: in "/w.d/amp" the last separator comes after the last
    // dot, so there is no extension.
    const std::size_t sep = path.find_last_of("\\/");
    if (sep != std::string_view::npos && sep > dot)
        return std::string_view::npos;
    return dot;
}

} // namespace

// The view is exchanged for null so that the moved-from billboard reports itself closed and its
// accessors refuse, instead of pointing into a block it no longer holds.
IpcBillboard::IpcBillboard(IpcBillboard&& other) noexcept
    : memory_(std::move(other.memory_)), view_(std::exchange(other.view_, nullptr))
{
}

IpcBillboard& IpcBillboard::operator=(IpcBillboard&& other) noexcept
{
    if (this != &other) {
        // What this billboard held is let go first; memory and view then move together, because
        // the view of an opened block points into that memory.
        release();
        memory_ = std::move(other.memory_);
        view_ = std::exchange(other.view_, nullptr);
    }
    return *this;
}

platform::SharedMemoryResult IpcBillboard::open(std::string_view name)
{
    release();
    platform::SharedMemoryResult r =
        memory_.open(name, kSize, platform::SharedMemoryOpen::OpenOrCreate, platform::SharedMemorySize::Exact);
    // After a failed open the view stays null from the release above, so isOpen() is false and a
    // previously open block is not kept.
    if (r.ok())
        view_ = memory_.data();
    return r;
}

void IpcBillboard::release() noexcept
{
    // The view is dropped before the mapping closes, so that it never points at unmapped memory. A
    // caller's buffer is only forgotten, not freed.
    view_ = nullptr;
    memory_.close();
}

std::uint8_t IpcBillboard::byte(std::size_t offset) const noexcept
{
    return inBlock(offset, 1) ? load(view_, offset) : 0;
}

bool IpcBillboard::setByte(std::size_t offset, std::uint8_t value) noexcept
{
    if (!inBlock(offset, 1))
        return false;
    store(view_, offset, value);
    return true;
}

bool IpcBillboard::setBits(std::size_t offset, std::uint8_t mask) noexcept
{
    if (!inBlock(offset, 1))
        return false;
    store(view_, offset, static_cast<std::uint8_t>(load(view_, offset) | mask));
    return true;
}

bool IpcBillboard::clearBits(std::size_t offset, std::uint8_t mask) noexcept
{
    if (!inBlock(offset, 1))
        return false;
    // ~mask is computed as an int, and the cast cuts the result back to a byte: clearing 0x01 in
    // 0x05 leaves 0x04.
    store(view_, offset, static_cast<std::uint8_t>(load(view_, offset) & ~mask));
    return true;
}

std::uint32_t IpcBillboard::busyWord() const noexcept
{
    if (!inBlock(kBusyWord, 4))
        return 0;
    // The word is put together lowest byte first whatever the machine's own byte order: 01 00 00
    // 00 reads as 1.
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(load(view_, kBusyWord + i)) << (8 * i);
    return v;
}

bool IpcBillboard::setBusyWord(std::uint32_t value) noexcept
{
    if (!inBlock(kBusyWord, 4))
        return false;
    for (std::size_t i = 0; i < 4; ++i)
        store(view_, kBusyWord + i, static_cast<std::uint8_t>(value >> (8 * i)));
    return true;
}

std::string IpcBillboard::text(TextField field) const
{
    std::string out;
    if (!inBlock(field.offset, field.size))
        return out;
    for (std::size_t i = 0; i < field.size; ++i) {
        const std::uint8_t c = load(view_, field.offset + i);
        if (c == 0)
            break;
        out += static_cast<char>(c);
    }
    return out;
}

std::size_t IpcBillboard::setText(TextField field, std::string_view value) noexcept
{
    // A field of size 0 has no room even for the terminator. A return of 0 can therefore mean a
    // refused write as well as an empty text.
    if (field.size == 0 || !inBlock(field.offset, field.size))
        return 0;
    std::size_t n = 0;
    // The test on n + 1 keeps the last byte for the terminator: a 40-byte field takes 39
    // characters.
    while (n < value.size() && n + 1 < field.size && value[n] != '\0') {
        store(view_, field.offset + n, static_cast<std::uint8_t>(value[n]));
        ++n;
    }
    store(view_, field.offset + n, 0);
    return n;
}

std::string IpcBillboard::outputPath() const
{
    std::string out;
    if (!inBlock(kOutputPath, kOutputPathSize))
        return out;
    // The length byte cannot exceed 255, and 1 + 255 bytes fit the field.
    const std::size_t n = load(view_, kOutputPath);
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        out += static_cast<char>(load(view_, kOutputPath + 1 + i));
    return out;
}

std::size_t IpcBillboard::setOutputPath(std::string_view path) noexcept
{
    if (!inBlock(kOutputPath, kOutputPathSize))
        return 0;
    // The length has to fit its single byte: a path of 300 characters is stored as length 255 and
    // its first 255 characters.
    const std::size_t n = path.size() < kOutputPathMaxLength ? path.size() : kOutputPathMaxLength;
    store(view_, kOutputPath, static_cast<std::uint8_t>(n));
    for (std::size_t i = 0; i < n; ++i)
        store(view_, kOutputPath + 1 + i, static_cast<std::uint8_t>(path[i]));
    return n;
}

bool IpcBillboard::commandSchematic(std::uint8_t letter) noexcept
{
    // On an unmapped billboard byte() gives 0, so false covers both an absent program and a
    // missing block.
    return byte(kSchematicPresent) != 0 && setByte(kSchematicCommand, letter);
}

bool IpcBillboard::commandTextEditor(std::uint8_t letter) noexcept
{
    return byte(kEditorPresent) != 0 && setByte(kEditorCommand, letter);
}

bool IpcBillboard::commandSimulator(std::uint8_t letter) noexcept
{
    // Any nonzero value of the running byte is enough here, while engineRunning() looks at bit 0
    // alone.
    return byte(kSimulatorRunning) != 0 && setByte(kSimulatorCommand, letter);
}

IpcBillboard::ProjectWrite IpcBillboard::setProject(std::string_view circuitFileName,
                                                    std::string_view projectFolder) noexcept
{
    if (circuitFileName.size() <= 4)
        return ProjectWrite::NameTooShort;
    // A cut folder would name another place, so a folder that does not fit
    // is not written at all (and neither is the rest of the project).
    if (projectFolder.size() + 1 > kProjectFolder.size)
        return ProjectWrite::FolderTooLong;
    // The last four characters are cut whatever they are: "amp.cir" has 7, so 3 remain and "amp"
    // is stored.
    std::size_t n = circuitFileName.size() - 4;
    if (n > kCircuitName.size - 1)
        n = kCircuitName.size - 1;
    setText(kCircuitName, circuitFileName.substr(0, n));
    setText(kProjectFolder, projectFolder);
    // The command goes in after both texts it refers to, so they are already written when it
    // appears.
    setByte(kEditorCommand, kCommandOpenProject);
    return ProjectWrite::Written;
}

void IpcBillboard::clearAtLauncherExit(bool keepSimulatorBytes, bool keepLauncherMark) noexcept
{
    // The handshake, launcher-present and launcher-serving bytes come twice, so a value stored
    // there by another program between the two passes is cleared as well.
    static constexpr std::size_t order[] = {
        kLauncherPresent,  kLauncherServing, kHandshake, kEditorPresent, kViewerPresent,   kSchematicPresent,
        kSimulatorRunning, kSimulatorBusy,   kHandshake, kRequestCode,   kLauncherPresent, kLauncherServing,
    };
    // A kept offset is skipped at each of its places in the list; the serving byte is cleared even
    // when the launcher mark stays.
    for (std::size_t offset : order)
        if (!(keepSimulatorBytes && (offset == kSimulatorRunning || offset == kSimulatorBusy)) &&
            !(keepLauncherMark && offset == kLauncherPresent))
            clear(offset);
}

std::string IpcBillboard::uniqueBillboardName(std::string_view circuitNativePath)
{
    namespace fs = std::filesystem;
    std::error_code failed;
    fs::path absolute = fs::absolute(fs::path(std::string(circuitNativePath)), failed);
    if (failed)
        absolute = fs::path(std::string(circuitNativePath));
    const fs::path file(platform::resolveNativePath(absolute.string()));
    // Only the folder is resolved, so a circuit file that is itself a symbolic link keeps its own
    // name. If resolving fails, "." and ".." are removed from the text alone, without following
    // links.
    fs::path folder = fs::weakly_canonical(file.parent_path(), failed);
    if (failed)
        folder = file.parent_path().lexically_normal();
    const std::string leaf = file.filename().string();
    std::string name = folder.string();
    // The root folder already ends in '/', so "/amp.cir" becomes "/amp" and not "//amp".
    if (name.empty() || name.back() != '/')
        name += '/';
    // Without an extension the npos keeps the whole file name.
    return name + leaf.substr(0, extensionStart(leaf));
}

std::string IpcBillboard::launcherBillboardName(std::string_view circuitNativePath, bool uniquebill)
{
    if (uniquebill && !circuitNativePath.empty())
        return uniqueBillboardName(circuitNativePath);
    return std::string(kName);
}
