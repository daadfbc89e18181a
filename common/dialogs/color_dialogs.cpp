/*
 * Edits a private copy of the three colours and hands it back only through Ok, so dropping the
 * model discards the changes.
 */
#include "common/dialogs/color_dialogs.h"

namespace korvalen {

// Without a record the model starts from the default colours, and Ok then writes nothing.
GlobalColorsModel::GlobalColorsModel(GlobalColors* record)
    : record_(record), working_(record ? *record : GlobalColors{})
{
}

std::uint32_t& GlobalColorsModel::slot(ColorSlot s)
{
    switch (s) {
    case ColorSlot::Highlighted: return working_.highlighted;
    case ColorSlot::Grid: return working_.grid;
    default: return working_.selected;
    }
}

std::uint32_t GlobalColorsModel::color(ColorSlot s) const
{
    switch (s) {
    case ColorSlot::Highlighted: return working_.highlighted;
    case ColorSlot::Grid: return working_.grid;
    default: return working_.selected;
    }
}

void GlobalColorsModel::SetColor(ColorSlot s, std::uint32_t color)
{
    // Only the three colour bytes are kept: 0xFF0000FF is stored as 0x0000FF.
    slot(s) = color & 0xFFFFFFu;
}

void GlobalColorsModel::Default()
{
    working_ = GlobalColors{};
}

void GlobalColorsModel::Ok()
{
    if (record_)
        *record_ = working_;
}

int ValidFillType(int fill_type) noexcept
{
    return fill_type >= 0 && fill_type <= 2 ? fill_type : FillColor;
}

} // namespace korvalen
