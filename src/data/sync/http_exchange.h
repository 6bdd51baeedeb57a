#pragma once

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <utility>

class QNetworkAccessManager;
class QNetworkReply;

namespace tessaly {

class Clock;
class ClockTimer;

// Header names and values in the order they are sent.
using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

struct HttpRequest {
    QByteArray method;
    QUrl url;
    HttpHeaders headers;
    // Sent only when not empty.
    QByteArray body;
};

struct HttpAnswer {
    int status = 0;
    HttpHeaders headers;
    QByteArray body;

    // The first header of that name, compared without regard to case; empty when there is none.
    QByteArray header(const QByteArray& name) const;
};

// What a time-out of a request covers.
enum class TimeoutScope {
    UntilHeaders,  // the wait for the status and headers; the body is then read without a limit
    WholeAnswer,   // the whole answer, body included
};

// Sends one request and returns the server's answer, whatever its status. The time-out runs on the clock, so
// a request that outlasts it fails with a NetworkError containing "timeout"; a connection that cannot be made,
// is refused or breaks fails with a NetworkError containing "connection". Nothing is retried.
QCoro::Task<HttpAnswer> sendHttp(QNetworkAccessManager& network, Clock& clock, HttpRequest request,
                                 std::chrono::milliseconds timeout, TimeoutScope scope);

// Starts a request on the network manager with the headers in their order.
QNetworkReply* startHttp(QNetworkAccessManager& network, const HttpRequest& request);

// The events of a reply a coroutine can wait for.
enum ReplyEvent { ReplyFinished = 1, ReplyHeaders = 2, ReplyData = 4 };

// Completes as soon as one of the asked events has happened (at once when it already has), or when the reply
// is destroyed.
QCoro::Task<> waitForReply(QNetworkReply* reply, int events);

// Aborts a reply when its time-out passes on the clock, and remembers that it did. Destroying the guard (before
// the reply) disarms it.
class ReplyTimeout {
public:
    ReplyTimeout(Clock& clock, QNetworkReply* reply, std::chrono::milliseconds timeout);
    ~ReplyTimeout();
    ReplyTimeout(const ReplyTimeout&) = delete;
    ReplyTimeout& operator=(const ReplyTimeout&) = delete;

    bool expired() const;
    // Stops the time-out; expired() keeps its answer.
    void disarm();

private:
    struct State;
    std::shared_ptr<State> m_state;
    std::unique_ptr<ClockTimer> m_timer;
};

// The NetworkError for a reply that ended without an answer from the server.
[[noreturn]] void throwTransportFailure(const QNetworkReply& reply);
[[noreturn]] void throwTimeout(std::chrono::milliseconds timeout);

// True when the reply carries an HTTP status.
bool hasHttpStatus(const QNetworkReply& reply);

}  // namespace tessaly
