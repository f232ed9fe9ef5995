#pragma once

#include "core/result_row.h"
#include "platform/file_write.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

// How a command writes its rows in each form.
struct RowForms {
    std::string header; // the export's first lines
    std::function<std::string(const ResultRow&)> line; // the export's line, UTF-8, ending in "\n"
    std::function<std::string(const ResultRow&)> json; // one JSON object, ending in "\n"
    std::function<bool(const ResultRow&)> named = {};  // whether -0 names the row (every row when empty)
};

// Where a command's rows go: standard output as they come, as the page
// exports them (in UTF-8 with line feeds or in GBK with CR LF), as JSON
// lines, or as paths ended by NUL; or, with an export file, that file
// written as the page's export writes it, a piece at a time, put in place
// once the rows are complete.
class RowOutput {
public:
    enum class Encoding { Utf8, Gbk };
    enum class Form { Tsv, Json, Print0 };
    // `exportPath` only for the Tsv form.
    RowOutput(Form form, Encoding encoding, std::string exportPath, RowForms forms);
    Form OutputForm() const { return m_form; }
    void Row(const ResultRow& row);
    // Writes the export file, or flushes standard output; false (said on
    // standard error with the page's words) when it could not.
    bool Finish();

private:
    void Write(const std::string& text);

    Form m_form;
    Encoding m_encoding;
    std::string m_exportPath;
    RowForms m_forms;
    std::unique_ptr<platform::FileReplacement> m_file; // with an export file
    std::string m_piece; // the export's lines not yet written
};
