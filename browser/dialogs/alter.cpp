/*
 * Sweeps one part parameter, or the circuit temperature, through a series of values in a live
 * simulator session and plots each run's results in the viewer. Open reads the present value and
 * the available analyses, AddPlot collects rows of Y and X expressions, and Run turns the user's
 * input into value texts and hands them to RunValues. The checks on the input and the values come
 * first, so a refused series sends no command. Vector names are derived from expression, part and
 * value alike for the session's "let" and the viewer's "plot", and the two must agree. Run leaves
 * behind the last value and the derived names, which Done and Restore use to put the first value
 * back.
 */
#include "browser/dialogs/alter.h"

#include "common/dialogs/message_box.h"
#include "common/natural_order.h"
#include "common/spice_number.h"
#include "common/text_utils.h"
#include "platform/automation.h"
#include "platform/message_service.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace browser {

namespace mb = platform::mb;

namespace {

std::string LowerText(std::string text)
{
    // The cast keeps characters above 127 from reaching tolower as negative numbers, for which its
    // behaviour is undefined.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool BeginsNoCase(const std::string& text, const char* prefix)
{
    const std::size_t n = std::char_traits<char>::length(prefix);
    return text.size() >= n && strncasecmp(text.c_str(), prefix, n) == 0;
}

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Reads the scale at position at, which must lie inside the text. Case is ignored, so "M" and "m"
// both mean milli and only the three letters "meg" give 1e6: "2MEG" is 2e6, "2M" is 2e-3. Letters
// after the scale play no part, as in "10kohm".
double ScaleOfLetter(const std::string& text, std::size_t at)
{
    switch (std::toupper(static_cast<unsigned char>(text[at]))) {
    case 'F': return 1e-15;
    case 'P': return 1e-12;
    case 'N': return 1e-9;
    case 'U': return 1e-6;
    case 'M': return BeginsNoCase(text.substr(at), "meg") ? 1e6 : 1e-3;
    case 'K': return 1e3;
    case 'G': return 1e9;
    case 'T': return 1e12;
    default: return 1.0;
    }
}

// Keeps four significant digits, so 1234.56 becomes "1.235e+03". The exponent is always written,
// which lets AlterSendValue take swept values and typed ones by the same path.
std::string ExponentText(double value)
{
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.3e", value);
    return buffer;
}

void Say(const std::string& text, std::uint32_t style = mb::Ok, const std::string& caption = {})
{
    platform::messages().show(text, caption, style);
}

void SayNoSession()
{
    Say(std::string("Simtrel is no longer running. ") + "Please close the Alter dialog and restart the simulation.",
        mb::IconError);
}

// Runs work that calls the session or the viewer; a call that fails (the
// program ended meanwhile) ends the work with the message that the
// simulator is gone. False when it failed.
template <typename Work>
bool SessionWork(Work&& work)
{
    // Only DispatchError is turned into a message; other exceptions pass through to the caller.
    // Work that fails halfway keeps what it had already changed, so callers reset whatever must
    // not survive, as Open does with initialValue_.
    try {
        work();
        return true;
    } catch (const platform::DispatchError&) {
        SayNoSession();
        return false;
    }
}

std::string TrimmedText(const std::string& text)
{
    const char* blanks = " \t\r\n\v\f";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    // A non-blank character is known to exist here, so find_last_not_of cannot return npos and the
    // length is at least 1.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Only splits the text; whether a piece is a number is decided later by SendValuesOf. Empty pieces
// are dropped, so "1k, 2k;;3k" gives three values. Text made of separators alone passes
// InputComplete, which looks just for an empty field, and is refused here.
AlterSeries ListSeries(const std::string& text)
{
    AlterSeries series;
    std::string piece;
    // Runs one position past the end, where a blank is assumed, so that the last piece is also
    // closed and stored.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const char c = i < text.size() ? text[i] : ' ';
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == ',' || c == ';') {
            if (!piece.empty())
                series.values.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (series.values.empty())
        series.refusal = "Please enter at least one value to alter.";
    return series;
}

AlterSeries TooLong()
{
    return {{},
            "The sweep gives more than " + std::to_string(kAlterMaxSeriesValues) +
                " values. Please choose a larger step or a smaller range."};
}

AlterSeries LinearSeries(const AlterSeriesInput& input)
{
    const double start = AlterParseValue(input.start);
    const double stop = AlterParseValue(input.stop);
    // The sign of the step is ignored; the direction comes from start and stop alone.
    const double step = std::fabs(AlterParseValue(input.step));
    if (step == 0)
        return {{}, "The alter step cannot be 0."};
    // Each value is start plus a whole number of steps, so the series does
    // not drift; its length is known before anything is made.
    const double steps = std::floor(std::fabs(stop - start) / step);
    // The loop below makes at most steps + 2 values: the start, the whole steps, and one that
    // reaches or passes stop. From 1 to 2 by 0.4, steps is 2 and the values are 1, 1.4, 1.8 and
    // 2.2. The isfinite test also catches ends that overflowed to infinity, which would leave the
    // loop without a usable bound.
    if (!std::isfinite(steps) || steps + 2 > static_cast<double>(kAlterMaxSeriesValues))
        return TooLong();
    const double direction = stop >= start ? 1.0 : -1.0;
    AlterSeries series;
    double v = start;
    for (int i = 1; direction > 0 ? v < stop : v > stop; ++i) {
        series.values.push_back(ExponentText(v));
        v = start + direction * step * i;
    }
    // The value that ended the loop is still part of the series. With start equal to stop the loop
    // does not run and this gives the single value.
    series.values.push_back(ExponentText(v));
    return series;
}

AlterSeries LogarithmicSeries(const AlterSeriesInput& input)
{
    const double start = AlterParseValue(input.start);
    const double stop = AlterParseValue(input.stop);
    // Written as a negated comparison so that a NaN is refused as well as 0 and negative numbers,
    // none of which has a usable logarithm.
    if (!(start > 0) || !(stop > 0))
        return {{}, "The start and stop values of a logarithmic sweep must be greater than 0."};
    // Rounded up because the last decade may pass stop: from 1 to 500 the logarithm is about 2.7,
    // decades is 3, and the values are 1, 10, 100 and 1000.
    const double decades = std::ceil(std::fabs(std::log10(stop / start)));
    if (!std::isfinite(decades) || decades + 2 > static_cast<double>(kAlterMaxSeriesValues))
        return TooLong();
    AlterSeries series;
    if (stop == start) {
        series.values.push_back(ExponentText(start));
        return series;
    }
    // Decades as powers of ten, exact, rather than repeated products.
    const bool up = stop > start;
    double v = start;
    for (int i = 1; up ? v < stop : v > stop; ++i) {
        series.values.push_back(ExponentText(v));
        v = up ? start * std::pow(10.0, i) : start / std::pow(10.0, i);
    }
    series.values.push_back(ExponentText(v));
    return series;
}

} // namespace

// ---- values --------------------------------------------------------------------------------

double AlterParseValue(const std::string& text)
{
    // The characters are sorted into two number texts and converted at the end. "1.5k" gives
    // mantissa "1.5" and scale 1e3, so 1500; "2e-3" gives "2" and "-3", so 0.002. Characters that
    // are neither letters nor part of a number are skipped, not treated as an end.
    std::string mantissa;
    std::string exponent;
    bool inExponent = false;
    double scale = 1.0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.') {
            (inExponent ? exponent : mantissa) += c;
        } else if (IsAsciiLetter(c)) {
            // A letter after the exponent ends the reading without setting a scale, so "1e3k" is
            // 1000.
            if (inExponent)
                break;
            if (c == 'e' || c == 'E') {
                inExponent = true;
                continue;
            }
            scale = ScaleOfLetter(text, i);
            break;
        }
    }
    const double m = std::atof(mantissa.c_str());
    if (inExponent)
        return m * std::pow(10.0, std::atof(exponent.c_str()));
    return m * scale;
}

