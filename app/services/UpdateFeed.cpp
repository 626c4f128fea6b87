/*
 * Turns the bytes of a fetched feed into a release, or into a sentence saying why there is none,
 * and holds the rules for keys, versions and addresses that go with it. readFeed works from the
 * outside in: envelope, base64, signature, then the payload, and the first check that fails
 * decides the error. The functions keep nothing between calls but libsodium's one-time start and
 * the compiled version pattern.
 */
#include "UpdateFeed.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>

#include <sodium.h>

namespace sorvane {

namespace {

const QString unreadable = QStringLiteral("The update feed couldn’t be read.");
const QString unsigned_ = QStringLiteral("The update feed isn’t signed, so Sorvane ignored it.");
const QString badSignature =
    QStringLiteral("The update feed’s signature isn’t valid, so Sorvane ignored it.");
const QString badPayload =
    QStringLiteral("The update feed is signed, but its contents couldn’t be read.");
const QString badVersion = QStringLiteral(
    "The update feed’s version isn’t numbers separated by dots, so Sorvane ignored it.");
const QString insecurePage = QStringLiteral(
    "The update feed’s download page isn’t a secure (https) address, so Sorvane ignored it.");

// sodium_init gives 0 the first time, 1 when the library was already started and -1 on failure,
// hence the test for >= 0. The static keeps the answer, so a failed start is not tried again.
bool sodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::optional<QByteArray> strictBase64(const QString& text) {
    auto decoded = QByteArray::fromBase64Encoding(
        text.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    // Empty text decodes without an error, to no bytes, so it is refused separately.
    if (!decoded || text.isEmpty())
        return std::nullopt;
    return *decoded;
}

FeedReading failure(const QString& error) {
    return {std::nullopt, error};
}

// "0010" and "10" are the same number; comparing digit strings never overflows.
QStringView withoutLeadingZeros(QStringView digits) {
    // Stops at the last digit: "000" becomes "0", not an empty view.
    while (digits.size() > 1 && digits.front() == u'0')
        digits = digits.mid(1);
    return digits;
}

} // namespace

// One empty result stands for both bad base64 and a wrong length. Callers can test it with
// isEmpty, and readFeed's own length check refuses it as well.
QByteArray decodePublicKey(const QString& base64) {
    const auto key = strictBase64(base64);
    if (!key || key->size() != crypto_sign_PUBLICKEYBYTES)
        return {};
    return *key;
}

FeedReading readFeed(const QByteArray& body, const QByteArray& publicKey) {
    // The verification below reads the key through a bare pointer, so its length has to be settled
    // first.
    if (!sodiumReady() || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return failure(badSignature);
    const QJsonDocument envelope = QJsonDocument::fromJson(body);
    if (!envelope.isObject())
        return failure(unreadable);
    const QJsonValue signedValue = envelope.object().value(QLatin1String("signed"));
    const QJsonValue signatureValue = envelope.object().value(QLatin1String("signature"));
    if (!signedValue.isString())
        return failure(unreadable);
    const auto payload = strictBase64(signedValue.toString());
    if (!payload)
        return failure(unreadable);
    // A signature that is absent, empty or not a string counts as unsigned; text that is there but
    // does not decode or match is reported as invalid below.
    if (!signatureValue.isString() || signatureValue.toString().isEmpty())
        return failure(unsigned_);
    const auto signature = strictBase64(signatureValue.toString());
    // The length test must come first, because crypto_sign_verify_detached is not told how long
    // the signature is. The signature covers the decoded payload, not its base64 text, and 0 means
    // it matches.
    if (!signature || signature->size() != crypto_sign_BYTES ||
        crypto_sign_verify_detached(
            reinterpret_cast<const unsigned char*>(signature->constData()),
            reinterpret_cast<const unsigned char*>(payload->constData()),
            static_cast<unsigned long long>(payload->size()),
            reinterpret_cast<const unsigned char*>(publicKey.constData())) != 0)
        return failure(badSignature);

    // From here on the bytes are the publisher's own.
    const QJsonDocument document = QJsonDocument::fromJson(*payload);
    if (!document.isObject())
        return failure(badPayload);
    const QJsonObject fields = document.object();
    const QJsonValue version = fields.value(QLatin1String("version"));
    const QJsonValue page = fields.value(QLatin1String("downloadPage"));
    const QJsonValue notes = fields.value(QLatin1String("notes"));
    // Absent and null notes both pass and become empty text below; notes of another type, such as
    // a number, refuse the whole payload.
    if (!version.isString() || !page.isString() ||
        !(notes.isUndefined() || notes.isNull() || notes.isString()))
        return failure(badPayload);
    // Checked here so that a release returned by readFeed meets compareVersions' precondition.
    if (!isVersion(version.toString()))
        return failure(badVersion);
    const QUrl pageUrl(page.toString(), QUrl::StrictMode);
    if (!pageUrl.isValid() || pageUrl.scheme() != QLatin1String("https") ||
        pageUrl.host().isEmpty())
        return failure(insecurePage);
    return {FeedRelease{version.toString(), pageUrl, notes.toString().trimmed()}, {}};
}

bool isVersion(const QString& text) {
    // Anchored at the very end: "$" would also match before a final line break.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+(?:\\.[0-9]+)*")));
    return pattern.match(text).hasMatch();
}

// Parts are compared as digit strings, left to right, and the first difference decides. "1.10"
// against "1.9": the first parts are equal, then "10" has more digits than "9", so the result is
// 1.
int compareVersions(const QString& a, const QString& b) {
    const auto left = QStringView(a).split(u'.');
    const auto right = QStringView(b).split(u'.');
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        const QStringView x = withoutLeadingZeros(i < left.size() ? left[i] : u"0");
        const QStringView y = withoutLeadingZeros(i < right.size() ? right[i] : u"0");
        // With leading zeros gone, more digits means a larger number; at equal length, text order
        // is number order.
        if (x.size() != y.size())
            return x.size() < y.size() ? -1 : 1;
        if (const int order = x.compare(y); order != 0)
            return order < 0 ? -1 : 1;
    }
    return 0;
}

bool isAllowedFeedAddress(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    // Plain http only where no network is involved: the tests serve their feeds on the
    // loopback interface, where a certificate would prove nothing.
    const QString host = url.host();
    // A host name that is not a numeric address gives a null QHostAddress, which is not loopback,
    // so no name is looked up here.
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
           QHostAddress(host).isLoopback();
}

} // namespace sorvane
