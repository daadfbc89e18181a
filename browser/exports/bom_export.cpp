/*
 * Turns the parts of a design into the bill's text, grouped by BomList and laid out by BomWriter.
 * Both the check and the writing take part number and value through EntryOf, so the texts checked
 * are those that get written. The writer keeps one growing string and must be called in order: the
 * header, then for a group its first line and its further lines, then Take.
 */
#include "browser/exports/bom_export.h"

#include "browser/netlist/bom_list.h"

#include <cstdio>
#include <map>

namespace browser {

namespace {

// The value and part number a part is listed with: a test point without a
// part number of its own is listed as one by its probe kind, and a part
// without a part number under its class name.
struct BomEntry {
    std::string value;
    std::string partNumber;
};

BomEntry EntryOf(const BoardPart& part)
{
    BomEntry entry{part.value, part.partNumber};
    const bool noPartNumber = entry.partNumber.empty() || entry.partNumber == "-";
    // A test point loses its own value here: letter 'Y' with part number "-" and symbolVariant 2
    // becomes "Test Point" with "(Current)". The class name fallback below then finds a part
    // number and leaves it alone.
    if (part.letter == 'Y' && noPartNumber) {
        entry.partNumber = "Test Point";
        entry.value = part.symbolVariant == 0 || part.symbolVariant == 1 ? "(Voltage)"
                      : part.symbolVariant == 2                          ? "(Current)"
                                                                         : "(Special)";
    }
    if (entry.partNumber.empty() || entry.partNumber == "-")
        entry.partNumber = part.className;
    return entry;
}

// The physical components of a group: its distinct packages and its parts
// without one, or its parts when none has a package.
int Quantity(const BomGroup& group)
{
    // Two package keys and a noKeyCount of 1 give 3, however many designators share those
    // packages. Without keys, four designators give 4.
    if (group.packageKeys.empty())
        return static_cast<int>(group.refDes.size());
    return static_cast<int>(group.packageKeys.size()) + group.noKeyCount;
}

class BomWriter {
public:
    BomWriter(BomForm form, bool zones) : form_(form), zones_(zones) {}

    void Header()
    {
        if (form_ == BomForm::Csv)
            text_ += "Item,Quantity,Part Number,Value,Ref Des" + std::string(zones_ ? ",Zone" : "");
        else
            text_ += LeftAligned("Item", 8) + LeftAligned("Quantity", 10) + LeftAligned("Part Number - Value", 32) +
                     LeftAligned("Ref Des", 12) + (zones_ ? "Zone" : "");
        text_ += "\r\n\r\n";
    }

    void FirstLine(int item, int quantity, const BomGroup& group, const std::string& designator,
                   const std::string& zone)
    {
        if (form_ == BomForm::Csv) {
            text_ += std::to_string(item) + "," + std::to_string(quantity) + "," + CsvField(group.partNumber) + "," +
                     CsvField(group.value) + "," + CsvField(designator);
        } else {
            const std::string described =
                group.value.empty() ? group.partNumber : group.partNumber + " - " + group.value;
            text_ += LeftAligned(std::to_string(item), 8) + LeftAligned(std::to_string(quantity), 10) +
                     LeftAligned(described, 32) + LeftAligned(designator, 12);
        }
        Zone(zone);
    }

    void FurtherLine(const std::string& designator, const std::string& zone)
    {
        // The four commas leave item, quantity, part number and value empty. The 50 blanks of the
        // other form are the widths 8, 10 and 32 of the same columns in FirstLine, so a changed
        // width must be changed here and in Header too.
        if (form_ == BomForm::Csv)
            text_ += ",,,," + CsvField(designator);
        else
            text_ += std::string(50, ' ') + LeftAligned(designator, 12);
        Zone(zone);
    }

    // Moves the text out, so this has to be the last call on the writer.
    std::string Take() { return std::move(text_); }

private:
    void Zone(const std::string& zone)
    {
        // Ends the line in both forms, with or without zones. A designator without a zone still
        // gets its comma in the csv form, which keeps the column count equal: ",,,,U2,".
        if (zones_)
            text_ += form_ == BomForm::Csv ? "," + CsvField(zone) : zone;
        text_ += "\r\n";
    }

    BomForm form_;
    bool zones_;
    std::string text_;
};

} // namespace

BomForm BomFormOfMode(std::string_view mode) noexcept
{
    // The comparison is exact, so "bom" in lower case gives the comma-separated form.
    return mode == "BOM" ? BomForm::FixedColumns : BomForm::Csv;
}

std::string CsvField(std::string_view text)
{
    std::string field;
    const bool formula = !text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@' ||
                                           text[0] == '\t' || text[0] == '\r' || text.substr(0, 3) == "\xE2\x88\x92");
    // The apostrophe goes in before the test for quoting, so it ends up inside the quotes: =A,"B"
    // becomes "'=A,""B""". A plain negative value such as -5V is also marked and comes out as
    // '-5V.
    if (formula)
        field += '\'';
    field += text;
    if (field.find_first_of(",\"\r\n") == std::string::npos)
        return field;
    std::string quoted = "\"";
    for (char c : field) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string BillOfMaterialsRefusal(const BoardDesign& design, BomForm form)
{
    if (form == BomForm::Csv)
        return {};
    UnwritableTexts texts("bill of materials");
    for (const BoardPart& part : design.parts) {
        const BomEntry entry = EntryOf(part);
        const std::string owner = "part " + part.refDes;
        texts.Check(owner, "reference designator", part.refDes);
        texts.Check(owner, "part number", entry.partNumber);
        texts.Check(owner, "value", entry.value);
        texts.Check(owner, "zone", part.zone);
    }
    return texts.Refusal();
}

std::string BillOfMaterialsText(const BoardDesign& design, BomForm form)
{
    BomList groups;
    std::map<std::string, std::string> zones;
    for (const BoardPart& part : design.parts) {
        const BomEntry entry = EntryOf(part);
        groups.AddPart(part.letter, entry.value, entry.partNumber, part.refDes, part.packageKey);
        // Only zones that are not empty are stored, so an empty map means the drawing has none and
        // the Zone column is dropped. If a designator comes twice, the later zone wins.
        if (!part.zone.empty())
            zones[part.refDes] = part.zone;
    }
    auto zoneOf = [&](const std::string& designator) {
        auto it = zones.find(designator);
        return it == zones.end() ? std::string() : it->second;
    };
    BomWriter writer(form, !zones.empty());
    writer.Header();
    int item = 1;
    for (const BomGroup& group : groups.groups()) {
        auto designator = group.refDes.begin();
        // Reads the first designator without a test, so a group must hold at least one. The item
        // number counts groups, not lines.
        writer.FirstLine(item++, Quantity(group), group, *designator, zoneOf(*designator));
        for (++designator; designator != group.refDes.end(); ++designator)
            writer.FurtherLine(*designator, zoneOf(*designator));
    }
    return writer.Take();
}

} // namespace browser