AlterSeries BuildAlterSeries(const AlterSeriesInput& input)
{
    switch (input.mode) {
    case AlterSweepMode::List: return ListSeries(input.list);
    case AlterSweepMode::Linear: return LinearSeries(input);
    case AlterSweepMode::Logarithmic: return LogarithmicSeries(input);
    case AlterSweepMode::None: break;
    }
    // Reached for None, which Run never passes on because InputComplete refuses it first.
    return {{}, "Unknown alter mode."};
}

std::string AlterSendValue(const std::string& value)
{
    double number = 0;
    // A result of 0 from the parser is taken as failure. The empty text returned then is the mark
    // that SendValuesOf tests for, and it also covers numbers that overflow to infinity.
    if (value.empty() || ParseSpiceValue(value, number) == 0 || !std::isfinite(number))
        return {};
    std::string text;
    FormatSpiceValue(kBrowserExtraDecimals, text, number);
    return text;
}

// The replacement works on the exponent's sign too when the number itself is positive: "1.5e-7"
// becomes "1p5en7".
std::string AlterValueTag(const std::string& value)
{
    std::string tag = value;
    if (const std::size_t dot = tag.find('.'); dot != std::string::npos)
        tag[dot] = 'p';
    if (const std::size_t minus = tag.find('-'); minus != std::string::npos)
        tag[minus] = 'n';
    return tag;
}

