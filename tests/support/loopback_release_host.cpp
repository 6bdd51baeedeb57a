#include "support/loopback_release_host.h"

#include "support/fake_central_server.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>

namespace tessaly::testing {

namespace {

class LoopbackReleaseNetwork final : public QNetworkAccessManager {
public:
    explicit LoopbackReleaseNetwork(int port) : m_port(port) {}

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request, QIODevice* body) override
    {
        QNetworkRequest routed(request);
        QUrl url = request.url();
        if (url.host() == QLatin1String("127.0.0.1") && url.port() == -1) {
            url.setPort(m_port);
            routed.setUrl(url);
        }
        return QNetworkAccessManager::createRequest(operation, routed, body);
    }

private:
    int m_port;
};

}  // namespace

ReleaseSource loopbackReleaseSource(const FakeCentralServer& server)
{
    const int port = server.baseUrl().port();
    return ReleaseSource{QUrl(QStringLiteral("https://127.0.0.1") + kManifestPath),
                         [port] { return std::make_unique<LoopbackReleaseNetwork>(port); }};
}

}  // namespace tessaly::testing
