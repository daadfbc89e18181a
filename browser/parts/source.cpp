/*
 * Implements the voltage and current sources, whose element line may end in a transient generator.
 * The generator is held twice, as a text and as a kind, and the kind's name is also written to a
 * property row, so the three must change together. They are set from a generator text, a netlist
 * statement, the generator sheet or an archive. When the netlist is written, the text is joined to
 * the element line, except that a file generator is first replaced by the points read from its
 * file.
 */
#include "browser/parts/source.h"

#include "browser/parts/points_file.h"
#include "browser/parts/spice_text.h"
#include "platform/message_service.h"
#include "platform/text.h"

#include <charconv>
#include <cstring>

namespace browser {

// Row order matters: kGeneratorRow is the index of "Tran Generators", and DoLabel writes the
// reference designator to row 0. The names matter too, since ParseInstanceLine compares them with
// netlist keywords, ignoring case.
const PartPropertyEntry Source::kInstanceTable[] = {
    {kRowRefDes, ptype::Text, pmode::Instance, "V"},
    {"DC", ptype::Number, pmode::Instance, kNone},
    {"AC", ptype::Number, pmode::Instance, kNone},
    {kRowPositiveNode, ptype::Text, pmode::Node, kNone},
    {kRowNegativeNode, ptype::Text, pmode::Node, kNone},
    {"DistoF1", ptype::Text, pmode::Instance, kNone},
    {"DistoF2", ptype::Text, pmode::Instance, kNone},
    {"Tran Generators", ptype::Special, pmode::Instance, "none"},
    {kRowCurrent, ptype::YesNo, pmode::Output, "yes"},
    {kRowPower, ptype::YesNo, pmode::Output, "yes"},
    {nullptr, 0, 0, nullptr},
};

// Sources have no model rows, so the table holds just its closing row.
const PartPropertyEntry Source::kModelTable[] = {
    {nullptr, 0, 0, nullptr},
};

namespace {

struct GeneratorPage {
    std::int32_t kind;
    int dialogId;
    int position; // in the generator sheet
};

// The position does not follow the kind: Pwl is kind 3 but sits at 4, while Sffm is kind 4 and
// sits at 2. The dialog ids must agree with those in GetGeneratorPageId, because ParseInstanceLine
// passes its result to KindForDialogId.
constexpr GeneratorPage kPages[] = {
    {genkind::Pulse, 142, 0}, {genkind::Sin, 106, 1}, {genkind::Pwl, 143, 4},
    {genkind::Sffm, 144, 2},  {genkind::Exp, 145, 3}, {genkind::File, 299, 5},
};

// An id that is no generator page gives None; EditSpecial relies on this to tell a chosen page
// from its other results.
std::int32_t KindForDialogId(int id)
{
    for (const GeneratorPage& p : kPages)
        if (p.dialogId == id)
            return p.kind;
    return genkind::None;
}

int PositionForKind(std::int32_t kind)
{
    for (const GeneratorPage& p : kPages)
        if (p.kind == kind)
            return p.position;
    return 0;
}

// A generator text as it may go into a netlist: line breaks that do not begin
// a "+" continuation line become blanks, and the text ends with one "\r\n".
std::string SanitizeGeneratorText(const std::string& text)
{
    std::string body = text;
    // Trailing breaks go first so that exactly one can be added at the end, which makes it
    // harmless to run a text through here twice.
    while (!body.empty() && (body.back() == '\r' || body.back() == '\n'))
        body.pop_back();
    std::string out;
    out.reserve(body.size() + 2);
    for (std::size_t i = 0; i < body.size(); ++i) {
        char c = body[i];
        if (c != '\r' && c != '\n') {
            out += c;
            continue;
        }
        std::size_t j = i;
        while (j < body.size() && (body[j] == '\r' || body[j] == '\n'))
            ++j;
        // A run of breaks counts as one. "SIN(0 1\r\n+ 1k)" keeps its break, while "SIN(0
        // 1\r\n1k)" becomes "SIN(0 1 1k)"; otherwise "1k)" would start a statement of its own.
        if (j < body.size() && body[j] == '+')
            out += "\r\n";
        else
            out += ' ';
        // The loop's own increment then lands on the first character after the run.
        i = j - 1;
    }
    out += "\r\n";
    return out;
}

// A number as the shortest text that reads back to it.
std::string PlainNumberText(double value)
{
    // The shortest form of a double takes at most 24 characters, so the buffer cannot run out and
    // the error code needs no check.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// The points as an inline "PWL(t1 v1 t2 v2 ...)", cut into "+" lines.
std::string InlinePwlText(const FilePoints& points)
{
    // Points (0, 0) and (0.001, 5) give "PWL(0 0 0.001 5)" before wrapping.
    std::string text = "PWL(";
    for (std::size_t i = 0; i < points.times.size(); ++i) {
        if (i)
            text += ' ';
        text += PlainNumberText(points.times[i]) + ' ' + PlainNumberText(points.values[i]);
    }
    text += ")\r\n";
    // No line limit: a long list stays one statement of continuation lines.
    WrapSpiceLine(60, text, 0);
    return text;
}

// Why the points of a file source cannot be written ("" when they can).
std::string PointsProblem(const std::string& path, const std::string& native, const std::optional<FilePoints>& points)
{
    // The order of the tests matters. An empty path also leaves native empty, and an empty native
    // leaves points without a value, so the first match names the actual cause, and points is
    // dereferenced only once it is known to hold something.
    if (path.empty())
        return "The waveform names no points file.";
    if (native.empty())
        return "The points file " + path + " is named relative to a drawing that has no folder yet.";
    if (!points)
        return "Unable to open file " + native + ".";
    if (points->times.empty())
        return "The file " + native + " holds no points.";
    if (const std::size_t bad = FirstNonIncreasingPoint(*points))
        return "The time of point " + std::to_string(bad) + " in " + native +
               " is not greater than the time before it. It will not simulate!";
    return {};
}

} // namespace

const char* GeneratorKindName(std::int32_t kind) noexcept
{
    // Indexed by the genkind values, so the names must stay in that order.
    static const char* const names[] = {"none", "PULSE", "SIN", "PWL", "SFFM", "EXP", "FILE"};
    return kind >= 0 && kind <= 6 ? names[kind] : "";
}

int GetGeneratorPageId(const char* keyword)
{
    if (!keyword)
        return 0;
    static const struct {
        const char* name;
        // The id 1 marks a plain keyword that has no page of its own; ParseInstanceLine stores its
        // value in a property row instead of the generator text.
        int id;
    } kIds[] = {{"AC", 1},    {"DC", 1},    {"DISTOF1", 1}, {"DISTOF2", 1}, {"PULSE", 142},
                {"SIN", 106}, {"EXP", 145}, {"PWL", 143},   {"SFFM", 144},  {"FILE", 299}};
    for (const auto& k : kIds)
        if (platform::equalsNoCase(keyword, k.name))
            return k.id;
    return 0;
}

void ReplaceFirst(std::string& text, const std::string& target, const std::string& replacement)
{
    // Text without the target is left as it is.
    std::size_t at = text.find(target);
    if (at != std::string::npos)
        text.replace(at, target.size(), replacement);
}

KORVALEN_IMPLEMENT_SERIAL(Source, Part, 0)

Source::Source() = default;

const PartPropertyEntry* Source::GetInstanceTable() const
{
    return kInstanceTable;
}
const PartPropertyEntry* Source::GetModelTable() const
{
    return kModelTable;
}

// Voltage and current sources share one list, which begins with the name.
Part::SharedKeyList Source::ClassKeyList() const
{
    return {&Source::kClass, true};
}

void Source::serialize(platform::Archive& ar)
{
    Part::serialize(ar);
    if (ar.isStoring()) {
        ar << generatorText_ << generatorKind_;
    } else {
        // Fields are read in the order they were stored. The kind is checked because a number
        // outside the known range would have no name and no page.
        ar >> generatorText_ >> generatorKind_;
        if (generatorKind_ < genkind::None || generatorKind_ > genkind::File)
            throw platform::ArchiveError(platform::ArchiveCause::Generic, "source with an unknown generator kind");
    }
}

// Keeps the generator row in step with the kind; assigning generatorKind_ alone would leave the
// old name in the row.
void Source::SetKind(std::int32_t kind)
{
    generatorKind_ = kind;
    SetProperty(kGeneratorRow, GeneratorKindName(kind));
}

void Source::SetGeneratorText(const std::string& text)
{
    // The keyword ends at a blank or at the "(" of "EXP(0 5 ...)".
    const std::size_t keywordEnd = text.find_first_of(" (");
    // A text with neither a blank nor "(" yields an empty keyword, so a bare "PULSE" ends up as no
    // generator.
    const std::string keyword = keywordEnd == std::string::npos ? std::string() : text.substr(0, keywordEnd);
    std::int32_t kind = genkind::None;
    static const struct {
        const char* name;
        std::int32_t kind;
    } kKinds[] = {{"PULSE", genkind::Pulse}, {"SIN", genkind::Sin}, {"PWL", genkind::Pwl},
                  {"SFFM", genkind::Sffm},   {"EXP", genkind::Exp}, {"FILE", genkind::File}};
    for (const auto& k : kKinds)
        if (platform::equalsNoCase(keyword, k.name))
            kind = k.kind;
    // "PWL input_file=<path>" takes its points from a file.
    if (kind == genkind::Pwl && IsPrefixNoCase("input_file=", std::string_view(text).substr(keywordEnd + 1)))
        kind = genkind::File;
    // An unrecognised keyword also drops the text, so kind None goes with an empty text.
    generatorText_ = kind == genkind::None ? std::string() : SanitizeGeneratorText(text);
    SetKind(kind);
}

void Source::GetNetlistText(std::string& out, int)
{
    std::string text;
    Part::GetNetlistText(text, 0);
    if (generatorKind_ == genkind::File) {
        std::string note;
        // The generator text brings its own "\r\n", so it takes the place of the first line end:
        // "V1 1 0 DC 5\r\n" with "SIN(0 1 1k)\r\n" becomes "V1 1 0 DC 5 SIN(0 1 1k)\r\n". The call
        // also fills note, which is why note is appended afterwards.
        ReplaceFirst(text, "\r\n", " " + FileGeneratorNetlistText(note));
        text += note;
    } else if (!generatorText_.empty())
        ReplaceFirst(text, "\r\n", " " + SanitizeGeneratorText(generatorText_));
    out = std::move(text);
}

// Reads the points file anew on each call, so the netlist follows the file's present content. On
// success note is left untouched.
std::string Source::FileGeneratorNetlistText(std::string& note)
{
    const std::string path = PointsPathOfWaveform(generatorText_);
    const std::string folder = document ? document->drawingFolder() : std::string();
    const std::string native = path.empty() ? std::string() : ResolvePointsPath(path, folder);
    std::optional<FilePoints> points;
    if (!native.empty())
        points = ReadPointsFile(native);
    const std::string problem = PointsProblem(path, native, points);
    if (problem.empty())
        return InlinePwlText(*points);
    // "???" makes the netlist builder list the source among the net list
    // errors; the comment line, after the whole statement, tells why (a
    // line break in the path must not end the comment).
    note = "* " + refDes + ": " + FlattenLineBreaks(problem) + "\r\n";
    return "PWL(???"
           ")\r\n";
}

// The first count tokens, the name and those after it, are passed over, with only the name stored.
// What follows is read as keywords with their values. With a count of 3, "V1 1 0 DC 5 SIN 0 1 1k"
// sets the DC row to "5" and the generator text to "SIN 0 1 1k".
void Source::ParseInstanceLine(const std::string& statement, int count, std::string&)
{
    const char* cursor = statement.c_str();
    std::string lookahead;
    bool haveLookahead = false;
    int index = 0;
    for (;;) {
        std::string token;
        if (haveLookahead) {
            token = std::move(lookahead);
            haveLookahead = false;
        } else {
            ReadNetlistToken(cursor, token, 1);
        }
        if (token.empty())
            break;
        if (index == 0)
            SetRefDesText(token, 1);
        if (index < count) {
            ++index;
            continue;
        }
        std::string keyword;
        std::string value;
        // A bare number directly after the counted tokens is the DC value, as in "V1 1 0 5".
        if (index == count && std::strchr(".0123456789-", token[0]) != nullptr) {
            keyword = "DC";
            value = token;
        } else {
            keyword = token;
            ReadNetlistToken(cursor, value, 1);
        }
        ++index;
        const int id = GetGeneratorPageId(keyword.c_str());
        if (id != 0) {
            // Further tokens are added to the value until another known keyword turns up, so "AC 1
            // 90" gives "1 90". That keyword has already been taken from the cursor, so it is kept
            // in lookahead for the next round.
            for (;;) {
                std::string more;
                ReadNetlistToken(cursor, more, 1);
                if (more.empty())
                    break;
                // A plain keyword takes number-like tokens only, so that a
                // following word is read as the keyword it is.
                const bool stop = GetGeneratorPageId(more.c_str()) != 0 ||
                                  (id == 1 && std::strchr(".0123456789-+{", more[0]) == nullptr);
                if (stop) {
                    lookahead = std::move(more);
                    haveLookahead = true;
                    break;
                }
                value += ' ';
                value += more;
            }
        }
        if (id != 0 && id != 1) {
            generatorText_ = keyword + " " + value + "\r\n";
            SetKind(KindForDialogId(id));
            continue;
        }
        // A keyword without a value ends the parse; rows set before it keep their new values.
        if (value.empty()) {
            platform::messages().show("Error parsing component with reference designator " + refDes +
                                          ". The netlist line is not formatted correctly.",
                                      "", platform::mb::Ok);
            break;
        }
        for (int i = 0; i < instanceRowCount; ++i)
            if (kInstanceTable[i].name && platform::equalsNoCase(kInstanceTable[i].name, keyword)) {
                SetProperty(i, value);
                break;
            }
    }
}

// The sheet's result decides what happens: 2 means no change, a page's dialog id selects that
// generator, and 1035 removes the generator. Without a sheet service the result stays 2.
int Source::EditSpecial(std::string& text, int)
{
    int result = 2;
    std::string pageText;
    if (PartSheetService* service = Sheets())
        result = service->RunGeneratorSheet(
            *this, generatorKind_ != genkind::None ? PositionForKind(generatorKind_) : 0, generatorText_, pageText);
    // Must come before the test below, or a refused sheet would mark the document as changed.
    if (result == PartSheetService::kRefusedWhileOpen)
        result = 2; // a waveform sheet or Edit Subcircuit is open already: nothing changes
    if (result != 2 && document)
        document->SetDirty();
    if (std::int32_t kind = KindForDialogId(result); kind != genkind::None) {
        // Stored in the "input_file=" form from which PointsPathOfWaveform takes the path when the
        // netlist is written.
        if (kind == genkind::File)
            generatorText_ = "PWL input_file=" + QuoteEscapeText(pageText) + "\r\n";
        else
            generatorText_ = SanitizeGeneratorText(std::string(GeneratorKindName(kind)) + pageText);
        generatorKind_ = kind;
    } else if (result == 1035) {
        generatorKind_ = genkind::None;
        generatorText_.clear();
    }
    // Written on every path, which is why the branches above may assign the kind directly.
    SetProperty(kGeneratorRow, GeneratorKindName(generatorKind_));
    text = GeneratorKindName(generatorKind_);
    return kGeneratorRow;
}

int Source::DoLabel(const std::string& caption)
{
    // Tested before the caption or any row is touched, so a refused call changes nothing.
    if (SheetServiceBusy())
        return PartSheetService::kRefusedWhileOpen;
    TakeLabelCaption(caption);
    SetProperty(0, refDes);
    int result = 2;
    if (PartSheetService* service = Sheets())
        result = service->RunPartSheet(*this, sheetTitle, false, true, true);
    // These pointers serve the sheet that has just run; clearing them keeps later code from
    // reaching its pages.
    activePage = nullptr;
    labelPage = partModelPage = tolerancePage = failurePage = nullptr;
    return result;
}

KORVALEN_IMPLEMENT_SERIAL(VSource, Source, 0)

VSource::VSource()
{
    // Both source classes use the tables and behaviour of Source and differ only in name, element
    // letter and part type.
    InitElement("Voltage Source", 'V', parttype::VoltageSource);
}

KORVALEN_IMPLEMENT_SERIAL(iSource, Source, 0)

iSource::iSource()
{
    InitElement("Current Source", 'I', parttype::CurrentSource);
}
} // namespace browser