std::string BuildAlterVectorName(const std::string& expression, const std::string& lowerName, const std::string& tag)
{
    if (expression.empty())
        return {};
    // The spellings "phase(" and "ph(" share one word, so both lead to the same vector name. The
    // comparison is case-sensitive and matches the lower-case forms that AlterPlotText writes.
    static constexpr struct {
        const char* prefix;
        const char* word;
    } kOperations[] = {{"real(", "real"}, {"imag(", "imag"}, {"mag(", "mag"},
                       {"phase(", "ph"},  {"ph(", "ph"},     {"db(", "db"}};
    for (const auto& op : kOperations) {
        const std::size_t n = std::char_traits<char>::length(op.prefix);
        if (expression.size() > n && expression.compare(0, n, op.prefix) == 0) {
            // Drops the prefix and the last character, taken to be the closing bracket. For
            // "ph(i(v1))" inner is "i(v1)", and with part r1 and tag 10k the name becomes
            // "iph(v1)_r1_10k".
            const std::string inner = expression.substr(n, expression.size() - n - 1);
            if (inner.empty())
                break;
            return inner.substr(0, 1) + op.word + inner.substr(1) + "_" + lowerName + "_" + tag;
        }
    }
    return expression + "_" + lowerName + "_" + tag;
}

// ---- the part --------------------------------------------------------------------------------

AlterSubject MakeAlterSubject(const std::string& alterName)
{
    AlterSubject s;
    s.alterName = alterName;
    s.lowerName = LowerText(alterName);
    // The first letter of the lower-cased name picks the parameter, so "R1" gives
    // "@r1[resistance]". An empty name is mapped to a null character and takes the default.
    switch (s.lowerName.empty() ? '\0' : s.lowerName[0]) {
    case 'c': s.alterParam = "capacitance"; break;
    case 'e':
    case 'f':
    case 'g':
    case 'h': s.alterParam = "gain"; break;
    case 'i':
    case 'v': s.alterParam = "dc"; break;
    case 'l': s.alterParam = "inductance"; break;
    case 'r': s.alterParam = "resistance"; break;
    case 't': s.alterParam = "z0"; break;
    case 'u': s.alterParam = "l"; break;
    default: s.alterParam = "temp"; break;
    }
    // Only the whole name "temp" means the temperature; "t1" is a part with parameter z0. For the
    // temperature itself, alterParam also comes out as z0, but the target, the caption and the
    // value command test this flag instead of using it.
    s.temperature = s.lowerName == "temp";
    s.alterTarget = s.temperature ? "$" + s.lowerName : "@" + s.lowerName + "[" + s.alterParam + "]";
    s.zeroForbidden = s.alterParam == "resistance" || s.alterParam == "capacitance" || s.alterParam == "inductance";
    return s;
}

std::string AlterCaption(const AlterSubject& subject)
{
    if (subject.temperature)
        return "Alter for Circuit Temperature";
    return "Alter for " + subject.alterName + " " + subject.alterParam;
}

// ---- vectors and the plot list ------------------------------------------------------------------

