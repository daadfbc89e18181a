// An import filter for the Add Waveform tests: it serves plots and vectors
// from tables, makes points as it is asked (x = i microseconds, y = i), and
// records every call in order.
#pragma once

#include "filters/frame/import_filter.h"
#include "filters/plotimage/plot_image.h"
#include "viewer/dialogs/add_trace_model.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace addtrace_test {

// Stands in for a real import filter and for the dialog's surroundings, so that a test can set
// every answer beforehand and read afterwards what was asked. The overrides answer from public
// tables and log a text with the name and arguments through record. Point data is not stored:
// GetVectorData has block compute it from the index, and block passes the plot "ac1" on to
// ac_block. FakeHost gives out its one filter for each creation request and collects messages,
// captions and prompts in its own lists.
class RecordingFilter : public filters::ImportFilter {
public:
    std::vector<std::string> calls;
    std::string source = "/work/rc.out";
    // A further plot needs an entry here, in vectors and in lengths; without them Vectors reports
    // an invalid analysis and the length is 0.
    std::string plots = "op1\ntran1";
    std::map<std::string, std::string> vectors = {{"tran1", "v(out)\nv(in)\ntime\x04"}, {"op1", "v(out)"}};
    std::map<std::string, std::int32_t> lengths = {{"tran1", 250000}, {"op1", 1}};
    std::string usable_filters = "Voltages\nCurrents\nOther";
    std::string recommended = "TF";
    std::string modifiers;
    std::int32_t load_code = 0;
    // A code other than 0 makes GetVectorData return it and leave the caller's object untouched.
    std::int32_t data_code = 0;
    // The block that starts here has one y point fewer than x points (-1: none).
    std::int32_t short_block_at = -1;
    // Vectors and GetVectorData fail as a filter whose program has gone.
    bool gone = false;

    // The call is logged whatever load_code says, so failed loads show up in calls too.
    std::int32_t Load(const std::string& name) override { return record("Load(" + name + ")", load_code); }
    std::int32_t Plots(std::string& out) override
    {
        out = plots;
        return record("Plots", 0);
    }
    std::int32_t Vectors(const std::string& plot, std::string& out) override
    {
        // This throws before the call is logged, so a Vectors call on a gone filter leaves no
        // entry; GetVectorData logs first and then throws.
        fail_when_gone();
        // Testing count first keeps operator[] from adding an empty entry for an unknown plot.
        out = vectors.count(plot) ? vectors[plot] : "";
        return record("Vectors(" + plot + ")", vectors.count(plot) ? 0 : filters::kFilterInvalidAnalysis);
    }
    std::string UsableFilters() override { return record("UsableFilters", usable_filters); }
    std::string RecommendedFilters() override { return record("RecommendedFilters", recommended); }
    void SetFilters(const std::string& f) override { record("SetFilters(" + f + ")", 0); }
    std::string GetSource() override { return record("GetSource", source); }
    void SetBasePath(const std::string& p) override { record("SetBasePath(" + p + ")", 0); }
    std::string UsableModifiers(const std::string& plot) override
    {
        return record("UsableModifiers(" + plot + ")", modifiers);
    }
    void SetModifier(std::int32_t axis, const std::string& m) override
    {
        record("SetModifier(" + std::to_string(axis) + "," + m + ")", 0);
    }
    std::int32_t GetVectorLength(const std::string& plot) override
    {
        return record("GetVectorLength(" + plot + ")", lengths.count(plot) ? lengths[plot] : 0);
    }
    std::int32_t GetVectorData(const std::string& plot, const std::string& x, const std::string& y,
                               const std::string& z, std::int32_t start, std::int32_t count,
                               filters::DataObjectSlot& object) override
    {
        // An empty z leaves two commas in a row, for example
        // "GetVectorData(tran1,time,v(out),,0,1000)".
        record("GetVectorData(" + plot + "," + x + "," + y + "," + z + "," + std::to_string(start) + "," +
                   std::to_string(count) + ")",
               0);
        fail_when_gone();
        if (data_code != 0)
            return data_code;
        // Each request gets an object of its own, so blocks handed out earlier are not changed by
        // later ones.
        object = std::make_shared<filters::CPlotImageData>(block(plot, y, start, count));
        return 0;
    }

    filters::PlotImage block(const std::string& plot, const std::string& y, std::int32_t start,
                             std::int32_t count) const
    {
        if (plot == "ac1")
            return ac_block(y, start, count);
        filters::PlotImage image;
        image.source = source;
        image.plotName = plot;
        image.plotType = "Transient Analysis";
        image.axes[0].name = "time";
        image.axes[0].unitCode = filters::UnitCode::Time;
        image.axes[1].name = y;
        image.axes[1].unitCode = filters::UnitCode::Voltage;
        // The method is const, so the map is read with at; operator[] could insert and would not
        // compile.
        const auto length = lengths.count(plot) ? lengths.at(plot) : 0;
        // The block is cut at the plot's end: with length 250000, start 249000 and count 2000 it
        // holds 1000 points. A start at or past the end gives an image with axes but no points.
        const std::int32_t end = std::min(length, start + count);
        for (std::int32_t i = start; i < end; ++i) {
            image.axes[0].addReal(i * 1e-6);
            // Only the last y of the chosen block is left out, so x has one value more than y
            // there.
            if (!(start == short_block_at && i == end - 1))
                image.axes[1].addReal(i);
        }
        return image;
    }

