#include "data/sync/http_exchange.h"

#include "core/app_error.h"
#include "core/clock.h"

#include <nlohmann/json.hpp>

#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <coroutine>
#include <memory>
#include <utility>

namespace tessaly {

namespace {

bool eventHappened(const QNetworkReply& reply, int events)
{
    if (reply.isFinished())
        return true;
    if ((events & ReplyHeaders) != 0 && hasHttpStatus(reply))
        return true;
    return (events & ReplyData) != 0 && reply.bytesAvailable() > 0;
}

// Resumes the waiting coroutine on the first of the asked signals. The connections live on a context object that
// is deleted later, never from inside one of its own slots. The awaiter holds plain pointers only: the awaitable
// of a co_await may be copied and destroyed more than once.
struct ReplyAwaiter {
    struct State {
        bool fired = false;
        std::coroutine_handle<> waiting;
        QObject* context = nullptr;
    };

    QNetworkReply* reply;
    int events;

    bool await_ready() const { return eventHappened(*reply, events); }

    void await_suspend(std::coroutine_handle<> waiting) const
    {
        auto state = std::make_shared<State>();
        state->waiting = waiting;
        state->context = new QObject;
        const auto fire = [state] {
            if (state->fired)
                return;
            state->fired = true;
            state->context->deleteLater();
            state->waiting.resume();
        };
        QNetworkReply* target = reply;
        QObject::connect(target, &QNetworkReply::finished, state->context, fire);
        // The reply is being destroyed, with its network manager and maybe the manager's owner: the waiting code
        // goes on once that destruction is over, from the event loop.
        QObject::connect(target, &QObject::destroyed, state->context,
                         [state, fire] { QMetaObject::invokeMethod(state->context, fire, Qt::QueuedConnection); });
        if ((events & ReplyHeaders) != 0)
            QObject::connect(target, &QNetworkReply::metaDataChanged, state->context, [target, fire] {
                if (hasHttpStatus(*target))
                    fire();
            });
        if ((events & ReplyData) != 0)
            QObject::connect(target, &QNetworkReply::readyRead, state->context, fire);
    }

    void await_resume() const {}
};

}  // namespace

QList<Json> objectsOfJsonList(const QByteArray& body, const QString& unreadable)
{
    Json decoded;
    try {
        decoded = parseJson(body);
    } catch (const FormatError&) {
        throw StateError(unreadable);
    }
    if (!decoded.is_array())
        throw StateError(unreadable);
    QList<Json> objects;
    objects.reserve(qsizetype(decoded.size()));
    for (Json& element : decoded) {
        if (element.is_object())
            objects.append(std::move(element));
    }
    return objects;
}

QString serverTextForError(const QString& text)
{
    if (text.size() <= kMaxServerTextInError)
        return text;
    const qsizetype cut =
        text.at(kMaxServerTextInError - 1).isHighSurrogate() ? kMaxServerTextInError - 1 : kMaxServerTextInError;
    return text.left(cut);
}

QByteArray HttpAnswer::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QString HttpAnswer::bodyForError() const
{
    // Four bytes of UTF-8 make at least one character: decoding this much is enough, however long the body.
    return serverTextForError(QString::fromUtf8(body.left(4 * kMaxServerTextInError)));
}

struct ReplyTimeout::State {
    QPointer<QNetworkReply> reply;
    bool expired = false;
};

ReplyTimeout::ReplyTimeout(Clock& clock, QNetworkReply* reply, std::chrono::milliseconds timeout)
    : m_state(std::make_shared<State>(State{reply, false}))
{
    m_timer = clock.startTimer(timeout, [state = m_state] {
        const QPointer<QNetworkReply> target = std::exchange(state->reply, nullptr);
        if (target == nullptr || target->isFinished())
            return;
        state->expired = true;
        target->abort();
    });
}

ReplyTimeout::~ReplyTimeout()
{
    disarm();
}

bool ReplyTimeout::expired() const
{
    return m_state->expired;
}

void ReplyTimeout::disarm()
{
    m_state->reply = nullptr;
    m_timer.reset();
}

ReplyHandle::ReplyHandle(QNetworkReply* reply) : m_reply(reply) {}

ReplyHandle::~ReplyHandle()
{
    if (m_reply == nullptr)
        return;
    // Its signals stay connected: an aborting reply frees its connection through a signal of its own.
    if (!m_reply->isFinished())
        m_reply->abort();
    m_reply->deleteLater();
}

QNetworkReply* ReplyHandle::get() const
{
    return m_reply.data();
}

bool hasHttpStatus(const QNetworkReply& reply)
{
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

QNetworkReply* startHttp(QNetworkAccessManager& network, const HttpRequest& request)
{
    QNetworkRequest target(request.url);
    for (const auto& [name, value] : request.headers)
        target.setRawHeader(name, value);
    return network.sendCustomRequest(target, request.method, request.body);
}

QCoro::Task<> waitForReply(QNetworkReply* reply, int events)
{
    if (reply == nullptr)
        co_return;
    co_await ReplyAwaiter{reply, events};
}

void throwTransportFailure(const QNetworkReply& reply)
{
    throw NetworkError(
        QStringLiteral("Tidak dapat terhubung ke server (connection error: %1)").arg(reply.errorString()));
}

void throwTimeout(std::chrono::milliseconds timeout)
{
    throw NetworkError(
        QStringLiteral("Server tidak menjawab dalam %1 detik (timeout)").arg(double(timeout.count()) / 1000.0));
}

void throwCancelled()
{
    throw NetworkError(QStringLiteral("Permintaan ke server dibatalkan (request cancelled)"));
}

QCoro::Task<HttpAnswer> sendHttp(QNetworkAccessManager& network, Clock& clock, HttpRequest request,
                                 std::chrono::milliseconds timeout)
{
    const ReplyHandle reply(startHttp(network, request));
    const ReplyTimeout limit(clock, reply.get(), timeout);
    auto finishing = waitForReply(reply.get(), ReplyFinished);
    co_await std::move(finishing);
    if (limit.expired())
        throwTimeout(timeout);
    if (!reply)
        throwCancelled();
    if (!hasHttpStatus(*reply.get()))
        throwTransportFailure(*reply.get());
    // An answer whose body broke off is not an answer.
    if (reply->error() != QNetworkReply::NoError && reply->error() < QNetworkReply::ContentAccessDenied)
        throwTransportFailure(*reply.get());

    HttpAnswer answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    for (const auto& [name, value] : reply->rawHeaderPairs())
        answer.headers.append({name, value});
    answer.body = reply->readAll();
    co_return answer;
}

}  // namespace tessaly
