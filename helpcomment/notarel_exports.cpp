// The exported calls of Notarel over the summary-information comment. They
// keep no state between calls.
#include "helpcomment/notarel_exports.h"

#include "helpcomment/summary_comment.h"

#include <cstdlib>
#include <cstring>

int GetNotarelString(const char* path, char** text)
{
    if (!path || !text)
        return 0;
    const std::optional<std::string> comment = helpcomment::ReadSummaryComment(path);
    if (!comment)
        return 0;
    // The extra zeroed byte ends the copy as a C string. The memory comes from calloc because
    // FreeCommentString releases it with free.
    char* copy = static_cast<char*>(std::calloc(comment->size() + 1, 1));
    if (!copy)
        return 0;
    std::memcpy(copy, comment->data(), comment->size());
    *text = copy;
    return 1;
}

int PutNotarelString(const char* path, const char* comment)
{
    // Null is stopped here because neither a std::string nor a string_view may be built from it.
    if (!path || !comment || !*comment)
        return 0;
    return helpcomment::WriteSummaryComment(path, comment) ? 1 : 0;
}

void FreeCommentString(char** text)
{
    if (!text || !*text)
        return;
    // With the pointer cleared, a second call does nothing.
    std::free(*text);
    *text = nullptr;
}
