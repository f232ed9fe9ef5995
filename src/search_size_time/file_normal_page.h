/*
 * Declares the size/time search page as a ResultPage. It supplies, through its overrides, the
 * column text, details, export header, row targets and menu commands that the base class asks for.
 * UpdateData moves values between the controls and the m_ fields. A search is described by the
 * SizeTimeCriteria held here. Progress lives in a WalkProgress behind a shared pointer, and
 * m_statusTimer gives OnTimer a periodic hook.
 */
#pragma once

#include "common/result_page.h"
#include "common/walk_progress.h"
#include "search_size_time/size_time_criteria.h"

#include <QTimer>

#include <memory>

// The size/time search page: criteria, the walk, and its results.
class CFileNormal : public ResultPage {
    Q_OBJECT
public:
    CFileNormal();
    ~CFileNormal() override;

    void StartSearch() override;
    void StopSearch();
    const SizeTimeCriteria& Criteria() const { return m_criteria; }

protected:
    void OnInitDialog() override;
    bool UpdateData(bool save) override;
    std::string& FolderField() override { return m_strPath; }
    std::string ColumnText(const ResultRow& row, int column) const override;
    std::string DetailsText(int row) const override;
    std::string ExportHeader() const override;
    std::pair<std::string, bool> RowTarget(int row) const override;
    void OnPageCommand(int commandId) override;
    void OnOpenFolderFailed(const std::string& folder, int error) override;
    void OnWorkerFinished() override;

private:
    void OnNoSizeLimit();
    void OnNoTimeLimit();
    void OnSelChangePreset(int index);
    void OnFilterChanged();
    void OnHelp();
    void OnTimer();
    void EnableSearchControls(bool idle);
    void DeleteCurrent();
    void DeleteChecked();
    std::string StatusCounts(const char* format) const;

    // Fields exchanged with the controls.
    std::string m_strPath;
    int m_nSizeMin = 0;
    int m_nSizeMax = 0;
    std::string m_strStatus;
    std::string m_strTimeFrom;
    std::string m_strTimeTo;
    std::string m_strFormatSample;
    bool m_bNoSizeLimit = false;
    bool m_bNoTimeLimit = false;
    int m_nTimeKind = -1;
    std::string m_strFilterText;

    SizeTimeCriteria m_criteria;
    // Created together with the page rather than per search, so it is non-null from construction.
    std::shared_ptr<WalkProgress> m_progress = std::make_shared<WalkProgress>();
    QTimer m_statusTimer;
};
