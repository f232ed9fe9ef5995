#pragma once

#include "core/result_row.h"
#include "core/row_queue.h"

#include <functional>
#include <vector>

// Runs `job` on a thread of its own and hands its rows to `take` on this
// thread as they come; returns once the job has ended and every row it
// made was handed.
void RunJob(const std::function<void(RowSink&)>& job, const std::function<void(std::vector<ResultRow>&&)>& take);
