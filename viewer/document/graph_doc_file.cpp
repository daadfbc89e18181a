// The graph document's file: a compound file whose "Contents" stream holds
// the document record (header, the document's own fields, the plots, the
// labels, the digital viewer's settings and the embedded items), reading it
// into an empty document, writing it, and the Save command.
//
// Reading is all or nothing: any fault of the data ends in one message and
// an empty document. The file version belongs to the transfer (its archive
// pass), never to the program.
#include "viewer/document/graph_doc.h"

#include "platform/compound_file.h"
#include "platform/object_containers.h"
#include "platform/scoped_value.h"
#include "viewer/graph/graph_smith.h"

#include <algorithm>
#include <cctype>

namespace graphdoc {

KORVALEN_IMPLEMENT_SERIAL(CStringArray, platform::Object, 0)
KORVALEN_IMPLEMENT_SERIAL(CMapStringToNMap, platform::Object, 0)

namespace {

constexpr const char* kContentsStream = "Contents";
constexpr const char* kOpenFailed = "Failed to open document.";
constexpr const char* kSaveFailed = "Failed to save document.";
constexpr const char* kNotAGraph = "This is not a Trova5 document.";
// An object reference takes at least its two-byte tag.
constexpr std::size_t kObjectBytes = 2;
// Reading and writing move large vectors: a large archive buffer saves calls.
constexpr std::size_t kFileBufferBytes = 1 << 20;
// The file's digital-viewer fields come with version 5; the byte and value
// arrays of logic types and levels with version 6.
constexpr int kDigitalVersion = 5;
constexpr int kLevelsVersion = 6;

[[noreturn]] void damaged(const std::string& what)
{
    throw platform::ArchiveError(platform::ArchiveCause::Generic, what);
}

void write_doubles(platform::Archive& ar, const std::vector<double>& values)
{
    ar.writeCount(values.size());
    for (double v : values)
        ar << v;
}

void read_doubles(platform::Archive& ar, std::vector<double>& values)
{
    const std::uint32_t n = ar.readCheckedCount(sizeof(double));
    values.assign(n, 0.0);
    for (double& v : values)
        ar >> v;
}

// The legend font of the record; the face name read always ends within
// its 32 characters.
platform::LogFont read_font(platform::Archive& ar)
{
    platform::LogFont font = platform::readLogFont(ar);
    font.faceName.back() = '\0';
    return font;
}

// A list of objects of a class that another part of the viewer registers
// (digital-viewer buses, embedded items): without that class only an empty
// list can be read.
void read_objects_of(platform::Archive& ar, const char* class_name, std::uint32_t count,
                     std::vector<std::unique_ptr<platform::Object>>& out)
{
    out.clear();
    if (count == 0)
        return;
    const platform::RuntimeClass* cls = platform::RuntimeClass::fromName(class_name);
    if (!cls)
        damaged(std::string("objects of class ") + class_name + " cannot be read");
    for (std::uint32_t i = 0; i < count; ++i) {
        platform::Object* obj = ar.readObject(cls);
        if (!obj)
            damaged(std::string("an empty entry among the ") + class_name + " objects");
        out.push_back(ar.adopt(obj));
    }
}

template <class Container>
void write_objects(platform::Archive& ar, const Container& items)
{
    ar.writeCount(items.size());
    for (const auto& item : items)
        ar.writeObject(item.get());
}

} // namespace

std::optional<int> HeaderFileVersion(const std::string& header)
{
    const std::size_t dot = header.find('.', 1);
    if (dot == std::string::npos)
        return std::nullopt;
    // The digits after the point (a sign allowed), as far as they go; a
    // number beyond any version stands as one past the newest.
    std::size_t at = dot + 1;
    const bool negative = at < header.size() && header[at] == '-';
    if (at < header.size() && (header[at] == '-' || header[at] == '+'))
        ++at;
    if (at >= header.size() || !std::isdigit(static_cast<unsigned char>(header[at])))
        return std::nullopt;
    int version = 0;
    for (; at < header.size() && std::isdigit(static_cast<unsigned char>(header[at])); ++at)
        version = std::min(version * 10 + (header[at] - '0'), kNewestFileVersion + 1);
    return negative ? -version : version;
}

// ---- Stored objects of the digital viewer

void CStringArray::serialize(platform::Archive& ar)
{
    platform::serializeStringArray(ar, values);
}

void CMapStringToNMap::serialize(platform::Archive& ar)
{
    if (ar.isStoring()) {
        ar.writeCount(map_.Size());
        for (const auto* entry : map_.Ordered()) {
            ar << entry->first;
            ar.writeCount(entry->second.Size());
            for (const auto* nested : entry->second.Ordered())
                ar << nested->first << nested->second;
        }
        return;
    }
    map_.Clear();
    // A key's text takes at least its length byte, a nested map its count.
    const std::uint32_t count = ar.readCheckedCount(1 + 2);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string key = ar.readString();
        NMap nested;
        // Each nested entry: four key bytes and at least a length byte.
        const std::uint32_t n = ar.readCheckedCount(4 + 1);
        for (std::uint32_t j = 0; j < n; ++j) {
            std::int32_t value = 0;
            ar >> value;
            nested.Set(value, ar.readString());
        }
        map_.Set(key, std::move(nested));
    }
}

