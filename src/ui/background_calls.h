#pragma once

#include <QObject>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

// Runs what may wait on the file system (a folder check, deletions, an
// export, a path to reveal) off the user-interface thread, so a hung mount
// never freezes the window. A call that returns within a moment (kGrace)
// is finished at once, as if it had run here; a longer one marks the
// owner busy (the busy cursor) and finishes on this thread when it
// returns. A call stuck in the kernel is never waited for: it is left to
// end on its own, and what it finds reaches nobody once abandoned or once
// the owner is gone.
class BackgroundCalls {
public:
    using CallId = uint64_t;
    static constexpr std::chrono::milliseconds kGrace {50};

    explicit BackgroundCalls(QWidget* owner);
    ~BackgroundCalls();
    BackgroundCalls(const BackgroundCalls&) = delete;
    BackgroundCalls& operator=(const BackgroundCalls&) = delete;

    // Runs `work` on a thread of its own, then `finish` with its result on
    // this thread. `work` must own everything it uses. Gives the call's id
    // while it runs on, 0 when it has finished already.
    template <class Result>
    CallId Run(std::function<Result()> work, std::function<void(Result)> finish)
    {
        auto result = std::make_shared<Result>();
        return Start([work = std::move(work), result] { *result = work(); },
                     [finish = std::move(finish), result] { finish(std::move(*result)); });
    }
    // `finish` will not run for call `id`, and it no longer counts as busy.
    void Abandon(CallId id);
    // Calls still running that have not been abandoned.
    bool Busy() const { return !m_waiting.empty(); }

private:
    struct Call;
    struct Mailbox;
    CallId Start(std::function<void()> work, std::function<void()> finish);
    void Finished(CallId id);
    void ShowBusy();

    QWidget* m_owner;
    QObject m_receiver; // late calls finish through it, on this thread
    std::shared_ptr<Mailbox> m_mailbox;
    std::map<CallId, std::function<void()>> m_waiting; // finishes of the calls still running
    CallId m_lastId = 0;
};