AlterVectorList ParseAlterVectorList(const std::string& text)
{
    AlterVectorList list;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos)
            end = text.size();
        std::string name = text.substr(from, end - from);
        from = end + 1;
        int flags = 0;
        // A last character below 32 is the flag byte. It is removed before the name is compared or
        // stored, since otherwise "time" with flags would not be recognised and the byte would end
        // up in commands.
        if (!name.empty() && static_cast<unsigned char>(name.back()) < 32) {
            flags = static_cast<unsigned char>(name.back());
            name.pop_back();
        }
        if (name.empty())
            continue;
        if ((flags & kAlterVectorScale) || name == "time" || name == "frequency") {
            // If several lines qualify as scale, the last one wins.
            list.scale = name;
            continue;
        }
        // The list is in order at every step because each vector goes in at the place computed
        // against those already there. The names are gathered anew each time, as the helper works
        // on plain strings.
        std::vector<std::string> names;
        for (const AlterVector& v : list.vectors)
            names.push_back(v.name);
        const std::size_t at = korvalen::NaturalInsertIndex(names, name);
        list.vectors.insert(list.vectors.begin() + static_cast<std::ptrdiff_t>(at), AlterVector{name, flags});
    }
    return list;
}

std::string AlterPlotText(const std::string& vector, const std::string& analysis, AlterOperation operation)
{
    if (analysis != "ac")
        return vector;
    switch (operation) {
    case AlterOperation::DB: return "db(" + vector + ")";
    case AlterOperation::Phase: return "ph(" + vector + ")";
    case AlterOperation::Real: return "real(" + vector + ")";
    case AlterOperation::Imag: return "imag(" + vector + ")";
    case AlterOperation::Mag: break;
    }
    // These names stay as they are under Mag. "default" matters most: AddPlot recognises the
    // plot's own scale by that beginning, which "mag(" in front would hide. The test ignores case.
    for (const char* plain : {"default", "frequency", "ph_", "db_", "real_", "imag_", "mag("})
        if (BeginsNoCase(vector, plain))
            return vector;
    return "mag(" + vector + ")";
}

// ---- the dialog -----------------------------------------------------------------------------

AlterModel::AlterModel(AlterLink& link, const std::string& alterName)
    : link_(link), subject_(MakeAlterSubject(alterName))
{
}

std::string AlterModel::PrintTarget(AlterSession& session)
{
    session.SendCommand("print " + subject_.alterTarget);
    const std::string printed = session.OutputText();
    // The last "=" is used, so whatever precedes the value on the printed text is dropped. Without
    // any "=" the result is empty, which OpenSession reads as no value.
    const std::size_t eq = printed.rfind('=');
    return TrimmedText(eq == std::string::npos ? std::string() : printed.substr(eq + 1));
}

AlterOpening AlterModel::Open()
{
    AlterOpening opening = AlterOpening::NoData;
    // When the session fails midway, opening was never assigned and stays NoData. The value may
    // already have been read, so it is cleared to fit that answer.
    if (!SessionWork([&] { opening = OpenSession(); }))
        initialValue_.clear();
    return opening;
}

AlterOpening AlterModel::OpenSession()
{
    std::unique_ptr<AlterSession> session = link_.Session();
    if (!session)
        return AlterOpening::NoData;
    initialValue_ = PrintTarget(*session);
    // A session that prints no temperature is given 25 and asked again; that value then becomes
    // the one Restore returns to.
    if (initialValue_.empty() && subject_.temperature) {
        session->SendCommand("set temp=25");
        initialValue_ = PrintTarget(*session);
    }
    if (initialValue_.empty())
        return AlterOpening::NoData;
    bool exists[3] = {false, false, false}; // tran, ac, dc
    static constexpr const char* kProbed[] = {"ac", "dc", "tran", "op"};
    // Each probe switches the session's current plot, and an empty error text means the plot
    // exists. The plot left selected by the last probe does not matter, because FillVectorLists
    // selects the chosen one again.
    for (const char* analysis : kProbed) {
        session->SendCommand(std::string("setplot ") + analysis);
        const bool found = session->ErrorText().empty();
        const std::string name = analysis;
        if (name == "tran")
            exists[0] = found;
        else if (name == "ac")
            exists[1] = found;
        else if (name == "dc")
            exists[2] = found;
    }
    static constexpr const char* kOffered[] = {"tran", "ac", "dc"};
    analyses_.clear();
    // The index into exists and kOffered doubles as the viewer's type number, so the order of both
    // arrays must stay tran, ac, dc.
    for (int type = 0; type < 3; ++type)
        if (exists[type])
            analyses_.push_back({kOffered[type], type});
    if (analyses_.empty()) {
        Say("No Spice Analyses for Alter to probe");
        return AlterOpening::NoAnalyses;
    }
    // This is a position in analyses_, not a type number: with only ac present, position 0 carries
    // type 1.
    selectedAnalysis_ = 0;
    FillVectorLists();
    return AlterOpening::Ready;
}

