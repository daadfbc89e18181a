// Undo records of the graph document and the two chains that hold them.
//
// A record either owns an object that is out of the graph (a removed trace
// or label, a saved copy of a trace or label, an unlinked interpreter
// vector) or points at a live object of the graph; undo and redo exchange
// these roles. Records are grouped by their sequence: 0 for the first record
// of a group, then 1, 2, ...
#pragma once

#include "platform/runtime_class.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace script {
struct ScriptVector;
}

namespace graph {
class CBaseLabel;
}

namespace graphdoc {

// What a record undoes.
enum UndoKind : int {
    kUndoInert = 0,
    kUndoTraceDeepCopy = 1,      // owned: deep copy of a trace; live: the trace
    kUndoTraceCopy = 2,          // owned: copy sharing the trace's vectors
    kUndoTraceAdded = 3,         // live: a new trace
    kUndoUpdatedTraceAdded = 4,  // live: a trace parked by an update
    kUndoRemovedTraceAdded = 5,  // live: a trace back from the removed list
    kUndoTraceDeleted = 6,       // owned: a deleted trace
    kUndoParkedTraceDeleted = 7, // owned: a deleted parked trace
    kUndoVectorChanged = 8,      // live vector: an interpreter vector a script changed
    kUndoVectorScale = 9,        // owned vector: former data; live vector: the vector
    kUndoLabelChanged = 10,      // owned: the label's former state; live: the label
    kUndoLabelAdded = 11,        // live: a new label
    kUndoLabelDeleted = 12,      // owned: a deleted label
    kUndoMargins = 13,           // value: the former margins, one byte each
    kUndoPlotRenamed = 14,       // live: the plot; text: its former name
    kUndoRunNumber = 15,         // value: the former update run number
    kUndoMasterLink = 16,        // live: the trace of the master-trace link
    kUndoLabelFontScaling = 17,  // the auto-scale-labels flag flips
};

class CTrovaUndoRecord {
public:
    CTrovaUndoRecord() = default;
    // Destroys the owned object by the record's kind and the labels it carries.
    ~CTrovaUndoRecord();
    CTrovaUndoRecord(const CTrovaUndoRecord&) = delete;
    CTrovaUndoRecord& operator=(const CTrovaUndoRecord&) = delete;

    // The owned object becomes the live one, and back.
    void OwnedToLive();
    void LiveToOwned();
    // The record does nothing any more.
    void MakeInert();

    int kind = kUndoInert;
    platform::Object* owned = nullptr;
    platform::Object* live = nullptr;
    script::ScriptVector* owned_vector = nullptr;
    script::ScriptVector* live_vector = nullptr;
    std::int32_t value = 0;
    std::string text;
    std::int32_t sequence = 0;
    // Labels linked to a trace that undo or redo took out of the graph with
    // it; owned while held here, put back when the trace comes back.
    std::vector<graph::CBaseLabel*> carried_labels;
};

using UndoRecordPtr = std::unique_ptr<CTrovaUndoRecord>;

// A chain of records, newest first. Moving records between chains and
// dropping them never allocates.
class UndoChain {
public:
    UndoChain() = default;
    ~UndoChain() { Clear(); }
    UndoChain(const UndoChain&) = delete;
    UndoChain& operator=(const UndoChain&) = delete;

    bool IsEmpty() const { return records_.empty(); }
    std::size_t Size() const { return records_.size(); }
    CTrovaUndoRecord* Top() const { return records_.empty() ? nullptr : records_.front().get(); }
    // Newest first.
    const std::list<UndoRecordPtr>& Records() const { return records_; }
    // Allocates a blank record on top (may throw std::bad_alloc).
    CTrovaUndoRecord& PushBlank();
    // Moves the top record of this chain on top of other.
    void MoveTopTo(UndoChain& other) noexcept;
    // Destroys the records one at a time from the top.
    void Clear() noexcept;

private:
    std::list<UndoRecordPtr> records_;
};

} // namespace graphdoc
