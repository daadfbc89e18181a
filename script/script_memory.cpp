// Allocation, string routines and word lists of the interpreter.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/text.h"
#include "script/script.h"

namespace script {

namespace {

// A byte count for people: 7.28 TiB, 512 KiB.
std::string memory_figure(double bytes)
{
    static const char* const kUnits[] = {"bytes", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    int unit = 0;
    // The bound of 6 is the last index of the table, so larger figures stay in EiB. 8e12 is
    // divided four times and prints as 7.28 TiB.
    while (bytes >= 1024 && unit < 6) {
        bytes /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.3g %s", bytes, kUnits[unit]);
    return text;
}

} // namespace

void report_no_memory(std::size_t bytes)
{
    // SIZE_MAX stands for a request too large to express; checked_length and mem_calloc_n throw
    // it, and the message then says "more than".
    const bool beyond_count = bytes == SIZE_MAX;
    script_fprintf(Stream::Err, "Not Enough Memory Available: can't allocate %s%zu bytes (%s; data may take %s).\n",
                   beyond_count ? "more than " : "", bytes, memory_figure(static_cast<double>(bytes)).c_str(),
                   memory_figure(static_cast<double>(data_memory_limit())).c_str());
}

// Turns a computed count into a length, dropping the fraction, or throws ScriptNoMemory before
// anything is allocated. A count of 11.5 gives 11.
int checked_length(double count, std::size_t value_size)
{
    // Written as a negation so that NaN, which fails every comparison, also gives 0.
    if (!(count > 0))
        return 0;
    const double bytes = std::floor(count) * static_cast<double>(value_size);
    // Must come before the cast below: the constant rounds to 2 to the power 64 as a double, and
    // converting such a value to a 64-bit size is undefined.
    if (bytes >= 18446744073709551615.0)
        throw ScriptNoMemory{SIZE_MAX};
    if (count > INT_MAX || bytes > static_cast<double>(data_memory_limit()))
        throw ScriptNoMemory{static_cast<std::size_t>(bytes)};
    return static_cast<int>(count);
}

// Takes an errno value; codes without a case of their own get the C library's wording.
std::string file_problem_text(int err)
{
    switch (err) {
    case ENOENT: return "the file or its folder does not exist";
    case ENOTDIR: return "a part of the path is not a folder";
    case EACCES:
    case EPERM: return "permission denied";
    case EROFS: return "the disk is read-only";
    case EISDIR: return "it is a folder";
    case ENOSPC:
    case EDQUOT: return "the disk is full";
    case EFBIG: return "the file is too large";
    case ENAMETOOLONG: return "the name is too long";
    case EMFILE:
    case ENFILE: return "too many files are open";
    case EBUSY:
    case ETXTBSY: return "the file is in use";
    default: return std::strerror(err);
    }
}

// Returns zeroed memory. Null means only that zero bytes were asked for, as a failure throws.
void* mem_calloc(std::size_t size)
{
    if (size == 0)
        return nullptr;
    void* p = std::calloc(1, size);
    if (!p)
        throw ScriptNoMemory{size};
    return p;
}

void* mem_calloc_n(std::size_t count, std::size_t size)
{
    // Dividing instead of multiplying finds an overflow before the product can wrap to a small
    // size; the size test avoids division by zero.
    if (size != 0 && count > static_cast<std::size_t>(-1) / size)
        throw ScriptNoMemory{static_cast<std::size_t>(-1)};
    return mem_calloc(count * size);
}

// A null block gives zeroed memory, but bytes gained by growing an existing block are not cleared.
// If it throws, the old block is still allocated and still belongs to the caller.
void* mem_realloc(void* block, std::size_t size)
{
    if (!block)
        return mem_calloc(size);
    if (size == 0) {
        std::free(block);
        return nullptr;
    }
    void* p = std::realloc(block, size);
    if (!p)
        throw ScriptNoMemory{size};
    return p;
}

// Takes the pointer's address so it can be set to null; a second call on it then does nothing.
void mem_free(void** block)
{
    if (block && *block) {
        std::free(*block);
        *block = nullptr;
    }
}

// The copy belongs to the caller and is released with mem_free. Counting the terminator keeps the
// size above zero, so an empty text still gets a block.
char* mem_strdup(const char* text)
{
    if (!text)
        return nullptr;
    std::size_t n = std::strlen(text) + 1;
    char* p = static_cast<char*>(mem_calloc(n));
    std::memcpy(p, text, n);
    return p;
}

// The source comes first, unlike memcpy. The two areas may overlap, and a count of 0 touches
// neither pointer.
void mem_copy(const void* source, void* destination, std::size_t count)
{
    if (count != 0)
        std::memmove(destination, source, count);
}

void mem_zero(void* block, long count)
{
    // A negative count would become a huge size in the cast, so it is ignored.
    if (count > 0)
        std::memset(block, 0, static_cast<std::size_t>(count));
}

bool text_eq_nocase(std::string_view a, std::string_view b)
{
    return platform::equalsNoCase(a, b);
}

// The first argument is the prefix, the second the text examined.
bool text_prefix_nocase(std::string_view a, std::string_view b)
{
    if (a.size() > b.size())
        return false;
    return text_eq_nocase(a, b.substr(0, a.size()));
}

bool text_prefix(std::string_view a, std::string_view b)
{
    return b.substr(0, a.size()) == a && a.size() <= b.size();
}

// An empty needle counts as not contained, unlike std::string_view::find, which finds it at 0.
bool text_contains(std::string_view needle, std::string_view text)
{
    if (needle.empty() || text.empty())
        return false;
    return text.find(needle) != std::string_view::npos;
}

void text_lower(std::string& text)
{
    text = platform::asciiLower(text);
}

void text_append_char(std::string& text, char c)
{
    text.push_back(c);
}

long text_leading_number(std::string_view text)
{
    long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        // Further digits are dropped once the value has nine, so it stays at or below 999999999
        // and fits a 32-bit long: "1234567890" gives 123456789.
        if (v < 100000000L)
            v = v * 10 + (c - '0');
    }
    return v;
}

void text_remove_blanks(std::string& text)
{
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\t')
            out.push_back(c);
    text.swap(out);
}

void text_clear_quotes(std::string& text)
{
    // Clears the top bit of each byte, not just of quotes, so 0xE1 becomes 'a' (0x61) and
    // multi-byte characters do not survive.
    for (char& c : text)
        c = static_cast<char>(static_cast<unsigned char>(c) & 0x7F);
}

std::string text_unquote(std::string_view text)
{
    // The length test keeps a lone quote from serving as both ends. One pair is removed and quotes
    // inside stay.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return std::string(text.substr(1, text.size() - 2));
    return std::string(text);
}

// Call repeatedly with the same pos, which ends on the next word: "v(1,2), b" gives v(1,2), then
// b, then false. Runs of blanks and commas count as one separator, so there are no empty
// arguments, and word is untouched on false.
bool next_arg_word(std::string_view text, std::size_t& pos, std::string& word)
{
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == ','))
        ++pos;
    if (pos >= text.size())
        return false;
    word.clear();
    int depth = 0;
    while (pos < text.size()) {
        char c = text[pos];
        if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
        // A comma inside brackets belongs to the word, but a blank ends it even there.
        if (c == ' ' || (c == ',' && depth <= 0))
            break;
        // Characters past 2047 are dropped while pos still moves on, so the rest of a long word
        // isn't returned as another one.
        if (word.size() < 2047)
            word.push_back(c);
        ++pos;
    }
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == ','))
        ++pos;
    return true;
}

