#pragma once

#include "size_time/size_time_criteria.h"
#include "ui/search_page.h"

// The size/time search page: criteria, the walk, and its results.
class CFileNormal : public SearchPage {
    Q_OBJECT
public:
    CFileNormal();

    void StartSearch() override;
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

private:
    void OnNoSizeLimit();
    void OnNoTimeLimit();
    void OnSelChangePreset(int index);
    void OnFilterChanged();
    void OnHelp();
    void DeleteCurrent();
    void DeleteChecked();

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
};
