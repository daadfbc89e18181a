// A named configuration of a drawing's set-up: a description, free user
// statements, an id and one object of each of the twelve statements.
#pragma once

#include "setup/ac_statement.h"
#include "setup/dc_statement.h"
#include "setup/four_disto_statements.h"
#include "setup/noise_tf_statements.h"
#include "setup/op_temp_sens_statements.h"
#include "setup/options_statement.h"
#include "setup/save_data_statement.h"
#include "setup/tran_statement.h"

#include "platform/runtime_class.h"

#include <cstdint>
#include <string>

namespace setup {

class CSimSetupDlg;

// The twelve statements of a configuration, in member order.
enum class StatementKind { AC, DC, Tran, OP, Noise, TF, Temp, Sens, Four, Disto, Save, Options };
inline constexpr int kStatementCount = 12;

class CConfiguration : public platform::Object {
    KORVALEN_DECLARE_SERIAL(CConfiguration)
public:
    // The schema written; 1 and 2 are read too.
    static constexpr std::uint16_t kSchema = 3;

    CConfiguration();
    ~CConfiguration() override;

    // Reads or writes the configuration's fields. The set-up object whose
    // stream it is becomes the owner and numbers a configuration read
    // without an id (CSimSetupDlg::Serialize).
    void serialize(platform::Archive& ar) override;

    // Sets the name and takes the owner's next id.
    bool CreateStatements(const std::string& name, CSimSetupDlg* owner);
    bool CreateWithDescription(const std::string& name, const std::string& description, CSimSetupDlg* owner);
    bool CreateBasedOn(const std::string& name, const CConfiguration* source, CSimSetupDlg* owner);
    // Copies the description and every statement that is not empty in the
    // source (not the name, not the user statements).
    bool CopyStatements(const CConfiguration* source);

    // Extension block A: marker, then the Save Data statement's extension.
    void SerializeSaveExtension(platform::Archive& ar);
    // Extension block B: the options statement's More Options pages.
    void SerializeOptionsExtension(platform::Archive& ar);

    CControlStatement& Statement(StatementKind kind);

    std::string name;
    std::string description;
    std::string userStatements;
    CACStatementDlg ac;
    CDCStatementDlg dc;
    CTranStatementDlg tran;
    COPStatementDlg op;
    CNoiseStatementDlg noise;
    CTFStatementDlg tf;
    CTempStatementDlg temp;
    CSensStatementDlg sens;
    CFourStatementDlg four;
    CDistoStatementDlg disto;
    CSaveDataDlg save;
    COptionsStatementDlg options;
    std::int32_t id = 0;
    CSimSetupDlg* owner = nullptr;
    // Whether the configuration was read with its id (schema 3).
    bool idFromStream = false;
    std::uint32_t extensionMarker = 4;

private:
    // The statements that schema 2 added after the user statements, in
    // stream order.
    void SerializeLaterStatements(platform::Archive& ar);
};

} // namespace setup
