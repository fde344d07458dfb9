// HostPort: a numeric address and a port as the host prints them.
#ifndef HOSTPORT_H
#define HOSTPORT_H

#include <QString>

// "host:port", an IPv6 address in brackets ("[::1]:5000"), as the options take them.
QString hostPort(const QString& host, int port);

#endif
