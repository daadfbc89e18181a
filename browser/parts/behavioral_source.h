// Behavioral source (element letter B): a voltage or current source whose
// output is an expression, kept as text beside the property lists.
#pragma once

#include "browser/parts/controlled_source.h"

namespace browser {

class Behavioral : public controlledSource {
    KORVALEN_DECLARE_SERIAL(Behavioral)
public:
    Behavioral();
    void serialize(platform::Archive& ar) override;
    const PartPropertyEntry* GetInstanceTable() const override;
    const PartPropertyEntry* GetModelTable() const override;
    SharedKeyList ClassKeyList() const override;
    int DoLabel(const std::string& caption) override;
    void GetNetlistText(std::string& out, int runIndex) override;
    void ParseInstanceLine(const std::string& statement, int count, std::string& modelText) override;

    // Takes what follows the first "=" (trimmed), or the whole text.
    void SetExpression(const std::string& text);
    // The comment of a comment-linked part becomes its expression; a
    // comment written as "a?\r\nb:\r\nc" is joined into "a?b:c".
    void SetCommentText(const std::string& comment);

    std::string expression;
    std::string outputPrefix = " I=";
    std::int32_t commentLinked = 1;

    static const PartPropertyEntry kInstanceTable[];

private:
    void SetKindByVariant();
};

} // namespace browser
