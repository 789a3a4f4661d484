/*
 * Lets a later start reach the running one over a local socket: SignalRunningInstance connects as
 * a client, while StartInstanceServer listens on the same path and runs the callback for each
 * connection. Call SignalRunningInstance first, because StartInstanceServer removes the socket
 * name when its first listen fails.
 */
#include "instance.h"

#include <QLocalServer>
#include <QLocalSocket>

#include "plat/paths.h"

namespace shell {

namespace {
QLocalServer* g_server = nullptr;
}

std::string InstanceSocketPath() { return plat::PathJoin(plat::UserConfigFolder(), "brevinor-instance"); }

bool SignalRunningInstance() {
    QLocalSocket s;
    s.connectToServer(QString::fromStdString(InstanceSocketPath()));
    if (!s.waitForConnected(500)) return false;
    s.write("raise\n");
    s.waitForBytesWritten(500);
    s.disconnectFromServer();
    return true;
}

bool StartInstanceServer(std::function<void()> raise) {
    StopInstanceServer();
    const QString name = QString::fromStdString(InstanceSocketPath());
    g_server = new QLocalServer;
    g_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!g_server->listen(name)) {
        // A socket left by a process that ended answers nobody: take it over.
        QLocalServer::removeServer(name);
        if (!g_server->listen(name)) {
            delete g_server;
            g_server = nullptr;
            return false;
        }
    }
    // The bytes sent are not read here; the connection itself is the request. Each socket deletes
    // itself once the other side has disconnected.
    QObject::connect(g_server, &QLocalServer::newConnection, [raise] {
        while (QLocalSocket* c = g_server ? g_server->nextPendingConnection() : nullptr) {
            QObject::connect(c, &QLocalSocket::disconnected, c, &QObject::deleteLater);
            if (raise) raise();
        }
    });
    return true;
}

void StopInstanceServer() {
    if (!g_server) return;
    g_server->close();
    delete g_server;
    g_server = nullptr;
}

}  // namespace shell
