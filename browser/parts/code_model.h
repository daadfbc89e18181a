// Code-model devices (element letter A): a device written in code inside the
// simulator, configured by a ".MODEL" line whose type is the code model's
// name. AcodeModel builds its rows from its library entry (ports with their
// nodes and one row per parameter) on the row table of xSubckt. A parameter
// may be edited by a code-model parameter plug-in, created only from the
// fixed registry of installed plug-ins.
#pragma once

#include "browser/parts/subckt.h"

#include <functional>
#include <memory>

namespace browser {

// A code-model parameter plug-in ("MARRIK_" + code model name).
class CodeModelPlugin {
public:
    virtual ~CodeModelPlugin() = default;
    // Non-zero when the plug-in edits the parameter (dispatch id 1).
    virtual std::int32_t queryParam(const std::string& parameter) = 0;
    // The symbol of the plug-in (dispatch id 2); not used by the parts.
    virtual std::string getSymbol() { return {}; }
    // The new value of a parameter (dispatch id 3).
    virtual std::string getParam(const std::string& parameter, const std::string& value,
                                 const std::string& netlistText) = 0;
};

using CodeModelPluginFactory = std::function<std::unique_ptr<CodeModelPlugin>()>;

// The plug-ins installed with the suite, by ProgID. Only registered ProgIDs
// are ever created; a name taken from library or drawing text is a key into
// this registry, never a library to load.
void RegisterCodeModelPlugin(const std::string& progId, CodeModelPluginFactory factory);
void UnregisterCodeModelPlugin(const std::string& progId);
std::unique_ptr<CodeModelPlugin> CreateCodeModelPlugin(const std::string& progId);

// A field of a ";"-separated entry line: leading blanks, tabs and "=" are
// skipped, then n fields; the result is cut at the next ";" or line feed and
// trimmed.
std::string GetEntryField(const std::string& text, int n);

class Port : public platform::Object {
    KORVALEN_DECLARE_SERIAL(Port)
public:
    Port() = default;
    void serialize(platform::Archive& ar) override;

    std::vector<std::string> nodeNames;
    std::string family;
    std::int32_t kind = 0; // 0 plain, 1 differential pair, 2 vector
};

class AcodeModel : public xSubckt {
    KORVALEN_DECLARE_SERIAL(AcodeModel)
public:
    AcodeModel();
    void serialize(platform::Archive& ar) override;
    void LoadModelFromLibrary(int matchMode, int parseOnly) override;
    int GetNextNode(std::string& family, std::string& node, int after) override;
    int EditSpecial(std::string& text, int row) override;
    void GetNetlistText(std::string& out, int runIndex) override;
    void ParseInstanceLine(const std::string& statement, int count, std::string& modelText) override;

    void ReadPorts(const std::string& entry);
    void ReadCodeModelParams(const std::string& entry, std::size_t length, const std::string* libraryText);
    const Port* FindPortOfRow(int row) const;
    int HasRowNamed(const std::string& text) const;
    int SamePorts(const platform::ObjectArray<Port>& other) const;
    std::string GetNodeRowText(int row);

    platform::ObjectArray<Port> ports;
    std::vector<std::string> parameterFields; // eight per parameter
    std::string pluginProgId;
    std::unique_ptr<CodeModelPlugin> plugin;
    std::int32_t pluginAvailable = 0;
    std::int32_t firstParameterMark = 0;
};

} // namespace browser