// ---- The document record

int CTrovaDoc::FileVersionToWrite() const
{
    const bool digital =
        digital_viewer_open_ || !digital_bus_names_.empty() || !digital_buses_.empty() || !digital_clock_node_.empty();
    return digital ? kNewestFileVersion : graph::kDefaultFileVersion;
}

void CTrovaDoc::Serialize(platform::Archive& ar)
{
    if (ar.isStoring())
        StoreDocument(ar);
    else
        LoadDocument(ar);
}

void CTrovaDoc::StoreDocument(platform::Archive& ar)
{
    const int version = FileVersionToWrite();
    ar << std::string(kGraphFileSignature) + "." + std::to_string(version);
    GraphFileTransfer transfer(version, archive_mode_, this);
    platform::ArchivePassScope scope(ar, transfer);
    ar.mapObject(this);
    StoreRecord(ar, version);
}

void CTrovaDoc::LoadDocument(platform::Archive& ar)
{
    const std::string header = ar.readString();
    if (header.compare(0, 11, kGraphFileSignature) != 0)
        throw NotAGraphDocument();
    const std::optional<int> named = HeaderFileVersion(header);
    const int version = named ? *named : InferFileVersion(ar);
    if (version < kOldestFileVersion || version > kNewestFileVersion)
        damaged("file version " + std::to_string(version) + " is not known");
    {
        GraphFileTransfer transfer(version, archive_mode_, this);
        platform::ArchivePassScope scope(ar, transfer);
        ar.mapObject(this);
        LoadRecord(ar, version);
        // Version-1 traces name the master plot and trace themselves.
        if (version == 1) {
            master_plot_ = platform::objectCast<graph::CGraphPlot>(transfer.master_plot);
            master_trace_ = platform::objectCast<graph::CGraphTrace>(transfer.master_trace);
        }
    }
    // Whatever the data named that no list took would be gone with the
    // archive while the document still pointed at it.
    if (!ar.releaseUnownedObjects().empty())
        damaged("the file holds objects outside the document's lists");
    FinishLoading();
}

// A header without a version: the oldest version whose reading takes the
// whole record is the file's. The document is empty again afterwards and
// the archive stands where it stood.
int CTrovaDoc::InferFileVersion(platform::Archive& ar)
{
    platform::ByteStream& stream = ar.stream();
    const std::uint64_t start = stream.position();
    int found = 0;
    for (int version = kOldestFileVersion; version <= kNewestFileVersion && !found; ++version) {
        stream.seek(start);
        try {
            platform::Archive probe(stream, platform::Archive::Load);
            GraphFileTransfer transfer(version, archive_mode_, this);
            platform::ArchivePassScope scope(probe, transfer);
            probe.mapObject(this);
            LoadRecord(probe, version);
            if (probe.remainingBytes() == 0 && probe.releaseUnownedObjects().empty())
                found = version;
        } catch (const platform::ArchiveError&) {
        }
        ResetStoredState();
    }
    stream.seek(start);
    if (!found)
        damaged("the file's version cannot be told");
    return found;
}

