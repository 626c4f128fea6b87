#pragma once

// The update feed: a signed description of the newest release. Reading one checks its
// signature before anything inside the signed bytes is looked at.
//
//   {"signed": "<base64 of the UTF-8 JSON payload>",
//    "signature": "<base64 of the Ed25519 detached signature of exactly those bytes>"}
//
// with the payload {"version": "1.4.0", "downloadPage": "https://…", "notes": "…"}
// ("notes" optional).

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace sorvane {

struct FeedRelease {
    QString version;
    QUrl downloadPage;
    QString notes;
};

struct FeedReading {
    std::optional<FeedRelease> release;
    // A complete sentence when `release` is empty.
    QString error;
};

// Ed25519 public key: base64 of its 32 bytes; empty when the text is not one.
QByteArray decodePublicKey(const QString& base64);

// Checks the envelope's signature with `publicKey` (32 bytes), then reads the payload.
FeedReading readFeed(const QByteArray& body, const QByteArray& publicKey);

// A version of one or more dot-separated numbers ("1", "0.2.1", "10.04"), and nothing
// else: no space, sign, letter or line break anywhere.
bool isVersion(const QString& text);

// Compares two versions number by number; missing trailing numbers count as zero, so
// "1.4" equals "1.4.0". Negative, zero or positive like strcmp. Both must be versions.
int compareVersions(const QString& a, const QString& b);

// Whether an address may serve the feed: https, or plain http on this machine's loopback
// interface only (127.0.0.0/8, ::1, localhost), where nothing travels over a network.
bool isAllowedFeedAddress(const QUrl& url);

} // namespace sorvane
