// The rules of the "Parameters" dialog: the drawing's configurations, each
// with its parameters edited as text (one "name = value" a line) and its
// free text ("Include, etc."). The shown configuration is saved when the
// user picks another one, on Apply and on OK; Cancel drops only what is
// shown.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace browser {

class CConfig;
class SpiceDoc;

class ParametersEditor {
public:
    struct Entry {
        std::string name;
        CConfig* config = nullptr;
    };

    // Lists the drawing's configurations (making the current one first when
    // the document holds none of that number), hands an older drawing's
    // parameter text to each, and shows the remembered configuration, or
    // else the current one. rememberedConfig is the number of the
    // configuration shown when the dialog was last used (-1: none); it is
    // kept up to date for the next opening.
    ParametersEditor(SpiceDoc& doc, int& rememberedConfig);

    const std::vector<Entry>& entries() const { return entries_; }
    // The index of the shown entry; -1 when the drawing lists none.
    int shown() const { return shown_; }
    // What the two edits show for the shown configuration.
    std::string ShownParameterText() const;
    std::string ShownExtraText() const;

    // Saves the edits into the shown configuration, then shows entry (the
    // same entry again rewrites the text in its normal form).
    void Choose(int entry, std::string_view parameterText, std::string extraText);
    // Saves the edits into the shown configuration and marks the drawing
    // modified.
    void Save(std::string_view parameterText, std::string extraText);

private:
    const CConfig* ShownConfig() const;

    SpiceDoc& doc_;
    int& remembered_;
    std::vector<Entry> entries_;
    int shown_ = -1;
};

} // namespace browser
