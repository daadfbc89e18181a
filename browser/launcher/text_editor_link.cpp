/*
 * Asks the text editor's document object to open a file and search it, turning a failed creation
 * or a standard exception into false, so callers need no handler of their own.
 */
#include "browser/launcher/text_editor_link.h"

#include "browser/launcher/marriks_link.h"
#include "platform/dispatch_client.h"

#include <exception>

namespace browser {

bool OpenInTextEditor(const std::string& path, const std::string& searchText)
{
    try {
        platform::DispatchClient editor;
        if (!editor.CreateDispatch(kTextEditorProgId))
            return false;
        // openLib is dispatch id 1 of the editor's document.
        editor.Object()->invoke(1, platform::CallKind::Method,
                                {platform::Variant::fromString(path), platform::Variant::fromString(searchText)});
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

} // namespace browser
