// Raw data files: files written by ngspice load with the values it wrote,
// our own files round-trip, and damaged files give their messages.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "script/script.h"
#include "script/tests/test_support.h"

using namespace script;

namespace {

using script_test::read_file;

// Input files are read in place from the data folder; what the tests write goes to tmp() instead.
// KORVALEN_TEST_DATA comes from the build, so the folder does not depend on the working directory.
std::string data_path(const std::string& name)
{
    return std::string(KORVALEN_TEST_DATA) + "/" + name;
}

// Gives a test its own script session, whose messages collect in sink.transcript, and its own
// directory on disk. Commands go through run(); plots and vectors are then inspected through the
// script library's own functions. The transcript keeps growing until it is cleared, so a test that
// looks for one command's message clears it first.
class Raw : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test's name keeps the directories of different tests apart: with seed 0,
        // PrecisionPaddingAndDims works in script_raw_0_PrecisionPaddingAndDims under the system's
        // temporary folder.
        dir = std::filesystem::temp_directory_path() /
              ("script_raw_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    // Runs while the session still exists, since the fixture's members are destroyed only after
    // TearDown. It removes whatever the test left in the directory, not just files it knows by
    // name.
    void TearDown() override { std::filesystem::remove_all(dir); }
    void run(const std::string& line) { cp_evloop(line); }
    // Only builds the path and creates nothing, which the tests that need a missing file or folder
    // rely on.
    std::string tmp(const std::string& name) const { return (dir / name).string(); }

    // Declared before the session, which is given its address: members are destroyed in reverse
    // order, so the sink outlives the session that may write to it.
    StringSink sink;
    ScriptSession session{&sink};
    std::filesystem::path dir;
};

// One value expected from a loaded file: the point at a zero-based index, with im left at 0 for
// real vectors, and the length the whole vector must have.
struct Sample {
    const char* file;
    const char* plot_type;
    const char* vector;
    int index;
    double re, im;
    int length;
};

TEST_F(Raw, NgspiceFilesLoadWithTheirValues)
{
    // Text and binary forms appear for both real and complex plots, because they take their values
    // differently. The op case is the smallest plot, a single point, so its only index is 0.
    const Sample samples[] = {
        {"tran_ascii.raw", "transient analysis", "v(out)", 5, 1.289925203648838e-05, 0, 68},
        {"tran_ascii.raw", "transient analysis", "i(v1)", 5, -1.599871007479635e-04, 0, 68},
        {"tran_bin.raw", "transient analysis", "v(out)", 5, 1.289925203648838e-05, 0, 68},
        {"tran_bin.raw", "transient analysis", "time", 5, 1.6e-10, 0, 68},
        {"ac_ascii.raw", "ac analysis", "v(out)", 3, 9.620209357541625e-01, -1.911456379958697e-01, 7},
        {"ac_bin.raw", "ac analysis", "v(out)", 3, 9.620209357541625e-01, -1.911456379958697e-01, 7},
        {"ac_bin.raw", "ac analysis", "frequency", 3, 3.162277660168378e+04, 0, 7},
        {"dc_ascii.raw", "dc transfer characteristic", "v(out)", 1, 0.5, 0, 3},
        {"op_ascii.raw", "operating point", "v(in)", 0, 0, 0, 1},
    };
    for (const auto& s : samples) {
        // Asserts rather than expects: after a failed load plot_cur() would still be an earlier
        // plot, and the checks below would judge the wrong one.
        ASSERT_TRUE(load_raw_file(data_path(s.file))) << s.file << sink.transcript;
        ScriptPlot* p = plot_cur();
        EXPECT_EQ(p->type_name, s.plot_type) << s.file;
        ScriptVector* v = vec_get(s.vector);
        ASSERT_NE(v, nullptr) << s.file << " " << s.vector;
        EXPECT_EQ(v->length, s.length);
        EXPECT_TRUE(v->flags & VEC_PERMANENT);
        // cxpart serves real and complex vectors alike; for a real one the imaginary part is 0, so
        // one table covers both kinds.
        cplx c = v->cxpart(s.index);
        EXPECT_DOUBLE_EQ(c.real(), s.re) << s.file << " " << s.vector;
        EXPECT_DOUBLE_EQ(c.imag(), s.im) << s.file << " " << s.vector;
    }
    // Text and binary forms hold the same numbers (the text to 16 digits).
    ASSERT_TRUE(load_raw_file(data_path("tran_ascii.raw")));
    // This pointer is still used after the next load, because loading adds a plot to the list and
    // leaves the earlier ones in place.
    ScriptPlot* a = plot_cur();
    ASSERT_TRUE(load_raw_file(data_path("tran_bin.raw")));
    ScriptPlot* b = plot_cur();
    for (const char* n : {"time", "v(in)", "v(out)", "i(v1)"}) {
        ScriptVector* x = vec_find_in_plot(a, n);
        ScriptVector* y = vec_find_in_plot(b, n);
        // Equal lengths are asserted first, since the loop below runs to x's length and indexes
        // both vectors.
        ASSERT_TRUE(x && y && x->length == y->length) << n;
        // The tolerance is relative above magnitude 1 and absolute below it: a value of 5 may
        // differ by 5e-14, a time of 1.6e-10 by 1e-14.
        for (int i = 0; i < x->length; ++i)
            EXPECT_NEAR(x->realpart(i), y->realpart(i), 1e-14 * std::max(1.0, std::fabs(y->realpart(i)))) << n;
    }
    EXPECT_EQ(a->default_scale->name, "time");
}

TEST_F(Raw, OwnFilesRoundTripInBothForms)
{
    run("setplot new");
    // As the first vector of the new plot, t becomes its default scale. The write below names only
    // y and z, yet t must be found in the loaded plot, so write has to add the scale by itself.
    run("compose t values 0 1e-9 2e-9");
    run("let y = t * 2");
    // A single complex vector makes the whole file complex, so y and t are stored with imaginary
    // parts too. At t = 1e-9 z is 1e-9 + 2e-9j, the pair checked below.
    run("let z = (1,2) * t");
    for (const char* ft : {"ascii", "binary"}) {
        std::string path = tmp(std::string("rt_") + ft + ".raw");
        run(std::string("set filetype = ") + ft);
        run("write " + path + " y z");
        ASSERT_TRUE(load_raw_file(path)) << sink.transcript;
        ScriptPlot* p = plot_cur();
        ScriptVector* t = vec_find_in_plot(p, "t");
        ScriptVector* y = vec_find_in_plot(p, "y");
        ScriptVector* z = vec_find_in_plot(p, "z");
        ASSERT_TRUE(t && y && z) << sink.transcript;
        EXPECT_EQ(p->default_scale, t);
        // Compares pointers: t must be the head of the plot's vector list, ahead of y and z,
        // although it was not named in the write command.
        EXPECT_EQ(p->vectors, t); // the scale is variable 0
        EXPECT_DOUBLE_EQ(y->cxpart(2).real(), 4e-9);
        EXPECT_DOUBLE_EQ(z->cxpart(1).real(), 1e-9);
        EXPECT_DOUBLE_EQ(z->cxpart(1).imag(), 2e-9);
        // The real scale went through a complex file, so its imaginary part must come back as
        // exactly 0.
        EXPECT_DOUBLE_EQ(t->cxpart(1).imag(), 0.0);
        // Loading made the file's plot current, so another plot is selected before the next form
        // is written.
        run("setplot unknown1");
    }
    std::string text = read_file(tmp("rt_ascii.raw"));
    EXPECT_NE(text.find("Flags: complex\n"), std::string::npos);
    // A line starts with the point's index, then the value of variable 0, here t at point 1. The
    // 15 decimals give 16 significant digits, and the real scale gets 0.0 as its imaginary part.
    EXPECT_NE(text.find(" 1\t1.000000000000000e-09,0.0\n"), std::string::npos) << text;
}

TEST_F(Raw, PrecisionPaddingAndDims)
{
    run("setplot new");
    run("compose t values 0 1 2 3");
    // Shorter than the four points of t on purpose: without padding, only its two values are
    // written, and its variable line has to carry dims=2 so that a reader knows where it stops.
    run("compose s values 5 6");
    // Three digits after the point, so the first value of t appears as 0.000e+00. No filetype is
    // set in this test; the checks on the text rely on the default form being ascii.
    run("set rawfileprec = 3");
    run("set nopadding");
    std::string path = tmp("short.raw");
    run("write " + path + " t s");
    std::string text = read_file(path);
    EXPECT_NE(text.find("Flags: real unpadded\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\t0.000e+00\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" dims=2"), std::string::npos) << text;
    ASSERT_TRUE(load_raw_file(path));
    ScriptVector* s = vec_find_in_plot(plot_cur(), "s");
    ASSERT_NE(s, nullptr);
    // The length comes from the dims=2 on the vector's own line, not from the four points in the
    // file's header.
    EXPECT_EQ(s->length, 2);
    EXPECT_DOUBLE_EQ(s->realpart(1), 6);
}

// The return value and the message are separate expectations: a file can report an error and still
// load, with loads true, when a plot could be made from its header.
struct BadFile {
    const char* name;
    const char* content;
    const char* message;
    bool loads;
};

TEST_F(Raw, DamagedFilesGiveTheirMessages)
{
    // Refused outright are a file with no plot name, one with an unknown header line and one with
    // a negative point count. The others load with a message. In badvalue the second point starts
    // with an unreadable value; baddims announces 3 * 3 = 9 values for 4 points; ninedims has a
    // product that fits but one dimension beyond the limit of 8. In huge, a point needs two 8-byte
    // values and only 8 bytes follow the header.
    const BadFile cases[] = {
        {"noplot.raw", "Title: x\nValues:\n 0 1\n", "Error: no plot name given\n", false},
        {"strange.raw", "Title: x\nPlotname: Transient\nWhat is this\n",
         "Error: strange line in rawfile -- load aborted\n", false},
        {"badvalue.raw",
         "Plotname: Transient Analysis\nFlags: real\nNo. Variables: 2\nNo. Points: 2\nVariables:\n"
         "\t0\ttime\ttime\n\t1\tv\tvoltage\nValues:\n 0\t0\n\t1\n 1\tzz\n",
         "Error: bad rawfile\n", true},
        {"badflag.raw",
         "Plotname: Transient\nFlags: real wobbly\nNo. Variables: 0\nNo. Points: 0\nVariables:\nValues:\n",
         "Warning: unknown flag wobbly\n", true},
        {"baddims.raw",
         "Plotname: Transient\nFlags: real\nNo. Variables: 1\nNo. Points: 4\nDimensions: 3,3\nVariables:\n"
         "\t0\tx\tvoltage\nValues:\n 0 1\n 1 2\n 2 3\n 3 4\n",
         "Warning: dimensions inconsistent with no. of points, ignored.\n", true},
        {"badvar.raw", "Plotname: Transient\nFlags: real\nNo. Variables: 1\nNo. Points: 0\nVariables:\n\t0\tonly\n",
         "Error: bad var line \t0\tonly\n", true},
        {"huge.raw",
         "Plotname: Transient\nFlags: real\nNo. Variables: 2\nNo. Points: 2000000000\nVariables:\n"
         "\t0\ttime\ttime\n\t1\tv\tvoltage\nBinary:\n12345678",
         "Error: bad rawfile\n", true},
        {"negative.raw", "Plotname: T\nFlags: real\nNo. Variables: 1\nNo. Points: -5\nVariables:\n\t0\tx\tvoltage\n",
         "Error: bad rawfile\n", false},
        {"ninedims.raw",
         "Plotname: T\nFlags: real\nNo. Variables: 1\nNo. Points: 1\nDimensions: 1,1,1,1,1,1,1,1,1\nVariables:\n"
         "\t0\tx\tvoltage\nValues:\n 0 1\n",
         "Error: maximum of 8 dimensions allowed.\n", true},
        {"misplaced.raw", "Command: rm -rf /\nPlotname: T\nVariables:\n", "Error: misplaced Command: line\n", true},
    };
    for (const auto& c : cases) {
        std::string path = tmp(c.name);
        // The stream is a temporary that closes at the end of this statement, so the content is on
        // disk before the load. Binary mode keeps the line ends and bytes as given.
        std::ofstream(path, std::ios::binary) << c.content;
        // Several cases expect the same "Error: bad rawfile" text, so a message left from an
        // earlier case would let a later one pass.
        sink.transcript.clear();
        EXPECT_EQ(load_raw_file(path), c.loads) << c.name << "\n" << sink.transcript;
        EXPECT_NE(sink.transcript.find(c.message), std::string::npos) << c.name << "\n" << sink.transcript;
    }
}

TEST_F(Raw, FailedWriteLeavesTheOldFile)
{
    run("setplot new");
    run("compose t values 1 2");
    std::string path = tmp("keep.raw");
    run("write " + path + " t");
    // Kept to prove later that a rewrite changed the file; the assertion below rules out comparing
    // against an empty read.
    std::string before = read_file(path);
    ASSERT_FALSE(before.empty());
    sink.transcript.clear();
    run("write " + tmp("no/such/folder/x.raw") + " t");
    EXPECT_NE(sink.transcript.find("Error: can't write " + tmp("no/such/folder/x.raw") +
                                   ": the file or its folder does not exist.\n"),
              std::string::npos)
        << sink.transcript;
    // Rewriting replaces the file whole; no temporary file stays behind.
    run("compose t values 3 4 5");
    // t now has three values instead of two, so a successful write must change the file's content.
    run("write " + path + " t");
    EXPECT_NE(read_file(path), before);
    // Counts the regular files directly in the test's directory. Only keep.raw may be there:
    // neither the failed write nor the rewrite may leave a second one.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        files += e.is_regular_file();
    EXPECT_EQ(files, 1);
}

TEST_F(Raw, TruncatedBinaryFileKeepsWhatItHas)
{
    std::string full = read_file(data_path("tran_bin.raw"));
    std::string path = tmp("cut.raw");
    // The header still announces 68 points, while the last 100 bytes of the values are gone.
    std::ofstream(path, std::ios::binary) << full.substr(0, full.size() - 100);
    ASSERT_TRUE(load_raw_file(path));
    EXPECT_NE(sink.transcript.find("Error: bad rawfile\n"), std::string::npos);
    EXPECT_NE(sink.transcript.find(" of the 68 points announced were read.\n"), std::string::npos);
    // Every vector holds the whole points that were read, no made-up zeros.
    ScriptPlot* cut = plot_cur();
    ScriptVector* v = vec_find_in_plot(cut, "v(out)");
    ASSERT_NE(v, nullptr);
    // A point holds at least the four vectors compared in the first test, 4 * 8 = 32 bytes, so 100
    // bytes reach into at most four points (100 / 32 = 3.125). That leaves 64 or more of the 68,
    // inside these bounds.
    EXPECT_GT(v->length, 60);
    EXPECT_LT(v->length, 68);
    // The cut may fall in the middle of a point, where the first vectors have a value and the
    // later ones do not. An incomplete point must be dropped from all of them, so their lengths
    // agree and match the stored data.
    for (ScriptVector* w = cut->vectors; w; w = w->next) {
        EXPECT_EQ(w->length, v->length) << w->name;
        ASSERT_NE(w->real_data, nullptr);
        EXPECT_EQ(w->real_data->size(), static_cast<std::size_t>(w->length)) << w->name;
    }
    ASSERT_TRUE(load_raw_file(data_path("tran_bin.raw")));
    ScriptVector* whole = vec_find_in_plot(plot_cur(), "v(out)");
    ASSERT_NE(whole, nullptr);
    EXPECT_DOUBLE_EQ(v->realpart(5), 1.289925203648838e-05);
    // Exact equality is right here, since both files hold the same bytes for this point. It is the
    // last one kept, where a value shifted or half read by the cut would show.
    EXPECT_EQ(v->realpart(v->length - 1), whole->realpart(v->length - 1));
}

TEST_F(Raw, CommandLinesAreRecordedNotRun)
{
    std::string path = tmp("cmd.raw");
    // The Command and Option lines stand after Plotname, because they are attached to the plot
    // that line starts; a Command line before it is reported as misplaced.
    std::ofstream(path, std::ios::binary)
        << "Title: t\nPlotname: Transient Analysis\nCommand: echo INJECTED\nOption: reltol = 0.001\n"
           "Flags: real\nNo. Variables: 1\nNo. Points: 1\nVariables:\n\t0\ttime\ttime\nValues:\n 0\t1\n";
    ASSERT_TRUE(load_raw_file(path));
    // If the command had been run, echo would have put the word and a line end in the transcript.
    EXPECT_EQ(sink.transcript.find("INJECTED\n"), std::string::npos);
    ASSERT_EQ(plot_cur()->commands.size(), 1u);
    EXPECT_EQ(plot_cur()->commands[0], "echo INJECTED");
    ASSERT_NE(plot_cur()->options, nullptr);
    EXPECT_EQ(plot_cur()->options->name, "reltol");
    sink.transcript.clear();
    // An option read from the file answers as a variable while its plot is current, and expands to
    // the text as it stood in the file.
    run("echo $reltol");
    EXPECT_EQ(sink.transcript, "0.001\n");
    // The recorded command is written back.
    std::string out = tmp("cmd2.raw");
    // Written to a second file, so that finding the command there shows it came from the plot and
    // not from the input.
    run("write " + out + " time");
    EXPECT_NE(read_file(out).find("Command: echo INJECTED\n"), std::string::npos);
}

// The words after a variable's type: a units group, limits, colour, grid,
// plot kind, scale and own dimensions are read and written back; a word
// that is none of them is reported.
TEST_F(Raw, VariableAttributesRoundTrip)
{
    std::string path = tmp("attr.raw");
    // The columns after the index are time, v(out), the vector named 3, and w. The third column
    // holds 2, 3, 4, 5 over the four points, but dims=2 gives its vector only the first two.
    std::ofstream(path, std::ios::binary)
        << "Title: t\nPlotname: Transient Analysis\nFlags: real\nNo. Variables: 4\nNo. Points: "
           "4\nVariables:\n"
           "\t0\ttime\ttime Units: num= s den= op= x oparg= 2\n"
           "\t1\tv(out)\tvoltage min=-1 max=2 color=red grid=2 plot=3 scale=time\n"
           "\t2\t3\tcurrent dims=2\n"
           "\t3\tw\tvoltage bogus\n"
           "Values:\n 0\t0\t1\t2\t3\n 1\t1\t2\t3\t4\n 2\t2\t3\t4\t5\n 3\t3\t4\t5\t6\n";
    ASSERT_TRUE(load_raw_file(path));
    EXPECT_NE(sink.transcript.find("Warning: bad var param bogus\n"), std::string::npos) << sink.transcript;
    ScriptVector* out = vec_find_in_plot(plot_cur(), "v(out)");
    ASSERT_NE(out, nullptr);
    // The limits count only when their flags are set, so the flags are checked along with the
    // numbers.
    EXPECT_TRUE((out->flags & VEC_MIN_GIVEN) && (out->flags & VEC_MAX_GIVEN));
    EXPECT_EQ(out->min_value, -1);
    EXPECT_EQ(out->max_value, 2);
    ASSERT_NE(out->color, nullptr);
    EXPECT_EQ(*out->color, "red");
    // The file gives the scale by name; after loading it must be the very vector of that plot, not
    // a copy or a leftover name.
    EXPECT_EQ(out->scale, vec_find_in_plot(plot_cur(), "time"));
    // A name that is a number takes the type's unit; own dimensions give
    // the vector its own length.
    ScriptVector* current = vec_find_in_plot(plot_cur(), "a(3)");
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->length, 2);
    // The second and last value that dims=2 leaves of the column 2, 3, 4, 5.
    EXPECT_EQ(current->realpart(1), 3);

    std::string written = tmp("attr_out.raw");
    // Names the vectors in their order in the plot, so the indices in the written variable lines
    // stay 0 to 3.
    run("write " + written + " time v(out) a(3) w");
    const std::string text = read_file(written);
    // Whole lines are compared, trailing spaces included. Units given in the file come back in a
    // fixed order, without the den that had no value; the vectors without units get those of their
    // type, such as volts.
    for (const char* line : {
             "\t0\ttime\ttime Units: op= x oparg= 2 num= s \n",
             "\t1\tv(out)\tvoltage Units: num= volts  min=-1.000000e+00 max=2.000000e+00 color=red grid=2 "
             "plot=3\n",
             "\t2\ta(3)\tcurrent Units: num= amperes  dims=2\n",
             "\t3\tw\tvoltage Units: num= volts \n",
         })
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
}

// A raw file names a vector's type: each name reads as its type and is
// written again for it.
TEST_F(Raw, VectorTypesRoundTripByName)
{
    const struct {
        const char* name;
        VectorType type;
    } cases[] = {
        {"notype", VectorType::None},
        {"time", VectorType::Time},
        {"frequency", VectorType::Frequency},
        {"voltage", VectorType::Voltage},
        {"current", VectorType::Current},
        {"onoise-spectrum", VectorType::OutputNoiseDensity},
        {"onoise-integrated", VectorType::OutputNoise},
        {"inoise-spectrum", VectorType::InputNoiseDensity},
        {"inoise-integrated", VectorType::InputNoise},
        {"pole", VectorType::Pole},
        {"zero", VectorType::Zero},
        {"s-param", VectorType::SParam},
        {"power", VectorType::Power},
        {"phase", VectorType::Phase},
    };
    const int count = static_cast<int>(std::size(cases));
    // Builds one point in which vector i has the value i. The values line starts with the point's
    // index, so it begins 0, 0, 1, 2 separated by tabs. Names get an x in front because a name
    // that is only a number would be changed on loading.
    std::string variables, values = " 0";
    for (int i = 0; i < count; ++i) {
        variables += "\t" + std::to_string(i) + "\tx" + std::to_string(i) + "\t" + cases[i].name + "\n";
        values += "\t" + std::to_string(i);
    }
    const std::string path = tmp("types.raw");
    std::ofstream(path, std::ios::binary)
        << "Title: t\nPlotname: Transient Analysis\nFlags: real\nNo. Variables: " << count
        << "\nNo. Points: 1\nVariables:\n"
        << variables << "Values:\n"
        << values << "\n";
    ASSERT_TRUE(load_raw_file(path)) << sink.transcript;
    const std::string written = tmp("types_out.raw");
    // Without vector names, write takes the whole plot, which the loop below depends on to find
    // all the names.
    run("write " + written);
    const std::string text = read_file(written);
    for (int i = 0; i < count; ++i) {
        const std::string name = "x" + std::to_string(i);
        const ScriptVector* v = vec_find_in_plot(plot_cur(), name);
        ASSERT_NE(v, nullptr) << name << sink.transcript;
        EXPECT_EQ(v->type, cases[i].type) << cases[i].name;
        // The tab after the name keeps x1 from matching x10. The text searched for stops at the
        // type, because units may follow it on the line.
        EXPECT_NE(text.find("\t" + name + "\t" + cases[i].name), std::string::npos) << cases[i].name << text;
    }
}

TEST_F(Raw, LoadIntoANamedPlot)
{
    run("setplot new");
    run("compose q values 1 2");
    ScriptPlot* mine = plot_cur();
    // With a plot name and a vector name after the file, load puts just that vector into the given
    // plot instead of making a new one, so mine stays current.
    run("load " + data_path("op_ascii.raw") + " " + mine->name + " v(out)");
    EXPECT_EQ(plot_cur(), mine);
    EXPECT_NE(vec_find_in_plot(mine, "v(out)"), nullptr);
    // The file does hold v(in), as the first test shows; it must be left out because it was not
    // asked for.
    EXPECT_EQ(vec_find_in_plot(mine, "v(in)"), nullptr);
    sink.transcript.clear();
    run("load " + tmp("missing.raw"));
    EXPECT_NE(sink.transcript.find("Error: unable to load "), std::string::npos);
}

// Every vector of every plot holds at least the length it gives.
void expect_vectors_hold_their_length(const std::string& label)
{
    // Goes through all plots of the session, not only the last one loaded, so a load that damaged
    // an earlier plot would show as well.
    for (ScriptPlot* p = plot_list(); p; p = p->next)
        for (ScriptVector* v = p->vectors; v; v = v->next) {
            // A vector keeps its values as real or as complex data. One with neither holds
            // nothing, and then only a length of 0 passes.
            const std::size_t held = v->real_data      ? v->real_data->size()
                                     : v->complex_data ? v->complex_data->size()
                                                       : 0;
            // Checked on its own because the cast below would turn a negative length into a huge
            // unsigned number and hide the cause.
            EXPECT_GE(v->length, 0) << label << " " << v->name;
            EXPECT_LE(static_cast<std::size_t>(v->length), held) << label << " " << v->name;
        }
}

// A case either has a plot following the one with extra rows or ends with it; next_plot decides
// which of the two the test looks for as the current plot.
struct ExtraRows {
    const char* file;        // in tests/data: 5 points announced, 7 held
    const char* plot_type;   // of the plot with the extra rows
    const char* vector;      // one that takes every row
    double last_re, last_im; // its seventh value
    const char* next_plot;   // the plot type that follows in the file, or ""
};

// A file may hold more points than its header announces (ngspice 39 writes
// a few more with interpolated output): every point is read, with a warning
// naming the counts, and a plot after them still loads.
TEST_F(Raw, RowsBeyondTheAnnouncedCountAreRead)
{
    const ExtraRows cases[] = {
        {"extra_rows_ascii.raw", "transient analysis", "v(out)", 60, 0, "operating point"},
        {"extra_rows_binary.raw", "transient analysis", "v(out)", 60, 0, "operating point"},
        {"extra_rows_unpadded.raw", "ac analysis", "v(out)", 60, 0.5, ""},
    };
    for (const ExtraRows& c : cases) {
        SCOPED_TRACE(c.file);
        sink.transcript.clear();
        ASSERT_TRUE(load_raw_file(data_path(c.file))) << sink.transcript;
        EXPECT_NE(sink.transcript.find("Warning: 7 points were read, 5 announced.\n"), std::string::npos)
            << sink.transcript;
        // Extra rows deserve a warning but not an error, so any error text in the transcript fails
        // the case.
        EXPECT_EQ(sink.transcript.find("Error"), std::string::npos) << sink.transcript;
        ScriptPlot* extra = plot_cur();
        // The last plot of a file is the current one after loading. When another plot follows the
        // extra rows, its value proves that the reader stopped at the right place, and the plot
        // with the rows is looked up further down the list, where older plots stand.
        if (*c.next_plot) {
            EXPECT_EQ(plot_cur()->type_name, c.next_plot);
            ASSERT_NE(vec_find_in_plot(plot_cur(), "v(in)"), nullptr);
            EXPECT_EQ(vec_find_in_plot(plot_cur(), "v(in)")->realpart(0), 2.5);
            extra = plot_cur()->next;
            while (extra && extra->type_name != c.plot_type)
                extra = extra->next;
            ASSERT_NE(extra, nullptr);
        }
        EXPECT_EQ(extra->type_name, c.plot_type);
        ScriptVector* v = vec_find_in_plot(extra, c.vector);
        ASSERT_NE(v, nullptr);
        ASSERT_EQ(v->length, 7);
        // The dimension has to grow with the length, from the 5 announced to the 7 read, or the
        // two would contradict each other.
        EXPECT_EQ(v->dims[0], 7);
        EXPECT_EQ(v->cxpart(6), cplx(c.last_re, c.last_im));
        // The scale must grow too, or the last two points of the other vectors would have no scale
        // value.
        EXPECT_EQ(extra->default_scale->length, 7);
        expect_vectors_hold_their_length(c.file);
    }
    // A vector of its own shorter length keeps it.
    ScriptVector* own = vec_find_in_plot(plot_cur(), "s");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->length, 2);
    EXPECT_EQ(own->cxpart(1), cplx(8, 0));
}

// Pairs a file with the message it must give and with one vector whose length and last value show
// how much was really read.
struct HostileFile {
    const char* file; // in tests/data/rawfile_regressions
    const char* message;
    const char* vector;
    int length;
    double last; // the vector's last value (when it has any)
};

// Files that announce more than they hold: the vectors hold what was read,
// with a message, and every value can be used.
TEST_F(Raw, HostileFilesHoldWhatWasRead)
{
    // In the unpadded file three points are read but x has only two values, since a vector with
    // its own shorter length takes no part in the later points. The two files cut before their
    // values still give a plot, with vectors of length 0.
    const HostileFile cases[] = {
        {"cut_before_values_ascii.raw",
         "Warning: the file ends before the values of transient analysis; its vectors hold none.\n", "v(out)", 0, 0},
        {"cut_in_variables.raw",
         "Warning: the file ends before the values of transient analysis; its vectors hold none.\n", "time", 0, 0},
        {"too_many_variables_ascii.raw", "Warning: 5 variables announced, 2 listed.\n", "v(out)", 3, 3},
        {"too_many_variables_binary.raw", "Warning: 5 variables announced, 2 listed.\n", "v(out)", 3, 3},
        {"huge_points_ascii.raw", "Warning: 2 of the 1000000000 points announced were read.\n", "v(out)", 2, 2},
        {"huge_points_binary.raw", "Warning: 1000 of the 1000000000 points announced were read.\n", "v(out)", 1000,
         1999},
        {"huge_points_unpadded.raw", "Warning: 3 of the 1000000000 points announced were read.\n", "x", 2, 6},
        {"huge_dimensions.raw", "Warning: dimensions inconsistent with no. of points, ignored.\n", "x", 1, 1},
        {"flags_after_variables.raw", "", "v(out)", 2, 3},
    };
    for (const auto& c : cases) {
        sink.transcript.clear();
        // Taken right before the load, so the difference belongs to this file alone. Even one
        // vector of 1000000000 doubles would need 8 GB, far over the 64 MB allowed below.
        const std::size_t before = script_test::resident_bytes();
        ASSERT_TRUE(load_raw_file(data_path(std::string("rawfile_regressions/") + c.file)))
            << c.file << sink.transcript;
        // A huge announced count allocates nothing up front.
        EXPECT_LT(script_test::resident_bytes(), before + (std::size_t(64) << 20)) << c.file;
        EXPECT_NE(sink.transcript.find(c.message), std::string::npos) << c.file << "\n" << sink.transcript;
        ScriptVector* v = vec_find_in_plot(plot_cur(), c.vector);
        ASSERT_NE(v, nullptr) << c.file;
        EXPECT_EQ(v->length, c.length) << c.file;
        // An empty vector has no last value; without this test the index would be -1.
        if (c.length > 0) {
            EXPECT_EQ(v->realpart(c.length - 1), c.last) << c.file;
        }
        expect_vectors_hold_their_length(c.file);
        // The vectors can be used whole.
        if (c.length > 0) {
            // Passes the vector through the expression evaluator, which must see the same length
            // as the C++ side. The result n lands in the loaded plot and is found there by
            // vec_get.
            run(std::string("let n = length(") + c.vector + ")");
            ScriptVector* n = vec_get("n");
            ASSERT_NE(n, nullptr) << c.file << "\n" << sink.transcript;
            EXPECT_EQ(n->realpart(0), c.length) << c.file;
        }
        // Also run for the empty vectors. The output is not checked; printing just has to get
        // through all values without reading past them.
        run("print all");
        run("setplot new");
    }
}

// The inputs that fuzzing found, and the hostile files above, load without
// a crash or a vector longer than its values.
// Files far larger than the piece the reader takes at a time: each form
// holds every value up to its last, and a plot that follows a large block in
// the same file (plots are sections of one file, one after another) is read
// with its header and values.
TEST_F(Raw, LargeFilesAreReadWholeAcrossTheReadersPieces)
{
    // b is complex, so in the binary form the values of a and b alone take 300000 * 2 * 16 bytes,
    // 9.6 MB.
    constexpr int kPoints = 300000; // several megabytes in either form
    for (const char* form : {"binary", "ascii"}) {
        SCOPED_TRACE(form);
        const std::string big = tmp(std::string("big_") + form + ".raw");
        const std::string small = tmp(std::string("small_") + form + ".raw");
        run(std::string("set filetype = ") + form);
        run("setplot new");
        // vector(n) counts 0, 1, 2 and so on up to n - 1, so the expected value at any index
        // follows from the index: a is 2i and b is (i, -i).
        run("let t = vector(" + std::to_string(kPoints) + ")");
        run("let a = t * 2");
        run("let b = (t, -t)");
        run("write " + big + " a b");
        run("setplot new");
        run("compose u values 1 2 3");
        run("let w = u * 10");
        run("write " + small + " w");
        const std::string both = tmp(std::string("both_") + form + ".raw");
        // Joins the two files end to end, the large one first, so the reader has to find the small
        // plot's header right after the last value of the large block.
        std::ofstream(both, std::ios::binary) << read_file(big) << read_file(small);
        // Guards the test itself: a failed write would leave a small file, and the load would then
        // prove nothing about large ones.
        ASSERT_GT(std::filesystem::file_size(both), 3u << 20) << sink.transcript;
        sink.transcript.clear();
        ASSERT_TRUE(load_raw_file(both)) << sink.transcript;
        // Without its first letter the word matches both Error and error.
        EXPECT_EQ(sink.transcript.find("rror"), std::string::npos) << sink.transcript;
        EXPECT_EQ(sink.transcript.find("Warning"), std::string::npos) << sink.transcript;
        ScriptVector* w = vec_find_in_plot(plot_cur(), "w");
        ASSERT_NE(w, nullptr) << "the plot after the large block";
        ASSERT_EQ(w->length, 3);
        EXPECT_EQ(w->realpart(2), 30.0);
        // The small plot was read last and is current, so the large one, read just before it, is
        // next in the list.
        ScriptPlot* large = plot_cur()->next;
        ASSERT_NE(large, nullptr);
        ScriptVector* a = vec_find_in_plot(large, "a");
        ScriptVector* b = vec_find_in_plot(large, "b");
        ASSERT_TRUE(a && b);
        ASSERT_EQ(a->length, kPoints);
        ASSERT_EQ(b->length, kPoints);
        // Looks at both ends, the middle and the two neighbours at 2^17 = 131072, where lost or
        // repeated data would shift the values. They are whole numbers below 600000, which the
        // text form also holds exactly, so equality can be strict.
        for (const int i : {0, 1, 131071, 131072, kPoints / 2, kPoints - 1}) {
            EXPECT_EQ(a->realpart(i), 2.0 * i) << i;
            EXPECT_EQ(b->cxpart(i), cplx(i, -i)) << i;
        }
    }
}

TEST_F(Raw, RegressionInputsLoadWithoutHarm)
{
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(data_path("rawfile_regressions"))) {
        ++files;
        // The result is ignored on purpose: a file here may be refused or loaded, and either is
        // fine as long as the vectors left in the session hold their lengths and can be printed.
        load_raw_file(e.path().string());
        expect_vectors_hold_their_length(e.path().filename().string());
        run("print all");
        run("setplot new");
    }
    // Fails when the folder has lost its files, in which case the loop would pass without testing
    // anything. Nine is the number of files the table of hostile files names.
    EXPECT_GE(files, 9);
}

} // namespace
