/*
 * Reads a component database with expat and answers questions about the resulting tree. Chunks
 * from memory or from a file go through one parser wrapper, whose callbacks drive a builder that
 * adds items and hangs family and entry records on them. The builder acts on element starts: text
 * is collected until the next start and only then assigned, so the order of steps there matters.
 * Limits on depth, text and markup stop the parse with a message. A failed read leaves the items
 * added so far in the database. The functions at the end turn records into display text.
 */
#include "browser/components/component_database.h"

#include "platform/paths.h"
#include "platform/text.h"

#include <expat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <unistd.h>

namespace browser::components {

namespace {

// The state of one parse: the tree's current item per level, the records
// made last, and the text collected since the last element start.
class DatabaseBuilder {
public:
    // Item ids start at 0, so the zeros the array is created with would all name the first item.
    // Filling it with kNoItem marks every level as empty.
    explicit DatabaseBuilder(ComponentDatabase& database) : database_(database) { current_.fill(kNoItem); }

    void Start(XML_Parser parser, const char* name, const char** attributes)
    {
        // The depth is checked before anything else because OnElement uses it as an index into
        // current_. Levels 0 to 31 are accepted; an element at level 32 is refused.
        if (depth_ >= kMaxDatabaseDepth) {
            Refuse(parser,
                   "The XML database nests its elements deeper than " + std::to_string(kMaxDatabaseDepth) + " levels");
            return;
        }
        if (TagBytes(name, attributes) > kMaxDatabaseMarkup) {
            Refuse(parser, LongMarkupText());
            return;
        }
        OnElement(name, attributes);
        ++depth_;
    }

    // A parser stopped in a start handler may still end the element it
    // refused; the depth never goes below the document element.
    void End() { depth_ = std::max(depth_ - 1, 0); }

    void Text(XML_Parser parser, const char* data, int length)
    {
        // Expat may deliver one run of text in several calls, so the pieces are appended. The
        // limit covers everything collected since the last clearing, across end tags too, and is
        // checked before the buffer grows.
        if (text_.size() + static_cast<std::size_t>(length) > kMaxDatabaseText) {
            Refuse(parser, "The XML database holds a text longer than " + std::to_string(kMaxDatabaseText) + " bytes");
            return;
        }
        text_.append(data, static_cast<std::size_t>(length));
    }

    const std::string& refusal() const { return refusal_; }

    static std::string LongMarkupText()
    {
        return "The XML database holds a tag, comment or declaration longer than " +
               std::to_string(kMaxDatabaseMarkup) + " bytes";
    }

private:
    void Refuse(XML_Parser parser, std::string why)
    {
        // Only the first reason is kept, since handlers may still be called after the parser is
        // told to stop. The line number is read at once, while the parser stands at the refused
        // spot.
        if (refusal_.empty())
            refusal_ = why + " at line " + std::to_string(XML_GetCurrentLineNumber(parser)) + "\n";
        XML_StopParser(parser, XML_FALSE);
    }

    // The item a new item of level `level` hangs below: the current item of
    // the nearest level above it.
    ItemId ParentFor(int level) const
    {
        // If level 1 is empty and level 0 holds item 0, a new item of level 2 hangs below item 0.
        // With no item above at all, the result makes it a top-level item.
        for (int l = level - 1; l >= 0; --l)
            if (current_[static_cast<std::size_t>(l)] != kNoItem)
                return current_[static_cast<std::size_t>(l)];
        return kNoItem;
    }

    // The bytes of an element's name and of its attributes' names and values.
    static std::size_t TagBytes(const char* name, const char** attributes)
    {
        std::size_t bytes = std::strlen(name);
        // The list alternates names and values and ends with a null pointer, so stepping by one
        // counts both.
        for (const char** a = attributes; a[0]; ++a)
            bytes += std::strlen(a[0]);
        return bytes;
    }

    static std::string AttributeLines(const char** attributes)
    {
        std::string lines;
        for (const char** a = attributes; a[0]; a += 2)
            lines += std::string("\t") + a[0] + " = " + a[1] + "\r\n";
        return lines;
    }

    void FlushParagraph()
    {
        paragraphPending_ = false;
        // The buffer is emptied even when there is no family, so that the paragraph's text cannot
        // run into the element that follows.
        const std::string text = platform::trimmedRight(text_);
        text_.clear();
        if (family_)
            family_->paragraph += text + "\r\n";
    }

