/*
 * Implements a local HTTPS server that parses HTTP/1.x requests off each TLS connection, records
 * them, and answers each one from a per-route queue of scripted answers. accept registers each
 * socket with a Connection that holds its unparsed bytes and a busy flag. serve takes complete
 * requests off that buffer one at a time, handle records each one and picks its answer, and
 * deliver writes it: at once, in timed pieces, as a generated body paced by the socket's write
 * backlog, or as a chunked event stream held open. finishAnswer clears busy or closes the
 * connection, and every asynchronous path calls serve again so requests queued behind it get
 * answered. Because drop forgets a socket when it disconnects, each step looks its connection up
 * again instead of keeping a pointer.
 */
#include "support/fake_central_server.h"

#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace tessaly::testing {

// Per-socket state; buffer holds received bytes not yet parsed into a request.
struct FakeCentralServer::Connection {
    QByteArray buffer;
    // A request is being answered (or stalled, or streamed): later requests wait in the buffer.
    bool busy = false;
    // Set from the request's "Connection: close"; finishAnswer then disconnects instead of
    // clearing busy, and deliver adds the same header to plain replies.
    bool closeAfterAnswer = false;
};

namespace {

// Incomplete means wait for more bytes; Malformed makes serve answer 400 and close the connection.
enum class ParseResult { Complete, Incomplete, Malformed };

// Takes one request with a Content-Length body (or none) off the front of the buffer.
ParseResult takeRequest(QByteArray& buffer, FakeRequest& request)
{
    // Without the blank line ending the headers nothing is consumed and the buffer stays as it is.
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return ParseResult::Incomplete;
    // Splitting on '\n' alone leaves '\r' at each line end; trimmed() removes it from the request
    // line, names and values.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    // The request line must split into exactly three parts: "GET /v1/items?page=2 HTTP/1.1" does,
    // while a target containing a space gives four parts and is refused.
    if (requestLine.size() != 3 || !requestLine.at(2).startsWith("HTTP/1."))
        return ParseResult::Malformed;

    FakeRequest parsed;
    parsed.method = requestLine.at(0);
    parsed.target = QString::fromUtf8(requestLine.at(1));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        if (colon <= 0)
            return ParseResult::Malformed;
        parsed.headers.append(Header{lines.at(i).left(colon).trimmed(), lines.at(i).mid(colon + 1).trimmed()});
    }
    // Chunked request bodies are not parsed, so any Transfer-Encoding header is refused rather
    // than read as an empty body.
    if (parsed.hasHeader("transfer-encoding"))
        return ParseResult::Malformed;
    bool valid = true;
    const QByteArray lengthText = parsed.header("content-length");
    // A missing Content-Length means no body; text that is not a number, or a negative number, is
    // malformed.
    const qsizetype length = lengthText.isEmpty() ? 0 : lengthText.toLongLong(&valid);
    if (!valid || length < 0)
        return ParseResult::Malformed;

    const qsizetype bodyStart = headerEnd + 4;
    // Example: headers end at offset 100, so the body starts at 104; with Content-Length 20 the
    // buffer needs 124 bytes, and anything past 124 stays for the next request.
    if (buffer.size() < bodyStart + length)
        return ParseResult::Incomplete;
    parsed.body = buffer.mid(bodyStart, length);
    buffer.remove(0, bodyStart + length);
    // The out-parameter is assigned only on Complete, so it is untouched otherwise.
    request = std::move(parsed);
    return ParseResult::Complete;
}

// Unlisted codes get a generic word, so any status can still be scripted.
QByteArray reasonPhrase(int status)
{
    switch (status) {
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 202:
            return "Accepted";
        case 204:
            return "No Content";
        case 304:
            return "Not Modified";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 409:
            return "Conflict";
        case 422:
            return "Unprocessable Entity";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

// Headers go out in the given order; this adds none of its own.
QByteArray responseHead(int status, const HeaderList& headers)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    for (const auto& [name, value] : headers)
        head += name + ": " + value + "\r\n";
    return head + "\r\n";
}

// One chunk of chunked encoding: 26 bytes of data give "1a\r\n", the data, then "\r\n". The
// zero-size terminator is written by closeEventStreams.
QByteArray chunk(const QByteArray& data)
{
    return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
}

}  // namespace

