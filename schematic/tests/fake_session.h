// Recording stand-ins for the simulator's session object and the waveform
// viewer's probe object, answering by their dispatch ids as the real ones do.
#pragma once

#include "platform/automation.h"
#include "schematic/document/cross_probe.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace schematic::test {

// The session: every command is recorded; the reply of a command (its
// output and error texts) comes from `replies`, else from `defaultReply`.
class FakeSession : public platform::Dispatch {
public:
    // The two texts that ids 9 and 10 hand back after a command. Both are empty unless a test
    // fills them.
    struct Reply {
        std::string output;
        std::string error;
    };

    const platform::DispatchTable& dispatchTable() const override
    {
        // One default-constructed table is shared by all instances and registers nothing. The ids
        // are answered by the switch in `invoke` instead.
        static const platform::DispatchTable table;
        return table;
    }
    using Dispatch::invoke;
    // Id 11 runs a command but returns an empty value. Its reply is kept in `last`, and the caller
    // fetches the two texts with separate calls, id 9 for the output and id 10 for the error.
    platform::Variant invoke(platform::DispId id, platform::CallKind kind, platform::DispatchArgs args) override
    {
        using platform::Variant;
        switch (id) {
        case 9: return Variant::fromString(last.output);
        case 10: return Variant::fromString(last.error);
        case 11: {
            const std::string command = args.at(0).toString();
            // Recorded before the failure check, so a command that throws still shows up in
            // `commands`, while `last` keeps the reply of the command before it.
            commands.push_back(command);
            if (failOn == command)
                throw platform::DispatchError(platform::DispatchStatus::ServerUnavailable, "session gone");
            // The whole command text is the key, so a reply entered under a shortened or
            // differently spaced text is not found and `defaultReply` answers.
            const auto it = replies.find(command);
            last = it != replies.end() ? it->second : defaultReply(command);
            return {};
        }
        case 17:
            // Id 17 is a property that can be read and written. A put stores the name, and any
            // other kind of call reads it back.
            if (kind == platform::CallKind::PropertyPut) {
                currentPlot = args.at(0).toString();
                return {};
            }
            return Variant::fromString(currentPlot);
        case 18: return Variant::fromString(plotNames);
        // Other ids get an empty value and leave no trace in `commands`.
        default: return {};
        }
    }

    std::vector<std::string> commands;
    std::map<std::string, Reply> replies;
    // Called anew for each unlisted command, so a test can compute the reply from the text or
    // count the calls.
    std::function<Reply(const std::string&)> defaultReply = [](const std::string&) { return Reply{}; };
    std::string currentPlot = "tran1";
    std::string plotNames = "tran1\n";
    std::string failOn; // a command whose call fails as a lost session's would
    Reply last;
};

// The viewer's probe object: the calls by id with their texts and numbers.
class FakeViewer : public platform::Dispatch {
public:
    struct Call {
        platform::DispId id;
        std::string text;
        int a = 0;
        int b = 0;
    };
    const platform::DispatchTable& dispatchTable() const override
    {
        static const platform::DispatchTable table;
        return table;
    }
    using Dispatch::invoke;
    platform::Variant invoke(platform::DispId id, platform::CallKind, platform::DispatchArgs args) override
    {
        // Unlike the session, a failing viewer throws before anything is recorded, so `calls`
        // holds just the calls that succeeded.
        if (fail)
            throw platform::DispatchError(platform::DispatchStatus::ServerUnavailable, "viewer gone");
        Call call{id, {}, 0, 0};
        // A leading string goes to `text`, and any other leading argument is read as the number
        // `a`.
        if (!args.empty() &&
            (args[0].type() == platform::VarType::String || args[0].type() == platform::VarType::StringRef))
            call.text = args[0].toString();
        else if (!args.empty())
            call.a = args[0].toInt();
        // With three or more arguments the numbers come from the second and third: ("x", 3, 4)
        // gives text "x", a 3, b 4, and (5, 6, 7) gives a 6, b 7 and drops the 5. A second
        // argument without a third is ignored.
        if (args.size() >= 3) {
            call.a = args[1].toInt();
            call.b = args[2].toInt();
        }
        calls.push_back(call);
        return {};
    }
    std::vector<Call> calls;
    bool fail = false;
};

// The browser object: calls recorded by dispatch id with their first
// argument; answers by id.
class SessionBrowser : public platform::Dispatch {
public:
    struct Call {
        platform::DispId id;
        platform::Variant first;
    };
    const platform::DispatchTable& dispatchTable() const override
    {
        static const platform::DispatchTable table;
        return table;
    }
    using Dispatch::invoke;
    platform::Variant invoke(platform::DispId id, platform::CallKind, platform::DispatchArgs args) override
    {
        // A call without arguments is recorded with an empty `first`, so reading the record needs
        // no check on the argument count.
        calls.push_back({id, args.empty() ? platform::Variant() : args[0]});
        const auto it = answers.find(id);
        return it != answers.end() ? it->second : platform::Variant();
    }
    std::vector<platform::DispId> Ids() const
    {
        std::vector<platform::DispId> ids;
        for (const Call& c : calls)
            ids.push_back(c.id);
        return ids;
    }
    // Gives the earliest call with the id, or null if there is none. The pointer goes into
    // `calls`, so a further `invoke` may invalidate it when the vector grows.
    const Call* Find(platform::DispId id) const
    {
        for (const Call& c : calls)
            if (c.id == id)
                return &c;
        return nullptr;
    }
    std::vector<Call> calls;
    // An answer is not used up: the same value is returned on each call of its id until the test
    // changes it.
    std::map<platform::DispId, platform::Variant> answers;
};

// Partners that hand out the fake session and viewer while reachable.
class FakePartners : public CrossProbePartners {
public:
    bool OpenSession(CSimSessionDriver& session) override
    {
        if (!sessionReachable)
            return false;
        // Counted after the reachability check, so a refused open needs no matching close.
        ++openSessions;
        session.AttachDispatch(session_);
        return true;
    }
    void CloseSession(CSimSessionDriver& session) override
    {
        // Lowered without a check, so closing a session that was never opened takes the count
        // below zero and shows up in a test.
        --openSessions;
        session.ReleaseDispatch();
    }
    bool OpenLauncherViewer(CTrovaProbeDriver&) override { return false; }
    bool OpenViewerProbe(CTrovaProbeDriver& viewer) override
    {
        if (!viewerRunning)
            return false;
        viewer.AttachDispatch(viewer_);
        return true;
    }
    void CloseLauncher() override {}

    // Public and shared with the drivers, so a test can set replies before a call and still read
    // the records after a driver has released its object.
    std::shared_ptr<FakeSession> session_ = std::make_shared<FakeSession>();
    std::shared_ptr<FakeViewer> viewer_ = std::make_shared<FakeViewer>();
    bool sessionReachable = true;
    bool viewerRunning = true;
    // Successful opens less closes; zero means that they balance.
    int openSessions = 0;
};

} // namespace schematic::test
