/*
 * Writes rows in the chosen form as they arrive. Without an export file they go straight to
 * standard output. With one, they gather in m_piece and are written in GBK with CR LF, a piece at
 * a time, to a FileReplacement that Finish commits. The constructor writes the header first.
 */
#include "cli/row_output.h"

#include "core/display_text.h"
#include "core/file_services.h"

#include <vector>

RowOutput::RowOutput(Form form, Encoding encoding, std::string exportPath, RowForms forms)
    : m_form(form), m_encoding(encoding), m_exportPath(std::move(exportPath)), m_forms(std::move(forms))
{
    if (!m_exportPath.empty())
        m_file = std::make_unique<platform::FileReplacement>(m_exportPath);
    if (m_form == Form::Tsv)
        Write(m_forms.header);
}

void RowOutput::Row(const ResultRow& row)
{
    switch (m_form) {
    case Form::Tsv:
        Write(m_forms.line(row));
        break;
    case Form::Json:
        Write(m_forms.json(row));
        break;
    case Form::Print0: {
        if (m_forms.named && !m_forms.named(row))
            break;
        // The path's own bytes: what NUL ends needs no escaping.
        std::string path(WithoutFolderSlash(row.Path()));
        path += '\0';
        Write(path);
        break;
    }
    }
}

void RowOutput::Write(const std::string& text)
{
    if (m_file) {
        // A piece is written once at least 1 MiB (1 << 20 bytes) has gathered; the remainder waits
        // for Finish.
        constexpr size_t kPieceBytes = 1 << 20;
        m_piece += text;
        if (m_piece.size() >= kPieceBytes) {
            m_file->Write(GbkLines(m_piece));
            m_piece.clear();
        }
        return;
    }
    // Only the tsv form is converted to GBK; JSON and NUL-ended paths keep their own bytes.
    const std::string bytes = m_form == Form::Tsv && m_encoding == Encoding::Gbk ? GbkLines(text) : text;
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