void CTrovaDoc::StoreRecord(platform::Archive& ar, int version)
{
    // Only plots and traces of the plot list are written as references:
    // anything else (a plot kept for undo) would come back owned by nobody.
    const auto shown = [this](graph::CGraphPlot* plot) {
        return std::find(plots_.begin(), plots_.end(), plot) != plots_.end() ? plot : nullptr;
    };
    const auto shown_trace = [&shown](graph::CGraphTrace* trace) -> graph::CGraphTrace* {
        return trace && shown(platform::objectCast<graph::CGraphPlot>(trace->Plot())) ? trace : nullptr;
    };
    ar << background_colour_ << own_background_;
    ar.writeObject(shown(current_plot_));
    ar << platform::Rect32{margin_left_, margin_top_, margin_right_, margin_bottom_};
    ar.writeObject(shown(master_plot_));
    ar.writeObject(shown_trace(master_trace_));
    ar << auto_scale_labels_ << auto_scale_ << text_colour_;
    platform::writeLogFont(ar, legend_font_);
    if (version >= kDigitalVersion) {
        StoreDigitalHead(ar);
        // A trace stored in full before its plot would hold its plot inside
        // itself, which no reader can own: the clock trace is written only
        // when its plot is stored already (the viewer finds the clock again
        // by its name otherwise).
        graph::CGraphTrace* clock = shown_trace(digital_clock_trace_);
        const platform::Object* clock_plot = clock ? clock->Plot() : nullptr;
        const bool plot_stored =
            clock_plot && (clock_plot == shown(current_plot_) || clock_plot == shown(master_plot_));
        ar.writeObject(plot_stored ? clock : nullptr);
        ar.writeObject(digital_time_vector_.get());
        ar.writeObject(digital_clock_vector_.get());
    }
    platform::writeDWordArray(ar, wave_number_uses_);
    platform::writeReferences(ar, plots_);
    platform::writeReferences(ar, labels_);
    if (version >= kDigitalVersion)
        StoreDigitalTail(ar, version);
    StoreEmbeddedItems(ar);
}

void CTrovaDoc::LoadRecord(platform::Archive& ar, int version)
{
    ar >> background_colour_ >> own_background_;
    current_plot_ = ar.readObjectAs<graph::CGraphPlot>();
    platform::Rect32 margins{};
    ar >> margins;
    margin_left_ = margins.left;
    margin_top_ = margins.top;
    margin_right_ = margins.right;
    margin_bottom_ = margins.bottom;
    if (version > 1) {
        master_plot_ = ar.readObjectAs<graph::CGraphPlot>();
        master_trace_ = ar.readObjectAs<graph::CGraphTrace>();
    }
    if (version > 2) {
        ar >> auto_scale_labels_ >> auto_scale_ >> text_colour_;
        legend_font_ = read_font(ar);
    }
    if (version >= kDigitalVersion) {
        LoadDigitalHead(ar);
        digital_clock_trace_ = ar.readObjectAs<graph::CGraphTrace>();
        digital_time_vector_ = ar.readOwnedObject<graph::CGraphVector>();
        digital_clock_vector_ = ar.readOwnedObject<graph::CGraphVector>();
    }
    platform::readDWordArray(ar, wave_number_uses_);
    LoadPlotList(ar);
    LoadLabelList(ar);
    if (version >= kDigitalVersion)
        LoadDigitalTail(ar, version);
    LoadEmbeddedItems(ar);
}

// Each plot becomes the document's as soon as it is read, so that a load
// that fails later frees it once.
void CTrovaDoc::LoadPlotList(platform::Archive& ar)
{
    const std::uint32_t count = ar.readCheckedCount(kObjectBytes);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::unique_ptr<graph::CGraphPlot> plot = ar.readOwnedObject<graph::CGraphPlot>();
        if (!plot)
            damaged("the plot list holds an empty entry");
        AppendPlot(plot.release());
    }
}

void CTrovaDoc::LoadLabelList(platform::Archive& ar)
{
    const std::uint32_t count = ar.readCheckedCount(kObjectBytes);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::unique_ptr<graph::CBaseLabel> label = ar.readOwnedObject<graph::CBaseLabel>();
        if (!label)
            damaged("the label list holds an empty entry");
        label->SetDocument(this);
        AppendLabel(label.release());
    }
}

