#pragma once

#include <QLoggingCategory>

#include <string>

// The program's logging categories, one per area. Warnings (what a user's
// action could not do, and why) are on by default; the debug lines are
// turned on the standard way, for example
// QT_LOGGING_RULES="vsk.walk.debug=true" or "vsk.*.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcWalk)   // vsk.walk: folders skipped by a walk
Q_DECLARE_LOGGING_CATEGORY(lcDelete) // vsk.delete: deletions refused or failed
Q_DECLARE_LOGGING_CATEGORY(lcAcl)    // vsk.acl: access lists that cannot be read
Q_DECLARE_LOGGING_CATEGORY(lcWatch)  // vsk.watch: folders watched or not, overflows
Q_DECLARE_LOGGING_CATEGORY(lcFetch)  // vsk.fetch: downloads of the fetched documents
Q_DECLARE_LOGGING_CATEGORY(lcIndex)  // vsk.index: indexes built, saved, loaded; clients refused
Q_DECLARE_LOGGING_CATEGORY(lcLog)    // vsk.log: lines the operation log could not write

// A path (any bytes) as a message shows it: control characters escaped.
QString ShownPath(const std::string& path);
// The text of an errno value.
QString ErrorText(int error);
