// The main of the suite's test programs. The test files of a folder share one
// program; CTest runs the tests of each file in a process of their own
// ("--test-file=NAME_test.cpp"), so that every file keeps its own mailbox
// scope, session bus and scratch folder, as a program of its own had them.
//
// A file whose tests need a Qt application object, or a test environment
// around all of them, says which:
//
//     KORVALEN_TEST_APPLICATION(QApplication);
//     KORVALEN_TEST_ENVIRONMENT(InterpreterEnvironment);
//
// and the main makes them for that file's tests only. Written in a test file,
// the macros register that file (__FILE__); written in a test header, they
// register the file being compiled (__BASE_FILE__), so that the header holds
// them for every file that includes it. A batch of files compiled as one
// (the unity build) is one file being compiled, so the build compiles a test
// file that includes such a header on its own (cmake/Korvalen.cmake).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string_view>

namespace korvalen::test {

// Makes the application object of a file's tests from the program's
// arguments; the object lives as long as what it returns.
using ApplicationFactory = std::function<std::shared_ptr<void>(int& argc, char** argv)>;

// Registers the application object that the tests of `sourceFile` (its
// __FILE__) run under. Returns true, so that a file-scope constant can hold
// the registration.
bool RegisterTestApplication(const char* sourceFile, ApplicationFactory factory);

// Registers a gtest environment that the tests of `sourceFile` run in.
bool RegisterTestEnvironment(const char* sourceFile, std::function<::testing::Environment*()> factory);

// The source file whose tests a registration written in `file` is for: the
// file itself, or the file being compiled when `file` is a header.
constexpr const char* RegisteringSourceFile(const char* file, const char* compiledFile)
{
    const std::string_view name(file);
    return name.ends_with(".h") ? compiledFile : file;
}

} // namespace korvalen::test

#define KORVALEN_TEST_CONCAT_(a, b) a##b
#define KORVALEN_TEST_NAME_(a, b) KORVALEN_TEST_CONCAT_(a, b)
#define KORVALEN_TEST_SOURCE_ ::korvalen::test::RegisteringSourceFile(__FILE__, __BASE_FILE__)

#define KORVALEN_TEST_APPLICATION(ApplicationClass)                                                                    \
    [[maybe_unused]] static const bool KORVALEN_TEST_NAME_(korvalenTestApplication, __COUNTER__) =                     \
        ::korvalen::test::RegisterTestApplication(KORVALEN_TEST_SOURCE_, [](int& argc, char** argv) {                  \
            return std::shared_ptr<void>(std::make_shared<ApplicationClass>(argc, argv));                              \
        })

#define KORVALEN_TEST_ENVIRONMENT(EnvironmentClass)                                                                    \
    [[maybe_unused]] static const bool KORVALEN_TEST_NAME_(korvalenTestEnvironment, __COUNTER__) =                     \
        ::korvalen::test::RegisterTestEnvironment(KORVALEN_TEST_SOURCE_,                                               \
                                                  []() -> ::testing::Environment* { return new EnvironmentClass; })