void CTrovaDoc::StoreDigitalHead(platform::Archive& ar)
{
    ar << digital_clock_transition_ << digital_clock_node_ << digital_comments_;
    ar << digital_table_width_ << digital_table_height_;
}

void CTrovaDoc::LoadDigitalHead(platform::Archive& ar)
{
    ar >> digital_clock_transition_ >> digital_clock_node_ >> digital_comments_;
    ar >> digital_table_width_ >> digital_table_height_;
}

void CTrovaDoc::StoreDigitalTail(platform::Archive& ar, int version)
{
    platform::writeStringArray(ar, digital_bus_names_);
    write_objects(ar, digital_node_names_);
    platform::writeByteArray(ar, digital_encodings_);
    platform::writeStringArray(ar, digital_display_formats_);
    platform::writeByteArray(ar, digital_inversions_);
    digital_mnemonic_maps_.serialize(ar);
    write_objects(ar, digital_buses_);
    if (version >= kLevelsVersion) {
        platform::writeByteArray(ar, digital_logic_types_);
        write_doubles(ar, digital_low_levels_);
        write_doubles(ar, digital_high_levels_);
    }
}

void CTrovaDoc::LoadDigitalTail(platform::Archive& ar, int version)
{
    platform::readStringArray(ar, digital_bus_names_);
    platform::readObjectArray(ar, digital_node_names_);
    platform::readByteArray(ar, digital_encodings_);
    platform::readStringArray(ar, digital_display_formats_);
    platform::readByteArray(ar, digital_inversions_);
    digital_mnemonic_maps_.serialize(ar);
    read_objects_of(ar, "CDigiBus", ar.readCheckedCount(kObjectBytes), digital_buses_);
    if (version >= kLevelsVersion) {
        platform::readByteArray(ar, digital_logic_types_);
        read_doubles(ar, digital_low_levels_);
        read_doubles(ar, digital_high_levels_);
    } else if (!digital_buses_.empty()) {
        // A version-5 file has no logic types and levels: one zero each per bus.
        digital_logic_types_.assign(digital_buses_.size(), 0);
        digital_low_levels_.assign(digital_buses_.size(), 0.0);
        digital_high_levels_.assign(digital_buses_.size(), 0.0);
    }
}

void CTrovaDoc::StoreEmbeddedItems(platform::Archive& ar) const
{
    ar << static_cast<std::uint32_t>(embedded_items_.size());
    for (const auto& item : embedded_items_)
        ar.writeObject(item.get());
}

void CTrovaDoc::LoadEmbeddedItems(platform::Archive& ar)
{
    std::uint32_t count = 0;
    ar >> count;
    graph::RequireBytes(ar, std::uint64_t{count} * kObjectBytes, "embedded items");
    read_objects_of(ar, "CTrovaCntrItem", count, embedded_items_);
}

// After the data: the plots share their x vectors, the interpreter learns
// the plots and traces, and the windows refill their lists.
void CTrovaDoc::FinishLoading()
{
    MergePlotVectors();
    AttachScriptEngine();
    link_x_axes_ = PlotsShareXAxis(false) ? 1 : 0;
    Shell().DocumentsChanged();
}

// What a document holds before anything is read into it.
void CTrovaDoc::ResetStoredState()
{
    DeleteContents();
    const PreferenceValues& p = program_.Preferences().Values();
    background_colour_ = 0xFFFFFF;
    own_background_ = 0;
    margin_left_ = margin_top_ = margin_right_ = margin_bottom_ = 0;
    auto_scale_ = p.auto_scale;
    auto_scale_labels_ = p.auto_scale_lab;
    text_colour_ = p.text_color;
    legend_font_ = p.legend_font;
    wave_number_uses_.assign(10, 0);
    digital_clock_transition_ = 0;
    digital_clock_node_.clear();
    digital_comments_.clear();
    digital_table_width_ = digital_table_height_ = 0;
    digital_clock_trace_ = nullptr;
    digital_time_vector_.reset();
    digital_clock_vector_.reset();
    digital_bus_names_.clear();
    digital_node_names_.clear();
    digital_encodings_.clear();
    digital_display_formats_.clear();
    digital_inversions_.clear();
    digital_mnemonic_maps_.RemoveAll();
    digital_buses_.clear();
    digital_logic_types_.clear();
    digital_low_levels_.clear();
    digital_high_levels_.clear();
    embedded_items_.clear();
}

