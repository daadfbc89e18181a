#include "engine/engine_script.h"

#include "engine/deck_preparation.h"
#include "engine/ngspice_session.h"
#include "engine/output_listing.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "script/units/units.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <filesystem>

namespace engine {
namespace {

using script::ScriptPlot;
using script::ScriptVector;
using script::Words;

bool equalNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && platform::asciiLower(a) == platform::asciiLower(b);
}

// Commands that ngspice runs. The analyses among them make new plots.
constexpr std::array<std::string_view, 17> kAnalyses = {"run",    "op",   "tran",    "ac",      "dc",   "noise",
                                                        "disto",  "tf",   "sens",    "pz",      "sp",   "pss",
                                                        "resume", "meas", "measure", "fourier", "reset"};
constexpr std::array<std::string_view, 9> kSimulatorCommands = {"alter", "altermod", "alterparam", "show",  "showmod",
                                                                "save",  "option",   "options",    "delete"};
// The engine's own: live updates of the viewers off and on.
constexpr std::array<std::string_view, 2> kEngineCommands = {"trovaoff", "trovaon"};
// What a waveform reader asks for as x when it means the plot's own scale.
constexpr std::string_view kScaleName = "*";

template <std::size_t N>
bool among(const std::array<std::string_view, N>& list, std::string_view word)
{
    return !word.empty() && std::find(list.begin(), list.end(), word) != list.end();
}

bool isAnalysis(std::string_view word)
{
    return among(kAnalyses, word) && word != "reset";
}

// The interpreter's output during one call of execute.
class CaptureSink : public script::ScriptSink {
public:
    void output(std::string_view text) override
    {
        reply.output.append(text);
        reply.transcript.append(text);
    }
    void error(std::string_view text) override
    {
        reply.errors.append(text);
        reply.transcript.append(text);
    }
    void console(std::string_view text) override { output(text); }
    EngineScript::Reply reply;
};

// The engine has no graph documents: its plots show the two usual cursors,
// at the ends of the scale of each plot an analysis makes, so that the
// measurement script's functions between the cursors (trise, max,
// getcursory) take the whole run. Numbers print with the digits that the
// "numdgt" setting asks for. While a script's loops turn, the session's
// calls are served a few times a second, so that its Stop reaches a script
// that does not end by itself.
class EngineGraphHooks : public script::EndCursorsGraphHooks {
public:
    int calc_digits() override { return script::settings().numdgt + 3; }
    void serve_requests() override
    {
        const auto now = std::chrono::steady_clock::now();
        if (now - lastServed_ < std::chrono::milliseconds(100) || QCoreApplication::instance() == nullptr)
            return;
        lastServed_ = now;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }

private:
    std::chrono::steady_clock::time_point lastServed_{};
};

ScriptVector* newVector(ScriptPlot* plot, const std::string& name)
{
    ScriptVector* v = script::vec_alloc();
    v->name = name;
    v->flags = script::VEC_PERMANENT;
    v->plot = plot;
    v->next = plot->vectors;
    plot->vectors = v;
    script::vec_init_units(v, nullptr);
    return v;
}

void setData(ScriptVector* v, const SimVector& from)
{
    v->type = static_cast<script::VectorType>(from.type);
    if (from.complex) {
        script::ComplexData data(from.length());
        for (std::size_t i = 0; i < from.length(); ++i)
            data[i] = script::cplx(from.real[i], i < from.imag.size() ? from.imag[i] : 0.0);
        script::vec_set_complex(v, std::move(data));
    } else {
        script::vec_set_real(v, script::RealData(from.real.begin(), from.real.end()));
    }
}

ScriptPlot* findPlot(const std::string& name)
{
    for (ScriptPlot* p = script::plot_list(); p; p = p->next)
        if (p->name == name)
            return p;
    return nullptr;
}

// "set printmode = save": what print is given becomes a vector of the
// current plot instead of being printed (the batch scripts of the viewer's
// Monte Carlo and Sweep dialogs collect each run's result so).
bool printsAreSaved()
{
    std::string mode;
    return script::cp_getvar_string("printmode", mode) && platform::asciiLower(mode) == "save";
}

// Keeps value under name as the first vector of plot (replacing one of that
// name), where nextvector(null) finds it.
void keepFirst(ScriptPlot* plot, const std::string& name, const ScriptVector* value)
{
    // The one it replaces is left to the interpreter's clean-up.
    for (ScriptVector* v = plot->vectors; v; v = v->next)
        if (v->name == name && v != plot->default_scale && (v->flags & script::VEC_PERMANENT))
            v->flags = static_cast<std::uint16_t>(v->flags & ~script::VEC_PERMANENT);
    ScriptVector* kept = script::vec_copy(value);
    kept->name = name;
    kept->flags = static_cast<std::uint16_t>((kept->flags | script::VEC_PERMANENT) & ~script::VEC_SINGLE_VALUE);
    kept->plot = plot;
    kept->scale = nullptr;
    kept->next = plot->vectors;
    plot->vectors = kept;
    plot->keywords.insert(plot->keywords.begin(), name);
}

// A print whose words form one expression, with its value saved; false
// (the interpreter prints, and reports what is wrong) otherwise.
bool savePrinted(const Words& st)
{
    ScriptPlot* plot = script::plot_cur();
    if (plot == nullptr || st.size() < 2)
        return false;
    const Words words(st.begin() + 1, st.end());
    script::ParseNode* tree = script::parse_expression_list(words, 1);
    script::TreeGuard guard{tree};
    if (tree == nullptr || tree->next != nullptr)
        return false;
    const ScriptVector* value = script::ft_evaluate(tree);
    if (value == nullptr || value->length < 1)
        return false;
    std::string name;
    for (const std::string& w : words)
        name += w;
    keepFirst(plot, name, value);
    return true;
}

std::vector<ScriptVector*> vectorsInOrder(ScriptPlot* plot)
{
    std::vector<ScriptVector*> out;
    for (ScriptVector* v = plot ? plot->vectors : nullptr; v; v = v->next)
        out.push_back(v);
    std::reverse(out.begin(), out.end());
    return out;
}

// ngspice's messages of one command into the interpreter's streams: its
// standard output as output, its error stream as messages (notes, which
// tell of nothing wrong, as output).
void relayMessages(NgspiceSession& spice)
{
    for (const NgspiceSession::Message& m : spice.takeTaggedMessages()) {
        const bool note = m.text.rfind("Note:", 0) == 0;
        const std::string line = m.text + "\n";
        if (m.fromErrorStream && !note)
            script::script_fputs(line, script::Stream::Err);
        else
            script::script_fputs(line, script::Stream::Out);
    }
}

} // namespace