    void OnElement(const char* name, const char** attributes)
    {
        // This must come first: the paragraph belongs to the family current before this element,
        // and AddPlainItem below may replace that family.
        if (paragraphPending_)
            FlushParagraph();
        const bool hasAttributes = attributes[0] != nullptr;
        const bool isPar = platform::equalsNoCase(name, "par");
        const bool isDescription = platform::equalsNoCase(name, "description");
        const std::size_t level = static_cast<std::size_t>(depth_);
        // A plain element becomes a tree item; one with attributes only adds data to the records.
        // A link without attributes is taken by this branch, so the link test further down can
        // rely on attributes[1] being there.
        if (!hasAttributes && !isPar && !isDescription) {
            AddPlainItem(name);
        } else if (isPar) {
            paragraphPending_ = true;
        } else if (platform::equalsNoCase(name, "link") && attributes[1][0] != '\0') {
            // An address for the families that follow; its text stays collected.
            link_ = platform::trimmed(attributes[1]);
            // Returning here skips the clearing of text_ below, and the address stays in force
            // until another link replaces it.
            return;
        } else if (level > 0 && current_[level - 1] != kNoItem &&
                   database_.item(current_[level - 1]).record == RecordKind::None) {
            // The first such child gives the item above its entry record. Later ones find the
            // record already there and go on using entry_. A family item is passed over because it
            // already carries a record.
            entry_ = &database_.attachEntry(current_[level - 1]);
        }
        const std::string pending = platform::trimmed(text_);
        text_.clear();
        // An element partnumber with val="R-1" at this level, with no text before it, is stored as
        // "partnumber\r\n\tval = R-1\r\n". IsPartNumberEntry and PartNumberTemplate later read
        // exactly this form.
        if (depth_ == 3 && (hasAttributes || !pending.empty()) && family_)
            family_->entries.push_back((pending.empty() ? "" : pending + "\r\n") + name + "\r\n" +
                                       AttributeLines(attributes));
        if (depth_ == 4 && entry_)
            AddEntryElement(name, attributes, pending);
    }

    void AddPlainItem(const char* name)
    {
        const std::size_t level = static_cast<std::size_t>(depth_);
        const ItemId id = database_.addItem(name, ParentFor(depth_), depth_);
        // Without the clearing that follows, an item under a new group could find a family of the
        // previous group as its parent.
        current_[level] = id;
        // Deeper levels belonged to the previous item of this level.
        std::fill(current_.begin() + static_cast<std::ptrdiff_t>(level) + 1, current_.end(), kNoItem);
        if (depth_ == 2) {
            family_ = &database_.attachFamily(id);
            family_->link = link_;
        }
    }

    void AddEntryElement(const char* name, const char** attributes, const std::string& pending)
    {
        if (platform::equalsNoCase(name, "footprint")) {
            for (const char** a = attributes; a[0]; a += 2) {
                // Both lists grow together, so the same index gives a footprint's name and its
                // value.
                entry_->footprintNames.emplace_back(a[0]);
                entry_->footprintValues.emplace_back(a[1]);
            }
            return;
        }
        entry_->texts.push_back((pending.empty() ? "" : "\t" + pending + "\r\n") + name + "\r\n" +
                                AttributeLines(attributes));
    }

    ComponentDatabase& database_;
    int depth_ = 0;
    std::array<ItemId, kMaxDatabaseDepth> current_{};
    // The records made last, by address: the database keeps its records
    // where they were made.
    DatabaseFamily* family_ = nullptr;
    DatabaseEntry* entry_ = nullptr;
    std::string link_;
    bool paragraphPending_ = false;
    std::string text_;
    std::string refusal_;
};

struct ParserContext {
    XML_Parser parser;
    DatabaseBuilder* builder;
};

void XMLCALL OnStart(void* user, const XML_Char* name, const XML_Char** attributes)
{
    auto* context = static_cast<ParserContext*>(user);
    context->builder->Start(context->parser, name, attributes);
}

void XMLCALL OnEnd(void* user, const XML_Char*)
{
    static_cast<ParserContext*>(user)->builder->End();
}

void XMLCALL OnText(void* user, const XML_Char* data, int length)
{
    auto* context = static_cast<ParserContext*>(user);
    context->builder->Text(context->parser, data, length);
}

// One parse over chunks handed in by the caller.
class DatabaseParser {
public:
    // The members are initialized in the order they are declared, and context_ copies parser_, so
    // it has to stay declared after it. A failed creation leaves parser_ null, which Feed reports.
    explicit DatabaseParser(ComponentDatabase& database)
        : builder_(database), parser_(XML_ParserCreate(nullptr)), context_{parser_, &builder_}
    {
        if (!parser_)
            return;
        XML_SetUserData(parser_, &context_);
        XML_SetElementHandler(parser_, OnStart, OnEnd);
        XML_SetCharacterDataHandler(parser_, OnText);
    }
    ~DatabaseParser()
    {
        if (parser_)
            XML_ParserFree(parser_);
    }
    // Expat holds the address of context_, which in turn points to builder_. A copy would leave
    // these pointers at the old object and free the parser twice.
    DatabaseParser(const DatabaseParser&) = delete;
    DatabaseParser& operator=(const DatabaseParser&) = delete;