// ---------------------------------------------------------------------------
// Word lists

namespace {

// Puts node at the end of the list from first to last.
void link_last(WordList*& first, WordList*& last, WordList* node)
{
    node->previous = last;
    // Overwrites the node's old link, so a caller walking a list must save the next node first, as
    // wordlist_range does.
    node->next = nullptr;
    if (last)
        last->next = node;
    else
        first = node;
    last = node;
}

} // namespace

// Frees from the given node to the end; nodes before it remain, and their list is closed off
// first.
void wordlist_free(WordList* list)
{
    if (!list)
        return;
    if (list->previous)
        list->previous->next = nullptr;
    while (list) {
        WordList* n = list->next;
        delete list;
        list = n;
    }
}

// Copies from the given node onward and keeps has_word, so nodes without a word stay that way.
WordList* wordlist_copy(const WordList* list)
{
    WordList* first = nullptr;
    WordList* last = nullptr;
    for (; list; list = list->next)
        link_last(first, last, new WordList{list->word, list->has_word});
    return first;
}

int wordlist_length(const WordList* list)
{
    int n = 0;
    for (; list; list = list->next)
        ++n;
    return n;
}

// The array must end with a null pointer. A null array gives a null list, as does one with no
// texts.
WordList* wordlist_from_array(const char* const* texts)
{
    Words w;
    for (; texts && *texts; ++texts)
        w.emplace_back(*texts);
    return wordlist_from_words(w);
}