std::string AlterModel::AnalysisName() const
{
    if (selectedAnalysis_ < 0 || selectedAnalysis_ >= static_cast<int>(analyses_.size()))
        return {};
    return analyses_[static_cast<std::size_t>(selectedAnalysis_)].name;
}

int AlterModel::analysisType() const
{
    // Gives 0 when nothing is chosen, which is also the number of tran; callers that must tell the
    // two apart need AnalysisName, which is empty then.
    if (selectedAnalysis_ < 0 || selectedAnalysis_ >= static_cast<int>(analyses_.size()))
        return 0;
    return analyses_[static_cast<std::size_t>(selectedAnalysis_)].type;
}

void AlterModel::FillVectorLists()
{
    // Cleared first, so that a missing or failing session leaves empty lists rather than those of
    // the analysis chosen before.
    vectors_ = {};
    std::unique_ptr<AlterSession> session = link_.Session();
    if (!session || selectedAnalysis_ < 0)
        return;
    session->SendCommand("setplot " + AnalysisName());
    vectors_ = ParseAlterVectorList(session->Vectors());
}

std::vector<std::string> AlterModel::YItems() const
{
    std::vector<std::string> items;
    for (const AlterVector& v : vectors_.vectors)
        items.push_back(v.name);
    return items;
}

std::vector<std::string> AlterModel::XItems() const
{
    std::vector<std::string> items{"default - " + vectors_.scale};
    for (const AlterVector& v : vectors_.vectors)
        items.push_back(v.name);
    return items;
}

bool AlterModel::YComplex(int item) const
{
    return item >= 0 && item < static_cast<int>(vectors_.vectors.size()) &&
           (vectors_.vectors[static_cast<std::size_t>(item)].flags & kAlterVectorComplex);
}

bool AlterModel::XComplex(int item) const
{
    // Entry 0 of the X list is the default scale, so X entry 1 is Y entry 0.
    return item >= 1 && YComplex(item - 1);
}

void AlterModel::ChooseAnalysis(int index)
{
    if (index < 0 || index >= static_cast<int>(analyses_.size()))
        return;
    selectedAnalysis_ = index;
    SessionWork([&] { FillVectorLists(); });
    // The rows hold expressions built from the previous analysis's vectors, so they go even when
    // filling the new lists failed.
    plots_.clear();
}

bool AlterModel::AddPlot(int yItem, int xItem, AlterOperation yOperation, AlterOperation xOperation)
{
    const std::vector<std::string> ys = YItems();
    const std::vector<std::string> xs = XItems();
    if (yItem < 0 || yItem >= static_cast<int>(ys.size()) || xItem < 0 || xItem >= static_cast<int>(xs.size())) {
        Say("Please select a plot from both the Y and X list before selecting the Add button.");
        return false;
    }
    const std::string analysis = AnalysisName();
    const std::string y = AlterPlotText(ys[static_cast<std::size_t>(yItem)], analysis, yOperation);
    const std::string x = AlterPlotText(xs[static_cast<std::size_t>(xItem)], analysis, xOperation);
    const bool xIsDefault = BeginsNoCase(x, "default");
    for (const AlterPlotRow& row : plots_) {
        if (strcasecmp(row.y.c_str(), y.c_str()) != 0)
            continue;
        // Stored rows hold an empty x for the default scale, while the candidate still reads
        // "default - time", so a plain comparison would miss that duplicate. Y is compared without
        // regard to case, X exactly.
        if (row.x == x || (xIsDefault && row.x.empty())) {
            Say("The selected plot is already present in the display list.");
            return false;
        }
    }
    plots_.push_back({y, xIsDefault ? std::string() : x});
    return true;
}

