// The launcher as the browser's tests see it: a stand-in for the launcher's
// automation object that records what the link asks of it, and a
// running-object table whose programs run or not as a test says.
//
// Including this header gives every browser test program a session scope of
// its own for the mailbox (so that it never meets the mailbox of another
// test or of a running suite) and installs the stand-in table, so that
// loading a drawing does not start the real launcher.
#pragma once

#include "browser/automation/part_browser.h"
#include "browser/launcher/marriks_link.h"
#include "common/ipc_billboard.h"
#include "platform/automation.h"
#include "platform/shared_memory.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace browsertest {

// Members by the launcher's dispatch ids (from 0); the ones the link does
// not use are reserved.
class FakeLauncher : public platform::Dispatch {
public:
    std::vector<std::string> calls;          // "Quit", "put 14 <text>", "get 17", ...
    std::map<int, platform::Variant> values; // property values by dispatch id
    IpcBillboard* mailbox = nullptr;         // set: the circuit goes into it as the launcher writes it
    bool failing = false;                    // every call fails as a lost connection does

    platform::DispId firstDispId() const override { return 0; }

    const platform::DispatchTable& dispatchTable() const override
    {
        using platform::CallKind;
        using platform::DispatchArgs;
        using platform::MemberKind;
        using platform::Variant;
        using VT = platform::VarType;
        static const platform::DispatchTable table = [] {
            platform::DispatchTable t(37, platform::DispatchMember{"", MemberKind::Method, {}, VT::Empty, nullptr});
            auto property = [](const char* name, VT type) {
                return platform::DispatchMember{
                    name, MemberKind::Property, {}, type, [](platform::Dispatch& d, CallKind k, DispatchArgs& a) {
                        return static_cast<FakeLauncher&>(d).Property(k, a);
                    }};
            };
            t[5] = {"Quit", MemberKind::Method, {}, VT::Empty, [](platform::Dispatch& d, CallKind, DispatchArgs&) {
                        auto& self = static_cast<FakeLauncher&>(d);
                        self.Check();
                        self.calls.push_back("Quit");
                        if (self.mailbox)
                            self.mailbox->clear(IpcBillboard::kLauncherPresent);
                        return Variant();
                    }};
            t[14] = property("CircuitFullName", VT::String);
            const char* names[] = {"Include", "Param", "CloseOpenedApps", "SimPause", "NomMonte", "Monte"};
            for (int i = 0; i < 6; ++i)
                t[16 + i] = property(names[i], VT::Bool);
            t[22] = property("Lots", VT::Int32);
            t[23] = property("Cases", VT::Int32);
            const char* more[] = {"ParamAfterMonte", "FirstOpt", "Opt", "ParamAfterOpt"};
            for (int i = 0; i < 4; ++i)
                t[24 + i] = property(more[i], VT::Bool);
            t[28] = property("TrovaAdvise", VT::Object);
            t[30] = property("SpiceAdvise", VT::Object);
            t[34] = property("RemoteSpice", VT::Int32);
            return t;
        }();
        return table;
    }

    // The dispatch id of the member a handler runs for is not passed to it:
    // the fake finds it by the call it is in.
    platform::Variant invoke(platform::DispId id, platform::CallKind kind, platform::DispatchArgs args = {}) override
    {
        current_ = id;
        return platform::Dispatch::invoke(id, kind, std::move(args));
    }
    using platform::Dispatch::invoke;

    // The values put for an option, in order.
    std::vector<std::string> Puts() const
    {
        std::vector<std::string> out;
        for (const std::string& c : calls)
            if (c.rfind("put ", 0) == 0)
                out.push_back(c.substr(4));
        return out;
    }

private:
    void Check() const
    {
        if (failing)
            throw platform::DispatchError(platform::DispatchStatus::ServerUnavailable, "the launcher is gone");
    }

    platform::Variant Property(platform::CallKind kind, platform::DispatchArgs& args)
    {
        Check();
        if (kind == platform::CallKind::PropertyPut) {
            std::string shown;
            const platform::Variant& v = args[0];
            if (v.type() == platform::VarType::String)
                shown = v.toString();
            else if (v.type() == platform::VarType::Bool)
                shown = v.toBool() ? "1" : "0";
            else if (v.type() == platform::VarType::Int32)
                shown = std::to_string(v.toInt());
            calls.push_back("put " + std::to_string(current_) + " " + shown);
            values[current_] = v;
            if (current_ == 14 && mailbox)
                WriteCircuit(v.toString());
            return {};
        }
        calls.push_back("get " + std::to_string(current_));
        auto it = values.find(current_);
        return it == values.end() ? platform::Variant() : it->second;
    }

    // As the launcher does: the circuit name without its extension and the
    // folder with its final separator.
    void WriteCircuit(const std::string& path)
    {
        const std::size_t sep = path.find_last_of("\\/");
        const std::string file = sep == std::string::npos ? path : path.substr(sep + 1);
        std::string folder = sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
        for (char& c : folder)
            if (c == '/')
                c = '\\';
        mailbox->setProject(file, folder);
    }

    platform::DispId current_ = 0;
};

// Programs registered or not, as the test says; creating the launcher's
// object gives the stand-in (and marks it running).
class FakeRunningObjects : public browser::RunningObjectTable {
public:
    std::set<std::string> running; // ProgIDs as the link asks for them
    std::shared_ptr<FakeLauncher> launcher;
    bool createFails = false;
    bool activeFails = false; // the launcher runs but cannot be reached
    int creates = 0;
    IpcBillboard* markOnStart = nullptr; // set: a started launcher marks its presence there, as the real one does

    bool IsRunning(const std::string& progId) override { return running.count(progId) != 0; }

    std::shared_ptr<platform::Dispatch> GetActive(const std::string& progId) override
    {
        if (!running.count(progId))
            return nullptr;
        if (activeFails)
            throw platform::DispatchError(platform::DispatchStatus::ServerUnavailable, "unreachable");
        if (progId == browser::kLauncherActiveProgId) {
            if (!launcher)
                launcher = std::make_shared<FakeLauncher>();
            return launcher;
        }
        return nullptr;
    }

    std::shared_ptr<platform::Dispatch> Create(const std::string& progId) override
    {
        ++creates;
        if (createFails || progId != browser::kLauncherProgId)
            throw platform::DispatchError(platform::DispatchStatus::ServerStartFailed, "cannot start " + progId);
        if (!launcher)
            launcher = std::make_shared<FakeLauncher>();
        running.insert(browser::kLauncherActiveProgId);
        if (markOnStart)
            markOnStart->setByte(IpcBillboard::kLauncherPresent, IpcBillboard::kLauncherMark);
        return launcher;
    }
};

// Every browser test program: a mailbox scope of its own and the stand-in
// table (tests that want the session bus install none).
struct BrowserTestEnvironment {
    BrowserTestEnvironment()
    {
        const std::string scope = "browser-test-" + std::to_string(::getpid());
        ::setenv(platform::kSessionScopeVariable, scope.c_str(), 1);
        browser::LibraryApp().SetRunningObjectTable(&table);
    }
    FakeRunningObjects table;
};

inline BrowserTestEnvironment& TestEnvironment()
{
    static BrowserTestEnvironment environment;
    return environment;
}

// Installed before any test runs.
inline const bool kTestEnvironmentReady = (TestEnvironment(), true);

} // namespace browsertest
