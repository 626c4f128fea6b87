#pragma once

#include "model/Finding.h"

#include <optional>
#include <string>

namespace sorvane {

// Whether `finding`, as a saved report holds it, is what a scan of `home` lists at its
// path: one of its category's own locations in the catalog, a folder the project rules
// recognise as it is now, a linked git work tree, an unavailable simulator's folder or a
// Time Machine snapshot — with the action the scan gives that item. The report file is
// outside input, so what a clean acts on is derived again from the tables here; the
// answer, when it does not fit, is a phrase saying what does not. Only reads.
std::optional<std::string> originProblem(const Finding& finding, const std::string& home);

} // namespace sorvane
