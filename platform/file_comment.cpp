/*
 * Stores a short text in one extended attribute of a file, each call going straight to the file
 * system by path with nothing cached between calls.
 */
#include "platform/file_comment.h"

#include <cerrno>

#include <sys/xattr.h>

namespace platform {

namespace {

constexpr const char* kCommentAttribute = "user.korvalen.comment";
// A comment is a short text; a longer attribute is not one of ours.
constexpr std::size_t kMaxComment = 4096;

} // namespace

std::string readFileComment(const std::string& nativePath)
{
    std::string comment(kMaxComment, '\0');
    const ssize_t n = ::getxattr(nativePath.c_str(), kCommentAttribute, comment.data(), comment.size());
    // An attribute longer than the buffer makes getxattr fail with ERANGE, so it reads as no
    // comment, just like a missing one.
    if (n <= 0)
        return {};
    comment.resize(static_cast<std::size_t>(n));
    return comment;
}

bool writeFileComment(const std::string& nativePath, std::string_view comment)
{
    if (comment.empty())
        return ::removexattr(nativePath.c_str(), kCommentAttribute) == 0 || errno == ENODATA;
    if (comment.size() > kMaxComment)
        return false;
    return ::setxattr(nativePath.c_str(), kCommentAttribute, comment.data(), comment.size(), 0) == 0;
}

} // namespace platform
