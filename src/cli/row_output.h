#pragma once

#include "core/result_row.h"
#include "platform/file_write.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

// Where a command's rows go: standard output as they come, in UTF-8 with
// line feeds or in GBK with CR LF; or, with an export file, that file
// written as the page's export writes it, a piece at a time, put in place
// once the rows are complete.
class RowOutput {
public:
    enum class Encoding { Utf8, Gbk };
    // `header` starts the text, as in the page's export.
    RowOutput(Encoding encoding, std::string exportPath, const std::string& header);
    // One line of the export, UTF-8, ending in "\n".
    void Line(const std::string& line);
    // Writes the export file, or flushes standard output; false (said on
    // standard error with the page's words) when it could not.
    bool Finish();

private:
    Encoding m_encoding;
    std::string m_exportPath;
    std::unique_ptr<platform::FileReplacement> m_file; // with an export file
    std::string m_piece; // the export's lines not yet written
};
