// HostPort: brackets around an address that holds colons of its own.
#include "base/hostport.h"

QString hostPort(const QString& host, int port) {
    const QString shown = host.contains(':') ? QStringLiteral("[%1]").arg(host) : host;
    return QStringLiteral("%1:%2").arg(shown).arg(port);
}
