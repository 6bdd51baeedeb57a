#pragma once

// A fake central server living and answering on a thread of its own, so that its work (TLS, reading and writing
// large bodies) stays off the window's thread the benchmark watches, as a real server's would.

#include "support/fake_central_server.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <functional>
#include <memory>

namespace tessaly::bench {

class FakeServerThread {
public:
    // `prepare` scripts the server's answers, on its own thread.
    explicit FakeServerThread(const std::function<void(testing::FakeCentralServer&)>& prepare)
    {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_context,
            [this, &prepare] {
                m_server = std::make_unique<testing::FakeCentralServer>();
                m_server->trustInThisProcess();
                prepare(*m_server);
            },
            Qt::BlockingQueuedConnection);
    }
    ~FakeServerThread()
    {
        QMetaObject::invokeMethod(
            &m_context, [this] { m_server.reset(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    FakeServerThread(const FakeServerThread&) = delete;
    FakeServerThread& operator=(const FakeServerThread&) = delete;

    const testing::FakeCentralServer& server() const { return *m_server; }

private:
    QThread m_thread;
    QObject m_context;
    std::unique_ptr<testing::FakeCentralServer> m_server;
};

}  // namespace tessaly::bench
