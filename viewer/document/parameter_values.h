// Values that scripts ask for outside their plots: a circuit parameter from
// the project's parameter file (getparval, with a prompt when the file does
// not give it), a value the user types (askvalue) and several typed values
// run as assignments (askvalues). The prompts are the shell's; everything
// else here works headless.
#pragma once

#include <complex>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace script {
struct ScriptVector;
}

namespace graphdoc {

class ViewerShell;

// The reasons the parameter prompt shows.
inline constexpr const char* kReasonNoProject = "No Defined Project";
inline constexpr const char* kReasonCantOpen = "Can't Open PAR File";
inline constexpr const char* kReasonNotInFile = "Parameter Not In File";

// Tries to open the parameter file this often before giving up.
inline constexpr int kParameterOpenAttempts = 20;
// A parameter file larger than this is not read (the launcher writes one
// line per parameter).
inline constexpr std::size_t kMaxParameterFileSize = std::size_t{16} << 20;

// What the parameter file says of a name: a value, or the reason the prompt
// shows (empty when the line holds no number, e.g. the launcher's "???").
struct ParameterLookup {
    std::optional<double> value;
    std::string reason;
};

// Looks the name up in the file's text: a line break, the name and " = "
// (both compared in lower case), then the number after the "=" and the one
// character behind it.
ParameterLookup FindParameterValue(std::string_view file_text, std::string_view name);

// The whole file at the stored path, read while no other program holds it
// locked: an open or lock that fails is tried again (between_attempts runs
// in between, yielding by default) up to kParameterOpenAttempts times in
// all. None when it cannot be had, is no regular file or is too large.
std::optional<std::string> ReadParameterFile(const std::string& stored_path,
                                             const std::function<void()>& between_attempts = {});

// A typed value: an engineering number, or "(re,im)" of two of them. None
// for any other text.
std::optional<std::complex<double>> ParseValueAnswer(std::string_view text, bool* complex = nullptr);
// A typed real value: the text trimmed of blanks, read as an engineering number.
std::optional<double> ParseRealAnswer(std::string_view text);

// A new one-point vector of the interpreter's current plot, named name,
// real or complex; null when the interpreter has no current plot.
script::ScriptVector* NewValueVector(const std::string& name, std::complex<double> value, bool complex);

// getparval: the parameter's value from the project's parameter file, else
// the value typed into the parameter prompt; null for Cancel or no number.
// The vector's name is the lower-cased name.
script::ScriptVector* CTrovaScriptGetParamValue(ViewerShell& shell, std::string name,
                                                const std::function<void()>& between_attempts = {});
// askvalue: a real or complex value typed for the name; null otherwise.
script::ScriptVector* CTrovaScriptAskValue(ViewerShell& shell, const std::string& name);
// askvalues: one line "name = value\n" per (name, prompt) pair as typed;
// none for Cancel or no pairs. Line breaks typed into a value become blanks
// so that each answer stays one assignment.
std::optional<std::string> CTrovaScriptAskValues(ViewerShell& shell,
                                                 const std::vector<std::pair<std::string, std::string>>& pairs);

} // namespace graphdoc
