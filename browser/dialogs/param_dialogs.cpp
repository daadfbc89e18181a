/*
 * Lets the parameter texts of the drawing's configurations be edited one configuration at a time.
 * The constructor lists the configurations and picks the one to show, Save writes the edit texts
 * into it, and Choose saves before moving on. The entries point at configurations owned by the
 * document, which must outlive the editor.
 */
#include "browser/dialogs/param_dialogs.h"

#include "browser/netlist/param_statement.h"
#include "browser/netlist/spice_doc.h"
#include "browser/parts/configuration.h"

namespace browser {

namespace {

CConfig* HeldConfig(const SpiceDoc& doc, int number)
{
    for (const auto& c : doc.configs)
        if (c && c->number == number)
            return c.get();
    return nullptr;
}

// The drawing's configurations in its order; a bounded walk keeps a
// misbehaving drawing from looping.
std::vector<ParametersEditor::Entry> ListedConfigs(SpiceDoc& doc)
{
    std::vector<ParametersEditor::Entry> listed;
    if (!doc.drawing.IsAttached())
        return listed;
    const int count = static_cast<int>(doc.configs.size());
    int prev = -1;
    for (int guard = 0; guard < 1 << 20; ++guard) {
        const int next = doc.drawing.GetNextConfig(prev);
        // Numbers must rise strictly and stay below the count of held configurations. With three
        // held, 0, 1 and 2 can be listed; a number that repeats, falls or reaches 3 ends the walk.
        if (next < 0 || next <= prev || next >= count)
            break;
        if (CConfig* c = HeldConfig(doc, next))
            listed.push_back({c->name, c});
        prev = next;
    }
    return listed;
}

} // namespace

ParametersEditor::ParametersEditor(SpiceDoc& doc, int& rememberedConfig) : doc_(doc), remembered_(rememberedConfig)
{
    // This comes before the listing, because ListedConfigs leaves out a number for which the
    // document holds no configuration.
    if (!HeldConfig(doc_, doc_.currentConfigNumber)) {
        doc_.SwitchConfig(doc_.currentConfigNumber);
        doc_.SelectConfig(doc_.currentConfigNumber);
    }
    entries_ = ListedConfigs(doc_);
    std::vector<CConfig*> configs;
    for (const Entry& e : entries_)
        configs.push_back(e.config);
    AdoptLegacyParamText(doc_, configs);
    int current = -1;
    // Entries are matched by configuration number, not by position. If the remembered number is
    // not listed, the current configuration is shown and remembered instead. If that is not listed
    // either, shown_ stays -1 and Save does nothing.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].config->number == remembered_)
            shown_ = static_cast<int>(i);
        if (entries_[i].config->number == doc_.currentConfigNumber)
            current = static_cast<int>(i);
    }
    if (shown_ < 0 && current >= 0) {
        shown_ = current;
        remembered_ = doc_.currentConfigNumber;
    }
}

const CConfig* ParametersEditor::ShownConfig() const
{
    return shown_ >= 0 ? entries_[static_cast<std::size_t>(shown_)].config : nullptr;
}

std::string ParametersEditor::ShownParameterText() const
{
    const CConfig* c = ShownConfig();
    return c ? ParameterEditText(*c) : std::string();
}

std::string ParametersEditor::ShownExtraText() const
{
    const CConfig* c = ShownConfig();
    return c ? c->extraParameterText : std::string();
}

void ParametersEditor::Save(std::string_view parameterText, std::string extraText)
{
    if (shown_ < 0)
        return;
    StoreParameterText(*entries_[static_cast<std::size_t>(shown_)].config, parameterText, std::move(extraText));
    doc_.SetDirty();
}

void ParametersEditor::Choose(int entry, std::string_view parameterText, std::string extraText)
{
    if (entry < 0 || entry >= static_cast<int>(entries_.size()))
        return;
    // Saving must come before shown_ changes, or the texts would be written into the newly chosen
    // configuration. An entry out of range has already returned, with nothing saved.
    Save(parameterText, std::move(extraText));
    shown_ = entry;
    remembered_ = entries_[static_cast<std::size_t>(entry)].config->number;
}

} // namespace browser
