/*
 * Turns one netlist into case netlists in which values marked TOL= are replaced by drawn numbers.
 * MonteCarloCases reads the source text once in Begin and edits a fresh copy per WriteCase;
 * MonteCarloSeries works on a netlist that already names its lot and case. Both fill a
 * MonteCarloState from the *TOL statements, draw the lot deviations, then apply model tolerances
 * before value tolerances, because the second step would read a model name still standing there as
 * a number. The draws share one process-wide generator, so the order of lots, cases and edits
 * decides the results.
 */
#include "launcher/montecarlo_pass.h"

#include "common/pattern_search.h"
#include "launcher/error_file.h"
#include "launcher/prep_files.h"
#include "launcher/prep_run.h"
#include "platform/crt_rand.h"
#include "platform/paths.h"

#include <sys/stat.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <utility>

namespace launcher {

namespace {

// '=' splits tokens, so "DEV=5%" is two of them, DEV and 5%. Line ends are not separators; the
// helpers that must stay on one line test for those themselves.
bool isTolSeparator(char c)
{
    return c == '\t' || c == ' ' || c == '(' || c == ')' || c == ',' || c == '=' || c == '{' || c == '}';
}

// The set in the batch state remembers the texts shown, so the same fault met again in the next
// case stays quiet until the state is reset.
void batchError(MonteCarloState& batch, const std::string& message)
{
    if (batch.shownErrors.insert(message).second)
        ShowPassError(message);
}

// Up to 20 characters at a place, cut at the first separator or ']'.
std::string placeText(const std::string& text, std::size_t at)
{
    std::string s;
    for (std::size_t i = at; i < text.size() && s.size() < 20; ++i) {
        char c = text[i];
        if (isTolSeparator(c) || c == ']' || c == '\n' || c == '\r')
            break;
        s += c;
    }
    return s;
}

std::string withPlace(const char* fmt, const std::string& place)
{
    char buf[200];
    std::snprintf(buf, sizeof buf, fmt, place.c_str());
    return buf;
}

// Behind the current token (every character that is not a separator, line
// ends included) and the separators after it.
std::size_t nextTolToken(const std::string& t, std::size_t p)
{
    while (p < t.size() && !isTolSeparator(t[p]))
        ++p;
    while (p < t.size() && isTolSeparator(t[p]))
        ++p;
    return p;
}

bool startsWithUpper(const std::string& t, std::size_t at, const char* word)
{
    for (std::size_t i = 0; word[i]; ++i)
        if (at + i >= t.size() || std::toupper(static_cast<unsigned char>(t[at + i])) != word[i])
            return false;
    return true;
}

// The value token that ends before `end` (blanks, tabs, ',' and '=' skipped
// backwards): returns its start.
std::size_t valueTokenBefore(const std::string& t, std::size_t end, std::size_t& tokenEnd)
{
    // For "R1 1 2 1K TOL=5%" and the place of TOL=, the blank is skipped and the span of "1K"
    // comes back. When a line end stands directly before, start and end are equal, which callers
    // can test for an absent value.
    std::size_t e = end;
    while (e > 0 && (t[e - 1] == ' ' || t[e - 1] == '\t' || t[e - 1] == ',' || t[e - 1] == '='))
        --e;
    std::size_t b = e;
    while (b > 0 && !isTolSeparator(t[b - 1]) && t[b - 1] != '\n')
        --b;
    tokenEnd = e;
    return b;
}

std::size_t tokenEndAt(const std::string& t, std::size_t p)
{
    while (p < t.size() && !isTolSeparator(t[p]) && t[p] != '\n' && t[p] != '\r')
        ++p;
    return p;
}

bool readToken(const std::string& t, std::size_t from, std::size_t to, double& v, bool& rel)
{
    return ParseTolValue(t.substr(from, to - from), v, rel);
}

// Replaces the value token [vb, ve) and the TOL token [tb, te) by the number.
void replaceValue(std::string& t, std::size_t vb, std::size_t ve, std::size_t tb, std::size_t te, double v)
{
    // The TOL token and the blanks before it go, the value takes the number.
    std::size_t cut = tb;
    while (cut > ve && (t[cut - 1] == ' ' || t[cut - 1] == '\t' || t[cut - 1] == ','))
        --cut;
    // The rear part is erased first: the TOL token lies behind the value, so vb and ve stay right,
    // while a replacement of another length would shift cut and te. "1K TOL=5%" drawn as 1020
    // becomes "1.020000K".
    t.erase(cut, te - cut);
    t.replace(vb, ve - vb, FormatSpiceNumber(v));
}

bool fileExists(const std::string& native)
{
    struct stat st {};
    return ::stat(native.c_str(), &st) == 0;
}

} // namespace

// Scans from left to right: sign, mantissa, exponent or suffix, then a check of the rest. "-2.5K"
// gives 2.5, then 1e3, then -2500; "5%" gives 0.05 with `relative` set. On failure `value` keeps
// what the caller had, but `relative` may have changed.
bool ParseTolValue(const std::string& text, double& value, bool& relative)
{
    relative = false;
    std::size_t p = 0;
    auto at = [&](std::size_t i) { return i < text.size() ? text[i] : '\0'; };
    // An absent value passes as 0, so a caller that needs a number has to check for an empty token
    // first.
    if (text.empty() || at(0) == ' ' || at(0) == '\n') {
        value = 0.0;
        return true;
    }
    bool negative = false;
    if (at(p) == '-') {
        negative = true;
        ++p;
    }
    if (!std::isdigit(static_cast<unsigned char>(at(p))) && at(p) != '.')
        return false;
    double mantissa = 0.0;
    while (std::isdigit(static_cast<unsigned char>(at(p))))
        mantissa = mantissa * 10 + (text[p++] - '0');
    if (at(p) == '.') {
        ++p;
        double scale = 0.1;
        int counted = 0;
        while (std::isdigit(static_cast<unsigned char>(at(p)))) {
            // Fraction digits after the eighth no longer count but are still stepped over, so that
            // the suffix behind them is found.
            if (counted++ < 8) {
                mantissa += (text[p] - '0') * scale;
                scale /= 10;
            }
            ++p;
        }
    }
    double factor = 1.0;
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(at(p))));
    char next = at(p + 1);
    // E or D opens an exponent only when a digit follows, directly or after one sign; '_' stands
    // for minus, so "1E_3" is 0.001. Otherwise the letter is passed over as trailing text with
    // factor 1.
    bool exponent =
        (c == 'E' || c == 'D') &&
        (std::isdigit(static_cast<unsigned char>(next)) ||
         ((next == '+' || next == '-' || next == '_') && std::isdigit(static_cast<unsigned char>(at(p + 2)))));
    if (exponent) {
        ++p;
        bool eneg = false;
        if (at(p) == '+' || at(p) == '-' || at(p) == '_') {
            eneg = at(p) != '+';
            ++p;
        }
        int e = 0;
        while (std::isdigit(static_cast<unsigned char>(at(p)))) {
            // Capping at each digit keeps the int from overflowing; "1E99" is read as 1e30.
            e = std::min(30, e * 10 + (text[p] - '0'));
            ++p;
        }
        factor = std::pow(10.0, eneg ? -e : e);
    } else {
        switch (c) {
        case 'F':
            factor = 1e-15;
            ++p;
            break;
        case 'P':
            factor = 1e-12;
            ++p;
            break;
        case 'N':
            factor = 1e-9;
            ++p;
            break;
        case 'U':
            factor = 1e-6;
            ++p;
            break;
        case 'M':
            factor = std::toupper(static_cast<unsigned char>(next)) == 'E' ? 1e6 : 1e-3;
            ++p;
            break;
        case 'K':
            factor = 1e3;
            ++p;
            break;
        case 'G':
            factor = 1e9;
            ++p;
            break;
        case '%':
            factor = 1e-2;
            relative = true;
            ++p;
            break;
        default: break;
        }
    }
    // Unit letters are ignored, as the F in "10UF", but an operator as in "1K*2" makes the token
    // an expression and fails it.
    while (p < text.size() && text[p] != ' ' && text[p] != '\n') {
        char d = text[p++];
        if (d == '*' || d == '+' || d == '-' || d == '/')
            return false;
    }
    value = (negative ? -mantissa : mantissa) * factor;
    return true;
}

