#pragma once

#include "cli/arguments.h"
#include "cli/row_output.h"

#include <memory>
#include <string>
#include <vector>

// The options every command has for its rows: --export FILE, --encoding
// utf-8|gbk (UTF-8 on a terminal, GBK with CR LF otherwise), --format
// tsv|json and --print0.
std::vector<CommandOption> OutputOptions();
// The output the options ask for, or null after saying what is wrong.
std::unique_ptr<RowOutput> MakeOutput(const Arguments& arguments, const std::string& command, RowForms forms);
