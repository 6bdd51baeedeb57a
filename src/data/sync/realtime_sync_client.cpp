/*
 * Keeps a long-lived event stream to the central server open and turns every "event: change" line
 * into an onChange call. start launches runLoop once; each round of the loop gets a fresh network
 * manager in runRound, resolves the server address, waits up to 15 s for the response headers,
 * answers a 401 by asking the session to recover, and then readStream cuts the body into lines
 * with StreamLines. Between rounds the loop suspends in a Pause awaiter that the clock timer or
 * stop() resumes through endPause. m_stopped, m_reply, m_client and m_pausedLoop are shared by the
 * loop and stop(), and QPointer checks after each await end the loop quietly when the object is
 * destroyed.
 */
#include "data/sync/realtime_sync_client.h"

#include "core/app_error.h"
#include "core/async.h"
#include "core/clock.h"
#include "data/sync/http_exchange.h"
#include "data/sync/stream_lines.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>

#include <utility>

namespace tessaly {

namespace {

using namespace std::chrono_literals;

constexpr auto kConnectTimeout = 15s;
// The stream is read a piece at a time and Qt holds no more than this unread: the window handles a hostile line
// in pieces it barely notices, and the line cap is met as the bytes arrive.
constexpr qint64 kReadPieceBytes = 64 * 1024;

// A fresh decoder per line, so a broken sequence never carries into the next line; the FormatError
// ends the round as Failed and so lengthens the next pause.
QString decodeLine(const QByteArray& line)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(line);
    if (decoder.hasError())
        throw FormatError(QStringLiteral("Realtime mengirim teks UTF-8 yang rusak"));
    return text;
}

}  // namespace

RealtimeSyncClient::RealtimeSyncClient(ServerAddressSource serverAddress, QString deviceId, CloudSession& session,
                                       std::function<void()> onChange, std::function<void(bool)> onConnectionChanged,
                                       Clock& clock, QObject* parent)
    : QObject(parent),
      m_serverAddress(std::move(serverAddress)),
      m_deviceId(std::move(deviceId)),
      m_session(session),
      m_onChange(std::move(onChange)),
      m_onConnectionChanged(std::move(onConnectionChanged)),
      m_clock(clock)
{
}

RealtimeSyncClient::~RealtimeSyncClient()
{
    // The loop may resume while this object is being torn down: it must call out to nobody.
    m_onChange = nullptr;
    m_onConnectionChanged = nullptr;
    stop();
}

// Doubles per attempt and clamps to 1..30 s: attempt 0 gives 1 s, 1 gives 2 s, 4 gives 16 s, and 5
// or more gives 32 s cut to 30 s.
std::chrono::seconds RealtimeSyncClient::reconnectDelay(int attempt)
{
    const qint64 grown = qint64(1) << std::min(attempt, 5);
    return std::chrono::seconds(std::min<qint64>(std::max<qint64>(grown, 1), 30));
}

void RealtimeSyncClient::start()
{
    // Only one loop runs at a time: when one is still running, clearing m_stopped lets it carry on
    // instead of a second loop starting.
    m_stopped = false;
    if (!m_loopRunning)
        runAction(QStringLiteral("follow the realtime change feed"), runLoop());
}

void RealtimeSyncClient::stop()
{
    // The flag is set first, so the loop, when abort() or endPause resumes it, sees it and ends
    // rather than reconnecting.
    m_stopped = true;
    if (m_reply)
        m_reply->abort();
    closeClient();
    notifyConnection(false);
    endPause();
}

// Never ready: suspending records the loop's handle and starts a timer whose callback ends the
// pause, replacing any earlier timer.
struct RealtimeSyncClient::Pause {
    RealtimeSyncClient* client;
    std::chrono::milliseconds delay;

    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> loop)
    {
        client->m_pausedLoop = loop;
        client->m_pauseTimer = client->m_clock.startTimer(delay, [owner = client] { owner->endPause(); });
    }
    void await_resume() {}
};

RealtimeSyncClient::Pause RealtimeSyncClient::pause(std::chrono::milliseconds delay)
{
    return Pause{this, delay};
}

void RealtimeSyncClient::endPause()
{
    // Cancelled, not released: it may be the one calling.
    if (m_pauseTimer)
        m_pauseTimer->cancel();
    // The handle is taken out before resuming, so a timer and stop() racing resume the loop at
    // most once; with no paused loop nothing happens.
    if (const std::coroutine_handle<> loop = std::exchange(m_pausedLoop, {}))
        loop.resume();
}

void RealtimeSyncClient::notifyConnection(bool connected)
{
    if (m_onConnectionChanged)
        m_onConnectionChanged(connected);
}

void RealtimeSyncClient::closeClient()
{
    // Deferred: the client may be closed from inside one of its own replies' signals.
    if (m_client)
        m_client.release()->deleteLater();
}

QCoro::Task<> RealtimeSyncClient::runLoop()
{
    const QPointer<RealtimeSyncClient> self(this);
    m_loopRunning = true;
    int attempt = 0;
    // The loop also ends once the session has no access token, so start() after signing out runs
    // no round.
    while (!m_stopped && !m_session.accessToken().isEmpty()) {
        auto round = runRound();
        const RoundResult result = co_await std::move(round);
        if (!self)
            co_return;
        // Traced: three failed rounds that never connected leave attempt at 3 and pause 8 s; a
        // round that connected and then failed leaves 1 and pauses 2 s; Closed or Reconnect reset
        // it to 0 for a 1 s pause.
        if (result.connected)
            attempt = 0;
        attempt = result.end == RoundEnd::Failed ? attempt + 1 : 0;
        // Cleared so a later stop() cannot abort the reply of a round that is over.
        m_reply.clear();
        notifyConnection(false);
        closeClient();
        if (m_stopped)
            break;
        co_await pause(reconnectDelay(attempt));
    }
    // Reached only when the loop ends with its object alive; the early return above leaves the
    // destroyed object alone.
    m_loopRunning = false;
}

