#include "ui/background_calls.h"

#include <condition_variable>
#include <thread>

// What a call's thread shares with this thread; outlives both.
struct BackgroundCalls::Call {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    bool late = false; // the caller stopped waiting: report through the mailbox
};

// Where late calls report; emptied when the owner goes.
struct BackgroundCalls::Mailbox {
    std::mutex mutex;
    BackgroundCalls* calls = nullptr;
};

BackgroundCalls::BackgroundCalls(QWidget* owner) : m_owner(owner), m_mailbox(std::make_shared<Mailbox>())
{
    m_mailbox->calls = this;
}

BackgroundCalls::~BackgroundCalls()
{
    std::lock_guard lock(m_mailbox->mutex);
    m_mailbox->calls = nullptr;
}

BackgroundCalls::CallId BackgroundCalls::Start(std::function<void()> work, std::function<void()> finish)
{
    const CallId id = ++m_lastId;
    auto call = std::make_shared<Call>();
    std::thread([call, mailbox = m_mailbox, id, work = std::move(work)] {
        work();
        std::lock_guard lock(call->mutex);
        call->done = true;
        call->ended.notify_all();
        if (!call->late)
            return;
        // Posted under the mailbox's lock: the calls cannot go meanwhile,
        // and what is posted to their receiver goes with it.
        std::lock_guard mailboxLock(mailbox->mutex);
        if (BackgroundCalls* calls = mailbox->calls)
            QMetaObject::invokeMethod(&calls->m_receiver, [calls, id] { calls->Finished(id); }, Qt::QueuedConnection);
    }).detach();

    std::unique_lock lock(call->mutex);
    if (call->ended.wait_for(lock, kGrace, [&] { return call->done; })) {
        lock.unlock();
        finish();
        return 0;
    }
    call->late = true;
    m_waiting[id] = std::move(finish);
    ShowBusy();
    return id;
}

void BackgroundCalls::Finished(CallId id)
{
    const auto found = m_waiting.find(id);
    if (found == m_waiting.end())
        return; // abandoned
    const std::function<void()> finish = std::move(found->second);
    m_waiting.erase(found);
    ShowBusy();
    finish();
}

void BackgroundCalls::Abandon(CallId id)
{
    if (m_waiting.erase(id))
        ShowBusy();
}

void BackgroundCalls::ShowBusy()
{
    if (Busy())
        m_owner->setCursor(Qt::BusyCursor);
    else
        m_owner->unsetCursor();
}
