/*
 * Turns requests that name a document by number into calls on the main frame and its child
 * windows. A number is stored on the window itself as a dynamic property, so it vanishes with the
 * window and no table has to be kept in step. Requests look the window up again through ChildOf
 * rather than hold a pointer, which lets them cope with a window closed in between.
 */
#include "texteditor/app/ui/editor_link_host.h"

#include "platform/message_service.h"
#include "texteditor/app/ui/main_frame.h"

#include <QMessageBox>
#include <QVariant>

namespace texteditor {

namespace {

// The dynamic properties a document window carries for the link.
constexpr const char* kIdProperty = "lexmoDocumentId";
constexpr const char* kRoleProperty = "lexmoDocumentRole";
constexpr const char* kLinkCaption = "Lexmo5";

} // namespace

DocumentRole EditorLinkHost::RoleOf(const CChildFrame& child)
{
    const QVariant role = child.property(kRoleProperty);
    return role.isValid() ? static_cast<DocumentRole>(role.toInt()) : DocumentRole::Other;
}

// The counter is raised before use, so the first id is 1 and 0 is not handed out. A closed
// window's id is not given to a later one.
DocumentId EditorLinkHost::IdOf(CChildFrame& child)
{
    const QVariant id = child.property(kIdProperty);
    if (id.isValid())
        return id.toULongLong();
    child.setProperty(kIdProperty, QVariant::fromValue<qulonglong>(++lastId_));
    return lastId_;
}

CChildFrame* EditorLinkHost::ChildOf(DocumentId id)
{
    // Comparing through IdOf gives a number to windows that had none yet, so a search can raise
    // lastId_ even when it finds nothing.
    for (CChildFrame* child : frame_.Children())
        if (IdOf(*child) == id)
            return child;
    return nullptr;
}

std::vector<HostedDocument> EditorLinkHost::Documents()
{
    std::vector<HostedDocument> documents;
    for (CChildFrame* child : frame_.Children()) {
        const std::string& path = child->Document().PathName();
        // An untitled document has no path, so its title stands in for it.
        documents.push_back(
            {IdOf(*child), path.empty() ? child->Title() : path, child->Document().IsModified(), RoleOf(*child)});
    }
    return documents;
}

std::optional<DocumentId> EditorLinkHost::OpenDocumentFile(const std::string& nativePath)
{
    CChildFrame* child = frame_.OpenDocumentFile(nativePath);
    if (!child)
        return std::nullopt;
    ArrangeChildWindows();
    return IdOf(*child);
}

void EditorLinkHost::SetDocumentRole(DocumentId id, DocumentRole role)
{
    if (CChildFrame* child = ChildOf(id))
        child->setProperty(kRoleProperty, static_cast<int>(role));
}

bool EditorLinkHost::CloseDocumentAfterAsking(DocumentId id)
{
    CChildFrame* child = ChildOf(id);
    // An id without a window counts as closed already, which is what the caller wanted.
    if (!child)
        return true;
    // Deleting the window sends no close event, so the question about unsaved changes has to be
    // put here first.
    if (!child->CanClose())
        return false;
    // Gone at once, so that the next look at the documents no longer
    // finds it.
    delete child;
    return true;
}

bool EditorLinkHost::SaveDocument(DocumentId id)
{
    CChildFrame* child = ChildOf(id);
    return child && child->Save(child->Document().PathName().empty());
}

Answer EditorLinkHost::AskYesNoCancel(const std::string& text)
{
    switch (platform::messages().show(text, kLinkCaption, platform::mb::YesNoCancel | platform::mb::IconQuestion)) {
    case platform::id::Yes: return Answer::Yes;
    case platform::id::No: return Answer::No;
    // Anything but a clear Yes or No is taken as Cancel.
    default: return Answer::Cancel;
    }
}

void EditorLinkHost::ShowError(const std::string& text)
{
    WindowPrompts(&frame_).ShowError(text);
}

void EditorLinkHost::BringEditorToFront()
{
    frame_.BringToFront();
}

void EditorLinkHost::ShowWithoutActivating()
{
    if (frame_.isMinimized())
        frame_.showNormal();
    frame_.show();
}

void EditorLinkHost::ArrangeChildWindows()
{
    frame_.ArrangeChildWindows();
}

void EditorLinkHost::CheckDocumentsForChanges()
{
    frame_.CheckDocumentsForChanges();
}

void EditorLinkHost::CloseMainWindow()
{
    frame_.close();
}

void EditorLinkHost::ShowForAutomation(DocumentId id)
{
    // A document opened for a client has a path, so the frame's closing of
    // an untouched Untitled document never takes it: no mark is needed.
    if (CChildFrame* child = ChildOf(id))
        child->ActivePane().EnsureCaretVisible();
    frame_.BringToFront();
}

bool EditorLinkHost::FindFromStart(DocumentId id, const std::string& text)
{
    CChildFrame* child = ChildOf(id);
    // The frame finds the document again by its path, so an untitled one cannot be searched this
    // way.
    return child && !child->Document().PathName().empty() && frame_.OpenAtText(child->Document().PathName(), text);
}

void EditorLinkHost::ShowNotice(const std::string& text)
{
    // Not modal: the program goes on while the message shows.
    auto* notice = new QMessageBox(QMessageBox::Information, QString::fromLatin1(kLinkCaption),
                                   QString::fromStdString(text), QMessageBox::Ok, &frame_);
    notice->setObjectName(QStringLiteral("openLibNotice"));
    // Nothing here keeps the pointer: the box deletes itself when closed, or goes with the frame,
    // its parent.
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->setModal(false);
    notice->show();
}

} // namespace texteditor