bool AlterModel::RemovePlot(int row)
{
    if (row < 0 || row >= static_cast<int>(plots_.size())) {
        Say("Please select an entry from the Y Axis column before selecting the Remove button.");
        return false;
    }
    plots_.erase(plots_.begin() + row);
    return true;
}

bool AlterModel::InputComplete(const AlterSeriesInput& input) const
{
    if (plots_.empty()) {
        Say("Please select at least one waveform to plot.");
        return false;
    }
    switch (input.mode) {
    case AlterSweepMode::List:
        if (input.list.empty()) {
            Say("Please enter at least one value to alter.");
            return false;
        }
        return true;
    case AlterSweepMode::Linear:
        if (input.start.empty() || input.stop.empty() || input.step.empty()) {
            Say("Please enter start, stop and step values.", mb::IconError);
            return false;
        }
        return true;
    case AlterSweepMode::Logarithmic:
        if (input.start.empty() || input.stop.empty()) {
            Say("Please enter start and stop values.", mb::IconError);
            return false;
        }
        return true;
    case AlterSweepMode::None: break;
    }
    Say("Please check one of the sweep modes.", mb::IconError);
    return false;
}

bool AlterModel::ValuesAllowed(const std::vector<std::string>& sendValues) const
{
    for (std::size_t i = 0; i < sendValues.size(); ++i) {
        double number = 0;
        ParseSpiceValue(sendValues[i], number);
        // Refuses, for example, a resistance sweep that starts at 0, while a source's dc value of
        // 0 passes. The position is reported counting from 1.
        if (subject_.zeroForbidden && number == 0) {
            Say("Iteration number " + std::to_string(i + 1) + " would have a input value of 0." +
                    "\r\nSpice does not support resistance, conductance, or inductance values of 0.",
                mb::IconError, "Error");
            return false;
        }
    }
    return true;
}

std::string AlterModel::ValueCommand(const std::string& value) const
{
    if (subject_.temperature)
        return "set temp = " + value + "\r";
    // The closing carriage return ends the command, so callers can append the next one to the same
    // string.
    return "alter " + subject_.alterTarget + " = " + value + "\r";
}

// Every value as it will be sent; one that is no number is refused before
// anything is sent, rather than sent as 0.
bool AlterModel::SendValuesOf(const std::vector<std::string>& values, std::vector<std::string>& sendValues) const
{
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::string sent = AlterSendValue(values[i]);
        if (sent.empty()) {
            Say("Iteration number " + std::to_string(i + 1) + " has the value \"" + values[i] +
                    "\", which is not a number.",
                mb::IconError, "Error");
            return false;
        }
        // After a refusal the output list holds the values converted so far; Run gives up then and
        // does not use it.
        sendValues.push_back(std::move(sent));
    }
    return true;
}

void AlterModel::Run(const AlterSeriesInput& input)
{
    if (!InputComplete(input))
        return;
    const AlterSeries series = BuildAlterSeries(input);
    if (!series.refusal.empty()) {
        Say(series.refusal, mb::IconError);
        return;
    }
    if (series.values.empty())
        return;
    std::vector<std::string> sendValues;
    if (!SendValuesOf(series.values, sendValues))
        return;
    const std::string prefix = "setplot " + AnalysisName() + "\r";
    std::unique_ptr<AlterSession> session = link_.Session();
    if (!session) {
        SayNoSession();
        return;
    }
    // Without a running viewer no value is altered. If the launcher still holds a viewer's object,
    // the session is only switched to the chosen plot; otherwise the user is told.
    if (!link_.ViewerRuns()) {
        if (!link_.ViewerAdvised())
            Say(std::string("Plotvane is not running. ") +
                    "In order for the Alter dialog to display waveforms Plotvane must be running.",
                mb::IconError);
        else
            SessionWork([&] { session->Execute(prefix); });
        return;
    }
    if (!ValuesAllowed(sendValues))
        return;
    std::unique_ptr<AlterViewer> viewer = link_.CreateViewer();
    if (!viewer)
        return;
    link_.BeginWait();
    // A DispatchError from the session or the viewer is caught inside SessionWork, so EndWait
    // still follows BeginWait.
    SessionWork([&] {
        viewer->SetAnalysisType(analysisType());
        RunValues(*session, *viewer, sendValues);
    });
    link_.EndWait();
}

