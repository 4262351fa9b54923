// Precompiled for every module of the application without widgets: Qt Core, QCoro, Boost.JSON
// and the standard headers nearly every file reaches. Only libraries that change with the system
// go here, never this project's headers, so it is rebuilt only when a library is upgraded.
//
// Nothing here may look at the definitions that differ between modules (QT_GUI_LIB,
// QT_WIDGETS_LIB, QT_DBUS_LIB): one precompiled header serves modules with and without them.
#pragma once

#include <boost/json/value.hpp>
#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariant>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
