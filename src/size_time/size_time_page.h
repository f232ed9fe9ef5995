#pragma once

#include "size_time/size_time_criteria.h"
#include "ui/search_page.h"

// The size/time search page: criteria, the walk, and its results.
class SizeTimePage : public SearchPage {
    Q_OBJECT
public:
    SizeTimePage();

    void StartSearch() override;
    const SizeTimeCriteria& Criteria() const { return m_criteria; }

protected:
    void SetUp() override;
    bool ExchangeFields(bool save) override;
    std::string& FolderField() override { return m_path; }
    std::string ColumnText(const ResultRow& row, int column) const override;
    std::string DetailsText(int row) const override;
    std::string ExportHeader() const override;
    std::pair<std::string, bool> RowTarget(int row) const override;
    void RunPageCommand(int commandId) override;
    void OnOpenFolderFailed(const std::string& folder, int error) override;

private:
    void OnNoSizeLimit();
    void OnNoTimeLimit();
    void OnPresetChosen(int index);
    void OnFilterChanged();
    void OnHelp();
    void DeleteCurrent();
    void DeleteChecked();

    // Fields exchanged with the controls.
    std::string m_path;
    int m_sizeMin = 0;
    int m_sizeMax = 0;
    std::string m_status;
    std::string m_timeFrom;
    std::string m_timeTo;
    std::string m_formatSample;
    bool m_noSizeLimit = false;
    bool m_noTimeLimit = false;
    int m_timeKind = -1;
    std::string m_filterText;

    SizeTimeCriteria m_criteria;
};
