/*
 * Keeps the state of five pages of ".OPTIONS" settings and turns it into statement text and
 * archive records. The page constructors only pass an option table and a storage layout to
 * CMoreOptionsPage, whose code does the work for all five. The table, the checked flags and the
 * values run in parallel by position, and the layouts name the same positions, so moving or
 * inserting a table row means renumbering that page's layout. The sheet owns the pages and passes
 * its calls on in one fixed order, which is also their order in the text and in the archive.
 */
#include "setup/more_options.h"

#include "setup/control_statement.h"
#include "setup/statement_checks.h"

#include "platform/archive.h"

#include <stdexcept>

namespace setup {

// checked_ is sized from the member table_, which is declared before it and so already holds the
// moved rows; the parameter is not read again.
CMoreOptionsPage::CMoreOptionsPage(int resource, const char* caption, std::vector<MoreOption> table, Layout layout)
    : resource_(resource), caption_(caption), table_(std::move(table)), layout_(std::move(layout)),
      checked_(table_.size(), 0)
{
    values_.reserve(table_.size());
    // Each row gets a string, even one whose valueId is 0, so that one index fits all the lists.
    // The table texts must not be null, which is why rows without a value carry "".
    for (const MoreOption& o : table_)
        values_.emplace_back(o.initial);
}

bool CMoreOptionsPage::TestEmpty() const
{
    for (std::int32_t c : checked_)
        if (c)
            return false;
    return true;
}

// With only ITL6 checked and "10" as its value, the Simulation page gives ".OPTIONS Itl6=10 " and
// the line break. With nothing checked the prefix would still be written, so the sheet asks
// TestEmpty first.
std::string CMoreOptionsPage::GetText() const
{
    std::string text = ".OPTIONS ";
    for (std::size_t i = 0; i < table_.size(); ++i) {
        if (!checked_[i])
            continue;
        // The entry is a fixed text of the table; only its one "%s" is
        // replaced, never interpreted as a format.
        std::string entry = table_[i].entry;
        // The search runs once, before the value goes in, so a "%s" typed as a value stays as it
        // is. Entries such as "List " have no placeholder and are added unchanged.
        std::size_t at = entry.find("%s");
        if (at != std::string::npos)
            entry.replace(at, 2, values_[i]);
        text += entry;
    }
    text += "\r\n";
    return text;
}

void CMoreOptionsPage::Serialize(platform::Archive& ar, int formatVersion)
{
    // Returning here leaves flags and values as they were, so reading an old file does not bring
    // back the defaults; that takes a Reset.
    if (formatVersion < 7)
        return;
    for (std::size_t i : layout_.flags)
        XferWord(ar, checked_[i]);
    for (std::size_t i : layout_.values)
        XferString(ar, values_[i]);
    // A laterVersion of 0 means the page has no second part. Screen/File has 18: at version 17 two
    // flags and one value are transferred, and at 18 two more flags and one more value follow. The
    // first part keeps its place, so older files still line up.
    if (layout_.laterVersion > 0 && formatVersion >= layout_.laterVersion) {
        for (std::size_t i : layout_.laterFlags)
            XferWord(ar, checked_[i]);
        for (std::size_t i : layout_.laterValues)
            XferString(ar, values_[i]);
    }
}

// This need not give back the constructed state: LONE starts as "5.0" but is "3.5" after a reset.
void CMoreOptionsPage::Reset()
{
    for (std::size_t i = 0; i < table_.size(); ++i) {
        checked_[i] = 0;
        values_[i] = table_[i].reset;
    }
}

void CMoreOptionsPage::CopyFrom(const CMoreOptionsPage& other)
{
    // Keeps both lists as long as this page's table. Equal sizes do not prove that it is the same
    // page, since Model and Mixed Mode both have seven rows, so the caller must pair like with
    // like.
    if (other.table_.size() != table_.size())
        return;
    checked_ = other.checked_;
    values_ = other.values_;
}

bool CMoreOptionsPage::CheckValues() const
{
    for (std::size_t i = 0; i < table_.size(); ++i) {
        // Unchecked rows may stay empty because GetText skips them. MINBREAK starts empty, so
        // ticking it without typing a value refuses, while NOISETEMP has no value field and
        // passes. The first failure ends the loop, so only one message appears.
        if (checked_[i] && table_[i].valueId != 0 && values_[i].empty()) {
            ShowSetupMessage("Please make sure that all checked options are assigned a value.");
            return false;
        }
    }
    return true;
}

// The match is exact, including case: on the Simulation page "ITL6" gives 1 and "itl6" throws.
std::size_t CMoreOptionsPage::IndexOf(const std::string& name) const
{
    for (std::size_t i = 0; i < table_.size(); ++i)
        if (name == table_[i].name)
            return i;
    throw std::out_of_range("no option " + name + " on page " + caption_);
}

// Options: name, check box, value control, initial value, reset value, entry.
CSimOptionsPage::CSimOptionsPage()
    : CMoreOptionsPage(191, "Simulation",
                       {
                           {"CHGTOL", 1246, 1249, "1E-14", "1E-14", "Chgtol=%s "},
                           {"ITL6", 1203, 1204, "10", "10", "Itl6=%s "},
                           {"MAXORD", 1205, 1206, "2", "2", "Maxord=%s "},
                           {"MINBREAK", 1247, 1250, "", "", "Minbreak=%s "},
                           {"MINSTEP", 1207, 1208, "", "", "Minstep=%s "},
                           {"MULTITHREAD", 1248, 1251, "1", "1", "Multithread=%s "},
                           {"NOISETEMP", 1201, 0, "", "", "Noisetemp "},
                           {"NOOPITER", 1213, 0, "", "", "Noopiter "},
                           {"NUMDGT", 1217, 1218, "6", "6", "Numdgt=%s "},
                           {"PIVREL", 1219, 1220, "1E-3", "1E-3", "Pivrel=%s "},
                           {"PIVTOL", 1221, 1222, "1E-13", "1E-13", "Pivtol=%s "},
                           {"RAMPTIME", 1223, 1224, "0", "0", "Ramptime=%s "},
                           {"TNOM", 1225, 1226, "27", "27", "Tnom=%s "},
                           {"TRYTOCOMPACT", 1227, 0, "", "", "Trytocompact "},
                       },
                       {{0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13}, {0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12}, 12, {6}, {}})
{
}

CModelOptionsPage::CModelOptionsPage()
    : CMoreOptionsPage(192, "Model",
                       {
                           {"BADMOS3", 1229, 0, "", "", "Badmos3 "},
                           {"BYPASS", 1230, 0, "", "", "Bypass=0 "},
                           {"DEFAD", 1231, 1238, "0", "0", "Defad=%s "},
                           {"DEFAS", 1232, 1239, "0", "0", "Defas=%s "},
                           {"DEFL", 1233, 1240, "100u", "100u", "Defl=%s "},
                           {"DEFW", 1234, 1241, "100u", "100u", "Defw=%s "},
                           {"OLDLIMIT", 1235, 0, "", "", "Oldlimit "},
                       },
                       {{0, 1, 2, 3, 4, 5, 6}, {2, 3, 4, 5}, 0, {}, {}})
{
}

CMixedModeOptionsPage::CMixedModeOptionsPage()
    : CMoreOptionsPage(193, "Mixed Mode",
                       {
                           {"AUTOPARTIAL", 1212, 0, "", "", "Autopartial "},
                           {"CONVABSSTEP", 1221, 1228, "0.1", "0.1", "Convabsstep=%s "},
                           {"CONVLIMIT", 1219, 0, "", "", "ConvLimit "},
                           {"CONVSTEP", 1220, 1227, "0.25", "0.25", "Convstep=%s "},
                           {"MAXEVTITER", 1218, 1225, "300", "300", "Maxevtiter=%s "},
                           {"MAXOPALTER", 1217, 1224, "300", "300", "Maxopalter=%s "},
                           {"NOOPALTER", 1211, 0, "", "", "Noopalter "},
                       },
                       {{0, 1, 2, 3, 4, 5, 6}, {1, 3, 4, 5}, 0, {}, {}})
{
}

CScreenFileOptPage::CScreenFileOptPage()
    : CMoreOptionsPage(194, "Screen/File",
                       {
                           {"INTERPORDER", 1252, 1253, "1", "1", "Interporder=%s "},
                           {"LIST", 1254, 0, "", "", "List "},
                           {"PARAMDIGITS", 1201, 1202, "2", "2", "Paramdigits=%s "},
                           {"NOACBIASPRINT", 1203, 0, "", "", "Noacbiasprint "},
                       },
                       {{0, 1}, {0}, 18, {2, 3}, {2}})
{
}

CBooleanOptionPage::CBooleanOptionPage()
    : CMoreOptionsPage(195, "Boolean",
                       {
                           {"LONE", 1201, 1202, "5.0", "3.5", "Lone=%s "},
                           {"LTHRESH", 1211, 1212, "2.5", "1.5", "Lthresh=%s "},
                           {"LZERO", 1209, 1210, "0.0", "0.3", "Lzero=%s "},
                       },
                       {{0, 1, 2}, {0, 1, 2}, 0, {}, {}})
{
}

// pages_ holds the addresses of this sheet's own members. Pages cannot be copied, so neither can
// the sheet, and the pointers stay valid for its whole life.
CMoreOptionsSheet::CMoreOptionsSheet() : pages_{&sim_, &model_, &mixed_, &screen_, &boolean_} {}

bool CMoreOptionsSheet::TestEmpty() const
{
    for (const CMoreOptionsPage* p : pages_)
        if (!p->TestEmpty())
            return false;
    return true;
}

std::string CMoreOptionsSheet::GetText() const
{
    std::string text;
    for (const CMoreOptionsPage* p : pages_)
        if (!p->TestEmpty())
            text += p->GetText();
    return text;
}

void CMoreOptionsSheet::Serialize(platform::Archive& ar, int formatVersion)
{
    if (formatVersion < 7)
        return;
    // Nothing here marks where a page begins, so a reader must go through the pages in the order
    // and with the version used for storing.
    for (CMoreOptionsPage* p : pages_)
        p->Serialize(ar, formatVersion);
}

void CMoreOptionsSheet::Reset()
{
    for (CMoreOptionsPage* p : pages_)
        p->Reset();
}

bool CMoreOptionsSheet::CopyFrom(const CMoreOptionsSheet* other)
{
    if (!other)
        return false;
    // Pairing by index matches each page with its own kind, so the size test in the page's
    // CopyFrom holds.
    for (std::size_t i = 0; i < kPageCount; ++i)
        pages_[i]->CopyFrom(*other->pages_[i]);
    return true;
}

} // namespace setup