std::string FormatSpiceNumber(double value)
{
    double a = std::fabs(value);
    char buf[64];
    if (a >= 9.99e11 || a < 1e-15) {
        std::snprintf(buf, sizeof buf, "%1.6e", value);
        std::string s = buf;
        std::size_t e = s.find('e');
        if (e != std::string::npos && s.size() - (e + 2) < 3)
            s.insert(e + 2, 3 - (s.size() - (e + 2)), '0');
        return s;
    }
    static const double kBase[] = {1e-15, 1e-12, 1e-9, 1e-6, 1e-3, 1.0, 1e3, 1e6, 1e9, 1e12};
    static const char* const kSuffix[] = {"F", "P", "N", "U", "M", " ", "K", "MEG", "G", ""};
    // The range n: the smallest with a <= 1e-15 * 1000^n; the mantissa is taken
    // against the range below it.
    std::size_t n = 1;
    // For 4700 the loop stops at 1e6, so the range below, 1e3, gives 4.7 and "4.700000K".
    while (n + 1 < std::size(kBase) && a > kBase[n])
        ++n;
    std::size_t r = n - 1;
    double m = a / kBase[r];
    // An exact power of 1000 ends up in the lower range: 1000 gives a mantissa of 1000 there, and
    // this step turns it into 1 with suffix K. It also keeps rounding from printing a four-digit
    // mantissa.
    if (m >= 999.5 && r + 1 < std::size(kSuffix) - 1) {
        m /= 1000;
        ++r;
    }
    if (value < 0)
        m = -m;
    double am = std::fabs(m);
    if (am >= 100)
        std::snprintf(buf, sizeof buf, "%3.4f", m);
    else if (am >= 10)
        std::snprintf(buf, sizeof buf, "%2.5f", m);
    else
        std::snprintf(buf, sizeof buf, "%1.6f", m);
    return std::string(buf) + kSuffix[r];
}