WordList* wordlist_from_words(const Words& words)
{
    WordList* first = nullptr;
    WordList* last = nullptr;
    for (const auto& s : words)
        link_last(first, last, new WordList{s, true});
    return first;
}

Words wordlist_to_words(const WordList* list)
{
    Words w;
    // A node without a word becomes an empty string, so positions and count match the list.
    for (; list; list = list->next)
        w.push_back(list->has_word ? list->word : std::string());
    return w;
}

// Links the nodes of b themselves, without copying, so b must be a first node and must not be
// freed separately afterwards.
WordList* wordlist_append(WordList* a, WordList* b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    WordList* last = a;
    while (last->next)
        last = last->next;
    last->next = b;
    b->previous = last;
    return a;
}

// Replaces node by the whole list and deletes node, returning the last inserted node, or null if
// nothing was inserted. If node was the first, the caller's pointer to the list is stale and
// wordlist_first on the result finds the new start.
WordList* wordlist_splice(WordList* node, WordList* list)
{
    if (!node)
        return nullptr;
    WordList* prev = node->previous;
    WordList* next = node->next;
    delete node;
    if (!list) {
        if (prev)
            prev->next = next;
        if (next)
            next->previous = prev;
        return nullptr;
    }
    WordList* last = list;
    while (last->next)
        last = last->next;
    list->previous = prev;
    if (prev)
        prev->next = list;
    last->next = next;
    if (next)
        next->previous = last;
    return last;
}

// Swaps both links of each node in place. Expects the first node; the old pointer then refers to
// the last one.
WordList* wordlist_reverse(WordList* list)
{
    WordList* newfirst = nullptr;
    while (list) {
        WordList* n = list->next;
        list->next = list->previous;
        list->previous = n;
        newfirst = list;
        list = n;
    }
    return newfirst;
}

std::string wordlist_flatten(const WordList* list)
{
    return words_join(wordlist_to_words(list));
}

// Counts from 0 and stops at the ends: 5 in a list of three gives the third node, a negative
// number the first.
WordList* wordlist_nth(int n, WordList* list)
{
    while (list && n > 0 && list->next) {
        list = list->next;
        --n;
    }
    return list;
}

// Uses up the list: nodes from..to, counted from 0 and inclusive, are relinked and the others
// deleted. With from 3 and to 1 the result is nodes 3, 2, 1.
WordList* wordlist_range(WordList* list, int from, int to)
{
    bool reverse = false;
    if (to < from) {
        std::swap(from, to);
        reverse = true;
    }
    WordList* first = nullptr;
    WordList* last = nullptr;
    int i = 0;
    while (list) {
        WordList* n = list->next;
        if (i >= from && i <= to)
            link_last(first, last, list);
        else
            delete list;
        list = n;
        ++i;
    }
    return reverse ? wordlist_reverse(first) : first;
}

