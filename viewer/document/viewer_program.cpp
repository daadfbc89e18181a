// The viewer program's shared state: open documents and their numbering.
#include "viewer/document/viewer_program.h"

#include "script/script.h"
#include "viewer/document/graph_doc.h"
#include "viewer/document/graph_doc_hooks.h"

#include <algorithm>

namespace graphdoc {

// The hooks receive this object before documents_ and active_ are initialised, so their
// constructor must not touch either.
ViewerProgram::ViewerProgram(ViewerShell* shell, std::string program_folder)
    : shell_(shell ? shell : &default_shell_), program_folder_(std::move(program_folder)),
      graph_hooks_(std::make_unique<DocumentGraphHooks>(*this))
{
}

// Defined here because the header only forward-declares script::GraphHooks, and unique_ptr needs
// the complete type to delete it.
ViewerProgram::~ViewerProgram() = default;

bool ViewerProgram::IsDocumentOpen(const CTrovaDoc* document) const
{
    // Compares addresses without dereferencing, so a pointer to a closed document is simply not
    // found.
    return document && std::find(documents_.begin(), documents_.end(), document) != documents_.end();
}

CTrovaDoc* ViewerProgram::DocumentOrActive(CTrovaDoc* document) const
{
    return IsDocumentOpen(document) ? document : active_;
}

CTrovaDoc* ViewerProgram::FindDocumentByTitle(const std::string& title) const
{
    for (CTrovaDoc* d : documents_)
        if (script::text_eq_nocase(d->Title(), title))
            return d;
    return nullptr;
}

int ViewerProgram::RegisterDocument(CTrovaDoc* document)
{
    documents_.push_back(document);
    // Closing one of several documents frees no number: with 1 and 2 open, closing 1 still makes
    // the next 3.
    return next_document_number_++;
}

void ViewerProgram::UnregisterDocument(CTrovaDoc* document)
{
    documents_.erase(std::remove(documents_.begin(), documents_.end(), document), documents_.end());
    if (active_ == document)
        active_ = nullptr;
    // The closing document's bridge must still exist here, since its context's address is the key
    // the others forget.
    for (CTrovaDoc* d : documents_)
        if (d->Bridge() && document->Bridge())
            d->Bridge()->ForgetSavedContext(&document->Bridge()->Context());
    if (documents_.empty())
        next_document_number_ = 1;
}

} // namespace graphdoc
