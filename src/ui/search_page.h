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

protected:
    void SetUp() override;
    void OnWorkerFinished() override;

    // Starts `walk` on the worker with a fresh progress record; the status
    // line shows `folder`, and the counters from the first timer tick on.
    using Walk = std::function<void(const std::atomic<bool>& stop, WalkProgress& progress, RowSink& sink)>;
    void LaunchWalk(const std::string& folder, Walk walk);

private:
    void ShowProgress();
    void EnableSearchControls(bool idle);
    std::string StatusCounts(const char* format) const;

    // Each run has its own, so a late reader never sees the next run's.
    std::shared_ptr<WalkProgress> m_progress = std::make_shared<WalkProgress>();
    QTimer m_statusTimer;
};
