#include "UpdaterService.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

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

// Spaces and tabs only: a line break is part of the value.
QString trimmedSetting(const QJsonValue& value) {
    if (!value.isString())
        return {};
    QString text = value.toString();
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t'))
        ++begin;
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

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

UpdaterService::UpdaterService(Options options, QObject* parent)
    : QObject(parent)
    , options_(std::move(options))
    , settings_(readUpdateSettings(options_.infoFile))
    , configured_(settings_.configured())
    , currentVersion_(options_.currentVersion.isEmpty() ? QCoreApplication::applicationVersion()
                                                        : options_.currentVersion) {
    timeout_.setSingleShot(true);
    connect(&timeout_, &QTimer::timeout, this, [this] {
        if (reply_) {
            timedOut_ = true;
            reply_->abort();
        }
    });
}

UpdaterService::~UpdaterService() {
    if (reply_) {
        // No outcome to report any more.
        reply_->disconnect(this);
        reply_->abort();
    }
}

void UpdaterService::checkForUpdates() {
    if (!canCheckForUpdates())
        return;
    checking_ = true;
    timedOut_ = tooLarge_ = refusedRedirect_ = false;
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

    if (!network_)
        network_ = new QNetworkAccessManager(this);
    QNetworkRequest request(feed);
    // Every hop is checked like the address itself, so https never turns into plain http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("Sorvane/%1").arg(currentVersion_));
    QNetworkReply* reply = network_->get(request);
    reply_ = reply;
    connect(reply, &QNetworkReply::redirected, this, [this, reply](const QUrl& next) {
        if (isAllowedFeedAddress(next)) {
            Q_EMIT reply->redirectAllowed();
        } else {
            refusedRedirect_ = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64) {
        if (received > options_.maxFeedBytes && !tooLarge_) {
            tooLarge_ = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finish(reply); });
    timeout_.start(options_.timeoutMs);
}

void UpdaterService::finish(QNetworkReply* reply) {
    timeout_.stop();
    reply->deleteLater();
    reply_ = nullptr;

    if (timedOut_)
        return settle(QStringLiteral("failed"), noAnswer);
    if (tooLarge_)
        return settle(QStringLiteral("failed"), tooLarge);
    if (refusedRedirect_)
        return settle(QStringLiteral("failed"), insecureRedirect);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 0 && status != 200)
        return settle(QStringLiteral("failed"),
                      QStringLiteral("The update server answered with an error (HTTP %1). Try "
                                     "again later.")
                          .arg(status));
    if (reply->error() == QNetworkReply::SslHandshakeFailedError)
        return settle(QStringLiteral("failed"), unverifiedServer);
    if (reply->error() != QNetworkReply::NoError)
        return settle(QStringLiteral("failed"), unreachable);

    const QByteArray body = reply->read(options_.maxFeedBytes + 1);
    if (body.size() > options_.maxFeedBytes)
        return settle(QStringLiteral("failed"), tooLarge);
    const FeedReading reading = readFeed(body, decodePublicKey(settings_.publicKey));
    if (!reading.release)
        return settle(QStringLiteral("failed"), reading.error);
    // A build whose own version is not plain numbers (none made by this project) is offered
    // whatever the feed names.
    if (isVersion(currentVersion_) &&
        compareVersions(reading.release->version, currentVersion_) <= 0)
        return settle(QStringLiteral("newest"),
                      QStringLiteral("Sorvane %1 is the newest version.").arg(currentVersion_));
    settle(QStringLiteral("newer"), QStringLiteral("You have version %1.").arg(currentVersion_),
           *reading.release);
}

void UpdaterService::settle(const QString& state, const QString& message,
                            const FeedRelease& release) {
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

bool UpdaterService::openDownloadPage() const {
    if (state_ != QLatin1String("newer") || downloadPage_.scheme() != QLatin1String("https"))
        return false;
    return QDesktopServices::openUrl(downloadPage_);
}

} // namespace sorvane
