/*
 * Fills a run option record with its starting values once, and lets a dialog edit a private copy
 * of it. Load copies the record and derives the greyed boxes from it, Click and EditChanged alter
 * only the copy, and Ok writes it back, so leaving out Ok discards the edits. Control ids reach
 * their fields through one lookup, which the edits and the queries share.
 */
#include "launcher/run_options.h"

#include <cstdlib>

namespace launcher {

void FillRunOptionsIfNeeded(RunOptionRecord& record)
{
    // A non-empty tag marks a record as filled, so later calls keep the choices already stored in
    // it.
    if (!record.tag.empty())
        return;
    record.tag = kRunOptionTag;
    record.secondTag = kRunOptionTag;
    record.include = 1;
    record.param = 1;
    // A run starts at once: Simulate goes to the graph with no click in the
    // engine's window. "Simulator Pause" stays a choice of the dialog.
    record.simPause = 0;
}

int* SimControlModel::variable(int control)
{
    // Dropping const is sound here, as this overload runs only on a non-const model, whose own
    // field the pointer names.
    return const_cast<int*>(static_cast<const SimControlModel*>(this)->variable(control));
}

const int* SimControlModel::variable(int control) const
{
    switch (control) {
    case kInclude: return &v_.include;
    case kParam: return &v_.param;
    case kNomMonte: return &v_.nomMonte;
    case kMonte: return &v_.monte;
    case kLots: return &v_.lots;
    case kCases: return &v_.cases;
    case kParamAfterMonte: return &v_.paramAfterMonte;
    case kFirstOpt: return &v_.firstOpt;
    case kOpt: return &v_.opt;
    case kParamAfterOpt: return &v_.paramAfterOpt;
    case kCloseApps: return &v_.closeOpenedApps;
    case kSimPause: return &v_.simPause;
    default: return nullptr;
    }
}

void SimControlModel::grey(std::initializer_list<int> controls)
{
    // The ids index the array unchecked, so callers must pass 100 to 122.
    for (int c : controls)
        greyed_[c - 100] = true;
}

void SimControlModel::restore(std::initializer_list<int> controls)
{
    for (int c : controls)
        greyed_[c - 100] = false;
}

void SimControlModel::Load(RunOptionRecord& record)
{
    FillRunOptionsIfNeeded(record);
    v_ = record;
    if (v_.lots < 1)
        v_.lots = 1;
    if (v_.cases < 1)
        v_.cases = 1;
    // Greying left from an earlier Load must go before the new values set theirs.
    for (bool& g : greyed_)
        g = false;
    if (v_.nomMonte)
        grey({kMonte, kOpt, kParamAfterOpt, kFirstOpt});
    if (v_.monte)
        grey({kNomMonte, kOpt, kParamAfterOpt, kFirstOpt});
    if (v_.firstOpt)
        grey({kParamAfterMonte, kMonte, kNomMonte, kOpt});
    if (v_.opt)
        grey({kFirstOpt, kMonte, kNomMonte, kParamAfterMonte});
}

void SimControlModel::Click(int control)
{
    int* v = variable(control);
    if (!v || control == kLots || control == kCases)
        return;
    // These four boxes are in no exclusion list, so they toggle without the greyed test.
    switch (control) {
    case kInclude:
    case kParam:
    case kCloseApps:
    case kSimPause: *v = *v ? 0 : 1; return;
    default: break;
    }
    if (Greyed(control))
        return;
    *v = *v ? 0 : 1;
    bool on = *v != 0;
    switch (control) {
    case kNomMonte:
        on ? grey({kMonte, kOpt, kParamAfterOpt, kFirstOpt}) : restore({kMonte, kOpt, kParamAfterOpt, kFirstOpt});
        break;
    case kMonte:
        on ? grey({kNomMonte, kOpt, kParamAfterOpt, kFirstOpt}) : restore({kNomMonte, kOpt, kParamAfterOpt, kFirstOpt});
        break;
    case kFirstOpt:
        on ? grey({kParamAfterMonte, kMonte, kNomMonte, kOpt}) : restore({kParamAfterMonte, kMonte, kNomMonte, kOpt});
        break;
    case kOpt:
        on ? grey({kFirstOpt, kMonte, kNomMonte, kParamAfterMonte})
           : restore({kFirstOpt, kMonte, kNomMonte, kParamAfterMonte});
        break;
    // The two remaining boxes, kParamAfterMonte and kParamAfterOpt, toggle but exclude nothing.
    default: break;
    }
}

bool SimControlModel::EditChanged(int control, const std::string& text)
{
    int* v = variable(control);
    if (!v || (control != kLots && control != kCases))
        return false;
    std::string t = text.substr(0, 31);
    // Text without a leading number reads as 0 and is accepted; "40000" stores 32000 and returns
    // true. A number too large for long saturates, so the limits below still catch it.
    long n = std::strtol(t.c_str(), nullptr, 10);
    if (n < 0) {
        *v = 0;
        return true;
    }
    if (n > kMaxMonteCarloCount) {
        *v = kMaxMonteCarloCount;
        return true;
    }
    *v = static_cast<int>(n);
    return false;
}

void SimControlModel::Ok(RunOptionRecord& record) const
{
    FillRunOptionsIfNeeded(record);
    // The record's tag outlives the copy: a model never loaded has an empty one, which would make
    // the next fill overwrite these options.
    std::string tag = record.tag;
    record = v_;
    record.tag = tag;
    record.secondTag = kRunOptionTag;
    // An edit may leave 0 in the copy, which becomes 1 here.
    if (record.lots < 1)
        record.lots = 1;
    if (record.cases < 1)
        record.cases = 1;
}

int SimControlModel::Value(int control) const
{
    const int* v = variable(control);
    return v ? *v : 0;
}

bool SimControlModel::Greyed(int control) const
{
    // The range test precedes the index, so an unknown id reads as not greyed.
    return control >= 100 && control < 123 && greyed_[control - 100];
}

std::string SimControlModel::EditText(int control) const
{
    return std::to_string(Value(control));
}

} // namespace launcher