// Twelve uniform numbers of variance 1/12 add up to a variance of 1, so a third of the tolerance
// is one standard deviation. The sum stays within -6..6, which bounds a draw at about twice the
// tolerance from nominal. With nominal 1000, tolerance 50 and a sum of 1.5 the result is about
// 1025.
double GaussianDraw(const MonteCarloState& batch, double nominal, double tolerance)
{
    // Returning before the loop leaves the generator where it was.
    if (batch.nominal)
        return nominal;
    double s = 0.0;
    for (int i = 0; i < 12; ++i)
        s += platform::crtRand() * 3.051850947599719e-05 - 0.5;
    return nominal + s * tolerance * 0.33333;
}

// A statement is a name followed by DEV= and LOT= in either order. One starting with DEV= must
// have a LOT= as well; one starting with LOT= may stop there, leaving dev at 0.
void ReadToleranceModels(MonteCarloState& batch, const std::string& text)
{
    batch.models.clear();
    korvalen::PatternSearch search(korvalen::kNetlistPatternRules);
    std::size_t from = 0;
    while (from < text.size()) {
        long hit = search.Find(std::string_view(text).substr(from), "*TOL");
        if (hit < 0)
            break;
        std::size_t at = from + static_cast<std::size_t>(hit - 1);
        from = at + 4;
        std::size_t p = nextTolToken(text, at);
        const std::size_t namePos = p;
        std::size_t nameEnd = tokenEndAt(text, p);
        ToleranceModel m;
        m.name = text.substr(p, std::min<std::size_t>(nameEnd - p, 8));
        p = nextTolToken(text, p);
        bool ok = false;
        double v = 0;
        bool rel = false;
        if (startsWithUpper(text, p, "DEV=")) {
            ok = readToken(text, p + 4, tokenEndAt(text, p + 4), v, rel);
            m.dev = static_cast<float>(v);
            m.devRelative = rel;
            // Two steps, since '=' is a separator: the first goes from DEV to its value, the
            // second to the next keyword.
            p = nextTolToken(text, nextTolToken(text, p));
            ok = ok && startsWithUpper(text, p, "LOT=") && readToken(text, p + 4, tokenEndAt(text, p + 4), v, rel);
            m.lot = static_cast<float>(v);
            m.lotRelative = rel;
        } else if (startsWithUpper(text, p, "LOT=")) {
            ok = readToken(text, p + 4, tokenEndAt(text, p + 4), v, rel);
            m.lot = static_cast<float>(v);
            m.lotRelative = rel;
            std::size_t q = nextTolToken(text, nextTolToken(text, p));
            if (ok && startsWithUpper(text, q, "DEV=")) {
                ok = readToken(text, q + 4, tokenEndAt(text, q + 4), v, rel);
                m.dev = static_cast<float>(v);
                m.devRelative = rel;
            }
        }
        if (!ok || m.name.empty()) {
            // The faulty statement is left out.
            batchError(batch, withPlace("ERROR IN STATISTICAL MODEL...%s", placeText(text, namePos)));
            continue;
        }
        if (batch.models.size() >= kToleranceModelLimit) {
            char buf[160];
            std::snprintf(
                buf, sizeof buf,
                "ERROR: You have exceeded the maximum number of tolerance models in one design. The limit is %d.",
                static_cast<int>(kToleranceModelLimit));
            batchError(batch, buf);
            break;
        }
        batch.models.push_back(m);
    }
}

