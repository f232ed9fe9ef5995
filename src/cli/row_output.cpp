#include "cli/row_output.h"

#include "core/display_text.h"
#include "core/file_services.h"

#include <vector>

RowOutput::RowOutput(Encoding encoding, std::string exportPath, const std::string& header)
    : m_encoding(encoding), m_exportPath(std::move(exportPath))
{
    if (!m_exportPath.empty())
        m_file = std::make_unique<platform::FileReplacement>(m_exportPath);
    Line(header);
}

void RowOutput::Line(const std::string& line)
{
    if (m_file) {
        constexpr size_t kPieceBytes = 1 << 20;
        m_piece += line;
        if (m_piece.size() >= kPieceBytes) {
            m_file->Write(GbkLines(m_piece));
            m_piece.clear();
        }
        return;
    }
    const std::string bytes = m_encoding == Encoding::Gbk ? GbkLines(line) : line;
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

bool RowOutput::Finish()
{
    if (!m_file)
        return std::fflush(stdout) == 0 && !std::ferror(stdout);
    if (m_file->Write(GbkLines(m_piece)) && m_file->Commit())
        return true;
    std::fprintf(stderr, "保存失败！位置[%s]。\n", m_exportPath.c_str());
    return false;
}
