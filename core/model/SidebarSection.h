#pragma once

#include "model/CategoryGroup.h"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace sorvane {

// One sidebar heading with the category groups it holds, in display order.
struct SidebarSection {
    // Declaration order is the display order before sizes are compared.
    enum class Kind { projects, javaScript, apple, androidJVM, languages, tools, system };
    static constexpr std::array<Kind, 7> allCases{Kind::projects,   Kind::javaScript, Kind::apple,
                                                  Kind::androidJVM, Kind::languages,  Kind::tools,
                                                  Kind::system};

    Kind kind = Kind::system;
    std::vector<CategoryGroup> groups;

    Kind id() const { return kind; }
};

// The title, which is also the raw value ("Projects", "JavaScript", …).
std::string_view title(SidebarSection::Kind kind);
std::optional<SidebarSection::Kind> sidebarKindFromTitle(std::string_view title);

// The section a category belongs to; identifiers outside the table go to "System & apps".
SidebarSection::Kind sidebarKind(std::string_view categoryID);

} // namespace sorvane
