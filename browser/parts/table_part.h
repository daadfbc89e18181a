// TablePart: the base of the element classes whose property rows are the
// static tables kInstanceTable and kModelTable of the class itself, and whose
// parts share one label key list in a document, kept under the class.
#pragma once

#include "browser/parts/part.h"

namespace browser {

template <class Element, class Base>
class TablePart : public Base {
public:
    const PartPropertyEntry* GetInstanceTable() const override { return Element::kInstanceTable; }
    const PartPropertyEntry* GetModelTable() const override { return Element::kModelTable; }
    Part::SharedKeyList ClassKeyList() const override { return {&Element::kClass}; }
};

} // namespace browser
