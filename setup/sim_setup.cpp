/*
 * Keeps the list of configurations, reads and writes it as one stream, and joins the active
 * configuration's statements into netlist text. configs_ owns the objects and active_ merely
 * points into it, so the two must change together. Loading clears the list, reads and adopts the
 * configurations, restores the name list and counter, selects the active one by name and then
 * reads the extension blocks. BuildStatementText depends on that selection and gives an empty text
 * without one.
 */
#include "setup/sim_setup.h"

#include "platform/archive.h"
#include "platform/text.h"

#include <array>

namespace setup {

CSimSetupDlg::CSimSetupDlg() = default;

CSimSetupDlg::~CSimSetupDlg()
{
    Clear();
}

void CSimSetupDlg::Clear()
{
    // Dropped first, as it points to an object that the next line destroys. The id counter is not
    // reset.
    active_ = nullptr;
    configs_.clear();
    generatedNames_.clear();
}

std::string CSimSetupDlg::DefaultConfigName() const
{
    // Widened before adding, so the largest id cannot overflow. A counter of 0 gives "Setup1".
    return "Setup" + std::to_string(static_cast<long long>(nextId) + 1);
}

bool CSimSetupDlg::SelectConfiguration(const std::string& name)
{
    for (auto& config : configs_) {
        if (config && config->name == name) {
            active_ = config.get();
            return true;
        }
    }
    // The new configuration gets the generated name, not the one asked for, so callers must read
    // the name back from Active().
    auto config = std::make_unique<CConfiguration>();
    std::string generated = DefaultConfigName();
    generatedNames_.push_back(generated);
    config->CreateStatements(generated, this);
    config->owner = this;
    // Taken before the move, which leaves config null; the object itself stays where it is.
    active_ = config.get();
    configs_.push_back(std::move(config));
    return true;
}

void CSimSetupDlg::RenumberConfigurations()
{
    // Null entries use up no number: a list of A, null, B gets the ids 0 and 1.
    std::int32_t i = 0;
    for (auto& config : configs_)
        if (config)
            config->id = i++;
}

void CSimSetupDlg::AdoptReadConfigurations()
{
    // In stream order, as each took the next id while it was read.
    for (auto& config : configs_) {
        config->owner = this;
        if (!config->idFromStream)
            config->id = nextId++;
    }
}

void CSimSetupDlg::Serialize(platform::Archive& ar)
{
    std::uint32_t version = kStreamVersion;
    std::string activeName;
    if (ar.isLoading()) {
        Clear();
        ar >> version >> activeName;
        platform::readObjectArray(ar, configs_);
        for (auto& config : configs_) {
            // Must come before the adoption, which uses each pointer without a test.
            if (!config)
                throw platform::ArchiveError(platform::ArchiveCause::BadClass, "missing configuration");
        }
        AdoptReadConfigurations();
        // Version 1 has no counter in the stream, so ids and counter are made from the list: three
        // configurations get 0 to 2 and nextId becomes 4.
        if (version == 1) {
            nextId = static_cast<std::int32_t>(configs_.size()) + 1;
            RenumberConfigurations();
            platform::readStringArray(ar, generatedNames_);
        } else {
            platform::readStringArray(ar, generatedNames_);
            std::uint32_t next = 0;
            ar >> next;
            nextId = static_cast<std::int32_t>(next);
        }
    } else {
        // Configurations() hands out the list itself, so an entry added from outside may still
        // lack its owner.
        for (auto& config : configs_)
            config->owner = this;
        activeName = active_ ? active_->name : std::string();
        ar << version << activeName;
        platform::writeObjectArray(ar, configs_);
        platform::writeStringArray(ar, generatedNames_);
        ar << static_cast<std::uint32_t>(nextId);
    }
    // The extension blocks belong to the configurations of the array; one
    // that the selection below adds has none in the stream.
    const std::size_t inStream = configs_.size();
    // This also runs after storing. With no active configuration the name is empty, and unless a
    // configuration has an empty name a new one is appended.
    SelectConfiguration(activeName);

    bool loading = ar.isLoading();
    if ((!loading || version > 2) && ArchiveFormatVersion(ar) > 6) {
        for (std::size_t i = 0; i < inStream; ++i) {
            if (!loading || version > 2)
                configs_[i]->SerializeSaveExtension(ar);
            if (!loading || version > 3)
                configs_[i]->SerializeOptionsExtension(ar);
        }
    }
}

namespace {

// The order here is the order of the statements in the text and the index into both arrays of
// BuildStatementText.
enum Part { AC, DC, Tran, User, OP, Noise, TF, Sens, Four, Disto, Save, Options, Temp, kPartCount };

std::array<bool, kPartCount> partsOf(std::string_view section)
{
    std::array<bool, kPartCount> on{};
    auto only = [&](Part p) { on[p] = true; };
    using platform::equalsNoCase;
    if (section.empty() || equalsNoCase(section, "All")) {
        on.fill(true);
    } else if (equalsNoCase(section, "Dialog")) {
        on.fill(true);
        on[User] = false;
    } else if (equalsNoCase(section, "User")) {
        only(User);
    } else if (equalsNoCase(section, "Options")) {
        only(Options);
        // The temperature statement goes out together with the options. An unknown word switches
        // no part on and so gives an empty text.
        only(Temp);
    } else {
        static constexpr std::pair<const char*, Part> kWords[] = {
            {"AC", AC},     {"DC", DC},     {"Tran", Tran}, {"OP", OP},       {"Noise", Noise}, {"TF", TF},
            {"Temp", Temp}, {"Sens", Sens}, {"Four", Four}, {"Disto", Disto}, {"Save", Save},
        };
        for (const auto& [word, part] : kWords)
            if (equalsNoCase(section, word))
                only(part);
    }
    return on;
}

} // namespace

std::string CSimSetupDlg::BuildStatementText(std::string_view section)
{
    if (!active_)
        return {};
    CConfiguration& c = *active_;
    std::array<bool, kPartCount> on = partsOf(section);
    // Must follow the Part order. User has no statement object, so its place is null and the loop
    // handles it before the pointer is used.
    std::array<CControlStatement*, kPartCount> statements = {&c.ac,    &c.dc,      &c.tran, nullptr, &c.op,
                                                             &c.noise, &c.tf,      &c.sens, &c.four, &c.disto,
                                                             &c.save,  &c.options, &c.temp};
    std::string text;
    for (int p = 0; p < kPartCount; ++p) {
        if (!on[p])
            continue;
        if (p == User) {
            if (!c.userStatements.empty())
                text += c.userStatements + "\r\n";
            continue;
        }
        CControlStatement* s = statements[p];
        if (!s->TestEmpty() && s->GetEnabled())
            text += s->GetStatementText() + "\r\n";
    }
    return text;
}

void CSimSetupDlg::SetUserStatements(std::string_view section, const std::string& text)
{
    if (!active_)
        return;
    // "All" also returns the user text when reading, but does not replace it here.
    if (section.empty() || platform::equalsNoCase(section, "User"))
        active_->userStatements = text;
}

} // namespace setup
