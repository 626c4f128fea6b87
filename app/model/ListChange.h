#pragma once

namespace sorvane {

// What made the model's lists change: the derived models use it to tell views only the
// figures that can have moved.
enum class ListChange {
    report,    // a new report: everything
    threshold, // the age threshold: which findings match, the figures and order built on that
    sortOrder, // the order of findings inside lists; groups and sections keep theirs
};

} // namespace sorvane
