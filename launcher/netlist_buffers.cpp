#include "launcher/netlist_buffers.h"

#include "launcher/error_file.h"
#include "launcher/netlist_case.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace launcher {

namespace {

// Removes ';' comments up to their line end; the first line (the title)
// keeps its ';'.
void removeComments(std::string& text)
{
    std::size_t nl = text.find('\n');
    if (nl == std::string::npos)
        return;
    std::size_t w = nl;
    std::size_t i = nl;
    while (i < text.size()) {
        if (text[i] == ';') {
            std::size_t end = text.find('\n', i);
            if (end == std::string::npos)
                end = text.size();
            i = end;
            continue;
        }
        text[w++] = text[i++];
    }
    text.resize(w);
}

} // namespace

SegmentStore& Segments()
{
    static SegmentStore store;
    return store;
}

void SegmentStore::Reset()
{
    inUse_ = 0;
    files_.clear();
}

Segment& SegmentStore::NextSegment(std::size_t n)
{
    if (n > inUse_) {
        AppendErrorText("Bad Segment Index");
        RaisePassError(1);
    }
    if (n >= kSegmentCount) {
        AppendErrorText("Out of memory; included files are too big.");
        RaisePassError(1);
    }
    if (segments_.size() <= n)
        segments_.resize(n + 1);
    segments_[n] = Segment{};
    inUse_ = n + 1;
    return segments_[n];
}

void SegmentStore::read(std::string text, std::size_t fileNumber)
{
    if (files_.size() <= fileNumber)
        files_.resize(fileNumber + 1);
    FileEntry& file = files_[fileNumber];
    file.firstSegment = fileNumber == 0 ? 0 : inUse_;
    std::size_t n = file.firstSegment;
    Segment* seg = &NextSegment(n);
    if (text.empty() && fileNumber == 0) {
        AppendErrorText("file is empty\r ");
        RaisePassError(1);
    }
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    FoldState fold;
    FoldNetlistCase(text.data(), text.size(), fold);
    removeComments(text);
    // Lay the text out in segments cut after their last line end.
    std::size_t pos = 0;
    bool carried = false;
    while (pos < text.size()) {
        std::size_t room = kSegmentSize - (carried ? 1 : 0);
        std::size_t chunkEnd = std::min(pos + room, text.size());
        std::size_t lastEnd = text.rfind('\n', chunkEnd - 1);
        if (lastEnd == std::string::npos || lastEnd < pos) {
            AppendErrorText("\r\rToo many char's per line to read\r");
            RaisePassError(1);
        }
        seg->file = fileNumber;
        seg->offset = pos;
        seg->length = lastEnd + 1 - pos + (carried ? 1 : 0);
        seg->carriedLineEnd = carried;
        seg->continues = true;
        pos = lastEnd + 1;
        carried = pos < text.size();
        seg = &NextSegment(++n);
        seg->file = fileNumber;
        seg->offset = pos;
    }
    seg->continues = false;
    file.text = std::move(text);
}

void SegmentStore::ReadNetlistFile(std::FILE* file, std::size_t fileNumber, const std::string& /*name*/)
{
    std::string text;
    struct stat st {};
    if (::fstat(::fileno(file), &st) == 0 && st.st_size > 0) {
        // Read straight into the text; a file that grows meanwhile is read on.
        text.resize(static_cast<std::size_t>(st.st_size));
        text.resize(std::fread(text.data(), 1, text.size(), file));
    }
    char buf[65536];
    std::size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, file)) > 0)
        text.append(buf, got);
    read(std::move(text), fileNumber);
}

void SegmentStore::ReadNetlistText(const std::string& bytes, std::size_t fileNumber)
{
    read(bytes, fileNumber);
}

std::string SegmentStore::TakeFileText(std::size_t fileNumber)
{
    return std::move(files_.at(fileNumber).text);
}

bool SeparatesTokens(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    return u < 32 || u > 126 || c == ' ' || c == '\t' || c == '(' || c == ')' || c == ',';
}

bool SeparatesNames(char c) { return SeparatesTokens(c) || c == '*'; }

} // namespace launcher