char commandClass(std::string_view word)
{
    const std::string w = platform::asciiLower(word);
    if (among(kAnalyses, w) || among(kSimulatorCommands, w))
        return 's';
    if (among(kEngineCommands, w))
        return 'e';
    return 'i';
}

struct EngineScript::InterpreterOutput {
    CaptureSink sink;
    EngineGraphHooks hooks;
};

EngineScript::EngineScript(NgspiceSession& spice)
    : interpreterOutput_(std::make_unique<InterpreterOutput>()),
      context_(&interpreterOutput_->sink, &interpreterOutput_->hooks), spice_(spice)
{
    script::ActiveScriptContext use(context_);
    script::set_simulator_hooks(this);
    // The netlists' commands are ngspice's: angles in radians unless the
    // variable "units" says degrees, and assignments as ngspice makes them.
    script::settings().degrees = false;
    script::settings().ngspice_let = true;
    // Units show through the rules of the install tree (volt per ampere
    // reads "ohms"); without them they show as they combine.
    if (!platform::installRoot().empty())
        script::unit_rules().LoadUnitRules(std::filesystem::path(platform::installRoot()) / "pv");
}

EngineScript::~EngineScript() = default;

EngineScript::Reply EngineScript::execute(std::string_view text)
{
    script::ActiveScriptContext use(context_);
    if (depth_ > 0) {
        const std::string refused = "Error: the simulator is busy; the commands were not run.\n";
        return {{}, refused, refused};
    }
    std::string lines;
    lines.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            lines += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            lines += c == '\0' ? ' ' : c;
        }
    }
    CaptureSink& sink = interpreterOutput_->sink;
    sink.reply = {};
    ++depth_;
    syncPlots(); // the commands work on what ngspice has made
    try {
        script::script_error_flag_set(0);
        script::run_script_text(lines);
    } catch (const script::ScriptNoMemory& e) {
        script::report_no_memory(e.bytes);
    }
    --depth_;
    script::script_error_flag_set(0);
    Reply reply = std::move(sink.reply);
    sink.reply = {};
    return reply;
}