    bool Feed(const char* data, std::size_t length, bool final, std::string& message)
    {
        if (!parser_) {
            message = "Not enough memory to read the XML database\r\n";
            return false;
        }
        // The count is raised before parsing so that MarkupLeftTooLong can compare it with the
        // token's position in the whole input.
        fed_ += length;
        if (XML_Parse(parser_, data, static_cast<int>(length), final ? XML_TRUE : XML_FALSE) == XML_STATUS_OK)
            return !MarkupLeftTooLong(message);
        // Stopping from a handler makes expat report only that parsing was aborted. The builder's
        // own reason comes first because it says what was wrong.
        if (!builder_.refusal().empty()) {
            message = builder_.refusal();
        } else {
            message = std::string(XML_ErrorString(XML_GetErrorCode(parser_))) + " at line " +
                      std::to_string(XML_GetCurrentLineNumber(parser_)) + "\n";
        }
        return false;
    }

private:
    // Expat keeps an unfinished token and scans it again from its start with
    // every chunk; a token left longer than the limit is refused here, so a
    // huge tag or comment costs a bounded amount of scanning, not one pass
    // per chunk over all of it.
    bool MarkupLeftTooLong(std::string& message) const
    {
        // The index is where the unfinished token starts. With 131072 bytes fed and a token
        // starting at 60000, 71072 bytes are pending and the file is refused; a token starting at
        // 70000 leaves 61072 and parsing goes on.
        const XML_Index tokenStart = XML_GetCurrentByteIndex(parser_);
        if (tokenStart < 0 || fed_ - static_cast<std::uint64_t>(tokenStart) <= kMaxDatabaseMarkup)
            return false;
        message =
            DatabaseBuilder::LongMarkupText() + " at line " + std::to_string(XML_GetCurrentLineNumber(parser_)) + "\n";
        return true;
    }

    DatabaseBuilder builder_;
    XML_Parser parser_;
    ParserContext context_;
    std::uint64_t fed_ = 0; // the bytes handed to expat so far
};

// Feed narrows the length to int for expat, so a chunk must stay within that range.
constexpr std::size_t kChunk = 65536;

} // namespace

const DatabaseFamily* ComponentDatabase::familyOf(ItemId id) const
{
    // The index counts within the records of one kind, so it means nothing until the kind has been
    // checked. The id must name an existing item; kNoItem is not accepted here.
    const DatabaseItem& i = item(id);
    return i.record == RecordKind::Family ? &families_[i.recordIndex] : nullptr;
}

const DatabaseEntry* ComponentDatabase::entryOf(ItemId id) const
{
    const DatabaseItem& i = item(id);
    return i.record == RecordKind::Entry ? &entries_[i.recordIndex] : nullptr;
}

ItemId ComponentDatabase::firstChild(ItemId id) const
{
    const std::vector<ItemId>& children = id == kNoItem ? topLevel_ : item(id).children;
    return children.empty() ? kNoItem : children.front();
}

ItemId ComponentDatabase::nextSibling(ItemId id) const
{
    const ItemId parent = item(id).parent;
    const std::vector<ItemId>& siblings = parent == kNoItem ? topLevel_ : item(parent).children;
    // The search runs through the siblings from the start, so visiting a long list this way costs
    // more with each step.
    auto at = std::find(siblings.begin(), siblings.end(), id);
    return at == siblings.end() || at + 1 == siblings.end() ? kNoItem : *(at + 1);
}

ItemId ComponentDatabase::findChild(ItemId parent, std::string_view text) const
{
    const std::vector<ItemId>& children = parent == kNoItem ? topLevel_ : item(parent).children;
    for (ItemId child : children)
        if (item(child).text == text)
            return child;
    return kNoItem;
}

ItemId ComponentDatabase::addItem(std::string text, ItemId parent, int level)
{
    // The id is the item's position, and items are never removed, so ids stay valid. The parent's
    // child list is looked up only after the push, which may move all items to new memory.
    const ItemId id = static_cast<ItemId>(items_.size());
    DatabaseItem added;
    added.text = std::move(text);
    added.parent = parent;
    added.level = level;
    items_.push_back(std::move(added));
    (parent == kNoItem ? topLevel_ : items_[static_cast<std::size_t>(parent)].children).push_back(id);
    return id;
}

DatabaseFamily& ComponentDatabase::attachFamily(ItemId id)
{
    DatabaseItem& i = items_[static_cast<std::size_t>(id)];
    i.record = RecordKind::Family;
    // The size before the addition is the index of the record about to be made, so this line must
    // stay ahead of emplace_back.
    i.recordIndex = families_.size();
    return families_.emplace_back();
}

DatabaseEntry& ComponentDatabase::attachEntry(ItemId id)
{
    DatabaseItem& i = items_[static_cast<std::size_t>(id)];
    i.record = RecordKind::Entry;
    i.recordIndex = entries_.size();
    return entries_.emplace_back();
}

bool ParseComponentDatabase(std::string_view xml, ComponentDatabase& database, std::string& message)
{
    DatabaseParser parser(database);
    for (std::size_t at = 0; at < xml.size(); at += kChunk)
        if (!parser.Feed(xml.data() + at, std::min(kChunk, xml.size() - at), false, message))
            return false;
    // The empty last call tells expat that the input is over, which is how a document cut off
    // halfway is noticed. An empty text goes straight here and fails for want of a root element.
    return parser.Feed("", 0, true, message);
}

bool ReadComponentDatabase(const std::string& path, ComponentDatabase& database, std::string& message)
{
    const platform::RegularFile file = platform::openRegularFile(platform::nativePathForEitherForm(path));
    if (file.fd < 0) {
        message = "Unable to open the XML database\r\n";
        return false;
    }
    DatabaseParser parser(database);
    std::string chunk(kChunk, '\0');
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(file.fd, chunk.data(), chunk.size());
        if (got < 0) {
            message = "Unable to open the XML database\r\n";
            ok = false;
            break;
        }
        // A read of zero bytes marks the end of the file and becomes the final, empty Feed. Errors
        // leave the loop with break so that the descriptor is closed on every path.
        const bool final = got == 0;
        if (!parser.Feed(chunk.data(), static_cast<std::size_t>(got), final, message)) {
            ok = false;
            break;
        }
        if (final)
            break;
    }
    ::close(file.fd);
    return ok;
}

