#pragma once

#include "services/version_check/version_check.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>

#include <chrono>

class QWidget;

namespace brumora {

class AppNavigator;
class HttpClient;
class ModalQuestionTurns;
class UrlLauncher;

struct VersionCheckDeps {
  HttpClient& http;
  UrlLauncher& launcher;
  // The frame's modal questions: the update dialog waits for its turn among them.
  ModalQuestionTurns* turns = nullptr;
  std::chrono::milliseconds timeout{std::chrono::seconds(8)};
};

// Once per start: asks the back end whether the running version is still supported and shows
// the update dialog when an update is due. Never fails: every failure is logged and shows nothing.
class VersionCheckService : public QObject {
  Q_OBJECT

 public:
  explicit VersionCheckService(VersionCheckDeps deps, QObject* parent = nullptr);

  // `context` is a widget of the page that asks; the dialog goes over its navigator, and nothing
  // is shown when that is gone or its window was closed by the time the answer comes.
  QCoro::Task<> checkAndPrompt(QWidget* context, QString runningVersion);
  QCoro::Task<> checkAndPrompt(AppNavigator* navigator, QString runningVersion);

 private:
  VersionCheckDeps _deps;
  VersionCheck _check;
};

}  // namespace brumora
