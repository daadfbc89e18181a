/*
 * Maps the dialog's choices to enabled controls and clipboard formats; a destination other than 0
 * or 1 enables neither group.
 */
#include "schematic/shell/copy_metafile.h"

namespace schematic {

CopyMetafileControls ControlsForDestination(int destination)
{
    return {destination == 0, destination == 1};
}

PictureFormats ClipboardFormatsFor(const CopyMetafileOptions& options)
{
    if (!options.oldFormat && !options.enhanced)
        return {true, false};
    return {options.enhanced, options.oldFormat};
}

} // namespace schematic
