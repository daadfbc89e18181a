/*
 * Holds the table of mixed-signal pin families and builds the SPICE text of the bridges between
 * digital pins and analog nodes. A family name leads to a table row, whose model value selects the
 * text from BridgeModels. The texts of the logic families are built from levels handed to the
 * setters, while those of the real-value bridges are constants.
 */
#include "browser/parts/bridge.h"

namespace browser {

namespace {

const std::string kR2A = ".SUBCKT R2A in out \r\nA1 [in] [1] R2A \r\nR1 1 out 15\r\n.ENDS\r\n"
                         ".MODEL R2A real_to_v( gain=1 transition_time=1N)\r\n";
const std::string kA2R = ".MODEL A2R a_to_r2( gain=1 clk_delay=1N)\r\n";

// Low "0.8", high "2" and delay "1N" for A2D give in_low=0.8, in_high=2 and both delays 1N. The
// "+" continues the SPICE statement on the second line.
std::string InputModel(const char* name, const std::string& low, const std::string& high, const char* delay)
{
    return std::string(".MODEL ") + name + " adc_bridge( in_low=" + low + " in_high=" + high + " rise_delay=" + delay +
           "\r\n+ fall_delay=" + delay + ")\r\n";
}

// The output bridge: a subcircuit of a dac_bridge and a 15 ohm resistor.
// Every output family has its own inner model name, so that the TTL and
// CMOS bridges can stand in one netlist.
std::string OutputModel(const char* name, const char* inner, const std::string& low, const std::string& high,
                        const std::string& undefined, const char* delay)
{
    return std::string(".SUBCKT ") + name + " in out \r\nA1 [in] [1] " + inner +
           " \r\nR1 1 out 15\r\n.ENDS\r\n.MODEL " + inner + " dac_bridge( out_low=" + low + " out_high=" + high +
           " out_undef=" + undefined + "\r\n+ t_rise=" + delay + " t_fall=" + delay + " input_load=1P)\r\n";
}

} // namespace

// The third column must match the names the setters write into the model texts. The prefix follows
// the kind of text: output bridges are subcircuits and need an X element, input bridges are plain
// models on an A element.
const BridgeEntry kBridgeTable[] = {
    {"Dout", 0, "D2Ag", BridgeModel::TtlOut, "X_", 10},     {"Din", 1, "A2D", BridgeModel::TtlIn, "A_", 10},
    {"TTLout", 0, "D2Ag", BridgeModel::TtlOut, "X_", 10},   {"TTLin", 1, "A2D", BridgeModel::TtlIn, "A_", 10},
    {"ECLout", 0, "D2Ae", BridgeModel::EclOut, "X_", 20},   {"ECLin", 1, "A2De", BridgeModel::EclIn, "A_", 20},
    {"Rout", 0, "R2A", BridgeModel::RealOut, "X_", 30},     {"Rin", 1, "A2R", BridgeModel::RealIn, "A_", 30},
    {"CMOSout", 0, "D2Av", BridgeModel::CmosOut, "X_", 15}, {"CMOSin", 1, "A2Dv", BridgeModel::CmosIn, "A_", 15},
    {nullptr, 0, nullptr, BridgeModel::TtlIn, nullptr, 0},
};

const BridgeEntry* FindBridge(const std::string& family)
{
    for (const BridgeEntry* e = kBridgeTable; e->family; ++e)
        if (family == e->family)
            return e;
    return nullptr;
}

int FamiliesCompatible(const std::string& a, const std::string& b)
{
    // Equal names fit even when the table does not know them; two different names need a row each.
    // Direction plays no part: "TTLout" and "Din" share group 10 and give 1, "TTLout" and "CMOSin"
    // (10 and 15) give 0.
    if (a == b)
        return 1;
    const BridgeEntry* ea = FindBridge(a);
    const BridgeEntry* eb = FindBridge(b);
    return ea && eb && ea->group == eb->group ? 1 : 0;
}

void BridgeModels::SetTtlInput(const std::string& low, const std::string& high)
{
    fromLevels_[static_cast<int>(BridgeModel::TtlIn)] = InputModel("A2D", low, high, "1N");
}
void BridgeModels::SetTtlOutput(const std::string& low, const std::string& high, const std::string& undefined)
{
    // "D2Ag" is the subcircuit that bridge elements call, "D2A" the model inside it.
    fromLevels_[static_cast<int>(BridgeModel::TtlOut)] = OutputModel("D2Ag", "D2A", low, high, undefined, "1N");
}
void BridgeModels::SetEclInput(const std::string& low, const std::string& high)
{
    fromLevels_[static_cast<int>(BridgeModel::EclIn)] = InputModel("A2De", low, high, ".5N");
}
void BridgeModels::SetEclOutput(const std::string& low, const std::string& high, const std::string& undefined)
{
    fromLevels_[static_cast<int>(BridgeModel::EclOut)] = OutputModel("D2Ae", "E2A", low, high, undefined, ".5N");
}
void BridgeModels::SetCmosInput(const std::string& low, const std::string& high)
{
    fromLevels_[static_cast<int>(BridgeModel::CmosIn)] = InputModel("A2Dv", low, high, ".5N");
}
void BridgeModels::SetCmosOutput(const std::string& low, const std::string& high, const std::string& undefined)
{
    fromLevels_[static_cast<int>(BridgeModel::CmosOut)] = OutputModel("D2Av", "V2A", low, high, undefined, "1N");
}

const std::string& BridgeModels::Text(BridgeModel model) const
{
    // The real-value models must be caught before the default case: their enum values are 6 and 7,
    // past the six entries of fromLevels_.
    switch (model) {
    case BridgeModel::RealIn: return kA2R;
    case BridgeModel::RealOut: return kR2A;
    default: return fromLevels_[static_cast<int>(model)];
    }
}

} // namespace browser
