// The code-model parameter plug-ins installed with the suite: the
// piecewise-linear source's table editor ("MARRIK_PWL") and the S-domain
// transfer function's coefficient editor ("MARRIK_S_XFER"). Their rules are
// here; the dialogs they show come in through the two editor interfaces, so
// the rules run without windows.
#pragma once

#include "browser/parts/code_model.h"

#include <optional>
#include <string>

namespace browser::codemodels {

inline constexpr const char* kPwlProgId = "MARRIK_PWL";
inline constexpr const char* kTransferProgId = "MARRIK_S_XFER";
// The optional file of table delimiters, in the install root's plug-in folder.
inline constexpr const char* kPwlDelimiterFile = "marrik_pwl.txt";

// The parameter of the piecewise-linear model being edited.
enum class PwlParameter { Table, InputDomain, Fraction };

// What the "Pwl Parameters" dialog shows: the heading (the text in front of
// the ".model" statement), the three values, and which one may be edited.
struct PwlEdit {
    PwlParameter edited = PwlParameter::Table;
    std::string heading;
    std::string table; // two numbers a line, lines ended by CR LF
    std::string inputDomain;
    bool fraction = false;
};

// Shows the dialog; the edited values on OK, nothing on Cancel.
class PwlEditor {
public:
    virtual ~PwlEditor() = default;
    virtual std::optional<PwlEdit> Edit(const PwlEdit& shown) = 0;
};

// Shows the "Laplace Parameter Dialog" with a parameter's name and value;
// the edited text on OK, nothing on Cancel.
class TransferEditor {
public:
    virtual ~TransferEditor() = default;
    virtual std::optional<std::string> Edit(const std::string& parameter, const std::string& value) = 0;
};

// The characters that separate the table's numbers: what follows
// "<Delimiters>" on the first line that begins with it; none when the file
// is missing or has no such line.
std::string ReadPwlDelimiters(const std::string& path);

// A parameter's value in a ".model" statement: the text after the "=" that
// follows the name's first occurrence (case ignored), leading blanks
// skipped; a table is what stands between the next "[" and its "]", a single
// value what comes before the first CR, blank or ")". Trimmed; empty when
// the name does not occur.
std::string ModelParamValue(const std::string& statement, const std::string& name, bool table);

// A table's numbers two to a line ("1 2\r\n3 4"): split at blanks, CR, LF
// and "+" (runs count once).
std::string TableToLines(const std::string& table);

// The table a user typed, as one line: CR LF becomes a blank, a delimiter
// becomes a blank unless the text so far is empty or ends with one.
std::string TableFromLines(const std::string& lines, const std::string& delimiters);

// The piecewise-linear model's plug-in.
class PwlPlugin : public CodeModelPlugin {
public:
    PwlPlugin(PwlEditor& editor, std::string delimiterFile);
    std::int32_t queryParam(const std::string& parameter) override;
    std::string getParam(const std::string& parameter, const std::string& value, const std::string& modelText) override;

private:
    PwlEditor& editor_;
    std::string delimiterFile_;
};

// The S-domain transfer function's plug-in.
class TransferPlugin : public CodeModelPlugin {
public:
    explicit TransferPlugin(TransferEditor& editor);
    std::int32_t queryParam(const std::string& parameter) override;
    std::string getParam(const std::string& parameter, const std::string& value, const std::string& modelText) override;

private:
    TransferEditor& editor_;
};

} // namespace browser::codemodels
