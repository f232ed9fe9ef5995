#pragma once

#include "ui/search_page.h"

// The permission search page: a folder and an account, and every file and
// folder below whose access list names the account.
class CFileCacls : public SearchPage {
    Q_OBJECT
public:
    CFileCacls();

    void StartSearch() override;

protected:
    void OnInitDialog() override;
    bool UpdateData(bool save) override;
    std::string& FolderField() override { return m_strPath; }
    std::string ColumnText(const ResultRow& row, int column) const override;
    std::string DetailsText(int row) const override;
    std::string ExportHeader() const override;
    std::pair<std::string, bool> RowTarget(int row) const override;

private:
    void OnSelChangeAccount(int index);

    // Fields exchanged with the controls.
    std::string m_strAccount;
    std::string m_strPath;
    std::string m_strStatus;
    // The account the rows in the list were found for.
    std::string m_strRowAccount;
};
