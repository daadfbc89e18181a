// libFuzzer target for the line store: arbitrary bytes are loaded as a file.
// They must save back byte for byte, read as statements without end, and
// take edits, searches and moves steered by the same bytes; undoing every
// edit must give the bytes back, and redoing them the edited text. A crash,
// a sanitizer report or any difference is a finding.
#include "texteditor/line_store.h"
#include "texteditor/text_search.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

namespace {

using texteditor::EditKind;
using texteditor::LineStore;
using texteditor::TextPos;

// A position chosen by two bytes.
TextPos fuzzPosition(const LineStore& store, unsigned char a, unsigned char b)
{
    const std::int32_t line = a % store.LineCount();
    return {line, static_cast<std::int32_t>(b % (store.LineText(line).size() + 1))};
}

void require(bool holds)
{
    if (!holds)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    LineStore store;
    store.LoadBytes(bytes);
    require(store.SavedBytes() == bytes);

    std::int32_t cursor = -1;
    std::int32_t statements = 0;
    while (store.GetStatement(cursor, true))
        require(++statements <= store.LineCount());

    const std::string_view pieces[] = {"x", "\r\n", "\n", "\r", "a\rb\nc", "\t", ";", "+"};
    const std::size_t steps = std::min<std::size_t>(size / 4, 64);
    for (std::size_t i = 0; i < steps; ++i) {
        const unsigned char* step = data + 4 * i;
        const TextPos pos = fuzzPosition(store, step[1], step[2]);
        const std::string_view piece = pieces[step[3] % std::size(pieces)];
        switch (step[0] % 6) {
        case 0: store.Edit(EditKind::InsertChar, pos, piece.substr(0, 1)); break;
        case 1: store.Edit(EditKind::Backspace, pos); break;
        case 2: store.Edit(EditKind::OverwriteChar, pos, piece.substr(0, 1)); break;
        case 3: store.Edit(EditKind::DeleteChar, pos); break;
        case 4: store.Edit(EditKind::DeleteBlock, pos, {}, fuzzPosition(store, step[3], step[1])); break;
        default: store.Edit(EditKind::InsertBlock, pos, piece); break;
        }
        store.WordStart(pos.line, pos.column);
        store.WordEnd(pos.line, pos.column, step[3] & 1);
        store.WordAt(pos.line, pos.column);
        store.FindMatchingToken(pos.line, pos.column, "(", ")", step[3] & 1);
        texteditor::SearchOptions options{std::string(piece), (step[0] & 1) != 0, (step[0] & 2) != 0};
        texteditor::FindForward(store, options, pos);
        texteditor::FindBackward(store, options, pos);
    }
    const std::string edited = store.SavedBytes();
    while (store.CanUndo())
        require(store.UndoStep().Done());
    require(store.SavedBytes() == bytes);
    while (store.CanRedo())
        require(store.RedoStep().Done());
    require(store.SavedBytes() == edited);
    return 0;
}
