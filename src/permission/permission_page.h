#pragma once

#include "ui/search_page.h"

// The permission search page: a folder and an account, and every file and
// folder below whose access list names the account.
class PermissionPage : public SearchPage {
    Q_OBJECT
public:
    PermissionPage();

    void StartSearch() override;

protected:
    void SetUp() override;
    std::string ColumnText(const ResultRow& row, int column) const override;
    std::string DetailsText(int row) const override;
    std::string ExportHeader() const override;
    LineMaker ExportLines() const override;

private:
    void OnAccountChosen(int index);

    // The account the rows in the list were found for.
    std::string m_rowAccount;
};