std::string AlterModel::PlotCommands(const std::string& tag, const std::string& inPlot)
{
    std::string plot;
    for (const AlterPlotRow& row : plots_) {
        if (row.y.empty())
            continue;
        // Must be built from the same expression, part name and tag as the "let" in RunValues. For
        // y "v(2)", part r1, tag 1k and inPlot "tran2." the line is "plot tran2.v(2)_r1_1k".
        const std::string yName = BuildAlterVectorName(row.y, subject_.lowerName, tag);
        plot += "plot " + inPlot + yName;
        if (!row.x.empty())
            plot += " " + inPlot + BuildAlterVectorName(row.x, subject_.lowerName, tag);
        plot += "\r\n";
        // Noted without the plot in front and only once per name, so repeating a sweep does not
        // make Restore remove a vector twice.
        AddUniqueString(letVectorNames_, yName);
    }
    return plot;
}

void AlterModel::RunValues(AlterSession& session, AlterViewer& viewer, const std::vector<std::string>& sendValues)
{
    const std::string prefix = "setplot " + AnalysisName() + "\r";
    std::string collected;
    // Needs at least one value, which Run ensures. It is set before the first command goes out, so
    // Done offers to restore even if the session fails partway through the series.
    lastValue_ = sendValues.back();
    for (const std::string& value : sendValues) {
        const std::string tag = AlterValueTag(value);
        // The order within the command matters: select the plot, change the value, run, then
        // derive the vectors from the new results. For 1.5k on r1 with row "v(2)" it is "setplot
        // tran", "alter @r1[resistance] = 1.5k", "run start" and "let v(2)_r1_1p5k = v(2)".
        std::string command = prefix + ValueCommand(value) + "run start\r";
        for (const AlterPlotRow& row : plots_)
            for (const std::string* cell : {&row.y, &row.x})
                if (!cell->empty())
                    command += "let " + BuildAlterVectorName(*cell, subject_.lowerName, tag) + " = " + *cell + "\r\n";
        session.SendCommand(command);
        link_.Pause(100);
        const std::string reply = session.ErrorText();
        collected += reply;
        // An aborted run is not plotted, but the loop goes on with the next value; its messages
        // are already in collected.
        if (LowerText(reply).find("abort") != std::string::npos)
            continue;
        // Each run makes a plot of its own, where its vectors were derived;
        // the viewer is told to read the plots again and is given the names
        // with their plot, so it never looks for them in an older run's.
        const std::string runPlot = session.CurrentPlot();
        const std::string inPlot = runPlot.empty() ? std::string() : runPlot + ".";
        viewer.Reload();
        viewer.Plot(PlotCommands(tag, inPlot));
        viewer.Plot("autoscale link\r\n");
    }
    // Trailing blanks and line ends are cut, so replies made only of them open no box. The
    // messages of all runs appear together once the series is through, instead of stopping it at
    // each value.
    const std::size_t end = collected.find_last_not_of(" \n\r\t");
    collected.resize(end == std::string::npos ? 0 : end + 1);
    if (!collected.empty())
        korvalen::CustomBigMessageBox(collected.c_str(), "OK", nullptr, nullptr, mb::IconWarning, "Spice Messages");
}

void AlterModel::Done()
{
    // Empty means no run got as far as sending values, so there is nothing to restore and no
    // question is asked.
    if (lastValue_.empty())
        return;
    const int answer = platform::messages().show("You have altered simulation parameters and results.\r\nDo you want "
                                                 "to restore the original values before exiting?",
                                                 "Restore?", mb::YesNo | mb::IconQuestion);
    if (answer != platform::id::Yes)
        return;
    SessionWork([&] { Restore(); });
}

void AlterModel::Restore()
{
    std::unique_ptr<AlterSession> session = link_.Session();
    if (!session)
        return;
    // The temperature goes back by the same command that the runs used.
    std::string restore = ValueCommand(initialValue_) + "run start";
    // The circuit is run again with the first value, so that results as well as the parameter
    // return to it; the derived vectors are removed afterwards, one command each.
    session->SendCommand(restore);
    for (const std::string& name : letVectorNames_)
        if (!name.empty())
            session->SendCommand("unlet " + name);
}

} // namespace browser
