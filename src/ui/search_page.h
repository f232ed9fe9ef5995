#pragma once

#include "core/tree_walk.h"
#include "ui/result_page.h"

#include <QTimer>

#include <memory>

// A result page whose worker walks a folder tree: the folder checks before
// a walk, the controls and status line during it, and Stop with its
// summary. The size/time and permission pages are such pages.
class SearchPage : public ResultPage {
    Q_OBJECT
public:
    using ResultPage::ResultPage;

    void StopSearch();
    // A search runs, or its folder is being checked.
    bool Searching() const { return IsWorking() || m_starting != 0; }

protected:
    void SetUp() override;
    void OnWorkerFinished() override;

    // Starts `walk` on the worker with a fresh progress record; the status
    // line shows `folder`, and the counters from the first timer tick on.
    using Walk = std::function<void(const std::atomic<bool>& stop, WalkProgress& progress, RowSink& sink)>;
    void LaunchWalk(const std::string& folder, Walk walk);
    // Starts a search once `prepare` (the folder checked on the file
    // system) has run off this thread; then `launch` takes what it made.
    // Stop meanwhile drops it.
    template <class Prepared>
    void StartWhenPrepared(std::function<Prepared()> prepare, std::function<void(Prepared)> launch)
    {
        EnableSearchControls(false);
        m_starting = Calls().Run<Prepared>(std::move(prepare), [this, launch = std::move(launch)](Prepared prepared) {
            m_starting = 0;
            EnableSearchControls(true);
            launch(std::move(prepared));
        });
    }

private:
    void ShowProgress();
    void EnableSearchControls(bool idle);
    std::string StatusCounts(const char* format) const;

    // Each run has its own, so a late reader never sees the next run's.
    std::shared_ptr<WalkProgress> m_progress = std::make_shared<WalkProgress>();
    QTimer m_statusTimer;
    BackgroundCalls::CallId m_starting = 0;
};
