// Which of a camera's requests are still to be completed.
#pragma once

#include "sim/windows/camera_rig.h"

#include <map>

namespace sim {

/// Any thread may use it: the driver's lock guards it.
class Ledger {
public:
    explicit Ledger(CameraDriver& driver) : driver_(driver) {}

    /// While this is false, a request is held back until the last one of its kind has been completed, so that each
    /// must have a completion of its own. After that, one that is replaced may share its successor's.
    bool replacesRequests = false;

    /// Queues a request that is to be completed with `kind`, unless it is held back.
    void post(Done kind, const Record& request)
    {
        const auto held = driver_.lock();
        update();
        Account& account = accounts_[kind];
        if (account.awaitsCompletion && !replacesRequests)
            return;
        ++account.requests;
        ++account.unanswered;
        account.awaitsCompletion = true;
        driver_.queues.post(request);
    }

    /// Books what the plug-in has handed back, and empties the driver's log.
    void update()
    {
        const auto held = driver_.lock();
        for (const Record& record : driver_.queues.returned) {
            for (const Done kind : {Done::Focus, Done::Exposure, Done::WhiteBalance, Done::Region}) {
                if (record.is(set::kCompletion, 0) && (record.word(6) & static_cast<std::uint32_t>(kind)))
                    accounts_[kind].complete();
            }
        }
        driver_.clearLog();
    }

    /// The kinds, as bits, whose latest request has not been followed by a completion.
    std::uint32_t awaited()
    {
        const auto held = driver_.lock();
        update();
        std::uint32_t kinds = 0;
        for (const auto& [kind, account] : accounts_)
            kinds |= account.awaitsCompletion ? static_cast<std::uint32_t>(kind) : 0;
        return kinds;
    }

    struct Account {
        int requests = 0;
        int unanswered = 0;
        int surplus = 0; ///< completions for which no request was left
        bool awaitsCompletion = false;

        void complete()
        {
            awaitsCompletion = false;
            if (unanswered > 0)
                --unanswered;
            else
                ++surplus;
        }
    };

    Account account(Done kind)
    {
        const auto held = driver_.lock();
        update();
        return accounts_[kind];
    }

private:
    CameraDriver& driver_;
    std::map<Done, Account> accounts_;
};

} // namespace sim
