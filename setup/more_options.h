// The More Simulation Options sheet of the options statement: five pages of
// less common ".OPTIONS" settings. Each option is a checked flag and, for
// most, a value kept as typed; a page writes one ".OPTIONS " line naming
// its checked options.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Archive;
}

namespace setup {

// One option of a page.
struct MoreOption {
    const char* name;    // the check box caption
    int checkId;         // check box control
    int valueId;         // value edit control, 0 when the option has no value
    const char* initial; // value at construction
    const char* reset;   // value after a reset
    const char* entry;   // text written for a checked option; %s stands for the value
};

class CMoreOptionsPage {
public:
    virtual ~CMoreOptionsPage() = default;
    CMoreOptionsPage(const CMoreOptionsPage&) = delete;
    CMoreOptionsPage& operator=(const CMoreOptionsPage&) = delete;

    int Resource() const noexcept { return resource_; }
    const char* Caption() const noexcept { return caption_; }
    const std::vector<MoreOption>& Options() const noexcept { return table_; }

    bool TestEmpty() const;
    // ".OPTIONS ", the entries of the checked options, "\r\n".
    std::string GetText() const;
    // Stores or reads the page (nothing below file-format version 7).
    void Serialize(platform::Archive& ar, int formatVersion);
    void Reset();
    void CopyFrom(const CMoreOptionsPage& other);
    // The check of leaving the page: a checked option with a value field and
    // an empty value refuses (and shows the message).
    bool CheckValues() const;

    // By position in Options().
    std::int32_t& Checked(std::size_t i) { return checked_.at(i); }
    std::string& Value(std::size_t i) { return values_.at(i); }
    std::int32_t Checked(std::size_t i) const { return checked_.at(i); }
    const std::string& Value(std::size_t i) const { return values_.at(i); }
    // By option name; throws std::out_of_range for an unknown name.
    std::size_t IndexOf(const std::string& name) const;

protected:
    // The stored layout: flags, then values, by position; then, from a
    // file-format version on, more flags and values.
    struct Layout {
        std::vector<std::size_t> flags;
        std::vector<std::size_t> values;
        int laterVersion = 0;
        std::vector<std::size_t> laterFlags;
        std::vector<std::size_t> laterValues;
    };
    CMoreOptionsPage(int resource, const char* caption, std::vector<MoreOption> table, Layout layout);

private:
    int resource_;
    const char* caption_;
    std::vector<MoreOption> table_;
    Layout layout_;
    std::vector<std::int32_t> checked_;
    std::vector<std::string> values_;
};

class CSimOptionsPage : public CMoreOptionsPage {
public:
    CSimOptionsPage();
};
class CModelOptionsPage : public CMoreOptionsPage {
public:
    CModelOptionsPage();
};
class CMixedModeOptionsPage : public CMoreOptionsPage {
public:
    CMixedModeOptionsPage();
};
class CScreenFileOptPage : public CMoreOptionsPage {
public:
    CScreenFileOptPage();
};
class CBooleanOptionPage : public CMoreOptionsPage {
public:
    CBooleanOptionPage();
};

class CMoreOptionsSheet {
public:
    static constexpr const char* kCaption = "More Simulation Options";
    static constexpr std::size_t kPageCount = 5;

    CMoreOptionsSheet();

    bool TestEmpty() const;
    // The texts of the non-empty pages in page order.
    std::string GetText() const;
    // Nothing below file-format version 7; otherwise each page in order.
    void Serialize(platform::Archive& ar, int formatVersion);
    void Reset();
    bool CopyFrom(const CMoreOptionsSheet* other);

    CMoreOptionsPage& Page(std::size_t i) { return *pages_.at(i); }
    const CMoreOptionsPage& Page(std::size_t i) const { return *pages_.at(i); }
    CSimOptionsPage& Simulation() { return sim_; }
    CModelOptionsPage& Model() { return model_; }
    CMixedModeOptionsPage& MixedMode() { return mixed_; }
    CScreenFileOptPage& ScreenFile() { return screen_; }
    CBooleanOptionPage& Boolean() { return boolean_; }

private:
    CSimOptionsPage sim_;
    CModelOptionsPage model_;
    CMixedModeOptionsPage mixed_;
    CScreenFileOptPage screen_;
    CBooleanOptionPage boolean_;
    std::array<CMoreOptionsPage*, kPageCount> pages_;
};

} // namespace setup
