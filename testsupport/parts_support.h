// Shared by the tests that run netlists made from parts in ngspice: adding a
// part to a document, giving it a model, assembling the netlist, with the
// running of ngspice from ngspice_run.h.
#pragma once

#include "browser/parts/part.h"
#include "browser/parts/part_document.h"

#include "platform/byte_stream.h"
#include "symbols/versioned_archive.h"
#include "testsupport/ngspice_run.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace partstest {

inline browser::Part& Add(browser::BasicPartDocument& doc, char letter, const std::string& number,
                          std::vector<std::string> nodes, const char* value, int variant = 0)
{
    browser::Part& p = doc.Add(browser::CreatePartForLetter(letter, variant));
    p.SetRefDesText(number, 1);
    p.SetNodes(nodes, 0);
    if (value)
        p.SetProperty(1, value);
    return p;
}

// The netlist as the netlister puts it together: title, element lines (with
// their save requests when asked), the model lines of the models in use, and
// the control block.
inline std::string Netlist(browser::BasicPartDocument& doc, const std::string& control, bool withSaves)
{
    std::string text = "parts test circuit\r\n";
    std::string models;
    std::vector<int> written;
    for (auto& p : doc.parts) {
        std::string line;
        p->GetNetlistText(line, p->runIndex);
        text += line;
        if (withSaves)
            text += p->GetSaveText();
        if (p->modelIndex >= 0 && std::find(written.begin(), written.end(), p->modelIndex) == written.end()) {
            written.push_back(p->modelIndex);
            models += p->GetModelText();
        }
    }
    return text + models + ".control\r\n" + control + ".endc\r\n.end\r\n";
}

// A model read from its .MODEL text ("NAME TYPE parameters") and used by the
// part: the document's model of that name and letter (searched for from
// `searchFrom` on), or a new one made from the text.
inline void UseModel(browser::CModel& models, browser::Part& p, const std::string& modelLine, int searchFrom)
{
    const std::size_t nameEnd = modelLine.find(' ');
    const std::string name = modelLine.substr(0, nameEnd);
    int m = models.FindModel(name, p.letter, searchFrom);
    if (m < 0) {
        m = models.FindOrAddModel(name);
        models.at(m)->letter = p.letter;
        p.ParseModelText(modelLine.substr(nameEnd + 1), p.GetModelTable(), *models.at(m), nullptr);
    }
    p.modelIndex = m;
    ++models.at(m)->useCount;
    p.SetModelName(name);
    p.UpdateModelKind();
}

// The pass of browser data of the given version that are no document's own.
inline browser::BrowserStreamPass PassOfVersion(std::int32_t version)
{
    return {version, browser::kDefaultFormatLevel, false};
}

// An object of the part model stored alone, in the pass given, in an archive
// of drawing version 10; and read back in the pass given.
inline std::vector<std::uint8_t> StoreObject(const platform::Object& object,
                                             const browser::BrowserStreamPass& pass = {})
{
    platform::MemoryStream ms;
    symbols::CVersionedArchive ar(ms, platform::Archive::Store);
    ar.version = 10;
    platform::ArchivePassScope passScope(ar, pass);
    ar.writeObject(&object);
    ar.close();
    return ms.data();
}

template <class T = browser::Part>
std::unique_ptr<T> LoadObject(const std::vector<std::uint8_t>& bytes, const browser::BrowserStreamPass& pass = {})
{
    platform::MemoryStream ms(bytes);
    symbols::CVersionedArchive ar(ms, platform::Archive::Load);
    platform::ArchivePassScope passScope(ar, pass);
    return ar.readOwnedObject<T>();
}

// A part stored alone and read back, in a pass of the newest version.
inline std::vector<std::uint8_t> StorePart(browser::Part& part)
{
    return StoreObject(part);
}
inline std::unique_ptr<browser::Part> LoadPart(const std::vector<std::uint8_t>& bytes)
{
    return LoadObject(bytes);
}

} // namespace partstest
