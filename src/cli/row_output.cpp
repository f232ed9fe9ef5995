#include "cli/row_output.h"

#include "core/file_services.h"

RowOutput::RowOutput(Encoding encoding, std::string exportPath, const std::string& header)
    : m_encoding(encoding), m_exportPath(std::move(exportPath))
{
    Line(header);
}

void RowOutput::Line(const std::string& line)
{
    if (!m_exportPath.empty()) {
        m_text += line;
        return;
    }
    const std::string bytes = m_encoding == Encoding::Gbk ? GbkLines(line) : line;
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

bool RowOutput::Finish()
{
    if (m_exportPath.empty())
        return std::fflush(stdout) == 0 && !std::ferror(stdout);
    if (WriteTextFile(m_exportPath, m_text, false, false))
        return true;
    std::fprintf(stderr, "保存失败！位置[%s]。\n", m_exportPath.c_str());
    return false;
}
