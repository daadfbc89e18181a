/*
 * Implements the MOSFET, whose model level decides which table gives meaning to the row numbers
 * stored as keys. The level comes from the model text, from an edit of the level row or from the
 * stored model, and modelLevel has to be set before GetModelTable is asked for the matching table.
 * When an edit changes the level, ChangeModelLevel carries stored values, tolerances, sweeps and
 * optimisation texts to the rows of the same name in the new table. Only then does it apply the
 * default tolerances, which are already numbered for that table.
 */
#include "browser/parts/mosfet.h"

#include "browser/parts/mosfet_tables.h"
#include "browser/parts/spice_text.h"
#include "platform/text.h"

#include <cstring>

namespace browser {

const PartPropertyEntry MosFet::kInstanceTable[] = {
    {kRowRefDes, ptype::Text, pmode::Instance, "M"},
    {kRowPartNumber, ptype::Text, pmode::Instance, kNone},
    {kRowType, ptype::Text, pmode::InstanceType, kNone},
    {kRowModel, ptype::ModelName, pmode::Instance, kRequired},
    {"", ptype::Text, pmode::Separator, " "},
    {"drain node", ptype::Number, pmode::Node, kNone},
    {"gate node", ptype::Number, pmode::Node, kNone},
    {"source node", ptype::Number, pmode::Node, kNone},
    {"subs node", ptype::Text, pmode::OptionalNode, kNone},
    {kRowL, ptype::Number, pmode::Instance, kNone},
    {kRowW, ptype::Number, pmode::Instance, kNone},
    {"AD", ptype::Number, pmode::Instance, kNone},
    {"AS", ptype::Number, pmode::Instance, kNone},
    {"PD", ptype::Number, pmode::Instance, kNone},
    {"PS", ptype::Number, pmode::Instance, kNone},
    {"NRD", ptype::Number, pmode::Instance, kNone},
    {"NRS", ptype::Number, pmode::Instance, kNone},
    {"TEMP", ptype::Number, pmode::Instance, kNone},
    {"Off", ptype::Flag, pmode::Instance, "no"},
    {"IC vds,vgs,vbs", ptype::Number, pmode::Instance, kNone},
    {"id drain current", ptype::YesNo, pmode::Output, "yes"},
    {"ig gate current", ptype::YesNo, pmode::Output, "yes"},
    {"iss source current", ptype::YesNo, pmode::Output, "yes"},
    {"ib bulk current", ptype::YesNo, pmode::Output, "yes"},
    {kRowPower, ptype::YesNo, pmode::Output, "yes"},
    {"M multiplicity", ptype::Number, pmode::Instance, kNone},
    {kRowModelHeading, ptype::Text, pmode::Separator, kRowParamHeading},
    {nullptr, 0, 0, nullptr},
};

int ParseModelLevel(const char* text)
{
    if (!text || !*text)
        return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    long value = 0;
    // The bound stops the loop once the value has six digits, so it stays at or below 999999 and
    // cannot overflow; "1234567" gives 123456.
    while (*p >= '0' && *p <= '9' && value < 100000)
        value = value * 10 + (*p++ - '0');
    int level = static_cast<int>(negative ? -value : value);
    // Tests the second character of the whole text, not the one after the digits: "8b" gives 8 +
    // 10000 = 10008, the key of the binned form. Text is not empty here, so text[1] is at worst
    // the terminator.
    if (text[1] == 'B' || text[1] == 'b')
        level += 10000;
    return level;
}

namespace {

// Returns the position of the first row with the name, ignoring case, or -1 when the table is null
// or lacks it.
int FindRowNoCase(const PartPropertyEntry* table, const char* name)
{
    for (int k = 0; table && !IsEndRow(table[k]); ++k)
        if (table[k].name && name && platform::equalsNoCase(table[k].name, name))
            return k;
    return -1;
}

// Moves the keys of a list from the rows of one table to the rows of the
// same name in another; keys whose row the new table lacks are handed to
// lost (with their position) or dropped.
void RemapKeys(std::vector<std::uint32_t>& keys, std::vector<std::string>& texts, std::size_t textsPerKey,
               const PartPropertyEntry* from, const PartPropertyEntry* to, std::string* lostUser)
{
    const int fromRows = CountTableRows(from);
    std::vector<std::uint32_t> newKeys;
    std::vector<std::string> newTexts;
    std::string userText;
    const int toUser = FindRowNoCase(to, kRowUser);
    // Key i owns the texts from i * textsPerKey on; the second condition ends the loop where the
    // texts run out before the keys do.
    for (std::size_t i = 0; i < keys.size() && (i + 1) * textsPerKey <= texts.size(); ++i) {
        const int k = static_cast<int>(keys[i]);
        int target = -1;
        if (k >= 0 && k < fromRows)
            target = (k <= 1) ? k : FindRowNoCase(to, from[k].name);
        bool taken = false;
        for (std::uint32_t nk : newKeys)
            taken = taken || static_cast<int>(nk) == target;
        // The first key to reach a target row wins, which keeps the new keys unique. The new user
        // row accepts only the old table's user row.
        if (target >= 0 && !taken && !(target == toUser && k != FindRowNoCase(from, kRowUser))) {
            newKeys.push_back(static_cast<std::uint32_t>(target));
            for (std::size_t t = 0; t < textsPerKey; ++t)
                newTexts.push_back(texts[i * textsPerKey + t]);
            continue;
        }
        // Values left without a row are joined as "A=1 B=2"; unset ones are left out. Reading
        // texts[i] fits one text per key, which is how the caller that passes lostUser uses it.
        if (lostUser && k >= 0 && k < fromRows && from[k].name && !IsUnsetValue(texts[i])) {
            if (!lostUser->empty())
                *lostUser += ' ';
            *lostUser += std::string(from[k].name) + "=" + texts[i];
        }
    }
    keys = std::move(newKeys);
    texts = std::move(newTexts);
}

} // namespace

KORVALEN_IMPLEMENT_SERIAL(MosFet, Active, 0)

MosFet::MosFet()
{
    modelLevel = 1;
    InitElement("MOSFET", 'M', parttype::Mosfet);
}

void MosFet::serialize(platform::Archive& ar)
{
    Active::serialize(ar);
    // The level follows the base class data in the stream, so this order is part of the stored
    // format.
    platform::serializeValue(ar, modelLevel);
}

int MosFet::GetExtraName(std::string&, int)
{
    return 0;
}

const PartPropertyEntry* MosFet::GetInstanceTable() const
{
    return kInstanceTable;
}

Part::SharedKeyList MosFet::ClassKeyList() const
{
    return {&kClass};
}

const char* MosFet::TypeTextForVariant() const
{
    // Even variants other than 0 are PMOS: 0, 1 and 3 give NMOS, 2 and 4 give PMOS.
    return (symbolVariant != 0 && symbolVariant % 2 == 0) ? "PMOS" : "NMOS";
}

const PartPropertyEntry* MosFet::GetModelTable() const
{
    // The type text follows the symbol variant at every fetch; the fetch is
    // logically const but keeps the part's type text current.
    const_cast<MosFet*>(this)->modelTypeText = TypeTextForVariant();
    // Compares the text just refreshed above, so a changed symbol variant takes effect at the next
    // fetch.
    return MosfetLevelTable(modelLevel, modelTypeText == "PMOS");
}

// Takes the level from row 1 of the model, falling back to level 1 when there is no model, the
// text is unknown or it parses to 0. No keys are moved here, unlike in ChangeModelLevel: the
// stored rows are taken as already belonging to that level.
void MosFet::UpdateModelKind()
{
    int level = 0;
    if (GetModel()) {
        std::string text = GetModelParamValue(1);
        level = text == kUnknown ? 1 : ParseModelLevel(text);
    }
    modelLevel = level == 0 ? 1 : level;
    modelTypeText = TypeTextForVariant();
}

void MosFet::OnModelLevelChanged()
{
    const PartPropertyEntry* table = GetModelTable();
    if (modelLevel >= 4 && modelLevel <= 8) {
        // TOX is looked up by name, so its tolerance follows it to whatever row the level's table
        // gives it.
        const int tox = FindRowNoCase(table, "TOX");
        if (tox >= 0)
            SetModelTolerance(tox, kNone, "20%");
        return;
    }
    // Two fixed rows otherwise; a row the table does not have gets nothing.
    const int rows = CountTableRows(table);
    if (18 < rows)
        SetModelTolerance(18, kNone, "30%");
    if (41 < rows)
        SetModelTolerance(41, kNone, "20%");
}

void MosFet::ParseModelText(const std::string& text, const PartPropertyEntry*, Model& model,
                            const std::string* libraryText)
{
    // The level is taken before any parameter is read, so that every
    // keyword finds its row in the table of the model's own level (a text
    // without LEVEL is level 1).
    std::string clean = CleanSpiceText(text);
    const char* cursor = clean.c_str();
    std::string token;
    int level = 1;
    ReadNetlistToken(cursor, token, 1); // the model type
    // Reads name and value pairs after the type: in "NMOS LEVEL 3 VTO 1" the first pass sees LEVEL
    // and 3, the second VTO and 1. An empty token or value ends the walk, and a repeated LEVEL
    // overrides the earlier one.
    while (!token.empty()) {
        ReadNetlistToken(cursor, token, 1);
        if (token.empty())
            break;
        std::string value;
        ReadNetlistToken(cursor, value, 1);
        if (platform::equalsNoCase(token, "level")) {
            level = ParseModelLevel(value);
            if (level == 0)
                level = 1;
        }
        token = value;
    }
    // Must come before the call below, because GetModelTable picks the table by modelLevel. The
    // table handed in by the caller is ignored for the same reason.
    modelLevel = level;
    Part::ParseModelText(text, GetModelTable(), model, libraryText);
}

void MosFet::OnModelValueChanged(int modelRow)
{
    // Row 1 holds the level; a change to another row does not affect the choice of table.
    if (modelRow != 1)
        return;
    const int level = ParseModelLevel(GetModelParamValue(1));
    ChangeModelLevel(level == 0 ? 1 : level);
}

void MosFet::ChangeModelLevel(int levelKey)
{
    // Both tables are fetched before modelLevel is overwritten, as the old level is the only
    // record of what the present keys mean.
    const PartPropertyEntry* from = MosfetLevelTable(modelLevel);
    const PartPropertyEntry* to = MosfetLevelTable(levelKey);
    modelLevel = levelKey;
    // Two level keys can lead to the same table, and then the keys already fit and nothing needs
    // to move.
    if (from != to) {
        const int user = FindRowNoCase(to, kRowUser);
        if (Model* model = GetModel()) {
            std::string lost;
            RemapKeys(model->keys, model->values, 1, from, to, &lost);
            // Lost values are added to the user text, so "X=1" held and "Y=2" lost become "X=1
            // Y=2". The search for the held text uses the new row number because the keys have
            // been remapped by now.
            if (!lost.empty() && user >= 0) {
                std::string held;
                for (std::size_t i = 0; i < model->keys.size(); ++i)
                    if (static_cast<int>(model->keys[i]) == user)
                        held = model->values[i];
                std::string text = IsUnsetValue(held) ? lost : held + " " + lost;
                bool stored = false;
                for (std::size_t i = 0; i < model->keys.size(); ++i)
                    if (static_cast<int>(model->keys[i]) == user) {
                        model->values[i] = text;
                        stored = true;
                    }
                if (!stored) {
                    // Key and value are appended together to keep the two lists parallel.
                    model->keys.push_back(static_cast<std::uint32_t>(user));
                    model->values.push_back(text);
                }
            }
        }
        // Tolerances and sweeps hold two texts per key and optimisation one; a wrong count would
        // pair texts with the wrong rows. The null argument drops entries whose row has gone.
        RemapKeys(modelTolerances.keys, modelTolerances.texts, 2, from, to, nullptr);
        RemapKeys(modelSweeps.keys, modelSweeps.texts, 2, from, to, nullptr);
        RemapKeys(modelOptimize.keys, modelOptimize.texts, 1, from, to, nullptr);
    }
    // Runs last because it may store tolerances under new row numbers, which the remapping above
    // would misread as old ones.
    OnModelLevelChanged();
}

} // namespace browser
