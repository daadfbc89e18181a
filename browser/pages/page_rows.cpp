/*
 * Lists a part's table rows for the grid pages, judges the texts in their cells, and finds the
 * parts that an edit can be copied to. PartRows gives each row a key that spans both tables, so a
 * page can name any row by one number. The cell functions look only at the text they are given,
 * while the search for similar parts walks the part's document and compares rows looked up by
 * name. No state is kept between calls.
 */
#include "browser/pages/page_rows.h"

#include "browser/parts/configuration.h"
#include "browser/parts/part.h"
#include "common/spice_number.h"

#include <cstring>

namespace browser::pages {

std::vector<PageRow> PartRows(const Part& part)
{
    std::vector<PageRow> rows;
    for (int i = 0; i < part.instanceRowCount; ++i) {
        const PartPropertyEntry& entry = part.InstanceRow(i);
        rows.push_back({i, entry.name ? entry.name : "", entry.type, entry.mode, false, IsNodeMode(entry.mode)});
    }
    // Keys carry on after the instance rows: with 6 instance rows, model row 2 gets key 8.
    for (int k = 0; k < part.ModelRowCount(); ++k) {
        const PartPropertyEntry* entry = part.ModelRow(k);
        if (!entry)
            break;
        rows.push_back(
            {part.instanceRowCount + k, entry->name ? entry->name : "", entry->type, entry->mode, true, false});
    }
    return rows;
}

std::string CellTextOf(const std::string& partText)
{
    return IsUnsetValue(partText) ? std::string(kNone) : partText;
}

bool CellGiven(const std::string& cell)
{
    return !cell.empty() && cell[0] != '-';
}

bool AcceptableNumberText(const std::string& text)
{
    if (text.empty() || text == kNone || text == kRequired)
        return true;
    if (!std::strchr("+-0123456789", text[0]))
        return true;
    double value = 0;
    int percent = 0;
    // A leading "+" is skipped, so "+5" is parsed as "5"; a "-" is left for the parser.
    const char* start = text.c_str() + (text[0] == '+' ? 1 : 0);
    return ParseSpiceNumber(start, value, percent, true) != 0;
}

namespace {

bool InCurrentConfiguration(PartDocument& doc, const Part& part)
{
    const CConfig* config = doc.currentConfig();
    if (!config)
        return true;
    for (const PartNodeLists::Record& record : config->partLists.records())
        if (record.partId == part.partId)
            return true;
    return false;
}

// The text of the part's row named keyword; empty when it has none.
std::string RowText(const Part& part, std::string_view keyword)
{
    int row = FindRowNamed(part.GetInstanceTable(), part.instanceRowCount, keyword);
    return row < 0 ? std::string() : part.GetProperty(row);
}

} // namespace

std::vector<Part*> SimilarPartsOf(const Part& part)
{
    std::vector<Part*> similar;
    PartDocument* doc = part.document;
    if (!doc)
        return similar;
    const std::string_view modelRow = part.letter == 'X' ? ".SUBCKT" : kRowModel;
    const std::string type = RowText(part, kRowType);
    const std::string model = RowText(part, modelRow);
    for (int i = 0; i < doc->partCount(); ++i) {
        Part* other = doc->partAt(i);
        // The letters must agree before any text is compared, because modelRow was chosen for this
        // part's letter and is looked up in the other part too.
        if (!other || other == &part || other->deletedState != 0 || other->letter != part.letter)
            continue;
        if (!InCurrentConfiguration(*doc, *other))
            continue;
        // RowText gives an empty text for a missing row, so two parts that both lack the row agree
        // on it.
        if (RowText(*other, kRowType) == type && RowText(*other, modelRow) == model)
            similar.push_back(other);
    }
    return similar;
}

} // namespace browser::pages
