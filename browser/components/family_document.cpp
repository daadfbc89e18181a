#include "browser/components/family_document.h"

#include "browser/components/part_number_validators.h"
#include "browser/components/picker_rules.h"
#include "platform/paths.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <unistd.h>

namespace browser::components {

namespace {

constexpr std::size_t kMaxRtfControlWord = 32;
constexpr std::size_t kMaxRtfParameterDigits = 10;

bool RtfIsLetter(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
bool RtfIsDigit(char c)
{
    return c >= '0' && c <= '9';
}
int RtfHexDigit(char c)
{
    if (RtfIsDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void RtfAppendUtf8(std::string& out, std::uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        if (code >= 0xD800 && code <= 0xDFFF)
            code = 0xFFFD; // a lone surrogate has no UTF-8 form
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Windows-1252 bytes 0x80..0x9F; the rest of the upper half is Latin-1.
std::uint32_t RtfFromWindows1252(unsigned char byte)
{
    static constexpr std::array<std::uint16_t, 32> kHigh = {
        0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : byte;
}

bool IsSkippedDestination(std::string_view word)
{
    for (std::string_view skipped : {"fonttbl", "colortbl", "stylesheet", "info", "pict", "header", "footer",
                                     "listtable", "listoverridetable", "generator", "object", "field"})
        if (word == skipped)
            return true;
    return false;
}

class RunReader {
public:
    explicit RunReader(std::string_view rtf) : rtf_(rtf) {}

    FamilyDocumentText Read()
    {
        if (rtf_.size() > kMaxFamilyDocumentBytes)
            return Refuse("The document is longer than 1 MiB", 0);
        if (rtf_.substr(0, 5) != "{\\rtf")
            return Refuse("The document is not rich text", 0);
        while (at_ < rtf_.size()) {
            if (!Step())
                return Refuse(problem_, at_);
            if (depth_ == 0)
                break;
        }
        if (depth_ != 0)
            return Refuse("A group is not closed", rtf_.size());
        for (; at_ < rtf_.size(); ++at_)
            if (!std::isspace(static_cast<unsigned char>(rtf_[at_])) && rtf_[at_] != '\0')
                return Refuse("Text after the end of the document", at_);
        return {true, std::move(text_), {}};
    }

private:
    FamilyDocumentText Refuse(const char* why, std::size_t offset) const
    {
        return {false, {}, std::string(why) + " at offset " + std::to_string(offset) + "\r\n"};
    }

    bool Fail(const char* why)
    {
        problem_ = why;
        return false;
    }

    // One token; at_ moves past it.
    bool Step()
    {
        const char c = rtf_[at_];
        if (c == '{') {
            if (depth_ == kMaxFamilyDocumentDepth)
                return Fail("The document nests too deep");
            // A group starts with what its parent leaves out.
            skipped_[static_cast<std::size_t>(depth_) + 1] = Skipping();
            ++depth_;
            ++at_;
            return true;
        }
        if (c == '}') {
            if (depth_ == 0)
                return Fail("A group is closed that was not open");
            --depth_;
            ++at_;
            return true;
        }
        ++at_;
        if (c == '\\')
            return Control();
        if (c != '\r' && c != '\n')
            Emit(RtfFromWindows1252(static_cast<unsigned char>(c)));
        return true;
    }

    bool Skipping() const { return skipped_[static_cast<std::size_t>(depth_)]; }
    void Emit(std::uint32_t code)
    {
        if (pendingSkip_ > 0) {
            --pendingSkip_;
            return;
        }
        if (!Skipping())
            RtfAppendUtf8(text_, code);
    }

    bool Control()
    {
        if (at_ >= rtf_.size())
            return Fail("A control word is cut off");
        const char n = rtf_[at_];
        if (!RtfIsLetter(n)) {
            ++at_;
            if (n == '*')
                skipped_[static_cast<std::size_t>(depth_)] = true;
            else if (n == '\'')
                return HexEscape();
            else if (n == '\\' || n == '{' || n == '}')
                Emit(static_cast<unsigned char>(n));
            else if (n == '~')
                Emit(0xA0);
            return true;
        }
        const std::size_t wordStart = at_;
        while (at_ < rtf_.size() && RtfIsLetter(rtf_[at_]))
            if (++at_ - wordStart > kMaxRtfControlWord)
                return Fail("A control word is too long");
        const std::string_view word = rtf_.substr(wordStart, at_ - wordStart);
        bool negative = false;
        if (at_ < rtf_.size() && rtf_[at_] == '-') {
            negative = true;
            ++at_;
        }
        const std::size_t digitsStart = at_;
        long long parameter = 0;
        while (at_ < rtf_.size() && RtfIsDigit(rtf_[at_])) {
            if (at_ - digitsStart == kMaxRtfParameterDigits)
                return Fail("A control word's number is too long");
            parameter = parameter * 10 + (rtf_[at_++] - '0');
        }
        const bool hasParameter = at_ > digitsStart;
        if (at_ < rtf_.size() && rtf_[at_] == ' ')
            ++at_;
        Word(word, negative ? -parameter : parameter, hasParameter);
        return true;
    }

    bool HexEscape()
    {
        if (at_ + 2 > rtf_.size())
            return Fail("A character escape is cut off");
        const int high = RtfHexDigit(rtf_[at_]), low = RtfHexDigit(rtf_[at_ + 1]);
        if (high < 0 || low < 0)
            return Fail("A character escape is not hexadecimal");
        at_ += 2;
        Emit(RtfFromWindows1252(static_cast<unsigned char>(high * 16 + low)));
        return true;
    }

    void Word(std::string_view word, long long parameter, bool hasParameter)
    {
        if (IsSkippedDestination(word)) {
            skipped_[static_cast<std::size_t>(depth_)] = true;
        } else if (word == "par" || word == "line") {
            Emit('\n');
        } else if (word == "tab") {
            Emit('\t');
        } else if (word == "u" && hasParameter) {
            const long long code = parameter < 0 ? parameter + 65536 : parameter;
            Emit(code > 0 && code < 65536 ? static_cast<std::uint32_t>(code) : 0xFFFD);
            pendingSkip_ = 1; // the stand-in character that follows
        }
    }

    std::string_view rtf_;
    std::size_t at_ = 0;
    int depth_ = 0;
    // Per group level: whether its text is left out.
    std::array<bool, kMaxFamilyDocumentDepth + 1> skipped_{};
    int pendingSkip_ = 0;
    std::string text_;
    const char* problem_ = "";
};

} // namespace

FamilyDocumentText ReadRichTextRuns(std::string_view rtf)
{
    return RunReader(rtf).Read();
}

FamilyDocumentText ReadFamilyDocument(const std::string& path)
{
    const platform::RegularFile file = platform::openRegularFile(platform::nativePathForEitherForm(path));
    if (file.fd < 0)
        return {false, {}, "Unable to open " + path + "\r\n"};
    std::string bytes;
    std::array<char, 65536> chunk{};
    for (;;) {
        const ssize_t got = ::read(file.fd, chunk.data(), chunk.size());
        if (got <= 0 || bytes.size() > kMaxFamilyDocumentBytes) {
            ::close(file.fd);
            if (got < 0)
                return {false, {}, "Unable to read " + path + "\r\n"};
            break;
        }
        bytes.append(chunk.data(), static_cast<std::size_t>(got));
    }
    return ReadRichTextRuns(bytes);
}

FamilyDocumentView LoadFamilyDocument(std::string_view installRoot, std::string_view style,
                                      std::string_view selectedItemText, std::string_view partNumber)
{
    FamilyDocumentView view;
    if (!ShowsFamilyDocument(style))
        return view;
    FamilyDocumentText document = ReadFamilyDocument(FamilyDocumentPath(installRoot, selectedItemText));
    if (!document.read)
        return view;
    view.shown = true;
    view.text = std::move(document.text);
    const std::string key = FamilyDocumentKey(style, partNumber);
    view.foundAt = FindWholeWord(view.text, key);
    view.foundLength = view.foundAt == std::string::npos ? 0 : key.size();
    return view;
}

} // namespace browser::components
