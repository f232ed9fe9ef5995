/*
 * Defines the logging categories, with index at info and the others at warning by default. It also
 * defines helpers that make a path and an errno value printable.
 */
#include "core/diagnostics.h"

#include "core/display_text.h"

#include <cstring>

Q_LOGGING_CATEGORY(lcWalk, "vsk.walk", QtWarningMsg)
Q_LOGGING_CATEGORY(lcDelete, "vsk.delete", QtWarningMsg)
Q_LOGGING_CATEGORY(lcAcl, "vsk.acl", QtWarningMsg)
Q_LOGGING_CATEGORY(lcWatch, "vsk.watch", QtWarningMsg)
Q_LOGGING_CATEGORY(lcFetch, "vsk.fetch", QtWarningMsg)
Q_LOGGING_CATEGORY(lcIndex, "vsk.index", QtInfoMsg)
Q_LOGGING_CATEGORY(lcLog, "vsk.log", QtWarningMsg)

QString ShownPath(const std::string& path)
{
    return QString::fromUtf8(EscapeControls(path).c_str());
}

QString ErrorText(int error)
{
    char buffer[256];
    // The result is used as a string, so this is the GNU strerror_r, which returns either the
    // buffer or a static text.
    return QString::fromLocal8Bit(::strerror_r(error, buffer, sizeof buffer));
}