// A relative lot is a factor around 1, an absolute one an offset around 0; LOT=10% with a sum of
// 1.5 in GaussianDraw gives about 1.05. This must run before ApplyModelTolerances, as the starting
// lotDeviation of 0 would multiply relative values down to 0.
void DrawLotDeviations(MonteCarloState& batch)
{
    for (auto& m : batch.models)
        m.lotDeviation = static_cast<float>(GaussianDraw(batch, m.lotRelative ? 1.0 : 0.0, m.lot));
}

bool ApplyModelTolerances(MonteCarloState& batch, std::string& text)
{
    bool ok = true;
    korvalen::PatternSearch search(korvalen::kNetlistPatternRules);
    std::size_t from = 0;
    for (;;) {
        long hit = search.Find(std::string_view(text).substr(from), "TOL=");
        if (hit < 0)
            return ok;
        std::size_t at = from + static_cast<std::size_t>(hit - 1);
        from = at + 4;
        const ToleranceModel* model = nullptr;
        for (const auto& m : batch.models)
            if (!m.name.empty() && startsWithUpper(text, at + 4, m.name.c_str())) {
                model = &m;
                break;
            }
        // A TOL= that names no known model is left in the text for ApplyValueTolerances.
        if (!model || at == 0)
            continue;
        std::size_t ve = 0;
        std::size_t vb = valueTokenBefore(text, at, ve);
        double v = 0;
        bool rel = false;
        if (!readToken(text, vb, ve, v, rel)) {
            batchError(batch, withPlace("ERROR, CAN'T READ PARAMETER VALUE...%s", placeText(text, vb)));
            ok = false;
            continue;
        }
        v = model->lotRelative ? v * model->lotDeviation : v + model->lotDeviation;
        // The case's draw is centred on the lot-shifted value, and a relative dev is taken from it
        // too: 1000 with a lot factor of 1.05 and DEV=1% is drawn around 1050 with tolerance 10.5.
        v = GaussianDraw(batch, v, model->devRelative ? model->dev * v : model->dev);
        replaceValue(text, vb, ve, at, tokenEndAt(text, at + 4), v);
        // The edit changed the text's length, so places behind the value are stale; the search
        // restarts at the value, where the handled TOL= is gone.
        from = vb;
    }
}

bool ApplyValueTolerances(MonteCarloState& batch, std::string& text)
{
    bool ok = true;
    korvalen::PatternSearch search(korvalen::kNetlistPatternRules);
    std::size_t from = 0;
    for (;;) {
        long hit = search.Find(std::string_view(text).substr(from), "TOL=");
        if (hit < 0)
            return ok;
        std::size_t at = from + static_cast<std::size_t>(hit - 1);
        from = at + 4;
        // A blank or comma is required in front, so that options such as RELTOL= are not taken for
        // a tolerance.
        if (at == 0 || (text[at - 1] != ' ' && text[at - 1] != ','))
            continue;
        std::size_t te = tokenEndAt(text, at + 4);
        double tol = 0;
        bool relative = false;
        if (!readToken(text, at + 4, te, tol, relative)) {
            batchError(batch, withPlace("ERROR, CAN'T READ PARAMETER VALUE...%s", placeText(text, at)));
            ok = false;
            continue;
        }
        std::size_t ve = 0;
        std::size_t vb = valueTokenBefore(text, at, ve);
        double v = 0;
        bool rel = false;
        // The empty span is tested here because readToken would accept it as 0.
        if (vb == ve || !readToken(text, vb, ve, v, rel)) {
            batchError(batch, withPlace("ERROR, CAN'T READ PARAMETER VALUE...%s", placeText(text, vb)));
            ok = false;
            continue;
        }
        v = GaussianDraw(batch, v, relative ? tol * v : tol);
        replaceValue(text, vb, ve, at, te, v);
        from = vb;
    }
}

