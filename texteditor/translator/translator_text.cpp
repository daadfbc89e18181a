/*
 * Cuts a statement's text into the pieces the translator works on: a prefix test, a token list and
 * a split from the in-line comment.
 */
#include "texteditor/translator/translator_text.h"

#include "common/text_utils.h"
#include "platform/text.h"

namespace texteditor {

bool BeginsWithNoCase(std::string_view text, std::string_view prefix) noexcept
{
    return text.size() >= prefix.size() && platform::equalsNoCase(text.substr(0, prefix.size()), prefix);
}

std::vector<std::string> SplitTokens(const std::string& text, const char* delimiters)
{
    std::vector<std::string> tokens;
    std::string_view rest(text);
    // The loop counts on SplitFirstToken to move rest past each token it returns; an empty token
    // ends it.
    for (std::string token = SplitFirstToken(rest, delimiters); !token.empty();
         token = SplitFirstToken(rest, delimiters))
        tokens.push_back(std::move(token));
    return tokens;
}

CommentedText SplitInlineComment(const std::string& text)
{
    bool quoted = false;
    // A quote left open hides the semicolons after it, so the text is then all statement.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == ';' && !quoted)
            return {platform::trimmedRight(std::string_view(text).substr(0, i)), text.substr(i)};
    }
    return {platform::trimmedRight(text), {}};
}

} // namespace texteditor