    // The AC plot as an output listing gives it: real frequencies of a sweep
    // (from 10 Hz, with kAcStep between points: by decade or linear) and the
    // complex kAcValue at every point.
    filters::PlotImage ac_block(const std::string& y, std::int32_t start, std::int32_t count) const
    {
        filters::PlotImage image;
        image.source = source;
        image.plotName = "ac1";
        image.plotType = "AC Analysis";
        image.axes[0].name = "frequency";
        image.axes[0].unitCode = filters::UnitCode::Frequency;
        image.axes[1].name = y;
        image.axes[1].unitCode = filters::UnitCode::Voltage;
        image.axes[1].complex = true;
        // at throws if the test has set no length for "ac1", which the default table doesn't hold.
        const std::int32_t end = std::min(lengths.at("ac1"), start + count);
        for (std::int32_t i = start; i < end; ++i) {
            // The index counts from the start of the sweep and not of the block, so later blocks
            // carry on where the earlier ones ended. Point 10 is at 100 Hz by decade and at 1010
            // Hz in the linear sweep.
            image.axes[0].addReal(ac_decade ? 10 * std::pow(10.0, i / 10.0) : 10.0 + 100.0 * i);
            image.axes[1].addComplex(kAcValue.real(), kAcValue.imag());
        }
        return image;
    }
    // The magnitude is exactly 5.
    static constexpr std::complex<double> kAcValue{3, 4};
    // The AC sweep's frequencies: 10 points a decade, else 100 Hz apart.
    bool ac_decade = true;

    // The calls of one name, in order.
    std::vector<std::string> calls_of(const std::string& name) const
    {
        std::vector<std::string> out;
        // The name is matched as a prefix at position 0, so "GetVector" would collect both the
        // length and the data calls.
        for (const std::string& c : calls)
            if (c.rfind(name, 0) == 0)
                out.push_back(c);
        return out;
    }

private:
    void fail_when_gone() const
    {
        if (gone)
            throw platform::DispatchError(platform::DispatchStatus::ServerUnavailable, "the filter has gone");
    }
    // Handing the result through lets an override log and answer in one return statement.
    template <typename T>
    T record(std::string call, T result)
    {
        calls.push_back(std::move(call));
        return result;
    }
};

// The dialog's surroundings: a launcher view, the filter double, files
// that exist, and the messages shown.
class FakeHost : public viewerdlg::AddTraceHost {
public:
    // The same object is returned for every ProgID, so a test can fill its tables before the
    // dialog asks for a filter and read its calls later.
    std::shared_ptr<RecordingFilter> filter = std::make_shared<RecordingFilter>();
    viewerdlg::LauncherView view;
    std::vector<std::string> existing_files;
    std::vector<std::string> created;
    std::vector<std::string> messages;
    std::vector<std::string> captions;
    int beeps = 0;
    bool creation_fails = false;
    std::vector<std::string> number_prompts;
    std::optional<double> number_answer; // nullopt: the user cancels

    viewerdlg::LauncherView Launcher() const override { return view; }
    std::shared_ptr<platform::Dispatch> CreateFilter(const std::string& prog_id) override
    {
        // The ProgID is noted also when the creation is set to fail and null is returned.
        created.push_back(prog_id);
        return creation_fails ? nullptr : filter;
    }
    bool FileExists(const std::string& path) const override
    {
        // Paths are compared as exact text, and with the empty default list no file exists.
        return std::find(existing_files.begin(), existing_files.end(), path) != existing_files.end();
    }
    std::string ProgramFolder() const override { return "/opt/korvalen/pv"; }
    std::vector<std::string> dsp_messages;
    int dsp_message_closes = 0;
    bool ShowDspMessage(const std::string& text, const std::string& caption) override
    {
        dsp_messages.push_back(text);
        // captions is shared with MessageBox, so its indexes match those of messages only while no
        // DSP message has been shown.
        captions.push_back(caption);
        return true;
    }
    void CloseDspMessage() override { ++dsp_message_closes; }
    std::optional<double> AskNumber(const std::string& prompt) override
    {
        number_prompts.push_back(prompt);
        return number_answer;
    }
    void MessageBox(const std::string& text, const std::string& caption) override
    {
        messages.push_back(text);
        captions.push_back(caption);
    }
    void Beep() override { ++beeps; }
};

} // namespace addtrace_test
