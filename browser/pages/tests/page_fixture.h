// What the grid pages' rule tests share: a resistor in a document and a page
// of rules open on it as the sheet has it (loaded and current).
#pragma once

#include "browser/parts/part_document.h"
#include "browser/parts/resistor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace browser::pages::test {

inline constexpr int kValueRow = 1; // the resistor's "Value" row

inline Part& NewResistor(BasicPartDocument& doc, int number)
{
    Part& r = doc.Add(std::make_unique<Resistor>());
    r.SetRefDesText(std::to_string(number), 1);
    r.refNumber = number;
    r.SetNodes({"1", "2"}, 0);
    r.SetProperty(kValueRow, "1k");
    return r;
}

// Rules open on a part as its page `field` (&Part::tolerancePage...).
template <class Rules>
struct OpenRules {
    OpenRules(Part& p, PartPreviewPage* Part::*field) : part(p), rules(p)
    {
        rules.Load();
        part.*field = part.activePage = &rules;
    }
    int RowOf(int key) const
    {
        for (std::size_t i = 0; i < rules.Rows().size(); ++i)
            if (rules.Rows()[i].key == key)
                return static_cast<int>(i);
        return -1;
    }
    void Set(int key, int column, const char* text)
    {
        std::string error;
        ASSERT_TRUE(rules.CommitText(RowOf(key), column, text, &error)) << text << ": " << error;
    }
    Part& part;
    Rules rules;
};

} // namespace browser::pages::test