bool EngineScript::Reply::failed() const
{
    std::size_t start = 0;
    while (start < errors.size()) {
        std::size_t end = errors.find('\n', start);
        if (end == std::string::npos)
            end = errors.size();
        const std::string_view line = std::string_view(errors).substr(start, end - start);
        const std::size_t first = line.find_first_not_of(" \t");
        if (first != std::string_view::npos && equalNoCase(line.substr(first, 5), "error"))
            return true;
        start = end + 1;
    }
    return false;
}

bool EngineScript::command(Words& st)
{
    if (st.empty())
        return false;
    const std::string word = platform::asciiLower(st[0]);
    if (word == "trovaoff" || word == "trovaon") {
        liveUpdates_ = word == "trovaon";
        return true;
    }
    if (word == "print" &&
        std::any_of(st.begin() + 1, st.end(), [](const std::string& w) { return !w.empty() && w[0] == '@'; })) {
        // Device parameters ("print @r1[resistance]") are the simulator's.
        return forward(word, st);
    }
    if (word == "print") {
        // "print spval <node>": the node's operating-point value.
        for (std::size_t i = 1; i + 1 < st.size(); ++i) {
            if (platform::asciiLower(st[i]) == "spval") {
                const std::string node = st[i + 1];
                st.erase(st.begin() + static_cast<std::ptrdiff_t>(i));
                if (node.find('(') == std::string::npos)
                    st[i] = "v(" + node + ")";
            }
        }
        return printsAreSaved() && savePrinted(st);
    }
    if (word == "set") {
        // The circuit temperature is the simulator's too.
        std::string assignment;
        for (std::size_t i = 1; i < st.size(); ++i)
            assignment += st[i];
        const std::string lower = platform::asciiLower(assignment);
        if ((lower.rfind("temp=", 0) == 0 || lower.rfind("tnom=", 0) == 0) && lower.size() > 5 &&
            lower.find_first_not_of("0123456789.+-eE", 5) == std::string::npos) {
            if (simulatorFree && !simulatorFree()) {
                script::script_fprintf(script::Stream::Err, "Error: the simulator is busy; %s is refused.\n",
                                       lower.c_str());
                return true;
            }
            spice_.takeTaggedMessages();
            spice_.command("option " + lower);
            relayMessages(spice_);
        }
        return false;
    }
    if (commandClass(word) != 's')
        return false;
    return forward(word, st);
}

namespace {

// The value an alter command gives, as ngspice reads it: a number, or an
// expression over the commands' vectors ("alter r1 = r_act", "alter r1
// r_act*2"), whose value the engine writes in its place since ngspice does
// not see the interpreter's vectors. The words stay as they are when the
// value is a number, a vector in brackets or cannot be evaluated.
Words withAlterValue(Words words)
{
    const auto equals = std::find(words.begin(), words.end(), "=");
    // "alter dev = value", "alter dev param = value", "alter dev value".
    std::size_t first = equals != words.end() ? static_cast<std::size_t>(equals - words.begin()) + 1 : words.size() - 1;
    if (words.size() < 3 || first >= words.size() || first < 2)
        return words;
    const Words value(words.begin() + static_cast<std::ptrdiff_t>(first), words.end());
    double number = 0;
    if (value.size() == 1 && script::numparse_word(value.front(), number))
        return words;
    if (value.front().front() == '[' || value.front().front() == '"')
        return words;
    script::ParseNode* tree = script::parse_expression_list(value, 1);
    script::TreeGuard guard{tree};
    ScriptVector* result = tree && !tree->next ? script::ft_evaluate(tree) : nullptr;
    if (result == nullptr || result->length < 1 || !result->is_real())
        return words;
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", result->realpart(0));
    words.resize(first);
    words.push_back(text);
    return words;
}

} // namespace

