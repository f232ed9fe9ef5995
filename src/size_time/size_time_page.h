#pragma once

#include "size_time/size_time_input.h"
#include "ui/search_page.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The size/time search page: criteria, the walk, and its results.
class SizeTimePage : public SearchPage {
    Q_OBJECT
public:
    SizeTimePage();

    void StartSearch() override;

protected:
    void SetUp() override;
    std::string ColumnText(const ResultRow& row, int column) const override;
    std::string DetailsText(int row) const override;
    std::string ExportHeader() const override;
    LineMaker ExportLines() const override;
    void RunPageCommand(int commandId) override;
    void OnOpenFolderFailed(const std::string& folder, int error) override;
    void OnWorkerFinished() override;

private:
    void OnNoSizeLimit();
    void OnNoTimeLimit();
    void OnPresetChosen(int index);
    void OnHelp();
    // The fields as typed; nothing when a size is not an integer (said).
    std::optional<SizeTimeFields> ReadFields();
    void DeleteCurrent();
    void DeleteChecked();
    // Deletes `rows` of the list, off this thread; `finished` is told
    // what was deleted of them.
    void DeleteRows(std::vector<int> rows, std::function<void(const std::vector<bool>& deleted)> finished);

    std::string m_searchedFolder; // the folder the listed rows were found below
    bool m_deleting = false;
    // Set by the search's worker when an index answered, nothing walked.
    std::shared_ptr<std::atomic<bool>> m_answeredByIndex = std::make_shared<std::atomic<bool>>(false);
};