// ---- Open and save

// The document's interpreter context is the active one while the file is
// read: the vectors read take their units from its rules.
bool CTrovaDoc::OnOpenDocument(const std::string& path)
{
    if (!MakeBridge())
        return false;
    script::ActiveScriptContext own(bridge_->Context());
    ResetStoredState();
    try {
        if (!ReadFile(path))
            return false;
    } catch (const std::exception&) {
        ResetStoredState();
        Shell().MessageBox(kOpenFailed, ViewerShell::Icon::Error);
        return false;
    }
    path_ = path;
    SetModifiedFlag(false);
    return true;
}

// Reads the "Contents" stream of a compound file, or the whole of any other
// file; false after the message of a file that is not a graph document.
bool CTrovaDoc::ReadFile(const std::string& path)
{
    const platform::ScopedValue<std::int32_t> mode(archive_mode_, graph::kArchiveDocument);
    std::unique_ptr<platform::CompoundFile> file;
    std::unique_ptr<platform::ByteStream> stream;
    if (platform::CompoundFile::isStorageFile(path) == platform::stg::S_OK) {
        int os_error = 0;
        const platform::StgResult r =
            platform::CompoundFile::open(path, platform::STGM_READ | platform::STGM_SHARE_DENY_WRITE, file, &os_error);
        if (platform::stg::failed(r))
            throw platform::fileErrorFromStg(r, os_error, path);
        const platform::StgResult s =
            file->openStream(kContentsStream, platform::STGM_READ | platform::STGM_SHARE_EXCLUSIVE, stream);
        if (platform::stg::failed(s))
            throw platform::fileErrorFromStg(s, 0, path);
    } else {
        stream = std::make_unique<platform::FileStream>(path, platform::FileStream::Mode::Read);
    }
    platform::Archive ar(*stream, platform::Archive::Load, kFileBufferBytes);
    ar.setName(kContentsStream);
    try {
        Serialize(ar);
    } catch (const NotAGraphDocument&) {
        ResetStoredState();
        Shell().MessageBox(kNotAGraph, ViewerShell::Icon::Error);
        return false;
    }
    return true;
}

bool CTrovaDoc::OnSaveDocument(const std::string& path)
{
    try {
        WriteFile(path);
    } catch (const std::exception&) {
        Shell().MessageBox(kSaveFailed, ViewerShell::Icon::Error);
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

// The file is written beside the old one, the vectors' values straight from
// their buffers into it, and takes the old one's place at the commit, so
// that a failed save leaves the old file as it was.
void CTrovaDoc::WriteFile(const std::string& path)
{
    const platform::ScopedValue<std::int32_t> mode(archive_mode_, graph::kArchiveDocument);
    std::unique_ptr<platform::CompoundFileWriter> file;
    int os_error = 0;
    const platform::StgResult r = platform::CompoundFileWriter::create(path, file, &os_error);
    if (platform::stg::failed(r))
        throw platform::fileErrorFromStg(r, os_error, path);
    {
        std::unique_ptr<platform::ByteStream> stream;
        const platform::StgResult s = file->createStream(kContentsStream, stream);
        if (platform::stg::failed(s))
            throw platform::fileErrorFromStg(s, file->lastOsError(), path);
        platform::Archive ar(*stream, platform::Archive::Store | platform::Archive::NoFlushOnDelete, kFileBufferBytes);
        ar.setName(kContentsStream);
        Serialize(ar);
        ar.close();
    }
    const platform::StgResult c = file->commit();
    if (platform::stg::failed(c))
        throw platform::fileErrorFromStg(c, file->lastOsError(), path);
}

// ---- The Save command

std::string CTrovaDoc::SaveDialogFolder() const
{
    const std::string source = Shell().AddTraceSourceText();
    const std::size_t slash = source.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : source.substr(0, slash);
}

bool CTrovaDoc::OnFileSave(const std::string& chosen_path)
{
    const std::string target = path_.empty() ? chosen_path : path_;
    if (target.empty() || !OnSaveDocument(target))
        return false;
    path_ = target;
    ClearUndoChains();
    return true;
}

} // namespace graphdoc
