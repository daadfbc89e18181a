// The parameter language as the parameter reader and pass use it: a main
// circuit of 2,000 ".PARAM" lines, each an expression over the first ten with
// functions, comparisons and the conditional, and a subcircuit context whose
// parameters follow passed arguments. One iteration parses every expression,
// then evaluates every parameter of both contexts with fresh values.
//
//   prep_expr_bench       Google Benchmark
#include "launcher/expr_evaluator.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kParams = 2000;

std::string mainExpression(int i)
{
    if (i < 10)
        return std::to_string(i + 1) + ".5k";
    const std::string a = "P" + std::to_string(i % 10), b = "P" + std::to_string((i + 3) % 10);
    switch (i % 4) {
    case 0: return a + " * 1.01 + " + b + " / 2";
    case 1: return "SQRT(ABS(" + a + ")) + MAX(" + b + ", 1u)";
    case 2: return a + " > " + b + " ? " + a + " - 1m : " + b + " + 2MEG";
    default: return "(" + a + " + " + b + ") ^ 0.5 + EXP(-1) * LOG(100)";
    }
}

launcher::ParamChain parseChain(const launcher::ExprEvaluation& evaluation)
{
    launcher::ParamChain chain(2);
    chain[0].name = "mainckt";
    chain[1].name = "SUB";
    for (int i = 0; i < kParams; ++i) {
        std::size_t pos = 0;
        std::unique_ptr<launcher::CompiledExpr> e;
        evaluation.Parse(mainExpression(i), pos, e);
        chain[0].entries.push_back({"P" + std::to_string(i), std::nullopt, std::move(e)});
        pos = 0;
        evaluation.Parse("W * P" + std::to_string(i) + " + L", pos, e);
        chain[1].entries.push_back({"Q" + std::to_string(i), std::nullopt, std::move(e)});
    }
    return chain;
}

void BM_ParseAndEvaluateParameters(benchmark::State& state)
{
    const launcher::ArgumentList args{{"W", 2.0, std::nullopt, false, {}}, {"L", 1e-6, std::nullopt, false, {}}};
    double sum = 0.0;
    launcher::ExprEvaluation evaluation;
    for (auto _ : state) {
        launcher::ParamChain chain = parseChain(evaluation);
        for (auto& ctx : chain)
            for (auto& e : ctx.entries) {
                double v = 0.0;
                const launcher::ArgumentList* passed = &ctx == &chain[1] ? &args : nullptr;
                if (evaluation.Evaluate(chain, &ctx, passed, *e.expression, v) == 0)
                    sum += v;
            }
    }
    benchmark::DoNotOptimize(sum);
    state.counters["expressions"] = 2.0 * kParams;
}
BENCHMARK(BM_ParseAndEvaluateParameters)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