namespace {

int fatalPassError(PrepRun& run, const std::string& message)
{
    MarkErrorFileFailed(run);
    ShowPassError(message);
    return 1;
}

} // namespace

int MonteCarloCases::Begin(PrepRun& run, bool nominal, const std::string& netlistPath)
{
    state_ = MonteCarloState{};
    state_.nominal = nominal;
    nominal_ = nominal;
    run.selected = PrepFolder::Project;
    char buf[600];
    auto original = ReadPrepFile(run, netlistPath);
    if (!original) {
        std::snprintf(buf, sizeof buf, "Can't read %s\n", netlistPath.substr(0, 500).c_str());
        return fatalPassError(run, buf);
    }
    if (original->size() >= kMonteCarloTextLimit) {
        std::snprintf(buf, sizeof buf, "File length exceeds capability %d\n", static_cast<int>(kMonteCarloTextLimit));
        return fatalPassError(run, buf);
    }
    std::size_t sep = netlistPath.find_last_of("\\/");
    std::size_t dot = netlistPath.rfind('.');
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep))
        return fatalPassError(run, "Filename must have an extension\nJob aborted\n");
    original_ = std::move(*original);
    // "WORK\AMP.CIR" splits into folder_ "WORK\AMP", extension_ ".CIR" and base_ "AMP".
    folder_ = netlistPath.substr(0, dot);
    extension_ = netlistPath.substr(dot);
    base_ = folder_.substr(sep == std::string::npos ? 0 : sep + 1);
    std::string nativeFolder = PrepNativePath(run, folder_);
    if (!fileExists(nativeFolder))
        ::mkdir(nativeFolder.c_str(), 0777);
    nativeFolder_ = nativeFolder;
    ReadToleranceModels(state_, original_);
    return 0;
}

std::string MonteCarloCases::CaseName(int lot, int caseNumber) const
{
    return nominal_ ? folder_ + "\\" + base_ + extension_
                    : folder_ + "\\L" + std::to_string(lot) + "C" + std::to_string(caseNumber) + extension_;
}

int MonteCarloCases::WriteCase(PrepRun& run, int lot, int caseNumber)
{
    state_.nominal = nominal_;
    // Later cases of the lot reuse these deviations, so case 1 has to be written before them.
    if (caseNumber == 1)
        DrawLotDeviations(state_);
    if (PassErrorCode(run) != 0) {
        ResetErrorFile(run);
        return 1;
    }
    // Editing a copy keeps the TOL= marks in original_ for the next case and stops draws from
    // piling up.
    std::string text = original_;
    ApplyModelTolerances(state_, text);
    ApplyValueTolerances(state_, text);
    const std::string name = CaseName(lot, caseNumber);
    // Written as OpenPrepFile writes a file, with its given name in its folder
    // as found at the batch's start: that folder is not looked through again
    // for each case (a batch's folder holds thousands of files).
    const std::string given = platform::toNativePath(name);
    PrepFile out = OpenNewPrepFile(nativeFolder_ + "/" + given.substr(given.rfind('/') + 1), "w");
    // Flushing before the check brings out write errors that buffering could otherwise hold back
    // until the file is closed.
    bool written =
        out && std::fwrite(text.data(), 1, text.size(), out.get()) == text.size() && std::fflush(out.get()) == 0;
    if (!written) {
        char buf[600];
        std::snprintf(buf, sizeof buf, "Unable to open %s to write\nJob terminated\n", name.substr(0, 500).c_str());
        return fatalPassError(run, buf);
    }
    return 0;
}