QString FakeRequest::path() const
{
    // Section 0 is everything before the first '?', or the whole target when there is none:
    // "/v1/items?page=2" gives "/v1/items".
    return target.section(QLatin1Char('?'), 0, 0);
}

QByteArray FakeRequest::header(const QByteArray& name) const
{
    for (const auto& [headerName, value] : headers) {
        if (headerName.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool FakeRequest::hasHeader(const QByteArray& name) const
{
    for (const auto& entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

Json FakeRequest::bodyJson() const
{
    return parseJson(body);
}

// Content-Type is added only when there is a body, so an empty reply carries none.
FakeAnswer FakeAnswer::reply(int status, const QByteArray& body, const QByteArray& contentType)
{
    FakeAnswer answer;
    answer.status = status;
    answer.body = body;
    if (!body.isEmpty())
        answer.headers.append(Header{"Content-Type", contentType});
    return answer;
}

FakeAnswer FakeAnswer::json(int status, const QByteArray& jsonText)
{
    return reply(status, jsonText, "application/json");
}

FakeAnswer FakeAnswer::eventStream()
{
    FakeAnswer answer;
    answer.kind = Kind::EventStream;
    return answer;
}

FakeAnswer FakeAnswer::stall()
{
    FakeAnswer answer;
    answer.kind = Kind::Stall;
    return answer;
}

// The body stays empty; deliver sees a generatedSize of zero or more and streams that many bytes
// from generatedBody with a matching Content-Length.
FakeAnswer FakeAnswer::generated(qint64 size, const QByteArray& contentType)
{
    FakeAnswer answer = reply(200, {}, contentType);
    answer.generatedSize = size;
    return answer;
}

// A byte depends only on its position, so separately written pieces line up: offset 300 with
// length 2 gives bytes 49 and 50.
QByteArray FakeAnswer::generatedBody(qint64 offset, qint64 length)
{
    QByteArray bytes(length, Qt::Uninitialized);
    for (qint64 i = 0; i < length; ++i)
        bytes[i] = char((offset + i) % 251);
    return bytes;
}

// Each builder returns a changed copy, so a base answer can be reused with different extras; a
// repeated header name is sent twice.
FakeAnswer FakeAnswer::withHeader(const QByteArray& name, const QByteArray& value) const
{
    FakeAnswer answer = *this;
    answer.headers.append(Header{name, value});
    return answer;
}

FakeAnswer FakeAnswer::withDelay(int milliseconds) const
{
    FakeAnswer answer = *this;
    answer.delayMs = milliseconds;
    return answer;
}

FakeAnswer FakeAnswer::withTrickle(int intervalMs) const
{
    FakeAnswer answer = *this;
    answer.trickleIntervalMs = intervalMs;
    return answer;
}

FakeAnswer FakeAnswer::withBodyStalledAfter(qsizetype bytes) const
{
    FakeAnswer answer = *this;
    answer.bodyStallAt = bytes;
    return answer;
}

// The certificate comes from the server's own test authority, and client certificates are not
// checked. Listening on port 0 picks a free port; failure throws because no test can run without
// one.
FakeCentralServer::FakeCentralServer(QObject* parent) : QObject(parent), m_server(new QSslServer(this))
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(m_authority.serverCertificate());
    configuration.setPrivateKey(m_authority.serverKey());
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server->setSslConfiguration(configuration);
    // QSslServer announces connections once their handshake is done, with this signal only.
    connect(m_server, &QSslServer::pendingConnectionAvailable, this, &FakeCentralServer::accept);
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("fake central server: " + m_server->errorString().toStdString());
}

FakeCentralServer::~FakeCentralServer()
{
    // Undoes trustInThisProcess by removing the authority from the process-wide default CA list.
    if (m_trusted) {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        QList<QSslCertificate> authorities = configuration.caCertificates();
        authorities.removeAll(m_authority.authorityCertificate());
        configuration.setCaCertificates(authorities);
        QSslConfiguration::setDefaultConfiguration(configuration);
    }
    for (const auto& entry : m_connections) {
        // Disconnecting first keeps a socket's disconnected signal from calling drop, which erases
        // from m_connections while this loop walks it.
        entry.first->disconnect(this);
        delete entry.first;
    }
}

QUrl FakeCentralServer::baseUrl() const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(m_server->serverPort()));
}

void FakeCentralServer::trustInThisProcess()
{
    // The authority is added only once, matching the single removal in the destructor.
    if (m_trusted)
        return;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificate(m_authority.authorityCertificate());
    QSslConfiguration::setDefaultConfiguration(configuration);
    m_trusted = true;
}

void FakeCentralServer::script(const QByteArray& method, const QString& path, const FakeAnswer& answer)
{
    script(method, path, QList<FakeAnswer>{answer});
}

void FakeCentralServer::script(const QByteArray& method, const QString& path, const QList<FakeAnswer>& answers)
{
    // Assignment replaces the whole queue, including answers not yet taken; method and path must
    // match exactly, case included.
    m_routes[{method, path}] = answers;
}

QList<FakeRequest> FakeCentralServer::requestsTo(const QString& path) const
{
    // Same rule as routing: "/v1/items?page=2" is compared with full targets, "/v1/items" with
    // paths.
    const bool withQuery = path.contains(QLatin1Char('?'));
    QList<FakeRequest> matching;
    for (const FakeRequest& request : m_requests) {
        if ((withQuery ? request.target : request.path()) == path)
            matching.append(request);
    }
    return matching;
}

void FakeCentralServer::sendEvent(const QByteArray& event, const QByteArray& data)
{
    QByteArray text = "event: " + event + "\n";
    // Data "a\nb" gives "data: a\ndata: b\n"; the extra newline below ends the event.
    for (const QByteArray& line : data.split('\n'))
        text += "data: " + line + "\n";
    sendStreamText(text + "\n");
}

void FakeCentralServer::sendStreamText(const QByteArray& text)
{
    // Each event is one chunk per stream; with no open streams nothing is written.
    for (QSslSocket* socket : std::as_const(m_eventStreams))
        socket->write(chunk(text));
}

void FakeCentralServer::closeEventStreams()
{
    // The list is emptied first so these streams get no more events; the zero-size chunk ends each
    // response, finishAnswer frees or closes the connection, and serve answers requests that
    // queued behind the stream.
    const QList<QSslSocket*> streams = std::exchange(m_eventStreams, {});
    for (QSslSocket* socket : streams) {
        socket->write("0\r\n\r\n");
        finishAnswer(socket);
        serve(socket);
    }
}

void FakeCentralServer::accept()
{
    // Loops because one signal can stand for several ready connections.
    while (QTcpSocket* pending = m_server->nextPendingConnection()) {
        auto* socket = qobject_cast<QSslSocket*>(pending);
        m_connections.emplace(socket, std::make_unique<Connection>());
        connect(socket, &QSslSocket::readyRead, this, [this, socket] { serve(socket); });
        connect(socket, &QSslSocket::disconnected, this, [this, socket] { drop(socket); });
        // A socket no longer connected is dropped at once; a connected one may already hold
        // request bytes that came before readyRead was connected, so serve reads them now.
        if (socket->state() != QAbstractSocket::ConnectedState)
            drop(socket);
        else
            serve(socket);
    }
}

// Reads what arrived and answers the complete requests in order, one at a time.
void FakeCentralServer::serve(QSslSocket* socket)
{
    Connection* connection = connectionOf(socket);
    if (connection == nullptr)
        return;
    // Bytes are read even while busy; they wait in the buffer until the current answer finishes.
    connection->buffer += socket->readAll();
    // Answering may close the connection and so forget it.
    while ((connection = connectionOf(socket)) != nullptr && !connection->busy) {
        FakeRequest request;
        switch (takeRequest(connection->buffer, request)) {
            case ParseResult::Incomplete:
                return;
            case ParseResult::Malformed:
                // busy stays set so nothing more is parsed before the connection closes.
                connection->busy = true;
                socket->write(responseHead(400, {{"Content-Length", "0"}, {"Connection", "close"}}));
                socket->disconnectFromHost();
                return;
            case ParseResult::Complete:
                handle(socket, request);
                break;
        }
    }
}

void FakeCentralServer::handle(QSslSocket* socket, const FakeRequest& request)
{
    Connection* connection = connectionOf(socket);
    connection->busy = true;
    // Only a value of exactly "close" counts, ignoring case.
    connection->closeAfterAnswer = request.header("connection").compare("close", Qt::CaseInsensitive) == 0;
    // The request is recorded before requestReceived is emitted, so slots already find it in
    // requests().
    m_requests.append(request);
    const FakeAnswer answer = nextAnswer(request);
    Q_EMIT requestReceived();

    // A stall writes nothing and leaves busy set, so later requests on that connection wait until
    // the client closes it.
    if (answer.kind == FakeAnswer::Kind::Stall)
        return;
    if (answer.delayMs > 0) {
        // The timer is tied to the socket and dies with it; serve runs after delivery because
        // serve's own loop has already returned.
        QTimer::singleShot(answer.delayMs, socket, [this, socket, answer] {
            deliver(socket, answer);
            serve(socket);
        });
    } else {
        deliver(socket, answer);
    }
}

void FakeCentralServer::deliver(QSslSocket* socket, const FakeAnswer& answer)
{
    // A delayed delivery can fire after drop has forgotten the socket.
    const Connection* connection = connectionOf(socket);
    if (connection == nullptr)
        return;
    HeaderList headers = answer.headers;
    // No Content-Length and busy stays set; the response ends only in closeEventStreams.
    if (answer.kind == FakeAnswer::Kind::EventStream) {
        headers.prepend(Header{"Transfer-Encoding", "chunked"});
        headers.prepend(Header{"Cache-Control", "no-cache"});
        headers.prepend(Header{"Content-Type", "text/event-stream"});
        socket->write(responseHead(answer.status, headers));
        m_eventStreams.append(socket);
        return;
    }
    if (answer.generatedSize >= 0) {
        headers.append(Header{"Content-Length", QByteArray::number(answer.generatedSize)});
        socket->write(responseHead(answer.status, headers));
        writeGeneratedBody(socket, answer.generatedSize);
        return;
    }
    // 204 and 304 answers carry no body, so no Content-Length is added for them.
    if (answer.status != 204 && answer.status != 304)
        headers.append(Header{"Content-Length", QByteArray::number(answer.body.size())});
    if (connection->closeAfterAnswer)
        headers.append(Header{"Connection", "close"});
    if (answer.trickleIntervalMs > 0 || answer.bodyStallAt >= 0) {
        socket->write(responseHead(answer.status, headers));
        writeBodyInPieces(socket, answer);
        return;
    }
    // Head and body go out in one write, then the answer is finished synchronously and serve's
    // loop continues.
    socket->write(responseHead(answer.status, headers) + answer.body);
    m_bodyBytesWritten += answer.body.size();
    finishAnswer(socket);
}

void FakeCentralServer::writeBodyInPieces(QSslSocket* socket, const FakeAnswer& answer)
{
    // A 100-byte body stalled after 10 gives end 10 and complete false: 10 bytes go out and the
    // answer never finishes, so the connection stays open and busy. A stall point of 500 is
    // clamped to 100 and counts as complete.
    const qsizetype end =
        answer.bodyStallAt >= 0 ? std::min(answer.bodyStallAt, answer.body.size()) : answer.body.size();
    const bool complete = end == answer.body.size();
    if (answer.trickleIntervalMs <= 0) {
        socket->write(answer.body.left(end));
        m_bodyBytesWritten += end;
        if (complete)
            finishAnswer(socket);
        return;
    }
    // The timer lives on the socket, so a connection the client drops ends the trickle.
    auto* timer = new QTimer(socket);
    // Shared, so every timer tick sees the same progress.
    auto written = std::make_shared<qsizetype>(0);
    connect(timer, &QTimer::timeout, socket, [this, socket, timer, written, answer, end, complete] {
        // One byte per tick: 5 bytes at 20 ms finish after the fifth tick, about 100 ms in.
        if (*written < end) {
            socket->write(answer.body.mid(*written, 1));
            ++*written;
            ++m_bodyBytesWritten;
        }
        if (*written < end)
            return;
        // The timer ends after the last byte in either case; a stalled trickle leaves the answer
        // open.
        timer->deleteLater();
        timer->stop();
        // serve is needed here because the trickle ends outside serve's loop.
        if (complete) {
            finishAnswer(socket);
            serve(socket);
        }
    });
    timer->start(answer.trickleIntervalMs);
}

void FakeCentralServer::writeGeneratedBody(QSslSocket* socket, qint64 size)
{
    // The body goes in 256 KiB pieces, with at most 1 MiB queued in the socket's plain and
    // encrypted buffers, so a large size never sits in memory at once. For 3 MiB and empty
    // buffers, the first call writes 4 pieces and the other 8 follow as encryptedBytesWritten
    // reports progress.
    static constexpr qint64 kPiece = 256 * 1024;
    auto written = std::make_shared<qint64>(0);
    // The signal connection is tied to this per-answer object, so disconnecting it ends only this
    // answer's pumping, and it dies with the socket.
    auto* pump = new QObject(socket);
    const auto writeMore = [this, socket, size, written, pump] {
        while (*written < size && socket->encryptedBytesToWrite() + socket->bytesToWrite() < 4 * kPiece) {
            const qint64 length = std::min(kPiece, size - *written);
            socket->write(FakeAnswer::generatedBody(*written, length));
            *written += length;
            m_bodyBytesWritten += length;
        }
        // Returns true only once every byte is written and the answer is finished.
        if (*written < size)
            return false;
        pump->deleteLater();
        QObject::disconnect(socket, nullptr, pump, nullptr);
        finishAnswer(socket);
        return true;
    };
    // Only the signal path calls serve; the first call below runs while deliver's caller is still
    // looping.
    connect(socket, &QSslSocket::encryptedBytesWritten, pump, [this, socket, writeMore] {
        if (writeMore())
            serve(socket);
    });
    writeMore();
}

// The only place busy is cleared, which lets the next buffered request be parsed.
void FakeCentralServer::finishAnswer(QSslSocket* socket)
{
    Connection* connection = connectionOf(socket);
    if (connection == nullptr)
        return;
    if (connection->closeAfterAnswer)
        socket->disconnectFromHost();
    else
        connection->busy = false;
}

void FakeCentralServer::drop(QSslSocket* socket)
{
    m_connections.erase(socket);
    // Removed from the event streams too, so later events are not written to this socket.
    m_eventStreams.removeAll(socket);
    // deleteLater because this runs from the socket's own disconnected signal.
    socket->deleteLater();
}

FakeAnswer FakeCentralServer::nextAnswer(const FakeRequest& request)
{
    // The exact target wins over the path, so a route for "/v1/items?page=2" takes precedence over
    // "/v1/items".
    auto route = m_routes.find({request.method, request.target});
    if (route == m_routes.end())
        route = m_routes.find({request.method, request.path()});
    if (route == m_routes.end() || route->second.isEmpty())
        return FakeAnswer::reply(404, "no answer scripted for " + request.method + ' ' + request.target.toUtf8());
    QList<FakeAnswer>& answers = route->second;
    // The first answer is taken only while more than one remains, so the last repeats: with
    // {stall, json 200} the first request stalls and every later one gets 200.
    return answers.size() > 1 ? answers.takeFirst() : answers.first();
}

FakeCentralServer::Connection* FakeCentralServer::connectionOf(QSslSocket* socket) const
{
    const auto found = m_connections.find(socket);
    return found == m_connections.end() ? nullptr : found->second.get();
}

QList<FakeRequest> FakeCentralServer::requestsBesidesHealthChecks() const
{
    QList<FakeRequest> requests;
    for (const FakeRequest& request : m_requests) {
        // Compared with the path, so a query on the health check does not keep it in the list.
        if (request.path() != QStringLiteral("/actuator/health"))
            requests.append(request);
    }
    return requests;
}

}  // namespace tessaly::testing

#include "moc_fake_central_server.cpp"
