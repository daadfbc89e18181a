// The graph objects reach the interpreter (its vectors' units and their
// rules) through the active interpreter context: every test of a file that
// includes this runs inside one session.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "script/script.h"
#include "testsupport/test_main.h"

namespace graph_test {

class InterpreterEnvironment : public ::testing::Environment {
public:
    void SetUp() override { session = std::make_unique<script::ScriptSession>(&sink); }
    void TearDown() override { session.reset(); }

private:
    script::StringSink sink;
    std::unique_ptr<script::ScriptSession> session;
};

KORVALEN_TEST_ENVIRONMENT(InterpreterEnvironment);

} // namespace graph_test
