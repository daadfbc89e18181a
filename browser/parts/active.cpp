/*
 * Sets up default failure modes for parts and reads the netlist line of an active device.
 * ParseInstanceLine takes the line token by token: leading tokens are counted off, the next one is
 * tied to a model in the document, and the rest become instance properties by keyword. Model
 * records carry use counts, which are moved along when a part changes its model.
 */
#include "browser/parts/active.h"

#include "browser/parts/spice_text.h"
#include "common/spice_number.h"
#include "platform/text.h"

namespace browser {

// Replaces all failures the part had. A mode becomes one failure with an item per pin: {2, 3, 0}
// with kind Short gives two items, for pins 2 and 3, both holding the failure's short resistance.
// A zero ends the pin list early.
void BuildDefaultFailureModes(Part& part, const DefaultFailureMode* modes, std::size_t count)
{
    part.faultsOn = 1;
    part.failures.clear();
    part.failures.resize(count);
    for (std::size_t m = 0; m < count; ++m) {
        part.failures[m] = std::make_unique<Failure>();
        Failure& f = *part.failures[m];
        f.weight = "1.0";
        for (int pin : modes[m].pins) {
            if (pin == 0)
                break;
            Failed_params* item = part.NewFailureItem(f, static_cast<int>(f.items.size()));
            item->kind = modes[m].kind;
            item->key = part.GetNodeRow(pin);
            item->text1 = modes[m].kind == fkind::Short ? f.shortResistance : f.openResistance;
        }
        f.name = modes[m].name;
    }
}

namespace {

// Drain pin 1, gate pin 2, source pin 3.
const DefaultFailureMode kFetModes[] = {
    {"shortGS", fkind::Short, {2, 3, 0}}, {"shortGD", fkind::Short, {2, 1, 0}}, {"shortDS", fkind::Short, {3, 1, 0}},
    {"openS", fkind::Open, {3, 0, 0}},    {"openG", fkind::Open, {2, 0, 0}},
};

} // namespace

KORVALEN_IMPLEMENT_SERIAL(Active, Part, 0)

Active::Active()
{
    missingModelWritesRequired = 1;
}

void Active::serialize(platform::Archive& ar)
{
    Part::serialize(ar);
}

void Active::InitFailureModes()
{
    BuildDefaultFailureModes(*this, kFetModes, std::size(kFetModes));
}

void Active::SetKindByVariant(const char* nKind, const char* pKind)
{
    // Even variants other than 0 take the p kind: 2 and 4 do, while 0, 1 and 3 take the n kind.
    modelTypeText = (symbolVariant != 0 && symbolVariant % 2 == 0) ? pKind : nKind;
}

// count is the number of tokens before the model name, the part's own name included. For "M1 1 2 3
// 0 NM L 1u" with count 5, M1 names the part, the four nodes are passed over, NM is the model and
// L takes the value 1u.
void Active::ParseInstanceLine(const std::string& statement, int count, std::string&)
{
    const char up = platform::asciiUpper(letter);
    CModel* models = Models();
    const char* cursor = statement.c_str();
    int skip = count;
    int processed = 0;
    std::string token;
    for (;;) {
        ReadNetlistToken(cursor, token, 1);
        if (token.empty())
            return;
        // Once the model name is read, skip turns negative, so this test leaves the parameters
        // after it alone.
        if (up == 'Q' && skip == 0) {
            // An optional substrate node (or anything else) before the model
            // name is passed over until a known model name comes.
            if (!models || models->FindModel(token, letter, 0) < 0)
                continue;
        }
        if (skip == count)
            SetRefDesText(token, 1);
        if (skip-- > 0)
            continue;
        ++processed;
        if (processed == 1) {
            const int index = models ? models->FindModel(token, letter, 0) : -1;
            if (index >= 0) {
                // Use counts move only when the model really changes, so reading the same line
                // again does not count the part twice.
                if (modelIndex != index) {
                    if (Model* old = GetModel(); old && old->useCount > 0)
                        --old->useCount;
                    modelIndex = index;
                    ++models->at(index)->useCount;
                }
                SetProperty(modelNameRow, token);
                if (!partNumber.empty())
                    SetProperty(1, partNumber);
            } else {
                // The unknown name still goes into the property row, and the parameters after it
                // are read as usual.
                modelIndex = -1;
                SetProperty(modelNameRow, token);
                if (document)
                    document->conversionMessages() += "Unable to locate model " + token + " for " + refDes + ".\r\n";
            }
            continue;
        }
        std::string keyword = token;
        std::string value;
        double number = 0;
        // A bare number right after the model name is the area: "D1 1 2 DM 2.5" with count 3 sets
        // Area to 2.5.
        if (processed == 2 && (up == 'D' || up == 'J' || up == 'Q' || up == 'Z') && ParseSpiceValue(token, number)) {
            keyword = "Area";
            value = token;
        } else if (platform::equalsNoCase(token, "off")) {
            value = "yes";
        } else if (platform::equalsNoCase(token, "ic")) {
            // Takes up to three values for M, one for D and two for other letters, joined by
            // blanks into one property. A line that ends sooner gives what it has.
            const int n = up == 'M' ? 3 : up == 'D' ? 1 : 2;
            for (int i = 0; i < n; ++i) {
                std::string v;
                ReadNetlistToken(cursor, v, 1);
                if (v.empty())
                    break;
                if (!value.empty())
                    value += ' ';
                value += v;
            }
        } else {
            ReadNetlistToken(cursor, value, 1);
        }
        if (value.empty())
            return;
        // A keyword without a row in the instance table is dropped together with its value, so the
        // next token is again read as a keyword.
        if (const int row = FindRowNamed(GetInstanceTable(), instanceRowCount, keyword); row >= 0)
            SetProperty(row, value);
    }
}

} // namespace browser
