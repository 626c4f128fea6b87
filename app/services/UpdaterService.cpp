/*
 * Runs one update check at a time, from the configured address to an outcome the dialog can show.
 * checkForUpdates resets the results and starts the timer, fetch sends one request, and finish
 * either fetches the next redirect or judges the answer; each path ends in settle, which stores
 * the outcome and emits the signals. The timer and the progress handler don't report failures
 * themselves: they set a flag and abort the reply, and finish reads the flag. The body is
 * size-checked, unpacked and handed to readFeed before its version is compared with the running
 * one.
 */
#include "UpdaterService.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <optional>
#include <zlib.h>

namespace sorvane {

namespace {

const QString notConfigured = QStringLiteral("Sorvane isn’t set up to check for updates.");
const QString insecureFeed = QStringLiteral(
    "The update feed’s address isn’t a secure (https) address, so Sorvane didn’t contact it.");
const QString badKey =
    QStringLiteral("Sorvane’s update signing key isn’t valid, so updates can’t be checked.");
const QString unreachable = QStringLiteral(
    "Sorvane couldn’t reach the update server. Check your connection and try again.");
const QString unverifiedServer = QStringLiteral(
    "Sorvane couldn’t verify the update server’s identity, so it didn’t use its answer.");
const QString noAnswer =
    QStringLiteral("The update server didn’t answer in time. Try again later.");
const QString tooLarge =
    QStringLiteral("The update feed is larger than any feed should be, so Sorvane ignored it.");
const QString insecureRedirect = QStringLiteral(
    "The update server sent Sorvane to an address that isn’t secure, so it didn’t follow.");
const QString tooManyRedirects =
    QStringLiteral("The update server redirected Sorvane too many times, so it gave up.");
const QString unreadable = QStringLiteral("The update feed couldn’t be read.");

// The feed's bytes from a body sent with `contentEncoding`, unpacked here rather than by
// the network layer, which would unpack a small answer to any size before anyone could
// look: this stops at `limit` bytes.
struct Unpacked {
    std::optional<QByteArray> bytes; // nothing when too large or unreadable
    bool tooLarge = false;
};

// A body without an encoding is returned as it is, since the caller has already measured it. An
// encoding that was not asked for gives neither bytes nor tooLarge, which finish reports as
// unreadable.
Unpacked unpack(const QByteArray& body, const QByteArray& contentEncoding, qint64 limit) {
    const QByteArray encoding = contentEncoding.trimmed().toLower();
    if (encoding.isEmpty() || encoding == "identity")
        return {body};
    if (encoding != "gzip" && encoding != "x-gzip" && encoding != "deflate")
        return {};
    // Zeroed because inflateInit2 reads the allocator and input fields; null allocators select
    // zlib's own.
    z_stream stream{};
    // 32 more than the largest window: a gzip or a zlib header, whichever comes.
    if (inflateInit2(&stream, MAX_WBITS + 32) != Z_OK)
        return {};
    // next_in may be declared without const, depending on how zlib is configured; inflate does not
    // write to its input.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.constData()));
    stream.avail_in = static_cast<uInt>(body.size());
    QByteArray out;
    char buffer[16384];
    int result = Z_OK;
    // Each round unpacks at most 16384 bytes. A cut-off stream ends the loop too: once the input
    // is used up and inflate can make no progress, it returns Z_BUF_ERROR instead of Z_OK.
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        const auto produced = static_cast<qsizetype>(sizeof buffer - stream.avail_out);
        // Tested before appending, so `out` does not grow past the limit however much the stream
        // would still unpack to.
        if (out.size() + produced > limit) {
            inflateEnd(&stream);
            return {std::nullopt, true};
        }
        out.append(buffer, produced);
    }
    inflateEnd(&stream);
    // Anything but the stream's end is a broken or cut-off stream.
    if (result != Z_STREAM_END)
        return {};
    return {out};
}

// Hops a check follows from the configured address to the feed.
constexpr int maxRedirects = 5;

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Spaces and tabs only: a line break is part of the value.
QString trimmedSetting(const QJsonValue& value) {
    if (!value.isString())
        return {};
    QString text = value.toString();
    qsizetype begin = 0;
    qsizetype end = text.size();
    // A value of nothing but blanks, such as " \t ", moves begin up to end at 3; the second loop
    // then has nothing to do and the result is empty, which counts as absent.
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t'))
        ++begin;
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

// A file that cannot be opened, broken JSON and JSON that is not an object all end as empty
// settings, so the service is simply not configured.
UpdateSettings readUpdateSettings(const QString& infoFile) {
    QFile file(infoFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    const QJsonObject info = document.object();
    UpdateSettings settings;
    settings.feed = trimmedSetting(info.value(QLatin1String("updateFeed")));
    if (!settings.feed.isEmpty())
        settings.publicKey = trimmedSetting(info.value(QLatin1String("updatePublicKey")));
    return settings;
}

UpdaterService::UpdaterService(QObject* parent)
    : UpdaterService(Options{}, parent) {}

// The initialisers build on each other: settings_ needs options_, and configured_ needs settings_.
// Members are initialised in the order the class declares them, so that order must be kept.
UpdaterService::UpdaterService(Options options, QObject* parent)
    : QObject(parent)
    , options_(std::move(options))
    , settings_(readUpdateSettings(options_.infoFile))
    , configured_(settings_.configured())
    , currentVersion_(options_.currentVersion.isEmpty() ? QCoreApplication::applicationVersion()
                                                        : options_.currentVersion) {
    timeout_.setSingleShot(true);
    // The flag is set before abort() because aborting makes the reply emit finished, and finish
    // must already see why.
    connect(&timeout_, &QTimer::timeout, this, [this] {
        if (reply_) {
            timedOut_ = true;
            reply_->abort();
        }
    });
}

// Disconnecting comes before abort(), whose finished signal would otherwise run finish and emit
// this object's signals during its destruction.
UpdaterService::~UpdaterService() {
    if (reply_) {
        // No outcome to report any more.
        reply_->disconnect(this);
        reply_->abort();
    }
}

// checking_ is set before the first signal, so a handler that calls back in here is turned away. A
// bad address or key settles at once, which means checkFinished can be emitted before this
// returns.
void UpdaterService::checkForUpdates() {
    if (!canCheckForUpdates())
        return;
    checking_ = true;
    timedOut_ = tooLarge_ = false;
    newerVersion_.clear();
    notes_.clear();
    downloadPage_.clear();
    state_ = QStringLiteral("checking");
    title_ = QStringLiteral("Checking for updates…");
    message_.clear();
    Q_EMIT canCheckForUpdatesChanged();
    Q_EMIT changed();

    const QUrl feed(settings_.feed, QUrl::StrictMode);
    if (!isAllowedFeedAddress(feed)) {
        settle(QStringLiteral("failed"), insecureFeed);
        return;
    }
    if (decodePublicKey(settings_.publicKey).isEmpty()) {
        settle(QStringLiteral("failed"), badKey);
        return;
    }

    redirects_ = 0;
    // Started once per check and not again in fetch, so all redirects share the same time.
    timeout_.start(options_.timeoutMs);
    fetch(feed);
}

// Called for the configured address and again by finish for each redirect followed. Callers must
// have passed the address through isAllowedFeedAddress, as it is not checked here.
void UpdaterService::fetch(const QUrl& address) {
    if (!network_)
        network_ = new QNetworkAccessManager(this);
    QNetworkRequest request(address);
    // Redirects are followed here, not by the network layer: every hop is checked like the
    // address itself, so https never turns into plain http, and counted.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // Named by hand, so the network layer hands over the body as it came (see unpack).
    request.setRawHeader("Accept-Encoding", "gzip, deflate");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("Sorvane/%1").arg(currentVersion_));
    QNetworkReply* reply = network_->get(request);
    reply_ = reply;
    // Stops an oversized body while it is still arriving. The tooLarge_ test keeps further
    // progress signals from aborting again.
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64) {
        if (received > options_.maxFeedBytes && !tooLarge_) {
            tooLarge_ = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finish(reply); });
}

// The order of the tests decides which message is shown. Our own aborts come first, because an
// aborted reply also carries a network error and would otherwise be reported as an unreachable
// server.
void UpdaterService::finish(QNetworkReply* reply) {
    // This runs inside the reply's own signal, so it can't be deleted on the spot. Clearing reply_
    // leaves the timer nothing to abort until fetch sets the next one.
    reply->deleteLater();
    reply_ = nullptr;

    if (timedOut_)
        return settle(QStringLiteral("failed"), noAnswer);
    if (tooLarge_)
        return settle(QStringLiteral("failed"), tooLarge);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
    if (reply->error() == QNetworkReply::NoError && isRedirect(status) && target.isValid()) {
        // A redirect may name a relative address: "/v2/feed.json" is resolved against the address
        // that was just asked.
        const QUrl next = reply->url().resolved(target.toUrl());
        if (!isAllowedFeedAddress(next))
            return settle(QStringLiteral("failed"), insecureRedirect);
        // Counted before comparing: the fifth redirect makes 5 > 5 false and is followed, the
        // sixth gives up.
        if (++redirects_ > maxRedirects)
            return settle(QStringLiteral("failed"), tooManyRedirects);
        return fetch(next);
    }
    // Tested before the network errors because a status such as 404 sets one too. A status of 0
    // means no HTTP answer arrived, which the tests below explain.
    if (status != 0 && status != 200)
        return settle(QStringLiteral("failed"),
                      QStringLiteral("The update server answered with an error (HTTP %1). Try "
                                     "again later.")
                          .arg(status));
    if (reply->error() == QNetworkReply::SslHandshakeFailedError)
        return settle(QStringLiteral("failed"), unverifiedServer);
    if (reply->error() != QNetworkReply::NoError)
        return settle(QStringLiteral("failed"), unreachable);

    // One byte more than allowed is enough to tell a full body from one too long: with the default
    // limit, 1048576 bytes pass and 1048577 don't.
    const QByteArray body = reply->read(options_.maxFeedBytes + 1);
    if (body.size() > options_.maxFeedBytes)
        return settle(QStringLiteral("failed"), tooLarge);
    const Unpacked feed = unpack(body, reply->rawHeader("Content-Encoding"), options_.maxFeedBytes);
    if (feed.tooLarge)
        return settle(QStringLiteral("failed"), tooLarge);
    if (!feed.bytes)
        return settle(QStringLiteral("failed"), unreadable);
    const FeedReading reading = readFeed(*feed.bytes, decodePublicKey(settings_.publicKey));
    if (!reading.release)
        return settle(QStringLiteral("failed"), reading.error);
    // A build whose own version is not plain numbers (none made by this project) is offered
    // whatever the feed names.
    if (isVersion(currentVersion_) &&
        compareVersions(reading.release->version, currentVersion_) <= 0)
        return settle(QStringLiteral("newest"),
                      QStringLiteral("Sorvane %1 is the newest version.").arg(currentVersion_));
    // The one call that passes a release. The other outcomes use the empty default, so notes and
    // download page are filled in only for "newer".
    settle(QStringLiteral("newer"), QStringLiteral("You have version %1.").arg(currentVersion_),
           *reading.release);
}

// Everything is stored and checking_ cleared before the first signal, so handlers see the finished
// outcome and may start another check. A state other than "newer" or "newest" gets the failure
// title.
void UpdaterService::settle(const QString& state, const QString& message,
                            const FeedRelease& release) {
    timeout_.stop();
    state_ = state;
    title_ = state == QLatin1String("newer")
                 ? QStringLiteral("Sorvane %1 is available").arg(release.version)
             : state == QLatin1String("newest") ? QStringLiteral("You’re up to date")
                                                : QStringLiteral("Couldn’t check for updates");
    message_ = message;
    newerVersion_ = release.version;
    notes_ = release.notes;
    downloadPage_ = release.downloadPage;
    checking_ = false;
    Q_EMIT changed();
    Q_EMIT canCheckForUpdatesChanged();
    Q_EMIT checkFinished();
}

// False when there is no newer release to show, or when the desktop could not open the page.
bool UpdaterService::openDownloadPage() const {
    if (state_ != QLatin1String("newer") || downloadPage_.scheme() != QLatin1String("https"))
        return false;
    return QDesktopServices::openUrl(downloadPage_);
}

} // namespace sorvane
