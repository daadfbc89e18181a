// The base of the twelve statements of a configuration, and what they share:
// the current stream version, the archive helpers of their records and the
// outcome of a dialog's OK.
//
// A statement is its data (fields as typed, enabled flag, texts) and the
// rules of its dialog (backups for Cancel, the checks of OK). The dialog
// windows that show a statement work on these objects; nothing here needs a
// display.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>

namespace platform {
class Archive;
}

namespace setup {

// The stream version of a server before any drawing archive was handed to it.
inline constexpr int kDefaultStreamVersion = 8;

// The file-format version that records written and read gate their later
// fields and extension blocks on: the version word of a drawing's archive
// (the server reads and writes its files through one too); for a plain
// archive the default stream version.
int ArchiveFormatVersion(const platform::Archive& ar) noexcept;

// Record fields: a u32 word or a string, written when storing, read when
// loading.
void XferWord(platform::Archive& ar, std::int32_t& value);
void XferString(platform::Archive& ar, std::string& value);
// Reads an index word and refuses (ArchiveError) a value of limit or more.
void XferIndex(platform::Archive& ar, std::int32_t& value, std::int32_t limit, const char* what);
// Refuses (ArchiveError) a record version that the reader cannot place.
[[noreturn]] void FailRecordVersion(const char* statement, std::uint32_t version);

// Interval words of the statements that sweep a frequency.
inline constexpr const char* kIntervalWords[3] = {"DEC", "OCT", "LIN"};
inline constexpr std::int32_t kIntervalCount = 3;
// The word of an interval index; an index out of range reads as DEC.
inline const char* IntervalWord(std::int32_t interval) noexcept
{
    return (interval >= 0 && interval < kIntervalCount) ? kIntervalWords[interval] : kIntervalWords[0];
}

// The outcome of a dialog's OK after its fields were exchanged: close with
// IDOK, or stay open with the focus moved to focusControl (0: not moved).
struct EditOutcome {
    bool accepted = false;
    int focusControl = 0;

    static EditOutcome Accept() { return {true, 0}; }
    static EditOutcome Refuse(int focus = 0) { return {false, focus}; }
};

// The fields of a statement as they were when its dialog opened, for Cancel
// to put back; Keep and Restore take the fields as std::tie gives them.
template <class... Fields>
class EditBackup {
public:
    void Keep(const std::tuple<Fields&...>& fields) { saved_ = fields; }
    void Restore(std::tuple<Fields&...> fields) const { fields = saved_; }

private:
    std::tuple<Fields...> saved_;
};

class CControlStatement {
public:
    virtual ~CControlStatement() = default;
    CControlStatement(const CControlStatement&) = delete;
    CControlStatement& operator=(const CControlStatement&) = delete;

    // The dialog resource number of the statement.
    int DialogResource() const noexcept { return resource_; }

    // True when the statement has nothing to write.
    virtual bool TestEmpty() const = 0;
    // The netlist text; several lines are joined by "\r\n", the last has no
    // line end. Not const: the transient statement fills its start time.
    virtual std::string GetStatementText() = 0;
    // Reading a statement text back; no statement reads anything.
    virtual void ParseStatementText(const std::string& /*text*/) {}
    virtual std::string GetSyntaxLine() const { return syntax_; }
    virtual std::string GetPrompt() const { return prompt_; }
    virtual int ReservedQuery(int /*value*/) const { return 0; }
    virtual bool GetEnabled() const { return enabled_ != 0; }

    // The statement's record in a configuration.
    virtual void Serialize(platform::Archive& ar) = 0;

    // The dialog's life: opening keeps the backups, Cancel puts them back;
    // PrepareAccept runs at the start of OK, before the fields are read from
    // the controls, and FinishAccept after they were read.
    virtual void BeginEdit() {}
    virtual void CancelEdit() {}
    virtual void PrepareAccept() {}
    virtual EditOutcome FinishAccept() = 0;

    std::int32_t Enabled() const noexcept { return enabled_; }
    void SetEnabled(bool on) noexcept { enabled_ = on ? 1 : 0; }
    std::int32_t AlternateView() const noexcept { return alternateView_; }
    void SetAlternateView(bool on) noexcept { alternateView_ = on ? 1 : 0; }

protected:
    CControlStatement(int resource, std::string syntax, std::string prompt)
        : resource_(resource), prompt_(std::move(prompt)), syntax_(std::move(syntax))
    {
    }

    std::int32_t& EnabledWord() noexcept { return enabled_; }

private:
    int resource_;
    std::int32_t alternateView_ = 0;
    std::string prompt_ = "Tooltip text is not set.";
    std::int32_t enabled_ = 0;
    std::string syntax_;
};

// A statement whose dialog keeps its fields when it opens and puts them back
// at Cancel: Statement::EditedFields() ties the fields, of the types Fields.
template <class Statement, class... Fields>
class CEditedStatement : public CControlStatement {
public:
    void BeginEdit() override { backup_.Keep(static_cast<Statement&>(*this).EditedFields()); }
    void CancelEdit() override { backup_.Restore(static_cast<Statement&>(*this).EditedFields()); }

protected:
    using CControlStatement::CControlStatement;

private:
    EditBackup<Fields...> backup_;
};

} // namespace setup
