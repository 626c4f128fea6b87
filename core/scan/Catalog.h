#pragma once

#include "model/CategoryInfo.h"
#include "model/CleanupAction.h"
#include "model/Finding.h"
#include "model/Risk.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sorvane {

// One known location where a developer tool keeps data that can be regenerated or reviewed.
struct CatalogEntry {
    // `whole`: each folder is one item; `children`: every item inside each folder is
    // one item, except the excluded names.
    struct Expansion {
        enum class Kind { whole, children };
        Kind kind = Kind::whole;
        std::set<std::string> excluding;

        static Expansion whole() { return {}; }
        static Expansion children(std::set<std::string> excluding = {}) {
            return {Kind::children, std::move(excluding)};
        }
        // Whether a child of that name is an item of its own (Finder's .DS_Store never is).
        bool lists(const std::string& name) const {
            return name != ".DS_Store" && !excluding.contains(name);
        }
        friend bool operator==(const Expansion&, const Expansion&) = default;
    };

    std::string id;
    std::string title;
    std::string explanation;
    Risk risk = Risk::safe;
    CleanupAction action;
    std::vector<std::string> paths; // relative to the home folder, in order
    Expansion expansion;
    std::map<std::string, std::string> labels; // title prefixes by relative path

    // The entry's category, with its restore hint and whether it carries dates.
    CategoryInfo info() const;
};

// What the catalog finds in a home folder.
struct CatalogExpansion {
    std::vector<Finding> toMeasure;    // items whose sizes the scan measures
    std::vector<Finding> final;        // folders that could not be listed
    std::vector<std::string> warnings; // one line per folder that could not be listed
};

// Where the user's cache and data folders are, relative to the home folder: ".cache"
// and ".local/share", or XDG_CACHE_HOME and XDG_DATA_HOME when they name a folder inside
// the home folder.
struct UserFolders {
    std::string cache = ".cache";
    std::string data = ".local/share";
    // XDG_DATA_HOME names a folder outside the home folder: the desktop's Trash is there,
    // where no scan looks.
    bool dataOutside = false;

    // Each XDG folder where it really is (links resolved), when that is inside the home
    // folder (as really located); else the usual one.
    static UserFolders forHome(const std::string& home);
    // A catalog path with ".cache" and ".local/share" moved to these folders.
    std::string place(const std::string& relative) const;
    // Where the desktop's Trash of `home` is (an absolute path); nothing when it is outside
    // the home folder, where no scan looks.
    static std::optional<std::string> trashOf(const std::string& home);
};

// The fixed tables of known locations, built once and shared read-only.
namespace Catalog {

const std::vector<CatalogEntry>& entries();
const std::map<std::string, std::string>& restoreHints();
const std::set<std::string>& undatedCategories();
const std::vector<CategoryInfo>& probeCategories();
// Every entry's category in table order, then the probe categories (31 in all).
std::vector<CategoryInfo> allCategories();

// The category of any known id, or nothing.
std::optional<CategoryInfo> info(const std::string& categoryID);

// Expands the catalog against a home folder: entries in table order, paths in entry
// order, children in listing order.
CatalogExpansion expand(const std::string& home);
CatalogExpansion expand(const std::string& home, const UserFolders& folders);

} // namespace Catalog

} // namespace sorvane