QCoro::Task<RealtimeSyncClient::RoundResult> RealtimeSyncClient::runRound()
{
    // A new manager per round; the previous one was handed to deleteLater by closeClient at the
    // end of its round.
    m_client = std::make_unique<QNetworkAccessManager>();
    // Failures of a round only lengthen the pause before the next one; they are reported nowhere else.
    RoundResult result;
    try {
        // connected is passed by reference, so a round that got its 200 and then threw still
        // reports that it connected, which resets the attempt count.
        auto running = connectAndRead(*m_client, result.connected);
        result.end = co_await std::move(running);
    } catch (...) {
        result.end = RoundEnd::Failed;
    }
    co_return result;
}

QCoro::Task<RealtimeSyncClient::RoundEnd> RealtimeSyncClient::connectAndRead(QNetworkAccessManager& client,
                                                                             bool& connected)
{
    const QPointer<RealtimeSyncClient> self(this);
    // The address is resolved again every round, so a changed server address is used from the next
    // connection on.
    auto addressing = m_serverAddress();
    const QString base = co_await std::move(addressing);
    if (!self || m_stopped)
        co_return RoundEnd::Closed;
    // Kept before sending, so the session can tell whether the token the server refused is still
    // the current one.
    const QString sentToken = m_session.accessToken();
    const HttpRequest request{
        "GET", QUrl(base + QStringLiteral("/api/v1/realtime/events")), m_session.headers(m_deviceId), {}};
    const ReplyHandle reply(startHttp(client, request));
    reply->setReadBufferSize(kReadPieceBytes);
    m_reply = reply.get();
    // The limit covers only the wait for headers or an early finish; it is disarmed afterwards, so
    // the open stream itself can stay idle for any time.
    ReplyTimeout limit(m_clock, reply.get(), kConnectTimeout);
    auto waiting = waitForReply(reply.get(), ReplyFinished | ReplyHeaders);
    co_await std::move(waiting);
    if (!self)
        co_return RoundEnd::Closed;
    limit.disarm();
    if (limit.expired())
        throwTimeout(kConnectTimeout);
    if (!reply)
        throwCancelled();
    // No HTTP status means the connection itself failed; when stop() caused it by aborting, the
    // round ends as Closed and does not grow the pause.
    if (!hasHttpStatus(*reply.get())) {
        if (m_stopped)
            co_return RoundEnd::Closed;
        throwTransportFailure(*reply.get());
    }

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A 401 that the session recovers ends the round as Reconnect, which leads to a 1 s pause; no
    // refresh token or a refused recovery makes it Failed.
    if (status == 401) {
        if (!m_session.canRefresh())
            throw StateError(QStringLiteral("Realtime tidak memiliki token penyegaran"));
        bool refused = false;
        // Only a StateError from recovery is turned into the waiting-for-session refusal; other
        // exceptions pass through unchanged and also fail the round.
        try {
            auto recovering = m_session.recoverUnauthorized(base, m_deviceId, sentToken);
            co_await std::move(recovering);
        } catch (const StateError&) {
            refused = true;
        }
        if (refused)
            throw StateError(QStringLiteral("Realtime menunggu sesi aktif berikutnya"));
        co_return RoundEnd::Reconnect;
    }
    if (status != 200)
        throw StateError(QStringLiteral("Realtime ditolak (%1)").arg(status));

    connected = true;
    notifyConnection(true);
    // A stream that ends without an error counts as Closed, so the next connection follows after 1
    // s.
    auto reading = readStream(reply.get());
    co_await std::move(reading);
    co_return RoundEnd::Closed;
}

QCoro::Task<> RealtimeSyncClient::readStream(QNetworkReply* reply)
{
    const QPointer<RealtimeSyncClient> self(this);
    const QPointer<QNetworkReply> watched(reply);
    StreamLines lines;
    // onChange may stop or even destroy this client.
    const auto take = [this, &self](const QByteArray& line) {
        handleLine(decodeLine(line));
        return self && !m_stopped;
    };
    while (!m_stopped) {
        bool goOn = true;
        // Reads at most 64 KiB at a time, so a large burst is split into pieces before it reaches
        // StreamLines.
        while (goOn && reply->bytesAvailable() > 0)
            goOn = lines.feed(reply->read(kReadPieceBytes), take);
        if (!goOn || (reply->isFinished() && reply->bytesAvailable() == 0))
            break;
        auto waiting = waitForReply(reply, ReplyData | ReplyFinished);
        co_await std::move(waiting);
        // The reply vanishing while waiting ends reading without error, so the round counts as
        // Closed.
        if (!self || !watched)
            co_return;
    }
    if (!self || m_stopped)
        co_return;
    // A last line without a line break is still handled once the stream has finished.
    if (!lines.unfinished().isEmpty())
        handleLine(decodeLine(lines.unfinished()));
    // Checked only after every byte is consumed, so events already received are delivered before a
    // transport error fails the round.
    if (reply->error() != QNetworkReply::NoError)
        throwTransportFailure(*reply);
}

void RealtimeSyncClient::handleLine(const QString& line)
{
    // Only "event:" lines count; "data:" and other lines are ignored. Traced: "event: change"
    // leaves " change" after six characters, which trims to "change".
    if (!line.startsWith(QLatin1String("event:")))
        return;
    if (line.mid(6).trimmed() == QLatin1String("change") && m_onChange)
        m_onChange();
}

}  // namespace tessaly

#include "moc_realtime_sync_client.cpp"
