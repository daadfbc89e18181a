/*
 * Feeds reply texts straight to the parsers and compares what they make of them, so no instrument
 * or session is needed. Most tests walk a table of replies and print the reply when a case fails.
 * The tables mix well-formed answers with cut, unquoted and empty ones, since the filter relies on
 * a missing value being reported rather than guessed. The last test checks the scaling arithmetic
 * by itself.
 */
#include "filters/vistrel/scope_replies.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace filters::vistrel;
using filters::UnitCode;

TEST(ScopeReplies, ChannelListTakesTheItemsThatConvert)
{
    // An item needs a name and an integer: "CH1 ON", "REFA" and the empty item between two
    // semicolons are dropped without losing their neighbours. Whatever stands before an item's
    // last colon is no part of the name, and a state of 2 is kept as 2.
    struct Case {
        const char* reply;
        std::vector<std::pair<std::string, int>> channels;
    } cases[] = {
        {":SELECT:CH1 1;CH2 0;MATH 1\n", {{"CH1", 1}, {"CH2", 0}, {"MATH", 1}}},
        {"CH1 1;CH2 0", {{"CH1", 1}, {"CH2", 0}}},
        {":SEL:CH1 ON;CH2 1;;REFA", {{"CH2", 1}}},
        {"", {}},
        {":SELECT:", {}},
        {":A:B:CH3 2", {{"CH3", 2}}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, int>> got;
        for (const ChannelState& channel : parseChannelList(c.reply))
            got.emplace_back(channel.name, channel.state);
        EXPECT_EQ(got, c.channels) << c.reply;
    }
}

TEST(ScopeReplies, IdentificationEndsBeforeTheSecondComma)
{
    // With fewer than two commas the whole reply is the title, less its line end. Empty fields
    // still count, so ",,x" leaves the first comma.
    const std::pair<const char*, const char*> cases[] = {
        {"KORVALEN,SCOPE-1,0042,1.0\n", "KORVALEN,SCOPE-1"},
        {"KORVALEN,SCOPE-1\n", "KORVALEN,SCOPE-1"},
        {"plain\r\n", "plain"},
        {",,x", ","},
        {"", ""},
    };
    for (const auto& [reply, title] : cases)
        EXPECT_EQ(identificationTitle(reply), title) << reply;
}

TEST(ScopeReplies, UnitsFromTheQuotedText)
{
    // A unit counts only inside quotes and as a whole word, in either case: "sec" is not taken for
    // "s".
    const std::pair<const char*, UnitCode> xCases[] = {
        {"\"s\"\n", UnitCode::Time}, {"\"S\"\n", UnitCode::Time},   {"\"Hz\"\n", UnitCode::Frequency},
        {"s\n", UnitCode::None},     {"\"sec\"\n", UnitCode::None}, {"", UnitCode::None},
    };
    for (const auto& [reply, code] : xCases)
        EXPECT_EQ(parseXUnit(reply).code, code) << reply;
    EXPECT_EQ(parseXUnit("\"s\"").name, "time");
    EXPECT_EQ(parseXUnit("\"hz\"").name, "frequency");
    EXPECT_EQ(parseXUnit("\"div\"").name, "default");

    // Text after the closing quote is ignored, so the "volt" behind "Pa" finds nothing, and a lone
    // quote encloses no unit.
    const std::pair<const char*, UnitCode> yCases[] = {
        {"\"Volts\"\n", UnitCode::Voltage}, {"\"AMPS\"", UnitCode::Current}, {"\"dB\"", UnitCode::Decibels},
        {"\"Pa\" volt", UnitCode::None},    {"Volts", UnitCode::None},       {"\"", UnitCode::None},
    };
    for (const auto& [reply, code] : yCases)
        EXPECT_EQ(parseYUnit(reply), code) << reply;
}

TEST(ScopeReplies, WaveformTitleNeedsThreeCommas)
{
    // The instrument's title replaces the first field, and of the rest only the second and the
    // last are kept. An empty first field is refused even with three commas.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"\"Ch1, DC coupling, 2.0E-1 V/div, 2500 points, Sample mode\"\n",
         std::string("SCOPE, DC coupling, Sample mode")},
        {"\"a,b,c\"", std::nullopt},
        {"\"a,b,c,d\"", std::string("SCOPE,b,d")},
        {"\",a,b,c\"", std::nullopt},
        {"\"no commas\"", std::nullopt},
        {"a,b,c,d", std::nullopt},
    };
    for (const auto& [reply, title] : cases)
        EXPECT_EQ(waveformTitle("SCOPE", reply), title) << reply;
}

TEST(ScopeReplies, NumbersConvertOrAreMissing)
{
    EXPECT_EQ(parseReal("4.0E-6\n"), 4e-6);
    EXPECT_EQ(parseReal(" -1.5"), -1.5);
    EXPECT_EQ(parseReal("abc"), std::nullopt);
    EXPECT_EQ(parseReal(""), std::nullopt);
    EXPECT_EQ(parseUnsigned("2500\n"), 2500u);
    EXPECT_EQ(parseUnsigned("-1"), std::nullopt);
    // 4294967296 is 2^32, one more than 32 bits hold; it is refused, not wrapped to 0.
    EXPECT_EQ(parseUnsigned("4294967296"), std::nullopt);
    EXPECT_EQ(parseUnsigned("x"), std::nullopt);
    EXPECT_EQ(parseInt("1\n"), 1);
    EXPECT_EQ(parseInt("-7"), -7);
    EXPECT_EQ(parseInt("99999999999"), std::nullopt);
}

TEST(ScopeReplies, ScalingTakesEveryPreambleTerm)
{
    WaveformScale plain;
    plain.xIncrement = 4e-6;
    plain.yMultiplier = 0.04;
    EXPECT_DOUBLE_EQ(plain.time(2499), 9.996e-3);
    EXPECT_DOUBLE_EQ(plain.value(-25), -1.0);

    // Offsets are subtracted before multiplying and the zero is added last: 1e-3 + (0 - 100) *
    // 1e-6 = 0.9e-3, and 0.5 + (-25 - 5) * 0.1 = -2.5.
    WaveformScale shifted{1e-3, 100, 1e-6, 0.5, 0.1, 5};
    EXPECT_DOUBLE_EQ(shifted.time(0), 0.9e-3);
    EXPECT_DOUBLE_EQ(shifted.value(-25), -2.5);
    EXPECT_DOUBLE_EQ(shifted.value(5), 0.5);
}

} // namespace
