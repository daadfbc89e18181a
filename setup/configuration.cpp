/*
 * Creates, copies and serializes a configuration with its twelve statements. The three create
 * methods all end in CreateStatements, which sets name and id, and reading from an archive goes
 * through them too, without a set-up object. The stream layout depends on the schema: 1 ends with
 * the user statements, 2 adds nine more statements, 3 adds the id. The two extension blocks are
 * not part of serialize and are transferred by calls of their own.
 */
#include "setup/configuration.h"

#include "setup/sim_setup.h"

#include "platform/archive.h"

namespace setup {

KORVALEN_IMPLEMENT_SERIAL(CConfiguration, platform::Object, CConfiguration::kSchema | platform::kVersionableSchema)

CConfiguration::CConfiguration() = default;
CConfiguration::~CConfiguration() = default;

// Takes the set-up's counter and advances it: with nextId at 7 the id becomes 7 and the next
// configuration gets 8. Without a set-up the id is 0. The statement objects are not touched.
bool CConfiguration::CreateStatements(const std::string& configName, CSimSetupDlg* setup)
{
    name = configName;
    id = setup ? setup->nextId++ : 0;
    return true;
}

bool CConfiguration::CreateWithDescription(const std::string& configName, const std::string& text, CSimSetupDlg* setup)
{
    description = text;
    return CreateStatements(configName, setup);
}

// A null source is not an error here: the result of the copy is not passed on, and the
// configuration keeps just its name and id.
bool CConfiguration::CreateBasedOn(const std::string& configName, const CConfiguration* source, CSimSetupDlg* setup)
{
    CreateStatements(configName, setup);
    CopyStatements(source);
    return true;
}

// This merges rather than replaces: where a statement is empty in the source, the one already here
// stays. A null source changes nothing and returns false.
bool CConfiguration::CopyStatements(const CConfiguration* source)
{
    if (!source)
        return false;
    description = source->description;
    if (!source->ac.TestEmpty())
        ac.CopyFrom(source->ac);
    if (!source->dc.TestEmpty())
        dc.CopyFrom(source->dc);
    if (!source->tran.TestEmpty())
        tran.CopyFrom(source->tran);
    if (!source->op.TestEmpty())
        op.CopyFrom(source->op);
    if (!source->noise.TestEmpty())
        noise.CopyFrom(source->noise);
    if (!source->tf.TestEmpty())
        tf.CopyFrom(source->tf);
    if (!source->temp.TestEmpty())
        temp.CopyFrom(source->temp);
    if (!source->sens.TestEmpty())
        sens.CopyFrom(source->sens);
    if (!source->four.TestEmpty())
        four.CopyFrom(source->four);
    if (!source->disto.TestEmpty())
        disto.CopyFrom(source->disto);
    if (!source->save.TestEmpty())
        save.CopyFrom(source->save);
    if (!source->options.TestEmpty())
        options.CopyFrom(source->options);
    return true;
}

CControlStatement& CConfiguration::Statement(StatementKind kind)
{
    switch (kind) {
    case StatementKind::AC: return ac;
    case StatementKind::DC: return dc;
    case StatementKind::Tran: return tran;
    case StatementKind::OP: return op;
    case StatementKind::Noise: return noise;
    case StatementKind::TF: return tf;
    case StatementKind::Temp: return temp;
    case StatementKind::Sens: return sens;
    case StatementKind::Four: return four;
    case StatementKind::Disto: return disto;
    case StatementKind::Save: return save;
    // Options shares the final return with any value outside the enum, so a valid reference comes
    // back in all cases.
    case StatementKind::Options: break;
    }
    return options;
}

// Storing and reading both call this, which keeps their order the same; moving a line would make
// existing streams unreadable.
void CConfiguration::SerializeLaterStatements(platform::Archive& ar)
{
    op.Serialize(ar);
    noise.Serialize(ar);
    tf.Serialize(ar);
    temp.Serialize(ar);
    sens.Serialize(ar);
    four.Serialize(ar);
    disto.Serialize(ar);
    save.Serialize(ar);
    options.Serialize(ar);
}

void CConfiguration::serialize(platform::Archive& ar)
{
    if (ar.isStoring()) {
        ar << name << description;
        ac.Serialize(ar);
        dc.Serialize(ar);
        tran.Serialize(ar);
        ar << userStatements;
        SerializeLaterStatements(ar);
        // Stored unsigned and cast back on reading, so a negative id survives the round trip.
        ar << static_cast<std::uint32_t>(id);
        return;
    }
    std::uint32_t schema = ar.objectSchema();
    if (schema < 1 || schema > kSchema) {
        // Nothing of an unknown layout can be placed: reading on would take
        // the rest of the stream out of place.
        throw platform::ArchiveError(platform::ArchiveCause::BadSchema,
                                     "configuration of unknown schema " + std::to_string(schema));
    }
    ar >> name >> description;
    // The set-up that reads the stream numbers the configurations without
    // a stored id once the array is read.
    CreateWithDescription(name, description, nullptr);
    // Cleared in case the object was read into before; it becomes true again below if the stream
    // carries an id.
    idFromStream = false;
    ac.Serialize(ar);
    dc.Serialize(ar);
    tran.Serialize(ar);
    ar >> userStatements;
    // A schema 1 stream has nothing here, so reading these would consume data that belongs to
    // whatever follows.
    if (schema >= 2)
        SerializeLaterStatements(ar);
    // Tied to the exact number 3: raising kSchema means widening this test as well, or the id of
    // newer streams would be left unread.
    if (schema == 3) {
        std::uint32_t stored = 0;
        ar >> stored;
        id = static_cast<std::int32_t>(stored);
        idFromStream = true;
    }
}

// The marker is written ahead of the extension so that the reader can tell whether it knows the
// block. With a marker other than 4 nothing further is consumed. The value read stays local and
// does not change extensionMarker.
void CConfiguration::SerializeSaveExtension(platform::Archive& ar)
{
    if (ar.isStoring()) {
        ar << extensionMarker;
        save.SerializeExtension(ar);
        return;
    }
    std::uint32_t marker = 0;
    ar >> marker;
    if (marker == 4)
        save.SerializeExtension(ar);
}

void CConfiguration::SerializeOptionsExtension(platform::Archive& ar)
{
    options.SerializeMoreOptions(ar);
}

} // namespace setup
