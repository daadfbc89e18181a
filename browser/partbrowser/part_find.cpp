/*
 * Searches the database text held in memory and turns matches into offsets the browser can select.
 * Load or SetText supplies the text, ShowAtLine aligns the position with the browser's current
 * record, and the searches move on from there. Forward and backward searches share the position
 * and the search text, so the direction can change between calls.
 */
#include "browser/partbrowser/part_find.h"

#include "browser/parts/part_index.h"
#include "platform/message_service.h"

#include <algorithm>
#include <fstream>

namespace browser {

namespace {

void Beep()
{
    platform::messages().beep(0);
}

} // namespace

bool PartFindModel::Load(const std::string& nativeDatabasePath)
{
    if (loaded_)
        return true;
    // Opening checks the head and gives the length of the text: the offset
    // of the category table.
    PartDatabase database;
    std::ifstream file(nativeDatabasePath, std::ios::binary);
    std::string text;
    if (database.Open(nativeDatabasePath, nativeDatabasePath, false) && file) {
        text.resize(database.tableOffset());
        file.read(text.data(), static_cast<std::streamsize>(text.size()));
    }
    // A short read sets the stream's fail state, so a truncated file is refused too. Nothing is
    // marked loaded then, and a later call tries again.
    if (!database.IsOpen() || !file || text.empty()) {
        platform::messages().show(kCantStartFind, "", platform::mb::Ok | platform::mb::IconError);
        return false;
    }
    SetText(std::move(text));
    return true;
}

void PartFindModel::SetText(std::string text)
{
    text_ = std::move(text);
    position_ = 0;
    loaded_ = true;
}

void PartFindModel::ShowAtLine(std::uint32_t offset, int line, bool takeNumber)
{
    if (line < 0 || offset > text_.size())
        return;
    std::size_t at = offset;
    for (int k = 0; k < line; ++k) {
        const std::size_t cr = text_.find('\r', at);
        if (cr == std::string::npos)
            break;
        at = cr + 1;
    }
    position_ = static_cast<std::uint32_t>(at);
    if (!takeNumber)
        return;
    const std::size_t end = text_.find('\r', at);
    const std::string_view record = std::string_view(text_).substr(at, end == std::string::npos ? end : end - at);
    // Looking from index 1 means the number has at least one character; a record without such a
    // separator leaves the search text alone.
    if (const std::size_t semi = record.find(';', 1); semi != std::string_view::npos)
        searchText = std::string(record.substr(0, semi));
}

long PartFindModel::SearchForward(bool fromStart)
{
    if (searchText.empty())
        return -1;
    const std::uint32_t before = position_;
    if (fromStart)
        position_ = 0;
    // Starting at the CR that ends the current record keeps Find Next from stopping twice in the
    // same record.
    const std::size_t cr = text_.find('\r', position_);
    const std::size_t from = cr == std::string::npos ? text_.size() : cr;
    const std::string pattern = searchText.substr(0, PatternSearch::kMaxPatternLength);
    const long match = search_.Find(std::string_view(text_).substr(from), pattern);
    if (match < 0) {
        position_ = fromStart ? 0 : before;
        Beep();
        return -1;
    }
    // The match counts from the search start: 7 after a start at 100 gives position 107, and the
    // found name is taken from 106.
    position_ = static_cast<std::uint32_t>(from + static_cast<std::size_t>(match));
    foundName_ = text_.substr(position_ - 1, kFoundNameLimit);
    return position_;
}

long PartFindModel::FindFirst()
{
    return SearchForward(true);
}

long PartFindModel::FindNext()
{
    return SearchForward(false);
}

long PartFindModel::FindPrevious()
{
    if (searchText.empty() || text_.empty())
        return -1;
    const std::uint32_t before = position_;
    std::size_t start = std::min<std::size_t>(position_, text_.size() - 1);
    const std::size_t cr = start == 0 ? std::string::npos : text_.rfind('\r', start - 1);
    // Going back to the start of the current record keeps its later text out of the backward
    // search.
    start = cr == std::string::npos ? 0 : cr + 1;
    const std::string pattern = searchText.substr(0, PatternSearch::kMaxPatternLength);
    const int result = FindTextBackwardNoCase(text_.data() + start, static_cast<int>(start + 1), pattern);
    if (result > 0 || static_cast<long>(start) + result + 1 < 0) {
        position_ = before;
        Beep();
        return -1;
    }
    // The result is zero or negative, counted from the start: a start of 200 and a result of -51
    // give position 150, and the answer is 151.
    position_ = static_cast<std::uint32_t>(static_cast<long>(start) + result + 1);
    foundName_ = text_.substr(position_, kFoundNameLimit);
    return position_ + 1;
}

} // namespace browser
