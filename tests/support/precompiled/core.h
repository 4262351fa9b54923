// Precompiled for every test program without widgets: GoogleTest, Qt Core and Network, QCoro and
// Boost.JSON, which nearly every test reaches through its own includes or the application's
// headers. Only libraries that change with the system go here, never this project's headers, so
// the precompiled header is rebuilt only when a library is upgraded.
//
// Nothing here may look at the definitions that differ between test programs (QT_GUI_LIB,
// QT_WIDGETS_LIB, QT_TESTLIB_LIB): one precompiled header serves programs with and without them.
#pragma once

#include <gtest/gtest.h>

#include <boost/json/value.hpp>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QVariant>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
