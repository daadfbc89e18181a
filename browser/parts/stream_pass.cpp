/*
 * Finds the pass an archive carries by dynamic cast, falling back to one shared constant default
 * pass.
 */
#include "browser/parts/stream_pass.h"

namespace browser {

namespace {

const BrowserStreamPass kNoStreamPass;

} // namespace

const BrowserStreamPass& BrowserStreamPassOf(const platform::Archive& ar) noexcept
{
    const auto* pass = dynamic_cast<const BrowserStreamPass*>(ar.pass());
    return pass ? *pass : kNoStreamPass;
}

} // namespace browser
