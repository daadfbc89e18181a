// A source in a document whose "Transient Generators" sheet runs the real
// pages offscreen, driven by a script that a test hands in; the message
// service records what the pages show.
#pragma once

#include "browser/generators/ui/generator_part_sheets.h"
#include "browser/parts/part_document.h"
#include "browser/parts/source.h"
#include "browser/sheet/ui/property_sheet.h"
#include "common/dialogs/ui/dialog_controls.h"
#include "platform/message_service.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <functional>
#include <string>
#include <vector>

namespace generatorstest {

using browser::CPropShhetDlog;

// The placement records, made before the service that borrows them.
struct PlacementRecords {
    browser::SheetPlacements placements;
};

// The browser's part sheet service with a script for the waveform sheet.
class ScriptedSheets : public PlacementRecords, public browser::generators::GeneratorPartSheets {
public:
    ScriptedSheets() : GeneratorPartSheets(placements, [this](int topic) { helpTopics.push_back(topic); })
    {
        onGeneratorSheetShown = [this](CPropShhetDlog& sheet) {
            openedOn = sheet.activeIndex();
            if (script)
                script(sheet);
            // A script that left the sheet open ends it as the close box would.
            if (sheet.isVisible())
                sheet.reject();
        };
    }

    std::function<void(CPropShhetDlog&)> script;
    std::vector<int> helpTopics;
    int openedOn = -1;
};

class SheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::setMessageService(&messages);
        doc.sheets = &sheets;
    }
    void TearDown() override { platform::setMessageService(nullptr); }

    // Runs the source's special edit with a script; returns the name it gives back.
    std::string Edit(const std::function<void(CPropShhetDlog&)>& script)
    {
        sheets.script = script;
        std::string name;
        EXPECT_EQ(source.EditSpecial(name, browser::Source::kGeneratorRow), browser::Source::kGeneratorRow);
        return name;
    }

    template <class Widget>
    static Widget* Control(CPropShhetDlog& sheet, int page, int id)
    {
        Widget* found = korvalen::FindControl<Widget>(*sheet.page(page), id);
        EXPECT_NE(found, nullptr) << "control " << id << " on page " << page;
        return found;
    }
    static void Press(CPropShhetDlog& sheet, int page, int id)
    {
        if (QPushButton* button = Control<QPushButton>(sheet, page, id))
            button->click();
    }
    static void Type(CPropShhetDlog& sheet, int page, int id, const char* text)
    {
        if (QLineEdit* edit = Control<QLineEdit>(sheet, page, id))
            edit->setText(text);
    }
    static QString Shown(CPropShhetDlog& sheet, int page, int id)
    {
        QLineEdit* edit = Control<QLineEdit>(sheet, page, id);
        return edit ? edit->text() : QString();
    }

    platform::RecordingMessageService messages;
    ScriptedSheets sheets;
    browser::BasicPartDocument doc;
    browser::Source& source = static_cast<browser::Source&>(doc.Add(std::make_unique<browser::VSource>()));
};

} // namespace generatorstest