std::string ComponentDatabasePath(std::string_view installRoot, char elementLetter)
{
    return std::string(installRoot) + "pr\\" + elementLetter + elementLetter + ".type";
}

std::string DatabaseFailureText(std::string_view path, std::string_view message)
{
    return "File " + std::string(path) + "\r\n " + std::string(message) + "\r\n";
}

bool IsPartNumberEntry(std::string_view entry)
{
    return entry.size() >= 10 && platform::equalsNoCase(entry.substr(0, 10), "partnumber");
}

std::string PartNumberTemplate(std::string_view entry)
{
    const std::size_t at = entry.find("val =");
    // The 5 is the length of "val =". For "partnumber\r\n\tval = R-1\r\n" the rest is " R-1\r\n",
    // trimmed to "R-1". An entry without the mark gives an empty template.
    return at == std::string_view::npos ? std::string() : platform::trimmed(entry.substr(at + 5));
}

FamilyView ShowFamily(const ComponentDatabase& database, ItemId family)
{
    FamilyView view;
    const DatabaseFamily* record = family == kNoItem ? nullptr : database.familyOf(family);
    if (!record)
        return view;
    view.hasRecord = true;
    if (IsOpenableWebLink(record->link))
        view.link = record->link;
    for (const std::string& entry : record->entries) {
        if (IsPartNumberEntry(entry)) {
            // If a family has several part-number entries, the last one is shown.
            view.templateText = "Make the Part Nmber using this template\r\n" + PartNumberTemplate(entry);
            continue;
        }
        view.componentProperties += entry;
        view.showsStyle = true;
    }
    // A family with nothing but part-number entries leaves the style and paragraph empty and
    // showsStyle false.
    if (view.showsStyle) {
        view.style = database.item(family).text;
        view.paragraph = record->paragraph;
    }
    return view;
}

std::string EntryDetails(const ComponentDatabase& database, ItemId entry)
{
    std::string details;
    if (const DatabaseEntry* record = database.entryOf(entry))
        for (const std::string& text : record->texts)
            details += text;
    return details;
}

bool IsOpenableWebLink(std::string_view address)
{
    const bool web = (address.size() > 7 && platform::equalsNoCase(address.substr(0, 7), "http://")) ||
                     (address.size() > 8 && platform::equalsNoCase(address.substr(0, 8), "https://"));
    return web && std::none_of(address.begin(), address.end(),
                               [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == '\x7f'; });
}

} // namespace browser::components
