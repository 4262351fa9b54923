/*
 * Shared helpers for the kit's tests: a page route holding a single label, an observer that writes
 * navigation events down as strings, and a guard that keeps animations off while it lives.
 */
#pragma once

#include "support/event_loop.h"
#include "ui/app_navigator.h"
#include "ui/motion.h"
#include "ui/route.h"
#include "ui/route_observer.h"

#include <QCoreApplication>
#include <QLabel>
#include <QStringList>

#include <memory>

namespace brumora::test {

inline std::unique_ptr<PageRoute> page(const QString& name) {
  return std::make_unique<PageRoute>(new QLabel(name), name);
}

class RecordingObserver : public RouteObserver {
 public:
  QStringList events;

  void didPush(Route* route, Route* previous) override { record("push", route, previous); }
  void didPop(Route* route, Route* previous) override { record("pop", route, previous); }
  void didRemove(Route* route, Route* previous) override { record("remove", route, previous); }
  void didReplace(Route* route, Route* old) override { record("replace", route, old); }

 private:
  // A missing route is written as "-", so pushing "home" with nothing before it reads "push home
  // -".
  void record(const char* what, Route* a, Route* b) {
    events << QStringLiteral("%1 %2 %3")
                  .arg(QLatin1String(what), a ? a->name() : QStringLiteral("-"),
                       b ? b->name() : QStringLiteral("-"));
  }
};

// Animations off for every test of the kit: transitions jump to their end.
class InstantMotion {
 public:
  // The switch is not counted: the destructor turns animations on whatever they were before, so
  // guards must not be nested.
  InstantMotion() { motion::setAnimationsEnabled(false); }
  ~InstantMotion() { motion::setAnimationsEnabled(true); }
};

}  // namespace brumora::test
