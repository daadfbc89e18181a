#include "testsupport/test_main.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace korvalen::test {

namespace {

constexpr std::string_view kTestFileOption = "--test-file=";

// The registered application objects by the base name of their file: a table
// filled while the program's files are initialised, read by main only.
std::map<std::string, ApplicationFactory>& RegisteredApplications()
{
    static std::map<std::string, ApplicationFactory> byFile;
    return byFile;
}

// The registered environments by the base name of their file.
std::map<std::string, std::vector<std::function<::testing::Environment*()>>>& RegisteredEnvironments()
{
    static std::map<std::string, std::vector<std::function<::testing::Environment*()>>> byFile;
    return byFile;
}

std::string BaseName(const char* path)
{
    return std::filesystem::path(path).filename().string();
}

// Whether a gtest pattern ('*' any run, '?' one character) matches the name.
bool PatternMatches(const char* pattern, const char* name)
{
    if (*pattern == '\0')
        return *name == '\0';
    if (*pattern == '*')
        return PatternMatches(pattern + 1, name) || (*name != '\0' && PatternMatches(pattern, name + 1));
    if (*name == '\0' || (*pattern != '?' && *pattern != *name))
        return false;
    return PatternMatches(pattern + 1, name + 1);
}

bool AnyPatternMatches(const std::string& patterns, const std::string& name)
{
    std::size_t start = 0;
    while (start <= patterns.size()) {
        const std::size_t end = std::min(patterns.find(':', start), patterns.size());
        if (PatternMatches(patterns.substr(start, end - start).c_str(), name.c_str()))
            return true;
        start = end + 1;
    }
    return false;
}

// Whether gtest's filter text ("POSITIVE[-NEGATIVE]") selects the test.
bool FilterSelects(const std::string& filter, const std::string& fullName)
{
    const std::size_t dash = filter.find('-');
    std::string positive = filter.substr(0, dash);
    const std::string negative = dash == std::string::npos ? std::string() : filter.substr(dash + 1);
    if (positive.empty())
        positive = "*";
    return AnyPatternMatches(positive, fullName) && !AnyPatternMatches(negative, fullName);
}

struct RegisteredTest {
    std::string fullName;
    std::string file;
};

std::vector<RegisteredTest> RegisteredTests()
{
    std::vector<RegisteredTest> tests;
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const ::testing::TestInfo& info = *suite.GetTestInfo(t);
            tests.push_back({std::string(info.test_suite_name()) + "." + info.name(), BaseName(info.file())});
        }
    }
    return tests;
}

// Takes "--test-file=NAME" out of the arguments; empty when it is absent.
std::string TakeTestFileOption(int& argc, char** argv)
{
    std::string file;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]).starts_with(kTestFileOption))
            file = argv[i] + kTestFileOption.size();
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return file;
}

// Narrows gtest's filter to the file's tests.
void SelectTestsOf(const std::string& file)
{
    const std::string filter = GTEST_FLAG_GET(filter);
    std::string selected;
    for (const RegisteredTest& test : RegisteredTests()) {
        if (test.file == file && FilterSelects(filter, test.fullName))
            selected += (selected.empty() ? "" : ":") + test.fullName;
    }
    // A filter that leaves none of the file's tests runs none.
    GTEST_FLAG_SET(filter, selected.empty() ? std::string("-*") : selected);
}

// The application object the tests of the file run under (none when the
// file asks for none).
std::shared_ptr<void> MakeApplication(const std::string& file, int& argc, char** argv)
{
    const auto& applications = RegisteredApplications();
    const auto found = applications.find(file);
    return found == applications.end() ? nullptr : found->second(argc, argv);
}

std::set<std::string> FilesWithTests()
{
    std::set<std::string> files;
    for (const RegisteredTest& test : RegisteredTests())
        files.insert(test.file);
    return files;
}

// Runs the tests of each file in a child process of its own, as CTest does,
// with the program's own arguments; fails when one of them fails.
int RunEachFile(const std::vector<std::string>& arguments, const std::set<std::string>& files)
{
    std::size_t failed = 0;
    for (const std::string& file : files) {
        std::vector<std::string> words = arguments;
        words.insert(words.begin() + 1, std::string(kTestFileOption) + file);
        std::vector<char*> childArgv;
        for (std::string& word : words)
            childArgv.push_back(word.data());
        childArgv.push_back(nullptr);
        pid_t child = 0;
        int status = 0;
        if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, childArgv.data(), environ) != 0 ||
            waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::cerr << "[  FAILED  ] the tests of " << file << "\n";
            ++failed;
        }
    }
    std::cerr << files.size() - failed << " of " << files.size() << " test files passed\n";
    return failed == 0 ? 0 : 1;
}

// Adds the file's environments to gtest's (which owns them from then on).
void AddEnvironmentsOf(const std::string& file)
{
    const auto& environments = RegisteredEnvironments();
    if (const auto found = environments.find(file); found != environments.end())
        for (const auto& make : found->second)
            ::testing::AddGlobalTestEnvironment(make());
}

} // namespace

bool RegisterTestEnvironment(const char* sourceFile, std::function<::testing::Environment*()> factory)
{
    RegisteredEnvironments()[BaseName(sourceFile)].push_back(std::move(factory));
    return true;
}

bool RegisterTestApplication(const char* sourceFile, ApplicationFactory factory)
{
    RegisteredApplications()[BaseName(sourceFile)] = std::move(factory);
    return true;
}

} // namespace korvalen::test

int main(int argc, char** argv)
{
    using namespace korvalen::test;
    // Tests draw offscreen unless told otherwise.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string file = TakeTestFileOption(argc, argv);
    const std::vector<std::string> arguments(argv, argv + argc);
    // The application object comes first, as Qt wants it before any other of
    // its objects (a parameterized test's values are made when gtest starts).
    std::shared_ptr<void> application = MakeApplication(file, argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const std::set<std::string> files = FilesWithTests();
    if (file.empty()) {
        if (files.size() > 1)
            return RunEachFile(arguments, files);
        if (!files.empty())
            file = *files.begin();
        application = MakeApplication(file, argc, argv);
    } else if (!files.contains(file)) {
        std::cerr << arguments[0] << ": no tests of " << file << " in this program\n";
        return 2;
    }
    SelectTestsOf(file);
    AddEnvironmentsOf(file);
    return RUN_ALL_TESTS();
}