// With a null node the new one forms a list of its own.
WordList* wordlist_insert_after(WordList* node, std::string word)
{
    auto* n = new WordList{std::move(word), true, nullptr, node};
    if (node) {
        n->next = node->next;
        if (node->next)
            node->next->previous = n;
        node->next = n;
    }
    return n;
}

WordList* wordlist_first(WordList* node)
{
    while (node && node->previous)
        node = node->previous;
    return node;
}

// Each separator stays at the end of its piece: "a,b,c" split at "," gives "a,", "b," and "c". A
// piece keeps at most 255 characters.
WordList* wordlist_split(std::string_view text, std::string_view separators)
{
    Words pieces;
    std::string cur;
    bool any = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (cur.size() < 255)
            cur.push_back(text[i]);
        if (separators.find(text[i]) != std::string_view::npos) {
            // A separator that is the last character doesn't count as a split, so "abc," gives
            // null just as "abc" does.
            if (i + 1 < text.size())
                any = true;
            pieces.push_back(cur);
            cur.clear();
        }
    }
    if (!any)
        return nullptr;
    if (!cur.empty())
        pieces.push_back(cur);
    return wordlist_from_words(pieces);
}

// A start index past the end gives an empty string; empty words still get their blank.
std::string words_join(const Words& words, std::size_t from)
{
    std::string s;
    for (std::size_t i = from; i < words.size(); ++i) {
        if (i > from)
            s.push_back(' ');
        s += words[i];
    }
    return s;
}

} // namespace script

namespace script {

// ---------------------------------------------------------------------------
// A table that keeps one shared copy of each text.

namespace {

// The table owns text and releases it with std::free, so it must come from the malloc family, for
// instance mem_strdup.
struct TextEntry {
    char* text;
    TextEntry* next;
};

} // namespace

struct TextTable {
    std::vector<TextEntry*> buckets;
};

TextTable* text_table_new(int size)
{
    auto* t = new TextTable();
    // At least one bucket is made even for a size of 0 or less, so the insert always has a valid
    // index.
    t->buckets.assign(static_cast<std::size_t>(size > 0 ? size : 1), nullptr);
    return t;
}

// Also frees the shared texts, so pointers handed out by text_table_insert end with the table.
void text_table_free(TextTable* table)
{
    if (!table)
        return;
    for (TextEntry* e : table->buckets)
        while (e) {
            TextEntry* n = e->next;
            std::free(e->text);
            delete e;
            e = n;
        }
    delete table;
}

// Adds up the bytes, so order doesn't matter: "ab" and "ba" both sum to 195 and share bucket 5 of
// 10. Reading unsigned bytes keeps the sum from going negative.
int text_table_hash(const char* text, int size)
{
    unsigned long sum = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        sum += *p;
    return size > 0 ? static_cast<int>(sum % static_cast<unsigned long>(size)) : 0;
}

// Returns 0 when the text is new and the table takes it over, 2 when an equal one exists. In that
// case the caller's copy is freed and its pointer redirected to the shared one.
int text_table_insert(char** place, TextTable* table)
{
    int i = text_table_hash(*place, static_cast<int>(table->buckets.size()));
    for (TextEntry* e = table->buckets[static_cast<std::size_t>(i)]; e; e = e->next)
        if (std::strcmp(e->text, *place) == 0) {
            // The caller may already hold the shared copy; freeing it would leave the table with a
            // dangling pointer.
            if (e->text != *place) {
                void* mine = *place;
                mem_free(&mine);
                *place = e->text;
            }
            return 2;
        }
    table->buckets[static_cast<std::size_t>(i)] = new TextEntry{*place, table->buckets[static_cast<std::size_t>(i)]};
    return 0;
}

} // namespace script
