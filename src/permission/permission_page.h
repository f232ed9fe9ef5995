#pragma once

#include "permission/effective_access.h"
#include "ui/search_page.h"

#include <optional>

// The permission search page: a folder and an account, and every file and
// folder below whose access list names the account; or, as 查找内容
// chooses, what the account can really read, write, run, create in or
// delete, with the reason of each.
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

    // The account the rows in the list were found for, and the operation
    // asked (none: the entries whose list names it).
    std::string m_rowAccount;
    std::optional<Operation> m_rowOperation;
};
