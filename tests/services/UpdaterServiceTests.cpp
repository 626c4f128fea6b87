// The update check: which information files configure it, and what a check says about
// feeds served on the loopback interface: good, stale, forged, unsigned, broken, missing.

#include "FeedServer.h"
#include "UpdateFeed.h"
#include "UpdaterService.h"
#include "support/TestSupport.h"

#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTest>

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>

// Readable failures.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
// GoogleTest finds such overloads by the namespace of the argument's type, so they stand in the
// global one with Qt's classes and not in the namespace of the tests.
inline void PrintTo(const QUrl& url, std::ostream* out) {
    *out << url.toString().toStdString();
}

namespace sorvane {
namespace {

// The feeds' versions are chosen around this one: 1.4.0 and 0.3 are newer, 0.2 is older. It also
// stands as plain text in payloads and expected messages, so a change here has to be made there
// too.
const QString currentVersion = QStringLiteral("0.2.1");

// An information file in a temporary folder.
class Info {
public:
    explicit Info(const QByteArray& json) {
        test::writeFile(dir_ / "info.json", json.toStdString());
    }
    QString path() const { return QString::fromStdString((dir_ / "info.json").string()); }

private:
    // Holds the folder for as long as the object lives, so an Info has to outlive the reading of
    // its file.
    test::TempDir dir_;
};

// An undefined value leaves its entry out of the file, while null is written as null. The settings
// tests use both, since a missing entry and a null one are different inputs.
QByteArray infoJson(const QJsonValue& feed, const QJsonValue& key) {
    QJsonObject info;
    if (!feed.isUndefined())
        info.insert("updateFeed", feed);
    if (!key.isUndefined())
        info.insert("updatePublicKey", key);
    return QJsonDocument(info).toJson();
}

// The defaults are ten seconds and 1 MiB (1 << 20 bytes). Tests of the limits either pass smaller
// ones or send an answer that goes beyond these.
std::unique_ptr<UpdaterService> service(const QString& infoFile, int timeoutMs = 10'000,
                                        qint64 maxFeedBytes = 1 << 20) {
    UpdaterService::Options options;
    options.infoFile = infoFile;
    options.currentVersion = currentVersion;
    options.timeoutMs = timeoutMs;
    options.maxFeedBytes = maxFeedBytes;
    return std::make_unique<UpdaterService>(options);
}

// Runs one check to its end; the service refuses a second check while it runs.
void check(UpdaterService& updater) {
    // Connected before the check starts, because a check that is refused without a request may
    // finish inside checkForUpdates, and its signal would then be missed.
    QSignalSpy finished(&updater, &UpdaterService::checkFinished);
    // A failed ASSERT leaves this helper only; the calling test goes on with its own expectations.
    ASSERT_TRUE(updater.canCheckForUpdates());
    updater.checkForUpdates();
    // No signal yet means that the check is still waiting for its answer, so the busy state can be
    // looked at. A check that ended at once skips this part.
    if (finished.isEmpty()) {
        EXPECT_FALSE(updater.canCheckForUpdates());
        EXPECT_EQ(updater.state(), "checking");
        EXPECT_EQ(updater.title(), "Checking for updates…");
        updater.checkForUpdates(); // ignored
        // Longer than the service's default timeout of ten seconds, so a check that gets no answer
        // ends by its own timeout, with a message, before this wait gives up.
        ASSERT_TRUE(finished.wait(15'000));
    }
    // One signal after two calls shows that the second call did not start a run of its own.
    EXPECT_EQ(finished.size(), 1);
    EXPECT_TRUE(updater.canCheckForUpdates());
}

TEST(UpdateSettings, PresentMeansNonBlankTextForBothEntries) {
    const QString key = QStringLiteral("9FEMKR1tJlcXEyBPk5cU7I+52qDV4Cr0FAW9/h956HI=");
    const QString feed = QStringLiteral("https://sorvane.dev/feed.json");
    struct Case {
        const char* name;
        QByteArray json;
        bool configured;
    };
    // Being configured means that both entries hold text, not that the text can be used. Spaces
    // and tabs count as blank, a line break does not. Whether the address and the key are usable
    // is decided when a check runs.
    const Case cases[] = {
        {"both", infoJson(feed, key), true},
        {"padded with spaces and tabs", infoJson(" \t" + feed + "\t ", " " + key + "\t"), true},
        {"a line break is a value", infoJson(QStringLiteral("\n"), QStringLiteral("\r\n")), true},
        {"feed without key", infoJson(feed, QJsonValue(QJsonValue::Undefined)), false},
        {"key without feed", infoJson(QJsonValue(QJsonValue::Undefined), key), false},
        {"blank key", infoJson(feed, QStringLiteral(" \t  ")), false},
        {"empty key", infoJson(feed, QString()), false},
        {"feed of spaces only", infoJson(QStringLiteral("    "), key), false},
        {"feed not text", infoJson(42, key), false},
        {"key not text", infoJson(feed, QJsonArray{key}), false},
        {"key null", infoJson(feed, QJsonValue(QJsonValue::Null)), false},
        {"not an object", "[\"https://sorvane.dev/feed.json\"]", false},
        {"not JSON", "updateFeed = https://sorvane.dev/feed.json", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Info info(c.json);
        auto updater = service(info.path());
        EXPECT_EQ(updater->isConfigured(), c.configured);
        EXPECT_EQ(updater->canCheckForUpdates(), c.configured);
    }
    // The padding is also cut from the value that is returned. The temporary Info lives until the
    // end of the full expression, so its file is still there while it is read.
    EXPECT_EQ(readUpdateSettings(Info(infoJson(" \t" + feed + "\t ", "\t" + key)).path()).feed,
              feed);
    // A file that does not exist gives a service without settings, not an error.
    EXPECT_FALSE(service(QStringLiteral("/nonexistent/info.json"))->isConfigured());
}

TEST(UpdateSettings, TheCompiledInformationFileIsReadable) {
    // Built without SORVANE_UPDATE_FEED: not configured, and nothing to check.
    UpdaterService updater;
    QFile compiled(QString::fromLatin1(UpdaterService::compiledInfoFile));
    ASSERT_TRUE(compiled.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QJsonDocument::fromJson(compiled.readAll()).isObject());
    // Compared with what the file itself says and not with a fixed false, so the test also holds
    // for a build that sets a feed.
    EXPECT_EQ(updater.isConfigured(), readUpdateSettings(compiled.fileName()).configured());
}

TEST(UpdaterService, ANotConfiguredServiceNeverChecks) {
    FeedServer server;
    const FeedKeys keys = FeedKeys::generate();
    // A good feed with a newer version, so a request made by mistake would be counted and would
    // also change the state.
    server.serve(200,
                 signedFeed(releasePayload("9.0", "https://sorvane.dev/download"), keys.secretKey));
    // The address is usable and the key is blank, so the key alone keeps the service from being
    // configured.
    Info info(infoJson(server.url().toString(), QStringLiteral(" \t")));
    auto updater = service(info.path());
    QSignalSpy changed(updater.get(), &UpdaterService::canCheckForUpdatesChanged);
    updater->checkForUpdates();
    // There is no signal to wait for when nothing should happen; this gives a request started by
    // mistake the time to arrive.
    QTest::qWait(100);
    EXPECT_FALSE(updater->canCheckForUpdates());
    EXPECT_EQ(updater->state(), "idle");
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_TRUE(changed.isEmpty());
}

// Every way a feed can come back, against one key pair.
TEST(UpdaterService, ChecksWhatTheFeedSays) {
    const FeedKeys keys = FeedKeys::generate();
    // A second pair gives a signature that is well formed and right for its payload, but not made
    // with the configured key.
    const FeedKeys otherKeys = FeedKeys::generate();
    const QByteArray newer = releasePayload("1.4.0", "https://sorvane.dev/download/1.4.0",
                                            "Faster scans.\nA smaller window.");
    const QByteArray same = releasePayload("0.2.1", "https://sorvane.dev/download");
    // Builds by hand the envelopes that need a missing, empty or malformed part.
    const auto envelope = [](const QJsonObject& object) { return QJsonDocument(object).toJson(); };
    // A signature made for one payload, sent with another.
    QJsonObject swapped = QJsonDocument::fromJson(signedFeed(same, keys.secretKey)).object();
    // The envelope was signed for 0.2.1 and now carries the payload of 1.4.0. If the payload were
    // used before its signature is verified, this case would be offered as an update.
    swapped.insert("signed", QString::fromLatin1(newer.toBase64()));

    // The messages show which step refused a feed. The envelope and the base64 of its payload come
    // first: a payload that is not base64 is unreadable even though its signature is no good
    // either. Then comes the signature, and after it the contents, the version and the download
    // page.
    const QString unreadable = QStringLiteral("The update feed couldn’t be read.");
    const QString forged =
        QStringLiteral("The update feed’s signature isn’t valid, so Sorvane ignored it.");
    const QString badContents =
        QStringLiteral("The update feed is signed, but its contents couldn’t be read.");
    const QString badVersion = QStringLiteral("The update feed’s version isn’t numbers separated "
                                              "by dots, so Sorvane ignored it.");
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        QString state;
        QString message;
    };
    // The cases with bad contents are signed with the right key, so the refusal comes from the
    // contents and not from the signature. 0.2 counts as 0.2.0, which is older than 0.2.1 and is
    // reported as up to date, not as a failure. The last case has a good feed behind status 500,
    // so the status has to be judged before the body.
    const Case cases[] = {
        {"newer version", 200, signedFeed(newer, keys.secretKey), "newer",
         "You have version 0.2.1."},
        {"same version", 200, signedFeed(same, keys.secretKey), "newest",
         "Sorvane 0.2.1 is the newest version."},
        {"older version", 200,
         signedFeed(releasePayload("0.2", "https://sorvane.dev/download"), keys.secretKey),
         "newest", "Sorvane 0.2.1 is the newest version."},
        {"signed with another key", 200, signedFeed(newer, otherKeys.secretKey), "failed", forged},
        {"signature of other bytes", 200, envelope(swapped), "failed", forged},
        {"signature cut short", 200,
         envelope({{"signed", QString::fromLatin1(newer.toBase64())},
                   {"signature", QString::fromLatin1(QByteArray(32, 'x').toBase64())}}),
         "failed", forged},
        {"signature not base64", 200,
         envelope({{"signed", QString::fromLatin1(newer.toBase64())}, {"signature", "%%%%"}}),
         "failed", forged},
        {"no signature", 200, envelope({{"signed", QString::fromLatin1(newer.toBase64())}}),
         "failed", "The update feed isn’t signed, so Sorvane ignored it."},
        {"empty signature", 200,
         envelope({{"signed", QString::fromLatin1(newer.toBase64())}, {"signature", ""}}), "failed",
         "The update feed isn’t signed, so Sorvane ignored it."},
        {"garbage", 200, "<html>It works!</html>", "failed", unreadable},
        {"empty body", 200, "", "failed", unreadable},
        {"payload not base64", 200, envelope({{"signed", "not base64!"}, {"signature", "AAAA"}}),
         "failed", unreadable},
        {"signed garbage", 200, signedFeed("version 1.4.0", keys.secretKey), "failed", badContents},
        {"signed payload without a version", 200,
         signedFeed(R"({"downloadPage": "https://sorvane.dev"})", keys.secretKey), "failed",
         badContents},
        {"signed payload with a word for a version", 200,
         signedFeed(releasePayload("1.4.0-beta", "https://sorvane.dev"), keys.secretKey), "failed",
         badVersion},
        // "3\n" would rank above "10": a version with a line break is no version.
        {"signed version with a trailing line break", 200,
         signedFeed(releasePayload("1.2.3\n", "https://sorvane.dev"), keys.secretKey), "failed",
         badVersion},
        {"signed version with spaces", 200,
         signedFeed(releasePayload(" 1.2.3", "https://sorvane.dev"), keys.secretKey), "failed",
         badVersion},
        {"signed version that is a number, not text", 200,
         signedFeed(R"({"version": 2, "downloadPage": "https://sorvane.dev"})", keys.secretKey),
         "failed", badContents},
        {"download page over http", 200,
         signedFeed(releasePayload("1.4.0", "http://sorvane.dev/download"), keys.secretKey),
         "failed",
         "The update feed’s download page isn’t a secure (https) address, so Sorvane ignored it."},
        {"download page a script", 200,
         signedFeed(releasePayload("1.4.0", "javascript:alert(1)"), keys.secretKey), "failed",
         "The update feed’s download page isn’t a secure (https) address, so Sorvane ignored it."},
        {"not found", 404, "", "failed",
         "The update server answered with an error (HTTP 404). Try again later."},
        {"server error with a good feed", 500, signedFeed(newer, keys.secretKey), "failed",
         "The update server answered with an error (HTTP 500). Try again later."},
    };
    FeedServer server;
    Info info(infoJson(server.url().toString(), QString::fromLatin1(keys.publicKey.toBase64())));
    // One service runs through the whole table, so a case also shows that nothing is left of the
    // one before. The first finds 1.4.0; the second must have an empty version and page again.
    auto updater = service(info.path());
    ASSERT_TRUE(updater->isConfigured());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the check, since the server gives this answer to the request that the check
        // makes.
        server.serve(c.status, c.body);
        check(*updater);
        EXPECT_EQ(updater->state(), c.state);
        EXPECT_EQ(updater->message(), c.message);
        if (c.state == "newer") {
            EXPECT_EQ(updater->title(), "Sorvane 1.4.0 is available");
            EXPECT_EQ(updater->newerVersion(), "1.4.0");
            EXPECT_EQ(updater->downloadPage(), QUrl("https://sorvane.dev/download/1.4.0"));
            EXPECT_EQ(updater->notes(), "Faster scans.\nA smaller window.");
        } else {
            EXPECT_TRUE(updater->newerVersion().isEmpty());
            EXPECT_TRUE(updater->downloadPage().isEmpty());
            EXPECT_EQ(updater->title(),
                      c.state == "newest" ? "You’re up to date" : "Couldn’t check for updates");
        }
    }
    // One request for each case: no answer came from a cache, and the 404 and 500 answers were not
    // followed by a second try.
    EXPECT_EQ(server.requestCount(), static_cast<int>(std::size(cases)));
}

TEST(UpdaterService, AServerThatIsDownSilentOrTooTalkativeFails) {
    const FeedKeys keys = FeedKeys::generate();
    const QString publicKey = QString::fromLatin1(keys.publicKey.toBase64());

    FeedServer down;
    // Shut down before the check, so the address is well formed and allowed but nobody answers
    // there.
    down.shutDown();
    Info downInfo(infoJson(down.url().toString(), publicKey));
    auto updater = service(downInfo.path());
    check(*updater);
    EXPECT_EQ(updater->state(), "failed");
    EXPECT_EQ(updater->message(),
              "Sorvane couldn’t reach the update server. Check your connection and try again.");

    FeedServer silent;
    // The request is taken but not answered. That differs from a server that is down: the request
    // is counted below, and the check ends by its timeout.
    silent.hold();
    Info silentInfo(infoJson(silent.url().toString(), publicKey));
    // 300 ms keeps the test short and is far below the 15 seconds that the helper waits.
    updater = service(silentInfo.path(), 300);
    check(*updater);
    EXPECT_EQ(updater->message(), "The update server didn’t answer in time. Try again later.");
    EXPECT_EQ(silent.requestCount(), 1);

    // A good feed with a long note, from a service that takes at most 4 KiB.
    FeedServer talkative;
    // The 8000 characters of the note are more than 4096 bytes by themselves, and base64 makes
    // them about a third longer. Everything else in the feed is good, so its size is the one
    // reason to refuse it.
    talkative.serve(200,
                    signedFeed(releasePayload("1.4.0", "https://sorvane.dev", QString(8000, u'x')),
                               keys.secretKey));
    Info talkativeInfo(infoJson(talkative.url().toString(), publicKey));
    updater = service(talkativeInfo.path(), 10'000, 4096);
    check(*updater);
    EXPECT_EQ(updater->message(),
              "The update feed is larger than any feed should be, so Sorvane ignored it.");
}

TEST(UpdaterService, FeedsComeOverHttpsOrFromThisMachineOnly) {
    struct Case {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://sorvane.dev/feed.json", true},
        {"https://127.0.0.1/feed.json", true},
        {"http://127.0.0.1:8080/feed.json", true},
        {"http://127.8.9.10/feed.json", true},
        {"http://[::1]:8080/feed.json", true},
        {"http://localhost/feed.json", true},
        {"http://LocalHost/feed.json", true},
        {"http://sorvane.dev/feed.json", false},
        {"http://127.0.0.1.sorvane.dev/feed.json", false},
        {"http://localhost.sorvane.dev/feed.json", false},
        {"http://10.0.0.1/feed.json", false},
        {"http://[::2]/feed.json", false},
        {"ftp://sorvane.dev/feed.json", false},
        {"file:///etc/passwd", false},
        {"https:///feed.json", false},
        {"sorvane.dev/feed.json", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isAllowedFeedAddress(QUrl(QString::fromLatin1(c.url))), c.allowed) << c.url;

    // Refused before any connection is made.
    const FeedKeys keys = FeedKeys::generate();
    Info info(infoJson(QStringLiteral("http://sorvane.dev/feed.json"),
                       QString::fromLatin1(keys.publicKey.toBase64())));
    auto updater = service(info.path());
    // An address that is not allowed still counts as configured, so a check can be started and its
    // message gives the reason.
    ASSERT_TRUE(updater->isConfigured());
    check(*updater);
    EXPECT_EQ(updater->state(), "failed");
    EXPECT_EQ(updater->message(), "The update feed’s address isn’t a secure (https) address, so "
                                  "Sorvane didn’t contact it.");

    // A key that is not 32 bytes of base64 is a configuration the check cannot use.
    FeedServer server;
    // AAAA is valid base64 but holds three bytes. The third key has a letter where the padding
    // would be, so its 44 characters hold 33 bytes, one too many.
    for (const char* key :
         {"not base64 at all", "AAAA", "9FEMKR1tJlcXEyBPk5cU7I+52qDV4Cr0FAW9/h956HIA"}) {
        Info badKey(infoJson(server.url().toString(), QString::fromLatin1(key)));
        updater = service(badKey.path());
        check(*updater);
        EXPECT_EQ(updater->message(),
                  "Sorvane’s update signing key isn’t valid, so updates can’t be checked.")
            << key;
    }
    // The key is judged before the network is used: three checks, and no request has arrived.
    EXPECT_EQ(server.requestCount(), 0);
}

TEST(UpdaterService, AnHttpsServerMustProveItsIdentity) {
    // A server with a certificate it made itself: nothing vouches for it.
    test::TempDir dir;
    const test::ProcessOutput made = test::runProcess(
        {"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
         "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
         "-keyout", (dir / "key.pem").string(), "-out", (dir / "cert.pem").string()});
    ASSERT_EQ(made.status, 0) << made.err;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(
        QSslCertificate(QByteArray::fromStdString(test::readFile(dir / "cert.pem"))));
    tls.setPrivateKey(
        QSslKey(QByteArray::fromStdString(test::readFile(dir / "key.pem")), QSsl::Ec));
    // A file that cannot be parsed gives a null certificate or key without an error. The handshake
    // would then fail for another reason than the one tested here.
    ASSERT_FALSE(tls.localCertificate().isNull());
    ASSERT_FALSE(tls.privateKey().isNull());
    QSslServer server;
    server.setSslConfiguration(tls);
    // Port 0 lets the system choose a free port. The feed's address is built from serverPort, so
    // the server has to listen before the information file is written.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    int requests = 0;
    // Counts data that arrives through the encrypted connection, so the handshake itself does not
    // count as a request.
    QObject::connect(&server, &QSslServer::pendingConnectionAvailable, [&] {
        while (QTcpSocket* socket = server.nextPendingConnection())
            QObject::connect(socket, &QTcpSocket::readyRead, [&requests] { ++requests; });
    });

    const FeedKeys keys = FeedKeys::generate();
    Info info(infoJson(QStringLiteral("https://127.0.0.1:%1/feed.json").arg(server.serverPort()),
                       QString::fromLatin1(keys.publicKey.toBase64())));
    auto updater = service(info.path());
    check(*updater);
    EXPECT_EQ(updater->state(), "failed");
    EXPECT_EQ(updater->message(), "Sorvane couldn’t verify the update server’s identity, so it "
                                  "didn’t use its answer.");
    EXPECT_EQ(requests, 0) << "no request reaches a server that is not trusted";
}

TEST(UpdaterService, RedirectsAreFollowedOnlyToAllowedAddresses) {
    const FeedKeys keys = FeedKeys::generate();
    const QString publicKey = QString::fromLatin1(keys.publicKey.toBase64());
    // A server of its own, so its request count shows whether the redirect was followed.
    FeedServer target;
    target.serve(
        200, signedFeed(releasePayload("1.4.0", "https://sorvane.dev/download"), keys.secretKey));
    FeedServer first;
    Info info(infoJson(first.url().toString(), publicKey));
    auto updater = service(info.path());

    // The third argument is header text as it is sent, so it brings its own line ending. The
    // target is on the loopback interface and therefore an allowed address.
    first.serve(302, "", "Location: " + target.url().toEncoded() + "\r\n");
    check(*updater);
    EXPECT_EQ(updater->state(), "newer");
    EXPECT_EQ(target.requestCount(), 1);

    // The rule for the feed's own address holds for a redirect as well: an allowed server cannot
    // send the check on to plain http on another host.
    first.serve(302, "", "Location: http://sorvane.dev/feed.json\r\n");
    check(*updater);
    EXPECT_EQ(updater->state(), "failed");
    EXPECT_EQ(updater->message(), "The update server sent Sorvane to an address that isn’t "
                                  "secure, so it didn’t follow.");

    // A server that sends the check back to itself, again and again.
    const int before = first.requestCount();
    // Each answer leads back to the same address, so the limit on redirects is what ends the
    // check. The count taken before leaves out the requests of the two checks above.
    first.serve(302, "", "Location: " + first.url().toEncoded() + "\r\n");
    check(*updater);
    EXPECT_EQ(updater->state(), "failed");
    EXPECT_EQ(updater->message(),
              "The update server redirected Sorvane too many times, so it gave up.");
    EXPECT_EQ(first.requestCount() - before, 6) << "the first request and five redirects";
}

// `data` compressed as a gzip file or a zlib stream ("deflate" in HTTP), `repeat` times
// over, so that a large answer never has to be in memory uncompressed.
QByteArray compressed(const QByteArray& data, bool gzip, int repeat = 1) {
    z_stream stream{};
    // Window bits of 15 give a zlib stream; 16 added to them makes zlib write a gzip header and
    // trailer instead.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, gzip ? 15 + 16 : 15, 9,
                     Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray out;
    char buffer[65536];
    // Each pass feeds the same bytes into one stream, so 300 passes over 1 MiB make a stream of
    // 300 MiB while the input in memory stays at 1 MiB.
    for (int i = 0; i < repeat; ++i) {
        const bool last = i + 1 == repeat;
        // The cast is needed where zlib declares next_in without const; deflate only reads from
        // it.
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
        stream.avail_in = static_cast<uInt>(data.size());
        int result;
        // A full buffer means that more output may be waiting, so deflate is called again. Room
        // left in the buffer means that this pass's input is used up. The last pass also goes on
        // until the end of the stream is reported, or the trailer could be missing.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            // Z_FINISH ends the stream, so it is for the last pass; given earlier, it would leave
            // no way to add the passes that follow.
            result = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            out.append(buffer, static_cast<qsizetype>(sizeof buffer - stream.avail_out));
        } while (stream.avail_out == 0 || (last && result != Z_STREAM_END));
    }
    deflateEnd(&stream);
    return out;
}

// What comes back compressed: read when it unpacks to a feed, refused by what it unpacks
// to, however small it travels.
TEST(UpdaterService, CompressedAnswersAreUnpackedWithinTheFeedLimit) {
    const FeedKeys keys = FeedKeys::generate();
    const QByteArray feed =
        signedFeed(releasePayload("1.4.0", "https://sorvane.dev/download"), keys.secretKey);
    const QString tooLarge =
        QStringLiteral("The update feed is larger than any feed should be, so Sorvane ignored it.");
    const QString unreadable = QStringLiteral("The update feed couldn’t be read.");
    struct Case {
        const char* name;
        QByteArray body;
        QByteArray encoding;
        QString state;
        QString message;
    };
    // The blocks of 1 MiB of spaces, 300 times over, travel in far less than the limit and unpack
    // to 300 times the limit. JSON allows blanks after a value, so the feed with 2 MiB of spaces
    // is refused for its size and not its form. A plain feed labelled gzip is not read as if the
    // label were absent.
    const Case cases[] = {
        {"gzip", compressed(feed, true), "gzip", "newer", "You have version 0.2.1."},
        {"deflate", compressed(feed, false), "deflate", "newer", "You have version 0.2.1."},
        {"300 MiB of gzip in a small answer", compressed(QByteArray(1 << 20, ' '), true, 300),
         "gzip", "failed", tooLarge},
        {"300 MiB of deflate in a small answer", compressed(QByteArray(1 << 20, ' '), false, 300),
         "deflate", "failed", tooLarge},
        {"a feed with 2 MiB of spaces after it", compressed(feed + QByteArray(2 << 20, ' '), true),
         "gzip", "failed", tooLarge},
        {"gzip that is not", feed, "gzip", "failed", unreadable},
        {"gzip cut short", compressed(feed, true).left(40), "gzip", "failed", unreadable},
        {"an encoding nobody asked for", feed, "br", "failed", unreadable},
    };
    FeedServer server;
    Info info(infoJson(server.url().toString(), QString::fromLatin1(keys.publicKey.toBase64())));
    auto updater = service(info.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Checks the table itself: an answer above the limit as it is sent would be refused
        // without showing anything about unpacking.
        ASSERT_LT(c.body.size(), 1 << 20) << "the answer itself is within the limit";
        server.serve(200, c.body, "Content-Encoding: " + c.encoding + "\r\n");
        check(*updater);
        EXPECT_EQ(updater->state(), c.state);
        EXPECT_EQ(updater->message(), c.message);
    }
}

// Receives what would go to the desktop's browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    // QDesktopServices calls this by name, so it has to stay a slot that takes a QUrl, and a new
    // name has to be given to setUrlHandler too.
    void open(const QUrl& url) { opened.append(url); }
};

TEST(UpdaterService, OpensTheDownloadPageOnlyOfANewerVersion) {
    UrlCatcher catcher;
    // Handlers hold for the whole program. Both schemes are caught, so an address opened by
    // mistake lands in the list and not in a browser, and both are removed at the end for the
    // tests that follow.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");

    UpdateFixture fixture;
    UpdaterService* updater = fixture.updater(true, currentVersion);
    EXPECT_FALSE(updater->openDownloadPage()) << "before any check";
    fixture.serveRelease(currentVersion);
    check(*updater);
    EXPECT_FALSE(updater->openDownloadPage()) << "nothing newer";
    // Newer than 0.2.1 although it has fewer parts: the second numbers, 3 and 2, decide.
    fixture.serveRelease(QStringLiteral("0.3"));
    check(*updater);
    EXPECT_TRUE(updater->openDownloadPage());
    // A single address in the list shows that the two refused calls above opened nothing.
    EXPECT_EQ(catcher.opened, QList<QUrl>{QUrl("https://sorvane.dev/download")});

    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

TEST(UpdateFeed, VersionsCompareNumberByNumber) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    // A missing part counts as zero, so 1.4 equals 1.4.0 but is below 1.4.0.1. Parts compare as
    // numbers: 1.10 is above 1.9 and 2 is below 10, where a comparison as text says the opposite,
    // and leading zeros change nothing. The last pair is too long for a 64-bit integer and still
    // has to differ by its final digit before the dot.
    const Case cases[] = {
        {"1.4.0", "0.2.1", 1}, {"0.2.1", "0.2.1", 0},
        {"1.4", "1.4.0", 0},   {"1.4.0.1", "1.4", 1},
        {"1.10", "1.9", 1},    {"0.2.1", "0.2.10", -1},
        {"01.2", "1.2", 0},    {"2", "10", -1},
        {"0.0", "0", 0},       {"99999999999999999999999.1", "99999999999999999999998.9", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compareVersions(c.a, c.b), c.order) << c.a << " vs " << c.b;
        // With the sides swapped the sign has to turn, and versions that are equal have to stay
        // equal.
        EXPECT_EQ(compareVersions(c.b, c.a), -c.order) << c.b << " vs " << c.a;
    }
    for (const char* good : {"1", "0.2.1", "10.04"})
        EXPECT_TRUE(isVersion(good)) << good;
    // Line breaks have cases of their own because a $ in a regular expression also matches before
    // a final line break. The full-width digits are digits in Unicode but not in a version, and
    // they are why the text is read as UTF-8.
    for (const char* bad : {"", "v1.2", "1..2", "1.2.", ".1", "1.2-beta", "1.2 ", "１.２",
                            "1.2.3\n", "1.2.3\r\n", "\n1.2", "1.2\n.3", "1.2.3\n\n", "1,2"})
        EXPECT_FALSE(isVersion(QString::fromUtf8(bad))) << bad;
}

// The release script's keys and feeds are what the app reads.
TEST(UpdateFeed, TheReleaseScriptSignsFeedsTheAppAccepts) {
    test::TempDir dir;
    // The build defines the folder as a string literal, which the compiler joins with the one
    // after it, so the script is run from the source tree.
    const std::string script = SORVANE_SOURCE_DIR "/scripts/update-feed";
    const std::string key = (dir / "release.pem").string();
    const test::ProcessOutput made = test::runProcess({script, "keygen", key});
    ASSERT_EQ(made.status, 0) << made.err;
    // Keeps the group's read, write and execute bits of the file's permissions; none of them may
    // be set on a new private key.
    EXPECT_EQ(std::filesystem::status(key).permissions() & std::filesystem::perms::group_all,
              std::filesystem::perms::none);
    // The script prints the key as a line of text, so the line ending is trimmed off before
    // decoding.
    const QByteArray publicKey = decodePublicKey(QString::fromStdString(made.out).trimmed());
    ASSERT_EQ(publicKey.size(), 32) << made.out;
    // The public key can be printed again from the private key's file, with exactly the text that
    // keygen gave.
    EXPECT_EQ(test::runProcess({script, "public-key", key}).out, made.out);
    // A second keygen on the same file has to fail. A new key in its place would sign feeds that
    // apps with the old public key refuse.
    EXPECT_NE(test::runProcess({script, "keygen", key}).status, 0) << "a key is never replaced";

    // The note has a letter outside ASCII, so the comparison below shows that text comes through
    // signing and reading unchanged.
    const std::string payload =
        R"({"version": "3.1.4", "downloadPage": "https://sorvane.dev/3.1.4", "notes": "Säubert schneller."})";
    test::writeFile(dir / "payload.json", payload);
    const test::ProcessOutput feed =
        test::runProcess({script, "sign", key, (dir / "payload.json").string()});
    ASSERT_EQ(feed.status, 0) << feed.err;
    const FeedReading reading = readFeed(QByteArray::fromStdString(feed.out), publicKey);
    // Without a release the reading carries its reason in error. The ASSERT ends the test here,
    // before the release is dereferenced below.
    ASSERT_TRUE(reading.release) << reading.error.toStdString();
    EXPECT_EQ(reading.release->version, "3.1.4");
    EXPECT_EQ(reading.release->downloadPage, QUrl("https://sorvane.dev/3.1.4"));
    EXPECT_EQ(reading.release->notes, QString::fromUtf8("Säubert schneller."));
    // The same bytes with another public key give no release, so the success above depends on the
    // signature and not just on the form of the feed.
    EXPECT_FALSE(
        readFeed(QByteArray::fromStdString(feed.out), FeedKeys::generate().publicKey).release);

    // What the app would refuse is not signed at all.
    test::writeFile(dir / "http.json",
                    R"({"version": "3.1.4", "downloadPage": "http://sorvane.dev/3.1.4"})");
    const test::ProcessOutput refused =
        test::runProcess({script, "sign", key, (dir / "http.json").string()});
    EXPECT_NE(refused.status, 0);
    // The refusal shows in the output as well as in the status, so output sent to a file does not
    // look like a feed.
    EXPECT_TRUE(refused.out.empty());
}

} // namespace
} // namespace sorvane

#include "UpdaterServiceTests.moc"
