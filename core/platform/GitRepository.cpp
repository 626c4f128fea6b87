/*
 * Reads git work trees through libgit2, after checking that files it would open at known places
 * are regular and within a size limit. Opening goes from the stored verdict on the global files,
 * through finding the git folders and checking what is in them, to libgit2 itself. The queries of
 * one repository share its handle, so they hold its mutex for the whole call. Several also hold a
 * watch, whose released() names a FIFO met on the way and can turn the answer into a failure.
 * pruneRemovedWorktree depends on worktreeRemovalBlock having opened the work tree's record
 * before.
 */
#include "platform/GitRepository.h"

#include "platform/FileAttributes.h"
#include "platform/FileSystem.h"
#include "platform/Files.h"
#include "platform/Paths.h"

#include <git2.h>
#include <iconv.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

namespace sorvane::platform {

namespace {

constexpr std::int64_t KiB = 1024;
constexpr std::int64_t MiB = 1024 * KiB;
constexpr std::int64_t GiB = 1024 * MiB;

// Names and values in git's configuration compare without regard to ASCII case.
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    // Adding 32 takes 'A' (65) to 'a' (97). Other bytes stay as they are, so the result does not
    // depend on the locale.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

// `text` in `encoding` as UTF-8; nothing when the encoding is unknown or the text is not
// valid in it.
std::optional<std::string> toUtf8(std::string_view text, const char* encoding) {
    const iconv_t converter = ::iconv_open("UTF-8", encoding);
    if (converter == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    // Four bytes are the longest UTF-8 sequence, so there is room for a full character per input
    // byte and four bytes over. Should the output still not fit, iconv fails and the function
    // returns nothing.
    std::string out(text.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* next = out.data();
    std::size_t outLeft = out.size();
    // The second call, without input, writes out what a stateful encoding still holds back, so it
    // has to come before the converter is closed.
    const bool converted =
        ::iconv(converter, &in, &inLeft, &next, &outLeft) != static_cast<std::size_t>(-1) &&
        ::iconv(converter, nullptr, nullptr, &next, &outLeft) != static_cast<std::size_t>(-1);
    ::iconv_close(converter);
    if (!converted)
        return std::nullopt;
    // Cuts off the unused room: "é" in ISO-8859-1 is one byte, so the buffer has 8, 6 are left,
    // and the text is 2 bytes long.
    out.resize(out.size() - outLeft);
    return out;
}

// `name` as git reads a path in its files: an absolute one as it is, else inside `folder`.
std::string joined(const std::string& folder, const std::string& name) {
    return name.starts_with("/") ? name : joinPath(folder, name);
}

// Keeps the first line without the blanks around it: " gitdir: ../a \r\n" gives "gitdir: ../a".
// Text without a line break is taken whole, and text that begins with one gives an empty string.
std::string trimmedLine(const std::string& text) {
    const auto end = text.find_first_of("\r\n");
    std::string line = text.substr(0, end);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    std::size_t start = 0;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t'))
        ++start;
    return line.substr(start);
}

// A file git reads at a fixed place must be absent, or a regular file (links followed)
// of at most `limit` bytes: anything else could hold a reader forever or fill memory.
std::optional<GitFailure> checkFile(const std::string& path, std::int64_t limit) {
    // An empty result means no objection. That includes a path that cannot be looked at, which is
    // treated like an absent one.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return std::nullopt;
    // For a link the second call overwrites `st` with the target's status, so the tests below
    // judge the file that would be read.
    if (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0)
        return std::nullopt; // a dangling link reads as missing
    if (S_ISDIR(st.st_mode))
        return std::nullopt; // libgit2 refuses a folder where it expects a file
    if (!S_ISREG(st.st_mode))
        return GitFailure{path + " is not a regular file"};
    if (st.st_size > limit)
        return GitFailure{path + " is too large to read"};
    return std::nullopt;
}

// The files a configuration file includes (`[include]` and `[includeIf …]` sections,
// key `path`), resolved as git resolves them. Only what a check needs: a value that
// cannot be parsed here is left to libgit2, which reads it the same way.
std::vector<std::string> includedFiles(const std::string& configPath, const std::string& home) {
    std::vector<std::string> files;
    const std::optional<std::string> text = readSmallFile(configPath, MiB);
    if (!text)
        return files;
    bool inInclude = false;
    std::size_t start = 0;
    while (start < text->size()) {
        // The clamp lets a last line without a newline end at the end of the text.
        const auto end = std::min(text->find('\n', start), text->size());
        const std::string line = trimmedLine(text->substr(start, end - start));
        start = end + 1;
        if (line.starts_with("[")) {
            // The name ends at the first blank, quote or bracket: [includeIf "gitdir:~/w/"] gives
            // includeIf, and its condition is not evaluated. The file is thus checked whether or
            // not the condition would hold.
            const std::string section = line.substr(1, line.find_first_of(" \t\"]", 1) - 1);
            inInclude = equalsIgnoringAsciiCase(section, "include") ||
                        equalsIgnoringAsciiCase(section, "includeif");
            continue;
        }
        if (!inInclude)
            continue;
        const auto equals = line.find('=');
        if (equals == std::string::npos ||
            !equalsIgnoringAsciiCase(trimmedLine(line.substr(0, equals)), "path"))
            continue;
        std::string value = trimmedLine(line.substr(equals + 1));
        // The size test keeps a lone quote from being taken for both the opening and the closing
        // one.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.empty())
            continue;
        // Dropping just the "~" keeps the slash, so ~/work.inc becomes /home/u/work.inc for the
        // home folder /home/u.
        if (value.starts_with("~/"))
            value = home + value.substr(1);
        // A relative value is resolved against the folder of the configuration file that names it,
        // not against the working directory.
        files.push_back(joined(parentPath(configPath), value));
    }
    return files;
}

std::optional<GitFailure> checkConfig(const std::string& path, const std::string& home) {
    // This comes first because includedFiles reads the file: a FIFO or an oversized file is turned
    // down before that.
    if (auto failure = checkFile(path, MiB))
        return failure;
    for (const std::string& included : includedFiles(path, home))
        if (auto failure = checkFile(included, MiB))
            return failure;
    return std::nullopt;
}

std::optional<GitFailure> checkGlobalFiles() {
    const std::string home = homeFolder();
    const std::string config = baseFolder(BaseFolder::config, home).string();
    for (const std::string& path :
         {joined(home, ".gitconfig"), joined(config, "git/config"), std::string("/etc/gitconfig")})
        if (auto failure = checkConfig(path, home))
            return failure;
    // These two hold patterns and cannot include other files, so checking the files themselves is
    // enough.
    for (const std::string& path : {joined(config, "git/ignore"), joined(config, "git/attributes")})
        if (auto failure = checkFile(path, MiB))
            return failure;
    return std::nullopt;
}

// The git folder that `workTree`/.git is or points to, and the repository's common
// folder (a linked worktree's git folder names it in "commondir").
struct GitFolders {
    // What belongs to one work tree, such as HEAD and the index.
    std::string gitDir;
    // What all work trees of the repository share, such as the configuration and the objects; the
    // same as gitDir when there is no "commondir".
    std::string commonDir;
};

GitAnswer<GitFolders> gitFolders(const std::string& workTree) {
    const std::string dotGit = joined(workTree, ".git");
    GitFolders folders;
    switch (entryType(dotGit)) {
    case EntryType::directory:
        folders.gitDir = dotGit;
        break;
    case EntryType::missing:
        return GitFailure{"no .git in " + workTree};
    default: {
        if (auto failure = checkFile(dotGit, 64 * KiB))
            return *failure;
        // A file that cannot be read gives an empty line, which fails the test for "gitdir:" and
        // so ends in the same message as wrong content.
        const std::optional<std::string> text = readSmallFile(dotGit, 64 * KiB);
        const std::string line = text ? trimmedLine(*text) : std::string();
        if (!line.starts_with("gitdir:"))
            return GitFailure{dotGit + " does not name a git folder"};
        // The prefix is 7 characters long. A relative name after it counts from the work tree, not
        // from the working directory.
        folders.gitDir = joined(workTree, trimmedLine(line.substr(7)));
        break;
    }
    }
    folders.commonDir = folders.gitDir;
    const std::string commondir = joined(folders.gitDir, "commondir");
    if (auto failure = checkFile(commondir, 64 * KiB))
        return *failure;
    // In /r/.git/worktrees/a the usual content "../.." leads to /r/.git. An empty file keeps the
    // value set above.
    if (const auto text = readSmallFile(commondir, 64 * KiB))
        if (const std::string common = trimmedLine(*text); !common.empty())
            folders.commonDir = joined(folders.gitDir, common);
    return folders;
}

// Returns the first objection, or nothing when there is none. A HEAD that reads "ref:
// refs/heads/main" loses its first 5 characters, and refs/heads/main is then checked below both
// folders, since a reference may belong to one work tree or be shared.
std::optional<GitFailure> checkRepositoryFiles(const GitFolders& folders, const std::string& home) {
    const std::string& git = folders.gitDir;
    const std::string& common = folders.commonDir;
    // HEAD, gitdir and index are looked for in the work tree's own git folder and the rest in the
    // common one. Without a linked work tree both are the same folder.
    const std::pair<std::string, std::int64_t> files[] = {
        {joined(git, "HEAD"), 64 * KiB},
        {joined(git, "gitdir"), 64 * KiB},
        {joined(git, "index"), 4 * GiB},
        {joined(common, "packed-refs"), 4 * GiB},
        {joined(common, "shallow"), 256 * MiB},
        {joined(common, "info/exclude"), MiB},
        {joined(common, "info/attributes"), MiB},
        {joined(common, "info/grafts"), 256 * MiB},
        {joined(common, "objects/info/alternates"), MiB},
        {joined(common, "objects/info/commit-graph"), 4 * GiB},
    };
    for (const auto& [path, limit] : files)
        if (auto failure = checkFile(path, limit))
            return failure;
    // Configuration files may include others, so they go through checkConfig and not through the
    // plain list above.
    for (const std::string& config : {joined(common, "config"), joined(git, "config.worktree")})
        if (auto failure = checkConfig(config, home))
            return failure;
    // The branch HEAD names, as a loose reference, and every pack of the object store:
    // libgit2 opens each pack's index when it first looks an object up.
    if (const auto head = readSmallFile(joined(git, "HEAD")))
        if (const std::string line = trimmedLine(*head); line.starts_with("ref: refs/"))
            for (const std::string& folder : {git, common})
                if (auto failure = checkFile(joined(folder, line.substr(5)), 64 * KiB))
                    return failure;
    // The limit per pack file is 1 TiB, far above the others, as packs hold the repository's
    // objects.
    const std::string packs = joined(common, "objects/pack");
    for (const std::string& name : listDirectory(packs))
        if (auto failure = checkFile(joined(packs, name), 1024 * GiB))
            return failure;
    return std::nullopt;
}

// HEAD's commit or tree, peeled from HEAD's reference (revparse loses a reference on some
// of its failures); null where there is none.
git_object* headObject(git_repository* repository, git_object_t type) {
    // The caller owns the returned object and has to free it. The reference is freed here on
    // success and failure alike; libgit2 accepts null for it.
    git_reference* head = nullptr;
    git_object* object = nullptr;
    if (git_repository_head(&head, repository) == 0 && git_reference_peel(&object, head, type) != 0)
        object = nullptr;
    git_reference_free(head);
    return object;
}

std::string lastError(const char* fallback) {
    // libgit2 keeps one message per thread and later calls may replace it, so this has to run soon
    // after the failure. The text is copied for the same reason.
    const git_error* error = git_error_last();
    return error && error->message && *error->message ? std::string(error->message)
                                                      : std::string(fallback);
}

// libgit2's answer to `git status` in a repository whose `status.showUntrackedFiles`
// may say how untracked files are listed.
unsigned statusFlags(git_repository* repository) {
    // Without a setting, or with one other than "no" and "all", an untracked folder is one entry.
    // "no" leaves untracked files out, and "all" lists the files inside such folders one by one.
    unsigned flags = GIT_STATUS_OPT_INCLUDE_UNTRACKED | GIT_STATUS_OPT_RENAMES_HEAD_TO_INDEX;
    git_config* config = nullptr;
    // A snapshot is needed because libgit2 hands out plain string pointers from snapshots only.
    // `value` points into it, so it is freed after the comparisons.
    if (git_repository_config_snapshot(&config, repository) == 0) {
        const char* value = nullptr;
        if (git_config_get_string(&value, config, "status.showUntrackedFiles") == 0 && value) {
            if (equalsIgnoringAsciiCase(value, "no"))
                flags &= ~GIT_STATUS_OPT_INCLUDE_UNTRACKED;
            else if (equalsIgnoringAsciiCase(value, "all"))
                flags |= GIT_STATUS_OPT_RECURSE_UNTRACKED_DIRS;
        }
        git_config_free(config);
    }
    return flags;
}

} // namespace

std::optional<std::string> enclosingWorkTree(const std::string& folder) {
    // Links are resolved first, so that going up by parentPath follows the real folders and not
    // the spelling of the path.
    const std::optional<std::string> real = realPath(folder);
    if (!real)
        return std::nullopt;
    struct stat start {};
    if (::stat(real->c_str(), &start) != 0)
        return std::nullopt;
    // From /home/u/p/src with a .git in /home/u/p, the first round finds nothing and the second
    // returns /home/u/p. The root is looked at too before the search gives up.
    for (std::string current = *real;;) {
        struct stat st {};
        // lstat accepts whatever stands at the name, be it a folder, a file as in linked work
        // trees, or a dangling link; whether it can be used is settled when it is opened.
        if (::lstat(joined(current, ".git").c_str(), &st) == 0)
            return current;
        if (current == "/")
            return std::nullopt;
        const std::string parent = parentPath(current);
        // As git does, the search stops where another file system begins.
        struct stat up {};
        if (::stat(parent.c_str(), &up) != 0 || up.st_dev != start.st_dev)
            return std::nullopt;
        current = parent;
    }
}

GitRepositories::GitRepositories() {
    // libgit2 has to be initialised before its other calls. It counts these calls, and the
    // destructor makes the matching one.
    git_libgit2_init();
    // Repositories that name these extensions read like any other here: libgit2 has no
    // use for what they change (a partial clone's missing objects are simply missing).
    const char* extensions[] = {"partialclone", "worktreeconfig", "preciousobjects"};
    git_libgit2_opts(GIT_OPT_SET_EXTENSIONS, extensions, std::size(extensions));
    // Checked once, here; open() reports a failure found now for each repository it would
    // otherwise open.
    globalFiles_ = checkGlobalFiles();
}

GitRepositories::~GitRepositories() {
    // Repositories have to be freed while libgit2 is still up, so they go before the shutdown. A
    // caller's own shared_ptr to one must be gone by then too.
    opened_.clear();
    git_libgit2_shutdown();
}

GitAnswer<std::shared_ptr<GitRepository>> GitRepositories::open(const std::string& workTree) {
    // Different spellings of a folder, or links to it, share one key. A path that cannot be
    // resolved is used as given and fails in the checks that follow.
    const std::string key = realPath(workTree).value_or(workTree);
    return opened_.get(key, [&]() -> Opened {
        if (globalFiles_)
            return *globalFiles_;
        const GitAnswer<GitFolders> folders = gitFolders(key);
        if (const auto* failure = std::get_if<GitFailure>(&folders))
            return *failure;
        if (auto failure = checkRepositoryFiles(std::get<GitFolders>(folders), homeFolder()))
            return *failure;
        // Started before libgit2 opens files, so that it covers the whole opening.
        const auto watching = watch_.watch();
        git_repository* repository = nullptr;
        // NO_SEARCH keeps libgit2 to this very folder; otherwise it could answer for a repository
        // further up, whose files were not checked here.
        if (git_repository_open_ext(&repository, key.c_str(), GIT_REPOSITORY_OPEN_NO_SEARCH,
                                    nullptr) != 0) {
            const std::string released = watching->released();
            return GitFailure{released.empty() ? lastError("the repository could not be opened")
                                               : released + " is a FIFO"};
        }
        // libgit2 gives the folder with a slash at the end, so "/r/" becomes "/r", while "/"
        // stays. It is null for a bare repository, and then the key stands in.
        const char* root = git_repository_workdir(repository);
        std::string tree = root ? std::string(root) : key;
        while (tree.size() > 1 && tree.back() == '/')
            tree.pop_back();
        return std::shared_ptr<GitRepository>(new GitRepository(repository, tree, watch_));
    });
}

GitRepository::GitRepository(git_repository* repository, std::string workTree, FifoWatch& watch)
    : repository_(repository)
    , workTree_(std::move(workTree))
    , watch_(watch) {}

GitRepository::~GitRepository() {
    // headTree_ may be unset or hold a failure, and only a tree needs freeing. It goes before the
    // repository it was read from.
    if (headTree_)
        if (git_tree** tree = std::get_if<git_tree*>(&*headTree_))
            git_tree_free(*tree);
    git_worktree_free(worktree_);
    git_repository_free(repository_);
}

std::string GitRepository::failure(const std::string& released, const char* fallback) const {
    // A FIFO met on the way explains the failure better than libgit2's message, so it takes
    // precedence.
    if (!released.empty())
        return released + " is a FIFO";
    return lastError(fallback);
}

std::optional<GitCommit> GitRepository::headCommit() {
    std::lock_guard lock(mutex_);
    const auto watching = watch_.watch();
    git_object* object = headObject(repository_, GIT_OBJECT_COMMIT);
    if (!object)
        return std::nullopt;
    const auto* commit = reinterpret_cast<const git_commit*>(object);
    GitCommit found{static_cast<std::int64_t>(git_commit_time(commit)), {}};
    // The summary belongs to the commit object, so it is copied before the object is freed below.
    if (const char* summary = git_commit_summary(const_cast<git_commit*>(commit))) {
        found.subject = summary;
        // git shows a message written in another encoding in UTF-8.
        const char* encoding = git_commit_message_encoding(commit);
        if (encoding && !equalsIgnoringAsciiCase(encoding, "UTF-8") &&
            !equalsIgnoringAsciiCase(encoding, "utf8")) {
            // When the conversion fails, the subject keeps the bytes as they are in the commit.
            if (std::optional<std::string> converted = toUtf8(summary, encoding))
                found.subject = std::move(*converted);
        }
    }
    git_object_free(object);
    // What was read while a FIFO was in the way is not relied on, even though the calls succeeded.
    if (!watching->released().empty())
        return std::nullopt;
    return found;
}

GitAnswer<bool> GitRepository::tracks(const std::string& path) {
    std::lock_guard lock(mutex_);
    const auto watching = watch_.watch();
    // The first call reads HEAD's tree and later ones use it again, so a commit made in between is
    // not seen. A failure is kept in the same way and not tried again.
    if (!headTree_) {
        if (git_object* tree = headObject(repository_, GIT_OBJECT_TREE)) {
            headTree_ = reinterpret_cast<git_tree*>(tree);
        } else {
            // Read before the next call to libgit2 replaces it.
            const std::string why = failure(watching->released(), "HEAD is unreadable");
            // Tells a new repository, whose branch has no commit yet, from one whose HEAD cannot
            // be read.
            const bool noCommit = git_repository_head_unborn(repository_) == 1;
            headTree_ =
                GitFailure{noCommit ? std::string("the repository has no commits yet") : why};
        }
    }
    if (const auto* failed = std::get_if<GitFailure>(&*headTree_))
        return *failed;
    git_tree_entry* entry = nullptr;
    // The path is relative to the top of the tree, as in "src/a.c". HEAD's tree is searched and
    // not the index, so a file that is staged but never committed gives false.
    const int found = git_tree_entry_bypath(&entry, std::get<git_tree*>(*headTree_), path.c_str());
    if (found == 0) {
        git_tree_entry_free(entry);
        return true;
    }
    // Not found is an answer, while other error codes mean that the question could not be settled.
    if (found == GIT_ENOTFOUND)
        return false;
    return GitFailure{failure(watching->released(), "the tree could not be read")};
}

GitAnswer<std::int64_t> GitRepository::changeCount() {
    std::lock_guard lock(mutex_);
    const auto watching = watch_.watch();
    // Initialised by call: clang (the fuzz build) rejects the macro's partial initialiser.
    git_status_options options;
    git_status_options_init(&options, GIT_STATUS_OPTIONS_VERSION);
    options.show = GIT_STATUS_SHOW_INDEX_AND_WORKDIR;
    options.flags = statusFlags(repository_);
    git_status_list* list = nullptr;
    const int status = git_status_list_new(&list, repository_, &options);
    const std::string released = watching->released();
    // A released FIFO voids the list even when libgit2 reports success. Freeing is harmless when
    // no list was made.
    if (status != 0 || !released.empty()) {
        git_status_list_free(list);
        return GitFailure{failure(released, "the status could not be read")};
    }
    // Counts entries, not files: a staged rename is one entry, and so is an untracked folder
    // unless its contents are listed.
    const auto count = static_cast<std::int64_t>(git_status_list_entrycount(list));
    git_status_list_free(list);
    return count;
}

// There are three outcomes: a failure when the question cannot be answered, a text when something
// blocks the removal, and an empty optional when neither a lock nor submodules were found.
GitAnswer<std::optional<std::string>> GitRepository::worktreeRemovalBlock() {
    std::lock_guard lock(mutex_);
    // The record is opened on the first call and kept, both for later calls and for
    // pruneRemovedWorktree.
    if (!worktree_ && (!git_repository_is_worktree(repository_) ||
                       git_worktree_open_from_repository(&worktree_, repository_) != 0)) {
        worktree_ = nullptr;
        return GitFailure{"it is not a linked work tree"};
    }
    git_buf reason = GIT_BUF_INIT;
    // Negative is an error, zero is unlocked and positive is locked. The reason is copied before
    // its buffer is disposed of, and only its first line is used.
    const int locked = git_worktree_is_locked(&reason, worktree_);
    const std::string why = reason.ptr ? trimmedLine(reason.ptr) : std::string();
    git_buf_dispose(&reason);
    if (locked < 0)
        return GitFailure{lastError("its lock could not be read")};
    if (locked > 0)
        return std::optional<std::string>(why.empty() ? "it is locked" : "it is locked: " + why);
    // Git keeps a submodule's repository inside the work tree's administrative folder.
    struct stat status {};
    if (::lstat(joined(workTree_, ".gitmodules").c_str(), &status) == 0)
        return std::optional<std::string>("it has submodules");
    return std::optional<std::string>();
}

std::optional<GitFailure> GitRepository::pruneRemovedWorktree() {
    std::lock_guard lock(mutex_);
    // Set by worktreeRemovalBlock, so that call has to come first and the removal of the work
    // tree's folder next; with the folder still valid, the prune below is refused.
    if (!worktree_)
        return GitFailure{"it is not a linked work tree"};
    git_worktree_prune_options options = GIT_WORKTREE_PRUNE_OPTIONS_INIT;
    options.flags = 0; // neither a locked nor a still valid work tree
    if (git_worktree_prune(worktree_, &options) != 0)
        return GitFailure{lastError("the repository's record of it could not be removed")};
    return std::nullopt;
}

GitAnswer<std::int64_t> GitRepository::commitsAheadOfUpstream() {
    std::lock_guard lock(mutex_);
    const auto watching = watch_.watch();
    git_reference* head = nullptr;
    git_reference* upstream = nullptr;
    git_reference* resolved = nullptr;
    // Starting from null lets each way out call this, whichever references were obtained by then.
    const auto release = [&] {
        git_reference_free(resolved);
        git_reference_free(upstream);
        git_reference_free(head);
    };
    // A detached HEAD resolves to a commit but is not a branch, so it has no upstream to compare
    // with.
    if (git_repository_head(&head, repository_) != 0 || !git_reference_is_branch(head)) {
        release();
        return GitFailure{"HEAD is not on a branch"};
    }
    if (git_branch_upstream(&upstream, head) != 0 ||
        git_reference_resolve(&resolved, upstream) != 0) {
        // The message is taken before the references are released, while it still belongs to the
        // call that failed.
        const std::string reason = failure(watching->released(), "no upstream");
        release();
        return GitFailure{reason};
    }
    std::size_t ahead = 0;
    std::size_t behind = 0;
    // Both ids point into the references, so these are released only after the count. The upstream
    // is resolved first because a symbolic reference has no id of its own; a missing id counts as
    // a failure, through -1.
    const git_oid* local = git_reference_target(head);
    const git_oid* remote = git_reference_target(resolved);
    const int counted =
        local && remote ? git_graph_ahead_behind(&ahead, &behind, repository_, local, remote) : -1;
    const std::string released = watching->released();
    release();
    if (counted != 0 || !released.empty())
        return GitFailure{failure(released, "the history could not be read")};
    // If the branch has two commits that the upstream lacks and the upstream one that the branch
    // lacks, the result is 2; the 1 in `behind` is not reported.
    return static_cast<std::int64_t>(ahead);
}

} // namespace sorvane::platform
