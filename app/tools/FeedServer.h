#pragma once

// A tiny HTTP server on the loopback interface that serves update feeds to the update
// check, for the tests and the screenshots; and the signing a release does, with keys
// made on the spot.

#include "UpdaterService.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>

namespace sorvane {

class FeedServer : public QObject {
    Q_OBJECT

public:
    // Listens on 127.0.0.1 on a free port.
    explicit FeedServer(QObject* parent = nullptr);

    QUrl url() const;
    // Every request from now on gets this answer; `headers` are extra header lines, each
    // ending in CRLF.
    void serve(int status, const QByteArray& body, const QByteArray& headers = {});
    // Requests are read and never answered.
    void hold();
    // Answers the held requests with what is served now.
    void answerHeld();
    // Stops listening: nothing answers at that port any more.
    void shutDown();
    int requestCount() const { return requests_; }

private:
    void answer(QTcpSocket* socket);

    QTcpServer server_;
    quint16 port_ = 0;
    int status_ = 200;
    QByteArray body_;
    QByteArray headers_;
    bool holding_ = false;
    QList<QPointer<QTcpSocket>> held_;
    int requests_ = 0;
};

// An Ed25519 key pair.
struct FeedKeys {
    QByteArray publicKey;
    QByteArray secretKey;
    static FeedKeys generate();
};

// The feed envelope around `payload`, signed with `secretKey`.
QByteArray signedFeed(const QByteArray& payload, const QByteArray& secretKey);
// {"version", "downloadPage", "notes"} as JSON.
QByteArray releasePayload(const QString& version, const QString& downloadPage,
                          const QString& notes = {});

// For the views: update services over a feed server, configured or not.
class UpdateFixture : public QObject {
    Q_OBJECT

public:
    explicit UpdateFixture(QObject* parent = nullptr);

    // A service whose information file points at this fixture's server; with a blank
    // public key when not `configured`.
    Q_INVOKABLE sorvane::UpdaterService* updater(bool configured,
                                                 const QString& currentVersion = {});
    // What the server does with the next requests.
    Q_INVOKABLE void hold() { server_.hold(); }
    Q_INVOKABLE void serveRelease(const QString& version, const QString& notes = {});
    Q_INVOKABLE void serveUnsigned(const QString& version);
    // Answers the requests held so far with what is served now.
    Q_INVOKABLE void answerHeld() { server_.answerHeld(); }

    FeedServer& server() { return server_; }
    const FeedKeys& keys() const { return keys_; }

private:
    QTemporaryDir dir_;
    FeedServer server_;
    FeedKeys keys_;
    int files_ = 0;
};

} // namespace sorvane
