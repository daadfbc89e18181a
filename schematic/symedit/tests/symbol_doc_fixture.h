// What the symbol document's tests share: the windows around a document
// (every call recorded, every question answered from a script) and a fixture
// with a scratch folder, the settings and the recorded messages.
#pragma once

#include "platform/message_service.h"
#include "schematic/symedit/symbol_doc.h"
#include "symbols/qe_ole_storage.h"
#include "symbols/shape_rect.h"
#include "symbols/tests/scratch_files.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace symedittest {

// The windows around the document, with scripted answers.
class RecordingDocHost : public symedit::SymbolDocHost {
public:
    // Null tells the document that there is no edit view, so these tests drive it without any
    // window.
    symbols::CSymbolEditHost* EditView() override { return nullptr; }
    void AlignFirstPinToGrid() override { ++aligned; }
    void FitToPage() override { ++fitted; }
    void ActivateFrame() override { ++activated; }
    void SetPageExtent(std::int32_t width, std::int32_t height) override { extent = {width, height}; }
    bool HasActiveDrawingView() const override { return hasDrawing; }
    void NewDrawing() override
    {
        // The call changes the answer of HasActiveDrawingView from then on: a test that starts
        // with hasDrawing false sees one new drawing, and later opens find it in place.
        ++newDrawings;
        hasDrawing = true;
    }
    void AddToRecentSymbols(const std::string& path) override { recent.push_back(path); }
    bool AcceptDefaultMarkers() override
    {
        ++markerQuestions;
        return acceptMarkers;
    }
    std::optional<symedit::LibraryChoice> ChooseLibrary(const std::string& proposedName) override
    {
        // The proposal is recorded before the answer is looked at, so a cancelled dialog still
        // shows up in proposals. The other questions below keep to the same order.
        proposals.push_back(proposedName);
        return library;
    }
    std::optional<std::string> AskStreamName(const symedit::StreamNameQuestion& question) override
    {
        questions.push_back(question);
        return streamName;
    }
    std::optional<std::string> ChooseFile(const symedit::FileQuestion& question) override
    {
        fileQuestions.push_back(question);
        return chosenFile;
    }
    // Calling an empty std::function throws, so without a script the answer is false.
    bool EditLibraryStreams(CQeOleStorage& library) override { return editStreams ? editStreams(library) : false; }
    void FitToPageIfOutside() override { ++fittedIfOutside; }
    std::optional<symbols::BoxSymbolDescription> RunSymbolWizard(const std::vector<std::string>& names) override
    {
        wizardNames.push_back(names);
        return wizardResult;
    }

    int aligned = 0, fitted = 0, activated = 0, newDrawings = 0, markerQuestions = 0, fittedIfOutside = 0;
    bool hasDrawing = true;
    bool acceptMarkers = true;
    symbols::Point32 extent;
    std::vector<std::string> recent;
    std::vector<std::string> proposals;
    std::vector<symedit::StreamNameQuestion> questions;
    // An empty optional stands for Cancel, and it is the default. Answers are not used up: the
    // same one is given at each question until the test changes it.
    std::optional<symedit::LibraryChoice> library;
    std::optional<std::string> streamName;
    std::vector<symedit::FileQuestion> fileQuestions;
    std::optional<std::string> chosenFile;
    std::function<bool(CQeOleStorage&)> editStreams;
    std::vector<std::vector<std::string>> wizardNames;
    std::optional<symbols::BoxSymbolDescription> wizardResult;
};

class SymbolDocFixture : public ::testing::Test {
protected:
    explicit SymbolDocFixture(const std::string& tag) : scratch_(tag) {}

    std::string Path(const std::string& name) const { return scratch_.Path(name); }
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const
    {
        return scratch_.Write(name, bytes);
    }
    // A rectangle and two pins, modified.
    static void Draw(symedit::CSymbolDoc& doc)
    {
        // The second argument of AddShape tells pins from drawn shapes. After Draw the symbol
        // holds one entry in m_shapes and two in m_pins, the counts the tests compare with.
        doc.Symbol().AddShape(std::make_unique<symbols::CShapeRect>(symbols::Point32{1000, -1000}, 2000, -1000), false,
                              nullptr);
        doc.Symbol().AddShape(std::make_unique<symbols::CEditPin>(symbols::Point32{1000, -1500}, 1), true, nullptr);
        doc.Symbol().AddShape(std::make_unique<symbols::CEditPin>(symbols::Point32{3000, -1500}, 0), true, nullptr);
        doc.SetModifiedFlag(true);
    }
    // Saves a drawn symbol as the stream of the library through the file and
    // name dialogs; whether it was saved.
    bool SaveNewSymbol(const std::string& library, const std::string& stream)
    {
        symedit::CSymbolDoc doc(settings_, &host_);
        Draw(doc);
        // The answers stay set in the shared host after the return, so a later document in the
        // same test gets the same library and stream unless the test replaces them.
        host_.library = symedit::LibraryChoice{library, 1};
        host_.streamName = stream;
        // The empty path is what sends the save through the dialogs; a document that already has
        // its path and stream name saves without them.
        return doc.DoSave("", true);
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& m : messages_.shown)
            texts.push_back(m.text);
        return texts;
    }

    symtestfiles::ScratchFolder scratch_;
    symedit::SymbolDocSettings settings_;
    // Documents are given the address of this host, so it has to outlive them. As a fixture member
    // it does, because the documents local to a test are destroyed first.
    RecordingDocHost host_;
    // Messages add up in shown until clear() is called, so a test with several cases clears them
    // before each one.
    platform::ScopedRecordingMessages messages_;
};

} // namespace symedittest