namespace {

// The positive number after `key` (upper case) in the upper-case line, or 0.
int passNumberAfter(const std::string& upperLine, const char* key)
{
    const std::size_t at = upperLine.find(key);
    if (at == std::string::npos)
        return 0;
    const char* first = upperLine.data() + at + std::strlen(key);
    int value = 0;
    // from_chars takes no leading blank or '+', so "LOT= 2" counts as 0, as does a number too
    // large for int; in "LOT=3X" the 3 is taken.
    const auto [end, error] = std::from_chars(first, upperLine.data() + upperLine.size(), value);
    return error == std::errc() && end != first && value > 0 ? value : 0;
}

} // namespace

std::optional<std::pair<int, int>> MonteCarloSeries::PassOf(const std::string& text)
{
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        std::size_t first = text.find_first_not_of(" \t", begin);
        if (first < end && end - first > 6) {
            std::string line = text.substr(first, end - first);
            for (char& ch : line)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            if (line.starts_with(".MONTE") && (line[6] == ' ' || line[6] == '\t')) {
                const int lot = passNumberAfter(line, "LOT=");
                const int caseNumber = passNumberAfter(line, "CASE=");
                if (lot > 0 && caseNumber > 0)
                    return std::make_pair(lot, caseNumber);
            }
        }
        begin = end + 1;
    }
    return std::nullopt;
}

int MonteCarloSeries::WritePass(PrepRun& run, const std::string& inputPath, const std::string& outputPath)
{
    run.selected = PrepFolder::Project;
    std::optional<std::string> text = ReadPrepFile(run, inputPath);
    if (!text)
        return fatalPassError(run, "Can't read " + inputPath.substr(0, 500) + "\n");
    const std::optional<std::pair<int, int>> pass = PassOf(*text);
    if (!pass)
        return -1;
    const auto [lot, caseNumber] = *pass;
    if (lot == 1 && caseNumber == 1) {
        // A new series: seeded as the launcher seeds its own batch.
        random_.srand(12345);
        // The number drawn here is thrown away; without this call the later draws of the series
        // would shift by one.
        random_.rand();
        state_ = MonteCarloState{};
        lot_ = 0;
    }
    // The draws come from the series' own sequence, lent to the process-wide
    // generator that the draws use, so that nothing drawn between passes
    // changes a case's values.
    const platform::CrtRandom others = platform::crtRandom();
    platform::crtRandom() = random_;
    // The lot check covers a series entered in the middle of a lot. Otherwise the models and
    // deviations read when the lot began are reused, whatever *TOL lines the later netlists hold.
    if (caseNumber == 1 || lot != lot_) {
        state_.models.clear();
        ReadToleranceModels(state_, *text);
        DrawLotDeviations(state_);
        lot_ = lot;
    }
    ApplyModelTolerances(state_, *text);
    ApplyValueTolerances(state_, *text);
    // The advanced sequence is kept for the next pass and the process-wide one put back, with no
    // return in between that could skip it.
    random_ = platform::crtRandom();
    platform::crtRandom() = others;
    PrepFile out = OpenPrepFile(run, outputPath, "w");
    if (!out || std::fwrite(text->data(), 1, text->size(), out.get()) != text->size() || std::fflush(out.get()) != 0)
        return fatalPassError(run, "Unable to open " + outputPath.substr(0, 500) + " to write\nJob terminated\n");
    return 0;
}

// Cases run in the inner loop so that a lot opens with case 1, where its deviations are drawn.
// With no lots or no cases only Begin does its work. The generator is not seeded here, so the
// numbers follow from its state at the call.
int RunMonteCarloPass(PrepRun& run, bool nominal, int lots, int cases, const std::string& netlistPath)
{
    if (nominal)
        lots = cases = 1;
    MonteCarloCases writer;
    if (writer.Begin(run, nominal, netlistPath) != 0)
        return 1;
    for (int lot = 1; lot <= lots; ++lot)
        for (int c = 1; c <= cases; ++c)
            if (writer.WriteCase(run, lot, c) != 0)
                return 1;
    return 0;
}

} // namespace launcher
