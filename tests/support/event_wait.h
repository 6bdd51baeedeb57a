#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QString>

#include <functional>

namespace tessaly::testing {

// Runs the events until `holds` does, looking after each batch of them. Between events the thread sleeps, so the
// wait costs nothing on a loaded machine and ends with the event that brings the state; CTest's time-out ends a
// wait whose event never comes.
inline void runEventsUntil(const std::function<bool()>& holds)
{
    while (!holds())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The widget of that type and name under `root` once it is shown (a dialog a flow opens, for one).
template <typename T>
T* shownChild(const QObject* root, const QString& name)
{
    T* found = nullptr;
    runEventsUntil([&] {
        found = root->findChild<T*>(name);
        return found && found->isVisible();
    });
    return found;
}

}  // namespace tessaly::testing
