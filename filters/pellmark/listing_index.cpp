#include "filters/pellmark/listing_index.h"

#include "filters/pellmark/listing_names.h"

#include "platform/text.h"

namespace filters {
namespace {

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && platform::equalsNoCase(text.substr(0, prefix.size()), prefix);
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The text after a keyword that a blank or tab must follow; false when the
// line does not start so.
bool afterKeyword(std::string_view line, std::string_view keyword, bool anyCase, std::string_view& rest)
{
    if (line.size() <= keyword.size() || !isBlank(line[keyword.size()]))
        return false;
    if (anyCase ? !startsWithNoCase(line, keyword) : !startsWith(line, keyword))
        return false;
    rest = line.substr(keyword.size());
    return true;
}

std::string_view firstWord(std::string_view text, std::string_view& rest)
{
    const std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos) {
        rest = {};
        return {};
    }
    std::size_t end = text.find_first_of(" \t", begin);
    if (end == std::string_view::npos)
        end = text.size();
    rest = text.substr(end);
    return text.substr(begin, end - begin);
}

// The deck's reading state: inside a control block or not.
struct DeckReader {
    ListingIndex& index;
    bool inControl = false;

    void alias(std::string_view rest)
    {
        std::string_view after;
        const std::string name = platform::asciiUpper(firstWord(rest, after));
        const std::size_t begin = after.find_first_not_of(" \t(=");
        if (name.empty() || begin == std::string_view::npos)
            return;
        after = after.substr(begin);
        const std::string target = platform::asciiUpper(after.substr(0, after.find_first_of(" \t")));
        index.aliases[name] = target;
        index.classes[name] = listingCategoryBits(target);
    }

    void print(std::string_view rest)
    {
        std::vector<std::string> words = listingWords(rest);
        // The keyword must be followed by something.
        if (words.size() < 2)
            return;
        ListingPrint entry;
        entry.keyword = std::move(words.front());
        entry.names.assign(std::make_move_iterator(words.begin() + 1), std::make_move_iterator(words.end()));
        index.prints.push_back(std::move(entry));
    }

    void line(std::string_view text)
    {
        std::string_view rest;
        if (afterKeyword(text, ".PRINT", false, rest) || afterKeyword(text, "*.PRINT", false, rest))
            print(rest);
        else if (afterKeyword(text, "*#ALIAS", false, rest) || (inControl && afterKeyword(text, "alias", true, rest)))
            alias(rest);
        else if (afterKeyword(text, ".NOISE", true, rest)) {
            index.noiseWords = listingWords(rest);
            if (index.noiseWords.size() > 2)
                index.noiseWords.resize(2);
        } else if (startsWithNoCase(text, ".CONTROL"))
            inControl = true;
        else if (platform::equalsNoCase(text, ".ENDC"))
            inControl = false;
    }
};

std::uint32_t titlesOf(std::string_view line)
{
    std::uint32_t bits = 0;
    for (std::size_t t = 0; t < kListingTitles.size(); ++t)
        if (line.find(kListingTitles[t]) != std::string_view::npos)
            bits |= 1u << t;
    return bits;
}

// The tables after the deck, line by line.
class TableReader {
public:
    explicit TableReader(std::vector<ListingTable>& tables) : tables_(tables) {}

    void line(std::string_view raw, std::uint64_t offset)
    {
        const std::string_view text = platform::trimmedView(raw);
        switch (state_) {
        case State::Rows:
        case State::FirstRow:
            if (isListingRow(text)) {
                row(offset);
                return;
            }
            if (state_ == State::FirstRow && text.empty())
                return;
            state_ = State::Search;
            break;
        case State::Header:
            if (text.empty() || text.find("**") != std::string_view::npos)
                return;
            tables_.back().words = listingWords(text);
            state_ = State::FirstRow;
            return;
        case State::Search: break;
        }
        if (const std::uint32_t titles = titlesOf(text)) {
            tables_.emplace_back();
            tables_.back().titles = titles;
            state_ = State::Header;
        }
    }

private:
    enum class State { Search, Header, FirstRow, Rows };

    void row(std::uint64_t offset)
    {
        ListingTable& table = tables_.back();
        if (table.rows == 0)
            table.firstRow = offset;
        if (table.rows % ListingTable::kRowsPerMark == 0)
            table.marks.push_back(offset);
        ++table.rows;
        state_ = State::Rows;
    }

    std::vector<ListingTable>& tables_;
    State state_ = State::Search;
};

} // namespace

std::uint32_t listingTitleBit(std::string_view plot)
{
    static constexpr std::array<std::pair<std::string_view, std::uint32_t>, 8> kKeywords = {{
        {"TRAN", 1u << 0},
        {"AC", 1u << 1},
        {"DC", 1u << 2},
        {"NOISE", 1u << 1},
        {"DISTO1", 1u << 3},
        {"DISTO2", 1u << 4},
        {"DISTO3", 1u << 5},
        {"TEXT", 1u << 6},
    }};
    for (const auto& [keyword, bit] : kKeywords)
        if (plot == keyword)
            return bit;
    return 0;
}

int ListingTable::column(std::string_view name) const
{
    for (std::size_t w = 0; w < words.size(); ++w)
        if (platform::equalsNoCase(words[w], name))
            return static_cast<int>(w);
    return -1;
}

bool ListingTable::complexAt(int col) const
{
    const std::size_t next = static_cast<std::size_t>(col) + 1;
    return col >= 0 && next < words.size() && words[next] == "IMAGINARY";
}

std::uint32_t ListingIndex::categoryBits(std::string_view name) const
{
    const std::string upper = platform::asciiUpper(name);
    if (const auto found = classes.find(upper); found != classes.end())
        return found->second;
    const std::size_t open = upper.find('(');
    if (open != std::string::npos) {
        const std::size_t close = upper.find(')', open);
        if (close != std::string::npos) {
            if (const auto inner = classes.find(upper.substr(open + 1, close - open - 1)); inner != classes.end())
                return inner->second;
        }
    }
    return listingCategoryBits(name);
}

std::int32_t ListingIndex::unitCode(std::string_view name) const
{
    // The noise densities: the output's (the first word of the noise
    // statement, a voltage or not) and the input's (the second, the input
    // source, a voltage source or not).
    const bool output = platform::equalsNoCase(name, "ONOISE");
    if ((output || platform::equalsNoCase(name, "INOISE")) && noiseWords.size() > (output ? 0u : 1u))
        return listingUnitCode(noiseWords[output ? 0 : 1]) == 2 ? 22 : 23;
    if (const auto found = aliases.find(platform::asciiUpper(name)); found != aliases.end())
        return listingUnitCode(found->second);
    return listingUnitCode(name);
}

std::vector<std::string> listingWords(std::string_view text)
{
    std::vector<std::string> words;
    std::string_view rest = text;
    for (std::string_view word = firstWord(rest, rest); !word.empty() && words.size() < kMaxListingWords;
         word = firstWord(rest, rest))
        words.emplace_back(word);
    return words;
}

bool buildListingIndex(const ListingFile& file, ListingIndex& index)
{
    index = ListingIndex{};
    index.stamp = file.stamp();
    ListingLines lines(file.descriptor(), 0, file.stamp().size);
    std::string_view line;
    DeckReader deck{index};
    while (lines.next(line)) {
        const std::string_view text = platform::trimmedView(line);
        if (text == ".END") {
            index.deckEnded = true;
            break;
        }
        deck.line(text);
    }
    TableReader tables(index.tables);
    while (index.deckEnded && lines.next(line))
        tables.line(line, lines.lineOffset());
    return !lines.failed();
}

} // namespace filters