bool EngineScript::forward(const std::string& word, const Words& given)
{
    const Words st = word == "alter" || word == "altermod" ? withAlterValue(given) : given;
    if (simulatorFree && !simulatorFree()) {
        script::script_fprintf(script::Stream::Err, "Error: the simulator is busy; %s is refused.\n", word.c_str());
        return true;
    }
    // "run" takes no file name here: the engine writes its own files. The
    // words go on as ngspice's reader gives a command on: without blanks
    // around "=" ("val=0.5"; its "meas" takes no other form).
    const std::string text = word == "run" ? std::string("run") : equalsJoined(script::words_join(st));
    if (!commandAllowed(text)) {
        script::script_fprintf(script::Stream::Err, "Warning: command refused: %s\n", text.c_str());
        return true;
    }
    spice_.takeTaggedMessages();
    // Measurements and Fourier analyses work on the current plot.
    if (word == "meas" || word == "measure" || word == "fourier") {
        if (ScriptPlot* cur = script::plot_cur();
            cur && std::any_of(synced_.begin(), synced_.end(), [cur](const auto& s) { return s.first == cur->name; })) {
            spice_.command("setplot " + cur->name);
            spice_.takeTaggedMessages();
        }
    }
    spice_.command(text);
    if (isAnalysis(word) && analysisDone)
        analysisDone();
    relayMessages(spice_);
    if (isAnalysis(word))
        syncPlots();
    return true;
}

void EngineScript::syncPlots()
{
    script::ActiveScriptContext use(context_);
    const std::vector<std::string> names = spice_.plots(); // oldest first
    ScriptPlot* newest = nullptr;
    for (const std::string& name : names) {
        auto seen = std::find_if(synced_.begin(), synced_.end(), [&](const auto& s) { return s.first == name; });
        ScriptPlot* plot = seen != synced_.end() ? findPlot(name) : nullptr;
        if (seen != synced_.end() && plot == nullptr)
            continue; // the plot was destroyed by a script
        // A plot unchanged since the last time needs nothing.
        if (plot != nullptr) {
            const NgspiceSession::Shape shape = spice_.plotShape(name);
            if (shape.vectors == seen->second.vectors && shape.points == seen->second.points)
                continue;
        }
        const SimPlot sim = spice_.plot(name);
        const PlotLayout layout = layoutPlot(sim);
        if (plot == nullptr) {
            plot = new ScriptPlot();
            plot->name = name;
            plot->title = title_;
            plot->type_name = name;
            if (!spice_.busy())
                if (std::string type = spice_.plotHeader(name).type; !type.empty())
                    plot->type_name = std::move(type);
            plot->date = script::plot_date_now();
            script::plot_link(plot);
            script::cp_addkword(8, plot->name);
            synced_.emplace_back(name, Seen{});
            seen = synced_.end() - 1;
            newest = plot;
        }
        for (std::size_t i = 0; i < sim.vectors.size(); ++i) {
            const bool isScale = static_cast<int>(i) == layout.scale;
            const std::string vectorName = listingName(sim, sim.vectors[i], isScale);
            ScriptVector* v = nullptr;
            for (ScriptVector* w = plot->vectors; w; w = w->next)
                if (w->name == vectorName)
                    v = w;
            if (v == nullptr)
                v = newVector(plot, vectorName);
            setData(v, sim.vectors[i]);
            if (isScale)
                plot->default_scale = v;
        }
        plot->keywords.clear();
        for (ScriptVector* v = plot->vectors; v; v = v->next)
            plot->keywords.push_back(v->name);
        plot->keywords.push_back("all");
        const NgspiceSession::Shape shape = spice_.plotShape(name);
        seen->second = {shape.vectors, shape.points};
    }
    if (newest != nullptr)
        script::plot_cur_set(newest);
}

std::vector<std::string> EngineScript::plotNames()
{
    script::ActiveScriptContext use(context_);
    syncPlots();
    std::vector<std::string> names;
    for (ScriptPlot* p = script::plot_list(); p; p = p->next)
        if (p != script::plot_constants() || batchLoaded_)
            names.push_back(p->name);
    return names;
}

BatchLoad EngineScript::loadBatch(const std::vector<BatchRun>& runs)
{
    script::ActiveScriptContext use(context_);
    batchLoaded_ = true;
    return loadMonteCarloResults(runs);
}

