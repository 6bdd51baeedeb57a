#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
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

// The most of a server's text that goes into an error: errors are stored (an outbox row's last error, ...).
constexpr qsizetype kMaxServerTextInError = 2000;
// The first kMaxServerTextInError characters of the text.
QString serverTextForError(const QString& text);

// The objects of a body that is a JSON list, its other elements skipped; a StateError with the caller's text when
// the body is no JSON list. A long list takes a while: decode it off the window's thread.
QList<Json> objectsOfJsonList(const QByteArray& body, const QString& unreadable);

struct HttpAnswer {
    int status = 0;
    HttpHeaders headers;
    QByteArray body;

    // The first header of that name, compared without regard to case; empty when there is none.
    QByteArray header(const QByteArray& name) const;
    // The body decoded as UTF-8, cut as serverTextForError cuts it: the form an error text quotes.
    QString bodyForError() const;
};

// Sends one request and returns the server's answer, whatever its status. The time-out runs on the clock and
// covers the whole exchange, body included: a request that outlasts it is aborted at once, freeing its
// connection, and fails with a NetworkError containing "timeout". A connection that cannot be made, is refused or
// breaks fails with a NetworkError containing "connection"; a request whose network manager is destroyed (its
// owner went) fails with a NetworkError containing "cancelled". Nothing is retried.
QCoro::Task<HttpAnswer> sendHttp(QNetworkAccessManager& network, Clock& clock, HttpRequest request,
                                 std::chrono::milliseconds timeout);

// Starts a request on the network manager with the headers in their order.
QNetworkReply* startHttp(QNetworkAccessManager& network, const HttpRequest& request);

// A reply in flight, owned by the code that waits for it. Destroying the handle aborts a reply that has not
// finished and deletes it later; a reply that its network manager has already destroyed is left alone.
class ReplyHandle {
public:
    explicit ReplyHandle(QNetworkReply* reply);
    ~ReplyHandle();
    ReplyHandle(const ReplyHandle&) = delete;
    ReplyHandle& operator=(const ReplyHandle&) = delete;

    // Null once the reply has been destroyed.
    QNetworkReply* get() const;
    QNetworkReply* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    QPointer<QNetworkReply> m_reply;
};

// The events of a reply a coroutine can wait for.
enum ReplyEvent { ReplyFinished = 1, ReplyHeaders = 2, ReplyData = 4 };

// Completes as soon as one of the asked events has happened (at once when it already has), or, from the event
// loop, after the reply has been destroyed.
QCoro::Task<> waitForReply(QNetworkReply* reply, int events);

// Aborts a reply that has not finished when its time-out passes on the clock, and remembers that it did.
// Destroying the guard disarms it.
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
// The NetworkError for a reply that its network manager destroyed.
[[noreturn]] void throwCancelled();

// True when the reply carries an HTTP status.
bool hasHttpStatus(const QNetworkReply& reply);

}  // namespace tessaly
