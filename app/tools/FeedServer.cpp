/*
 * Provides a small HTTP server on the loopback interface and freshly signed feeds for it, so that
 * an UpdaterService can run a whole check without a network. FeedServer gives each request the
 * answer last set with serve, whatever path it asks for, or keeps it waiting after hold until
 * answerHeld or shutDown. UpdateFixture joins the two sides: its updaters are configured with the
 * server's address and the public key, and its releases are signed with the matching secret key.
 */
#include "FeedServer.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>

#include <sodium.h>

namespace sorvane {

FeedServer::FeedServer(QObject* parent)
    : QObject(parent) {
    // Port 0 lets the system choose a free port, which is then read back for url().
    server_.listen(QHostAddress::LocalHost, 0);
    port_ = server_.serverPort();
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            // A client may leave while its request is held, and its socket is then deleted; this
            // is why answerHeld and shutDown test each pointer.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                // A request can arrive in pieces, with readyRead for each. Peeking leaves the
                // bytes in place, so the blank line that ends the headers is found once all have
                // come; the property keeps later data from counting as a second request.
                if (socket->property("answered").toBool() ||
                    !socket->peek(1 << 16).contains("\r\n\r\n"))
                    return;
                socket->setProperty("answered", true);
                ++requests_;
                if (holding_)
                    held_.append(socket);
                else
                    answer(socket);
            });
        }
    });
}

QUrl FeedServer::url() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1/feed.json").arg(port_));
}

// Ends holding for new requests but leaves those already held waiting. They get whatever is set
// when answerHeld runs, so hold, a request, serve, then answerHeld sends the new answer.
void FeedServer::serve(int status, const QByteArray& body, const QByteArray& headers) {
    holding_ = false;
    status_ = status;
    body_ = body;
    headers_ = headers;
}

void FeedServer::hold() {
    holding_ = true;
}

void FeedServer::answerHeld() {
    // The list is emptied before answering, so the loop works on its own copy and each held
    // request is answered once.
    const auto held = std::exchange(held_, {});
    for (const QPointer<QTcpSocket>& socket : held)
        if (socket)
            answer(socket);
}

// Held requests are dropped without an answer. port_ is kept, so url() still gives the same
// address, where this server no longer listens.
void FeedServer::shutDown() {
    server_.close();
    for (const QPointer<QTcpSocket>& socket : std::exchange(held_, {}))
        if (socket)
            socket->abort();
}

// The extra headers go straight before the blank line, so each of them must end with its own
// "\r\n".
void FeedServer::answer(QTcpSocket* socket) {
    QByteArray response =
        "HTTP/1.1 " + QByteArray::number(status_) + " Answer\r\n" +
        "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body_.size()) +
        "\r\nConnection: close\r\n" + headers_ + "\r\n" + body_;
    socket->write(response);
    // Closes only after the written bytes have been sent, unlike abort().
    socket->disconnectFromHost();
}

FeedKeys FeedKeys::generate() {
    if (sodium_init() < 0)
        return {};
    // Both arrays get their full size first, because crypto_sign_keypair writes through bare
    // pointers without knowing their length.
    FeedKeys keys;
    keys.publicKey.resize(crypto_sign_PUBLICKEYBYTES);
    keys.secretKey.resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(keys.publicKey.data()),
                        reinterpret_cast<unsigned char*>(keys.secretKey.data()));
    return keys;
}

// Signs the payload's raw bytes and encodes them afterwards, matching readFeed, which decodes
// first and then verifies. The secret key must have its full length, as libsodium isn't told its
// size.
QByteArray signedFeed(const QByteArray& payload, const QByteArray& secretKey) {
    QByteArray signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(payload.constData()),
                         static_cast<unsigned long long>(payload.size()),
                         reinterpret_cast<const unsigned char*>(secretKey.constData()));
    return QJsonDocument(QJsonObject{{"signed", QString::fromLatin1(payload.toBase64())},
                                     {"signature", QString::fromLatin1(signature.toBase64())}})
        .toJson();
}

QByteArray releasePayload(const QString& version, const QString& downloadPage,
                          const QString& notes) {
    QJsonObject payload{{"version", version}, {"downloadPage", downloadPage}};
    // Empty notes are left out altogether, which exercises the payload without the optional field.
    if (!notes.isEmpty())
        payload.insert("notes", notes);
    return QJsonDocument(payload).toJson(QJsonDocument::Compact);
}

UpdateFixture::UpdateFixture(QObject* parent)
    : QObject(parent)
    , keys_(FeedKeys::generate()) {}

// Each call writes its own numbered file, so updaters with different settings can exist side by
// side. Unconfigured means a key of blanks only: trimming empties it, and configured() is false
// although the feed address is there. The fixture owns the updater; the result is null when the
// file can't be written.
UpdaterService* UpdateFixture::updater(bool configured, const QString& currentVersion) {
    const QString file = dir_.filePath(QStringLiteral("info-%1.json").arg(++files_));
    QFile info(file);
    if (!info.open(QIODevice::WriteOnly))
        return nullptr;
    info.write(
        QJsonDocument(QJsonObject{{"updateFeed", server_.url().toString()},
                                  {"updatePublicKey",
                                   configured ? QString::fromLatin1(keys_.publicKey.toBase64())
                                              : QStringLiteral(" \t ")}})
            .toJson());
    // Closing writes out buffered data, which must be on disk before the constructor below reads
    // the file.
    info.close();
    UpdaterService::Options options;
    options.infoFile = file;
    options.currentVersion = currentVersion;
    return new UpdaterService(options, this);
}

void UpdateFixture::serveRelease(const QString& version, const QString& notes) {
    server_.serve(
        200,
        signedFeed(releasePayload(version, QStringLiteral("https://sorvane.dev/download"), notes),
                   keys_.secretKey));
}

// The envelope has a valid payload but no "signature" entry, so readFeed stops at its unsigned
// error before looking at the version.
void UpdateFixture::serveUnsigned(const QString& version) {
    server_.serve(
        200,
        QJsonDocument(
            QJsonObject{{"signed",
                         QString::fromLatin1(
                             releasePayload(version, QStringLiteral("https://sorvane.dev/download"))
                                 .toBase64())}})
            .toJson());
}

} // namespace sorvane