std::string EngineScript::currentPlot()
{
    script::ActiveScriptContext use(context_);
    syncPlots();
    ScriptPlot* cur = script::plot_cur();
    return cur ? cur->name : std::string();
}

bool EngineScript::selectPlot(const std::string& name)
{
    script::ActiveScriptContext use(context_);
    if (name.empty() || script::plot_find_match(name) == nullptr)
        return false;
    return script::setplot(name);
}

std::string EngineScript::vectorList()
{
    script::ActiveScriptContext use(context_);
    syncPlots();
    std::string list;
    ScriptPlot* cur = script::plot_cur();
    for (ScriptVector* v : vectorsInOrder(cur)) {
        // The temporaries of the last command's expressions are no vectors
        // of the plot (they go when the interpreter next collects them).
        if (!(v->flags & script::VEC_PERMANENT))
            continue;
        list += v->name;
        char flags = 0;
        if (!v->is_real())
            flags |= 0x01;
        if (cur->default_scale == v)
            flags |= 0x04;
        if (flags != 0)
            list += flags;
        list += '\n';
    }
    return list;
}

ScriptVector* EngineScript::findVector(const std::string& name)
{
    ScriptPlot* cur = script::plot_cur();
    if (cur == nullptr || name.empty())
        return nullptr;
    for (const std::string& candidate : {name, script::param_ref_rewrite(name)})
        for (ScriptVector* v = cur->vectors; v; v = v->next)
            if (equalNoCase(v->name, candidate))
                return v;
    // Names that the interpreter resolves itself (vector aliases of let).
    ScriptVector* found = script::vec_get(name);
    return found != nullptr && found->has_data() ? found : nullptr;
}

int EngineScript::vectorLength(const std::string& name)
{
    script::ActiveScriptContext use(context_);
    syncPlots();
    const ScriptVector* v = findVector(name);
    if (v == nullptr)
        if (const ScriptPlot* plot = plotNamed(name))
            v = plot->default_scale;
    return v ? v->length : -1;
}

// A plot by its whole name ("tran1"), as the plot list gives it; a reader
// asks for a plot's point count by that name.
ScriptPlot* EngineScript::plotNamed(const std::string& name)
{
    for (ScriptPlot* p = script::plot_list(); p; p = p->next)
        if (!name.empty() && equalNoCase(p->name, name) && (p != script::plot_constants() || batchLoaded_))
            return p;
    return nullptr;
}

std::shared_ptr<filters::CPlotImageData> EngineScript::vectorData(const std::string& x, const std::string& y,
                                                                  std::int32_t start, std::int32_t count)
{
    script::ActiveScriptContext use(context_);
    if (start < 0 || count < 0)
        return nullptr;
    syncPlots();
    ScriptPlot* cur = script::plot_cur();
    ScriptVector* yv = findVector(y);
    // No x, or "*" (a reader's name for the sweep), is the plot's scale.
    const bool scale = x.empty() || x == kScaleName;
    ScriptVector* xv = scale ? (cur ? cur->default_scale : nullptr) : findVector(x);
    if (yv == nullptr || (!scale && xv == nullptr))
        return nullptr;
    filters::PlotImage image;
    image.source = source_;
    image.date = cur->date;
    image.plotName = cur->name;
    image.plotType = cur->type_name;
    const auto fill = [start, count](filters::PlotImageAxis& axis, ScriptVector* v, const std::string& asked) {
        axis.name = asked.empty() ? v->name : asked;
        axis.unitCode = filters::unitCodeForName(axis.name);
        axis.complex = !v->is_real();
        const auto first = static_cast<std::size_t>(std::min<std::int32_t>(start, v->length));
        const auto last = static_cast<std::size_t>(std::min<std::int64_t>(std::int64_t{start} + count, v->length));
        axis.values.reserve((last - first) * (axis.complex ? 2 : 1));
        for (std::size_t i = first; i < last; ++i) {
            if (axis.complex)
                axis.addComplex(v->cx()[i].real(), v->cx()[i].imag());
            else
                axis.addReal(v->re()[i]);
        }
    };
    if (xv != nullptr)
        fill(image.axes[0], xv, scale ? std::string() : x);
    fill(image.axes[1], yv, y);
    return std::make_shared<filters::CPlotImageData>(std::move(image));
}

} // namespace engine
