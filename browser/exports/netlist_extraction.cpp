// Models and subcircuits taken out of netlist text into the document's
// tables before the element lines of the text are read. The markers
// (".model", ".subckt", ".ends") are found in any case, as the document's
// pattern search finds them.
#include "browser/netlist/spice_doc.h"

#include "browser/exports/netlist_import.h"
#include "browser/parts/mosfet.h"
#include "browser/parts/spice_text.h"

namespace browser {

// Every pass takes the first marker in the text, has a part of the type's letter parse the
// statement into a model row, and cuts the statement out. The search restarts at the beginning
// each time, so the loop ends only because a pass removes at least the six characters of the
// marker. When no part can be made for the letter, extraction stops and that statement and the
// later ones stay in the text.
void SpiceDoc::ExtractModels(std::string& text)
{
    for (;;) {
        const std::size_t at = FindNoCaseFrom(text, ".model");
        if (at == std::string::npos)
            return;
        const std::size_t behind = at + 6;
        std::string statement;
        const std::size_t used = GetSpiceStatement(std::string_view(text).substr(behind), statement, false);
        const char* cursor = statement.c_str();
        std::string name, type;
        ReadNetlistToken(cursor, name, 1);
        ReadNetlistToken(cursor, type, 1);
        const char letter = ModelTypeLetter(type);
        Part* part = CreatePart(letter, 0);
        if (!part)
            return;
        int index = models.FindModel(name, letter, -1);
        // A new row starts with no use. A row already known under this name and letter keeps its
        // count.
        if (index < 0) {
            index = models.FindOrAddModel(name);
            if (Model* m = models.at(index)) {
                m->letter = letter;
                m->useCount = 0;
            }
        }
        part->modelIndex = index;
        // A code model gets just its name and letter recorded, which is why Dravmont4Convert lets
        // code model parts read their entries before it calls this method.
        if (letter != 'A') {
            if (auto* mos = dynamic_cast<MosFet*>(part)) {
                const std::size_t level = FindNoCaseFrom(statement, "LEVEL");
                if (level != std::string::npos) {
                    const char* cursorAt = statement.c_str() + level + 5;
                    std::string token;
                    ReadNetlistToken(cursorAt, token, 1);
                    // A token "=3" becomes "3"; a lone "=" becomes empty, and then the token after
                    // it is read.
                    if (!token.empty() && token[0] == '=')
                        token.erase(0, 1);
                    if (token.empty())
                        ReadNetlistToken(cursorAt, token, 1);
                    mos->modelLevel = ParseModelLevel(token);
                }
            }
            const std::size_t nameAt = statement.find(name);
            const std::string rest = nameAt == std::string::npos ? statement : statement.substr(nameAt + name.size());
            if (Model* m = models.at(index))
                part->ParseModelText(rest, part->GetModelTable(), *m, nullptr);
        }
        const std::size_t end = behind + (used == 0 ? statement.size() : used);
        text.erase(at, std::min(end, text.size()) - at);
    }
}

// Cuts closed blocks out of the text, nested ones together with the block around them. If the name
// is already in the table, the stored text stays and the new block is dropped.
void SpiceDoc::ExtractSubckts(std::string& text)
{
    for (;;) {
        const std::size_t at = FindNoCaseFrom(text, ".subckt");
        if (at == std::string::npos)
            return;
        const char* cursor = text.c_str() + at + 7;
        std::string name;
        ReadNetlistToken(cursor, name, 1);
        // This is the offset behind the name, where the cursor stopped. The cursor points into the
        // text, so the offset is taken before the text changes.
        const std::size_t nameAt = static_cast<std::size_t>(cursor - text.c_str());
        std::size_t pos = at + 7;
        int level = 0;
        std::size_t ends = std::string::npos;
        for (;;) {
            const std::size_t nextSub = FindNoCaseFrom(text, ".subckt", pos);
            const std::size_t nextEnds = FindNoCaseFrom(text, ".ends", pos);
            if (nextEnds == std::string::npos)
                break;
            // With an inner block inside an outer one, the inner ".subckt" raises level to 1, the
            // first ".ends" lowers it to 0, and the second, met at level 0, closes the outer
            // block.
            if (nextSub != std::string::npos && nextSub < nextEnds) {
                ++level;
                pos = nextSub + 7;
                continue;
            }
            if (level == 0) {
                ends = nextEnds;
                break;
            }
            --level;
            pos = nextEnds + 5;
        }
        if (ends == std::string::npos)
            return; // an unclosed block stays in the text
        std::string block = text.substr(at, ends + 5 - at) + "\r\n";
        if (subckts.FindSubckt(name) < 0) {
            const int index = subckts.FindOrAddSubckt(name);
            if (SubCkt* s = subckts.at(index)) {
                // The stored text begins behind the name and one blank, because
                // SubcircuitStatement writes ".SUBCKT", the name and a blank in front of it.
                std::size_t start = nameAt - at;
                if (start < block.size() && block[start] == ' ')
                    ++start;
                s->text = block.substr(std::min(start, block.size()));
            }
        }
        text.erase(at, std::min(ends + 7, text.size()) - at);
    }
}

} // namespace browser
