/*
 * Talks to one instrument through a VISA resource manager that the constructor opens. open stores
 * the instrument's session in vi_, and the reads, writes, locks and attribute calls after it all
 * go to that session. Apart from a failed search, statuses pass through note, which keeps the
 * first failure and its text for showFailure. Without a manager the calls return an error code.
 * options_ is a reference, so the caller's options must outlive the session.
 */
#include "filters/vistrel/scope_session.h"

#include "platform/message_service.h"

#include <chrono>
#include <thread>

namespace filters::vistrel {

using namespace platform::visa;

ScopeSession::ScopeSession(const ScopeOptions& options) : options_(options)
{
    if (const ViStatus status = OpenDefaultRM(rm_, options_.visa); failed(status)) {
        // Reset before note, which then takes the text from statusText instead of asking a manager
        // that did not open.
        rm_.reset();
        note(status);
    }
}

ViStatus ScopeSession::note(ViStatus status)
{
    // The text is fetched at once, while vi_ and rm_ are as the failure left them; later failures
    // do not replace it.
    if (failed(status) && !failed(failure_)) {
        failure_ = status;
        failureText_ = rm_ ? rm_->StatusDesc(vi_ ? vi_ : rm_->session(), status) : statusText(status);
    }
    return status;
}

ViStatus ScopeSession::find(std::string_view expr, std::vector<std::string>& names)
{
    names.clear();
    if (!rm_)
        return note(VI_ERROR_SYSTEM_ERROR);
    ViFindList list = 0;
    ViUInt32 count = 0;
    std::string name;
    if (ViStatus s = rm_->FindRsrc(expr, list, count, name); failed(s))
        return s; // nothing found is no instrument failure to report
    names.push_back(name);
    for (ViUInt32 i = 1; i < count && !failed(rm_->FindNext(list, name)); ++i)
        names.push_back(name);
    return VI_SUCCESS;
}

ViStatus ScopeSession::open(const std::string& resource)
{
    if (!rm_)
        return note(VI_ERROR_SYSTEM_ERROR);
    // Starting from busy makes open fail when openAttempts is zero or less. With the defaults,
    // five attempts have four pauses of 500 ms between them, 2 s in all.
    ViStatus status = VI_ERROR_RSRC_BUSY;
    for (int attempt = 0; attempt < options_.openAttempts; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(options_.busyPauseMs));
        status = rm_->Open(resource, VI_NO_LOCK, 0, vi_);
        if (status != VI_ERROR_RSRC_BUSY)
            break;
    }
    if (failed(status)) {
        // Cleared first, so that note asks for the text on the manager's session.
        vi_ = 0;
        return note(status);
    }
    return note(rm_->SetAttribute(vi_, VI_ATTR_TMO_VALUE, options_.timeoutMs));
}

ViStatus ScopeSession::setSerialEnds()
{
    if (ViStatus s = setAttribute(VI_ATTR_TERMCHAR_EN, VI_TRUE); failed(s))
        return s;
    return setAttribute(VI_ATTR_ASRL_END_OUT, VI_ASRL_END_TERMCHAR);
}

ViStatus ScopeSession::setAttribute(ViAttr attribute, ViAttrState value)
{
    return note(rm_ ? rm_->SetAttribute(vi_, attribute, value) : VI_ERROR_INV_OBJECT);
}

ViStatus ScopeSession::getAttribute(ViAttr attribute, ViAttrState& value)
{
    return note(rm_ ? rm_->GetAttribute(vi_, attribute, value) : VI_ERROR_INV_OBJECT);
}

ViStatus ScopeSession::write(std::string_view text)
{
    ViUInt32 written = 0;
    return note(rm_ ? rm_->Write(vi_, text.data(), static_cast<ViUInt32>(text.size()), &written) : VI_ERROR_INV_OBJECT);
}

ViStatus ScopeSession::read(char* buffer, ViUInt32 count, ViUInt32& got)
{
    got = 0;
    return note(rm_ ? rm_->Read(vi_, buffer, count, &got) : VI_ERROR_INV_OBJECT);
}

ViStatus ScopeSession::ask(std::string_view command, std::string& reply)
{
    reply.clear();
    if (ViStatus s = write(command); failed(s))
        return s;
    char buffer[kReplyBytes];
    ViUInt32 got = 0;
    const ViStatus s = read(buffer, kReplyBytes, got);
    // Bytes that came before a failed read are kept in the reply.
    reply.assign(buffer, got);
    return s;
}

ViStatus ScopeSession::query(std::string_view command, std::string& reply)
{
    reply.clear();
    if (ViStatus s = lock(); failed(s))
        return s;
    const ViStatus s = ask(command, reply);
    // Runs after a failed ask too, so that the lock is not left held; the ask's failure wins over
    // the unlock's.
    const ViStatus u = unlock();
    return failed(s) ? s : u;
}

ViStatus ScopeSession::lock()
{
    return note(rm_ ? rm_->Lock(vi_, VI_EXCLUSIVE_LOCK, 0) : VI_ERROR_INV_OBJECT);
}

ViStatus ScopeSession::unlock()
{
    return note(rm_ ? rm_->Unlock(vi_) : VI_ERROR_INV_OBJECT);
}

void ScopeSession::showFailure()
{
    if (!failed(failure_) || shown_)
        return;
    shown_ = true;
    platform::messages().show(failureText_, std::string(kStatusCaption), platform::mb::Ok | platform::mb::IconWarning);
}

} // namespace filters::vistrel
