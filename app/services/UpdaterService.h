#pragma once

// The manual update check. Configured by two entries of the application's information
// file (a JSON object compiled into the resources): `updateFeed`, the feed's address, and
// `updatePublicKey`, the base64 Ed25519 key the feed is signed with. A check fetches the
// feed, verifies its signature, compares versions and says what it found; it never
// downloads or runs anything else.

#include "UpdateFeed.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace sorvane {

// The two settings as the information file holds them. A setting is present when it is a
// text that is not empty after removing leading and trailing spaces and tabs (line breaks
// are not removed); any other value, or none, is absent.
struct UpdateSettings {
    QString feed;      // trimmed; empty when absent
    QString publicKey; // trimmed; empty when absent, or when the feed is
    bool configured() const { return !feed.isEmpty() && !publicKey.isEmpty(); }
};

UpdateSettings readUpdateSettings(const QString& infoFile);

class UpdaterService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
    Q_PROPERTY(bool isConfigured READ isConfigured CONSTANT)
    // "idle" before the first check, then "checking", "newer", "newest" or "failed".
    Q_PROPERTY(QString state READ state NOTIFY changed)
    // The dialog's heading and its sentence for the current state.
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString currentVersion READ currentVersion CONSTANT)
    // What the feed offers, when state is "newer".
    Q_PROPERTY(QString newerVersion READ newerVersion NOTIFY changed)
    Q_PROPERTY(QString notes READ notes NOTIFY changed)
    Q_PROPERTY(QUrl downloadPage READ downloadPage NOTIFY changed)

public:
    static constexpr const char* compiledInfoFile = ":/sorvane/info.json";

    struct Options {
        QString infoFile = QString::fromLatin1(compiledInfoFile);
        QString currentVersion;        // the application's version when empty
        int timeoutMs = 30'000;        // for the whole check
        qint64 maxFeedBytes = 1 << 20; // as it travels, and once unpacked
    };

    explicit UpdaterService(QObject* parent = nullptr);
    explicit UpdaterService(Options options, QObject* parent = nullptr);
    ~UpdaterService() override;

    bool canCheckForUpdates() const { return configured_ && !checking_; }
    bool isConfigured() const { return configured_; }
    QString state() const { return state_; }
    QString title() const { return title_; }
    QString message() const { return message_; }
    QString currentVersion() const { return currentVersion_; }
    QString newerVersion() const { return newerVersion_; }
    QString notes() const { return notes_; }
    QUrl downloadPage() const { return downloadPage_; }

    // Starts a check; does nothing unless canCheckForUpdates.
    Q_INVOKABLE void checkForUpdates();
    // Hands the download page (always https) to the desktop's default handler.
    Q_INVOKABLE bool openDownloadPage() const;

Q_SIGNALS:
    void canCheckForUpdatesChanged();
    void changed();
    // A check has ended, whatever its outcome.
    void checkFinished();

private:
    // Asks `address` for the feed; one request of the check.
    void fetch(const QUrl& address);
    void finish(QNetworkReply* reply);
    void settle(const QString& state, const QString& message, const FeedRelease& release = {});

    Options options_;
    UpdateSettings settings_;
    bool configured_ = false;
    QString currentVersion_;
    QString state_ = QStringLiteral("idle");
    QString title_;
    QString message_;
    QString newerVersion_;
    QString notes_;
    QUrl downloadPage_;

    QNetworkAccessManager* network_ = nullptr;
    QPointer<QNetworkReply> reply_;
    bool checking_ = false;
    QTimer timeout_;
    bool timedOut_ = false;
    bool tooLarge_ = false;
    int redirects_ = 0; // followed so far in this check
};

} // namespace sorvane
